// Flipfall: the executable. The window, headless runs, offscreen screenshots and validation.

#include <chrono>
#include <iostream>

#include "app/CommandLine.h"
#include "app/InputScript.h"
#include "app/Report.h"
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

namespace {

/// The physics view of F3: every collider's outline, coloured by what it is.
void InstallPhysicsDebugView(eng::Engine& engine, eng::RenderSystem& render) {
    render.AddDebugDrawer([&engine](eng::DebugDraw& draw) {
        const eng::PhysicsWorld* world = engine.GetSystem<eng::PhysicsWorld>();
        if (!world) return;
        world->VisitColliderOutlines([&](const eng::PhysicsWorld::ColliderOutline& o) {
            const eng::Color color = o.trigger   ? eng::Color{1.0f, 0.76f, 0.1f, 1.0f}
                                     : !o.dynamic ? eng::Color{0.25f, 0.45f, 0.85f, 1.0f}
                                     : o.awake    ? eng::Color{0.15f, 0.7f, 0.35f, 1.0f}
                                                  : eng::Color{0.55f, 0.58f, 0.62f, 1.0f};
            if (o.corners.empty()) draw.Circle(o.center, o.radius, color);
            else draw.Polygon(o.corners, color);
        });
    });
}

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

/// The scene a plain start opens: the menu once it exists, the sandbox until then.
std::string DefaultScene() {
    for (const char* name : {"menu", "Sandbox"})
        if (eng::Assets::FindScene(name)) return name;
    return "menu";
}

void PrintLoadErrors() {
    for (const eng::LogLine& line : eng::Log::Lines())
        if (line.level == eng::LogLevel::Error) std::cerr << line.text << '\n';
}

int RunWindow(const CommandLine& cl) {
    eng::Log::SetEcho(true);
    eng::Prefs prefs(eng::DataFolder::Ensure() / eng::Prefs::kFileName);
    eng::Prefs::SetCurrent(&prefs);
    eng::Random::Global().Seed(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));

    eng::Engine engine;
    eng::InstallSceneLoader(engine);
    eng::RenderSystem& render = eng::RenderSystem::Of(engine);
    if (!render.OpenWindow()) {
        std::cerr << "flipfall: no window could be opened (is a display available?)\n";
        return 1;
    }
    eng::Input::Of(engine);
    InstallPhysicsDebugView(engine, render);
    const std::string scene = cl.scene.empty() ? DefaultScene() : cl.scene;
    if (!engine.LoadSceneNow(scene)) {
        std::cerr << "flipfall: the scene '" << scene << "' could not be loaded\n";
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!engine.quitRequested()) {
        const auto now = Clock::now();
        const float dt = std::min(std::chrono::duration<float>(now - last).count(), 0.25f);
        last = now;
        engine.RunFrame(dt);
        if (const int fps = eng::System::TargetFrameRate(); fps > 0) {
            const auto frameEnd = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
            while (Clock::now() < frameEnd) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    prefs.Save();
    return 0;
}

/// A headless run or an offscreen screenshot: fixed frame time, deterministic for a seed.
int RunFixed(const CommandLine& cl) {
    eng::Prefs prefs(eng::DataFolder::Ensure() / eng::Prefs::kFileName);
    eng::Prefs::SetCurrent(&prefs);
    eng::Random::Global().Seed(cl.seed);

    std::optional<InputScript> script;
    if (!cl.inputFile.empty()) {
        std::string error;
        script = InputScript::Load(cl.inputFile, error);
        if (!script) {
            std::cerr << "flipfall: " << error << '\n';
            return 2;
        }
    }

    eng::Engine engine;
    eng::InstallSceneLoader(engine);
    eng::AudioSystem::Of(engine).SetOutput(eng::AudioOutput::None);
    eng::RenderSystem& render = eng::RenderSystem::Of(engine);
    if (!cl.screenshot.empty()) {
        if (!render.OpenOffscreen(1280, 720)) {
            std::cerr << "flipfall: the offscreen target could not be made\n";
            return 1;
        }
    } else {
        render.SetHeadless(1920, 1080);
    }
    eng::Input& input = eng::Input::Of(engine);
    InstallPhysicsDebugView(engine, render);
    RunRecord record;
    record.scene = cl.scene;
    GameEvents::SetTriggerObserver([&](GameEvent e) { record.events.push_back({engine.time().time(), eng::EnumName(e)}); });

    InputScript::Player player;
    player.fromReference = [&](eng::Vec2 p) { return input.FromReference(p); };
    player.pointerDown = [&](eng::Vec2 p) { input.InjectPointerDown(p); };
    player.pointerUp = [&](eng::Vec2 p) { input.InjectPointerUp(p); };
    player.keyDown = [&](const std::string& key) { return input.InjectKeyDown(key); };
    player.keyUp = [&](const std::string& key) { return input.InjectKeyUp(key); };
    player.findElement = [&](const std::string& name) { return eng::UiSystem::Of(engine).ElementScreenCenter(name); };

    int status = 0;
    const std::string scene = cl.scene.empty() ? DefaultScene() : cl.scene;
    if (!engine.LoadSceneNow(scene)) {
        record.error = "the scene '" + scene + "' could not be loaded";
        PrintLoadErrors();
        std::cerr << "flipfall: " << record.error << '\n';
        status = 1;
    } else {
        const double start = engine.time().realtime();
        for (int64_t i = 0; i < cl.frames && !engine.quitRequested(); ++i) {
            if (script) {
                std::string error;
                if (!script->Play(engine.time().realtime() - start, player, error)) {
                    record.error = error;
                    std::cerr << "flipfall: " << error << '\n';
                    status = 1;
                    break;
                }
            }
            engine.RunFrame(float(cl.dt));
            ++record.frames;
            if (engine.sceneLoadFailed()) {
                record.error = "the scene '" + engine.activeSceneName() + "' could not be loaded";
                status = 1;
                break;
            }
        }
        if (status == 0 && !cl.screenshot.empty() && !render.SaveScreenshot(cl.screenshot)) {
            record.error = "the screenshot '" + cl.screenshot + "' could not be written";
            std::cerr << "flipfall: " << record.error << '\n';
            status = 1;
        }
        engine.Quit();
    }
    record.scene = engine.activeSceneName().empty() ? scene : engine.activeSceneName();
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
