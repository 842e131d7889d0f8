#include "engine/render/RenderSystem.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/DataFolder.h"
#include "engine/render/Art.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace eng {
namespace {

constexpr Color kRed{0.9f, 0.1f, 0.1f, 1.0f};
constexpr Color kBlue{0.1f, 0.2f, 0.9f, 1.0f};
constexpr Color kGreen{0.1f, 0.8f, 0.2f, 1.0f};
constexpr Color kSky{0.9f, 0.92f, 0.95f, 1.0f};

/// Colours match when every channel is within 4/255.
::testing::AssertionResult Near(Color actual, Color expected, float tolerance = 4.0f / 255.0f) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << actual.r << ", " << actual.g << ", " << actual.b << "), expected (" << expected.r
           << ", " << expected.g << ", " << expected.b << ")";
}

/// An offscreen target of 320x180 px and a camera 5 m high: 18 px per metre, the world's origin at
/// the screen's centre (160, 90).
class OffscreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::Clear();
        ASSERT_TRUE(render.OpenOffscreen(320, 180));
        SceneObject& cam = engine.CreateObject("camera");
        cam.transform().SetPosition({0, 0, -10});
        camera = cam.AddComponent<Camera>();
        camera->backgroundColor = kSky;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    SpriteRenderer* AddSprite(const std::string& name, Vec3 position, Vec2 size, Color color, int order = 0) {
        SceneObject& o = engine.CreateObject(name);
        o.transform().SetPosition(position);
        auto* sprite = o.AddComponent<SpriteRenderer>();
        sprite->size = size;
        sprite->color = color;
        sprite->sortingOrder = order;
        return sprite;
    }

    Engine engine;
    RenderSystem& render = RenderSystem::Of(engine);
    Camera* camera = nullptr;
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("flipfall-render-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(OffscreenTest, ScreenshotShowsSpriteLineAndParticlesWhereTheCameraPutsThem) {
    AddSprite("box", {2, 1, 0}, {1, 1}, kRed); // px (196, 72), 18 px wide

    SceneObject& line = engine.CreateObject("line");
    auto* stroke = line.AddComponent<LineRenderer>();
    stroke->positions = {Vec3{-4, -3, 0}, Vec3{0, -3, 0}}; // px y 144, x 88 to 160
    stroke->width = 0.5f;                                  // 9 px
    stroke->startColor = stroke->endColor = kBlue;

    SceneObject& puff = engine.CreateObject("particles");
    puff.transform().SetPosition({-3, 2, 0}); // px (106, 54)
    auto* particles = puff.AddComponent<ParticleSystem>();
    particles->startSpeed = 0.0f;
    particles->startSize = 1.0f;
    particles->startLifetime = 10.0f;
    particles->startColor = kGreen;
    particles->emissionRate = 0.0f;
    particles->bursts = {{0.0f, 5}};
    particles->Play();

    engine.RunFrame(1.0f / 60.0f);
    ASSERT_EQ(particles->particleCount(), 5);
    const auto file = dir / "shot.png";
    ASSERT_TRUE(render.SaveScreenshot(file));
    std::string error;
    const auto image = ReadPng(file, error);
    ASSERT_TRUE(image) << error;
    ASSERT_EQ(image->width, 320);
    ASSERT_EQ(image->height, 180);

    EXPECT_TRUE(Near(image->At(196, 72), kRed));
    EXPECT_TRUE(Near(image->At(189, 65), kRed)); // inside, near the corner
    EXPECT_TRUE(Near(image->At(208, 72), kSky)); // just right of it
    EXPECT_TRUE(Near(image->At(196, 84), kSky)); // just below it
    EXPECT_TRUE(Near(image->At(120, 144), kBlue));
    EXPECT_TRUE(Near(image->At(120, 152), kSky)); // beside the stroke
    EXPECT_TRUE(Near(image->At(170, 144), kSky)); // past its end
    EXPECT_TRUE(Near(image->At(106, 54), kGreen, 0.06f));
    EXPECT_TRUE(Near(image->At(300, 20), kSky));
    EXPECT_TRUE(Near(image->At(10, 170), kSky));
}

