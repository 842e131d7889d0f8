#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "engine/core/Engine.h"
#include "game/services/MAnalytics.h"
#include "sdk/analytics/BeaconAnalytics.h"

namespace testsupport {

/// The analytics bridge of a test's engine, past its dependency check, over an SDK whose events file
/// is the null device: every event game code reports afterwards is in the returned SDK's `events()`,
/// and nothing lands on disk. Frames of `dt` s run until the SDK's answer is back on the main thread.
inline beacon::Analytics& ReadyAnalytics(eng::Engine& engine, float dt) {
    beacon::Analytics::Settings settings;
    settings.eventsFile = "/dev/null";
    auto* sdk = static_cast<beacon::Analytics*>(engine.AddSystem(std::make_unique<beacon::Analytics>(engine, settings)));
    MAnalytics* bridge = engine.CreateObject("Analytics").AddComponent<MAnalytics>();
    bridge->Init();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!bridge->isInitialized() && std::chrono::steady_clock::now() < giveUp) {
        engine.RunFrame(dt);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return *sdk;
}

} // namespace testsupport
