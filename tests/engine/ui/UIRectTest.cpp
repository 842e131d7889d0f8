/*
 * Checks the arithmetic that turns anchors, pivot, offset, size, scale and angle into a rectangle
 * on screen, and the canvas scale it rests on. Canvas units run up from the bottom left, while
 * screen pixels run down from the top left. A table lays out one element at a time; the tests
 * after it cover nesting, the scaler formula by itself and conversion in both directions. The
 * numbers take 1920x1080 as the reference, so 1280x720 gives two thirds of a pixel per unit.
 */
#include "UiFixture.h"
#include "engine/core/Transform.h"

#include <gtest/gtest.h>

namespace eng::uitest {
namespace {

// With both anchors on one point, sizeDelta is the size itself. With the anchors spread it is
// added to the span between them, so a negative value insets the element.
struct LayoutCase {
    const char* name;
    Vec2 screen; // px
    Vec2 anchorMin, anchorMax, pivot;
    Vec2 position, sizeDelta; // canvas units
    Vec2 scale{1, 1};
    float angle = 0.0f; // degrees
    // Follows two fields with defaults, so a positional initialiser has to spell out scale and
    // angle to reach it.
    Rect expected;      // screen px, y down

    // GoogleTest finds this by argument lookup and shows the name when a case fails, in place of a
    // dump of the struct's bytes.
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

class LayoutTable : public UiFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTable, PlacesTheRectangleOnScreen) {
    const LayoutCase& c = GetParam();
    input.SetScreen(c.screen);
    Canvas& canvas = MakeCanvas("Canvas");
    SceneObject& o = engine.CreateObject("element", &canvas.sceneObject());
    UIRect* r = o.AddComponent<UIRect>();
    r->SetAnchors(c.anchorMin, c.anchorMax);
    r->SetPivot(c.pivot);
    r->SetAnchoredPosition(c.position);
    r->SetSizeDelta(c.sizeDelta);
    r->SetLocalScale(c.scale);
    r->SetLocalAngle(c.angle);
    // The bounds are the upright box around the turned and scaled element: 100x50 turned by 90
    // degrees covers 50x100 about the same centre, which puts its corner at 935, 490.
    const Rect got = r->ScreenBounds();
    EXPECT_NEAR(got.x, c.expected.x, 0.01f);
    EXPECT_NEAR(got.y, c.expected.y, 0.01f);
    EXPECT_NEAR(got.width, c.expected.width, 0.01f);
    EXPECT_NEAR(got.height, c.expected.height, 0.01f);
}

constexpr Vec2 kFull{1920, 1080};
constexpr Vec2 kMid{0.5f, 0.5f};

// The lambda at the end makes test names of the case names, so these must be unique and hold only
// letters, digits or underscores. As an example, smallerScreenStretch has a scale of 2/3: the 1920
// units of width give 1280 px, the height of 60 gives 40 px and the bottom edge sits 30 units, or
// 20 px, up. Its top is therefore at 720 - 20 - 40 = 660.
INSTANTIATE_TEST_SUITE_P(
    Anchors, LayoutTable,
    ::testing::Values(
        LayoutCase{"centre", kFull, kMid, kMid, kMid, {0, 0}, {100, 50}, {1, 1}, 0, {910, 515, 100, 50}},
        LayoutCase{"centreMovedUpRight",
                   kFull,
                   kMid,
                   kMid,
                   kMid,
                   {100, 200},
                   {100, 50},
                   {1, 1},
                   0,
                   {1010, 315, 100, 50}},
        LayoutCase{
            "bottomLeft", kFull, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {1, 1}, 0, {10, 1010, 100, 50}},
        LayoutCase{
            "topRight", kFull, {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {1, 1}, 0, {1810, 20, 100, 50}},
        LayoutCase{"stretchWithInset",
                   kFull,
                   {0, 0},
                   {1, 1},
                   kMid,
                   {0, 0},
                   {-20, -40},
                   {1, 1},
                   0,
                   {10, 20, 1900, 1040}},
        LayoutCase{"stretchWidthOnly",
                   kFull,
                   {0, 0.5f},
                   {1, 0.5f},
                   kMid,
                   {0, 0},
                   {0, 100},
                   {1, 1},
                   0,
                   {0, 490, 1920, 100}},
        LayoutCase{"topLeftPivotAtCentre",
                   kFull,
                   kMid,
                   kMid,
                   {0, 1},
                   {0, 0},
                   {100, 50},
                   {1, 1},
                   0,
                   {960, 540, 100, 50}},
        LayoutCase{
            "scaledAboutPivot", kFull, kMid, kMid, kMid, {0, 0}, {100, 50}, {2, 2}, 0, {860, 490, 200, 100}},
        LayoutCase{"scaledAboutCorner",
                   kFull,
                   {0, 0},
                   {0, 0},
                   {0, 0},
                   {0, 0},
                   {100, 50},
                   {2, 2},
                   0,
                   {0, 980, 200, 100}},
        LayoutCase{
            "quarterTurn", kFull, kMid, kMid, kMid, {0, 0}, {100, 50}, {1, 1}, 90, {935, 490, 50, 100}},
        LayoutCase{"smallerScreen",
                   {1280, 720},
                   kMid,
                   kMid,
                   kMid,
                   {150, 0},
                   {300, 150},
                   {1, 1},
                   0,
                   {640, 310, 200, 100}},
        LayoutCase{"smallerScreenStretch",
                   {1280, 720},
                   {0, 0},
                   {1, 0},
                   {0.5f, 0},
                   {0, 30},
                   {0, 60},
                   {1, 1},
                   0,
                   {0, 660, 1280, 40}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(UiFixture, ChildrenAnchorToTheirParentsRectangle) {
    Canvas& canvas = MakeCanvas("Canvas");
    SceneObject& panel = engine.CreateObject("panel", &canvas.sceneObject());
    UIRect* p = panel.AddComponent<UIRect>();
    p->SetAnchors({0, 0}, {0, 0});
    p->SetPivot({0, 0});
    p->SetAnchoredPosition({100, 100});
    p->SetSizeDelta({400, 200});
    SceneObject& corner = engine.CreateObject("corner", &panel);
    UIRect* c = corner.AddComponent<UIRect>();
    c->SetAnchors({1, 1}, {1, 1});
    c->SetPivot({1, 1});
    c->SetSizeDelta({40, 20});
    // The panel spans x 100..500 and y 780..980 on screen; the corner sits in its top-right.
    EXPECT_EQ(c->ScreenBounds(), (Rect{460, 780, 40, 20}));
    // An element without a UIRect fills its parent; moving the parent moves everything below it.
    SceneObject& fill = engine.CreateObject("fill", &panel);
    EXPECT_EQ(UIRect::PlacementOf(fill).ScreenBounds(), (Rect{100, 780, 400, 200}));
    // No frame runs before the next check, so the child has to follow its parent's new position at
    // once.
    p->SetAnchoredPosition({200, 100});
    EXPECT_EQ(c->ScreenBounds(), (Rect{560, 780, 40, 20}));
    // Both anchors lie on one point, so the parent adds nothing and the delta must equal the size
    // asked for.
    c->SetSize({80, 20});
    EXPECT_EQ(c->sizeDelta(), (Vec2{80, 20}));
    EXPECT_EQ(c->rect().size(), (Vec2{80, 20}));
}

struct ScalerCase {
    Vec2 screen;
    float match;
    float expected;
    ScreenMatchMode mode = ScreenMatchMode::MatchWidthOrHeight;
};

// The blend is the width ratio to the power 1 - match, times the height ratio to the power match.
// Expand takes the smaller ratio and Shrink the larger: 1080x1920 has ratios of 0.5625 and 1.78,
// so Expand gives 0.5625.
TEST(CanvasScalerTest, ScaleFactorBlendsWidthAndHeightOnALogScaleOrFitsTheWholeReference) {
    CanvasScaler scaler;
    constexpr ScreenMatchMode kExpand = ScreenMatchMode::Expand, kShrink = ScreenMatchMode::Shrink;
    const ScalerCase cases[] = {
        {{1920, 1080}, 0.5f, 1.0f},
        {{1280, 720}, 0.5f, 2.0f / 3.0f},
        {{3840, 2160}, 0.0f, 2.0f},
        {{2560, 1080}, 0.0f, 4.0f / 3.0f}, // width only
        {{2560, 1080}, 1.0f, 1.0f},        // height only
        {{2560, 1080}, 0.5f, 1.1547005f},  // sqrt(4/3 * 1)
        {{1920, 540}, 0.5f, 0.70710678f},  // sqrt(1 * 1/2)
        // Expand: the whole 1920x1080 layout fits, a portrait screen included; the blend is not used.
        {{1280, 720}, 0.5f, 2.0f / 3.0f, kExpand},
        {{1440, 1080}, 0.5f, 0.75f, kExpand}, // 4:3: 1920 units across, 1440 high
        {{2560, 1080}, 0.0f, 1.0f, kExpand},  // 21:9: 2560 across, 1080 high
        {{1080, 1920}, 1.0f, 0.5625f, kExpand},
        {{2560, 1080}, 0.5f, 4.0f / 3.0f, kShrink},
    };
    for (const ScalerCase& c : cases) {
        // One scaler serves all the rows, so match and mode are both set each time; otherwise a
        // row would inherit them from the row before.
        scaler.matchWidthOrHeight = c.match;
        scaler.screenMatchMode = c.mode;
        EXPECT_NEAR(scaler.ScaleFactorFor(c.screen), c.expected, 1e-5f) << c.screen.x << "x" << c.screen.y;
    }
    // The screen no longer counts in this mode: 1280x720 would scale by 2/3, yet the fixed factor
    // comes back.
    scaler.uiScaleMode = CanvasScaleMode::ConstantPixelSize;
    scaler.scaleFactor = 1.5f;
    EXPECT_FLOAT_EQ(scaler.ScaleFactorFor({1280, 720}), 1.5f);
}

TEST_F(UiFixture, CanvasConvertsBetweenScreenAndCanvasUnits) {
    input.SetScreen({1280, 720});
    Canvas& canvas = MakeCanvas("Canvas");
    EXPECT_NEAR(canvas.ScaleFactor(), 2.0f / 3.0f, 1e-6f);
    // The conversion flips y and divides by the scale: x is 640 / (2/3) = 960 and y is (720 - 0) /
    // (2/3) = 1080.
    const Vec2 c = canvas.ScreenToCanvas({640, 0}); // top centre of the screen
    EXPECT_NEAR(c.x, 960.0f, 1e-3f);
    EXPECT_NEAR(c.y, 1080.0f, 1e-3f);
    const Vec2 s = canvas.CanvasToScreen({0, 0});
    EXPECT_NEAR(s.x, 0.0f, 1e-3f);
    EXPECT_NEAR(s.y, 720.0f, 1e-3f);
}

} // namespace
} // namespace eng::uitest