TEST_F(OffscreenTest, SpritesOfTheGeneratedArtShareOneDrawCallAndKeepTheirColours) {
    // Forty sprites of four pictures in four colours, a picture and a colour change at every step of
    // the drawing order, flipped ones among them, all turned: offscreen the game copies an upright
    // picture itself, and what SDL draws is what goes in batches.
    const std::array<const char*, 4> pictures{"circle", "limb", "triangle", "box-rounded"};
    const std::array<Color, 4> colours{kRed, kBlue, kGreen, Color{0.9f, 0.8f, 0.1f, 1.0f}};
    std::vector<SpriteRenderer*> sprites;
    for (int i = 0; i < 40; ++i) {
        SpriteRenderer* s = AddSprite("piece", {float(i % 8) * 1.5f - 5.25f, 1.5f - float(i / 8), 0},
                                      {0.9f, 0.9f}, colours[size_t(i % 4)], i);
        s->sprite = pictures[size_t(i % 4)];
        s->flipX = i % 3 == 0;
        s->transform().SetAngle(i % 5 == 4 ? 30.0f : 2.0f);
        sprites.push_back(s);
    }
    engine.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(render.drawCallsLastFrame(), 1);
    EXPECT_EQ(render.piecesLastFrame(), 40);

    // A plain box and a nine-sliced panel, whose one-coloured middle the software renderer fills.
    AddSprite("box", {-4, -4, 0}, {1, 1}, kRed, 100);
    SpriteRenderer* panel = AddSprite("panel", {1, -4, 0}, {6, 1}, kBlue, 100);
    panel->sprite = "box-rounded";
    panel->drawMode = SpriteDrawMode::Sliced;
    engine.RunFrame(1.0f / 60.0f);
    const Bitmap image = render.ReadPixels();
    const CameraView view = camera->View();
    for (int i : {0, 1, 2, 3, 4, 9, 38}) {
        const Vec2 at = view.WorldToScreen(sprites[size_t(i)]->transform().position().xy());
        EXPECT_TRUE(Near(image.At(int(at.x), int(at.y)), colours[size_t(i % 4)])) << "sprite " << i;
    }
    for (Vec2 at : {Vec2{-4, -4}, Vec2{1, -4}, Vec2{-1.6f, -4}, Vec2{3.6f, -4.3f}}) {
        const Vec2 px = view.WorldToScreen(at);
        EXPECT_TRUE(Near(image.At(int(px.x), int(px.y)), at.x < -3 ? kRed : kBlue)) << at.x << ", " << at.y;
    }
}

TEST_F(OffscreenTest, FramesThatAreNotDrawnStillRunAndTheScreenshotDrawsTheLastOne) {
    SpriteRenderer* box = AddSprite("box", {0, 0, 0}, {1, 1}, kRed);
    render.SetDrawsFrames(false);
    for (int i = 0; i < 5; ++i) {
        box->transform().SetPosition({float(i), 0, 0});
        engine.RunFrame(1.0f / 60.0f);
    }
    EXPECT_EQ(render.framesDrawn(), 0);
    EXPECT_EQ(engine.time().frameCount(), 5);
    const auto file = dir / "last.png";
    ASSERT_TRUE(render.SaveScreenshot(file));
    EXPECT_EQ(render.framesDrawn(), 1);
    std::string error;
    const auto image = ReadPng(file, error);
    ASSERT_TRUE(image) << error;
    EXPECT_TRUE(Near(image->At(160 + 4 * 18, 90), kRed)); // where the last frame put it
    EXPECT_TRUE(Near(image->At(160, 90), kSky));
}

TEST_F(OffscreenTest, SpritesTurnCounterClockwise) {
    SpriteRenderer* bar = AddSprite("bar", {0, 0, 0}, {3, 0.5f}, kRed);
    bar->transform().SetAngle(45.0f);
    engine.RunFrame(0.02f);
    const Bitmap image = render.ReadPixels();
    const CameraView view = camera->View();
    const Vec2 upRight = view.WorldToScreen({0.8f, 0.8f});
    const Vec2 upLeft = view.WorldToScreen({-0.8f, 0.8f});
    EXPECT_TRUE(Near(image.At(int(upRight.x), int(upRight.y)), kRed));
    EXPECT_TRUE(Near(image.At(int(upLeft.x), int(upLeft.y)), kSky));
}

