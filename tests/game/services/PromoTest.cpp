// The cross-promotion window against a local HTTPS server: its configuration, icon and looping video,
// its timing rules in real time, and every way its download can fail.

#include <cstdlib>

#include "engine/assets/Resources.h"
#include "game/services/LumoPromo.h"
#include "game/services/ServiceSettings.h"
#include "tests/game/services/ServicesFixture.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestMedia.h"

namespace {

using testsupport::HttpsTestServer;
using testsupport::TestCertificates;

const char* const kConfigPath = "/promo_configs/com.flipfall.game.json";

// Builds the configuration the server hands out. `server` is the base address without a trailing
// slash, since each path adds its own. Every text holds its translations separated by semicolons,
// in the order of "languages", so Russian reads the second. The tests time their waits by the
// numbers here: a start delay of 2 s, a gap of 3 s, a close button after 1 s and two shows.
std::string Config(const std::string& server, bool enabled = true, const std::string& video = "/video.mp4") {
    return R"({"enabled": )" + std::string(enabled ? "true" : "false") + R"(, "bundleID": "com.example.other game",
        "iconURL": ")" + server + R"(/icon.png", "videoURL": ")" + server + video + R"(",
        "allowSkipAfterSeconds": 1, "showTimer": 3, "startShowTimer": 2, "maxShowsInOneSession": 2,
        "languages": "English;Russian",
        "text": [{"id": "text:ad", "value": "AD;РЕКЛАМА"}, {"id": "text:game_name", "value": "Stackfall;Стэкфолл"},
                 {"id": "text:game_description", "value": "Stack it high.;Строй выше."},
                 {"id": "text:title_bottom", "value": "Free to play;Бесплатно"}]})";
}

// Runs the promotion against a server that each test creates as a local. The window's instance and
// show count are statics, and the host and LC_ALL belong to the whole process, so set-up and
// tear-down reset them around every test.
class PromoTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        // The skip returns from SetUp at once, and the test body is then not run.
        if (TestCertificates::Get().caFile.empty()) GTEST_SKIP() << "openssl is needed to make test certificates";
        UseWeb(TestCertificates::Get().caFile.string());
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        if (const char* lang = std::getenv("LC_ALL")) savedLang = lang;
        setenv("LC_ALL", "en_GB.UTF-8", 1);
        LumoPromo::ResetSession();
    }
    void TearDown() override {
        LumoPromo::ResetSession();
        // The host named a server local to the test body, which is already gone here.
        ServiceSettings::Current().promoHost.reset();
        if (savedLang.empty()) unsetenv("LC_ALL");
        else setenv("LC_ALL", savedLang.c_str(), 1);
        ServicesFixture::TearDown();
    }
    /// Starts the window against `server` and runs until it is ready or its loading has ended.
    LumoPromo& Start(const HttpsTestServer& server) {
        // The host has to be in place before Init, so that the first request already goes to the
        // test server.
        ServiceSettings::Current().promoHost = server.Url("/");
        LumoPromo::Init();
        EXPECT_TRUE(LumoPromo::inst);
        // One second of frames is the ceiling. A load that failed never sets isReady, so it uses
        // up the whole second.
        RunUntil([] { return LumoPromo::inst->isReady; }, 1.0f);
        return *LumoPromo::inst;
    }
    // The paths must match those Config writes into the icon and video addresses.
    void Serve(HttpsTestServer& server) {
        server.Route(kConfigPath, {200, Config(server.Url(""))});
        server.Route("/icon.png", {200, testsupport::MakeTestPng(64, 64, 0x22aa55), "image/png"});
        server.Route("/video.mp4", {200, testsupport::MakeTestVideo(24, 320, 180, 12), "video/mp4"});
    }
    bool WindowShown() { return LumoPromo::inst->rootT->sceneObject().activeInHierarchy(); }
    // Takes a point on the engine's clock, not a duration: a time already reached runs no frame.
    // It stops on the first frame at or past the mark, so it may overshoot by up to 1/30 s.
    void Until(double realtime) {
        while (engine.time().realtime() < realtime) engine.RunFrame(1.0f / 30.0f);
    }

    // LC_ALL as it was before the test; empty means tear-down unsets the variable.
    std::string savedLang;
};

