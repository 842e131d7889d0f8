#include "tests/game/stickman/StickmanFixture.h"

#include <string>
#include <vector>

namespace stickman_testing {
namespace {

/// A grabbable element's ears: every grab and release it is told of.
class GrabRecorder : public eng::Component, public IGrabListener {
    FLIPFALL_COMPONENT(GrabRecorder, eng::Component)
public:
    std::vector<std::string> calls; // "grab rarm2", "ungrab larm2", ...
    std::vector<eng::RigidBody*> bodies;

    void OnGrab(GrabLimb& g, eng::RigidBody& connectionRb) override {
        calls.push_back("grab " + g.limb->sceneObject().name());
        bodies.push_back(&connectionRb);
    }
    void OnUngrab(GrabLimb& g) override { calls.push_back("ungrab " + g.limb->sceneObject().name()); }
};

class StickmanGrabTest : public StickmanTest {
protected:
    void SetUp() override {
        StickmanTest::SetUp();
        world().SetGravity({0, 0}); // a released hand stays at its rod
        s = MakeStickman({0.0f, 5.0f});
        ASSERT_NE(s.ragdoll, nullptr);
        ASSERT_EQ(s.ragdoll->grabLimbs.size(), 2u);
        s.ragdoll->InitializePhysics(); // physical, as after a take-over
    }
    /// Only the right hand grabs (both hands start at the same spot in the standing pose).
    void RightHandOnly() { s.ragdoll->grabLimbs.resize(1); }
    GrabLimb& Hand(size_t i = 0) { return s.ragdoll->grabLimbs[i]; }
    eng::Vec2 HandTip(size_t i = 0) { return Hand(i).grabPoint->position().xy(); }
    /// A thin rod under its own root, on the grabbable layer.
    eng::CircleCollider& Rod(const std::string& name, eng::Vec2 at, eng::SceneObject* parent = nullptr) {
        eng::SceneObject& o = engine.CreateObject(name, parent);
        o.transform().SetPosition(eng::Vec3{at});
        o.SetLayer(GameLayers::grabbable);
        auto* c = o.AddComponent<eng::CircleCollider>();
        c->radius = 0.03f;
        return *c;
    }