// Sliced and tiled sprites: the picture's border keeps its size in the world (pixelsPerUnit), the middle
// stretches once (Sliced) or repeats at the picture's own size (Tiled). The picture: a red top row (the
// border) over a middle whose left half is blue and right half green.
struct PieceCase {
    SpriteDrawMode mode;
    std::vector<std::pair<float, Color>> middleRow; // m from the sprite's left edge, expected colour
};

class SpritePiecesTest : public OffscreenTest, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(SpritePiecesTest, BorderKeepsItsSizeAndTheMiddleStretchesOrRepeats) {
    Bitmap picture;
    picture.width = 8;
    picture.height = 8;
    picture.rgba.resize(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Color c = y < 2 ? kRed : x < 4 ? kBlue : kGreen;
            uint8_t* px = &picture.rgba[size_t(y * 8 + x) * 4];
            px[0] = uint8_t(c.r * 255), px[1] = uint8_t(c.g * 255), px[2] = uint8_t(c.b * 255), px[3] = 255;
        }
    ASSERT_NE(render.CreateTexture("pieces-test", picture, Border{0, 2, 0, 0}), nullptr);
    // 4 px per m: the border is 0.5 m high, a tile 2 m wide and 1.5 m high.
    SpriteRenderer* sprite = AddSprite("ground", {0, 0, 0}, {6, 2}, {1, 1, 1, 1});
    sprite->sprite = "pieces-test";
    sprite->drawMode = GetParam().mode;
    sprite->pixelsPerUnit = 4.0f;
    engine.RunFrame(0.02f);
    const Bitmap image = render.ReadPixels();
    const CameraView view = camera->View();
    auto at = [&](float x, float y) { // m from the sprite's top-left corner
        const Vec2 p = view.WorldToScreen({-3.0f + x, 1.0f - y});
        return image.At(int(p.x), int(p.y));
    };
    EXPECT_TRUE(Near(at(1.0f, 0.2f), kRed)) << "the border band";
    EXPECT_TRUE(Near(at(5.0f, 0.2f), kRed));
    for (const auto& [x, colour] : GetParam().middleRow)
        EXPECT_TRUE(Near(at(x, 1.2f), colour)) << "at " << x << " m";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SpritePiecesTest,
    ::testing::Values(PieceCase{SpriteDrawMode::Sliced, {{0.5f, kBlue}, {2.5f, kBlue}, {3.5f, kGreen}, {5.5f, kGreen}}},
                      PieceCase{SpriteDrawMode::Tiled,
                                {{0.5f, kBlue}, {1.5f, kGreen}, {2.5f, kBlue}, {3.5f, kGreen}, {4.5f, kBlue}, {5.5f, kGreen}}}));

struct SliceCase {
    const char* what;
    SpriteDrawMode mode;
    float angle; // degrees
    bool cornerKept;
};

class SlicedSpriteTest : public OffscreenTest, public ::testing::WithParamInterface<SliceCase> {};

