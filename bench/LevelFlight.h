#pragma once

// A level played from its start up to the moment its figure has just left the ground, for the
// benchmarks that time frames of the flight. Shared by the level benchmarks, each a program of its own.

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
#include <functional>
#include <memory>
#include <string>

namespace bench_levels {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kFlightFrames = 90; // timed frames per take-off

// A short charge, then the figure takes off by itself at the end of the run zone.
constexpr const char* kRun = R"({"events": [
  {"at": 0.5, "down": "ui:RunStartButton"},
  {"at": 0.77, "up": "ui:RunStartButton"}
]})";

struct LevelFlight {
    std::string scene;
    bool draw = false;                         // render offscreen at 1280x720 as --screenshot does
    std::function<bool(eng::Engine&)> furnish; // adds to the loaded level before the run
    eng::Prefs prefs;
    std::unique_ptr<eng::Engine> engine;

    bool Start() {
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
        if (!engine->LoadSceneNow(scene)) return false;
        if (furnish && !furnish(*engine)) return false;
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

    /// Times one frame per iteration; every kFlightFrames frames the level starts again, untimed.
    void Time(benchmark::State& state) {
        int frames = kFlightFrames;
        for (auto _ : state) {
            if (frames == kFlightFrames) {
                state.PauseTiming();
                if (!Start()) {
                    state.SkipWithError("the level did not reach the flight");
                    break;
                }
                frames = 0;
                state.ResumeTiming();
            }
            engine->RunFrame(kDt);
            ++frames;
        }
        if (draw && engine) {
            const eng::RenderSystem& render = eng::RenderSystem::Of(*engine);
            state.counters["draw_calls"] = double(render.drawCallsLastFrame());
            state.counters["pieces"] = double(render.piecesLastFrame());
        }
    }

    ~LevelFlight() {
        engine.reset();
        GameEvents::UnregisterAllEvents();
        eng::Prefs::SetCurrent(nullptr);
    }
};

} // namespace bench_levels
