#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/WebClient.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "sdk/ads/MediatorAds.h"
#include "sdk/analytics/BeaconAnalytics.h"

/// An engine for the service layer: lockstep frames (what other threads hand over arrives at the
/// next frame), a memory store, a headless screen, the ad SDK with the given settings, the analytics
/// SDK writing to a file of the test's own, and a web client that trusts the test CA.
class ServicesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::Clear();
        eng::Prefs::SetCurrent(&prefs);
        engine.mainThread().SetLockstep(true);
        eng::RenderSystem::Of(engine).SetHeadless(1920, 1080);
        eng::AudioSystem::Of(engine).SetOutput(eng::AudioOutput::None);
        eng::UiSystem::Of(engine);
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir = std::filesystem::temp_directory_path() / ("flipfall-services-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        eng::Prefs::SetCurrent(nullptr);
        // The analytics SDK writes its file on its own thread: it is done before the folder goes.
        if (auto* analytics = engine.GetSystem<beacon::Analytics>()) analytics->Flush();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    /// The SDKs; call before anything asks for them.
    mediator::Ads& UseAds(const mediator::Settings& settings) {
        return *static_cast<mediator::Ads*>(engine.AddSystem(std::make_unique<mediator::Ads>(engine, settings)));
    }
    beacon::Analytics& UseAnalytics(beacon::DependencyStatus dependencies = beacon::DependencyStatus::Available) {
        beacon::Analytics::Settings s;
        s.dependencies = dependencies;
        s.checkTime = 0.01f;
        s.eventsFile = dir / "analytics.jsonl";
        return *static_cast<beacon::Analytics*>(engine.AddSystem(std::make_unique<beacon::Analytics>(engine, s)));
    }
    eng::WebClient& UseWeb(const std::string& caFile, float timeout = 2.0f, bool online = true) {
        eng::WebSettings s;
        s.online = online;
        s.caFile = caFile;
        s.connectTimeout = timeout;
        s.totalTimeout = timeout;
        return *static_cast<eng::WebClient*>(engine.AddSystem(std::make_unique<eng::WebClient>(engine, s)));
    }

    /// Frames of `dt` s of real time.
    void Frames(int count, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < count; ++i) engine.RunFrame(dt);
    }
    /// Frames until `done`, at most `seconds` of game real time.
    template <class F>
    bool RunUntil(F done, float seconds = 10.0f, float dt = 1.0f / 60.0f) {
        for (float t = 0.0f; t < seconds && !done(); t += dt) engine.RunFrame(dt);
        return done();
    }

    eng::Prefs prefs;
    eng::Engine engine;
    std::filesystem::path dir;
};
