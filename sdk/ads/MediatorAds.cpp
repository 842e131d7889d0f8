/*
 * Simulates an advert SDK with three advert slots, house adverts on screen and callbacks from its
 * own thread. Initialize sets a start time; BeginFrame completes the start and moves the slots
 * between loading, loaded and waiting as their times come. Show opens a loaded full-screen advert
 * and reloads its slot, or places the banner; CloseAdvert ends a full-screen advert. Results pass
 * through Fire into queue_, and Dispatch calls the listeners. queueMutex_ guards the queue and
 * stopping_, listenersMutex_ the listener table, and dispatchMutex_ is held while listeners run.
 */
#include "sdk/ads/MediatorAds.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

namespace mediator {
namespace {

constexpr const char* kSettingsResource = "Mediator/Settings";

/// The first object named `name` below `root`, depth first.
eng::SceneObject* FindNamed(eng::SceneObject& root, std::string_view name) {
    // A child's whole subtree is searched before its next sibling, and the root itself is not
    // tested. With duplicate names the first in that order wins.
    for (eng::Transform* child : root.transform().children()) {
        if (child->sceneObject().name() == name) return &child->sceneObject();
        if (eng::SceneObject* found = FindNamed(child->sceneObject(), name)) return found;
    }
    return nullptr;
}

// An empty result means an unknown name, which keeps it apart from the valid choice "none".
std::optional<Failure> FailureNamed(std::string_view name) {
    if (name == "none") return Failure::none;
    if (name == "init") return Failure::init;
    if (name == "load") return Failure::load;
    if (name == "show") return Failure::show;
    return std::nullopt;
}

// The whole text must be the number: "0.5" passes, "0.5s" and an empty text do not. from_chars
// also accepts "inf" and "nan", hence the test for a finite value.
bool ReadNumber(std::string_view text, double& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

/// One setting by name from text; false (and `error`) when the key or the value is wrong.
bool Apply(Settings& s, std::string_view key, std::string_view value, std::string& error) {
    double number = 0.0;
    // Both range helpers write the field only after the check, so a refused value leaves the old
    // one in place.
    auto number01 = [&](double& field) {
        if (!ReadNumber(value, number) || number < 0.0 || number > 1.0) {
            error = std::string(key) + " takes a number from 0 to 1, not '" + std::string(value) + "'";
            return false;
        }
        field = number;
        return true;
    };
    auto seconds = [&](double& field) {
        if (!ReadNumber(value, number) || number < 0.0 || number > 3600.0) {
            error = std::string(key) + " takes seconds from 0 to 3600, not '" + std::string(value) + "'";
            return false;
        }
        field = number;
        return true;
    };
    if (key == "fill") return number01(s.fill);
    if (key == "latency") return seconds(s.latency);
    if (key == "rewarded") return seconds(s.rewardedLength);
    if (key == "retry") return seconds(s.retryDelay);
    if (key == "seed") {
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), s.seed);
        if (ec == std::errc() && end == value.data() + value.size()) return true;
        error = "seed takes a whole non-negative number, not '" + std::string(value) + "'";
        return false;
    }
    if (key == "fail") {
        if (auto f = FailureNamed(value)) {
            s.fail = *f;
            return true;
        }
        error = "fail takes none, init, load or show, not '" + std::string(value) + "'";
        return false;
    }
    error = "unknown advert setting '" + std::string(key) + "' (fill, latency, fail, rewarded, retry, seed)";
    return false;
}

/// The settings of a JSON object over `base`; keys as in the text form ("rewarded" also as
/// "rewardedLength", "retry" as "retryDelay"), "kind" ignored.
std::optional<Settings> FromJson(const eng::Json& json, const Settings& base, std::string& error) {
    if (!json.is_object()) {
        error = "advert settings must be a JSON object";
        return std::nullopt;
    }
    // Works on a copy, so a wrong key halfway through leaves the base as it was.
    Settings s = base;
    for (const auto& [key, value] : json.items()) {
        if (key == "kind") continue;
        const std::string name = key == "rewardedLength" ? "rewarded" : key == "retryDelay" ? "retry" : key;
        // Numbers are turned back into text so that both forms share the checks in Apply; 0.5 and
        // "0.5" mean the same.
        const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        if (!Apply(s, name, text, error)) return std::nullopt;
    }
    return s;
}

// The shipped settings file is checked by validation like every other resource.
[[maybe_unused]] const bool kSettingsKind = [] {
    // Registration happens as a side effect of initialising the constant. The file is read over
    // built-in settings and the result dropped; only the error counts.
    eng::Assets::RegisterDataKind("mediatorSettings", [](const eng::Json& data, const std::string& file,
                                                         std::vector<std::string>& errors) {
        std::string error;
        if (!FromJson(data, Settings{}, error)) errors.push_back(file + ": " + error);
    });
    return true;
}();

} // namespace

