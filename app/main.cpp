// Flipfall: the executable. The window, headless runs, offscreen screenshots and validation.

#include <chrono>
#include <iostream>

#include "app/CommandLine.h"
#include "app/HeadlessRun.h"
#include "app/PhysicsDebugView.h"
#include "app/InputScript.h"
#include "app/Report.h"
#include "app/StoreNotice.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Prefs.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/System.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameEvents.h"
#include "game/services/ServiceSettings.h"
#include "sdk/ads/MediatorAds.h"

namespace {

int Validate(const CommandLine& cl) {
    std::vector<std::string> errors;
    if (cl.scene.empty()) {
        errors = eng::ValidateAllAssets();
    } else {
        // One scene file only.
        eng::Engine engine;
        const auto file = cl.scene.find('/') != std::string::npos || cl.scene.ends_with(".json")
                              ? std::optional<std::filesystem::path>(cl.scene)
                              : eng::Assets::FindScene(cl.scene);
        if (!file) errors.push_back("scene '" + cl.scene + "' not found");
        else eng::LoadSceneFile(engine, *file, errors, true);
    }
    for (const std::string& e : errors) std::cerr << e << '\n';
    if (!errors.empty()) {
        std::cerr << errors.size() << " problem(s) found\n";
        return 1;
    }
    std::cout << "All scenes and resources are valid.\n";
    return 0;
}

/// The scene a plain start opens: the menu, or the first scene there is in a build without it.
std::string DefaultScene() {
    for (const char* name : {"menu", "Parkour_0", "Sandbox"})
        if (eng::Assets::FindScene(name)) return name;
    return "menu";
}

/// The input file of --input, read before anything opens; exits with status 2 when it is bad.
std::optional<InputScript> LoadInput(const CommandLine& cl, bool& bad) {
    bad = false;
    if (cl.inputFile.empty()) return std::nullopt;
    std::string error;
    std::optional<InputScript> script = InputScript::Load(cl.inputFile, error);
    if (!script) {
        std::cerr << "flipfall: " << error << '\n';
        bad = true;
    }
    return script;
}

int RunWindow(const CommandLine& cl) {
    bool badInput = false;
    std::optional<InputScript> script = LoadInput(cl, badInput);
    if (badInput) return 2;
    eng::Log::SetEcho(true);
    eng::Prefs prefs(eng::DataFolder::Ensure() / eng::Prefs::kFileName);
    eng::Prefs::SetCurrent(&prefs);
    // A replay draws the same random numbers as the headless run it came from.
    eng::Random::Global().Seed(
        script ? cl.seed : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));

    eng::Engine engine;
    eng::InstallSceneLoader(engine);
    eng::RenderSystem& render = eng::RenderSystem::Of(engine);
    if (!render.OpenWindow()) {
        std::cerr << "flipfall: no window could be opened (is a display available?)\n";
        return 1;
    }
    const InputScript::Player player = ScriptPlayerFor(engine);
    InstallPhysicsDebugView(engine, render);
    InstallStoreNotice(engine, render, prefs);
    RunRecord record;
    GameEvents::SetTriggerObserver([&](GameEvent e) { record.events.push_back({engine.time().time(), eng::EnumName(e)}); });
    const std::string scene = cl.scene.empty() ? DefaultScene() : cl.scene;
    if (!engine.LoadSceneNow(scene)) {
        std::cerr << "flipfall: the scene '" << scene << "' could not be loaded\n";
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    const double start = engine.time().realtime();
    while (!engine.quitRequested()) {
        const auto now = Clock::now();
        const float dt = std::min(std::chrono::duration<float>(now - last).count(), 0.25f);
        last = now;
        // The input file plays at real speed through the same pointer and keys as the player's own;
        // one that names what is not there stops, and the game goes on in the player's hands.
        std::string scriptError;
        if (script && !script->Play(engine.time().realtime() - start, player, scriptError)) {
            std::cerr << "flipfall: " << scriptError << '\n';
            script.reset();
        }
        engine.RunFrame(dt);
        ++record.frames;
        if (const int fps = eng::System::TargetFrameRate(); fps > 0) {
            const auto frameEnd = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
            while (Clock::now() < frameEnd) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    prefs.Save();
    record.scene = engine.activeSceneName();
    const auto report = BuildReport(engine, record);
    GameEvents::SetTriggerObserver(nullptr);
    if (!cl.reportFile.empty()) {
        std::string error;
        if (!WriteReport(cl.reportFile, report, error)) {
            std::cerr << "flipfall: " << error << '\n';
            return 1;
        }
    }
    return 0;
}

/// A headless run or an offscreen screenshot: fixed frame time, deterministic for a seed.
int RunFixed(const CommandLine& cl) {
    // Errors go to the standard error stream as they happen, also those of resources loaded in the
    // middle of a run; the report's log keeps every line.
    eng::Log::SetEcho(true, eng::LogLevel::Error);
    eng::Prefs prefs(eng::DataFolder::Ensure() / eng::Prefs::kFileName);
    HeadlessRun run;
    run.scene = cl.scene.empty() ? DefaultScene() : cl.scene;
    run.frames = cl.frames;
    run.dt = cl.dt;
    run.seed = cl.seed;
    run.screenshot = cl.screenshot;
    run.online = cl.online;
    bool badInput = false;
    run.script = LoadInput(cl, badInput);
    if (badInput) return 2;
    const HeadlessOutcome outcome = RunHeadless(run, prefs);
    if (!outcome.error.empty()) std::cerr << "flipfall: " << outcome.error << '\n';
    if (!cl.reportFile.empty()) {
        std::string error;
        if (!WriteReport(cl.reportFile, outcome.report, error)) {
            std::cerr << "flipfall: " << error << '\n';
            return 1;
        }
    }
    return outcome.status;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto cl = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!cl) {
        std::cerr << "flipfall: " << error << "\n\n" << UsageText();
        return 2;
    }
    if (cl->help) {
        std::cout << UsageText();
        return 0;
    }
    if (!cl->dataDir.empty()) eng::DataFolder::SetOverride(cl->dataDir);
    if (!cl->ads.empty() && !mediator::Settings::Configure(cl->ads, error)) {
        std::cerr << "flipfall: --ads: " << error << '\n';
        return 2;
    }
    if (!cl->services.empty() && !ServiceSettings::Configure(cl->services, error)) {
        std::cerr << "flipfall: --services: " << error << '\n';
        return 2;
    }
    if (cl->validate) return Validate(*cl);
    if (cl->headless || !cl->screenshot.empty()) {
        if (cl->headless && cl->scene.empty()) {
            std::cerr << "flipfall: --headless needs --scene NAME\n";
            return 2;
        }
        return RunFixed(*cl);
    }
    return RunWindow(*cl);
}
