/*
 * Checks the floating icon and the line that ties it to a target: the fade over its lifetime, the
 * line's geometry, and what happens when the target moves out of reach. Each test summons an icon
 * through the effects manager, steps frames of a fixed length and compares the transforms and
 * colours with values worked out from the icon's own fields. An icon destroys itself, so tests
 * hold a weak reference next to the raw pointer and check it before they rely on the icon again.
 */
#include "EffectsFixture.h"
#include "engine/core/SceneObject.h"
#include "engine/render/SpriteRenderer.h"

#include <cmath>

namespace {

constexpr float kDt = 1.0f / 60.0f;

class FloatingNotificationTest : public EffectsFixture {
public:
    void SetUp() override {
        EffectsFixture::SetUp();
        // The icon's first fade step is taken on creation and uses the current frame delta, so one
        // frame has to run before anything is summoned.
        engine->RunFrame(kDt); // frame deltas are kDt from here on
        target = &engine->CreateObject("target");
    }

    FloatingInGameNotification* Summon(const char* name, eng::Vec3 at, eng::Vec3 offset,
                                       TargetRelativeOffset type, bool withTarget = true) {
        return Effects().SummonFloatingIcon(name, withTarget ? &target->transform() : nullptr, at, offset,
                                            type);
    }

    // Collects the renderers of the icon's whole hierarchy, inactive ones included, so that a fade
    // which misses one of them is noticed.
    static std::vector<eng::SpriteRenderer*> Renderers(const FloatingInGameNotification& n) {
        std::vector<eng::SpriteRenderer*> out;
        n.sceneObject().GetComponentsInChildren(out, true);
        return out;
    }

