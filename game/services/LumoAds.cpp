/*
 * Picks one ad adapter from the registered factories, gives it its configuration section, and
 * passes show and banner requests on to it. Init comes first: it fills _adNetwork, without which
 * Show answers Error and EnableBanner does nothing. Init and Show test a weak reference to alive_
 * before they touch members again after a wait, as the core may be destroyed meanwhile.
 */
#include "game/services/LumoAds.h"

#include <stdexcept>

#include "game/services/EngineLogger.h"

namespace Lumo::Ads::Core {

using Lumo::Core::EngineLogger;
using Lumo::Core::Node;
using Lumo::Core::NodeExtensions;

std::vector<AdNetworkRegistry::Factory>& AdNetworkRegistry::Factories() {
    // A function-local static is built on first use, so factories registered by static
    // initialisers in other source files find the list ready, whatever order those run in.
    static std::vector<Factory> factories;
    return factories;
}

// Returns true so that the call can initialise a variable, which lets registration run at
// start-up.
bool AdNetworkRegistry::Register(Factory factory) {
    Factories().push_back(std::move(factory));
    return true;
}

LumoAds::LumoAds(std::vector<AdNetworkRegistry::Factory> factories)
    : _log(std::make_shared<EngineLogger>("LumoAds")), factories_(std::move(factories)) {}

LumoAds::~LumoAds() = default;

eng::Task<void> LumoAds::Init(IAnalytics* analytics, Node::NodeType config) {
    _log = std::make_shared<EngineLogger>("LumoAds");
    _analytics = analytics;
    _config = std::move(config);
    _log->Info("Initializing...");
    ReadAdsConfig(_config);
    FindAdNetwork();
    if (!_adNetwork) co_return;

    Node::NodeType section;
    bool found = false;
    const Node::NodeType networks = NodeExtensions::GetList(_config, "AdNetworks");
    for (size_t i = 0; i < networks.size(); ++i) {
        const Node::NodeType candidate = NodeExtensions::GetNode(networks, int(i));
        if (NodeExtensions::GetString(candidate, "Id") == _adNetwork->Id()) {
            section = candidate; // the last section for the adapter wins
            found = true;
        }
    }
    // A missing section is logged but does not stop the start: the adapter still gets a fresh node
    // as its configuration.
    if (!found) {
        _log->Error("AdNetwork '" + _adNetwork->Id() + "' config is not found!");
        section = Node::New();
    }
    const std::weak_ptr<bool> alive = alive_;
    eng::Task<void> adapterInit =
        _adNetwork->Init(analytics, std::make_shared<EngineLogger>(_adNetwork->Id()), _adsConfig, section);
    co_await adapterInit;
    if (alive.expired()) co_return;
    _log->Info("Initialized!");
}

void LumoAds::ReadAdsConfig(const Node::NodeType& node) {
    _adsConfig = AdsConfig{};
    for (const Node::NodeType& entry : NodeExtensions::GetList(node, "AdTypes"))
        if (entry.is_string()) _adsConfig.AdTypes.push_back(entry.get<std::string>());
}

void LumoAds::FindAdNetwork() {
    _adNetwork.reset();
    // The first factory that yields an adapter wins; empty factories and null results are passed
    // over.
    for (const AdNetworkRegistry::Factory& make : factories_)
        if (make && (_adNetwork = make())) break;
    if (!_adNetwork) {
        _log->Error("No AdNetwork found! (is specific AdNetwork package installed?)");
        return;
    }
    _log->Info("Found AdNetwork '" + _adNetwork->Id() + "'!");
}

eng::Task<AdShowResponse> LumoAds::Show(std::string type, std::string placement) {
    // Without an adapter there is nothing that could show an advert.
    if (!_adNetwork) co_return AdShowResponse(AdShowResponseType::Error);
    const std::weak_ptr<bool> alive = alive_;
    AdShowRequest request{std::move(type), std::move(placement)};
    eng::Task<AdReadyResponse> readiness = _adNetwork->IsReady(request);
    const AdReadyResponse ready = co_await readiness;
    if (alive.expired()) throw eng::TaskCanceled();
    if (!ready.IsReady()) {
        if (_analytics) _analytics->SendEvent("Ad_IsNotReady", {{"MessageParam", ready.Message}});
        co_return AdShowResponse(AdShowResponseType::AdIsNotReady);
    }
    eng::Task<AdShowResponse> shown = _adNetwork->ShowAd(request);
    const AdShowResponse response = co_await shown;
    // The adapter may finish on another thread, so this brings the call back to the main one. Only
    // the local response is used from here on.
    co_await eng::SwitchToMainThread{};
    co_return response;
}

eng::Task<void> LumoAds::EnableBanner(bool enable) {
    if (!_adNetwork) co_return;
    eng::Task<AdShowResponse> banner = _adNetwork->EnableBanner(enable);
    co_await banner;
}

} // namespace Lumo::Ads::Core
