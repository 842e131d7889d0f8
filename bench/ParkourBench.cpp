// One frame of a Parkour level with the figure in flight: the physics steps, the figure's following,
// the display, the camera and the offscreen drawing at 1280x720 (what --screenshot uses), or the
// same without drawing. Every 90 frames the level is loaded again and played up to the flight, outside
// the timing.

#include "app/HeadlessRun.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameEvents.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kFlightFrames = 90; // timed frames per take-off

// A short charge, then the figure takes off by itself at the end of the run zone.
constexpr const char* kRun = R"({"events": [
  {"at": 0.5, "down": "ui:RunStartButton"},
  {"at": 0.75, "up": "ui:RunStartButton"}
]})";

/// The level, played from its start until the figure has just left the ground.
struct Level {
    eng::Prefs prefs;
    std::unique_ptr<eng::Engine> engine;

    bool Start(bool draw) {
        eng::Log::Clear();
        GameEvents::UnregisterAllEvents();
        engine.reset();
        eng::Prefs::SetCurrent(&prefs);
        prefs.DeleteAll();
        eng::Random::Global().Seed(1);
        engine = std::make_unique<eng::Engine>();
        eng::InstallSceneLoader(*engine);
        eng::AudioSystem::Of(*engine).SetOutput(eng::AudioOutput::None);
        eng::RenderSystem& render = eng::RenderSystem::Of(*engine);
        if (draw) {
            if (!render.OpenOffscreen(1280, 720)) return false;
        } else {
            render.SetHeadless(1920, 1080);
        }
        const InputScript::Player player = ScriptPlayerFor(*engine);
        if (!engine->LoadSceneNow("Parkour_0")) return false;
        std::string error;
        std::optional<InputScript> script = InputScript::Parse(kRun, "bench", error);
        if (!script) return false;
        const double start = engine->time().realtime();
        for (int i = 0; i < 1200; ++i) {
            if (!script->Play(engine->time().realtime() - start, player, error)) return false;
            engine->RunFrame(kDt);
            const GameControllerBase* gc = GameControllerBase::instance();
            if (gc && gc->GetGameState() == GameState::gameplay) return true;
        }
        return false;
    }
};

void ParkourFlight(benchmark::State& state, bool draw) {
    Level level;
    int frames = kFlightFrames;
    for (auto _ : state) {
        if (frames == kFlightFrames) {
            state.PauseTiming();
            if (!level.Start(draw)) {
                state.SkipWithError("the level did not reach the flight");
                break;
            }
            frames = 0;
            state.ResumeTiming();
        }
        level.engine->RunFrame(kDt);
        ++frames;
    }
    level.engine.reset();
    GameEvents::UnregisterAllEvents();
    eng::Prefs::SetCurrent(nullptr);
}

void BM_ParkourFlightFrame(benchmark::State& state) { ParkourFlight(state, true); }
void BM_ParkourFlightFrameNoDrawing(benchmark::State& state) { ParkourFlight(state, false); }

} // namespace

BENCHMARK(BM_ParkourFlightFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParkourFlightFrameNoDrawing)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
