// Adverts from the SDK's settings to the game's callback: the ad manager over the mediation core over
// the adapter over the house-advert SDK, with the SDK calling back on its own thread.

#include <thread>

#include "engine/ui/Button.h"
#include "game/services/AdManager.h"
#include "game/services/AdNetwork_Mediator.h"
#include "tests/game/services/ServicesFixture.h"

namespace {

using Lumo::Ads::Core::AdNetworkRegistry;
using Lumo::Ads::Core::AdShowRequest;
using Lumo::Ads::Core::AdShowResponse;
using Lumo::Ads::Core::AdShowResponseType;
using Lumo::Ads::Core::LumoAds;
using Lumo::Ads::MediatorNetwork::AdNetwork_Mediator;
using Tavrin::Monetization::AdManager;
using Tavrin::Monetization::RewardedParams;

// Parses settings on top of the defaults. A text that does not parse fails the test with the
// parser's message, and the defaults are returned so the caller still has something valid to work
// with.
mediator::Settings With(const std::string& text) {
    std::string error;
    auto s = mediator::Settings::Parse(text, mediator::Settings{}, error);
    EXPECT_TRUE(s) << error;
    return s.value_or(mediator::Settings{});
}

class AdsTest : public ServicesFixture {
protected:
    /// The game's ad manager with the shipped configuration (interstitials every 60 s).
    void StartManager(const std::string& settings) {
        // The SDK and the analytics are set up before the manager is added, since it starts using
        // them in its first frames.
        ads = &UseAds(With(settings));
        analytics = &UseAnalytics();
        manager = engine.CreateObject("services").AddComponent<AdManager>();
        Frames(1);
        // A failed ASSERT in a helper leaves the helper, not the test that called it. The three
        // pointers are set by then, so the test can go on without a null access.
        ASSERT_TRUE(RunUntil([&] { return manager->initialized(); }));
        Frames(60); // the first adverts have loaded
    }
    /// What a tap on the close button of the advert on screen does.
    void TapClose() {
        // Finds the button by its object's name. With no advert on screen nothing is pressed and
        // no failure is raised, so tests check showing() where it matters.
        for (eng::Button* button : engine.FindComponents<eng::Button>())
            if (button->sceneObject().name() == "AdCloseButton") button->Press();
    }
    /// Runs frames of 0.25 s of real time until the engine's real time reaches `realtime`.
    void Until(double realtime) {
        while (engine.time().realtime() < realtime) engine.RunFrame(0.25f);
    }

    // Set by StartManager() and null before it. These are plain pointers, not owned by the
    // fixture.
    mediator::Ads* ads = nullptr;
    beacon::Analytics* analytics = nullptr;
    AdManager* manager = nullptr;
};

// One row of the table below. The outcome must show in three places: the result given to the
// game's callback, the manager's list of requests, and the analytics events.
struct RewardedCase {
    const char* name;
    const char* settings;
    float watch;            // s of real time the player watches before closing; < 0: nothing shows
    RewardedResult result;
    const char* response;   // how the request ends in the report
    bool notReadyEvent;     // "Ad_IsNotReady" went to analytics
};

class RewardedTest : public AdsTest, public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(RewardedTest, PaysOnceOnlyWhenWatchedToTheEndAndAnswersOnTheMainThread) {
    const RewardedCase& c = GetParam();
    StartManager(c.settings);
    std::vector<RewardedResult> results;
    std::vector<std::thread::id> threads;
    RewardedParams params;
    params.placement = "skip-level";
    // The callback captures locals by reference, which works because the frames that deliver the
    // answer run inside this test body.
    params.callback = [&](RewardedResult r) {
        results.push_back(r);
        threads.push_back(std::this_thread::get_id());
    };
    (void)manager->ShowRewarded(params);
    if (c.watch >= 0.0f) {
        ASSERT_EQ(ads->showing(), mediator::Ads::Showing::rewarded);
        // Frames run at 60 a second: 2.5 s is 150 frames and passes the 2 s set by "rewarded=2",
        // while 1.0 s is 60 frames and falls short.
        Frames(int(c.watch * 60.0f));
        EXPECT_EQ(ads->showing(), mediator::Ads::Showing::rewarded) << "it stays until it is closed";
        TapClose();
        EXPECT_TRUE(results.empty()) << "the SDK calls back on its own thread; the game hears of it later";
    }
    // The answer reaches the game while a frame runs. A few frames give it time, also in the cases
    // where nothing was shown.
    Frames(3);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], c.result);
    // The test's own thread runs the frames, so an equal id shows that the callback came from
    // within a frame and not from the SDK's thread.
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    ASSERT_EQ(manager->requests.size(), 1u);
    EXPECT_EQ(manager->requests[0].type, "Rewarded");
    EXPECT_EQ(manager->requests[0].placement, "skip-level");
    EXPECT_EQ(manager->requests[0].result, c.response);
    const auto& events = analytics->events();
    // The event belongs to adverts that were not loaded. In "failedShow" the advert had loaded and
    // its show failed, so it ends as "Error" with no event.
    ASSERT_EQ(events.size(), c.notReadyEvent ? 1u : 0u);
    if (c.notReadyEvent) {
        EXPECT_EQ(events[0].name, "Ad_IsNotReady");
        EXPECT_EQ(events[0].parameters.at(0).name, "MessageParam");
        EXPECT_EQ(events[0].parameters.at(0).value, "Ad type 'Rewarded' is not loaded!");
    }
    // Two more seconds in which a second answer could turn up, which would pay the player twice.
    Frames(120);
    EXPECT_EQ(results.size(), 1u);
}

