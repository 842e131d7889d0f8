// The analytics bridge, the service root and the geolocation lookup, against the analytics SDK and a
// local HTTPS server.

#include <algorithm>
#include <fstream>
#include <optional>

#include "engine/assets/Resources.h"

#include "game/services/IPManager.h"
#include "game/services/LumoPromo.h"
#include "game/services/MAnalytics.h"
#include "game/services/ServiceSettings.h"
#include "game/services/TavrinPlugin.h"
#include "tests/game/services/ServicesFixture.h"
#include "tests/support/HttpsTestServer.h"

namespace {

using testsupport::HttpsTestServer;
using testsupport::TestCertificates;

class AnalyticsTest : public ServicesFixture {
protected:
    // The address is set before Init(), which checks it and hands it on. An empty address leaves
    // the events without a collector.
    MAnalytics& Bridge(const std::string& collector = "") {
        auto* bridge = engine.CreateObject("analytics").AddComponent<MAnalytics>();
        bridge->collectorUrl = collector;
        bridge->Init();
        return *bridge;
    }
};

TEST_F(AnalyticsTest, EventsFlowOnceTheDependencyCheckSucceeded) {
    // The collector must be an https server, which cannot run here without a certificate, so the
    // test is skipped and does not fail.
    if (TestCertificates::Get().caFile.empty()) GTEST_SKIP() << "openssl is needed to make test certificates";
    HttpsTestServer collector;
    collector.Route("/events", {200, "{}"});
    // Hands the test authority to the web client, so that it accepts the local server's
    // certificate.
    UseWeb(TestCertificates::Get().caFile.string());
    beacon::Analytics& sdk = UseAnalytics();
    MAnalytics& bridge = Bridge(collector.Url("/events"));
    bridge.Analytics_SendEvent_LevelFinish("Parkour_0"); // before the check: dropped
    Frames(25);                                           // 0.42 s
    EXPECT_FALSE(bridge.isInitialized());
    ASSERT_TRUE(RunUntil([&] { return bridge.isInitialized(); }, 1.0f));
    // The frames up to here must add up to at least the delay; becoming ready sooner would mean
    // that the check was not waited for.
    EXPECT_GE(engine.time().realtime(), MAnalytics::kCheckDelay);
    EXPECT_TRUE(eng::Log::Contains("Analytics is ready: events are sent"));

    // The first argument is put after "buy_" unchanged to form the event's name, and the second
    // becomes the subType.
    bridge.Analytics_SendEvent_BuyItem("stunt", "stunt_flip_0");
    bridge.Analytics_SendEvent_BuyItem("oufit", "Helmet");
    bridge.Analytics_SendEvent_LevelFinish("Parkour_0");
    // Three and not four: the event sent before the check was dropped, not held back and sent
    // later.
    ASSERT_EQ(sdk.events().size(), 3u);
    EXPECT_EQ(beacon::Analytics::EventJson(sdk.events()[0]),
              R"({"event":"buy_stunt","parameters":{"subType":"stunt_flip_0"}})");
    EXPECT_EQ(sdk.events()[1].name, "buy_oufit");
    EXPECT_EQ(beacon::Analytics::EventJson(sdk.events()[2]),
              R"({"event":"levelFinish","parameters":{"levelName":"Parkour_0"}})");

    nlohmann::ordered_json report;
    bridge.WriteReport(report);
    // The report sets the parameter beside the event's name, without the nested object of the
    // SDK's own text. ordered_json also compares the order of the keys.
    EXPECT_EQ(report["analytics"][0], nlohmann::ordered_json({{"event", "buy_stunt"}, {"subType", "stunt_flip_0"}}));
    EXPECT_EQ(report["analytics"].size(), 3u);

    // The file in the data folder and the collector get every event.
    sdk.Flush();
    // Read after the Flush() above, so that events still held back are in the file.
    std::ifstream file(dir / "analytics.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], beacon::Analytics::EventJson(sdk.events()[2]));
    // The posts leave while frames run, so the test keeps running frames until all three have
    // arrived.
    ASSERT_TRUE(RunUntil([&] { return collector.Count("/events") == 3; }, 5.0f));
    // The three posts travel at once, so they may arrive in any order.
    std::vector<std::string> bodies;
    for (const auto& r : collector.ReceivedRequests()) {
        EXPECT_EQ(r.method, "POST");
        bodies.push_back(r.body);
    }
    std::sort(bodies.begin(), bodies.end());
    // Sorting loses the order of the file, which is why the check of its last line comes earlier.
    std::sort(lines.begin(), lines.end());
    // Each post carries one event, with the same text as its line in the file.
    EXPECT_EQ(bodies, lines);
}

TEST_F(AnalyticsTest, AFailedCheckDropsEventsForTheWholeRun) {
    beacon::Analytics& sdk = UseAnalytics(beacon::DependencyStatus::UnavailableMissing);
    MAnalytics& bridge = Bridge();
    Frames(60);
    EXPECT_FALSE(bridge.isInitialized());
    EXPECT_TRUE(eng::Log::Contains("Could not resolve all analytics dependencies: UnavailableMissing"));
    // Dropped by the bridge itself, so the SDK's own list stays empty too.
    bridge.Analytics_SendEvent_LevelFinish("Parkour_0");
    EXPECT_TRUE(sdk.events().empty());
}

TEST_F(AnalyticsTest, ACollectorThatIsNotHttpsIsRefused) {
    UseAnalytics();
    Bridge("http://collect.example/events");
    EXPECT_TRUE(eng::Log::Contains("is not an https address; events stay on this device"));
    // The refused address is not passed on to the SDK.
    EXPECT_EQ(engine.GetSystem<beacon::Analytics>()->collector(), "");
}

class GeolocationTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        // A skip inside SetUp() leaves this function at once and skips the test body too, so no
        // test runs with the web client half set up.
        if (TestCertificates::Get().caFile.empty()) GTEST_SKIP() << "openssl is needed to make test certificates";
        UseWeb(TestCertificates::Get().caFile.string());
        UseAnalytics();
    }
};

