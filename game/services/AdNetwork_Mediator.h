#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "game/services/LumoAds.h"

namespace mediator {
class Ads;
}

namespace Lumo::Ads::MediatorNetwork {

using namespace Lumo::Ads::Core;

/// The adapter over the Mediator ad SDK. It initialises the SDK with the application key and the
/// enabled ad types, answers readiness from the SDK's loaded and can-show queries, shows interstitials
/// and rewarded videos and waits for the SDK's closed or failed callback, and shows or hides the
/// banner. The SDK calls back on its own thread: the table of pending shows is guarded by a lock and
/// every show continues on the main thread.
class AdNetwork_Mediator final : public IAdNetwork {
public:
    static constexpr const char* kId = "Mediator";

    struct AdShowCallbackData {
        bool Success = false;
        std::string Args; // carried into log lines only
    };

    AdNetwork_Mediator();
    ~AdNetwork_Mediator() override;

    std::string Id() const override { return kId; }
    eng::Task<void> Init(IAnalytics* analytics, std::shared_ptr<Lumo::Core::ILog> log, const AdsConfig& adsConfig,
                         const Lumo::Core::Node::NodeType& config) override;
    eng::Task<AdShowResponse> ShowAd(AdShowRequest request) override;
    eng::Task<AdReadyResponse> IsReady(AdShowRequest request) override;
    eng::Task<AdShowResponse> EnableBanner(bool enable) override;

    /// A new pending show completion for `adType`.
    eng::TaskCompletionSource<AdShowCallbackData> RegisterAdCallback(const std::string& adType);
    /// Completes every pending show of `adType` with `data` (called from the SDK's thread).
    void ExecuteAdCallbacks(const std::string& adType, const AdShowCallbackData& data);
    eng::Task<void> Dispose() { return eng::Task<void>::FromResult({}); }
    void Tick() {}
    void OnAppPause(bool pause) { (void)pause; }

    AdNetworkState State() const { return state_.load(); }
    /// Pending show completions for `adType`, for tests.
    size_t PendingCount(const std::string& adType);
    /// The SDK mask the ad types were turned into.
    int AdTypeMask() const { return mask_; }

    std::shared_ptr<Lumo::Core::ILog> _log;
    IAnalytics* _analytics = nullptr;
    Lumo::Core::Node::NodeType _configs;

    /// The SDK flag of an ad type name, 0 for none (AppOpen, unknown or empty names).
    static int AdTypeFlag(const std::string& adType);
    /// The SDK show style of a name, 0 for none.
    static int ShowStyle(const std::string& name);

private:
    void Unsubscribe();

    std::atomic<AdNetworkState> state_{AdNetworkState::None};
    int mask_ = 0;
    mediator::Ads* sdk_ = nullptr;
    std::vector<int> subscriptions_;
    int initSubscription_ = 0;
    eng::TaskCompletionSource<void> initialized_;
    std::mutex _callbackTCSLock;
    std::map<std::string, std::vector<eng::TaskCompletionSource<AdShowCallbackData>>> _callbackTCS;
};

} // namespace Lumo::Ads::MediatorNetwork
