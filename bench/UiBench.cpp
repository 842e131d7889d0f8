// A full interface screen: a HUD of about 150 elements (panels, icons, bars, texts, buttons) and a
// shop scroll view of 40 items, laid out and drawn offscreen at 1280x720 every iteration. The time of
// one iteration is one frame of the interface: layout, drawing and (second benchmark) the routing
// of one held finger.

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace eng;

// Owns the engine and the whole test interface for one benchmark. The constructor does all the
// building, so a benchmark creates a Screen before its timed loop; creating it inside the loop
// would count object creation as frame time.
struct Screen {
    Engine engine;
    // Must stay declared after engine: members are initialised in declaration order, and this one
    // is bound from it.
    RenderSystem& render = RenderSystem::Of(engine);
    // Raised only by Element, so the canvas object itself is not counted. The HUD adds 6 + 16 * 4
    // = 70 and the shop 2 + 40 * 2 = 82, which makes 152.
    int elements = 0;

    Screen() {
        render.OpenOffscreen(1280, 720);
        UiSystem::Of(engine);
        SceneObject& canvas = engine.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<CanvasScaler>();
        BuildHud(canvas);
        BuildShop(canvas);
    }

    // Common base of the images, texts and buttons below. Both anchors are the same point of the
    // parent, so the element keeps the given size instead of stretching with the parent, and
    // position is an offset from that point.
    SceneObject& Element(const std::string& name, SceneObject& parent, Vec2 anchor, Vec2 position,
                         Vec2 size) {
        SceneObject& o = engine.CreateObject(name, &parent);
        UIRect* r = o.AddComponent<UIRect>();
        r->SetAnchors(anchor, anchor);
        r->SetAnchoredPosition(position);
        r->SetSizeDelta(size);
        ++elements;
        return o;
    }
    Image& MakeImage(const std::string& name, SceneObject& parent, Vec2 anchor, Vec2 position, Vec2 size,
                     const char* sprite) {
        auto* image = Element(name, parent, anchor, position, size).AddComponent<Image>();
        image->sprite = sprite;
        return *image;
    }
    Text& MakeText(const std::string& name, SceneObject& parent, Vec2 anchor, Vec2 position, Vec2 size,
                   std::string text) {
        auto* t = Element(name, parent, anchor, position, size).AddComponent<Text>();
        t->text = std::move(text);
        t->fontSize = 36;
        t->alignment = TextAnchor::MiddleCenter;
        return *t;
    }
    // Adds two counted elements: the face, which carries the Button, and an icon centred in it.
    // The icon is a child of the face and so follows it.
    void MakeButton(const std::string& name, SceneObject& parent, Vec2 anchor, Vec2 position) {
        Image& face = MakeImage(name, parent, anchor, position, {220, 120}, "button");
        face.imageType = ImageType::Sliced;
        face.sceneObject().AddComponent<Button>();
        MakeImage(name + "Icon", face.sceneObject(), {0.5f, 0.5f}, {0, 0}, {80, 80}, "icon-play");
    }

    void BuildHud(SceneObject& canvas) {
        SceneObject& bar =
            MakeImage("InfoBar", canvas, {0.5f, 1}, {0, -60}, {1800, 100}, "box-rounded").sceneObject();
        MakeText("Level", bar, {0.2f, 0.5f}, {0, 0}, {500, 80}, "Parkour Mode 12");
        MakeText("Lives", bar, {0.5f, 0.5f}, {0, 0}, {300, 80}, "3/3");
        MakeText("Money", bar, {0.8f, 0.5f}, {0, 0}, {300, 80}, "1300 $");
        Image& health = MakeImage("HealthFill", bar, {0.5f, 0}, {0, -40}, {600, 30}, "healthbar-fill");
        health.imageType = ImageType::Filled;
        health.fillAmount = 0.7f;
        // Same rectangle as HealthFill and created after it, so the frame follows the fill among
        // the bar's children.
        MakeImage("HealthFrame", bar, {0.5f, 0}, {0, -40}, {600, 30}, "healthbar-frame").imageType =
            ImageType::Sliced;
        for (int i = 0; i < 16; ++i) {
            // Spreads 16 columns across the canvas: x runs from 0.06 at i = 0 to 0.06 + 0.0587 *
            // 15 = 0.9405 at i = 15. A column's button, ring and label share x and differ in
            // anchor height.
            const float x = 0.06f + 0.0587f * float(i);
            MakeButton("Control" + std::to_string(i), canvas, {x, 0.1f}, {0, 0});
            Image& ring =
                MakeImage("Charge" + std::to_string(i), canvas, {x, 0.22f}, {0, 0}, {90, 90}, "circle");
            ring.imageType = ImageType::Filled;
            ring.fillMethod = FillMethod::Radial360;
            // Runs from 0.1 to 0.85, so each ring is a partial arc, never empty or full.
            ring.fillAmount = 0.1f + 0.05f * float(i);
            MakeText("Label" + std::to_string(i), canvas, {x, 0.3f}, {0, 0}, {110, 40},
                     "x" + std::to_string(i));
        }
    }

