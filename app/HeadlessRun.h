#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/InputScript.h"

namespace eng {
class Engine;
class Prefs;
} // namespace eng

/// One run of a scene without a window: a fixed real frame delta, deterministic for a seed. The
/// executable's --headless and --screenshot use it, and so does the level checker, many times over.
struct HeadlessRun {
    std::string scene;                 // a scene name or a path to a scene file
    int64_t frames = 600;              // frames to run at most
    double dt = 1.0 / 60.0;            // s of real time per frame
    uint64_t seed = 1;
    std::optional<InputScript> script; // scripted pointer and key events
    std::string screenshot;            // "" = headless; else render offscreen and write this PNG
    bool online = false;               // web requests go out; off, each fails at once with "offline"
    int screenWidth = 0;               // px of the screen the run is laid out for; 0: 1920x1080 headless,
    int screenHeight = 0;              //   1280x720 for a screenshot
    /// Asked after every frame; true ends the run early (the checker stops once a level is decided).
    std::function<bool(const eng::Engine&)> stop;
    /// Called before every frame with the run's own input player, for a caller that plays as a
    /// player who watches the screen (taps what shows up, whenever it shows up).
    std::function<void(eng::Engine&, const InputScript::Player&)> beforeFrame;
};

struct HeadlessOutcome {
    int status = 0;              // 0 fine, 1 the run failed (see error)
    std::string error;           // what went wrong, for the user
    nlohmann::ordered_json report;
};

/// A script player that acts through the engine's own input and interface.
InputScript::Player ScriptPlayerFor(eng::Engine& engine);

/// Runs it with `prefs` as the saved progress.
HeadlessOutcome RunHeadless(HeadlessRun run, eng::Prefs& prefs);
