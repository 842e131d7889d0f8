// One frame of the engine with 1,000 components (each with an update handler) and 1,000 running
// routines (each waiting a frame, then a short scaled delay, in turn). And a frame of 10 components that
// update among N that override no per-frame handler (as colliders, sprites and data holders): with
// N = 990 it costs what it costs with N = 0.

#include <benchmark/benchmark.h>

#include "engine/assets/Reflection.h"
#include "engine/core/Engine.h"

namespace {

struct Spinner : eng::Component {
    float angle = 0;
    void OnUpdate() override { angle += 90.0f * engine().time().deltaTime(); }
    void OnFixedUpdate() override { angle *= 0.999f; }
};

eng::Routine Pulse(int& counter) {
    for (;;) {
        ++counter;
        co_await eng::NextFrame{};
        co_await eng::WaitSeconds{0.001f};
    }
}

void BM_FrameWith1000ComponentsAnd1000Routines(benchmark::State& state) {
    eng::Engine engine;
    int counter = 0;
    std::vector<Spinner*> spinners;
    for (int i = 0; i < 100; ++i) {
        eng::SceneObject& parent = engine.CreateObject("group");
        for (int j = 0; j < 10; ++j)
            spinners.push_back(engine.CreateObject("spinner", &parent).AddComponent<Spinner>());
    }
    for (Spinner* s : spinners) s->StartRoutine(Pulse(counter));
    engine.RunFrame(1.0f / 60.0f);
    for (auto _ : state) {
        engine.RunFrame(1.0f / 60.0f);
        benchmark::DoNotOptimize(counter);
    }
    state.counters["routines"] = double(engine.routines().count());
}
BENCHMARK(BM_FrameWith1000ComponentsAnd1000Routines);

class Ticker : public eng::Component {
    FLIPFALL_COMPONENT(Ticker, eng::Component)
public:
    int ticks = 0;
    void OnUpdate() override { ++ticks; }
};

class Still : public eng::Component {
    FLIPFALL_COMPONENT(Still, eng::Component)
public:
    float value = 0.0f;
};

void BM_FrameWith10UpdatingAmongStillComponents(benchmark::State& state) {
    eng::Engine engine;
    const int still = int(state.range(0));
    std::vector<Ticker*> tickers;
    // The updating ones spread evenly among the still ones, ten objects of ten or so components.
    for (int i = 0; i < 10; ++i) {
        eng::SceneObject& o = engine.CreateObject("object");
        tickers.push_back(o.AddComponent<Ticker>());
        for (int j = 0; j < still / 10; ++j)
            o.AddComponent<Still>();
    }
    engine.RunFrame(1.0f / 60.0f);
    for (auto _ : state) {
        engine.RunFrame(1.0f / 60.0f);
        benchmark::DoNotOptimize(tickers.front()->ticks);
    }
    state.counters["components"] = double(10 + still / 10 * 10);
}
BENCHMARK(BM_FrameWith10UpdatingAmongStillComponents)->Arg(0)->Arg(990);

} // namespace

BENCHMARK_MAIN();