std::optional<Settings> Settings::Parse(std::string_view text, const Settings& base, std::string& error) {
    Settings s = base;
    // Takes one pair per pass: "fill=0.5,latency=2" gives "fill=0.5" and leaves "latency=2". A
    // later pair overrides an earlier one with the same key. An empty text returns the base, and
    // one trailing comma is accepted, but an empty pair between commas is an error.
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view pair = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            error = "advert settings are key=value pairs, not '" + std::string(pair) + "'";
            return std::nullopt;
        }
        if (!Apply(s, pair.substr(0, equals), pair.substr(equals + 1), error)) return std::nullopt;
    }
    return s;
}

std::optional<Settings> Settings::Load(const std::filesystem::path& file, const Settings& base, std::string& error) {
    std::vector<std::string> errors;
    const std::optional<eng::Json> json = eng::ReadJsonFile(file, errors);
    if (!json) {
        error = errors.empty() ? "cannot read " + file.string() : errors.front();
        return std::nullopt;
    }
    auto s = FromJson(*json, base, error);
    // Problems inside the file get its name in front, as Apply knows only the key and value.
    if (!s) error = file.string() + ": " + error;
    return s;
}

Settings& Settings::Defaults() {
    // Read once, on first use. A missing resource leaves the built-in values without a message; a
    // faulty one leaves them too, but is logged.
    static Settings settings = [] {
        Settings s;
        std::string error;
        if (const auto file = eng::Assets::FindResource(kSettingsResource))
            if (auto loaded = Load(*file, s, error)) s = *loaded;
        if (!error.empty()) eng::Log::Error("[Mediator] " + error);
        return s;
    }();
    return settings;
}

bool Settings::Configure(std::string_view value, std::string& error) {
    // An equals sign marks the text as pairs, so a file path given here must not contain one.
    // Either form builds on the current defaults, so successive calls add up, and a failed call
    // changes nothing.
    std::optional<Settings> s = value.find('=') == std::string_view::npos
                                    ? Load(std::filesystem::path(std::string(value)), Defaults(), error)
                                    : Parse(value, Defaults(), error);
    if (!s) return false;
    Defaults() = *s;
    return true;
}

Ads::Ads(eng::Engine& engine, Settings settings)
    : engine_(engine), settings_(settings), random_(settings.seed) {
    thread_ = std::thread([this] { Dispatch(); });
    threadId_ = thread_.get_id();
}

