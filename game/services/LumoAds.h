#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Reflection.h"
#include "engine/core/Task.h"
#include "game/services/ILog.h"
#include "game/services/Node.h"

namespace Lumo::Ads::Core {

/// What a caller asks to be shown.
struct AdShowRequest {
    std::string AdType;              // one of the ad type names of LumoAds
    std::string Placement = "default";
};

/// Whether an advert can be shown now; an empty message means it can.
struct AdReadyResponse {
    std::string Message;
    AdReadyResponse() = default;
    explicit AdReadyResponse(std::string message) : Message(std::move(message)) {}
    bool IsReady() const { return Message.empty(); }
};

enum class AdShowResponseType : int { NotSupported = -3, AdIsNotReady = -2, Error = -1, None = 0, Success = 1 };
enum class AdNetworkState : int { Error = -1, None = 0, Ready = 1 };

/// How a show ended.
struct AdShowResponse {
    AdShowResponseType Type = AdShowResponseType::None;
    AdShowResponse() = default;
    explicit AdShowResponse(AdShowResponseType type) : Type(type) {}
};

/// Event parameters: a null value stands for an absent one.
using AnalyticsParameters = std::map<std::string, eng::Json>;

/// Where the ad core reports what went wrong (the analytics bridge).
class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    virtual void SendEvent(const std::string& eventName, const AnalyticsParameters& parameters) = 0;
};

/// The ad types the application uses, read from the configuration.
struct AdsConfig {
    std::vector<std::string> AdTypes;
};

/// One ad network adapter over an outside SDK. Its tasks may complete on another thread; the core
/// continues on the main thread.
class IAdNetwork {
public:
    virtual ~IAdNetwork() = default;
    virtual std::string Id() const = 0;
    /// `analytics` outlives the adapter; `log` carries the adapter's prefix.
    virtual eng::Task<void> Init(IAnalytics* analytics, std::shared_ptr<Lumo::Core::ILog> log, const AdsConfig& adsConfig,
                                 const Lumo::Core::Node::NodeType& config) = 0;
    virtual eng::Task<AdShowResponse> ShowAd(AdShowRequest request) = 0;
    virtual eng::Task<AdReadyResponse> IsReady(AdShowRequest request) = 0;
    virtual eng::Task<AdShowResponse> EnableBanner(bool enable) = 0;
};

/// The adapters the program holds: each registers a factory once, at start-up, so that the core finds
/// its adapter without naming it.
class AdNetworkRegistry {
public:
    using Factory = std::function<std::unique_ptr<IAdNetwork>()>;
    static std::vector<Factory>& Factories();
    static bool Register(Factory factory);
};

/// The in-house ad mediation core: reads the ad configuration, initialises the one adapter with its
/// section, and turns a request to show an advert into a readiness check and a show, reporting adverts
/// that were not ready to analytics. Every call continues on the main thread.
class LumoAds {
public:
    static constexpr const char* Interstitial = "Interstitial";
    static constexpr const char* Rewarded = "Rewarded";
    static constexpr const char* Banner = "Banner";
    static constexpr const char* Mrec = "Mrec";
    static constexpr const char* AppOpen = "AppOpen";

    /// `factories`: where the adapter is looked for (every registered adapter unless given).
    explicit LumoAds(std::vector<AdNetworkRegistry::Factory> factories = AdNetworkRegistry::Factories());
    ~LumoAds();
    LumoAds(const LumoAds&) = delete;
    LumoAds& operator=(const LumoAds&) = delete;

    eng::Task<void> Init(IAnalytics* analytics, Lumo::Core::Node::NodeType config);
    eng::Task<AdShowResponse> Show(std::string type, std::string placement);
    eng::Task<void> EnableBanner(bool enable);
    void ReadAdsConfig(const Lumo::Core::Node::NodeType& node);
    void FindAdNetwork();

    IAnalytics* _analytics = nullptr;
    Lumo::Core::Node::NodeType _config;
    std::unique_ptr<IAdNetwork> _adNetwork;
    std::shared_ptr<Lumo::Core::ILog> _log;
    AdsConfig _adsConfig;

private:
    std::vector<AdNetworkRegistry::Factory> factories_;
    /// Read by the core's waiting calls when they continue: gone means the core went while they waited.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace Lumo::Ads::Core

template <> struct eng::EnumNames<Lumo::Ads::Core::AdShowResponseType> {
    using T = Lumo::Ads::Core::AdShowResponseType;
    static constexpr std::array<std::pair<T, const char*>, 5> entries{{
        {T::NotSupported, "NotSupported"},
        {T::AdIsNotReady, "AdIsNotReady"},
        {T::Error, "Error"},
        {T::None, "None"},
        {T::Success, "Success"},
    }};
};