// A long slab with rounded corners, 10 m by 2 m (180 by 36 px): sliced, its rounded ends keep the
// picture's corner (14 of 64 px, here 0.22 m) however it is turned, and the pieces meet without
// seams; stretched, the rounding runs a fifth of the slab's length into its long edges.
TEST_P(SlicedSpriteTest, CornersKeepTheirShapeAndThePiecesMeetWithoutSeams) {
    const SliceCase& c = GetParam();
    SpriteRenderer* slab = AddSprite("slab", {0, 0, 0}, {10, 2}, kRed);
    slab->sprite = "box-rounded";
    slab->drawMode = c.mode;
    slab->pixelsPerUnit = 64.0f; // the 14 px corner: 0.22 m
    slab->transform().SetAngle(c.angle);
    engine.RunFrame(0.02f);
    const Bitmap image = render.ReadPixels();
    const CameraView view = camera->View();
    const Vec2 along = Rotate(Vec2{1, 0}, c.angle), across = Rotate(Vec2{0, 1}, c.angle);
    auto at = [&](float x, float y) {
        const Vec2 p = view.WorldToScreen(along * x + across * y);
        return image.At(int(std::lround(p.x)), int(std::lround(p.y)));
    };
    // 0.35 m in from the end, 0.15 m inside the long edge: past a kept corner, inside a stretched one.
    EXPECT_EQ(Near(at(-4.65f, 0.85f), kRed), c.cornerKept) << c.what;
    EXPECT_EQ(Near(at(4.65f, -0.85f), kRed), c.cornerKept) << c.what;
    // Along the middle and along the lines where the pieces meet, the slab is solid.
    for (const auto& [y, reach] : {std::pair{0.0f, 4.9f}, std::pair{0.78f, 4.3f}, std::pair{-0.78f, 4.3f}})
        for (float x = -reach; x <= reach; x += 0.05f)
            ASSERT_TRUE(Near(at(x, y), kRed)) << c.what << " at " << x << ", " << y;
    EXPECT_TRUE(Near(at(0.0f, 1.3f), kSky)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlicedSpriteTest,
    ::testing::Values(SliceCase{"stretched", SpriteDrawMode::Simple, 0.0f, false},
                      SliceCase{"sliced", SpriteDrawMode::Sliced, 0.0f, true},
                      SliceCase{"sliced on its end", SpriteDrawMode::Sliced, 90.0f, true},
                      SliceCase{"sliced as a ramp", SpriteDrawMode::Sliced, 15.0f, true},
                      SliceCase{"sliced downhill", SpriteDrawMode::Sliced, -12.0f, true}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

struct SortCase {
    const char* what;
    int orderA;
    float zA;
    int orderB;
    float zB;
    bool aOnTop;
};

class SortingTest : public OffscreenTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortingTest, HigherOrderThenNearerZThenLaterIsOnTop) {
    const SortCase& c = GetParam();
    AddSprite("a", {0, 0, c.zA}, {2, 2}, kRed, c.orderA);
    AddSprite("b", {0, 0, c.zB}, {2, 2}, kBlue, c.orderB);
    engine.RunFrame(0.02f);
    const Bitmap image = render.ReadPixels();
    EXPECT_TRUE(Near(image.At(160, 90), c.aOnTop ? kRed : kBlue)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, SortingTest,
                         ::testing::Values(SortCase{"higher order wins over creation", 1, 0, 0, 0, true},
                                           SortCase{"higher order wins over z", 0, -5, 1, 5, false},
                                           SortCase{"same order: nearer z on top", 0, -1, 0, 0, true},
                                           SortCase{"same order: farther z below", 0, 3, 0, 0, false},
                                           SortCase{"all equal: later enabled on top", 0, 0, 0, 0, false}));

TEST_F(OffscreenTest, DisabledAndDestroyedSpritesAreNotDrawn) {
    SpriteRenderer* off = AddSprite("off", {0, 0, 0}, {2, 2}, kRed);
    SpriteRenderer* gone = AddSprite("gone", {3, 0, 0}, {2, 2}, kBlue);
    off->SetEnabled(false);
    engine.Destroy(gone->sceneObject());
    engine.RunFrame(0.02f);
    EXPECT_EQ(render.rendererCount(), 0u);
    const Bitmap image = render.ReadPixels();
    EXPECT_TRUE(Near(image.At(160, 90), kSky));
    EXPECT_TRUE(Near(image.At(214, 90), kSky));
}

TEST_F(OffscreenTest, CaptureWritesInTheBackgroundAndReportsOnTheMainThread) {
    AddSprite("box", {0, 0, 0}, {2, 2}, kRed);
    DataFolder::SetOverride(dir);
    std::optional<bool> written;
    const auto file = render.CaptureScreenshot([&](bool ok) { written = ok; });
    ASSERT_TRUE(file);
    EXPECT_EQ(file->parent_path(), dir / "screenshots");
    EXPECT_EQ(file->extension(), ".png");
    render.screenshotWriter().WaitIdle();
    EXPECT_FALSE(written); // not before the main thread runs its queue
    engine.RunFrame(0.02f);
    ASSERT_TRUE(written);
    EXPECT_TRUE(*written);
    std::string error;
    const auto image = ReadPng(*file, error);
    ASSERT_TRUE(image) << error;
    EXPECT_TRUE(Near(image->At(160, 90), kRed));
    DataFolder::SetOverride({});
}

TEST_F(OffscreenTest, CaptureIntoAFolderThatCannotExistReportsFailure) {
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "file") << "x"; }
    std::optional<bool> written;
    ASSERT_TRUE(render.CaptureScreenshot(dir / "file" / "shot.png", [&](bool ok) { written = ok; }));
    render.screenshotWriter().WaitIdle();
    engine.RunFrame(0.02f);
    ASSERT_TRUE(written);
    EXPECT_FALSE(*written);
    EXPECT_TRUE(Log::Contains("Screenshot not saved"));
}

TEST(RenderHeadless, DrawsNothingAndRefusesScreenshots) {
    Engine engine;
    Log::Clear();
    RenderSystem& render = RenderSystem::Of(engine);
    EXPECT_EQ(render.mode(), RenderMode::Headless);
    EXPECT_EQ(render.screenSize(), (Vec2{1920, 1080}));
    std::optional<bool> written;
    EXPECT_FALSE(render.CaptureScreenshot("unused.png", [&](bool ok) { written = ok; }));
    engine.RunFrame(0.02f);
    ASSERT_TRUE(written);
    EXPECT_FALSE(*written);
    EXPECT_FALSE(render.SaveScreenshot("unused.png"));
    EXPECT_FALSE(std::filesystem::exists("unused.png"));
    EXPECT_EQ(render.framesDrawn(), 0);
}

TEST_F(OffscreenTest, DebugViewDrawsRegisteredDrawersOnlyWhileToggledOn) {
    int calls = 0;
    const int id = render.AddDebugDrawer([&](DebugDraw& draw) {
        ++calls;
        draw.Line({-4, 0}, {4, 0}, kGreen);
    });
    engine.RunFrame(0.02f);
    EXPECT_EQ(calls, 0);
    Input::Of(engine).InjectKeyDown("F3");
    engine.RunFrame(0.02f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Near(render.ReadPixels().At(130, 90), kGreen, 0.1f));
    render.RemoveDebugDrawer(id);
    engine.RunFrame(0.02f);
    EXPECT_EQ(calls, 1);
}

TEST_F(OffscreenTest, OverlaysDrawAfterTheWorldInOrderAndRespectClipping) {
    AddSprite("world", {0, 0, 0}, {20, 20}, kRed, 100);
    std::vector<int> order;
    render.AddOverlay(2, [&](RenderSystem& r) {
        order.push_back(2);
        r.PushClip({0, 0, 100, 180});
        r.DrawRect({0, 0, 320, 180}, kGreen); // only its left 100 px show
        r.PopClip();
    });
    render.AddOverlay(1, [&](RenderSystem& r) {
        order.push_back(1);
        r.DrawRect({150, 80, 20, 20}, kBlue);
    });
    engine.RunFrame(0.02f);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    const Bitmap image = render.ReadPixels();
    EXPECT_TRUE(Near(image.At(50, 90), kGreen));
    EXPECT_TRUE(Near(image.At(160, 90), kBlue));
    EXPECT_TRUE(Near(image.At(250, 90), kRed));
}

TEST_F(OffscreenTest, TextIsMeasuredAndDrawnInItsBox) {
    TextStyle style;
    style.size = 24.0f;
    style.color = {0, 0, 0, 1};
    const Vec2 small = render.MeasureText("Flipfall", style);
    style.size = 48.0f;
    const Vec2 large = render.MeasureText("Flipfall", style);
    ASSERT_GT(small.x, 40.0f);
    EXPECT_NEAR(large.x / small.x, 2.0f, 0.2f);
    EXPECT_GT(render.MeasureText("Flipfall\nFlipfall", style).y, large.y * 1.8f);

    style.align = TextAlign::Center;
    style.verticalAlign = TextVerticalAlign::Middle;
    render.AddOverlay(0, [&](RenderSystem& r) { r.DrawText("MMMM", {0, 0, 320, 180}, style); });
    engine.RunFrame(0.02f);
    const Bitmap image = render.ReadPixels();
    int dark = 0, darkOutside = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inked = image.At(x, y).r < 0.3f;
            const bool central = std::abs(x - 160) < 80 && std::abs(y - 90) < 40;
            (central ? dark : darkOutside) += inked ? 1 : 0;
        }
    EXPECT_GT(dark, 500);
    EXPECT_EQ(darkOutside, 0);
}

