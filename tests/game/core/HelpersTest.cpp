/*
 * Pins the results of the easing curves, the rounding and wrapping helpers, the weighted pick, the
 * text dump of described types and the search through parent objects. Curves are held as plain
 * function pointers in small tables, so one loop applies the same check to many of them, and
 * SCOPED_TRACE names the row that failed. The weighted pick works through a static index table and
 * the wrapping helper writes to the shared log, so tests that look at either first bring it to a
 * known state.
 */
#include "engine/assets/Reflection.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/core/MEase.h"
#include "game/core/MExt.h"
#include "game/core/MMath.h"
#include "game/core/MoonfoldExtensions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Easing curves

using Curve = float (*)(float);

struct CurveCase {
    const char* name;
    Curve curve;
    float t;
    float expected;
};

// GoogleTest finds this overload through the type's namespace and uses it in failure messages,
// which then read like InQuad(0.5) instead of a dump of raw bytes.
void PrintTo(const CurveCase& c, std::ostream* os) {
    *os << c.name << "(" << c.t << ")";
}

class MEaseValues : public ::testing::TestWithParam<CurveCase> {};

// Runs once per row of the table below; the tolerance of 1e-5 leaves room for float rounding, not
// for a different exponent or constant.
TEST_P(MEaseValues, MatchesTheCurveFormula) {
    const CurveCase& c = GetParam();
    EXPECT_NEAR(c.curve(c.t), c.expected, 1e-5f);
}

// Mid-curve values pin the exponent, the in/out mirroring and the in-out halves of each family.
INSTANTIATE_TEST_SUITE_P(Curves, MEaseValues,
                         ::testing::Values(CurveCase{"Linear", MEase::Linear, 0.3f, 0.3f},
                                           CurveCase{"InQuad", MEase::InQuad, 0.5f, 0.25f},
                                           CurveCase{"OutQuad", MEase::OutQuad, 0.5f, 0.75f},
                                           CurveCase{"InOutQuad", MEase::InOutQuad, 0.25f, 0.125f},
                                           CurveCase{"InOutQuad", MEase::InOutQuad, 0.75f, 0.875f},
                                           CurveCase{"InCubic", MEase::InCubic, 0.5f, 0.125f},
                                           CurveCase{"OutCubic", MEase::OutCubic, 0.5f, 0.875f},
                                           CurveCase{"InOutCubic", MEase::InOutCubic, 0.25f, 0.0625f},
                                           CurveCase{"InQuart", MEase::InQuart, 0.5f, 0.0625f},
                                           CurveCase{"OutQuart", MEase::OutQuart, 0.5f, 0.9375f},
                                           CurveCase{"InOutQuart", MEase::InOutQuart, 0.75f, 0.96875f},
                                           CurveCase{"InQuint", MEase::InQuint, 0.5f, 0.03125f},
                                           CurveCase{"OutQuint", MEase::OutQuint, 0.5f, 0.96875f},
                                           CurveCase{"InOutQuint", MEase::InOutQuint, 0.25f, 0.015625f},
                                           CurveCase{"InSine", MEase::InSine, 0.5f, 0.29289322f},
                                           CurveCase{"OutSine", MEase::OutSine, 0.5f, 0.70710678f},
                                           CurveCase{"InOutSine", MEase::InOutSine, 0.25f, 0.14644661f},
                                           CurveCase{"InExpo", MEase::InExpo, 0.0f, 0.0009765625f},
                                           CurveCase{"InExpo", MEase::InExpo, 0.5f, 0.03125f},
                                           CurveCase{"OutExpo", MEase::OutExpo, 0.5f, 0.96875f},
                                           CurveCase{"OutExpo", MEase::OutExpo, 1.0f, 0.9990234375f},
                                           CurveCase{"InOutExpo", MEase::InOutExpo, 0.25f, 0.015625f},
                                           CurveCase{"InCirc", MEase::InCirc, 0.5f, 0.13397460f},
                                           CurveCase{"OutCirc", MEase::OutCirc, 0.5f, 0.86602540f},
                                           CurveCase{"InOutCirc", MEase::InOutCirc, 0.75f, 0.93301270f},
                                           CurveCase{"OutElastic", MEase::OutElastic, 0.5f, 1.015625f},
                                           CurveCase{"OutElastic", MEase::OutElastic, 0.1f, 1.25f},
                                           CurveCase{"InElastic", MEase::InElastic, 0.9f, -0.25f},
                                           CurveCase{"InOutElastic", MEase::InOutElastic, 0.25f, -0.0078125f},
                                           CurveCase{"InBack", MEase::InBack, 0.5f, -0.0876975f},
                                           CurveCase{"OutBack", MEase::OutBack, 0.5f, 1.0876975f},
                                           CurveCase{"InOutBack", MEase::InOutBack, 0.25f, -0.04384875f},
                                           CurveCase{"OutBounce", MEase::OutBounce, 0.2f, 0.3025f},
                                           CurveCase{"OutBounce", MEase::OutBounce, 0.5f, 0.765625f},
                                           CurveCase{"OutBounce", MEase::OutBounce, 0.8f, 0.94f},
                                           CurveCase{"OutBounce", MEase::OutBounce, 0.95f, 0.98453125f},
                                           CurveCase{"InBounce", MEase::InBounce, 0.5f, 0.234375f},
                                           CurveCase{"InOutBounce", MEase::InOutBounce, 0.25f, 0.1171875f},
                                           CurveCase{"InOutBounce", MEase::InOutBounce, 0.75f, 0.8828125f}),
                         [](const ::testing::TestParamInfo<CurveCase>& info) {
                             // Test names within a suite must be unique, and some curves have
                             // several rows. The index tells them apart: the two InOutQuad rows
                             // become InOutQuad_3 and InOutQuad_4.
                             return std::string(info.param.name) + "_" + std::to_string(info.index);
                         });