    void BuildShop(SceneObject& canvas) {
        SceneObject& view =
            MakeImage("ShopView", canvas, {0.75f, 0.6f}, {0, 0}, {500, 500}, "box-rounded").sceneObject();
        view.AddComponent<RectMask>();
        // 40 rows of 130 make the content 5200 high in a view of 500, so most rows lie outside the
        // mask at any scroll position. The row count and pitch are repeated in the loop below and
        // must change together with this height.
        SceneObject& content = Element("Content", view, {0.5f, 1}, {0, 0}, {480, 40 * 130});
        content.GetComponent<UIRect>()->SetPivot({0.5f, 1});
        auto* scroll = view.AddComponent<ScrollRect>();
        scroll->content = content.GetComponent<UIRect>();
        scroll->horizontal = false;
        for (int i = 0; i < 40; ++i) {
            // Rows hang from the content's top edge: offsets are -65 for i = 0, -195 for i = 1 and
            // -5135 for i = 39. A height of 120 at a pitch of 130 leaves gaps of 10.
            Image& item = MakeImage("Item" + std::to_string(i), content, {0.5f, 1},
                                    {0, -65.0f - 130.0f * float(i)}, {460, 120}, "button");
            item.imageType = ImageType::Sliced;
            item.sceneObject().AddComponent<Button>();
            MakeImage("Icon" + std::to_string(i), item.sceneObject(), {0.15f, 0.5f}, {0, 0}, {90, 90},
                      "icon-stunt")
                .preserveAspect = true;
        }
    }
};

void BM_UiFrameDrawn(benchmark::State& state) {
    Screen screen;
    // No frame is run beforehand, so the first iteration also carries the work of a first draw.
    for (auto _ : state) {
        screen.render.DrawScene();
        // A barrier for the compiler only: it keeps memory writes from being optimised away but
        // does not wait for the graphics device.
        benchmark::ClobberMemory();
    }
    state.counters["elements"] = screen.elements;
}
BENCHMARK(BM_UiFrameDrawn)->Unit(benchmark::kMicrosecond);

/// The same target with no interface: what clearing and presenting the frame costs alone.
void BM_EmptyFrameDrawn(benchmark::State& state) {
    Engine engine;
    RenderSystem& render = RenderSystem::Of(engine);
    // Must match the size used in Screen, or this time can no longer be subtracted from
    // BM_UiFrameDrawn.
    render.OpenOffscreen(1280, 720);
    for (auto _ : state) {
        render.DrawScene();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EmptyFrameDrawn)->Unit(benchmark::kMicrosecond);

void BM_UiRoutingOneHeldFinger(benchmark::State& state) {
    Screen screen;
    Input& input = Input::Of(screen.engine);
    UiSystem& ui = UiSystem::Of(screen.engine);
    input.InjectTouchDown(1, {960, 300});
    // Takes in the press before timing starts, so the loop measures a finger already down rather
    // than a new touch.
    screen.engine.RunFrame(1.0f / 60.0f);
    float x = 900;
    for (auto _ : state) {
        // The finger moves on every iteration: 901, 902 and so on up to 1001, then back to 900. A
        // constant x would leave nothing to follow.
        x = x > 1000 ? 900 : x + 1;
        input.InjectTouchMove(1, {x, 300});
        // Input goes first so that the interface routes this iteration's move. Nothing is drawn
        // here.
        input.BeginFrame();
        ui.BeginFrame();
    }
    state.counters["elements"] = screen.elements;
}
BENCHMARK(BM_UiRoutingOneHeldFinger)->Unit(benchmark::kMicrosecond);

// The whole picture of a busy frame: 2,000 sprites in the world under the full interface screen.
void BM_SpritesAndFullCanvasFrame(benchmark::State& state) {
    Screen screen;
    SceneObject& camera = screen.engine.CreateObject("Camera");
    camera.transform().SetLocalPosition({0, 0, -10});
    camera.AddComponent<Camera>()->orthographicSize = 8.0f;
    static const char* const kSprites[] = {"box", "circle", "limb", "coin", "saw", "spikes", "arrow", "particle"};
    // The fixed seed gives the same scene on every run, which keeps timings comparable.
    Random random(5);
    for (int i = 0; i < 2000; ++i) {
        SceneObject& o = screen.engine.CreateObject("sprite");
        o.transform().SetLocalPosition({random.Range(-14.0f, 14.0f), random.Range(-8.0f, 8.0f), 0});
        o.transform().SetLocalAngle(random.Range(0.0f, 360.0f));
        auto* sprite = o.AddComponent<SpriteRenderer>();
        sprite->sprite = kSprites[i % 8];
        sprite->size = {random.Range(0.2f, 1.2f), random.Range(0.2f, 1.2f)};
        // Eight sprite names and five orders share no factor, so all 40 pairings occur, 50 times
        // each over 2,000 sprites.
        sprite->sortingOrder = i % 5;
    }
    // One untimed frame absorbs the first-frame work. Unlike BM_UiFrameDrawn, the loop then times
    // whole engine frames, not just DrawScene.
    screen.engine.RunFrame(1.0f / 60.0f);
    for (auto _ : state) screen.engine.RunFrame(1.0f / 60.0f);
    state.counters["elements"] = screen.elements;
}
BENCHMARK(BM_SpritesAndFullCanvasFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
