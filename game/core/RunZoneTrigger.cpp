#include "game/core/RunZoneTrigger.h"

FLIPFALL_REGISTER_COMPONENT(RunZoneTrigger);
