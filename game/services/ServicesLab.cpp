/*
 * Drives a test scene: creating it starts the promotion, two operations act on the banner and the
 * promotion window, and each update rebuilds the status text from the current state of the ad SDK
 * and the promotion.
 */
#include "game/services/ServicesLab.h"

#include "engine/core/Engine.h"
#include "game/services/AdManager.h"
#include "game/services/LumoPromo.h"
#include "sdk/ads/MediatorAds.h"

FLIPFALL_REGISTER_COMPONENT(ServicesLab);

void ServicesLab::Describe(eng::TypeBuilder<ServicesLab>& t) {
    t.Field("statusText", &ServicesLab::statusText)
        .Operation("EnableBanner", &ServicesLab::EnableBanner)
        .Operation("ShowPromotion", &ServicesLab::ShowPromotion);
}

void ServicesLab::OnCreate() { LumoPromo::Init(); }

void ServicesLab::EnableBanner(bool enable) {
    if (auto* ads = Tavrin::Monetization::AdManager::instance.Get()) ads->EnableBanner(enable);
}

void ServicesLab::ShowPromotion() {
    // TryShow opens the window itself when it may. The note stays in the status text until the
    // next call replaces it.
    promotionNote_ = LumoPromo::TryShow() ? "" : "  (not now: it waits for its start delay, its gap or its limit)";
}

void ServicesLab::OnUpdate() {
    eng::Text* text = statusText.Get();
    if (!text) return;
    const auto* sdk = engine().GetSystem<mediator::Ads>();
    // A missing ad SDK also reads as "loading", so that word alone does not prove that a request
    // is running.
    auto state = [&](int type) { return sdk && sdk->IsLoaded(type) ? "loaded" : "loading"; };
    const LumoPromo* promo = LumoPromo::inst.Get();
    text->text = std::string("Interstitial: ") + state(mediator::INTERSTITIAL) +
                 "    Rewarded video: " + state(mediator::REWARDED_VIDEO) + "    Banner: " + state(mediator::BANNER) +
                 "\nPromotion: " + (promo && promo->isReady ? "ready" : "not ready") + promotionNote_;
}