Ads::~Ads() {
    {
        // The flag is set under the queue's lock; otherwise Dispatch could test it, miss the
        // notification and sleep on, and the join would never return.
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The thread uses this object's members, so it must have ended before they are destroyed.
    thread_.join();
}

Ads& Ads::Of(eng::Engine& engine) {
    // The engine owns the system, so later calls for the same engine find the one made on the
    // first call.
    if (auto* ads = engine.GetSystem<Ads>()) return *ads;
    return *static_cast<Ads*>(engine.AddSystem(std::make_unique<Ads>(engine)));
}

double Ads::Now() const { return engine_.time().realtime(); }

// Expects exactly one advert type; a combination of types finds no slot, so IsLoaded and CanShow
// answer false for it.
Ads::Slot* Ads::SlotOf(int adType) {
    switch (adType) {
    case INTERSTITIAL: return &interstitial_;
    case REWARDED_VIDEO: return &rewarded_;
    case BANNER: return &banner_;
    default: return nullptr;
    }
}

const Ads::Slot* Ads::SlotOf(int adType) const { return const_cast<Ads*>(this)->SlotOf(adType); }

void Ads::Initialize(const std::string& appKey, int adTypes) {
    // Only the first call counts. A failed start is not tried again either, because the state has
    // already left none.
    if (initState_ != InitState::none) return;
    appKey_ = appKey;
    adTypes_ = adTypes;
    initState_ = InitState::starting;
    // Nothing is reported here; BeginFrame fires the callback once the latency has passed.
    initAt_ = Now() + settings_.latency;
    MakeViews();
}

bool Ads::IsLoaded(int adType) const {
    const Slot* slot = SlotOf(adType);
    return slot && slot->state == LoadState::loaded;
}

bool Ads::CanShow(int adType, std::string_view placement) const {
    if (!IsLoaded(adType) || placement.empty()) return false;
    // A banner can share the screen with a full-screen advert, but two full-screen adverts cannot
    // be open together.
    return adType == BANNER || showing_ == Showing::nothing;
}

void Ads::StartLoad(Slot& slot) {
    slot.state = LoadState::loading;
    // In a loading slot this is when the result is due; in a waiting slot the same field holds the
    // time of the next try.
    slot.at = Now() + settings_.latency;
}

// False means that nothing was changed or started. True means the request was accepted; a failure
// to play is still reported as true here and arrives through the callback.
bool Ads::Show(int style) {
    if (style == STYLE_INTERSTITIAL || style == STYLE_REWARDED_VIDEO) {
        const bool rewarded = style == STYLE_REWARDED_VIDEO;
        Slot& slot = rewarded ? rewarded_ : interstitial_;
        if (slot.state != LoadState::loaded || showing_ != Showing::nothing) return false;
        StartLoad(slot); // the next advert loads while this one plays
        // The failure uses up the loaded advert as well, since its slot is already loading again,
        // but showing_ stays at nothing, so no close is expected.
        if (settings_.fail == Failure::show) {
            Fire(rewarded ? Callback::rewardedVideoShowFailed : Callback::interstitialShowFailed,
                 {{}, false, "the advert could not be played"});
            return true;
        }
        showing_ = rewarded ? Showing::rewarded : Showing::interstitial;
        rewardedEndsAt_ = Now() + settings_.rewardedLength;
        ShowView(rewarded ? rewardedView_.Get() : interstitialView_.Get(), true);
        // Sets the countdown at once, so the view does not open with the text of the last video.
        if (rewarded) UpdateRewardedView();
        return true;
    }
    if (style == BANNER_BOTTOM || style == BANNER_TOP || style == BANNER_LEFT || style == BANNER_RIGHT) {
        // Like a real banner it appears once it has loaded, if it is still wanted then.
        bannerStyle_ = style;
        PlaceBanner();
        return true;
    }
    return false;
}

void Ads::Hide(int adType) {
    // Tests a bit, so a combination that includes the banner works. Full-screen adverts are not
    // affected; they end through CloseAdvert.
    if (adType & BANNER) {
        // Zero means no banner is wanted. The slot stays loaded, so the next Show can bring it
        // back without a new load.
        bannerStyle_ = 0;
        PlaceBanner();
    }
}

bool Ads::bannerVisible() const {
    const eng::SceneObject* view = bannerView_.Get();
    return view && view->activeSelf();
}

double Ads::rewardedRemaining() const {
    return showing_ == Showing::rewarded ? std::max(0.0, rewardedEndsAt_ - Now()) : 0.0;
}

void Ads::CloseAdvert() {
    if (showing_ == Showing::interstitial) {
        ShowView(interstitialView_.Get(), false);
        showing_ = Showing::nothing;
        Fire(Callback::interstitialClosed, {});
    } else if (showing_ == Showing::rewarded) {
        // The reward depends on the moment of closing: a 5 s video opened at 100 s ends at 105, so
        // closing at 103 reports it unfinished. This is read before showing_ is reset.
        const bool finished = Now() >= rewardedEndsAt_;
        ShowView(rewardedView_.Get(), false);
        // Reset before the callback is queued, so a listener that leads to another Show does not
        // find this advert still open.
        showing_ = Showing::nothing;
        Fire(Callback::rewardedVideoClosed, {{}, finished, finished ? "" : "closed before the end"});
    }
}

void Ads::BeginFrame() {
    const double now = Now();
    if (initState_ == InitState::starting && now >= initAt_) {
        CallbackArgs args;
        // Both checks may add an error, and one is enough to fail the start. After a failure the
        // slots stay idle, so no advert ever loads.
        if (appKey_.empty()) args.errors.push_back("the application key is missing");
        if (settings_.fail == Failure::init) args.errors.push_back("the advert server did not accept the application");
        initState_ = args.errors.empty() ? InitState::ready : InitState::failed;
        if (initState_ == InitState::ready) {
            if (adTypes_ & INTERSTITIAL) StartLoad(interstitial_);
            if (adTypes_ & REWARDED_VIDEO) StartLoad(rewarded_);
            if (adTypes_ & BANNER) StartLoad(banner_);
        }
        Fire(Callback::initialized, std::move(args));
    }
    for (Slot* slot : {&interstitial_, &rewarded_, &banner_}) {
        // A loaded slot has no deadline and keeps its advert until Show takes it; an idle one has
        // not been asked to load.
        if (slot->state == LoadState::idle || slot->state == LoadState::loaded || now < slot->at) continue;
        // A retry goes through the full latency again. With a latency of 1 s and a retry delay of
        // 5 s, a load that fails at 10 s restarts at 15 and has its result at 16, or on the first
        // frame after.
        if (slot->state == LoadState::waiting) {
            StartLoad(*slot);
            continue;
        }
        // Drawn even when loads are set to fail, so that setting does not shift the random
        // sequence. With a fill of 0.8 a draw of 0.5 loads and one of 0.9 waits; a fill of 0 never
        // loads.
        const double draw = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
        if (settings_.fail != Failure::load && draw < settings_.fill) {
            slot->state = LoadState::loaded;
        } else {
            slot->state = LoadState::waiting;
            slot->at = now + settings_.retryDelay;
        }
        // A banner asked for before it had loaded appears here.
        if (slot == &banner_) PlaceBanner();
    }
    if (showing_ == Showing::rewarded) UpdateRewardedView();
}

// --- The SDK's thread ------------------------------------------------------------------------------

int Ads::Subscribe(Callback callback, Listener listener) {
    std::lock_guard lock(listenersMutex_);
    const int id = nextListener_++;
    listeners_[id] = {callback, std::move(listener)};
    return id;
}

void Ads::Unsubscribe(int id) {
    // Off the SDK's thread, wait for a listener that may be running there to return.
    std::unique_lock<std::mutex> running;
    // On the SDK's thread Dispatch already holds this mutex, so a listener that unsubscribes would
    // deadlock by taking it again. Elsewhere the lock ensures that the listener is not running
    // once this returns. Both functions take dispatchMutex_ before listenersMutex_; keep that
    // order.
    if (std::this_thread::get_id() != threadId_) running = std::unique_lock(dispatchMutex_);
    std::lock_guard lock(listenersMutex_);
    listeners_.erase(id);
}

void Ads::Fire(Callback callback, CallbackArgs args) {
    {
        std::lock_guard lock(queueMutex_);
        // The ticket is taken as the callback is queued, so the main thread's expectation covers
        // the time in the queue too.
        queue_.push_back({callback, std::move(args), engine_.mainThread().Expect()});
    }
    wake_.notify_one();
}

void Ads::Dispatch() {
    for (;;) {
        Pending next;
        {
            std::unique_lock lock(queueMutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Stopping wins over a filled queue: callbacks still waiting are dropped.
            if (stopping_) return;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        std::lock_guard running(dispatchMutex_);
        // The matching listeners are copied and called without listenersMutex_, so a listener may
        // subscribe or unsubscribe. One removed by an earlier listener of the same round still
        // gets this call.
        std::vector<Listener> calls;
        {
            std::lock_guard lock(listenersMutex_);
            for (const auto& [id, entry] : listeners_)
                if (entry.first == next.callback) calls.push_back(entry.second);
        }
        for (const Listener& call : calls) call(next.args);
        // The ticket goes only now, so a lockstep frame starts after whatever the listeners posted.
    }
}

// --- The house adverts on screen -------------------------------------------------------------------

eng::SceneObject* Ads::MakeView(const char* path) {
    eng::SceneObject* source = eng::Resources::Load(path);
    if (!source) return nullptr;
    eng::SceneObject* view = engine_.Instantiate(*source);
    // The view outlives scene changes because it is made only once, in Initialize, and kept hidden
    // between adverts.
    view->SetSurvivesSceneLoads();
    view->SetActive(false);
    if (eng::SceneObject* close = FindNamed(*view, "AdCloseButton"))
        if (auto* button = close->GetComponent<eng::Button>())
            button->onClick.AddListener([this] { CloseAdvert(); });
    return view;
}

void Ads::MakeViews() {
    interstitialView_ = MakeView(kInterstitialView);
    rewardedView_ = MakeView(kRewardedView);
    bannerView_ = MakeView(kBannerView);
    if (eng::SceneObject* view = rewardedView_.Get()) {
        if (eng::SceneObject* o = FindNamed(*view, "Countdown")) countdownText_ = o->GetComponent<eng::Text>();
        if (eng::SceneObject* o = FindNamed(*view, "Fill")) countdownBar_ = o->GetComponent<eng::Image>();
    }
}

void Ads::ShowView(eng::SceneObject* view, bool show) {
    // A view whose template did not load is null; the advert then runs its course with nothing on
    // screen.
    if (view) view->SetActive(show);
}

void Ads::PlaceBanner() {
    eng::SceneObject* view = bannerView_.Get();
    if (!view) return;
    // Both conditions change at different times, so Show, Hide and BeginFrame each call this after
    // changing one of them.
    const bool show = bannerStyle_ != 0 && banner_.state == LoadState::loaded;
    if (show) {
        // The strip along the edge the style names; the canvas is 1920x1080 units.
        if (eng::SceneObject* strip = FindNamed(*view, "Strip")) {
            eng::UIRect* rect = &eng::UIRect::Of(*strip);
            const bool vertical = bannerStyle_ == BANNER_LEFT || bannerStyle_ == BANNER_RIGHT;
            const float x = bannerStyle_ == BANNER_LEFT ? 0.0f : bannerStyle_ == BANNER_RIGHT ? 1.0f : 0.5f;
            const float y = bannerStyle_ == BANNER_BOTTOM ? 0.0f : bannerStyle_ == BANNER_TOP ? 1.0f : 0.5f;
            // With equal anchors and pivot and no offset the strip lies flush with its edge. For
            // BANNER_TOP, x is 0.5 and y is 1: centred along the top, 900 by 60 units.
            rect->anchorMinX = rect->anchorMaxX = rect->pivotX = x;
            rect->anchorMinY = rect->anchorMaxY = rect->pivotY = y;
            rect->anchoredPositionX = rect->anchoredPositionY = 0.0f;
            // Low enough to pass under the game's bottom row of buttons.
            rect->sizeDeltaX = vertical ? 120.0f : 900.0f;
            rect->sizeDeltaY = vertical ? 600.0f : 60.0f;
        }
    }
    view->SetActive(show);
}

void Ads::UpdateRewardedView() {
    const double left = rewardedRemaining();
    // Rounded up, so 4.2 s left reads as 5 and the count does not show 0 before the reward is
    // earned.
    if (eng::Text* text = countdownText_.Get())
        text->text = left > 0.0 ? "Reward in " + std::to_string(int(std::ceil(left))) + " s"
                                : "Reward earned: close the video to collect it";
    // The bar fills as time passes: 2.5 s left of 10 gives 0.75. A video of zero length counts as
    // full, which avoids dividing by zero.
    if (eng::Image* bar = countdownBar_.Get())
        bar->fillAmount = settings_.rewardedLength > 0.0 ? float(1.0 - left / settings_.rewardedLength) : 1.0f;
}

} // namespace mediator