TEST_F(OffscreenTest, SpritesCanBePngResources) {
    Bitmap dot;
    dot.width = dot.height = 4;
    for (int i = 0; i < 16; ++i)
        dot.rgba.insert(dot.rgba.end(), {20, 200, 40, 255});
    std::string error;
    ASSERT_TRUE(WritePng(dot, dir / "Resources" / "Sprites" / "Dot.png", error)) << error;
    const auto roots = Assets::Roots();
    Assets::SetRoots({dir});
    AddSprite("dot", {0, 0, 0}, {2, 2}, Palette::kWhite)->sprite = "Sprites/Dot.png";
    engine.RunFrame(0.02f);
    Assets::SetRoots(roots);
    EXPECT_TRUE(Near(render.ReadPixels().At(160, 90), {20 / 255.0f, 200 / 255.0f, 40 / 255.0f, 1}));
    EXPECT_EQ(render.GetTexture("Sprites/Dot.png")->width(), 4);
}

TEST_F(OffscreenTest, UnknownSpritesAreReportedOnceAndDrawNothing) {
    AddSprite("odd", {0, 0, 0}, {2, 2}, kRed)->sprite = "no-such-picture";
    engine.RunFrame(0.02f);
    engine.RunFrame(0.02f);
    EXPECT_EQ(Log::Count("Unknown sprite 'no-such-picture'"), 1);
    EXPECT_TRUE(Near(render.ReadPixels().At(160, 90), kSky));
}

