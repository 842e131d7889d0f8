/*
 * Gives each test a fresh engine, then puts the asset roots back and clears the prefs pointer.
 * SetUp prepares the global log, prefs, random seed and asset roots first and builds the engine
 * last, so the engine starts with all of them in place; TearDown drops the engine before it takes
 * them away. Tests reach the manager and the pool through their singletons and move time forward
 * with Run.
 */
#pragma once

#include "engine/assets/Resources.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Wav.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Prefs.h"
#include "game/effects/EffectsManager.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

/// A silent engine over the game's assets plus one extra asset root holding a clip of a known
/// length ("test-two-seconds", 2 s), an in-memory store, and a fixed global seed.
class EffectsFixture : public ::testing::Test {
public:
    static constexpr const char* kTwoSeconds = "test-two-seconds";

    void SetUp() override {
        namespace fs = std::filesystem;
        eng::Log::Clear();
        eng::Prefs::SetCurrent(&prefs);
        eng::Random::Global().Seed(7);
        savedRoots = eng::Assets::Roots();
        // The process id gives test processes that run side by side separate folders. Typed tests
        // share one test name, but they run in turn and each removes its folder in TearDown.
        extraRoot =
            fs::temp_directory_path() / ("flipfall-effects-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(extraRoot / "Sounds");
        eng::PcmSound silence;
        silence.sampleRate = 8000;
        silence.samples.assign(16000, 0); // 2 s
        std::string error;
        ASSERT_TRUE(
            eng::WriteWavFile(extraRoot / "Sounds" / (std::string(kTwoSeconds) + ".wav"), silence, error))
            << error;
        std::vector<fs::path> roots = savedRoots;
        roots.push_back(extraRoot);
        eng::Assets::SetRoots(roots);
        engine.emplace();
        eng::AudioSystem::Of(*engine).SetOutput(eng::AudioOutput::None);
    }

    void TearDown() override {
        engine.reset();
        eng::Assets::SetRoots(savedRoots);
        std::filesystem::remove_all(extraRoot);
        eng::Prefs::SetCurrent(nullptr);
    }

    EffectsManager& Effects() { return *EffectsManager::instance(); }
    ScenePoolManager& Pool() { return *ScenePoolManager::instance(); }

    /// Runs frames of `dt` until `seconds` of scaled time have passed.
    void Run(double seconds, float dt = 1.0f / 60.0f) {
        // The small slack keeps rounding in the summed frame times from costing one more whole
        // frame. Zero or negative seconds run no frame. Scaled time has to advance: at a time
        // scale of 0 the loop would not end.
        const double end = engine->time().time() + seconds - 1e-6;
        while (engine->time().time() < end)
            engine->RunFrame(dt);
    }
    double Now() const { return engine->time().time(); }

    /// No error was logged.
    static void ExpectNoErrors() {
        for (const eng::LogLine& line : eng::Log::Lines())
            EXPECT_NE(line.level, eng::LogLevel::Error) << line.text;
    }

    eng::Prefs prefs; // in memory
    std::vector<std::filesystem::path> savedRoots;
    std::filesystem::path extraRoot;
    std::optional<eng::Engine> engine;
};
