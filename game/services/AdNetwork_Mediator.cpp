/*
 * Adapts the mediator SDK to the ad core: awaited requests become SDK calls, and SDK callbacks end
 * the waits. Init must run first; it gathers the ad types into a mask, subscribes to events and
 * waits until the SDK reports back. ShowAd files a completion source under the ad type, asks for
 * the show and sleeps until ExecuteAdCallbacks completes the sources of that type. The table of
 * sources is shared with the SDK's callback thread, so each access takes the lock.
 */
#include "game/services/AdNetwork_Mediator.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "sdk/ads/MediatorAds.h"

namespace Lumo::Ads::MediatorNetwork {
namespace {

using Lumo::Core::NodeExtensions;

[[maybe_unused]] const bool kRegistered =
    AdNetworkRegistry::Register([] { return std::unique_ptr<IAdNetwork>(std::make_unique<AdNetwork_Mediator>()); });

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
    return out;
}

} // namespace

// Init combines these flags into the mask and IsReady queries with them; 0 means the name has no
// flag here.
int AdNetwork_Mediator::AdTypeFlag(const std::string& adType) {
    if (adType == LumoAds::Interstitial) return mediator::INTERSTITIAL;
    if (adType == LumoAds::Banner) return mediator::BANNER;
    if (adType == LumoAds::Rewarded) return mediator::REWARDED_VIDEO;
    if (adType == LumoAds::Mrec) return mediator::MREC;
    return 0;
}

// Serves two kinds of name: ShowAd passes an ad type, EnableBanner the configured banner style.
// The match is case-sensitive, and 0 means no style fits.
int AdNetwork_Mediator::ShowStyle(const std::string& name) {
    if (name == "Interstitial") return mediator::STYLE_INTERSTITIAL;
    if (name == "BannerBottom") return mediator::BANNER_BOTTOM;
    if (name == "BannerTop") return mediator::BANNER_TOP;
    if (name == "BannerLeft") return mediator::BANNER_LEFT;
    if (name == "BannerRight") return mediator::BANNER_RIGHT;
    if (name == "Rewarded") return mediator::STYLE_REWARDED_VIDEO;
    return 0;
}

AdNetwork_Mediator::AdNetwork_Mediator() = default;

AdNetwork_Mediator::~AdNetwork_Mediator() {
    // Once unsubscribed no callback of the SDK's thread can reach this adapter; shows still pending
    // are abandoned with their completions below.
    Unsubscribe();
}

void AdNetwork_Mediator::Unsubscribe() {
    // A null pointer means Init never got as far as subscribing, so there is nothing to cancel.
    if (!sdk_) return;
    if (initSubscription_) sdk_->Unsubscribe(initSubscription_);
    for (int id : subscriptions_) sdk_->Unsubscribe(id);
    subscriptions_.clear();
    initSubscription_ = 0;
}

eng::Task<void> AdNetwork_Mediator::Init(IAnalytics* analytics, std::shared_ptr<Lumo::Core::ILog> log,
                                         const AdsConfig& adsConfig, const Lumo::Core::Node::NodeType& config) {
    _log = std::move(log);
    _analytics = analytics;
    _configs = config;
    {
        std::lock_guard lock(_callbackTCSLock);
        _callbackTCS.clear();
    }
    for (const std::string& name : adsConfig.AdTypes) {
        if (name.empty()) continue;
        if (name == LumoAds::AppOpen) {
            _log->Error("AppOpen ad type is not supported!");
            continue;
        }
        const int flag = AdTypeFlag(name);
        if (!flag) {
            _log->Error("Unknown ad type '" + name + "'!");
            continue;
        }
        // Flags add up: a list of interstitial and banner gives INTERSTITIAL | BANNER. A name
        // skipped above does not stop the rest.
        mask_ |= flag;
        _log->Info("Adding ad type '" + name + "'");
    }
    const std::string appKey = NodeExtensions::GetString(_configs, "AppId");
    if (appKey.empty()) _log->Error("Application key (\"AppId\") is missing from the config!");

    sdk_ = &mediator::Ads::Of(eng::Engine::Current());
    eng::Task<void> done = initialized_.task();
    // Subscribed before Initialize is called below, so an answer that comes during that call is
    // not missed. The handler cancels its own subscription when it runs.
    initSubscription_ = sdk_->Subscribe(mediator::Callback::initialized, [this](const mediator::CallbackArgs& args) {
        sdk_->Unsubscribe(initSubscription_);
        if (!args.errors.empty()) {
            state_ = AdNetworkState::Error;
            _log->Error("Initialized with errors:\n" + Join(args.errors));
        } else {
            state_ = AdNetworkState::Ready;
            _log->Info("Initialized successsfully!");
        }
        // Completed on errors too, so Init finishes either way and only state_ tells the outcomes
        // apart.
        initialized_.TrySetResult();
    });
    // Ties an event to an ad type and a default outcome. The inner lambda copies both, because it
    // outlives this call of the helper.
    auto on = [this](mediator::Callback callback, std::string adType, bool success) {
        subscriptions_.push_back(sdk_->Subscribe(callback, [this, adType, success](const mediator::CallbackArgs& args) {
            AdShowCallbackData data{success, args.reason};
            // A rewarded video pays only when it ran to its end: closing it early is no success.
            if (adType == LumoAds::Rewarded && success) data.Success = args.finished;
            ExecuteAdCallbacks(adType, data);
        }));
    };
    on(mediator::Callback::interstitialClosed, LumoAds::Interstitial, true);
    on(mediator::Callback::interstitialShowFailed, LumoAds::Interstitial, false);
    on(mediator::Callback::rewardedVideoClosed, LumoAds::Rewarded, true);
    on(mediator::Callback::rewardedVideoShowFailed, LumoAds::Rewarded, false);
    // An MREC counts as done once it is shown, whereas the two types above wait for closing.
    // Banners have no entry, since EnableBanner awaits no callback.
    on(mediator::Callback::mrecShown, LumoAds::Mrec, true);
    on(mediator::Callback::mrecShowFailed, LumoAds::Mrec, false);
    sdk_->SetSmartBanners(false);
    sdk_->SetTabletBanners(false);
    sdk_->Initialize(appKey, mask_);
    co_await done;
}

