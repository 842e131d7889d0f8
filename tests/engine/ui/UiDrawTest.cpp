/*
 * Draws canvases into an offscreen target and judges them by the colours of single pixels or by
 * counts of ink pixels. Tests place elements in canvas units from the centre, and the fixture
 * converts the same units to pixels for probing, so layout and checks share one coordinate system.
 * Taking a shot draws the current state without running an engine frame; tests that feed in
 * pointer events run frames between them so that each event is handled before the next. The scroll
 * tests mostly read the content's position, since that shows movement more exactly than pixels do.
 */
#include "UiFixture.h"
#include "engine/render/Art.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

namespace eng::uitest {
namespace {

constexpr Color kRed{0.9f, 0.1f, 0.1f, 1.0f};
constexpr Color kBlue{0.1f, 0.2f, 0.9f, 1.0f};

// Compares red, green and blue only; alpha is ignored. The default tolerance of six steps out of
// 255 absorbs rounding in the 8-bit target, and callers widen it for blended colours or the soft
// edges of glyphs.
bool Near(Color a, Color b, float tolerance = 6.0f / 255.0f) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

/// An offscreen target of 480x270 px: a quarter of the reference screen, so a canvas unit is 0.25 px.
class UiDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::Clear();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to draw
        // or read pixels without a target.
        ASSERT_TRUE(render.OpenOffscreen(480, 270));
        SceneObject& o = engine.CreateObject("Canvas");
        canvas = o.AddComponent<Canvas>();
        o.AddComponent<CanvasScaler>();
    }
    SceneObject& root() { return canvas->sceneObject(); }
    /// An element centred at `center` canvas units from its parent's centre.
    SceneObject& Element(const std::string& name, SceneObject& parent, Vec2 center, Vec2 size) {
        // Only position and size are set, so placing by the centre relies on a new UIRect having
        // its anchors and pivot in the middle. Tests that need other anchors build their UIRect by
        // hand.
        SceneObject& o = engine.CreateObject(name, &parent);
        UIRect* r = o.AddComponent<UIRect>();
        r->SetAnchoredPosition(center);
        r->SetSizeDelta(size);
        return o;
    }
    Image& MakeImage(const std::string& name, SceneObject& parent, Vec2 center, Vec2 size, Color color) {
        auto* image = Element(name, parent, center, size).AddComponent<Image>();
        image->color = color;
        return *image;
    }
    /// Screen px of a canvas point given from the centre.
    static Vec2 Px(Vec2 fromCenter) { return {240.0f + fromCenter.x * 0.25f, 135.0f - fromCenter.y * 0.25f}; }
    // Fields changed just before a call show up in the picture, but time and injected input do not
    // advance here; that takes RunFrame.
    Bitmap Shot() {
        render.DrawScene();
        return render.ReadPixels();
    }
    // Fractions are cut off, so a probe should lie a pixel or more away from any edge it is meant
    // to tell apart.
    static Color At(const Bitmap& shot, Vec2 p) { return shot.At(int(p.x), int(p.y)); }

    // Must stay ahead of the references below: members are initialised in the order they are
    // declared, and each reference is obtained from this engine.
    Engine engine;
    RenderSystem& render = RenderSystem::Of(engine);
    Input& input = Input::Of(engine);
    UiSystem& ui = UiSystem::Of(engine);
    Canvas* canvas = nullptr;
    const Color background = Palette::kBackground;
};

// Probe points lie on both sides of the expected border. A quarter from the left of an 800 wide
// image ends at -400 + 200 = -200, so -220 must be filled and -180 empty.
struct FillCase {
    const char* name;
    FillMethod method;
    int origin;
    float amount;
    bool clockwise;
    std::vector<Vec2> filled; // canvas units from the element's centre
    std::vector<Vec2> empty;
};

