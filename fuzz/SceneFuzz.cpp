// The scene and template loader: a scene ({"objects": [...]}) is loaded and played for a few frames,
// anything else is built as a template and a copy of it is played the same way.

#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Json.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "fuzz/FuzzTarget.h"
#include "game/core/GameEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::Log::Clear();
    std::string problem;
    const auto json = eng::ParseJson(std::string_view(reinterpret_cast<const char*>(data), size), problem);
    if (!json) return 0;
    eng::Prefs prefs; // in memory: nothing a scene does reaches the disk
    eng::Prefs::SetCurrent(&prefs);
    GameEvents::UnregisterAllEvents();
    {
        eng::Engine engine;
        eng::InstallSceneLoader(engine);
        eng::AudioSystem::Of(engine).SetOutput(eng::AudioOutput::None);
        eng::RenderSystem::Of(engine).SetHeadless(1920, 1080);
        std::vector<std::string> errors;
        bool built = false;
        if (json->is_object() && json->contains("objects")) {
            built = eng::LoadScene(engine, *json, "fuzz.json", errors);
        } else if (eng::SceneObject* source = eng::BuildObject(engine, *json, "fuzz.json", errors, nullptr, true)) {
            engine.Instantiate(*source);
            built = true;
        }
        for (int frame = 0; built && frame < 3 && !engine.quitRequested(); ++frame) engine.RunFrame(1.0f / 60.0f);
        engine.Quit();
    }
    GameEvents::UnregisterAllEvents();
    eng::Prefs::SetCurrent(nullptr);
    return 0;
}
