/*
 * Registers the combat fixture's two test components from one source file.
 */
#include "tests/game/combat/CombatFixture.h"

namespace combat_testing {
FLIPFALL_REGISTER_COMPONENT(DamageRecorder);
FLIPFALL_REGISTER_COMPONENT(ScriptedController);
} // namespace combat_testing