TEST_F(PromoTest, ShowsAfterItsDelayNeverTwiceInItsGapAndNeverPastItsLimit) {
    HttpsTestServer server;
    Serve(server);
    LumoPromo& promo = Start(server);
    ASSERT_TRUE(promo.isReady);
    EXPECT_TRUE(eng::Log::Contains("Load config from: " + server.Url(kConfigPath)));
    EXPECT_EQ(promo.iconRawImage->texture, LumoPromo::kIconTexture);
    // At this scale a 2 s delay counted in game time would last 40 s, and the show at 2.0 would be
    // refused.
    engine.time().SetTimeScale(0.05f); // slow motion does not stretch its timers

    EXPECT_FALSE(LumoPromo::TryShow()) << "before its start delay";
    EXPECT_FALSE(WindowShown());
    Until(2.0);
    ASSERT_TRUE(LumoPromo::TryShow());
    EXPECT_TRUE(WindowShown());
    EXPECT_EQ(promo.gameNameText->text, "Stackfall");
    EXPECT_EQ(promo.adText->text, "AD");
    // The space in the configured bundle ID has to arrive escaped as %20.
    EXPECT_EQ(promo.StoreAddress(), "https://store.flipfall.example/app?id=com.example.other%20game");

    // The video plays into its image, and the close button comes after a second.
    EXPECT_FALSE(promo.closeButton->sceneObject().activeSelf());
    // Shown at about 2.0 and closable 1 s later, so 3.2 leaves a margin for frame overshoot.
    Until(3.2);
    EXPECT_TRUE(promo.closeButton->sceneObject().activeSelf());
    EXPECT_GT(promo.videoPlayer->framesShown(), 3);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(promo.videoRawImage->texture.rfind("video/", 0), 0u);
    EXPECT_TRUE(promo.videoRawImage->sceneObject().activeInHierarchy());
    promo.closeButton->Press();
    Until(3.8);
    EXPECT_FALSE(WindowShown()) << "the hide animation's end closes the window";

    EXPECT_FALSE(LumoPromo::TryShow()) << "within the gap";
    // The 3 s gap runs from the opening at about 2.0, not from the close after 3.2, which would
    // hold the next show back until past 6.2.
    Until(5.1);
    ASSERT_TRUE(LumoPromo::TryShow());
    // The gap after the show at 5.1 ends near 8.1, so at 9.0 it can no longer be the reason for a
    // refusal.
    Until(9.0);
    EXPECT_FALSE(LumoPromo::TryShow()) << "past the session's limit of two";
    EXPECT_EQ(LumoPromo::showsThisSession, 2);
    EXPECT_EQ(server.Count(kConfigPath), 1);
    EXPECT_EQ(server.Count("/video.mp4"), 1) << "the video is fetched once";
}

