/*
 * Checks that curves evaluate correctly, keep their keys sorted, load from JSON and survive being
 * written and read back. Curves built in code are sampled at chosen times and compared with values
 * worked out by hand. Curves that come from text go through Read, which returns the parsed curve
 * or, when a test expects failure, collects the messages for the caller. The expected error texts
 * contain the file and field names that Read sets in its context, so the two must change together.
 */
#include "engine/animation/Curve.h"

#include <gtest/gtest.h>

namespace eng {
namespace {

// One sample: the curve evaluated at t must land within 1e-5 of expected, and what labels the row
// when it fails.
struct CurveCase {
    const char* what;
    Curve curve;
    float t;
    float expected;
};

TEST(CurveTest, HermiteSegmentsAndWrapModes) {
    // The line runs from 0 to 10 over times 0 to 1, so each result is ten times the wrapped time:
    // Loop takes 2.25 to 0.25 and gives 2.5, PingPong takes 1.25 back to 0.75 and gives 7.5.
    auto wrapped = [](WrapMode pre, WrapMode post) {
        Curve c = Curve::Linear(0.0f, 0.0f, 1.0f, 10.0f);
        c.preWrapMode = pre;
        c.postWrapMode = post;
        return c;
    };
    // A key lists time, value, in tangent and out tangent. Both values are 0, so only the out
    // tangent of 2 lifts the middle: at s = 0.5 its Hermite weight s^3 - 2s^2 + s is 0.125, giving
    // 0.25.
    const Curve steep({{0.0f, 0.0f, 0.0f, 2.0f}, {1.0f, 0.0f, 0.0f, 0.0f}});
    const Curve step({{0.0f, 3.0f, 0.0f, kStepTangent}, {1.0f, 7.0f, kStepTangent, 0.0f}});
    const Curve uneven =
        Curve({{1.0f, 2.0f, 2.0f, 2.0f}, {3.0f, 6.0f, 2.0f, 2.0f}, {4.0f, 0.0f, 0.0f, 0.0f}});
    const std::vector<CurveCase> cases = {
        {"flat ends, midpoint", Curve::EaseInOut(0, 0, 1, 1), 0.5f, 0.5f},
        {"flat ends, quarter (3s^2 - 2s^3)", Curve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
        {"out tangent 2 bulges the segment", steep, 0.5f, 0.25f},
        {"linear tangents reproduce a line", Curve::Linear(0, 0, 2, 4), 1.5f, 3.0f},
        {"key times are hit exactly", uneven, 3.0f, 6.0f},
        {"segment of a longer span", uneven, 2.0f, 4.0f},
        {"step holds the earlier key", step, 0.99f, 3.0f},
        {"step reaches the later key at its time", step, 1.0f, 7.0f},
        {"constant", Curve::Constant(0, 5, 2.5f), 3.0f, 2.5f},
        {"one key is a constant", Curve({{2.0f, 9.0f, 0.0f, 0.0f}}), -4.0f, 9.0f},
        {"no key is zero", Curve{}, 1.0f, 0.0f},
        {"clamp before", wrapped(WrapMode::Clamp, WrapMode::Clamp), -1.0f, 0.0f},
        {"clamp after", wrapped(WrapMode::Clamp, WrapMode::Clamp), 2.0f, 10.0f},
        {"loop after", wrapped(WrapMode::Clamp, WrapMode::Loop), 2.25f, 2.5f},
        {"loop before", wrapped(WrapMode::Loop, WrapMode::Clamp), -0.25f, 7.5f},
        {"ping-pong after, coming back", wrapped(WrapMode::Clamp, WrapMode::PingPong), 1.25f, 7.5f},
        {"ping-pong after, going again", wrapped(WrapMode::Clamp, WrapMode::PingPong), 2.25f, 2.5f},
        {"ping-pong before", wrapped(WrapMode::PingPong, WrapMode::Clamp), -0.25f, 2.5f},
        {"pre wrap does not apply after", wrapped(WrapMode::Loop, WrapMode::Clamp), 1.5f, 10.0f},
    };
    for (const CurveCase& c : cases)
        EXPECT_NEAR(c.curve.Evaluate(c.t), c.expected, 1e-5f) << c.what;
}

TEST(CurveTest, AddKeyKeepsTimeOrder) {
    Curve c;
    // Keys go in as 2, 0, 1, so plain appending would leave them out of order.
    c.AddKey(2.0f, 20.0f);
    c.AddKey(0.0f, 0.0f);
    // The result is the key's index after sorting: 1, between the keys at 0 and 2.
    EXPECT_EQ(c.AddKey(1.0f, 10.0f), 1u);
    ASSERT_EQ(c.keys.size(), 3u);
    EXPECT_FLOAT_EQ(c.keys[0].time, 0.0f);
    EXPECT_FLOAT_EQ(c.keys[2].time, 2.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(1.0f), 10.0f);
}

// Without an errors list the text is expected to be valid and a refusal fails the test. With one,
// success is not checked here and the caller inspects the messages.
Curve Read(const char* text, std::vector<std::string>* errors = nullptr) {
    std::vector<std::string> local;
    ReadContext ctx;
    ctx.file = "curves.json";
    ctx.field = "c";
    ctx.errors = errors ? errors : &local;
    Curve c;
    const bool ok = ReadCurve(Json::parse(text), c, ctx);
    if (!errors) {
        // This has to be EXPECT, because the fatal ASSERT macros only work in functions that
        // return void.
        EXPECT_TRUE(ok) << (local.empty() ? "" : local.front());
    }
    return c;
}

TEST(CurveTest, DataFormGivesTangentsToKeysWithoutThem) {
    // Smooth: flat at the ends, slope through the neighbours inside.
    const Curve smooth = Read("[[0, 0], [1, 10], [2, 0]]");
    // The middle key's neighbours are both 0, so its slope is 0 and the first segment has the ease
    // shape.
    EXPECT_NEAR(smooth.Evaluate(0.25f), 10.0f * 0.15625f, 1e-4f);
    const Curve rising = Read("[[0, 0], [1, 10], [2, 20]]");
    // The slope through the neighbours is (20 - 0) / (2 - 0) = 10.
    EXPECT_FLOAT_EQ(rising.keys[1].inTangent, 10.0f);

    // These are the keys of the smooth case, yet 0.25 now gives 2.5 instead of 1.5625, so the mode
    // makes the difference.
    const Curve linear = Read(R"({"keys": [[0, 0], [1, 10], [2, 0]], "tangents": "Linear"})");
    EXPECT_NEAR(linear.Evaluate(0.25f), 2.5f, 1e-4f);
    EXPECT_NEAR(linear.Evaluate(1.5f), 5.0f, 1e-4f);

    const Curve step = Read(R"({"keys": [[0, 1], [1, 2]], "tangents": "Step", "postWrapMode": "Loop"})");
    EXPECT_FLOAT_EQ(step.Evaluate(0.9f), 1.0f);
    EXPECT_EQ(step.postWrapMode, WrapMode::Loop);

    // Given tangents win over the mode; objects and lists mix.
    const Curve given = Read(R"({"keys": [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 2}, [1, 0]],
                                 "tangents": "Flat"})");
    // The first key keeps its out tangent of 2 while the bare pair gets 0 from Flat. Were both
    // flat, the result would be 0.
    EXPECT_NEAR(given.Evaluate(0.5f), 0.25f, 1e-5f);
}

TEST(CurveTest, CodecRoundTripKeepsKeysAndSteps) {
    Curve c({{0.0f, 1.0f, 0.0f, kStepTangent}, {0.5f, -2.0f, 3.0f, -1.0f}, {2.0f, 4.0f, 0.5f, 0.5f}});
    c.preWrapMode = WrapMode::PingPong;
    c.postWrapMode = WrapMode::Loop;
    const Json written = Codec<Curve>::Write(c, {});
    std::vector<std::string> errors;
    ReadContext ctx;
    ctx.errors = &errors;
    Curve back;
    ASSERT_TRUE(Codec<Curve>::Read(written, back, ctx)) << written.dump();
    ASSERT_EQ(back.keys.size(), 3u);
    // The times cover both wrap modes and both segments: -1 bounces to 1, 3.3 loops to 1.3, and
    // 0.25 lies in the stepped part.
    for (float t : {-1.0f, 0.25f, 0.75f, 1.9f, 3.3f})
        EXPECT_FLOAT_EQ(back.Evaluate(t), c.Evaluate(t)) << t;
}

TEST(CurveTest, BrokenDataNamesFileAndField) {
    struct Broken {
        const char* json;
        const char* fragment;
    };
    const std::vector<Broken> cases = {
        {"[]", "curves.json: field 'c': a curve needs at least one key"},
        {"[[1, 0], [0, 1]]", "field 'c[1]': key times must not decrease"},
        {"[[0, \"a\"]]", "field 'c[0].value': expected a finite number"},
        {"[[0, 1, 2]]", "field 'c[0]': expected a key"},
        {R"({"keys": [[0, 1]], "wrap": "Loop"})", "field 'c.wrap': unknown field"},
        {R"({"keys": [[0, 1]], "postWrapMode": "Bounce"})",
         "field 'c.postWrapMode': unknown value \"Bounce\""},
        {R"({"keys": [{"time": 0, "value": 1, "inTangent": 0}]})",
         "give both \"inTangent\" and \"outTangent\""},
        {R"({"tangents": "Flat"})", "field 'c.keys': missing"},
    };
    for (const Broken& b : cases) {
        std::vector<std::string> errors;
        Read(b.json, &errors);
        // Stops before front() is called on an empty list, which is undefined. Only the first
        // message is compared, so the expected complaint must come first.
        ASSERT_FALSE(errors.empty()) << b.json;
        EXPECT_NE(errors.front().find(b.fragment), std::string::npos) << errors.front();
    }
}

} // namespace
} // namespace eng