    eng::SceneObject* target = nullptr;
};

TEST_F(FloatingNotificationTest, FadesAlongItsCurveAndGoesAfterItsLife) {
    struct Case {
        const char* what;
        bool withTarget;
        bool destroyTarget;
    };
    for (const Case c : {Case{"no target", false, false}, Case{"destroyed target", true, true}}) {
        SCOPED_TRACE(c.what);
        FloatingInGameNotification* n =
            Summon("EnemyDeathIcon", {2, 3, 0}, {}, TargetRelativeOffset::world, c.withTarget);
        ASSERT_NE(n, nullptr);
        // The icon was created with a live target and loses it before its first frame; from then
        // on it has to behave like one that never had a target.
        if (c.destroyTarget) engine->Destroy(*target);
        const eng::Ref<FloatingInGameNotification> alive(n);
        EXPECT_NEAR(n->transform().position().x, 2.0f, 1e-6f);
        EXPECT_NEAR(n->transform().position().y, 3.0f, 1e-6f);
        EXPECT_FLOAT_EQ(n->transform().angle(), 0.0f);
        EXPECT_FLOAT_EQ(n->alphaCurveTime, 0.5f);

        const std::vector<eng::SpriteRenderer*> renderers = Renderers(*n);
        ASSERT_GE(renderers.size(), 2u);
        std::vector<eng::Color> colours;
        for (const eng::SpriteRenderer* r : renderers)
            colours.push_back(r->color);
        const eng::Vec3 linePosition = n->line->localPosition();
        const eng::Vec2 lineSize = n->lineSr->size;

        // Its fade starts on creation: one step of the frame delta, then one per frame.
        float peak = 0.0f;
        for (int frame = 0; frame < 28; ++frame) {
            // The curve is read at the elapsed share of the lifetime: frame 0 gives (1/60) / 0.5 =
            // 0.033 and the last one, frame 27, gives (28/60) / 0.5 = 0.933, still short of the
            // end.
            const float t = float(frame + 1) * kDt / n->alphaCurveTime;
            for (size_t i = 0; i < renderers.size(); ++i) {
                EXPECT_NEAR(renderers[i]->color.a, n->alphaCurve.Evaluate(t), 1e-4f) << "frame " << frame;
                // The fade may change alpha only, so the colour channels must keep the values
                // noted at creation.
                EXPECT_FLOAT_EQ(renderers[i]->color.r, colours[i].r);
                EXPECT_FLOAT_EQ(renderers[i]->color.b, colours[i].b);
            }
            peak = std::max(peak, renderers.front()->color.a);
            engine->RunFrame(kDt);
            ASSERT_TRUE(alive) << "frame " << frame;
        }
        EXPECT_FLOAT_EQ(peak, 1.0f);
        EXPECT_LT(renderers.front()->color.a, 0.5f);
        // Without a target the line stays as the template left it.
        EXPECT_EQ(n->line->localPosition(), linePosition);
        EXPECT_EQ(n->lineSr->size, lineSize);

        // With the 28 frames above this makes 32, or 0.533 s, just past the 0.5 s lifetime.
        for (int frame = 0; frame < 4; ++frame)
            engine->RunFrame(kDt);
        EXPECT_FALSE(alive); // 0.5 s of scaled time, and at most a frame more
        // One case destroys the target, so the member is pointed at a new object and does not keep
        // the address of a dead one.
        target = &engine->CreateObject("target");
    }
    ExpectNoErrors();
}

/// The line runs from the icon's anchor to the target point: centred between them, stretched to
/// their distance, its up axis along it.
void ExpectLineBetween(const FloatingInGameNotification& n, eng::Vec3 from, eng::Vec3 to) {
    const eng::Vec3 v = to - from;
    const eng::Vec3 middle = n.line->position();
    EXPECT_NEAR(middle.x, (from.x + to.x) * 0.5f, 1e-4f);
    EXPECT_NEAR(middle.y, (from.y + to.y) * 0.5f, 1e-4f);
    // The renderer's size is a multiple of startLineSize, so the product of the two is the length
    // to compare.
    EXPECT_NEAR(n.lineSr->size.y * n.startLineSize.y, v.Length(), 1e-4f);
    EXPECT_FLOAT_EQ(n.lineSr->size.x, 1.0f);
    const eng::Vec2 up = n.line->up();
    // The dot product of two unit vectors is 1 only when they point the same way. The points must
    // not coincide, as the length is a divisor here.
    EXPECT_NEAR(eng::Dot(up, v.xy() * (1.0f / v.Length())), 1.0f, 1e-4f);
    // Drawn, the line spans exactly that distance.
    EXPECT_NEAR(n.lineSr->worldSize().y, v.Length(), 1e-4f);
}

TEST_F(FloatingNotificationTest, FollowingIconTrailsAFleeingTargetAtItsReach) {
    FloatingInGameNotification* n = Summon("EnemyDeathIcon", {1, 1.5f, 0}, {}, TargetRelativeOffset::world);
    ASSERT_NE(n, nullptr);
    ASSERT_TRUE(n->enableFollowingTarget);
    // Stretches the lifetime to 100 s so that the icon does not fade out and vanish during the
    // roughly 3 s of following.
    n->alphaCurveTime = 100.0f;
    const eng::Ref<FloatingInGameNotification> alive(n);
    eng::Transform& icon = *n->icon;

    engine->RunFrame(kDt);
    EXPECT_NEAR(icon.position().x, 1.0f, 1e-6f); // in reach: the icon stays put
    ExpectLineBetween(*n, icon.position() + n->lineAnchorOffset, target->transform().position());

    target->transform().SetPosition({20, 0, 0});
    const eng::Vec3 before = icon.position();
    engine->RunFrame(kDt);
    const eng::Vec3 toTarget = eng::Vec3{20, 0, 0} - before;
    // The goal lies on the straight line between icon and target, maxDistance short of the target,
    // so the icon approaches without ever aiming at the target itself.
    const eng::Vec3 goal = eng::Vec3{20, 0, 0} - toTarget * (n->maxDistance / toTarget.Length());
    // In one frame the icon covers 7 / 60, about 0.117, of the way that is left to its goal.
    const eng::Vec3 expected = before + (goal - before) * (7.0f * kDt);
    EXPECT_NEAR(icon.position().x, expected.x, 1e-4f);
    EXPECT_NEAR(icon.position().y, expected.y, 1e-4f);
    ExpectLineBetween(*n, icon.position() + n->lineAnchorOffset, {20, 0, 0});

    // Each frame leaves about 0.883 of the remaining way, so after 180 frames practically nothing
    // is left and the distance settles at maxDistance.
    for (int frame = 0; frame < 180; ++frame)
        engine->RunFrame(kDt);
    ASSERT_TRUE(alive);
    EXPECT_NEAR((eng::Vec3{20, 0, 0} - icon.position()).Length(), n->maxDistance, 0.01f);
    ExpectLineBetween(*n, icon.position() + n->lineAnchorOffset, {20, 0, 0});
    ExpectNoErrors();
}

TEST_F(FloatingNotificationTest, NonFollowingIconPointsInTheTargetsFrameAndVanishesOutOfReach) {
    target->transform().SetPositionAndRotation({0, 0, 0}, eng::Rotation{90});
    FloatingInGameNotification* n =
        Summon("WeaponLoseIcon", {1, 1.5f, 0}, {0.5f, 0, 0}, TargetRelativeOffset::local);
    ASSERT_NE(n, nullptr);
    ASSERT_FALSE(n->enableFollowingTarget);
    EXPECT_EQ(n->offsetType, TargetRelativeOffset::local);
    // A long lifetime makes sure that the icon's end further down comes from the distance and not
    // from the fade.
    n->alphaCurveTime = 100.0f;
    const eng::Ref<FloatingInGameNotification> alive(n);

    engine->RunFrame(kDt);
    ASSERT_TRUE(alive);
    // (0.5, 0) in a frame turned a quarter: half a metre above the target.
    ExpectLineBetween(*n, n->icon->position() + n->lineAnchorOffset, {0, 0.5f, 0});

    // The same offset in world mode ends beside it instead.
    n->offsetType = TargetRelativeOffset::world;
    engine->RunFrame(kDt);
    ExpectLineBetween(*n, n->icon->position() + n->lineAnchorOffset, {0.5f, 0, 0});

    // Puts the target straight below the icon, 0.2 beyond maxDistance. This icon does not follow,
    // so one frame out of reach is enough to destroy it.
    target->transform().SetPosition({1, 1.5f - n->maxDistance - 0.2f, 0});
    engine->RunFrame(kDt);
    EXPECT_FALSE(alive);
    ExpectNoErrors();
}

} // namespace
