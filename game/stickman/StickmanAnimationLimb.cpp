/*
 * Registers the animated limb's component; its behaviour is inline in the header.
 */
#include "game/stickman/StickmanAnimationLimb.h"

FLIPFALL_REGISTER_COMPONENT(StickmanAnimationLimb);