// Each case breaks one step of the load and names the log line it must leave. The slow answer
// takes 3 s against the client's 2 s timeout, and the large one is a single byte over the limit.
TEST_F(PromoTest, EveryFailureLeavesTheWindowNotReadyWithItsLogLine) {
    // Serves the untrusted case alone. It does answer the configuration path, so accepting its
    // certificate would end in a different log line from the expected one.
    HttpsTestServer stranger(false);
    stranger.Route(kConfigPath, {200, "{}"});
    const struct {
        const char* name;
        // An empty body is replaced in the loop by a valid configuration, because that needs the
        // address of a server not yet created here.
        HttpsTestServer::Answer config;
        HttpsTestServer::Answer icon;
        bool trusted;
        const char* log;
    } cases[] = {
        {"disabled", {200, ""}, {200, "png"}, true, "[LumoPromo] Config is disabled!"},
        {"not JSON", {200, "<html>maintenance</html>"}, {}, true,
         "[LumoPromo] Config Request Error: the configuration is not a JSON object"},
        {"missing", {404, "no"}, {}, true, "[LumoPromo] Config Request Error: HTTP 404"},
        {"slow", {200, "{}", "application/json", 3.0f}, {}, true, "[LumoPromo] Config Request Error: no answer within 2 s"},
        {"too large", {200, std::string(LumoPromo::kMaxConfigBytes + 1, ' ')}, {}, true,
         "[LumoPromo] Config Request Error: the answer is larger than 65536 bytes"},
        {"untrusted", {}, {}, false, "[LumoPromo] Config Request Error: the server's certificate is not trusted"},
        {"icon missing", {200, ""}, {404, "no"}, true, "[LumoPromo] Icon Request Error: HTTP 404"},
        {"icon not a picture", {200, ""}, {200, "GIF89a"}, true, "[LumoPromo] Icon Request Error: not a PNG picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without clearing, a line left by an earlier case could satisfy this one.
        eng::Log::Clear();
        LumoPromo::ResetSession();
        HttpsTestServer server;
        HttpsTestServer::Answer config = c.config;
        if (config.body.empty()) config.body = Config(server.Url(""), std::string_view(c.name) != "disabled");
        server.Route(kConfigPath, config);
        server.Route("/icon.png", c.icon);
        LumoPromo& promo = Start(c.trusted ? server : stranger);
        Frames(2);
        EXPECT_FALSE(promo.isReady);
        EXPECT_TRUE(eng::Log::Contains(c.log)) << c.log;
        // Counted from now because the engine's clock runs on across the cases. Three seconds
        // outlast the 2 s start delay, so the refusal comes from the window not being ready.
        Until(engine.time().realtime() + 3.0);
        EXPECT_FALSE(LumoPromo::TryShow());
        if (std::string_view(c.name) == "disabled") EXPECT_EQ(server.Count("/icon.png"), 0) << "never fetched";
    }
}

TEST_F(PromoTest, ADamagedVideoLeavesTheIconAlone) {
    HttpsTestServer server;
    Serve(server);
    // Replaces the good video from Serve. The answer is still a 200, so the download succeeds and
    // only opening the video fails.
    server.Route("/video.mp4", {200, "these bytes are no video", "video/mp4"});
    LumoPromo& promo = Start(server);
    // Readiness does not depend on the video being playable.
    ASSERT_TRUE(promo.isReady);
    Until(2.0);
    ASSERT_TRUE(LumoPromo::TryShow());
    Until(2.5);
    EXPECT_TRUE(eng::Log::Contains("[VideoPlayer] " + server.Url("/video.mp4") + ": the video could not be opened"));
    EXPECT_FALSE(promo.videoRawImage->sceneObject().activeInHierarchy());
    EXPECT_TRUE(promo.iconRawImage->sceneObject().activeInHierarchy());
    EXPECT_TRUE(WindowShown());
}

TEST_F(PromoTest, TextsFollowTheSystemLanguage) {
    CrossPromoConfig config;
    std::string error;
    ASSERT_TRUE(config.Read(R"({"languages": "English;Klingon;Russian",
        "text": [{"id": "text:ad", "value": "AD;РЕКЛАМА;third"}]})", error));
    EXPECT_EQ(config.languagesList, (std::vector<std::string>{"English", "Russian"}));
    const struct {
        const char* lang;
        const char* text;
    } cases[] = {
        {"en_US.UTF-8", "AD"},
        {"de_DE.UTF-8", "AD"},        // not in the list: the first language
        {"ru_RU.UTF-8", "РЕКЛАМА"},   // the list dropped Klingon, so Russian reads the second translation
    };
    for (const auto& c : cases) {
        // The configuration is not read again between cases, so GetText has to look up the
        // language on each call.
        setenv("LC_ALL", c.lang, 1);
        EXPECT_EQ(config.GetText("text:ad"), c.text) << c.lang;
    }
    EXPECT_EQ(config.GetText("text:missing"), "");
    // An array is valid JSON, but the configuration must be an object.
    EXPECT_FALSE(config.Read("[1, 2]", error));
}

} // namespace
