#include "app/HeadlessRun.h"

#include "app/PhysicsDebugView.h"
#include "app/Report.h"
#include "app/StoreNotice.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/platform/WebClient.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameEvents.h"

InputScript::Player ScriptPlayerFor(eng::Engine& engine) {
    eng::Input& input = eng::Input::Of(engine);
    eng::UiSystem& ui = eng::UiSystem::Of(engine);
    InputScript::Player player;
    player.fromReference = [&input](eng::Vec2 p) { return input.FromReference(p); };
    player.pointerDown = [&input](eng::Vec2 p) { input.InjectPointerDown(p); };
    player.pointerUp = [&input](eng::Vec2 p) { input.InjectPointerUp(p); };
    player.pointerMove = [&input](eng::Vec2 p) { input.InjectPointerMove(p); };
    player.keyDown = [&input](const std::string& key) { return input.InjectKeyDown(key); };
    player.keyUp = [&input](const std::string& key) { return input.InjectKeyUp(key); };
    player.findElement = [&ui](const std::string& name) { return ui.ElementScreenCenter(name); };
    return player;
}

HeadlessOutcome RunHeadless(HeadlessRun run, eng::Prefs& prefs) {
    HeadlessOutcome outcome;
    eng::Prefs::SetCurrent(&prefs);
    eng::Random::Global().Seed(run.seed);
    GameEvents::UnregisterAllEvents(); // nothing of an earlier run in this process answers this one

    eng::Engine engine;
    // Work from other threads (web answers, the SDKs' callbacks) reaches the game at the same frame on
    // every run, and the network stays off unless the run asks for it.
    engine.mainThread().SetLockstep(true);
    eng::WebSettings web = eng::WebSettings::Defaults();
    web.online = run.online;
    engine.AddSystem(std::make_unique<eng::WebClient>(engine, web));
    eng::InstallSceneLoader(engine);
    eng::AudioSystem::Of(engine).SetOutput(eng::AudioOutput::None);
    eng::RenderSystem& render = eng::RenderSystem::Of(engine);
    RunRecord record;
    record.scene = run.scene;
    const bool sized = run.screenWidth > 0 && run.screenHeight > 0;
    if (!run.screenshot.empty()) {
        if (!render.OpenOffscreen(sized ? run.screenWidth : 1280, sized ? run.screenHeight : 720))
            outcome.error = "the offscreen target could not be made";
        render.SetDrawsFrames(false); // the frames run as they would; only the one kept is drawn
    } else {
        render.SetHeadless(sized ? run.screenWidth : 1920, sized ? run.screenHeight : 1080);
    }
    const InputScript::Player player = ScriptPlayerFor(engine); // also makes the input before the scene
    InstallPhysicsDebugView(engine, render);
    if (!run.screenshot.empty()) InstallStoreNotice(engine, render, prefs); // the picture shows what a player sees
    GameEvents::SetTriggerObserver([&](GameEvent e) { record.events.push_back({engine.time().time(), eng::EnumName(e)}); });

    if (!outcome.error.empty()) {
        // Nothing to run on.
    } else if (!engine.LoadSceneNow(run.scene)) {
        outcome.error = "the scene '" + run.scene + "' could not be loaded";
    } else {
        const double start = engine.time().realtime();
        for (int64_t i = 0; i < run.frames && !engine.quitRequested(); ++i) {
            if (run.script && !run.script->Play(engine.time().realtime() - start, player, outcome.error)) break;
            if (run.beforeFrame) run.beforeFrame(engine, player);
            engine.RunFrame(float(run.dt));
            ++record.frames;
            if (engine.sceneLoadFailed()) {
                outcome.error = "the scene '" + engine.lastSceneAskedFor() + "' could not be loaded";
                break;
            }
            if (!engine.missingScene().empty()) {
                // The game stays where it was; the run ends here, naming what the level asked for.
                outcome.error = "the scene '" + engine.missingScene() +
                                "' was not found (the game stayed in '" + engine.activeSceneName() + "')";
                break;
            }
            if (run.stop && run.stop(engine)) break;
        }
        if (outcome.error.empty() && !run.screenshot.empty() && !render.SaveScreenshot(run.screenshot))
            outcome.error = "the screenshot '" + run.screenshot + "' could not be written";
        engine.Quit();
    }
    if (!outcome.error.empty()) {
        outcome.status = 1;
        record.error = outcome.error;
    }
    record.scene = engine.activeSceneName().empty() ? run.scene : engine.activeSceneName();
    outcome.report = BuildReport(engine, record);
    GameEvents::SetTriggerObserver(nullptr);
    return outcome;
}