    Stickman s;
};

TEST_F(StickmanGrabTest, HandCatchesARodAndHoldsOn) {
    RightHandOnly();
    world().SetGravity({0.0f, -9.81f});
    eng::CircleCollider& rod = Rod("rod", HandTip());
    Steps(1);
    ASSERT_EQ(Hand().state, GrabLimbState::grab);
    ASSERT_TRUE(Hand().connectionHJ);
    EXPECT_TRUE(s.ragdoll->isGrabbing());
    EXPECT_EQ(Hand().lastGrabObject.Get(), &rod.transform());
    // Nothing moved the rod before: it was pinned with a body of its own.
    eng::RigidBody* pin = rod.sceneObject().GetComponent<eng::RigidBody>();
    ASSERT_NE(pin, nullptr);
    EXPECT_TRUE(pin->isKinematic);
    EXPECT_EQ(Hand().connectionHJ->connectedBody.Get(), pin);
    EXPECT_FALSE(s.ragdoll->lastCanGrabState); // a new grab shows on the HUD from the next step
    Steps(1);
    EXPECT_TRUE(s.ragdoll->lastCanGrabState);

    Steps(100); // two seconds hanging; falling free it would have dropped 20 m
    EXPECT_LT((HandTip() - rod.transform().position().xy()).Length(), 0.1f);
    EXPECT_LT(s.Limb("spine0").transform().position().y, 5.0f); // hangs below the hand
    for (const eng::LogLine& line : eng::Log::Lines())
        EXPECT_NE(line.level, eng::LogLevel::Error) << line.text;
}

// The timing tests hold the ragdoll still (kinematic) so that the hand stays on the rod it let go of.
TEST_F(StickmanGrabTest, ReleasedRodIsLeftAloneForTheDelayButAnotherIsCaughtAtOnce) {
    RightHandOnly();
    s.ragdoll->SetKinematic(true);
    eng::CircleCollider& rod = Rod("rod", HandTip());
    Steps(2);
    ASSERT_EQ(Hand().state, GrabLimbState::grab);

    s.ragdoll->Ungrab(true);
    EXPECT_FALSE(Hand().connectionHJ);
    EXPECT_TRUE(s.ragdoll->isGrabbing()); // until the next grab step
    Steps(1);
    EXPECT_FALSE(s.ragdoll->isGrabbing());
    EXPECT_FALSE(s.ragdoll->lastCanGrabState);

    Steps(30); // 0.6 s more, the hand still on the rod
    EXPECT_EQ(Hand().state, GrabLimbState::none);
    EXPECT_LT((HandTip() - rod.transform().position().xy()).Length(), 0.01f);

    rod.transform().SetPosition({10.0f, 0.0f, 0.0f});
    eng::CircleCollider& other = Rod("other", HandTip());
    Steps(1);
    EXPECT_EQ(Hand().state, GrabLimbState::grab);
    EXPECT_EQ(Hand().lastGrabObject.Get(), &other.transform());
}

TEST_F(StickmanGrabTest, ReleasedRodIsCaughtAgainAfterTheDelay) {
    RightHandOnly();
    s.ragdoll->SetKinematic(true);
    Rod("rod", HandTip());
    Steps(2);
    s.ragdoll->Ungrab(true);
    Steps(36); // 0.72 s
    EXPECT_EQ(Hand().state, GrabLimbState::none);
    Steps(3); // past 0.75 s
    EXPECT_EQ(Hand().state, GrabLimbState::grab);
}

TEST_F(StickmanGrabTest, BrokenGrabJointFreesTheHand) {
    RightHandOnly();
    world().SetGravity({0.0f, -9.81f});
    Rod("rod", HandTip());
    Steps(2);
    ASSERT_TRUE(s.ragdoll->lastCanGrabState);
    Hand().connectionHJ->breakForce = 20.0f; // N, well under the hanging figure's weight
    Steps(1);
    EXPECT_FALSE(Hand().connectionHJ);
    EXPECT_EQ(Hand().state, GrabLimbState::none);
    EXPECT_FALSE(s.ragdoll->isGrabbing());
    EXPECT_FALSE(s.ragdoll->lastCanGrabState);
}

// The grab joint holds on to the element's own body, else the body it moves with, else a new
// kinematic one on the element.
TEST_F(StickmanGrabTest, GrabHoldsOnToTheBodyAboveTheElement) {
    RightHandOnly();
    eng::SceneObject& swing = Object("swing", HandTip() + eng::Vec2{0.0f, 1.0f});
    auto* swingBody = swing.AddComponent<eng::RigidBody>();
    swingBody->isKinematic = true;
    swing.AddComponent<eng::CircleCollider>()->radius = 0.05f;
    eng::SceneObject& seat = Object("seat", {0.0f, 0.0f});
    seat.transform().SetParent(&swing.transform());
    seat.transform().SetPosition(eng::Vec3{HandTip()});
    auto* bar = seat.AddComponent<eng::BoxCollider>();
    bar->size = {0.4f, 0.04f};
    seat.SetLayer(GameLayers::grabbable);
    Steps(1);
    ASSERT_EQ(Hand().state, GrabLimbState::grab);
    EXPECT_EQ(Hand().connectionHJ->connectedBody.Get(), swingBody);
    EXPECT_EQ(seat.GetComponent<eng::RigidBody>(), nullptr);
    EXPECT_EQ(Hand().connectionHJ->breakForce, s.ragdoll->grabBreakForce);
    EXPECT_FALSE(Hand().connectionHJ->autoConfigureConnectedAnchor);
}

TEST_F(StickmanGrabTest, TwoHandsOnOneElementAreTwoGrabsAndTwoReleases) {
    eng::SceneObject& rope = Object("rope", HandTip());
    auto* ropeEars = rope.AddComponent<GrabRecorder>();
    eng::CircleCollider& link = Rod("link", HandTip(), &rope);
    auto* linkEars = link.sceneObject().AddComponent<GrabRecorder>();
    ASSERT_LT((HandTip(0) - HandTip(1)).Length(), s.ragdoll->grabRadius);
    Steps(1);
    const std::vector<std::string> grabs{"grab rarm2", "grab larm2"};
    EXPECT_EQ(linkEars->calls, grabs);
    EXPECT_EQ(ropeEars->calls, grabs);
    ASSERT_EQ(linkEars->bodies.size(), 2u);
    EXPECT_EQ(linkEars->bodies[0], link.sceneObject().GetComponent<eng::RigidBody>());

    s.ragdoll->Ungrab(false);
    const std::vector<std::string> released{"grab rarm2", "grab larm2", "ungrab rarm2", "ungrab larm2"};
    EXPECT_EQ(linkEars->calls, released);
    EXPECT_EQ(ropeEars->calls, grabs); // the element itself listens, so its rope is not asked
}

} // namespace
} // namespace stickman_testing
