// One frame of the engine with 1,000 components (each with an update handler) and 1,000 running
// routines (each waiting a frame, then a short scaled delay, in turn).

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();
