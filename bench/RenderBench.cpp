// One offscreen frame of a busy scene: sprites (most of them turned), two-point lines and two
// particle systems, drawn by SDL's software renderer at 1280x720 (what --screenshot uses).

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/render/Art.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"

#include <benchmark/benchmark.h>

namespace {

using namespace eng;

// The fixed seed gives the same scene on every run. The values are drawn in sequence, sprites
// first and then lines, so one extra or missing draw changes everything placed after it.
void BuildScene(Engine& engine, int sprites, int lines) {
    Random random(42);
    SceneObject& cam = engine.CreateObject("camera");
    cam.transform().SetPosition({0, 0, -10});
    cam.AddComponent<Camera>()->orthographicSize = 5.0f;
    const char* art[] = {"limb", "box", "circle", "coin", "saw", "box-rounded"};
    for (int i = 0; i < sprites; ++i) {
        SceneObject& o = engine.CreateObject("sprite");
        o.transform().SetPosition(
            {random.Range(-8.5f, 8.5f), random.Range(-4.8f, 4.8f), random.Range(-1.0f, 1.0f)});
        // Upright sprites skip this draw, so changing the condition also shifts the random values
        // of all later sprites and lines.
        if (i % 4 != 0) o.transform().SetAngle(random.Range(0.0f, 360.0f)); // a quarter stay upright
        auto* s = o.AddComponent<SpriteRenderer>();
        // The 6 must match the length of `art`. Multiples of 4 leave only 0, 4 or 2 here, so the
        // upright sprites are all limbs, saws or circles, and the other three pictures appear only
        // turned.
        s->sprite = art[i % 6];
        s->size = {random.Range(0.2f, 1.0f), random.Range(0.2f, 1.0f)};
        s->color = Lerp(Palette::kInk, Palette::kHazardRed, random.Value());
        s->sortingOrder = random.Range(0, 4);
    }
    for (int i = 0; i < lines; ++i) {
        auto* l = engine.CreateObject("line").AddComponent<LineRenderer>();
        const Vec3 a{random.Range(-8.0f, 8.0f), random.Range(-4.5f, 4.5f), 0.0f};
        l->positions = {a, a + Vec3{random.Range(-2.0f, 2.0f), random.Range(-2.0f, 2.0f), 0.0f}};
        l->width = 0.05f;
        l->startColor = Palette::kInk;
        l->endColor = Palette::kAccent;
    }
    for (int i = 0; i < 2; ++i) {
        SceneObject& o = engine.CreateObject("particles");
        o.transform().SetPosition({i ? 3.0f : -3.0f, -2.0f, 0.0f});
        auto* ps = o.AddComponent<ParticleSystem>();
        // At 150 particles a second, each living 1 s, a system levels off at about 150, so the two
        // hold about 300.
        ps->emissionRate = 150.0f;
        ps->startLifetime = 1.0f;
        ps->startSpeed = {1.0f, 4.0f};
        ps->startSize = {0.05f, 0.2f};
        ps->gravityModifier = 0.5f;
        ps->startColor = i ? Palette::kBlood : Palette::kGround;
        ps->SetSeed(7 + i);
    }
}

void BM_OffscreenFrame(benchmark::State& state) {
    Engine engine;
    RenderSystem& render = RenderSystem::Of(engine);
    if (!render.OpenOffscreen(1280, 720)) {
        state.SkipWithError("no offscreen target");
        return;
    }
    BuildScene(engine, int(state.range(0)), 50);
    // 90 frames are 1.5 s, longer than the 1 s particle lifetime. They run before the timed loop,
    // so the filling up is not measured.
    for (int i = 0; i < 90; ++i)
        engine.RunFrame(1.0f / 60.0f); // particles reach their steady count
    for (auto _ : state)
        engine.RunFrame(1.0f / 60.0f);
    state.counters["renderers"] = double(render.rendererCount());
}
// Only the sprite count grows; the 50 lines and two particle systems stay, so the difference
// between the results is the cost of 1,800 sprites.
BENCHMARK(BM_OffscreenFrame)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
