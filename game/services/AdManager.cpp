/*
 * Runs adverts for the game through one ad core and records how each request ended. OnStart
 * launches Init, which reads the configuration, starts the interstitial cooldown, initialises the
 * core and turns the banner on. Show calls then go to the core and wait as coroutines; each holds
 * a handle to this component and tests it before touching members again, since the component may
 * be destroyed meanwhile. Results are written into the request list by index, and WriteReport
 * prints that list.
 */
#include "game/services/AdManager.h"

#include <cstdio>
#include <exception>

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/services/Node.h"

namespace Tavrin::Monetization {

FLIPFALL_REGISTER_COMPONENT(AdManager);

namespace {

using Lumo::Ads::Core::AdShowResponse;
using Lumo::Ads::Core::AdShowResponseType;
using Lumo::Ads::Core::LumoAds;

// Keeps one decimal, so 12.34 becomes "12.3"; snprintf cuts an overlong number instead of
// overrunning the buffer.
std::string Seconds(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(value));
    return text;
}

// The ad configuration is checked by validation: its format is fixed, its content is ours.
[[maybe_unused]] const bool kAdConfigKind = [] {
    // Initialising the constant runs this registration. The check collects its errors instead of
    // stopping at the first, so one pass covers all the sections.
    eng::Assets::RegisterDataKind("adConfig", [](const eng::Json& data, const std::string& file,
                                                 std::vector<std::string>& errors) {
        if (!data.contains("AdTypes") || !data["AdTypes"].is_array())
            errors.push_back(file + ": \"AdTypes\" must be a list of ad type names");
        if (!data.contains("AdNetworks") || !data["AdNetworks"].is_array()) {
            errors.push_back(file + ": \"AdNetworks\" must be a list of adapter sections");
        } else {
            for (const eng::Json& section : data["AdNetworks"])
                if (!section.is_object() || !section.contains("Id") || !section["Id"].is_string())
                    errors.push_back(file + ": every \"AdNetworks\" section needs a string \"Id\"");
        }
        // The rules and their timer may both be absent, as Init passes a default cooldown for that
        // case; only a wrong type is an error.
        if (data.contains("Rules") && (!data["Rules"].is_object() ||
                                       (data["Rules"].contains("InterstitialTimer") &&
                                        !data["Rules"]["InterstitialTimer"].is_number())))
            errors.push_back(file + ": \"Rules\".\"InterstitialTimer\" must be a number of seconds");
    });
    return true;
}();

} // namespace

void AdManager::Describe(eng::TypeBuilder<AdManager>& t) {
    t.Field("_adConfigText", &AdManager::_adConfigText).Operation("ShowInterstitial", &AdManager::ShowInterstitial);
}

float AdManager::Now() const { return float(engine().time().realtime()); }

void AdManager::OnStart() {
    instance = this;
    (void)Init(); // not awaited: adverts are asked for once it is done
}

void AdManager::OnDestroy() {
    // Whatever still waits on the core is abandoned with it and never comes back here.
    _ads.reset();
    // The core goes first because Init gave it a raw pointer to the analytics object.
    _simpleAnalytics.reset();
}

eng::Task<void> AdManager::Init() {
    const eng::Ref<AdManager> self = this;
    try {
        _ads = std::make_unique<LumoAds>();
        _simpleAnalytics = std::make_unique<SimpleAnalytics>();
        const eng::Json* config = eng::Resources::LoadJson(_adConfigText);
        // When no configuration loads, a new node stands in for it, so start-up goes on with the
        // default cooldown.
        const eng::Json tree = config ? *config : Lumo::Core::Node::New();
        const eng::Json rules = Lumo::Core::NodeExtensions::GetNode(tree, "Rules");
        _interstitialCooldown = Lumo::Core::NodeExtensions::GetFloat(rules, "InterstitialTimer", kDefaultCooldown);
        // Counted from start-up, so the first interstitial also has to wait out a cooldown.
        ResetInterstitialTimer();
        eng::Task<void> init = _ads->Init(_simpleAnalytics.get(), tree);
        co_await init;
        if (!self) co_return;
        initialized_ = true;
        eng::Task<void> banner = _ads->EnableBanner(true);
        co_await banner;
    } catch (const std::exception& e) {
        if (self) eng::Log::Error(std::string("The ad manager could not start: ") + e.what());
    }
}

