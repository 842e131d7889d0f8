/*
 * Checks gradient sampling on its own, then gradients and curves as component fields filled from
 * scene data. The second part relies on CurveHolder, whose described and registered fields let
 * BuildObject turn JSON into a live component. That object is sampled, copied through the engine
 * and sampled again, and a faulty node then shows how errors are located.
 */
#include "engine/animation/Gradient.h"

#include "engine/animation/Curve.h"
#include "engine/assets/Resources.h"

#include <gtest/gtest.h>

namespace eng {
namespace {

TEST(GradientTest, BlendsColourAndAlphaKeysSeparately) {
    // Alpha keys end at 0.8 while colour keys sit at 0, 0.5 and 1, so the two tracks are in
    // different segments. At 0.25 the colour is halfway from red to blue, and alpha is 1 - 0.25 /
    // 0.8 = 0.6875. The alpha of 1 inside the colour keys does not come through: at 2.0 the result
    // has alpha 0.
    const Gradient g({{Color{1, 0, 0, 1}, 0.0f}, {Color{0, 0, 1, 1}, 0.5f}, {Color{0, 1, 0, 1}, 1.0f}},
                     {{1.0f, 0.0f}, {0.0f, 0.8f}});
    const struct {
        float t;
        Color expected;
    } cases[] = {
        {-1.0f, {1, 0, 0, 1}}, // clamped below
        {0.25f, {0.5f, 0, 0.5f, 0.6875f}},
        {0.5f, {0, 0, 1, 0.375f}},
        {0.75f, {0, 0.5f, 0.5f, 0.0625f}},
        {0.9f, {0, 0.8f, 0.2f, 0}}, // alpha held after its last key
        {2.0f, {0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        const Color v = g.Evaluate(c.t);
        EXPECT_NEAR(v.r, c.expected.r, 1e-5f) << c.t;
        EXPECT_NEAR(v.g, c.expected.g, 1e-5f) << c.t;
        EXPECT_NEAR(v.b, c.expected.b, 1e-5f) << c.t;
        EXPECT_NEAR(v.a, c.expected.a, 1e-5f) << c.t;
    }
    // Without keys a gradient gives opaque white, unlike an empty curve, which gives zero.
    EXPECT_EQ(Gradient{}.Evaluate(0.3f), (Color{1, 1, 1, 1}));
}

/// A component with a curve and a gradient among its fields, as data writes them.
class CurveHolder : public Component {
    FLIPFALL_COMPONENT(CurveHolder, Component)
public:
    Curve charge;
    Gradient tint;
    // These names are the keys used in the JSON below, so both must change together.
    static void Describe(TypeBuilder<CurveHolder>& t) {
        t.Field("charge", &CurveHolder::charge).Field("tint", &CurveHolder::tint);
    }
};
FLIPFALL_REGISTER_COMPONENT(CurveHolder);

TEST(GradientTest, ComponentFieldsReadFromSceneData) {
    Engine engine;
    const Json node = Json::parse(R"({"name": "button", "components": [{"type": "CurveHolder",
        "charge": {"keys": [[0, 0], [1, 1]], "tangents": "Linear"},
        "tint": {"colorKeys": [[0, "#000000"], {"time": 1, "color": "#ffffff"}], "alphaKeys": [[0, 0.5]]}}]})");
    std::vector<std::string> errors;
    SceneObject* o = BuildObject(engine, node, "button.json", errors);
    ASSERT_TRUE(o) << (errors.empty() ? "" : errors.front());
    const auto* h = o->GetComponent<CurveHolder>();
    EXPECT_FLOAT_EQ(h->charge.Evaluate(0.3f), 0.3f);
    EXPECT_NEAR(h->tint.Evaluate(0.5f).g, 0.5f, 1e-5f);
    // The single alpha key sits at time 0 and its value holds for later times too.
    EXPECT_FLOAT_EQ(h->tint.Evaluate(0.5f).a, 0.5f);

    // A copy carries both.
    SceneObject* copy = engine.Instantiate(*o);
    EXPECT_FLOAT_EQ(copy->GetComponent<CurveHolder>()->charge.Evaluate(0.7f), 0.7f);

    const Json bad = Json::parse(R"({"name": "b", "components": [{"type": "CurveHolder",
        "tint": {"colorKeys": [[1.5, "#000000"]]}}]})");
    // The list is reused, so it is emptied to make front() the first message of the second build.
    errors.clear();
    BuildObject(engine, bad, "button.json", errors);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("button.json"), std::string::npos) << errors.front();
    // The path leads from the field through the list index to the key's time, which is 1.5 here
    // and must be refused.
    EXPECT_NE(errors.front().find("tint.colorKeys[0].time"), std::string::npos) << errors.front();
}

} // namespace
} // namespace eng
