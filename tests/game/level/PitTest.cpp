// The floor of a chasm is deadly: a player's limb that falls into it during play kills the player.

#include "game/level/Pit.h"

#include "engine/assets/Resources.h"
#include "game/player/StickmanPlayer.h"
#include "tests/game/level/LevelFixture.h"

namespace level_testing {
namespace {

// One fall into the pit. The rows differ in game state and in the layer of the falling body; only
// a player limb during play kills.
struct PitCase {
    const char* what;
    GameState state;
    int layer;
    bool dies;
};

class PitTest : public LevelTest, public ::testing::WithParamInterface<PitCase> {};

TEST_P(PitTest, AFallIntoItKillsThePlayerOnlyInPlay) {
    const PitCase& c = GetParam();
    eng::PhysicsWorld::Of(engine).SetGravity({0.0f, -9.81f});
    RecordingController& gc = Controller<RecordingController>();
    // The state is set before the ball exists, so the whole fall happens in the state under test.
    gc.SetGameState(c.state);
    auto* player = engine.CreateObject("Player").AddComponent<StickmanPlayer>();
    player->SetHealth(100.0f);
    eng::SceneObject* source = eng::Resources::Load("Level/Pit");
    ASSERT_NE(source, nullptr);
    engine.Instantiate(*source, eng::Vec3{0.0f, -6.0f, 0.0f}, eng::Rotation{});
    // This ball is not attached to the player object. Its layer alone marks it as a limb, yet the
    // player must die from its fall.
    Ball("limb", {0.5f, -2.0f}, c.layer);
    // Falling 4 m takes about 0.9 s at this gravity, so 1.5 s leaves time to spare.
    Run(1.5); // a 4 m fall
    // State and health are checked separately: a death must set both, and a harmless fall must
    // leave both alone.
    EXPECT_EQ(player->playerState == StickmanPlayerState::dead, c.dies) << c.what;
    EXPECT_EQ(player->health() <= 0.0f, c.dies) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Falls, PitTest,
    ::testing::Values(
        PitCase{"a limb of the player in play", GameState::gameplay, GameLayers::playerLimbs, true},
        PitCase{"a loose box", GameState::gameplay, GameLayers::props, false},
        PitCase{"before the take-off", GameState::before_start, GameLayers::playerLimbs, false},
        PitCase{"after the finish", GameState::after_gameplay, GameLayers::playerLimbs, false}));

} // namespace
} // namespace level_testing