// In "failedInit" the manager still reports itself initialised, as StartManager() requires, but no
// advert loads, so the request ends just as with "noFill". The names become part of the test
// names, so they must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Settings, RewardedTest,
    ::testing::Values(RewardedCase{"fill", "fill=1,rewarded=2", 2.5f, RewardedResult::complete, "Success", false},
                      RewardedCase{"closedEarly", "fill=1,rewarded=2", 1.0f, RewardedResult::failed, "Error", false},
                      RewardedCase{"noFill", "fill=0", -1.0f, RewardedResult::failed, "AdIsNotReady", true},
                      RewardedCase{"failedShow", "fill=1,fail=show", -1.0f, RewardedResult::failed, "Error", false},
                      RewardedCase{"failedInit", "fill=1,fail=init", -1.0f, RewardedResult::failed, "AdIsNotReady",
                                   true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, InterstitialsWaitTheirCooldownInRealTimeUnderSlowMotion) {
    StartManager("fill=1");
    engine.time().SetTimeScale(0.1f); // slow motion all along: 60 s of real time are 6 s of game time
    const double slowFrom = engine.time().time();
    // Makes a request and returns how it stands two frames later. "pending" means that the advert
    // is on screen and has not been closed yet.
    auto request = [&] {
        manager->ShowInterstitial({});
        Frames(2);
        return manager->requests.back().result;
    };
    // Until() takes the engine's total real time, not a span. The first wait runs from about the
    // start, though no interstitial has been shown: 59 s falls short of the 60 s and 61 s is past
    // them.
    Until(59.0);
    EXPECT_EQ(request(), "cooldown");
    // Checked in two pieces, because the seconds left stand between them and depend on the exact
    // frame.
    EXPECT_TRUE(eng::Log::Contains("Interstitial timer is not ready yet! ("));
    EXPECT_TRUE(eng::Log::Contains("s left of 60.0s)"));
    Until(61.0);
    EXPECT_EQ(request(), "pending");
    EXPECT_EQ(ads->showing(), mediator::Ads::Showing::interstitial);
    TapClose();
    Frames(2);
    // Closing the advert changes the entry that was "pending"; it does not add a new one.
    EXPECT_EQ(manager->requests.back().result, "Success");
    EXPECT_LT(engine.time().time() - slowFrom, 6.5) << "it was real time that counted";
    // A new wait begins with the shown advert: five seconds on an interstitial is refused, a rewarded
    // advert is not.
    Until(engine.time().realtime() + 5.0);
    EXPECT_EQ(request(), "cooldown");
    (void)manager->ShowRewarded({});
    Frames(1);
    EXPECT_EQ(ads->showing(), mediator::Ads::Showing::rewarded);
}

TEST_F(AdsTest, AFailedInterstitialLeavesTheNextRequestFree) {
    // "retry=0.1" loads a new advert soon after a failure. Without one ready, the second attempt
    // would end as not ready and say nothing about the cooldown.
    StartManager("fill=1,fail=show,retry=0.1");
    Until(61.0);
    // The second request comes about a second after the first, far inside the 60 s. It gets
    // through because a failed show does not begin a new wait.
    for (int attempt = 0; attempt < 2; ++attempt) {
        manager->ShowInterstitial({});
        Frames(60); // failed, and loaded again
        EXPECT_EQ(manager->requests.back().result, "Error");
    }
    EXPECT_EQ(std::count_if(manager->requests.begin(), manager->requests.end(),
                            [](const auto& r) { return r.result == "cooldown"; }),
              0);
}

TEST_F(AdsTest, TheBannerShowsAtStartAndFollowsTheShop) {
    StartManager("fill=1");
    EXPECT_TRUE(ads->bannerVisible());
    EXPECT_EQ(ads->bannerStyle(), mediator::BANNER_BOTTOM); // the shipped configuration's "BannerBottom"
    manager->EnableBanner(false);
    // The change gets one frame to travel from the manager to the SDK before its state is read.
    Frames(1);
    EXPECT_FALSE(ads->bannerVisible());
    manager->EnableBanner(true);
    Frames(1);
    EXPECT_TRUE(ads->bannerVisible());
}

/// The core and the adapter alone, configured by hand.
class LumoAdsTest : public ServicesFixture {
protected:
    // By default the core gets the registered adapters. A test passes an empty list to play a
    // build without an adapter.
    void Start(const char* config, std::vector<AdNetworkRegistry::Factory> factories = AdNetworkRegistry::Factories()) {
        // A second Start() in one test, or one after a test has set up its own SDK, keeps the SDK
        // that is already in the engine.
        ads = engine.GetSystem<mediator::Ads>();
        if (!ads) ads = &UseAds(With("fill=1,latency=0.1"));
        core = std::make_unique<LumoAds>(std::move(factories));
        init = core->Init(nullptr, eng::Json::parse(config));
        RunUntil([&] { return init.IsCompleted(); });
        // 20 frames are a third of a second, enough for adverts with a latency of 0.1 s to load.
        Frames(20);
    }
    // Needs a Start() with the registered adapters before it. With an empty list the core finds no
    // adapter, and there is nothing to dereference.
    AdNetwork_Mediator& adapter() { return *static_cast<AdNetwork_Mediator*>(core->_adNetwork.get()); }
    // Waits up to a second for the show to end. If it does not, for example because an advert
    // stays open, None is returned and the comparison fails without the test hanging.
    AdShowResponseType Shown(const std::string& type) {
        eng::Task<AdShowResponse> t = core->Show(type, "default");
        RunUntil([&] { return t.IsCompleted(); }, 1.0f);
        return t.IsCompleted() ? t.Result().Type : AdShowResponseType::None;
    }
    void TearDown() override {
        core.reset(); // before the SDK goes with the engine
        ServicesFixture::TearDown();
    }

    mediator::Ads* ads = nullptr;
    std::unique_ptr<LumoAds> core;
    eng::Task<void> init;
};

TEST_F(LumoAdsTest, TheConfigurationPicksTypesAndTheLastSectionOfTheAdapter) {
    Start(R"({"AdTypes": ["Interstitial", 5, "Rewarded", "Banner", "AppOpen", "Popup", ""],
              "AdNetworks": [{"Id": "Mediator", "AppId": "a", "BannerStyle": "BannerTop"}, {"Id": "Other"},
                             {"Id": "Mediator", "AppId": "b", "BannerStyle": "BannerBottom"}]})");
    // The core drops the 5 because it is not a string, but keeps names it cannot judge, even the
    // empty one. The adapter decides which of them it supports.
    EXPECT_EQ(core->_adsConfig.AdTypes,
              (std::vector<std::string>{"Interstitial", "Rewarded", "Banner", "AppOpen", "Popup", ""}));
    // Interstitial, Rewarded and Banner take one bit each, which makes 7. AppOpen, Popup and the
    // empty name add none.
    EXPECT_EQ(adapter().AdTypeMask(), 7);
    // Names that the adapter cannot serve are logged but do not keep it from becoming ready.
    EXPECT_EQ(adapter().State(), Lumo::Ads::Core::AdNetworkState::Ready);
    EXPECT_TRUE(eng::Log::Contains("[LumoAds] Found AdNetwork 'Mediator'!"));
    EXPECT_TRUE(eng::Log::Contains("[Mediator] Initialized successsfully!"));
    EXPECT_TRUE(eng::Log::Contains("[Mediator] AppOpen ad type is not supported!"));
    EXPECT_TRUE(eng::Log::Contains("[Mediator] Unknown ad type 'Popup'!"));
    EXPECT_EQ(eng::Log::Count("Unknown ad type"), 1) << "an empty name is skipped quietly";
    eng::Task<void> banner = core->EnableBanner(true);
    Frames(2);
    EXPECT_EQ(ads->bannerStyle(), mediator::BANNER_BOTTOM) << "the last section for the adapter wins";
}

