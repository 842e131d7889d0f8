// One frame of a Killer level with the figure in flight and eight armed enemies aiming and firing at
// it: the physics steps, the figures' following, the enemies' aim and shots, the display and the
// camera, without drawing. Every 90 frames the level is loaded again and played up to the flight,
// outside the timing.

#include "app/HeadlessRun.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "game/combat/StickmanEnemy.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameEvents.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kFlightFrames = 90; // timed frames per take-off
constexpr int kEnemies = 8;

constexpr const char* kRun = R"({"events": [
  {"at": 0.5, "down": "ui:RunStartButton"},
  {"at": 0.77, "up": "ui:RunStartButton"}
]})";

/// The first Killer level with eight armed enemies more along its floor, played from its start until
/// the figure has just left the ground.
struct Level {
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
        eng::RenderSystem::Of(*engine).SetHeadless(1920, 1080);
        const InputScript::Player player = ScriptPlayerFor(*engine);
        if (!engine->LoadSceneNow("Killer_0")) return false;
        static constexpr const char* kinds[] = {"Enemies/PistolEnemy", "Enemies/RifleEnemy", "Enemies/ShotgunEnemy"};
        for (int i = 0; i < kEnemies; ++i) {
            const eng::SceneObject* source = eng::Resources::Load(kinds[i % 3]);
            if (!source) return false;
            engine->Instantiate(*source, eng::Vec3{30.0f + 1.6f * float(i), 0.95f, 0.0f}, eng::Rotation{});
        }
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

void BM_KillerFlightFrameEightArmedEnemies(benchmark::State& state) {
    Level level;
    int frames = kFlightFrames;
    for (auto _ : state) {
        if (frames == kFlightFrames) {
            state.PauseTiming();
            if (!level.Start()) {
                state.SkipWithError("the level did not reach the flight");
                break;
            }
            frames = 0;
            state.ResumeTiming();
        }
        level.engine->RunFrame(kDt);
        ++frames;
    }
    if (level.engine) state.counters["armed"] = double(level.engine->FindComponents<StickmanEnemy>().size() - 1);
    level.engine.reset();
    GameEvents::UnregisterAllEvents();
    eng::Prefs::SetCurrent(nullptr);
}

} // namespace

BENCHMARK(BM_KillerFlightFrameEightArmedEnemies)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