TEST_F(UiDrawTest, FillAmountShowsThatPartOfTheImage) {
    // The element is 800x400 units: x -400..400, y -200..200.
    const FillCase cases[] = {
        {"left quarter",
         FillMethod::Horizontal,
         FillOrigin::kLeft,
         0.25f,
         true,
         {{-380, 0}, {-220, 150}},
         {{-180, 0}, {300, 0}}},
        {"right quarter",
         FillMethod::Horizontal,
         FillOrigin::kRight,
         0.25f,
         true,
         {{380, 0}, {220, -150}},
         {{180, 0}, {-300, 0}}},
        {"bottom half",
         FillMethod::Vertical,
         FillOrigin::kBottom,
         0.5f,
         true,
         {{0, -150}, {-350, -50}},
         {{0, 50}, {300, 150}}},
        {"top tenth", FillMethod::Vertical, FillOrigin::kTop, 0.1f, true, {{0, 190}}, {{0, 140}, {0, -100}}},
        // From the bottom, clockwise as seen: through the left side to the top.
        {"radial half clockwise",
         FillMethod::Radial360,
         FillOrigin::kRadialBottom,
         0.5f,
         true,
         {{-300, 0}, {-200, 150}, {-200, -150}},
         {{300, 0}, {200, 150}}},
        {"radial quarter anticlockwise",
         FillMethod::Radial360,
         FillOrigin::kRadialBottom,
         0.25f,
         false,
         {{300, -150}, {100, -180}},
         {{-300, -150}, {300, 150}, {-300, 150}}},
        {"radial three quarters from the top",
         FillMethod::Radial360,
         FillOrigin::kRadialTop,
         0.75f,
         true,
         {{300, 150}, {300, -150}, {-300, -150}},
         {{-300, 150}}},
        {"nothing", FillMethod::Horizontal, FillOrigin::kLeft, 0.0f, true, {}, {{-380, 0}, {0, 0}}},
    };
    Image& bar = MakeImage("bar", root(), {0, 0}, {800, 400}, kRed);
    bar.imageType = ImageType::Filled;
    // All cases share one image, so each sets all four fill fields and leaves nothing over from
    // the case before.
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        bar.fillMethod = c.method;
        bar.fillOrigin = c.origin;
        bar.fillAmount = c.amount;
        bar.fillClockwise = c.clockwise;
        const Bitmap shot = Shot();
        for (Vec2 p : c.filled)
            EXPECT_TRUE(Near(At(shot, Px(p)), kRed)) << p.x << ", " << p.y;
        for (Vec2 p : c.empty)
            EXPECT_TRUE(Near(At(shot, Px(p)), background)) << p.x << ", " << p.y;
    }
}

TEST_F(UiDrawTest, ACanvasShowsItsImageTextAndButton) {
    MakeImage("panel", root(), {-500, 0}, {400, 400}, kBlue);
    SceneObject& label = Element("label", root(), {300, 200}, {800, 200});
    auto* text = label.AddComponent<Text>();
    text->text = "FLIPFALL";
    text->fontSize = 120;
    text->bold = true;
    text->color = Palette::kInk;
    text->alignment = TextAnchor::MiddleCenter;
    Image& face = MakeImage("play", root(), {300, -250}, {400, 160}, kRed);
    face.sprite = "button";
    face.imageType = ImageType::Sliced;
    auto* button = face.sceneObject().AddComponent<Button>();
    // With no fade the pressed tint applies in full at once; with one, the single frame run after
    // the press would show a colour on the way there.
    button->fadeDuration = 0.0f;
    engine.RunFrame(1.0f / 60.0f);

    const Bitmap shot = Shot();
    EXPECT_TRUE(Near(At(shot, Px({-500, 0})), kBlue));
    // The panel's top edge is at 200 units, so this point lies 50 units, or 12.5 px, above it.
    EXPECT_TRUE(Near(At(shot, Px({-500, 250})), background));
    // The text leaves dark ink inside its box and nothing outside it.
    auto inkIn = [&](const Bitmap& s, Vec2 lo, Vec2 hi) {
        // Screen y runs down, so the upper corner gives the first row and the lower corner the
        // last. The box from (-100, 100) to (700, 300) becomes columns 215 to 415 and rows 60 to
        // 110.
        int ink = 0;
        for (int y = int(Px(hi).y); y < int(Px(lo).y); ++y)
            for (int x = int(Px(lo).x); x < int(Px(hi).x); ++x)
                ink += Near(s.At(x, y), Palette::kInk, 0.12f);
        return ink;
    };
    EXPECT_GT(inkIn(shot, {-100, 100}, {700, 300}), 200);
    EXPECT_EQ(inkIn(shot, {-100, 320}, {700, 500}), 0);
    // The button face: the generated face tinted red at its middle.
    const Color middle = At(shot, Px({300, -250}));
    // The limits are loose because the sprite's own shading multiplies the tint; they only
    // establish that the face is clearly red.
    EXPECT_GT(middle.r, 0.6f);
    EXPECT_LT(middle.g, 0.3f);

    // Pressed, the face darkens by the pressed tint.
    input.InjectPointerDown({240.0f + 300 * 0.25f, 135.0f + 250 * 0.25f});
    engine.RunFrame(1.0f / 60.0f);
    const Color pressed = At(Shot(), Px({300, -250}));
    // Compared with the unpressed pixel at the same spot, so the sprite's shading and the red tint
    // cancel out and only the pressed factor remains.
    EXPECT_NEAR(pressed.r, middle.r * button->pressedColor.r, 0.03f);
}

