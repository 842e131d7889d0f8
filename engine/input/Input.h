#pragma once

#include "engine/core/Engine.h"

#include <SDL.h>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

enum class TouchPhase {
    Began,      // the finger (or mouse button) went down this frame
    Moved,      // it moved this frame
    Stationary, // held without moving this frame
    Ended,      // it lifted this frame
    Canceled,   // the system took it away this frame (the window lost focus)
};

/// One finger on the screen. The mouse counts as the finger with id 0 while its left button is held.
struct Touch {
    int fingerId = 0;   // 0: the mouse; real fingers from 1, the lowest free id at the time they land
    Vec2 position;      // px
    Vec2 deltaPosition; // px moved this frame
    Vec2 startPosition; // px where it began
    TouchPhase phase = TouchPhase::Began;
};

/// The engine's input: touches, the pointer, keys and window events of one frame. Fed from SDL's
/// events in window mode, or from injected events (headless runs and tests), which go through the
/// same queue as real ones. Positions are screen pixels of the actual target, origin at the top-left,
/// y down. Events land at the start of the next frame; a press and a release of the same finger or
/// key that arrive within one frame show as a press in one frame and a release in the next, so
/// neither is lost.
class Input final : public EngineSystem {
public:
    /// The screen that positions in input files and layouts refer to, px.
    static constexpr Vec2 kReferenceResolution{1920.0f, 1080.0f};

    explicit Input(Engine& engine);

    /// The engine's input, added when it has none.
    static Input& Of(Engine& engine);

    // --- Touches ------------------------------------------------------------------------------
    int touchCount() const { return int(touches_.size()); }
    /// The touch at `index` (0 to touchCount() - 1), in the order they began.
    const Touch& GetTouch(int index) const;
    const std::vector<Touch>& touches() const { return touches_; }
    const Touch* FindTouch(int fingerId) const;

    // --- Pointer: the mouse, or the first finger down --------------------------------------------
    Vec2 pointerPosition() const { return pointerPosition_; }
    /// The primary button (left mouse button or first finger) is held.
    bool GetPointer() const { return primaryFinger_ >= 0; }
    bool GetPointerDown() const { return pointerDown_; }
    bool GetPointerUp() const { return pointerUp_; }
    /// Mouse wheel this frame, in notches (x right, y up).
    Vec2 scrollDelta() const { return scrollDelta_; }

    // --- Keys ---------------------------------------------------------------------------------
    /// The key for a name: "A", "D", "Space", "Escape" (also "Back"), "Left", "Right", "Up", "Down",
    /// "F3", "F11", "Return" (also "Enter"), and every other key name SDL knows. Case does not matter.
    static std::optional<SDL_Scancode> KeyCode(std::string_view name);
    bool GetKey(std::string_view name) const;
    bool GetKeyDown(std::string_view name) const;
    bool GetKeyUp(std::string_view name) const;
    bool GetKey(SDL_Scancode key) const { return Bit(key, kHeld); }
    bool GetKeyDown(SDL_Scancode key) const { return Bit(key, kDown); }
    bool GetKeyUp(SDL_Scancode key) const { return Bit(key, kUp); }

    // --- Screen -------------------------------------------------------------------------------
    Vec2 screenSize() const { return screenSize_; }
    float pixelsPerPoint() const { return pixelsPerPoint_; }
    /// The target's size in px and its pixels per window point (set by the render system).
    void SetScreen(Vec2 sizePixels, float pixelsPerPoint = 1.0f);
    /// The window changed size this frame.
    bool screenResized() const { return screenResized_; }
    /// A point of the 1920x1080 reference screen on the actual screen, and back.
    Vec2 FromReference(Vec2 reference) const;
    Vec2 ToReference(Vec2 screen) const;

    // --- Events -------------------------------------------------------------------------------
    /// Queues an SDL event for the next frame.
    void HandleEvent(const SDL_Event& event);
    /// Starts a frame: ends last frame's edges, reads SDL's queue (when video runs) and applies the
    /// queued events.
    void BeginFrame() override;
    /// Events waiting for a later frame.
    size_t pendingEvents() const { return queue_.size(); }

    // Injection: real SDL events made from screen pixels, handed to HandleEvent.
    void InjectPointerDown(Vec2 screen);
    void InjectPointerMove(Vec2 screen);
    void InjectPointerUp(Vec2 screen);
    void InjectPointerUp() { InjectPointerUp(lastMouse_); }
    /// `finger` names the finger for the later move and up (any number; ids are given on landing).
    void InjectTouchDown(int64_t finger, Vec2 screen);
    void InjectTouchMove(int64_t finger, Vec2 screen);
    void InjectTouchUp(int64_t finger, Vec2 screen);
    /// The window loses focus: every touch is cancelled.
    void InjectFocusLost();
    /// False (logged) for a key name that does not exist.
    bool InjectKeyDown(std::string_view name);
    bool InjectKeyUp(std::string_view name);
    void InjectQuit();
    /// The window takes a new size in points.
    void InjectResize(int width, int height);

private:
    static constexpr uint8_t kHeld = 1, kDown = 2, kUp = 4;
    static constexpr int kMouseSource = 0, kFingerSource = 1, kKeySource = 2, kOtherSource = 3;

    struct LiveTouch {
        int64_t source = 0;   // SDL finger id, or -1 for the mouse
        bool changed = false; // began or ended this frame
    };

    bool Bit(SDL_Scancode key, uint8_t bit) const {
        return key > SDL_SCANCODE_UNKNOWN && key < SDL_NUM_SCANCODES && (keys_[size_t(key)] & bit) != 0;
    }
    std::optional<SDL_Scancode> Lookup(std::string_view name) const;
    /// What an event is about: the mouse, one finger, one key or anything else.
    static std::pair<int, int64_t> SourceOf(const SDL_Event& event);
    /// Applies one event; false when it must wait for the next frame.
    bool Apply(const SDL_Event& event);
    bool Press(int64_t source, Vec2 position);
    void MoveTouch(int64_t source, Vec2 position);
    bool Release(int64_t source, Vec2 position, TouchPhase phase);
    int FindLive(int64_t source) const;
    int FreeFingerId(bool mouse) const;
    Vec2 MousePixels(int x, int y) const { return Vec2{float(x), float(y)} * pixelsPerPoint_; }

    Engine& engine_;
    std::vector<Touch> touches_;
    std::vector<LiveTouch> live_; // parallel to touches_
    int primaryFinger_ = -1;      // finger id of the pointer's touch, -1 when none is held
    Vec2 pointerPosition_;
    Vec2 lastMouse_;
    bool pointerDown_ = false;
    bool pointerUp_ = false;
    Vec2 scrollDelta_;
    std::array<uint8_t, SDL_NUM_SCANCODES> keys_{};
    Vec2 screenSize_ = kReferenceResolution;
    float pixelsPerPoint_ = 1.0f;
    bool screenResized_ = false;
    std::deque<SDL_Event> queue_;
    mutable std::set<std::string, std::less<>> unknownKeys_; // reported once each
};

} // namespace eng
