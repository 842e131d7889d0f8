/*
 * Throws balls of different layers at a wall that carries the sender and checks, after each hit,
 * how often its call has run and what progress it reports. A case in the table is one sender type
 * with its own wall and counter. The balls come one at a time, and the lists give the state
 * expected after each.
 */
#include "game/level/ColliderEventSender.h"

#include "tests/game/level/LevelFixture.h"

namespace level_testing {
namespace {

struct SenderCase {
    const char* name;
    ColliderEventType type;
    std::vector<int> hitLayers;                  // balls thrown at the wall, in order
    // A running total, not the calls of that hit alone: player, prop, player on a reusable sender
    // gives 1, 1, 2.
    std::vector<int> callsAfter;                 // calls counted after each hit
    std::vector<ColliderEventProgress> progress; // progress after each hit
};

class ColliderEventSenderTest : public LevelTest {
protected:
    /// Throws a ball of `layer` at the wall, lets it hit and removes it.
    void Throw(int layer) {
        eng::RigidBody& ball = Ball("ball", {-3.0f, 0.0f}, layer);
        ball.SetVelocity({8.0f, 0.0f});
        // Free flight would cover 8 * 0.6 = 4.8 m; the ball needs only 2.25 m to touch the wall's
        // face at x = -0.5.
        Steps(30);
        engine.Destroy(ball.sceneObject());
        Steps(1);
    }
};

TEST_F(ColliderEventSenderTest, RunsItsCallsOnHitsOfMaskedLayers) {
    const int player = GameLayers::playerLimbs, prop = GameLayers::props;
    using P = ColliderEventProgress;
    const std::vector<SenderCase> cases{
        {"single: other layers do not use it up",
         ColliderEventType::single,
         {prop, player, player, prop},
         {0, 1, 1, 1},
         {P::none, P::used, P::used, P::used}},
        {"reusable: every masked hit",
         ColliderEventType::reusable,
         {player, prop, player},
         {1, 1, 2},
         {P::used, P::used, P::used}},
    };
    for (const SenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        eng::SceneObject& wall = Object("wall", {0.0f, 0.0f}, GameLayers::ground);
        Box(wall, {1.0f, 4.0f}, false);
        auto* sender = wall.AddComponent<ColliderEventSender>();
        sender->eventType = c.type;
        sender->collisionMask = eng::LayerMask(1u << player);
        CallCounter* counter = Object("counter", {0.0f, 20.0f}).AddComponent<CallCounter>();
        sender->collisionEvent.calls = {CallTo(*counter)};
        for (size_t i = 0; i < c.hitLayers.size(); ++i) {
            Throw(c.hitLayers[i]);
            EXPECT_EQ(counter->hits, c.callsAfter[i]) << "after hit " << i;
            EXPECT_EQ(sender->progress, c.progress[i]) << "after hit " << i;
        }
        // The old wall must go before the next case builds another in the same place.
        engine.Destroy(wall);
        Steps(1);
    }
}

} // namespace
} // namespace level_testing
