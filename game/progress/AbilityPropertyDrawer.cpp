/*
 * Registers the row display's base class, whose drawing methods are pure virtual.
 */
#include "game/progress/AbilityPropertyDrawer.h"

FLIPFALL_REGISTER_COMPONENT(AbilityPropertyDrawer);