TEST_F(LumoAdsTest, ShowsThatCannotHappenEndWithTheirReason) {
    Start(R"({"AdTypes": ["Interstitial", "Rewarded"], "AdNetworks": [{"Id": "Mediator", "AppId": "a"}]})");
    EXPECT_EQ(Shown("Banner"), AdShowResponseType::AdIsNotReady) << "not loaded: it is not in the types";
    // Asked of the adapter directly, names that are no show style are not supported.
    for (const char* type : {"Banner", "Mrec"}) {
        // Going past the core skips its check for a loaded advert, so the adapter's own check of
        // the name is reached.
        eng::Task<AdShowResponse> t = adapter().ShowAd(AdShowRequest{type, "default"});
        Frames(1);
        ASSERT_TRUE(t.IsCompleted());
        EXPECT_EQ(t.Result().Type, AdShowResponseType::NotSupported);
        EXPECT_TRUE(eng::Log::Contains(std::string("Unknown show style '") + type + "'!"));
    }
    // The section above has no "BannerStyle", so the request ends in an error and not in a banner
    // at some default place.
    eng::Task<AdShowResponse> banner = adapter().EnableBanner(true);
    Frames(1);
    EXPECT_EQ(banner.Result().Type, AdShowResponseType::Error);
    EXPECT_TRUE(eng::Log::Contains("[Mediator] Banner style is not specified in config!"));
    // A callback for a show nobody waits for is only logged.
    adapter().ExecuteAdCallbacks("Mrec", {true, "late"});
    EXPECT_TRUE(eng::Log::Contains(
        "No pending ad callback found! (AdType: Mrec, AdShowCallbackData: success=True, args=late)"));
    EXPECT_EQ(adapter().PendingCount("Rewarded"), 0u);
}

