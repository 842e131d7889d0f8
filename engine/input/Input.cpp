/*
 * Turns SDL events into touches, a pointer, keys and scrolling that hold still for a frame. Real
 * and injected events join one queue, and BeginFrame clears the last frame's changes and applies
 * the queue in order. An event that Apply refuses stays queued for the next frame, so a press and
 * release that arrive together are still seen one after the other. Touches and their sources sit
 * in two lists, touches_ and live_, which must keep the same order and length.
 */
#include "engine/input/Input.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace eng {
namespace {

// A touch that is over stays in the list until the next BeginFrame, so that its last phase can be
// read.
bool IsOver(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

constexpr int64_t kMouse = -1; // source of the mouse's touch

/// Names players and data use that SDL spells differently.
constexpr std::array<std::pair<std::string_view, SDL_Scancode>, 7> kAliases{{
    {"Back", SDL_SCANCODE_ESCAPE},
    {"Enter", SDL_SCANCODE_RETURN},
    {"LeftArrow", SDL_SCANCODE_LEFT},
    {"RightArrow", SDL_SCANCODE_RIGHT},
    {"UpArrow", SDL_SCANCODE_UP},
    {"DownArrow", SDL_SCANCODE_DOWN},
    {"Esc", SDL_SCANCODE_ESCAPE},
}};

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast matters: std::tolower is undefined for negative values, which a plain
               // char may hold.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

Input::Input(Engine& engine) : engine_(engine) {
    // Fingers are read as fingers and the mouse as the mouse; SDL's imitations of one by the other
    // would count every touch twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

// Creates the system on first request and hands its ownership to the engine; later calls find the
// same one.
Input& Input::Of(Engine& engine) {
    if (auto* input = engine.GetSystem<Input>()) return *input;
    return *static_cast<Input*>(engine.AddSystem(std::make_unique<Input>(engine)));
}

// The reference points into touches_, so it should not be kept past the next BeginFrame, which may
// erase or add entries. A bad index is logged and yields an empty touch.
const Touch& Input::GetTouch(int index) const {
    static const Touch kNoTouch{};
    if (index < 0 || index >= touchCount()) {
        Log::Error("GetTouch(" + std::to_string(index) + "): there are " + std::to_string(touchCount()) +
                   " touches");
        return kNoTouch;
    }
    return touches_[size_t(index)];
}

// Also finds touches that are over but not yet removed; FreeFingerId relies on this to avoid
// giving their ids out too early.
const Touch* Input::FindTouch(int fingerId) const {
    for (const Touch& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

// --- Keys -------------------------------------------------------------------------------------

std::optional<SDL_Scancode> Input::KeyCode(std::string_view name) {
    // Aliases come first, then SDL's own names. The copy into a std::string gives SDL the
    // terminating zero that a string_view may lack.
    for (const auto& [alias, code] : kAliases)
        if (SameText(alias, name)) return code;
    const SDL_Scancode code = SDL_GetScancodeFromName(std::string(name).c_str());
    if (code == SDL_SCANCODE_UNKNOWN) return std::nullopt;
    return code;
}

std::optional<SDL_Scancode> Input::Lookup(std::string_view name) const {
    const auto code = KeyCode(name);
    // The insertion succeeds only the first time, so a wrong name asked for every frame is logged
    // once.
    if (!code && unknownKeys_.insert(std::string(name)).second)
        Log::Error("Unknown key name '" + std::string(name) + "'");
    return code;
}

// An unknown name reads as a key that is not held.
bool Input::GetKey(std::string_view name) const {
    const auto code = Lookup(name);
    return code && GetKey(*code);
}

bool Input::GetKeyDown(std::string_view name) const {
    const auto code = Lookup(name);
    return code && GetKeyDown(*code);
}

bool Input::GetKeyUp(std::string_view name) const {
    const auto code = Lookup(name);
    return code && GetKeyUp(*code);
}

// --- Screen -----------------------------------------------------------------------------------

void Input::SetScreen(Vec2 sizePixels, float pixelsPerPoint) {
    // At least one pixel each way, because ToReference and FingerEvent divide by this size.
    screenSize_ = {std::max(sizePixels.x, 1.0f), std::max(sizePixels.y, 1.0f)};
    pixelsPerPoint_ = pixelsPerPoint > 0.0f ? pixelsPerPoint : 1.0f;
}

// The axes are scaled separately, so the middle of the reference maps to the middle of the screen
// even when their proportions differ.
Vec2 Input::FromReference(Vec2 reference) const {
    return {reference.x * screenSize_.x / kReferenceResolution.x,
            reference.y * screenSize_.y / kReferenceResolution.y};
}

Vec2 Input::ToReference(Vec2 screen) const {
    return {screen.x * kReferenceResolution.x / screenSize_.x,
            screen.y * kReferenceResolution.y / screenSize_.y};
}

// --- Frame ------------------------------------------------------------------------------------

void Input::HandleEvent(const SDL_Event& event) {
    // Nothing is applied here: the state that callers read changes in BeginFrame.
    queue_.push_back(event);
}

void Input::BeginFrame() {
    for (size_t i = touches_.size(); i-- > 0;)
        if (IsOver(touches_[i].phase)) {
            // Both lists lose the same index to stay paired. Going backwards keeps the indices
            // still to be visited valid.
            touches_.erase(touches_.begin() + std::ptrdiff_t(i));
            live_.erase(live_.begin() + std::ptrdiff_t(i));
        }
    for (size_t i = 0; i < touches_.size(); ++i) {
        // Began and Moved thus last one frame, and a finger at rest reads Stationary without any
        // event.
        touches_[i].phase = TouchPhase::Stationary;
        touches_[i].deltaPosition = {};
        live_[i].changed = false;
    }
    pointerDown_ = pointerUp_ = false;
    scrollDelta_ = {};
    screenResized_ = false;
    // Drops the pressed and released marks but keeps whether the key is down.
    for (uint8_t& k : keys_)
        k &= kHeld;

    // Without SDL video nothing is polled, yet events already queued, such as injected ones, are
    // still applied below.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            HandleEvent(event);
    }
    // In order. An event that would change a touch or key a second time this frame waits for the
    // next, and so does every later event of the same touch or key; the others go ahead.
    std::deque<SDL_Event> waiting;
    std::vector<std::pair<int, int64_t>> blocked;
    bool touchesBlocked = false;
    for (const SDL_Event& e : queue_) {
        const auto source = SourceOf(e);
        const bool touchEvent = source.first == kMouseSource || source.first == kFingerSource;
        const bool focusEvent = e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
        // Losing focus cancels all touches at once, so it must not overtake an earlier touch event
        // that is still waiting.
        const bool anyTouchBlocked =
            touchesBlocked || std::any_of(blocked.begin(), blocked.end(), [](const auto& b) {
                return b.first == kMouseSource || b.first == kFingerSource;
            });
        const bool mustWait = (touchEvent && touchesBlocked) || (focusEvent && anyTouchBlocked) ||
                              std::find(blocked.begin(), blocked.end(), source) != blocked.end();
        if (mustWait || !Apply(e)) {
            waiting.push_back(e);
            // Once a focus loss waits, later touch events wait as well; otherwise a new press
            // could land first and be cancelled by it.
            if (focusEvent)
                touchesBlocked = true;
            else if (source.first != kOtherSource)
                blocked.push_back(source);
        }
    }
    // Waiting events keep their order and come before whatever arrives next.
    queue_ = std::move(waiting);
}

std::pair<int, int64_t> Input::SourceOf(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
        return {kMouseSource, 0};
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        return {kFingerSource, e.tfinger.fingerId};
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // The phone's back key shares Escape's source, as Apply maps both to one key; a waiting
        // event of one then holds back the other.
        return {kKeySource,
                e.key.keysym.scancode == SDL_SCANCODE_AC_BACK ? SDL_SCANCODE_ESCAPE : e.key.keysym.scancode};
    default:
        return {kOtherSource, 0};
    }
}

// The result indexes both touches_ and live_, or is -1 when the source has no touch down.
int Input::FindLive(int64_t source) const {
    for (size_t i = 0; i < touches_.size(); ++i)
        if (live_[i].source == source && !IsOver(touches_[i].phase)) return int(i);
    return -1;
}

// The mouse has id 0 and fingers take the lowest free id from 1: with 1 and 3 in use, the next is
// 2.
int Input::FreeFingerId(bool mouse) const {
    if (mouse) return 0;
    for (int id = 1;; ++id)
        if (!FindTouch(id)) return id;
}

// Returns false when the press has to wait for the next frame. A source that is already down is
// accepted without starting a second touch.
bool Input::Press(int64_t source, Vec2 position) {
    for (size_t i = 0; i < touches_.size(); ++i)
        if (live_[i].source == source) {
            if (!IsOver(touches_[i].phase)) return true; // already down
            return false;                                // lifted this frame: lands next frame
        }
    // The first touch down while there is no primary one drives the pointer. When it lifts, a
    // second finger still down does not take over; the next new press does.
    const bool primary = primaryFinger_ < 0;
    if (primary && pointerUp_) return false; // the pointer already went up this frame
    Touch touch;
    touch.fingerId = FreeFingerId(source == kMouse);
    touch.position = touch.startPosition = position;
    touch.phase = TouchPhase::Began;
    touches_.push_back(touch);
    // Marked as changed from the start, so a release in the same frame is put off and Began can be
    // seen.
    live_.push_back({source, true});
    if (primary) {
        primaryFinger_ = touch.fingerId;
        pointerDown_ = true;
        pointerPosition_ = position;
    }
    return true;
}

void Input::MoveTouch(int64_t source, Vec2 position) {
    const int i = FindLive(source);
    if (i < 0) return;
    Touch& t = touches_[size_t(i)];
    // Adds up over a frame: moves from x 10 to 12 and then 15 give a delta of 5. A touch that has
    // just begun keeps its Began phase while it moves.
    t.deltaPosition += position - t.position;
    t.position = position;
    if (t.phase == TouchPhase::Stationary) t.phase = TouchPhase::Moved;
    if (t.fingerId == primaryFinger_) pointerPosition_ = position;
}

bool Input::Release(int64_t source, Vec2 position, TouchPhase phase) {
    const int i = FindLive(source);
    // With no touch down for this source there is nothing to end; true lets the event be dropped
    // instead of waiting forever.
    if (i < 0) return true;
    if (live_[size_t(i)].changed) return false; // began this frame: ends next frame
    Touch& t = touches_[size_t(i)];
    t.deltaPosition += position - t.position;
    t.position = position;
    t.phase = phase;
    live_[size_t(i)].changed = true;
    if (t.fingerId == primaryFinger_) {
        // Frees the pointer, but Press refuses a new primary touch while pointerUp_ is set, so one
        // frame never shows an up followed by a down.
        primaryFinger_ = -1;
        pointerUp_ = true;
        pointerPosition_ = position;
    }
    return true;
}

// False asks BeginFrame to offer the event again next frame; true means it was used or can be
// forgotten.
bool Input::Apply(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
        const Vec2 p = MousePixels(e.button.x, e.button.y);
        lastMouse_ = p;
        if (e.type == SDL_MOUSEBUTTONDOWN) return Press(kMouse, p);
        return Release(kMouse, p, TouchPhase::Ended);
    }
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
        const Vec2 p = MousePixels(e.motion.x, e.motion.y);
        lastMouse_ = p;
        MoveTouch(kMouse, p);
        // While a touch holds the pointer, only that touch moves it, so a stray mouse move cannot
        // pull it away from a finger.
        if (primaryFinger_ < 0) pointerPosition_ = p; // hovering
        return true;
    }
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
        // SDL reports flipped wheels with the signs reversed; this turns them back before the
        // frame's steps are summed.
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        scrollDelta_ += Vec2{e.wheel.preciseX, e.wheel.preciseY} * flip;
        return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // SDL gives finger positions as fractions of the window, so 0.5 across a screen 800 pixels
        // wide is 400.
        const Vec2 p{e.tfinger.x * screenSize_.x, e.tfinger.y * screenSize_.y};
        if (e.type == SDL_FINGERDOWN) return Press(e.tfinger.fingerId, p);
        if (e.type == SDL_FINGERUP) return Release(e.tfinger.fingerId, p, TouchPhase::Ended);
        MoveTouch(e.tfinger.fingerId, p);
        return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (e.key.repeat) return true;
        SDL_Scancode code = e.key.keysym.scancode;
        if (code == SDL_SCANCODE_AC_BACK) code = SDL_SCANCODE_ESCAPE; // a phone's back key
        // The code indexes keys_, so anything outside the table is dropped.
        if (code <= SDL_SCANCODE_UNKNOWN || code >= SDL_NUM_SCANCODES) return true;
        uint8_t& k = keys_[size_t(code)];
        const bool down = e.type == SDL_KEYDOWN;
        if (down == ((k & kHeld) != 0)) return true; // no change
        // A quick tap takes two frames: the key down sets kHeld and kDown, the key up is refused
        // here, and in the next frame, with kDown cleared, it sets kUp.
        if (k & (kDown | kUp)) return false;         // changed already this frame
        k = down ? uint8_t(kHeld | kDown) : kUp;
        return true;
    }
    case SDL_QUIT:
        engine_.Quit();
        return true;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            screenResized_ = true;
            // The event's size is multiplied by the pixel ratio: 800 by 600 at a ratio of 2 gives
            // a screen of 1600 by 1200.
            SetScreen(Vec2{float(e.window.data1), float(e.window.data2)} * pixelsPerPoint_, pixelsPerPoint_);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Checked for all touches before any is cancelled: if one has already changed this
            // frame, the whole event waits and none is touched.
            for (size_t i = 0; i < touches_.size(); ++i)
                if (!IsOver(touches_[i].phase) && live_[i].changed) return false;
            for (size_t i = 0; i < touches_.size(); ++i)
                if (!IsOver(touches_[i].phase))
                    Release(live_[i].source, touches_[i].position, TouchPhase::Canceled);
        }
        return true;
    default:
        return true;
    }
}

