#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "game/services/AdManager.h"
#include "game/services/IPManager.h"
#include "game/services/JSONManager.h"
#include "game/services/MAnalytics.h"
#include "game/services/TvUtils.h"

/// The root of the game's services. It lives from the first scene that holds it to the end of the
/// process: it publishes the ad manager, geolocation, JSON and utility services, starts the analytics
/// bridge and asks where the device is (only the country is logged). Copies in later scenes destroy
/// themselves.
class TavrinPlugin : public eng::Component {
    FLIPFALL_COMPONENT(TavrinPlugin, eng::Component)
public:
    static constexpr const char* kTemplatePath = "Tavrin/TavrinPlugin";

    static inline eng::Ref<TavrinPlugin> instance;
    eng::Ref<Tavrin::Common::TvUtils> utilsManager;
    eng::Ref<Tavrin::Monetization::AdManager> adManager;
    eng::Ref<IPManager> ipManager;
    eng::Ref<JSONManager> jsonManager;
    eng::Ref<MAnalytics> mAnalytics;

    static void Describe(eng::TypeBuilder<TavrinPlugin>& t);

    void OnCreate() override;
    void Initialize();
};

/// A panel for trying the services by hand.
class TavrinPluginTest : public eng::Component {
    FLIPFALL_COMPONENT(TavrinPluginTest, eng::Component)
public:
    static void Describe(eng::TypeBuilder<TavrinPluginTest>& t);

    void ShowInterstitial();
    void ShowRewarded();
    /// Deletes every key of the saved progress and saves.
    void DeleteAllPrefs();
};
