#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "game/core/IReportSection.h"
#include "game/services/LumoAds.h"
#include "game/services/RewardedResult.h"
#include "game/services/SimpleAnalytics.h"

namespace Tavrin::Monetization {

struct InterstitialParams {
    std::string placement = "default";

    static void Describe(eng::StructBuilder<InterstitialParams>& b) { b.Field("placement", &InterstitialParams::placement); }
};

struct RewardedParams {
    std::string placement = "default";
    std::function<void(RewardedResult)> callback; // may be absent
};

/// The game's one entry point for adverts. At start it builds the ad core from the ad configuration
/// shipped with the game and switches the banner on; it shows an interstitial at most once per
/// cooldown of real time (slow motion and pauses do not stretch it), shows rewarded adverts and calls
/// back on the main thread, and shows or hides the banner. The run's report lists every request.
class AdManager : public eng::Component, public IReportSection {
    FLIPFALL_COMPONENT(AdManager, eng::Component)
public:
    static constexpr float kDefaultCooldown = 60.0f; // s

    static inline eng::Ref<AdManager> instance;

    std::string _adConfigText = "Ads/AdConfig"; // resource path of the ad configuration
    std::unique_ptr<Lumo::Ads::Core::LumoAds> _ads;
    std::unique_ptr<SimpleAnalytics> _simpleAnalytics;
    float _interstitialTimer = 0.0f;                 // s of real time from which an interstitial may show
    float _interstitialCooldown = kDefaultCooldown; // s between interstitials

    /// One request and how it ended, as the report shows it.
    struct AdRequest {
        std::string type;
        std::string placement;
        std::string result; // a show response name, "cooldown", or "pending"
    };
    std::vector<AdRequest> requests;

    static void Describe(eng::TypeBuilder<AdManager>& t);

    void OnStart() override;
    void OnDestroy() override;

    void ShowInterstitial(InterstitialParams p = {});
    eng::Task<void> ShowRewarded(RewardedParams p);
    void EnableBanner(bool enable);
    void ResetInterstitialTimer();
    /// The core has been initialised (its adapter answered).
    bool initialized() const { return initialized_; }

    void WriteReport(nlohmann::ordered_json& report) const override;

private:
    eng::Task<void> Init();
    eng::Task<void> ShowInterstitialAsync(InterstitialParams p);
    float Now() const;
    size_t Record(const std::string& type, const std::string& placement, std::string result);

    bool initialized_ = false;
};

} // namespace Tavrin::Monetization