TEST_F(GeolocationTest, NormalFailedAndDeadAnswersAreOnlyLogged) {
    const std::string normal = R"({"status": "success", "country": "Iceland", "countryCode": "IS",
        "city": "Reykjavik", "lat": 64.1466, "lon": -21.9426, "as": "AS12969 Example", "query": "203.0.113.7"})";
    // The failed answer comes with and without spaces, so recognising it cannot depend on the
    // exact text. The HTML case is an answer with status 200 whose body cannot be read as JSON.
    const struct {
        const char* name;
        std::string body;
        bool dead; // the server has gone before the lookup: its port refuses the connection
        bool found;
        const char* log;
    } cases[] = {
        {"normal", normal, false, true, "IPManager loaded data"},
        {"fail", R"({"status": "fail", "message": "reserved range", "query": "203.0.113.7"})", false, false, "IP-API error"},
        {"fail without spaces", R"({"status":"fail","query":"203.0.113.7"})", false, false, "IP-API error"},
        {"not JSON", "<html>busy</html>", false, false, "IPManager data load error: the answer is not a JSON object"},
        {"dead server", normal, true, false, "IPManager data load error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a line found below belongs to this lookup and not to an
        // earlier one.
        eng::Log::Clear();
        // Held in an optional so that the server can be destroyed in the middle of a case. Its
        // address is copied first and stays usable afterwards.
        std::optional<HttpsTestServer> server(std::in_place);
        server->Route("/json", {200, c.body});
        const std::string base = server->Url("");
        if (c.dead) server.reset();
        auto* ip = engine.CreateObject("geo").AddComponent<IPManager>();
        // The address ends in a slash here and has none in the service root test below; the lookup
        // must reach "/json" either way.
        ip->IP_API_SERVER = base + "/";
        std::optional<Tavrin::Data::GeoLocationInfo> answer;
        // Kept apart from the answer, because an empty answer is also a valid reply and could not
        // be told from no reply at all.
        bool called = false;
        ip->GetGeoLocation({[&](const auto& info) {
                                answer = info;
                                called = true;
                            },
                            true, ""});
        // The callback must come in the failing cases too, or the caller would wait forever.
        ASSERT_TRUE(RunUntil([&] { return called; }, 5.0f));
        EXPECT_EQ(answer.has_value(), c.found);
        EXPECT_TRUE(eng::Log::Contains(c.log)) << c.log;
        EXPECT_FALSE(eng::Log::Contains("203.0.113.7")) << "the device's address reached the log";
        if (answer) {
            EXPECT_EQ(answer->country, "Iceland");
            EXPECT_EQ(answer->asName, "AS12969 Example");
            // The answer holds lat as a number; the game keeps it as text.
            EXPECT_EQ(answer->lat, "64.1466");
        }
        if (server) EXPECT_EQ(server->Count("/json"), 1);
        // Removed before the next case, since its callback refers to locals of this round.
        engine.Destroy(ip->sceneObject());
    }
}

