#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Math.h"

/// A scripted player for headless runs: pointer and key events at times in real seconds since the
/// scene started, read from a JSON input file.
class InputScript {
public:
    enum class Action { Down, Up, Tap, KeyDown, KeyUp, Move };
    struct Event {
        double at = 0.0; // real seconds since the scene started
        Action action = Action::Down;
        /// "ui:NAME" (the centre of an active element) or a point of the 1920x1080 reference screen;
        /// for keys, the key's name.
        std::string target;
        std::optional<eng::Vec2> point;
    };

    /// Reads and checks a file; on a problem returns nothing and says what and where in `error`.
    static std::optional<InputScript> Load(const std::filesystem::path& file, std::string& error);
    static std::optional<InputScript> Parse(const std::string& text, const std::string& file, std::string& error);

    /// What the script needs of the game to act.
    struct Player {
        /// Screen point (actual pixels) of the active element named by a "ui:" target, or none.
        std::function<std::optional<eng::Vec2>(const std::string& name)> findElement;
        /// Maps a point of the 1920x1080 reference screen to actual pixels (none: the same).
        std::function<eng::Vec2(eng::Vec2 reference)> fromReference;
        std::function<void(eng::Vec2 screen)> pointerDown;
        std::function<void(eng::Vec2 screen)> pointerUp;
        /// Moves the pointer (held or not) as a real finger or mouse would.
        std::function<void(eng::Vec2 screen)> pointerMove;
        std::function<bool(const std::string& key)> keyDown;
        std::function<bool(const std::string& key)> keyUp;
    };

    /// Plays every event due by `sceneTime`; a tap's release follows on the next call. Returns false
    /// with `error` set when an event names an element that is missing or inactive, or an unknown key.
    bool Play(double sceneTime, const Player& player, std::string& error);
    bool finished() const { return next_ >= events_.size() && !pendingTapUp_; }
    const std::vector<Event>& events() const { return events_; }

private:
    std::vector<Event> events_;
    size_t next_ = 0;
    std::optional<eng::Vec2> pendingTapUp_;
};