// --- Injection --------------------------------------------------------------------------------

void Input::InjectPointerMove(Vec2 screen) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    // Pixels are divided back into the units of SDL mouse events and rounded, so 101 pixels at a
    // ratio of 2 become 51.
    e.motion.x = int(std::lround(screen.x / pixelsPerPoint_));
    e.motion.y = int(std::lround(screen.y / pixelsPerPoint_));
    // Measured from the last mouse event applied, not the last one queued, as lastMouse_ changes
    // only in Apply.
    e.motion.xrel = int(std::lround((screen.x - lastMouse_.x) / pixelsPerPoint_));
    e.motion.yrel = int(std::lround((screen.y - lastMouse_.y) / pixelsPerPoint_));
    HandleEvent(e);
}

// The move and the press share the mouse's source, so if the move has to wait, the press waits
// behind it.
void Input::InjectPointerDown(Vec2 screen) {
    InjectPointerMove(screen); // a real mouse gets there before it clicks
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = int(std::lround(screen.x / pixelsPerPoint_));
    e.button.y = int(std::lround(screen.y / pixelsPerPoint_));
    HandleEvent(e);
}

void Input::InjectPointerUp(Vec2 screen) {
    // Carries the pointer to its final place first, so the touch gets this last step as an
    // ordinary move.
    InjectPointerMove(screen);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = int(std::lround(screen.x / pixelsPerPoint_));
    e.button.y = int(std::lround(screen.y / pixelsPerPoint_));
    HandleEvent(e);
}

