#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"

namespace eng {
class SceneObject;
class Text;
class Image;
} // namespace eng

/// The ad SDK the game's adapter wraps: house adverts drawn by the engine (a full-screen interstitial
/// with a close button, a rewarded video with a countdown, a banner strip), with a fill rate, a
/// latency and failures that settings can set, and callbacks delivered on a thread of its own.
namespace mediator {

/// Ad types, OR-ed into the mask given at initialisation.
enum AdType : int { INTERSTITIAL = 1, BANNER = 2, REWARDED_VIDEO = 4, MREC = 8 };

/// What Show puts on the screen, and where.
enum ShowStyle : int {
    STYLE_INTERSTITIAL = 1,
    BANNER_BOTTOM = 2,
    BANNER_TOP = 4,
    BANNER_LEFT = 8,
    BANNER_RIGHT = 16,
    STYLE_REWARDED_VIDEO = 32,
};

/// A failure the settings can ask for.
enum class Failure { none, init, load, show };

/// How the house adverts behave. The shipped file "Mediator/Settings" gives the defaults; the command
/// line (`--ads fill=0.5,latency=0.3,fail=show`) changes them for a run.
struct Settings {
    double fill = 1.0;           // chance, 0-1, that a load finds an advert
    double latency = 0.3;        // s of real time an initialisation or a load takes
    Failure fail = Failure::none;
    double rewardedLength = 5.0; // s of real time before a rewarded video has earned its reward
    double retryDelay = 2.0;     // s before a load that found nothing is tried again
    uint64_t seed = 1;           // of the fill draws, so that a run repeats

    /// "key=value" pairs separated by commas applied over `base`; keys fill, latency, fail
    /// (none|init|load|show), rewarded, retry, seed. Nothing (and `error`) on a mistake.
    static std::optional<Settings> Parse(std::string_view text, const Settings& base, std::string& error);
    /// A settings file (JSON with the same keys) applied over `base`.
    static std::optional<Settings> Load(const std::filesystem::path& file, const Settings& base, std::string& error);
    /// The process's settings: the shipped file on first use, then whatever Configure gave.
    static Settings& Defaults();
    /// `--ads VALUE`: a settings file when it names one, else key=value pairs.
    static bool Configure(std::string_view value, std::string& error);
};

enum class Callback {
    initialized,
    interstitialClosed,
    interstitialShowFailed,
    rewardedVideoClosed,
    rewardedVideoShowFailed,
    mrecShown,
    mrecShowFailed,
};

struct CallbackArgs {
    std::vector<std::string> errors; // initialized: what went wrong, empty on success
    bool finished = false;           // rewardedVideoClosed: the video ran to its end
    std::string reason;              // show failures
};
using Listener = std::function<void(const CallbackArgs&)>;

/// The SDK, one per engine. Every call is made on the main thread; listeners are called on the
/// SDK's own thread. A lockstep engine gets each callback's consequences at the same frame every run.
class Ads final : public eng::EngineSystem {
public:
    enum class Showing { nothing, interstitial, rewarded };

    explicit Ads(eng::Engine& engine, Settings settings = Settings::Defaults());
    ~Ads() override;
    Ads(const Ads&) = delete;
    Ads& operator=(const Ads&) = delete;

    static Ads& Of(eng::Engine& engine);

    void Initialize(const std::string& appKey, int adTypes);
    bool IsInitialized() const { return initState_ == InitState::ready; }
    bool IsLoaded(int adType) const;
    bool CanShow(int adType, std::string_view placement) const;
    /// Shows an advert in `style`; false when it cannot be shown now (nothing loaded, another on screen).
    bool Show(int style);
    /// Hides the banner (BANNER); full-screen adverts close only through their button.
    void Hide(int adType);
    void SetSmartBanners(bool on) { smartBanners_ = on; }
    void SetTabletBanners(bool on) { tabletBanners_ = on; }

    /// Adds a listener; returns its id.
    int Subscribe(Callback callback, Listener listener);
    /// Removes a listener. Once this returns it is never called again: a call running on the SDK's
    /// thread is waited for (unless it is the caller itself).
    void Unsubscribe(int id);

    const Settings& settings() const { return settings_; }
    Showing showing() const { return showing_; }
    bool bannerVisible() const;
    /// The style the banner was last asked for (0 once hidden).
    int bannerStyle() const { return bannerStyle_; }
    /// s of real time the rewarded video on screen still has to run (0 once earned).
    double rewardedRemaining() const;
    /// What the close button of the advert on screen does.
    void CloseAdvert();

    void BeginFrame() override;

    static constexpr const char* kInterstitialView = "Mediator/Interstitial";
    static constexpr const char* kRewardedView = "Mediator/Rewarded";
    static constexpr const char* kBannerView = "Mediator/Banner";

private:
    enum class InitState { none, starting, ready, failed };
    enum class LoadState { idle, loading, loaded, waiting };
    struct Slot {
        LoadState state = LoadState::idle;
        double at = 0.0; // s of real time the load ends or is tried again
    };
    struct Pending {
        Callback callback;
        CallbackArgs args;
        eng::MainThreadQueue::Ticket ticket;
    };

    double Now() const;
    Slot* SlotOf(int adType);
    const Slot* SlotOf(int adType) const;
    void StartLoad(Slot& slot);
    void Fire(Callback callback, CallbackArgs args);
    void Dispatch();
    void MakeViews();
    eng::SceneObject* MakeView(const char* path);
    void ShowView(eng::SceneObject* view, bool show);
    void PlaceBanner();
    void UpdateRewardedView();

    eng::Engine& engine_;
    Settings settings_;
    std::mt19937_64 random_;
    InitState initState_ = InitState::none;
    double initAt_ = 0.0;
    std::string appKey_;
    int adTypes_ = 0;
    Slot interstitial_, rewarded_, banner_;
    Showing showing_ = Showing::nothing;
    double rewardedEndsAt_ = 0.0; // s of real time
    int bannerStyle_ = 0;         // the style the banner was asked for; 0: hidden
    bool smartBanners_ = true;
    bool tabletBanners_ = true;

    eng::Ref<eng::SceneObject> interstitialView_, rewardedView_, bannerView_;
    eng::Ref<eng::Text> countdownText_;
    eng::Ref<eng::Image> countdownBar_;

    // Listeners and the SDK's own thread.
    std::mutex listenersMutex_;
    std::map<int, std::pair<Callback, Listener>> listeners_;
    int nextListener_ = 1;
    std::mutex dispatchMutex_; // held while listeners run
    std::mutex queueMutex_;
    std::condition_variable wake_;
    std::deque<Pending> queue_;
    bool stopping_ = false;
    std::thread::id threadId_;
    std::thread thread_;
};

} // namespace mediator