// A camera that renders to an image draws only inside the image's rectangle (the right half of the
// screen here), over its own background, and is never the main camera; the main camera does not see
// what lies far away in its view.
TEST_F(OffscreenTest, ACameraPictureFillsItsImageAndNothingElse) {
    AddSprite("far", {1000, 0, 0}, {1, 1}, kRed);
    SceneObject& eye = engine.CreateObject("preview camera");
    eye.transform().SetPosition({1000, 0, -10});
    auto* preview = eye.AddComponent<Camera>();
    preview->orthographicSize = 1.0f; // 2 m over the image's 180 px: the 1 m box is 90 px
    preview->backgroundColor = kBlue;
    preview->rendersToImage = true;
    EXPECT_EQ(Camera::Main(engine), camera);

    SceneObject& canvas = engine.CreateObject("canvas");
    auto* ui = canvas.AddComponent<Canvas>();
    ui->scaleFactor = 1.0f;
    SceneObject& picture = engine.CreateObject("picture", &canvas);
    UIRect& rect = UIRect::Of(picture);
    rect.SetAnchors({0.5f, 0.0f}, {1.0f, 1.0f}); // x 160 to 320, the whole height
    rect.SetSizeDelta({0, 0});
    picture.AddComponent<RawImage>()->camera = preview;
    engine.RunFrame(0.02f);
    Bitmap image = render.ReadPixels();
    EXPECT_TRUE(Near(image.At(240, 90), kRed));  // the far box, at the image's centre
    EXPECT_TRUE(Near(image.At(240, 20), kBlue)); // the preview's background around it
    EXPECT_TRUE(Near(image.At(80, 90), kSky));   // the main view does not reach the box
    const CameraView view = preview->ViewInto({160, 0, 160, 180});
    EXPECT_NEAR(view.WorldToScreen({1000.5f, 0}).x, 285.0f, 1e-3f);
    EXPECT_NEAR(view.ScreenToWorld({285, 90}).x, 1000.5f, 1e-3f);

    // A switched-off camera leaves the image empty.
    eye.SetActive(false);
    engine.RunFrame(0.02f);
    image = render.ReadPixels();
    EXPECT_FALSE(Near(image.At(240, 90), kRed));
}

} // namespace
} // namespace eng
