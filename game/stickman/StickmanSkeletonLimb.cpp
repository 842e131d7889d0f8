/*
 * Registers the skeleton limb component, whose methods are defined in its header.
 */
#include "game/stickman/StickmanSkeletonLimb.h"

FLIPFALL_REGISTER_COMPONENT(StickmanSkeletonLimb);