// The message names the first check that fails. Before Init the SDK pointer is null, and a known
// type reads as not loaded.
eng::Task<AdReadyResponse> AdNetwork_Mediator::IsReady(AdShowRequest request) {
    const int flag = AdTypeFlag(request.AdType);
    if (!flag) co_return AdReadyResponse("Ad type '" + request.AdType + "' is not supported!");
    if (!sdk_ || !sdk_->IsLoaded(flag)) co_return AdReadyResponse("Ad type '" + request.AdType + "' is not loaded!");
    if (!sdk_->CanShow(flag, request.Placement))
        co_return AdReadyResponse("Ad type '" + request.AdType + "' - can't show now with placement '" +
                                  request.Placement + "'");
    co_return AdReadyResponse();
}

eng::Task<AdShowResponse> AdNetwork_Mediator::ShowAd(AdShowRequest request) {
    const int style = ShowStyle(request.AdType);
    if (!style) {
        _log->Error("Unknown show style '" + request.AdType + "'!");
        co_return AdShowResponse(AdShowResponseType::NotSupported);
    }
    // Only the table of pending shows keeps the source: a copy held here, in the waiting frame, would
    // keep the task alive after the table is dropped, and the frame with it.
    eng::Task<AdShowCallbackData> closed = RegisterAdCallback(request.AdType).task();
    // The source is already in the table, so a callback fired from within Show finds it. A refusal
    // completes it by the same route, and the wait below then ends without an SDK event.
    if (!sdk_ || !sdk_->Show(style)) ExecuteAdCallbacks(request.AdType, {false, "the SDK refused to show it"});
    const AdShowCallbackData data = co_await closed;
    // The completion may come from the SDK's thread, so execution is moved to the main one before
    // the caller gets its answer.
    co_await eng::SwitchToMainThread{};
    co_return AdShowResponse(data.Success ? AdShowResponseType::Success : AdShowResponseType::Error);
}

eng::Task<AdShowResponse> AdNetwork_Mediator::EnableBanner(bool enable) {
    if (!sdk_) co_return AdShowResponse(AdShowResponseType::Error);
    // Hiding needs no style, so it works even when the configuration names none.
    if (!enable) {
        sdk_->Hide(mediator::BANNER);
        co_return AdShowResponse(AdShowResponseType::Success);
    }
    const std::string styleName = NodeExtensions::GetString(_configs, "BannerStyle");
    if (styleName.empty()) {
        _log->Error("Banner style is not specified in config!");
        co_return AdShowResponse(AdShowResponseType::Error);
    }
    const int style = ShowStyle(styleName);
    if (!style) {
        _log->Error("Unknown show style '" + styleName + "'!");
        co_return AdShowResponse(AdShowResponseType::Error);
    }
    sdk_->Show(style);
    co_return AdShowResponse(AdShowResponseType::Success);
}

// Returns a copy that shares its state with the one in the table, so the caller's task ends when
// the stored source is completed.
eng::TaskCompletionSource<AdNetwork_Mediator::AdShowCallbackData>
AdNetwork_Mediator::RegisterAdCallback(const std::string& adType) {
    std::lock_guard lock(_callbackTCSLock);
    eng::TaskCompletionSource<AdShowCallbackData> source;
    _callbackTCS[adType].push_back(source);
    return source;
}

void AdNetwork_Mediator::ExecuteAdCallbacks(const std::string& adType, const AdShowCallbackData& data) {
    std::lock_guard lock(_callbackTCSLock);
    const auto it = _callbackTCS.find(adType);
    // No entry means no show of this type was registered since Init; a type whose shows have ended
    // keeps an empty list and passes quietly.
    if (it == _callbackTCS.end()) {
        _log->Error(std::string("No pending ad callback found! ") + "(AdType: " + adType +
                    ", AdShowCallbackData: success=" + (data.Success ? "True" : "False") + ", args=" + data.Args + ")");
        return;
    }
    // Completed inside the lock: a show registered meanwhile waits for the next callback.
    for (auto& source : it->second) source.TrySetResult(data);
    it->second.clear();
}

// Two waiting shows of one type give 2, and 0 once an event for that type has completed them.
size_t AdNetwork_Mediator::PendingCount(const std::string& adType) {
    std::lock_guard lock(_callbackTCSLock);
    const auto it = _callbackTCS.find(adType);
    return it == _callbackTCS.end() ? 0 : it->second.size();
}

} // namespace Lumo::Ads::MediatorNetwork
