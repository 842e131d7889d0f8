#include "engine/physics/Physics.h"
#include "game/stickman/PhysicsUtils.h"
#include "tests/game/stickman/StickmanFixture.h"

#include <memory>

namespace stickman_testing {
namespace {

/// Stands in for the player's own figure until the player component exists: a component of the type
/// registered as "StickmanPlayer" (the real one once it is there).
class PlayerFigureMark : public eng::Component {
public:
    const eng::TypeInfo& Type() const override { return Info(); }
    static const eng::TypeInfo& Info() {
        static eng::TypeInfo info("StickmanPlayer", &eng::Component::StaticType());
        return info;
    }
};

void MarkAsPlayerFigure(eng::SceneObject& object) {
    const eng::TypeInfo* player = eng::TypeRegistry::Get().Find("StickmanPlayer");
    if (!player) {
        eng::TypeRegistry::Get().Add(PlayerFigureMark::Info());
        object.AddComponent<PlayerFigureMark>();
        return;
    }
    std::unique_ptr<eng::Component> c = player->Create();
    ASSERT_NE(c, nullptr);
    object.AddComponent(std::move(c));
}

/// One capsule limb under a controller, lying on the ground.
class LimbTest : public StickmanTest {
protected:
    void SetUp() override {
        StickmanTest::SetUp();
        SetStep(0.01f);
        ground = &StaticBox("ground", {0, -0.5f}, {20, 1});
        eng::SceneObject& root = Object("figure", {0, 0});
        controller = root.AddComponent<StickmanPhysicsController>();
        controller->groundedLayerMask = eng::LayerMask(1u << GameLayers::ground);
        controller->collisionDamageParameters.minCollisionDamageThreshold = 10.0f;
        controller->collisionDamageParameters.maxCollisionDamage = 110.0f;
        controller->collisionDamageParameters.normalLimbColor = kWhite;
        controller->collisionDamageParameters.maxDamageColor = kRed;

        eng::SceneObject& o = engine.CreateObject("spine0", &root);
        o.SetLayer(GameLayers::playerLimbs);
        o.transform().SetPosition({-0.5f, 0.1f, 0});
        body = o.AddComponent<eng::RigidBody>();
        body->mass = 1.0f;
        auto* capsule = o.AddComponent<eng::CapsuleCollider>();
        capsule->direction = eng::CapsuleDirection::X;
        capsule->offset = {0.5f, 0};
        capsule->height = 1.0f;
        capsule->radius = 0.1f;
        sprite = engine.CreateObject("sprite", &o).AddComponent<eng::SpriteRenderer>();
        sprite->color = kWhite;
        limb = o.AddComponent<StickmanPhysicsLimb>();
        limb->limbName = "spine0";
        limb->limb = &o.transform();
        limb->rb = body;
        limb->physicsController = controller;
        limb->spriteRenderer = sprite;
        limb->normalLimbColor = kWhite;
        controller->physicsLimbs.emplace_back(limb);

        controller->OnLimbCollisionDamage.Add(
            [this](const CollisionDamageArgs& a, StickmanPhysicsLimb&) { damages.push_back(a); });
        controller->OnLimbCollision.Add([this](const eng::Collision&, StickmanPhysicsLimb&,
                                                     const LimbCollisionDamage& d) { effects.push_back(d); });
    }

    /// A contact report of the given measure (5 × speed × impulse).
    static CollisionDamageArgs Contact(float damage) {
        CollisionDamageArgs args;
        args.collision.relativeVelocity = {1.0f, 0.0f};
        args.collision.impulse = {0.0f, damage / 5.0f};
        return args;
    }
    /// Frames until the flash has ended.
    int FramesOfFlash() {
        int frames = 0;
        while (limb->damageColorAnimation.IsRunning() && frames < 1000) {
            Steps(1);
            ++frames;
        }
        return frames;
    }