// A run kept off the network by its settings (every headless run unless told otherwise) asks no
// service anything: the lookup and the promotion end with a plain line, not an error, and the
// lookup's caller still hears back.
class OfflineTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        if (TestCertificates::Get().caFile.empty()) GTEST_SKIP() << "openssl is needed to make test certificates";
        // The last argument, false, is what takes the run offline. The certificate is still given,
        // so the web client's setting is the reason that no request goes out.
        UseWeb(TestCertificates::Get().caFile.string(), 2.0f, false);
        UseAnalytics();
        // The promotion's session is static and would carry over between tests, so it is reset
        // here and again in TearDown().
        LumoPromo::ResetSession();
    }
    void TearDown() override {
        LumoPromo::ResetSession();
        // The settings are shared by all tests. An address left here would point at a local server
        // that no longer exists.
        ServiceSettings::Current().promoHost.reset();
        ServicesFixture::TearDown();
    }
};

TEST_F(OfflineTest, AnOfflineRunAsksNothingAndLogsNoError) {
    HttpsTestServer server;
    // Both routes would answer properly, so a request that did go out would be counted by the
    // server and not be lost as a failed connection.
    server.Route("/json", {200, R"({"status": "success", "country": "Iceland"})"});
    server.Route("/promo_configs/com.flipfall.game.json", {200, "{}"});
    auto* ip = engine.CreateObject("geo").AddComponent<IPManager>();
    ip->IP_API_SERVER = server.Url("");
    bool called = false;
    std::optional<Tavrin::Data::GeoLocationInfo> answer;
    ip->GetGeoLocation({[&](const auto& info) {
                            answer = info;
                            called = true;
                        },
                        true, ""});
    // Set before LumoPromo::Init(), so that a promotion request would go to this server.
    ServiceSettings::Current().promoHost = server.Url("/");
    LumoPromo::Init();
    ASSERT_TRUE(RunUntil([&] { return called; }, 1.0f));
    Frames(30);
    EXPECT_FALSE(answer);
    // The promotion object exists even offline; it just does not become ready.
    ASSERT_TRUE(LumoPromo::inst);
    EXPECT_FALSE(LumoPromo::inst->isReady);
    EXPECT_TRUE(eng::Log::Contains("IPManager: the run is offline; no geolocation is asked"));
    EXPECT_TRUE(eng::Log::Contains("[LumoPromo] The run is offline; no promotion is loaded"));
    for (const eng::LogLine& line : eng::Log::Lines())
        EXPECT_NE(line.level, eng::LogLevel::Error) << line.text;
    // Looks at whole requests and not at single routes, so a call to an unexpected path would fail
    // here too.
    EXPECT_TRUE(server.ReceivedRequests().empty());
}

TEST_F(GeolocationTest, TheServiceRootLogsTheCountryAndNothingThatLocatesThePlayer) {
    HttpsTestServer server;
    server.Route("/json", {200, R"({"status": "success", "country": "Iceland", "city": "Reykjavik",
        "zip": "101", "lat": 64.1466, "lon": -21.9426, "query": "203.0.113.7"})"});
    const eng::Json plugin = eng::Json::parse(R"({"name": "TavrinPlugin", "components": [
        {"type": "TvUtils"}, {"type": "IPManager", "IP_API_SERVER": ")" + server.Url("") + R"("},
        {"type": "JSONManager"}, {"type": "MAnalytics"},
        {"type": "TavrinPlugin", "utilsManager": "@", "ipManager": "@", "jsonManager": "@", "mAnalytics": "@"}]})");
    std::vector<std::string> errors;
    // A Ref reads as empty once its object is destroyed, which is how the later copy's end is seen
    // below.
    const eng::Ref<eng::SceneObject> first = eng::BuildObject(engine, plugin, "plugin", errors);
    ASSERT_TRUE(first) << (errors.empty() ? "" : errors[0]);
    ASSERT_TRUE(RunUntil([&] { return eng::Log::Contains("Country: Iceland"); }, 5.0f));
    // One more second, so that anything logged after the country is caught as well.
    Frames(60);
    // The longitude stands without its minus sign, so it is found however the sign is written.
    for (const char* secret : {"203.0.113.7", "64.1466", "21.9426", "Reykjavik", "101"})
        EXPECT_FALSE(eng::Log::Contains(secret)) << secret << " reached the log";

    // A scene loaded later holds its own copy: it goes, and nothing starts again.
    errors.clear();
    // The same description is built again, as a second scene with its own plugin object would do.
    const eng::Ref<eng::SceneObject> second = eng::BuildObject(engine, plugin, "plugin", errors);
    EXPECT_TRUE(errors.empty());
    Frames(60);
    EXPECT_FALSE(second) << "the later copy destroys itself";
    ASSERT_TRUE(first);
    EXPECT_EQ(TavrinPlugin::instance.Get(), first->GetComponent<TavrinPlugin>());
    // Still one request after two copies: the later one went away without starting a lookup of its
    // own.
    EXPECT_EQ(server.Count("/json"), 1);
    EXPECT_EQ(eng::Log::Count("Analytics is ready"), 1);
    EXPECT_TRUE(first->survivesSceneLoads());
}

} // namespace
