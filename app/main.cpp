// Flipfall: the executable. Headless runs, validation, and (once it exists) the window.

#include <cstdio>
#include <iostream>

#include "app/CommandLine.h"
#include "app/Report.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameEvents.h"

namespace {

int Validate() {
    const std::vector<std::string> errors = eng::ValidateAllAssets();
    for (const std::string& e : errors) std::cerr << e << '\n';
    if (!errors.empty()) {
        std::cerr << errors.size() << " problem(s) found\n";
        return 1;
    }
    std::cout << "All scenes and resources are valid.\n";
    return 0;
}

int RunHeadless(const CommandLine& cl) {
    eng::Prefs prefs(eng::DataFolder::Ensure() / eng::Prefs::kFileName);
    eng::Prefs::SetCurrent(&prefs);
    eng::Random::Global().Seed(cl.seed);

    eng::Engine engine;
    eng::InstallSceneLoader(engine);
    RunRecord record;
    record.scene = cl.scene;
    GameEvents::SetTriggerObserver([&](GameEvent e) { record.events.push_back({engine.time().time(), eng::EnumName(e)}); });

    int status = 0;
    if (!engine.LoadSceneNow(cl.scene)) {
        record.error = "the scene '" + cl.scene + "' could not be loaded";
        for (const eng::LogLine& line : eng::Log::Lines())
            if (line.level == eng::LogLevel::Error) std::cerr << line.text << '\n';
        std::cerr << "flipfall: " << record.error << '\n';
        status = 1;
    } else {
        for (int64_t i = 0; i < cl.frames && !engine.quitRequested(); ++i) {
            engine.RunFrame(float(cl.dt));
            ++record.frames;
            if (engine.sceneLoadFailed()) {
                record.error = "the scene '" + engine.activeSceneName() + "' could not be loaded";
                status = 1;
                break;
            }
        }
        engine.Quit();
    }
    record.scene = engine.activeSceneName().empty() ? cl.scene : engine.activeSceneName();
    const auto report = BuildReport(engine, record);
    GameEvents::SetTriggerObserver(nullptr);
    if (!cl.reportFile.empty()) {
        std::string error;
        if (!WriteReport(cl.reportFile, report, error)) {
            std::cerr << "flipfall: " << error << '\n';
            return 1;
        }
    }
    return status;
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
    if (cl->validate) {
        if (cl->scene.empty()) return Validate();
        // --validate with --scene checks that one scene file only.
        std::vector<std::string> errors;
        eng::Engine engine;
        const auto file = cl->scene.find('/') != std::string::npos ? std::optional<std::filesystem::path>(cl->scene)
                                                                    : eng::Assets::FindScene(cl->scene);
        if (!file) errors.push_back("scene '" + cl->scene + "' not found");
        else eng::LoadSceneFile(engine, *file, errors, true);
        for (const std::string& e : errors) std::cerr << e << '\n';
        return errors.empty() ? 0 : 1;
    }
    if (cl->headless) {
        if (cl->scene.empty()) {
            std::cerr << "flipfall: --headless needs --scene NAME\n";
            return 2;
        }
        return RunHeadless(*cl);
    }
    std::cerr << "flipfall: the window is not available yet; use --headless --scene NAME\n";
    return 2;
}
