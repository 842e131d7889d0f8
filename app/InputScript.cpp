/*
 * Reads a JSON list of pointer and key events and plays it back against the clock. Load hands the
 * file's text to Parse, which checks every event and sorts them by time; Play is then called
 * before each frame and passes what has come due to the Player's callbacks. The script carries its
 * own place in the list and the release a tap still owes, so one object plays through once; a
 * second run needs a fresh copy.
 */
#include "app/InputScript.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/platform/Json.h"

namespace {

// The reference screen that points of an input file are given on, px.
constexpr float kReferenceWidth = 1920.0f;
constexpr float kReferenceHeight = 1080.0f;

/// A point of the reference screen, or a message saying why it is not one.
std::optional<eng::Vec2> ReferencePoint(const eng::Json& pair, std::string& problem) {
    // Both edges count as on the screen: [1920, 1080] passes, [1920.5, 0] does not. Parse has
    // already made sure that the pair holds two numbers.
    const auto onScreen = [](const eng::Json& v, float size) {
        return v.is_number() && v.get<double>() >= 0.0 && v.get<double>() <= double(size);
    };
    if (!onScreen(pair[0], kReferenceWidth) || !onScreen(pair[1], kReferenceHeight)) {
        problem = "the point " + pair.dump() + " is outside the 1920x1080 screen";
        return std::nullopt;
    }
    return eng::Vec2{float(pair[0].get<double>()), float(pair[1].get<double>())};
}

} // namespace

std::optional<InputScript> InputScript::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string(), error);
}

// Strict on purpose of the format: the first problem ends the parse, and no partly read script is
// returned. `file` serves only to begin the messages.
std::optional<InputScript> InputScript::Parse(const std::string& text, const std::string& file, std::string& error) {
    std::string problem;
    const std::optional<eng::Json> parsed = eng::ParseJson(text, problem);
    if (!parsed) {
        error = file + ": " + problem;
        return std::nullopt;
    }
    const eng::Json& doc = *parsed;
    if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array()) {
        error = file + ": an input file is an object with a list \"events\"";
        return std::nullopt;
    }
    for (const auto& item : doc.items())
        if (item.key() != "events") {
            error = file + ": unknown key \"" + item.key() + "\"";
            return std::nullopt;
        }
    InputScript script;
    const auto& list = doc["events"];
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        // Counts from 0 in the order of the file, before the sort, so that the message leads to
        // the right entry.
        const std::string where = file + ": event " + std::to_string(i);
        if (!e.is_object() || !e.contains("at") || !e["at"].is_number() || e["at"].get<double>() < 0) {
            error = where + ": needs \"at\", seconds since the scene started";
            return std::nullopt;
        }
        Event event;
        event.at = e["at"].get<double>();
        // Counted over all keys and judged after the loop, which catches an event with no action
        // as well as one with both "down" and "up".
        int actions = 0;
        for (const auto& item : e.items()) {
            const std::string& key = item.key();
            const eng::Json& value = item.value();
            if (key == "at") continue;
            static const std::pair<const char*, Action> names[] = {{"down", Action::Down},       {"up", Action::Up},
                                                                   {"tap", Action::Tap},         {"key_down", Action::KeyDown},
                                                                   {"key_up", Action::KeyUp},     {"move", Action::Move}};
            const auto it = std::find_if(std::begin(names), std::end(names), [&](const auto& n) { return key == n.first; });
            if (it == std::end(names)) {
                error = where + ": unknown key \"" + key + "\"";
                return std::nullopt;
            }
            ++actions;
            event.action = it->second;
            const bool isKey = event.action == Action::KeyDown || event.action == Action::KeyUp;
            // Key names are taken as they come, and a wrong one shows up only in Play. A pointer
            // target must start with "ui:", because Play cuts off those three characters unseen.
            if (value.is_string() && (isKey || value.get<std::string>().starts_with("ui:"))) {
                event.target = value.get<std::string>();
            } else if (!isKey && value.is_array() && value.size() == 2 && value[0].is_number() && value[1].is_number()) {
                event.point = ReferencePoint(value, problem);
                if (!event.point) {
                    error = where + ": \"" + key + "\": " + problem;
                    return std::nullopt;
                }
            } else {
                error = where + ": \"" + key + "\" takes " +
                        (isKey ? "a key name" : "\"ui:NAME\" or a point [x, y] of the 1920x1080 screen");
                return std::nullopt;
            }
        }
        if (actions != 1) {
            error = where + ": needs exactly one of down, up, tap, move, key_down, key_up";
            return std::nullopt;
        }
        script.events_.push_back(std::move(event));
    }
    // Play stops at the first event that is not due, so the list must be in order of time. The
    // sort is stable to keep a "down" and an "up" at the same second as the file has them.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const Event& a, const Event& b) { return a.at < b.at; });
    return script;
}

bool InputScript::Play(double sceneTime, const Player& player, std::string& error) {
    // The release owed by the last call's tap goes out before anything new, at the point that was
    // pressed, even if the element has moved since.
    if (pendingTapUp_) {
        player.pointerUp(*pendingTapUp_);
        pendingTapUp_.reset();
    }
    // The small allowance absorbs rounding in the clock: an event at 0.5 is due when sceneTime
    // reads 0.4999999999.
    while (next_ < events_.size() && events_[next_].at <= sceneTime + 1e-9) {
        const Event& e = events_[next_++];
        if (e.action == Action::KeyDown || e.action == Action::KeyUp) {
            const bool known = e.action == Action::KeyDown ? player.keyDown(e.target) : player.keyUp(e.target);
            if (!known) {
                error = "input event at " + std::to_string(e.at) + " s: unknown key '" + e.target + "'";
                return false;
            }
            continue;
        }
        std::optional<eng::Vec2> point = e.point;
        // Only points from the file are mapped; findElement already answers in actual pixels.
        if (point && player.fromReference) point = player.fromReference(*point);
        if (!point) {
            // Looked up when the event is due, not at load, so a script can name an element that
            // appears during the run.
            point = player.findElement ? player.findElement(e.target.substr(3)) : std::nullopt;
            if (!point) {
                error = "input event at " + std::to_string(e.at) + " s: no active element '" + e.target.substr(3) + "'";
                return false;
            }
        }
        if (e.action == Action::Down || e.action == Action::Tap) player.pointerDown(*point);
        if (e.action == Action::Up) player.pointerUp(*point);
        if (e.action == Action::Move && player.pointerMove) player.pointerMove(*point);
        if (e.action == Action::Tap) {
            // Ends the call so that a frame runs between press and release. With two taps at 1.0,
            // the first call presses, the second releases and presses again, and the third
            // releases.
            pendingTapUp_ = point;
            return true; // the release comes with the next frame
        }
    }
    return true;
}