// A bar laid on its side, like the health bar's strip: 160 by 1200 units turned a quarter turn, so 300
// by 40 px across the screen. Sliced, its ends keep the picture's small rounded corners; stretched,
// the rounding would eat a fifth of its length.
TEST_F(UiDrawTest, ASlicedImageTurnedOnItsSideKeepsItsCorners) {
    Image& bar = MakeImage("bar", root(), {0, 0}, {160, 1200}, kRed);
    bar.sprite = "box-rounded";
    bar.imageType = ImageType::Sliced;
    bar.rectTransform().SetLocalAngle(-90.0f);
    engine.RunFrame(1.0f / 60.0f);
    const Bitmap shot = Shot();
    // Turned, the bar reaches 600 units to each side and 80 up and down. The first two points lie
    // 40 units from an end and 8 from a long edge, where stretched corners would already have cut
    // the picture away.
    for (Vec2 inside : {Vec2{-560, 72}, Vec2{560, -72}, Vec2{-590, 0}, Vec2{0, 76}})
        EXPECT_TRUE(Near(At(shot, Px(inside)), kRed)) << inside.x << ", " << inside.y;
    // Each point is 20 units, or 5 px, beyond an edge, which also shows that the bar was really
    // turned.
    for (Vec2 outside : {Vec2{-620, 0}, Vec2{0, 100}})
        EXPECT_TRUE(Near(At(shot, Px(outside)), background)) << outside.x << ", " << outside.y;
}

TEST_F(UiDrawTest, BestFitShrinksATextIntoItsBox) {
    SceneObject& box = Element("box", root(), {0, 0}, {600, 120});
    auto* text = box.AddComponent<Text>();
    text->text = "A long title that needs room";
    text->fontSize = 200;
    text->color = Palette::kInk;
    // Kept on one line, the title can get into the box only by shrinking.
    text->wrap = false;
    text->alignment = TextAnchor::MiddleCenter;
    auto inkOutside = [&](const Bitmap& shot) {
        int ink = 0, inside = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                if (!Near(shot.At(x, y), Palette::kInk, 0.2f)) continue;
                // The 600x120 box is 150x30 px about the middle of the target at 240, 135, hence
                // the halves of 75 and 15. One extra pixel on each side allows for softened edges.
                const bool in =
                    x >= 240 - 75 - 1 && x <= 240 + 75 + 1 && y >= 135 - 15 - 1 && y <= 135 + 15 + 1;
                (in ? inside : ink) += 1;
            }
        // The count outside the box comes first, then the count inside; both callers unpack them
        // in that order.
        return std::pair{ink, inside};
    };
    // This first shot shows that the count does detect spilled text, without which a zero later on
    // would prove nothing.
    const auto [spillAtFull, insideAtFull] = inkOutside(Shot());
    EXPECT_GT(spillAtFull, 0); // 200 units do not fit 600x120
    text->bestFit = true;
    text->minSize = 10;
    text->maxSize = 200;
    const auto [spill, inside] = inkOutside(Shot());
    EXPECT_EQ(spill, 0);
    // Text that had vanished would not spill either, so some ink has to remain in the box.
    EXPECT_GT(inside, 30);
}

TEST_F(UiDrawTest, GroupAlphaBlendsAndRawImagesShowTheirPartOfTheTexture) {
    // Covers the whole canvas about the same centre, so positions of its children can be probed as
    // if they hung from the root.
    SceneObject& group = Element("group", root(), {0, 0}, {1920, 1080});
    group.AddComponent<CanvasGroup>()->alpha = 0.5f;
    MakeImage("half", group, {-400, 0}, {400, 400}, kRed);
    // A raw image of the left half of "white": plain white at any part.
    auto* raw = Element("raw", root(), {400, 0}, {400, 400}).AddComponent<RawImage>();
    raw->texture = "white";
    raw->color = kBlue;
    raw->SetUvRect({0, 0, 0.5f, 1});
    const Bitmap shot = Shot();
    // At half alpha the pixel lies midway between the background and the image's red. The raw
    // image hangs from the root, outside the group, and keeps its full colour.
    const Color blended = Lerp(background, kRed, 0.5f);
    EXPECT_TRUE(Near(At(shot, Px({-400, 0})), blended, 0.03f));
    EXPECT_TRUE(Near(At(shot, Px({400, 0})), kBlue));
    group.GetComponent<CanvasGroup>()->alpha = 0.0f;
    EXPECT_TRUE(Near(At(Shot(), Px({-400, 0})), background));
}