void AdManager::ResetInterstitialTimer() {
    eng::Log::Info("Interstitial reset timer! " + Seconds(_interstitialCooldown) + "s");
    _interstitialTimer = Now() + _interstitialCooldown;
}

// Hands back an index, not a reference: the list may grow and move its entries while the request
// waits.
size_t AdManager::Record(const std::string& type, const std::string& placement, std::string result) {
    requests.push_back({type, placement, std::move(result)});
    return requests.size() - 1;
}

void AdManager::ShowInterstitial(InterstitialParams p) { (void)ShowInterstitialAsync(std::move(p)); }

eng::Task<void> AdManager::ShowInterstitialAsync(InterstitialParams p) {
    const eng::Ref<AdManager> self = this;
    // With a cooldown of 60 s started at 100 s, a request at 130 s is recorded as "cooldown" and
    // one at 160 s goes through.
    if (Now() < _interstitialTimer) {
        eng::Log::Info("Interstitial timer is not ready yet! (" + Seconds(_interstitialTimer - Now()) + "s left of " +
                       Seconds(_interstitialCooldown) + "s)");
        Record(LumoAds::Interstitial, p.placement, "cooldown");
        co_return;
    }
    const size_t entry = Record(LumoAds::Interstitial, p.placement, "pending");
    try {
        // Thrown inside the try so that a missing core ends in the same handler as a failed show,
        // with "Error" recorded.
        if (!_ads) throw std::runtime_error("the ad core has not been made");
        eng::Task<AdShowResponse> shown = _ads->Show(LumoAds::Interstitial, p.placement);
        const AdShowResponse response = co_await shown;
        if (!self) co_return;
        requests[entry].result = eng::EnumName(response.Type);
        // Only a shown advert starts the next wait; a failed one leaves the next request free to try.
        if (response.Type == AdShowResponseType::Success) ResetInterstitialTimer();
    } catch (const std::exception& e) {
        if (self) {
            requests[entry].result = "Error";
            eng::Log::Error(std::string("The interstitial failed: ") + e.what());
        }
    }
}

eng::Task<void> AdManager::ShowRewarded(RewardedParams p) {
    const eng::Ref<AdManager> self = this;
    const size_t entry = Record(LumoAds::Rewarded, p.placement, "pending");
    // Stays Error when an exception skips the assignment below, so the caller's callback still
    // receives failed.
    AdShowResponseType type = AdShowResponseType::Error;
    try {
        if (!_ads) throw std::runtime_error("the ad core has not been made");
        // Rewarded adverts are not held back by the interstitial's cooldown, and do not restart it.
        eng::Task<AdShowResponse> shown = _ads->Show(LumoAds::Rewarded, p.placement);
        const AdShowResponse response = co_await shown;
        type = response.Type;
    } catch (const std::exception& e) {
        if (self) eng::Log::Error(std::string("The rewarded advert failed: ") + e.what());
    }
    // Placed after the try block because C++ allows no co_await in a handler; both outcomes return
    // to the main thread here before the list and the callback are touched.
    co_await eng::SwitchToMainThread{};
    if (!self) co_return;
    requests[entry].result = eng::EnumName(type);
    if (p.callback) p.callback(type == AdShowResponseType::Success ? RewardedResult::complete : RewardedResult::failed);
}

void AdManager::EnableBanner(bool enable) {
    if (_ads) (void)_ads->EnableBanner(enable);
}

// Lists requests in the order they were made; one still waiting appears as "pending".
void AdManager::WriteReport(nlohmann::ordered_json& report) const {
    nlohmann::ordered_json ads = nlohmann::ordered_json::array();
    for (const AdRequest& r : requests)
        ads.push_back({{"type", r.type}, {"placement", r.placement}, {"result", r.result}});
    report["ads"] = ads;
}

} // namespace Tavrin::Monetization
