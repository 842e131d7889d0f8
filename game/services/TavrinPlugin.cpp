/*
 * Sets up one plugin object that outlives scene loads, publishes its managers through their static
 * instances and then starts them. TavrinPluginTest offers operations for trying adverts by hand,
 * reaching the ad manager through its static instance, and for clearing the preferences.
 */
#include "game/services/TavrinPlugin.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Prefs.h"

FLIPFALL_REGISTER_COMPONENT(TavrinPlugin);
FLIPFALL_REGISTER_COMPONENT(TavrinPluginTest);

using Tavrin::Monetization::AdManager;

void TavrinPlugin::Describe(eng::TypeBuilder<TavrinPlugin>& t) {
    t.Field("utilsManager", &TavrinPlugin::utilsManager)
        .Field("adManager", &TavrinPlugin::adManager)
        .Field("ipManager", &TavrinPlugin::ipManager)
        .Field("jsonManager", &TavrinPlugin::jsonManager)
        .Field("mAnalytics", &TavrinPlugin::mAnalytics);
}

void TavrinPlugin::OnCreate() {
    // A second copy, such as one from a scene loaded again, destroys its own object before
    // Initialize, so the static instances keep pointing at the first copy's managers.
    if (instance) {
        engine().Destroy(sceneObject());
        return;
    }
    Initialize();
}

void TavrinPlugin::Initialize() {
    instance = this;
    sceneObject().SetSurvivesSceneLoads();
    // All the instances are set before the first manager starts, so start-up code that looks up
    // another manager can already find it.
    AdManager::instance = adManager;
    IPManager::instance = ipManager;
    JSONManager::instance = jsonManager;
    Tavrin::Common::TvUtils::instance = utilsManager;
    // An unset reference just skips that manager's start. The ad manager is only published here,
    // not started.
    if (auto* utils = utilsManager.Get()) utils->Initialize();
    if (auto* ip = ipManager.Get()) ip->Initialize();
    if (auto* json = jsonManager.Get()) json->Initialize();
    if (auto* analytics = mAnalytics.Get()) analytics->Init();
    if (auto* ip = ipManager.Get()) {
        Tavrin::Data::GeoLocationRequest request;
        request.callback = [](const std::optional<Tavrin::Data::GeoLocationInfo>& info) {
            // A lookup that ends without a result passes an empty optional and logs nothing here.
            if (info) eng::Log::Info("Country: " + info->country);
        };
        ip->GetGeoLocation(std::move(request));
    }
}

void TavrinPluginTest::Describe(eng::TypeBuilder<TavrinPluginTest>& t) {
    t.Operation("ShowInterstitial", &TavrinPluginTest::ShowInterstitial)
        .Operation("ShowRewarded", &TavrinPluginTest::ShowRewarded)
        .Operation("DeleteAllPrefs", &TavrinPluginTest::DeleteAllPrefs);
}

void TavrinPluginTest::ShowInterstitial() {
    if (AdManager* ads = AdManager::instance.Get()) ads->ShowInterstitial({});
}

void TavrinPluginTest::ShowRewarded() {
    Tavrin::Monetization::RewardedParams params;
    // The callback does nothing, so the outcome of the advert is dropped and no reward is paid
    // from here.
    params.callback = [](RewardedResult) {};
    if (AdManager* ads = AdManager::instance.Get()) (void)ads->ShowRewarded(params);
}

void TavrinPluginTest::DeleteAllPrefs() {
    eng::Prefs& prefs = eng::Prefs::Current();
    prefs.DeleteAll();
    prefs.Save();
}
