// The input-file parser, and the playing of whatever it accepts.

#include <string>

#include "app/InputScript.h"
#include "fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto script = InputScript::Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json", error);
    if (!script) return 0;
    // A player on which some names and keys exist, so that both outcomes of every event are met.
    InputScript::Player player;
    player.findElement = [](const std::string& name) -> std::optional<eng::Vec2> {
        if (name.size() % 2 == 1) return std::nullopt;
        return eng::Vec2{float(name.size()), 540.0f};
    };
    player.fromReference = [](eng::Vec2 p) { return eng::Vec2{p.x * 0.5f, p.y * 0.5f}; };
    player.pointerDown = player.pointerUp = player.pointerMove = [](eng::Vec2) {};
    player.keyDown = player.keyUp = [](const std::string& key) { return key == "A" || key == "D"; };
    for (double t = 0.0; t <= 60.0 && !script->finished(); t += 0.25)
        if (!script->Play(t, player, error)) break;
    return 0;
}