TEST_F(UiDrawTest, CanvasesDrawInSortingOrder) {
    // The canvas that must end up on top is created first, so the order of creation alone cannot
    // produce the expected picture.
    canvas->sortingOrder = 3;
    MakeImage("top", root(), {0, 0}, {400, 400}, kRed);
    SceneObject& other = engine.CreateObject("Other");
    other.AddComponent<Canvas>()->sortingOrder = 1;
    other.AddComponent<CanvasScaler>();
    MakeImage("under", other, {100, 0}, {400, 400}, kBlue);
    const Bitmap shot = Shot();
    // The red square spans -200 to 200 across and the blue one -100 to 300. The centre lies in the
    // overlap, where the higher order wins; 280 lies on the blue square alone.
    EXPECT_TRUE(Near(At(shot, Px({0, 0})), kRed));
    EXPECT_TRUE(Near(At(shot, Px({280, 0})), kBlue));
}

TEST_F(UiDrawTest, AScrollViewClipsItsContentAndScrollsWhenDragged) {
    // A 400x400 viewport at the centre; content 400x1200 hanging from its top, items every 200 units.
    SceneObject& view = Element("view", root(), {0, 0}, {400, 400});
    view.AddComponent<Image>()->color = Palette::kWhite;
    view.AddComponent<RectMask>();
    SceneObject& contentObject = engine.CreateObject("content", &view);
    UIRect* content = contentObject.AddComponent<UIRect>();
    // The anchors span the parent's width, so a width delta of 0 gives 400 units. Anchors and
    // pivot sit at the top, so an anchored y of 0 is the top of the list and scrolling on makes y
    // grow.
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, 1200});
    for (int i = 0; i < 6; ++i) {
        SceneObject& item = engine.CreateObject("item" + std::to_string(i), &contentObject);
        UIRect* r = item.AddComponent<UIRect>();
        r->SetAnchors({0.5f, 1}, {0.5f, 1});
        r->SetPivot({0.5f, 1});
        // Item i runs from 200 - 200i down to 20 - 200i in view units before scrolling: item 0
        // covers 200 to 20, item 1 covers 0 to -180 and item 2 starts at -200, right at the lower
        // edge.
        r->SetAnchoredPosition({0, -200.0f * float(i)});
        r->SetSizeDelta({300, 180});
        item.AddComponent<Image>()->color = i % 2 ? kBlue : kRed;
    }
    auto* scroll = view.AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;
    scroll->movementType = ScrollMovement::Clamped;
    // Without inertia the content stops where the pointer leaves it, so the distance dragged can
    // be checked exactly.
    scroll->inertia = false;

    Bitmap shot = Shot();
    EXPECT_TRUE(Near(At(shot, Px({0, 110})), kRed));        // item 0
    EXPECT_TRUE(Near(At(shot, Px({0, -90})), kBlue));       // item 1
    EXPECT_TRUE(Near(At(shot, Px({0, -230})), background)); // item 2 lies below the view: clipped
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);

    // Drag the content up by 300 units (75 px) with the mouse, starting on an item.
    const Vec2 start = Px({0, -100});
    input.InjectPointerDown(start);
    // The press gets a frame to itself, so it is handled at the starting point before the first
    // move arrives.
    engine.RunFrame(1.0f / 60.0f);
    for (int step = 1; step <= 5; ++step) {
        input.InjectPointerMove(start - Vec2{0, 15.0f * float(step)});
        engine.RunFrame(1.0f / 60.0f);
    }
    // Released at the point of the last move, so letting go adds no distance of its own.
    input.InjectPointerUp(start - Vec2{0, 75});
    engine.RunFrame(1.0f / 60.0f);
    EXPECT_NEAR(content->anchoredPositionY, 300.0f, 0.5f);
    // The content can travel 1200 - 400 = 800 units. The position counts from 1 at the top to 0 at
    // the bottom, so 300 units along is 1 - 300 / 800 = 0.625.
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f - 300.0f / 800.0f, 1e-3f);
    shot = Shot();
    // With everything 300 units higher, item 1 covers 300 to 120, item 2 covers 100 to -80 and
    // item 3 covers -100 to -280. Each probe falls inside one of these and not in a gap.
    EXPECT_TRUE(Near(At(shot, Px({0, 160})), kBlue));  // the foot of item 1 at the top
    EXPECT_TRUE(Near(At(shot, Px({0, 0})), kRed));     // item 2 came into view
    EXPECT_TRUE(Near(At(shot, Px({0, -150})), kBlue)); // and item 3

    // Clamped: it cannot be pulled past the bottom.
    scroll->SetVerticalNormalizedPosition(0.0f);
    EXPECT_NEAR(content->anchoredPositionY, 800.0f, 1e-3f);
    input.InjectPointerDown(start);
    engine.RunFrame(1.0f / 60.0f);
    // A further 60 px would be 240 units, but the content is already at its limit of 800 and must
    // not move even while the pointer is held.
    input.InjectPointerMove(start - Vec2{0, 60});
    engine.RunFrame(1.0f / 60.0f);
    EXPECT_NEAR(content->anchoredPositionY, 800.0f, 1e-3f);
    input.InjectPointerUp(start - Vec2{0, 60});
    engine.RunFrame(1.0f / 60.0f);
}