struct NamedCurve {
    const char* name;
    Curve curve;
};

// Guards the end points, where an animation would visibly jump if a curve did not start near 0 and
// finish near 1.
TEST(MEase, EveryCurveRunsFromZeroToOne) {
    // The exponential and elastic curves only come within 2^-10 of their ends.
    const std::array<NamedCurve, 30> curves{{
        {"Linear", MEase::Linear},
        {"InQuad", MEase::InQuad},
        {"OutQuad", MEase::OutQuad},
        {"InOutQuad", MEase::InOutQuad},
        {"InCubic", MEase::InCubic},
        {"OutCubic", MEase::OutCubic},
        {"InOutCubic", MEase::InOutCubic},
        {"InQuart", MEase::InQuart},
        {"OutQuart", MEase::OutQuart},
        {"InOutQuart", MEase::InOutQuart},
        {"InQuint", MEase::InQuint},
        {"OutQuint", MEase::OutQuint},
        {"InOutQuint", MEase::InOutQuint},
        {"InSine", MEase::InSine},
        {"OutSine", MEase::OutSine},
        {"InOutSine", MEase::InOutSine},
        {"InExpo", MEase::InExpo},
        {"OutExpo", MEase::OutExpo},
        {"InOutExpo", MEase::InOutExpo},
        {"InCirc", MEase::InCirc},
        {"OutCirc", MEase::OutCirc},
        {"InOutCirc", MEase::InOutCirc},
        {"InElastic", MEase::InElastic},
        {"OutElastic", MEase::OutElastic},
        {"InOutElastic", MEase::InOutElastic},
        {"InBack", MEase::InBack},
        {"OutBack", MEase::OutBack},
        {"InOutBack", MEase::InOutBack},
        {"InBounce", MEase::InBounce},
        {"OutBounce", MEase::OutBounce},
    }};
    for (const NamedCurve& c : curves) {
        SCOPED_TRACE(c.name);
        // The tolerance has to stay above 2^-10 = 0.0009766, which is what InExpo gives at 0; 1e-4
        // would reject that curve.
        EXPECT_NEAR(c.curve(0.0f), 0.0f, 1e-3f);
        EXPECT_NEAR(c.curve(1.0f), 1.0f, 1e-3f);
    }
    // InOutBounce is not in the table above, so its ends are checked here, and more tightly.
    EXPECT_NEAR(MEase::InOutBounce(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(MEase::InOutBounce(1.0f), 1.0f, 1e-6f);
    // The sine curve has no such gap at its ends, so here the comparison allows just a few units
    // of float rounding.
    EXPECT_FLOAT_EQ(MEase::InSine(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(MEase::InSine(1.0f), 1.0f);
}

// For the usual form 2.70158 t^3 - 1.70158 t^2 the slope is zero at t = 2 * 1.70158 / (3 *
// 2.70158), about 0.42, and the value there is about -0.1. The test finds that point by scanning
// instead of relying on the constants.
TEST(MEase, InBackDipsToMinusOneTenthBeforeRising) {
    // Starts above the curve's first value of 0, so the first sample is taken as the lowest so
    // far.
    float lowest = 1.0f, lowestAt = 0.0f;
    // Steps of 0.001 place the lowest sample well within the 0.01 allowed for its position.
    for (int i = 0; i <= 1000; ++i) {
        const float t = float(i) / 1000.0f;
        if (MEase::InBack(t) < lowest) {
            lowest = MEase::InBack(t);
            lowestAt = t;
        }
    }
    EXPECT_NEAR(lowest, -0.1f, 1e-3f);
    EXPECT_NEAR(lowestAt, 0.42f, 0.01f);
    EXPECT_FLOAT_EQ(MEase::InBack(1.0f), 1.0f);
}

// Point symmetry means f(t) + f(1 - t) = 1. For InOutQuad at 0.2 that is 2 * 0.04 = 0.08 and, at
// 0.8, 1 - 0.08 = 0.92. A second half that is not the mirrored first half fails the sum even if
// both meet in the middle.
TEST(MEase, InOutCurvesArePointSymmetricAndMeetInTheMiddle) {
    const std::array<NamedCurve, 10> curves{{{"InOutQuad", MEase::InOutQuad},
                                             {"InOutCubic", MEase::InOutCubic},
                                             {"InOutQuart", MEase::InOutQuart},
                                             {"InOutQuint", MEase::InOutQuint},
                                             {"InOutSine", MEase::InOutSine},
                                             {"InOutExpo", MEase::InOutExpo},
                                             {"InOutCirc", MEase::InOutCirc},
                                             {"InOutElastic", MEase::InOutElastic},
                                             {"InOutBack", MEase::InOutBack},
                                             {"InOutBounce", MEase::InOutBounce}}};
    // The circular curve is what needs the 2e-3 tolerance just before the middle: at t = 0.5 -
    // 1e-6, sqrt(1 - 4 t^2) is about sqrt(4e-6) = 0.002, so the curve is still near 0.499.
    for (const NamedCurve& c : curves) {
        SCOPED_TRACE(c.name);
        // Both halves reach one half at the middle (the circular curve is steep there).
        EXPECT_NEAR(c.curve(0.5f - 1e-6f), 0.5f, 2e-3f);
        // At 0.5 itself the limit is 1e-6, so whichever half handles the middle has to give one
        // half almost exactly.
        EXPECT_NEAR(c.curve(0.5f), 0.5f, 1e-6f);
        for (float t : {0.05f, 0.2f, 0.35f, 0.45f})
            EXPECT_NEAR(c.curve(t) + c.curve(1.0f - t), 1.0f, 1e-5f) << t;
    }
}

// ---------------------------------------------------------------------------------------------
// Parametric elastic curves

using Elastic4 = float (*)(float, float, float, float);
using Elastic6 = float (*)(float, float, float, float, float, float);

// One elastic family in its two call forms. Both take time, start value, change and duration; the
// longer one adds amplitude and period.
struct ElasticForm {
    const char* name;
    Elastic4 plain;
    Elastic6 shaped;
    Curve normalized; // the same curve on t in [0, 1]
};

// The field types select the four- or six-argument overload of the same name. The null for InOut
// is a switch that later tests read: it skips the comparison with a normalized curve and selects a
// period of 0.45 d instead of 0.3 d.
const std::array<ElasticForm, 3> kElasticForms{{
    {"In", MEase::Elastic::In, MEase::Elastic::In, MEase::InElastic},
    {"Out", MEase::Elastic::Out, MEase::Elastic::Out, MEase::OutElastic},
    {"InOut", MEase::Elastic::InOut, MEase::Elastic::InOut, nullptr},
}};

TEST(MEaseElastic, StartsAtBAndEndsAtBPlusC) {
    struct Span {
        float b, c, d, a, p;
    };
    // The rows cover a rising change with a larger amplitude, a falling change, an amplitude of
    // 0.5 below the change of 1, and no change at all. The last must stay at 10 at both ends.
    const std::array<Span, 4> spans{
        {{2, 3, 4, 6, 1.2f}, {-1, -5, 0.5f, 8, 0.2f}, {0, 1, 1, 0.5f, 0.3f}, {10, 0, 2, 1, 0.6f}}};
    for (const ElasticForm& f : kElasticForms)
        for (const Span& s : spans) {
            SCOPED_TRACE(std::string(f.name) + " b=" + std::to_string(s.b) + " c=" + std::to_string(s.c));
            EXPECT_FLOAT_EQ(f.plain(0, s.b, s.c, s.d), s.b);
            // At t = d the result must be the target itself and not merely close to it: the first
            // row ends at 2 + 3 = 5. The normalized curves leave a small gap there.
            EXPECT_FLOAT_EQ(f.plain(s.d, s.b, s.c, s.d), s.b + s.c);
            EXPECT_FLOAT_EQ(f.shaped(0, s.b, s.c, s.d, s.a, s.p), s.b);
            EXPECT_FLOAT_EQ(f.shaped(s.d, s.b, s.c, s.d, s.a, s.p), s.b + s.c);
        }
}

TEST(MEaseElastic, PlainFormsScaleTheNormalizedCurves) {
    // Period 0.3 d and a quarter-period shift are exactly the normalized curves stretched onto [b, b + c].
    const float b = 2.0f, c = 3.0f, d = 4.0f;
    for (const ElasticForm& f : kElasticForms) {
        // InOut has no counterpart to compare with; calling the null pointer would crash.
        if (!f.normalized) continue;
        for (float u : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
            SCOPED_TRACE(std::string(f.name) + " u=" + std::to_string(u));
            // Time is scaled by d and the result by c, then shifted by b. For Out at u = 0.5 that
            // is t = 2 and 2 + 3 * 1.015625 = 5.046875, an overshoot of the target 5.
            EXPECT_NEAR(f.plain(u * d, b, c, d), b + c * f.normalized(u), 1e-4f);
        }
    }
    // The in-out form crosses the middle value half way, swinging with a period of 0.45 d.
    EXPECT_NEAR(MEase::Elastic::InOut(d / 2, b, c, d), b + c / 2, 1e-5f);
}

// The phase shift depends on asin(c / a), which has no real value once a is smaller than |c|: here
// c = 4 and a = 2 would ask for asin(2). The shaped form must then ignore the given amplitude.
TEST(MEaseElastic, AmplitudeBelowTheChangeFallsBackToThePlainShape) {
    const float b = 1.0f, c = 4.0f, d = 2.0f;
    for (const ElasticForm& f : kElasticForms) {
        // The plain form's own period has to be passed, or the two would differ for a reason other
        // than the amplitude. With d = 2 it is 0.6 for In and Out and 0.9 for InOut.
        const float period = f.normalized ? 0.3f * d : 0.45f * d;
        for (float t : {0.2f, 0.7f, 1.3f, 1.9f}) {
            SCOPED_TRACE(std::string(f.name) + " t=" + std::to_string(t));
            EXPECT_NEAR(f.shaped(t, b, c, d, 0.5f * c, period), f.plain(t, b, c, d), 1e-5f);
        }
    }
}

TEST(MEaseElastic, LargerAmplitudeShiftsThePhase) {
    // a = 6 > |c| = 3: the shift is p / (2 pi) * asin(c / a), a twelfth of the period.
    EXPECT_NEAR(MEase::Elastic::Out(0.5f, 2, 3, 2, 6, 0.6f), 3.9393398f, 1e-5f);
    // In runs from the far end: t / d - 1 = -0.75, and (-1.5 - 0.05) / 0.6 turns give a sine of
    // 0.5. The result is 2 - 6 * 2^-7.5 * 0.5 = 1.98343, a slight dip below the start.
    EXPECT_NEAR(MEase::Elastic::In(0.5f, 2, 3, 2, 6, 0.6f), 1.9834272f, 1e-5f);
}

// ---------------------------------------------------------------------------------------------
// MMath

TEST(MMath, EaseOutElasticHasExactEnds) {
    // EXPECT_EQ asks for exact ends, whereas MEase::OutElastic is held to 1e-3 there. In between,
    // both functions are expected to give the same values, 1.015625 at 0.5 and 1.25 at 0.1.
    EXPECT_EQ(MMath::easeOutElastic(0.0f), 0.0f);
    EXPECT_EQ(MMath::easeOutElastic(1.0f), 1.0f);
    EXPECT_NEAR(MMath::easeOutElastic(0.5f), 1.015625f, 1e-5f);
    EXPECT_NEAR(MMath::easeOutElastic(0.1f), 1.25f, 1e-5f);
}

TEST(MMath, RoundToAccuracy) {
    struct Case {
        float value, acc;
        bool up;
        float expected;
    };
    // The remainder keeps the sign of the value, so negative values round towards zero; "up" adds a
    // step even to an exact multiple.
    const std::array<Case, 7> floats{{{7.3f, 2, false, 6},
                                      {7.3f, 2, true, 8},
                                      {-7.3f, 2, false, -6},
                                      {-7.3f, 2, true, -4},
                                      {6, 2, false, 6},
                                      {6, 2, true, 8},
                                      {0.37f, 0.25f, false, 0.25f}}};
    // Traced: 7.3 leaves 1.3 over 2, so 7.3 - 1.3 = 6, and up gives 8. For -7.3 the remainder is
    // -1.3, so the result is -6, and up gives -4.
    for (const Case& c : floats) {
        SCOPED_TRACE(std::to_string(c.value) + " by " + std::to_string(c.acc) + (c.up ? " up" : " down"));
        EXPECT_NEAR(MMath::RoundToAccuracy(c.value, c.acc, c.up), c.expected, 1e-5f);
    }
    struct IntCase {
        int value, acc;
        bool up;
        int expected;
    };
    // C++ integer % truncates towards zero, so the integer overload follows the same rule: -17 % 5
    // is -2, giving -15, or -10 with up. A value below one step, such as 4 by 5, drops to 0.
    const std::array<IntCase, 6> ints{{{17, 5, false, 15},
                                       {17, 5, true, 20},
                                       {-17, 5, false, -15},
                                       {-17, 5, true, -10},
                                       {15, 5, true, 20},
                                       {4, 5, false, 0}}};
    for (const IntCase& c : ints) {
        SCOPED_TRACE(std::to_string(c.value) + " by " + std::to_string(c.acc) + (c.up ? " up" : " down"));
        EXPECT_EQ(MMath::RoundToAccuracy(c.value, c.acc, c.up), c.expected);
    }
}

TEST(MMath, LoopWrapsOnePeriodAndLogsOnce) {
    struct Case {
        int v, min, max, expected;
        const char* line;
    };
    // Both ends belong to the range, so a period is max - min + 1: 12 - 10 = 2, -1 + 10 = 9 and 0
    // + 3 = 3. At most one period is added or taken away, so 25 gives 15, still above max; the
    // result is in range only for input within one period of it.
    const std::array<Case, 6> cases{{{12, 0, 9, 2, "v12 min0 max9"},
                                     {-1, 0, 9, 9, "v-1 min0 max9"},
                                     {5, 0, 9, 5, "v5 min0 max9"},
                                     {9, 0, 9, 9, "v9 min0 max9"},
                                     {25, 0, 9, 15, "v25 min0 max9"},
                                     {0, 3, 5, 3, "v0 min3 max5"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Emptied per case, so that the count of one below belongs to this call alone. The line is
        // written even when the value needs no wrapping, as for 5.
        eng::Log::Clear();
        EXPECT_EQ(MMath::Loop(c.v, c.min, c.max), c.expected);
        // ASSERT stops the test here if nothing was logged, before Lines()[0] is read.
        ASSERT_EQ(eng::Log::Lines().size(), 1u);
        EXPECT_EQ(eng::Log::Lines()[0].text, c.line);
        EXPECT_EQ(eng::Log::Lines()[0].level, eng::LogLevel::Info);
    }
}

// ---------------------------------------------------------------------------------------------
// MExt

std::array<int, 3> CountPicks(const std::vector<std::string>& items, const std::vector<int>& chances,
                              int draws) {
    // The fixed seed repeats the same draws on every run, so the counts checked below do not vary
    // from run to run.
    eng::Random random(7);
    std::array<int, 3> counts{};
    for (int i = 0; i < draws; ++i) {
        const std::string pick = MExt::GetWithChance(items, chances, random);
        const auto at = std::find(items.begin(), items.end(), pick);
        // A pick that is not among the items is left out of the counts. The array has three slots,
        // so items must not hold more than three entries.
        if (at != items.end()) ++counts[size_t(at - items.begin())];
    }
    return counts;
}

TEST(MExtGetWithChance, PicksInProportionToTheWeights) {
    const std::vector<std::string> items{"a", "b", "c"};
    const std::array<int, 3> even = CountPicks(items, {10, 10, 10}, 30000);
    for (int n : even)
        EXPECT_NEAR(n, 10000, 300);

    // The weights add up to 4, so the shares are 1/4 and 3/4 of 40000. The standard deviation is
    // about 87, so a margin of 300 leaves more than three of them.
    const std::array<int, 3> skewed = CountPicks(items, {1, 0, 3}, 40000);
    EXPECT_EQ(skewed[1], 0);
    EXPECT_NEAR(skewed[0], 10000, 300);
    EXPECT_NEAR(skewed[2], 30000, 300);
}

TEST(MExtGetWithChance, NonPositiveWeightsNeverPick) {
    struct Case {
        std::vector<int> chances;
        int expected;
    };
    // A negative weight counts as zero and takes nothing from its neighbours: -3, 4, 0 always
    // picks item 1. The list may also be shorter than the items; with the single weight 7, items 1
    // and 2 cannot be picked.
    const std::vector<Case> cases{{{0, 5}, 1}, {{-3, 4, 0}, 1}, {{0, 0, 1}, 2}, {{7}, 0}};
    eng::Random random(3);
    for (const Case& c : cases) {
        const std::vector<int> items{0, 1, 2};
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(MExt::GetWithChance(items, c.chances, random), c.expected);
    }
}

TEST(MExtGetWithChance, FillsTheSharedTableFromTheStart) {
    eng::Random random(1);
    const std::vector<int> items{10, 20};
    (void)MExt::GetWithChance(items, std::vector<int>{2, 3}, random);
    // The table holds item indexes, not the items 10 and 20: weight 2 writes index 0 twice and
    // weight 3 writes index 1 three times. A uniform draw over those five entries gives the
    // weighted odds.
    EXPECT_EQ((std::vector<int>(MExt::randomIndexesCache.begin(), MExt::randomIndexesCache.begin() + 5)),
              (std::vector<int>{0, 0, 1, 1, 1}));
    // A later pick overwrites the start of the table with its own weights.
    (void)MExt::GetWithChance(items, std::vector<int>{0, 1}, random);
    // Item 0 has weight 0 and writes no entry, so index 1 now takes the first slot, where the
    // earlier call had put 0.
    EXPECT_EQ(MExt::randomIndexesCache[0], 1);
}

TEST(MExtGetWithChance, WithoutAnyWeightGivesNone) {
    eng::Random random(1);
    // With no positive weight there is no entry to draw from, so the call returns a default value
    // instead of reading an item.
    EXPECT_EQ(MExt::GetWithChance(std::vector<std::string>{"a", "b"}, std::vector<int>{0, -1}, random), "");
    EXPECT_EQ(MExt::GetWithChance(std::vector<std::string>{}, std::vector<int>{}, random), "");
    // More weights than items: the extra weights have no item to pick.
    EXPECT_EQ(MExt::GetWithChance(std::vector<std::string>{"a"}, std::vector<int>{0, 5}, random), "");
}

TEST(MExtGetWithChance, WeightsBeyondTheTableAreCutAtItsEnd) {
    eng::Random random(5);
    const std::vector<int> items{0, 1};
    int second = 0;
    // The items are 0 and 1, so adding up the picks counts how often the second came out. With 5
    // entries in 10000, about 1 pick in 2000 is expected; at its full weight of 100 it would be
    // about 20, which the limit of 10 tells apart.
    for (int i = 0; i < 2000; ++i)
        second += MExt::GetWithChance(items, std::vector<int>{9995, 100}, random);
    // 5 of the 10000 entries are left for the second item.
    EXPECT_LT(second, 10);
}

// ---------------------------------------------------------------------------------------------
// DumpPropsFields

enum class DumpMood { calm, angry };

} // namespace

// A specialization of a template from eng cannot be declared inside the unnamed namespace, so that
// namespace is closed before this and reopened after it. The strings are what a dump prints for
// the values, as in "mood: angry".
template <> struct eng::EnumNames<DumpMood> {
    static constexpr std::array<std::pair<DumpMood, const char*>, 2> entries{
        {{DumpMood::calm, "calm"}, {DumpMood::angry, "angry"}}};
};

namespace {

// Supplies an inherited field, so that the dump of a derived component has a base part to place.
class DumpBase : public eng::Component {
    FLIPFALL_COMPONENT(DumpBase, eng::Component)
public:
    int count = 3;
    static void Describe(eng::TypeBuilder<DumpBase>& t) { t.Field("count", &DumpBase::count); }
};

class DumpTarget : public DumpBase {
    FLIPFALL_COMPONENT(DumpTarget, DumpBase)
public:
    std::string label = "abc";
    float speed = 1.5f;
    DumpMood mood = DumpMood::angry;
    // Lists just the fields declared here. The dump still shows count first, so base fields are
    // gathered through the parent type and need no repeating in a derived Describe.
    static void Describe(eng::TypeBuilder<DumpTarget>& t) {
        t.Field("label", &DumpTarget::label)
            .Field("speed", &DumpTarget::speed)
            .Field("mood", &DumpTarget::mood);
    }
};

// A plain struct that is no component: Describe with a StructBuilder is enough for a dump. Its
// fields add a bool and a list to the value kinds covered.
struct DumpRecord {
    int id = 4;
    bool done = true;
    std::vector<int> steps{1, 2};
    static void Describe(eng::StructBuilder<DumpRecord>& b) {
        b.Field("id", &DumpRecord::id).Field("done", &DumpRecord::done).Field("steps", &DumpRecord::steps);
    }
};

TEST(MExtDumpPropsFields, ComponentListsBaseFieldsFirstInDeclarationOrder) {
    eng::Engine engine;
    DumpTarget* target = engine.CreateObject("dumped").AddComponent<DumpTarget>();
    // Differs from the default of 3, so the expected text proves that the dump reads the live
    // object.
    target->count = 7;
    EXPECT_EQ(MExt::DumpPropsFields(target),
              "Type: DumpTarget\ncount: 7\nlabel: abc\nspeed: 1.5\nmood: angry");
}

TEST(MExtDumpPropsFields, DescribedStructUsesItsShortName) {
    const DumpRecord record;
    // A bool is written as True with a capital letter, a vector in square brackets with commas,
    // and there is no line break after the last field.
    EXPECT_EQ(MExt::DumpPropsFields(&record), "Type: DumpRecord\nid: 4\ndone: True\nsteps: [1, 2]");
}

TEST(MExtDumpPropsFields, NoneIsNamedAndMarkedNull) {
    // The type has to be given explicitly, since nullptr offers nothing to deduce it from; the
    // name in the text comes from the type alone.
    EXPECT_EQ(MExt::DumpPropsFields<DumpTarget>(nullptr), "Type: DumpTarget = NULL");
    EXPECT_EQ(MExt::DumpPropsFields<DumpRecord>(nullptr), "Type: DumpRecord = NULL");
}

// ---------------------------------------------------------------------------------------------
// MoonfoldExtensions

class Marker : public eng::Component {
    FLIPFALL_COMPONENT(Marker, eng::Component)
};

TEST(MoonfoldExtensions, GetComponentInParentRecursively) {
    eng::Engine engine;
    // root(M) -> mid -> leaf(M) -> tip ; lone(M) ; bare -> bareChild
    eng::SceneObject& root = engine.CreateObject("root");
    // The second argument is the parent, which makes the chain the search climbs.
    eng::SceneObject& mid = engine.CreateObject("mid", &root);
    eng::SceneObject& leaf = engine.CreateObject("leaf", &mid);
    eng::SceneObject& tip = engine.CreateObject("tip", &leaf);
    eng::SceneObject& lone = engine.CreateObject("lone");
    eng::SceneObject& bare = engine.CreateObject("bare");
    eng::SceneObject& bareChild = engine.CreateObject("bareChild", &bare);
    // The two pointers are kept so that a case can tell which of the two markers was found, not
    // merely that one was.
    Marker* onRoot = root.AddComponent<Marker>();
    Marker* onLeaf = leaf.AddComponent<Marker>();
    lone.AddComponent<Marker>();
    // An inactive ancestor is still searched.
    mid.SetActive(false);

    struct Case {
        const char* name;
        eng::SceneObject* from;
        bool includeSource;
        Marker* expected;
    };
    // A start object without a parent gives null even when the source is included and carries the
    // component, as for root and lone. The same marker on root is found when the search begins
    // lower down, as from mid. Code that needs a root's own component has to ask the root
    // directly.
    const std::array<Case, 9> cases{{
        {"root ignores its own", &root, true, nullptr},
        {"root without source", &root, false, nullptr},
        {"lone root with the component", &lone, true, nullptr},
        {"source wins when included", &leaf, true, onLeaf},
        {"source skipped otherwise", &leaf, false, onRoot},
        {"nearest ancestor", &tip, false, onLeaf},
        {"through an inactive parent", &mid, false, onRoot},
        {"up to the root", &mid, true, onRoot},
        {"nothing on the way", &bareChild, true, nullptr},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MoonfoldExtensions::GetComponentInParentRecursively<Marker>(&c.from->transform(),
                                                                              c.includeSource),
                  c.expected);
    }
    // A null start is accepted and gives null, even with the source included.
    EXPECT_EQ(MoonfoldExtensions::GetComponentInParentRecursively<Marker>(nullptr, true), nullptr);
}

} // namespace
