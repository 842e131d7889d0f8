/*
 * Registers the header's components once, however many tests include it.
 */
#include "tests/game/level/LevelFixture.h"

namespace level_testing {
FLIPFALL_REGISTER_COMPONENT(CallCounter);
FLIPFALL_REGISTER_COMPONENT(RecordingController);
} // namespace level_testing