TEST_F(UiDrawTest, ALetGoScrollViewGlidesOnAndSpringsBackInside) {
    SceneObject& view = Element("view", root(), {0, 0}, {400, 400});
    view.AddComponent<Image>();
    SceneObject& contentObject = engine.CreateObject("content", &view);
    UIRect* content = contentObject.AddComponent<UIRect>();
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, 1200});
    // Movement type and inertia keep their defaults, which the gliding and springing below depend
    // on. No picture is taken here, so the view needs no mask and the content no items.
    auto* scroll = view.AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;

    const Vec2 start = Px({0, -100});
    input.InjectPointerDown(start);
    engine.RunFrame(1.0f / 60.0f);
    for (int step = 1; step <= 4; ++step) {
        input.InjectPointerMove(start - Vec2{0, 10.0f * float(step)});
        engine.RunFrame(1.0f / 60.0f);
    }
    const float released = content->anchoredPositionY;
    // Four steps of 10 px make 40 px, and at 0.25 px per unit that is 160 units.
    EXPECT_NEAR(released, 160.0f, 0.5f);
    // Unsmoothed, 40 units in a sixtieth of a second would be 2400 units per second; the limit
    // leaves room for the smoothing to lag behind.
    EXPECT_GT(scroll->velocity().y, 1000.0f); // 40 units a frame, smoothed
    input.InjectPointerUp(start - Vec2{0, 40});
    engine.RunFrame(1.0f / 60.0f);
    for (int i = 0; i < 30; ++i)
        engine.RunFrame(1.0f / 60.0f);
    EXPECT_GT(content->anchoredPositionY, released + 100.0f); // inertia carried it on
    // Ten seconds of frames give the glide and any spring back time to end. The velocity must then
    // be exactly zero, not merely small.
    for (int i = 0; i < 600; ++i)
        engine.RunFrame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(scroll->velocity().y, 0.0f);
    EXPECT_LE(content->anchoredPositionY, 800.0f + 0.5f); // sprung back inside the bottom edge

    // Pulled down past the top, the elastic edge gives less than the finger moves, then springs back.
    scroll->SetVerticalNormalizedPosition(1.0f);
    input.InjectPointerDown(start);
    engine.RunFrame(1.0f / 60.0f);
    input.InjectPointerMove(start + Vec2{0, 50}); // 200 units down
    engine.RunFrame(1.0f / 60.0f);
    EXPECT_LT(content->anchoredPositionY, 0.0f);
    // Following the pointer fully would give -200, so a value between that and 0 shows the elastic
    // resistance.
    EXPECT_GT(content->anchoredPositionY, -200.0f);
    input.InjectPointerUp(start + Vec2{0, 50});
    for (int i = 0; i < 120; ++i)
        engine.RunFrame(1.0f / 60.0f);
    EXPECT_NEAR(content->anchoredPositionY, 0.0f, 0.5f);
}

} // namespace
} // namespace eng::uitest