    static constexpr eng::Color kWhite{1, 1, 1, 1};
    static constexpr eng::Color kRed{1, 0, 0, 1};
    eng::BoxCollider* ground = nullptr;
    StickmanPhysicsController* controller = nullptr;
    StickmanPhysicsLimb* limb = nullptr;
    eng::RigidBody* body = nullptr;
    eng::SpriteRenderer* sprite = nullptr;
    std::vector<CollisionDamageArgs> damages;
    std::vector<LimbCollisionDamage> effects;
};

TEST_F(LimbTest, BoxDroppedOnALimbIsMeasuredAndFlashesIt) {
    Steps(30); // the limb settles on the ground first
    EXPECT_TRUE(limb->isGrounded);
    damages.clear();
    effects.clear();

    eng::SceneObject& boxObject = Object("box", {0, 2.5f}, GameLayers::props);
    auto* box = boxObject.AddComponent<eng::RigidBody>();
    box->mass = 3.0f;
    boxObject.AddComponent<eng::BoxCollider>()->size = {0.4f, 0.4f};
    for (int i = 0; i < 100 && damages.empty(); ++i)
        Steps(1);

    ASSERT_EQ(damages.size(), 1u);
    const CollisionDamageArgs& hit = damages[0];
    EXPECT_EQ(hit.a.Get(), &limb->sceneObject());
    EXPECT_EQ(hit.b.Get(), &boxObject);
    // About 6.8 m/s after a 2.3 m fall; the box's momentum shows in the impulse.
    EXPECT_GT(hit.collision.relativeVelocity.Length(), 5.0f);
    EXPECT_GT(hit.collision.impulse.Length(), 3.0f);
    const float measure = PhysicsUtils::GetDamageByCollision(hit.collision);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_FLOAT_EQ(effects[0].damage, measure);
    EXPECT_FLOAT_EQ(effects[0].minDamage, 10.0f);
    EXPECT_FLOAT_EQ(effects[0].maxDamage, 110.0f);
    EXPECT_FLOAT_EQ(effects[0].damagePercent, (measure - 10.0f) / 100.0f);
    EXPECT_TRUE(limb->damageColorAnimation.IsRunning());
    Steps(2);
    EXPECT_LT(sprite->color.g, 0.9f); // on its way to red
    FramesOfFlash();
    EXPECT_EQ(sprite->color, kWhite);
    // A ground-free contact leaves the grounded flag alone.
    EXPECT_TRUE(limb->isGrounded);
}

TEST_F(LimbTest, FlashNeedsDamageStrictlyAboveTheThreshold) {
    struct Case {
        float damage;
        bool flashes;
    };
    for (const Case c : {Case{5.0f, false}, Case{10.0f, false}, Case{10.5f, true}, Case{60.0f, true}}) {
        SCOPED_TRACE(c.damage);
        damages.clear();
        effects.clear();
        controller->GetLimbCollisionDamage(Contact(c.damage), *limb);
        EXPECT_EQ(damages.size(), 1u); // always raised
        EXPECT_EQ(effects.size(), c.flashes ? 1u : 0u);
        EXPECT_EQ(limb->damageColorAnimation.IsRunning(), c.flashes);
        FramesOfFlash();
    }
}

TEST_F(LimbTest, FlashLengthFollowsTheDamageShareAndIsNotRestarted) {
    // t = 0.5: in 0.05 s, out 0.6 s. At 0.01 s a frame that is 5 + 60 frames (+1 either side for the
    // frame that starts each half).
    controller->GetLimbCollisionDamage(Contact(60.0f), *limb);
    Steps(20);
    controller->GetLimbCollisionDamage(Contact(100.0f), *limb); // dropped: a flash is running
    limb->DamageColorAnimation(kWhite, kRed, 5.0f, 5.0f);       // so is this
    const int rest = FramesOfFlash();
    EXPECT_NEAR(20 + rest, 66, 2);

    // Twice the maximum: t = 2.1, still a flash, at the shortest in and the longest out: 0.03 + 0.9 s.
    effects.clear();
    controller->GetLimbCollisionDamage(Contact(220.0f), *limb);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_GT(effects[0].damagePercent, 1.0f);
    EXPECT_NEAR(FramesOfFlash(), 93, 2);
}

TEST_F(LimbTest, PlayerFigureContactsCountFiveTimes) {
    eng::SceneObject& player = Object("player", {0, 5});
    MarkAsPlayerFigure(player);
    eng::SceneObject& playerLimb = engine.CreateObject("rleg3", &player);
    auto* playerCollider = playerLimb.AddComponent<eng::CircleCollider>();
    auto* stranger = Object("stranger", {5, 5}).AddComponent<eng::CircleCollider>();

    CollisionDamageArgs fromStranger = Contact(4.0f); // below the threshold of 10
    fromStranger.collision.collider = stranger;
    controller->GetLimbCollisionDamage(fromStranger, *limb);
    EXPECT_TRUE(effects.empty());
    CollisionDamageArgs fromPlayer = Contact(4.0f); // 20 against the figure
    fromPlayer.collision.collider = playerCollider;
    controller->GetLimbCollisionDamage(fromPlayer, *limb);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_FLOAT_EQ(effects[0].damage, 20.0f);
}

TEST_F(LimbTest, AfterAFadeOutBulletsAreReportedButNeverRecolour) {
    std::vector<float> bullets;
    controller->OnLimbBulletDamage.Add(
        [&](const BulletDamageArgs& a, StickmanPhysicsLimb&) { bullets.push_back(a.damage); });
    controller->GetLimbCollisionDamage(Contact(60.0f), *limb); // a flash in progress is stopped
    Steps(2);
    const eng::Color clear{0, 0, 0, 0};
    limb->DestroyColorAnimation(clear, 0.05f, 0.1f);
    EXPECT_FALSE(limb->damageColorAnimation.IsRunning());
    limb->DestroyColorAnimation(kRed, 0.0f, 0.01f); // only the first fade counts
    Steps(40);
    EXPECT_LT(sprite->color.a, 0.15f);
    const eng::Color faded = sprite->color;

    BulletDamageArgs bullet;
    bullet.damage = 25.0f;
    limb->GetBulletDamage(bullet);
    Steps(30);
    EXPECT_EQ(bullets, std::vector<float>{25.0f});
    EXPECT_EQ(sprite->color, faded);
}

TEST_F(LimbTest, BulletFlashRunsFromTheRestingColourAtFullStrength) {
    controller->collisionDamageParameters.colorLerpCurve = eng::Curve::Linear(0, 0, 1, 0.5f);
    BulletDamageArgs bullet;
    limb->GetBulletDamage(bullet);
    Steps(4);                                 // past the 0.03 s rise
    EXPECT_NEAR(sprite->color.g, 0.5f, 0.1f); // half way to red: the curve's value at 1
    EXPECT_NEAR(FramesOfFlash(), 90, 3);
}

TEST_F(LimbTest, LeavingOneOfTwoGroundsReadsAsNotGroundedUntilTheNextNewContact) {
    // Two platforms with a gap between them, the limb lying across both; it slides off the left one.
    engine.Destroy(ground->sceneObject());
    StaticBox("left", {-1.2f, -0.5f}, {2, 1});
    StaticBox("right", {1.0f, -0.5f}, {2, 1});
    Steps(20);
    ASSERT_TRUE(limb->isGrounded);
    for (int i = 0; i < 30; ++i) {
        body->SetVelocity({2, body->velocity().y});
        Steps(1);
    }
    Steps(20);
    ASSERT_GT(body->position().x, -0.15f); // clear of the left platform, still on the right one
    EXPECT_FALSE(limb->isGrounded);
    // Hop and land again on the right platform: a new ground contact.
    body->SetVelocity({0, 2});
    for (int i = 0; i < 100 && !limb->isGrounded; ++i)
        Steps(1);
    EXPECT_TRUE(limb->isGrounded);
}

TEST_F(LimbTest, OtherDamageReachesTheOwnerWithItsPayload) {
    std::vector<float> explosions;
    controller->OnLimbOtherDamage.Add([&](const OtherDamageArgs& a, StickmanPhysicsLimb& l) {
        EXPECT_EQ(&l, limb);
        if (const auto* e = a.Get<ExplosionDamageArgs>()) explosions.push_back(e->damage);
    });
    limb->GetOtherDamage(OtherDamageArgs{ExplosionDamageArgs{100.0f, 2.0f, 60.0f}});
    limb->GetOtherDamage(OtherDamageArgs{CircularSawCollisionArgs{}});
    EXPECT_EQ(explosions, std::vector<float>{60.0f});
    EXPECT_FALSE(limb->damageColorAnimation.IsRunning());
}

} // namespace
} // namespace stickman_testing