TEST_F(LumoAdsTest, AFailedRewardedShowEndsInErrorAndLeavesNothingPending) {
    // Set up by hand, because Start() would install an SDK whose shows succeed.
    ads = &UseAds(With("fill=1,fail=show,latency=0.1"));
    core = std::make_unique<LumoAds>();
    init = core->Init(nullptr, eng::Json::parse(R"({"AdTypes": ["Rewarded"], "AdNetworks": [{"Id": "Mediator", "AppId": "a"}]})"));
    RunUntil([&] { return init.IsCompleted(); });
    Frames(20);
    // Error, and not AdIsNotReady, shows that the advert had loaded and that it was the show
    // itself that failed.
    EXPECT_EQ(Shown("Rewarded"), AdShowResponseType::Error);
    // The failure must remove the waiting entry as well as answer it.
    EXPECT_EQ(adapter().PendingCount("Rewarded"), 0u);
}

TEST_F(LumoAdsTest, WithoutAnAdapterOrItsSectionTheCoreSaysSo) {
    Start(R"({"AdTypes": ["Interstitial"]})", {});
    EXPECT_TRUE(eng::Log::Contains("[LumoAds] No AdNetwork found! (is specific AdNetwork package installed?)"));
    // Without an adapter a show still completes, so a caller waiting for it is not left hanging.
    EXPECT_EQ(Shown("Interstitial"), AdShowResponseType::Error);
    core.reset();
    // Cleared so that the messages checked below can only come from the second start.
    eng::Log::Clear();
    // The adapter exists this time, but no section carries its id, so it has no application key
    // and ends in the Error state.
    Start(R"({"AdTypes": ["Interstitial"], "AdNetworks": [{"Id": "Other"}]})");
    EXPECT_TRUE(eng::Log::Contains("[LumoAds] AdNetwork 'Mediator' config is not found!"));
    EXPECT_TRUE(eng::Log::Contains("[Mediator] Application key (\"AppId\") is missing from the config!"));
    EXPECT_TRUE(eng::Log::Contains("[Mediator] Initialized with errors:\nthe application key is missing"));
    EXPECT_EQ(adapter().State(), Lumo::Ads::Core::AdNetworkState::Error);
}

} // namespace