namespace {
SDL_Event FingerEvent(Uint32 type, int64_t finger, Vec2 screen, Vec2 size) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    // The reverse of the scaling in Apply. A resize applied between the two moves the point in
    // proportion to the new size.
    e.tfinger.x = screen.x / size.x;
    e.tfinger.y = screen.y / size.y;
    e.tfinger.pressure = type == SDL_FINGERUP ? 0.0f : 1.0f;
    return e;
}
} // namespace

// The finger number becomes the touch's source, so it must not be -1, which stands for the mouse.
// It is not the fingerId that callers read, which Press assigns.
void Input::InjectTouchDown(int64_t finger, Vec2 screen) {
    HandleEvent(FingerEvent(SDL_FINGERDOWN, finger, screen, screenSize_));
}
void Input::InjectTouchMove(int64_t finger, Vec2 screen) {
    HandleEvent(FingerEvent(SDL_FINGERMOTION, finger, screen, screenSize_));
}
void Input::InjectTouchUp(int64_t finger, Vec2 screen) {
    HandleEvent(FingerEvent(SDL_FINGERUP, finger, screen, screenSize_));
}

// Takes effect at the next BeginFrame and, like a real focus loss, may wait there for touches that
// have just changed.
void Input::InjectFocusLost() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    HandleEvent(e);
}

// True means the name was known and the event is queued; GetKeyDown does not see it until
// BeginFrame has applied it.
bool Input::InjectKeyDown(std::string_view name) {
    const auto code = Lookup(name);
    if (!code) return false;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = *code;
    HandleEvent(e);
    return true;
}

// Releasing a key that is not down is accepted here and then ignored by Apply.
bool Input::InjectKeyUp(std::string_view name) {
    const auto code = Lookup(name);
    if (!code) return false;
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    e.key.keysym.scancode = *code;
    HandleEvent(e);
    return true;
}

// The engine is told to quit when BeginFrame applies the event, not during this call.
void Input::InjectQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    HandleEvent(e);
}

// Takes the size before the pixel ratio is applied, unlike the pointer and touch calls, whose
// positions are in pixels.
void Input::InjectResize(int width, int height) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = width;
    e.window.data2 = height;
    HandleEvent(e);
}

} // namespace eng
