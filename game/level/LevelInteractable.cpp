/*
 * Registers a marker component that has no behaviour of its own.
 */
#include "game/level/LevelInteractable.h"

FLIPFALL_REGISTER_COMPONENT(LevelInteractable);
