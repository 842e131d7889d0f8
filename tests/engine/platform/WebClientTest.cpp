/*
 * Runs the web client against a local HTTPS server and checks how requests end: with a body, with
 * an error text, by being dropped, or along with their engine. Requests start on the test's thread
 * and their results are handed over while the engine runs a frame, so the tests keep running
 * frames until a condition holds or a time limit passes. The picture test goes the same way and
 * then looks at the decoded result.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/platform/WebClient.h"
#include "engine/render/WebPicture.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestMedia.h"

namespace eng {
namespace {

using testsupport::HttpsTestServer;
using testsupport::TestCertificates;

/// A client that trusts the test CA, with short limits so that failures come quickly.
WebSettings TestSettings() {
    WebSettings s;
    s.caFile = TestCertificates::Get().caFile.string();
    s.connectTimeout = 2.0f;
    // Shorter than the 3 s delay of the route that has to time out, longer than the 0.3 s one that
    // has to succeed.
    s.totalTimeout = 2.0f;
    s.maxBytes = 1000;
    return s;
}

/// Runs frames until `done` or 10 s of wall time.
template <class F>
bool RunUntil(Engine& engine, F done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < limit) {
        // The engine is told 1/60 s per frame while only about 2 ms of wall time pass between
        // frames; the transfers depend on wall time.
        engine.RunFrame(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asked once more, so a condition met by the last frame before the limit still counts.
    return done();
}

// Gives each test a fresh engine, server and client. The engine owns the client, so the raw
// pointer is valid only while the engine lives.
class WebClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so no test meets the client
        // pointer while it is still null.
        if (TestCertificates::Get().caFile.empty()) GTEST_SKIP() << "openssl is needed to make test certificates";
        ASSERT_TRUE(server.running());
        client = static_cast<WebClient*>(engine.AddSystem(std::make_unique<WebClient>(engine, TestSettings())));
    }
    Engine engine;
    HttpsTestServer server;
    WebClient* client = nullptr;
};

TEST_F(WebClientTest, EachAnswerEndsAsTheServerGaveIt) {
    // Its certificate does not lead back to the CA file in TestSettings, so even a route that
    // would answer 200 must fail.
    HttpsTestServer stranger(false);
    server.Route("/ok", {200, R"({"enabled": true})"});
    server.Route("/slow", {200, "late", "text/plain", 3.0f});
    server.Route("/big", {200, std::string(5000, 'x')});
    server.Route("/big-unsized", {200, std::string(5000, 'x'), "text/plain", 0.0f, true});
    stranger.Route("/ok", {200, "{}"});
    const struct {
        std::string url;
        bool ok;
        std::string error; // a fragment of the reason
    } cases[] = {
        {server.Url("/ok"), true, ""},
        {server.Url("/missing"), false, "HTTP 404"},
        {server.Url("/slow"), false, "no answer within 2 s"},
        {server.Url("/big"), false, "larger than 1000 bytes"},
        {server.Url("/big-unsized"), false, "larger than 1000 bytes"},
        {stranger.Url("/ok"), false, "certificate is not trusted"},
        {"ftp://127.0.0.1/file", false, "not an http or https address"},
        {"https://127.0.0.1/a b", false, "not an http or https address"},
    };
    // The requests run side by side and may finish in any order; the index ties each one to its
    // case. Holding them here also matters because a dropped request has its transfer ended.
    std::vector<std::shared_ptr<WebRequest>> requests;
    for (const auto& c : cases) requests.push_back(client->Get(c.url));
    ASSERT_TRUE(RunUntil(engine, [&] {
        return std::all_of(requests.begin(), requests.end(), [](auto& r) { return r->isDone(); });
    }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].url);
        const WebResponse& r = requests[i]->response();
        EXPECT_EQ(r.ok, cases[i].ok) << r.error;
        // Only a fragment is compared, so the rest of the message can change without breaking the
        // test.
        EXPECT_NE(r.error.find(cases[i].error), std::string::npos) << r.error;
        if (r.ok) EXPECT_EQ(r.body, R"({"enabled": true})");
        else EXPECT_TRUE(r.body.empty());
    }
    // Refused addresses and failed transfers must leave the count as well, not only the successful
    // one.
    EXPECT_EQ(client->inFlight(), 0u);
}

TEST_F(WebClientTest, ResultsArriveOnTheMainThreadAtTheStartOfAFrame) {
    server.Route("/ok", {200, "hello"});
    std::thread::id deliveredOn;
    int64_t frame = -1;
    client->Send(server.Url("/ok"), {}, [&](WebResponse&& r) {
        EXPECT_TRUE(r.ok);
        deliveredOn = std::this_thread::get_id();
        frame = engine.time().frameCount();
    });
    EXPECT_EQ(frame, -1); // never inside the call
    ASSERT_TRUE(RunUntil(engine, [&] { return frame >= 0; }));
    // Wherever the transfer itself runs, the callback belongs to the thread that calls RunFrame,
    // so it can touch engine state without locks.
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

TEST_F(WebClientTest, LockstepFramesWaitForRequestsStartedBeforeThem) {
    // In lockstep a frame blocks until outstanding requests are answered, so a single RunFrame is
    // enough for a reply that takes 0.3 s. Three rounds show that this holds for later frames too.
    engine.mainThread().SetLockstep(true);
    server.Route("/slowish", {200, "x", "text/plain", 0.3f});
    for (int run = 0; run < 3; ++run) {
        auto request = client->Get(server.Url("/slowish"));
        engine.RunFrame(1.0f / 60.0f); // waits for the answer, then hands it over
        EXPECT_TRUE(request->isDone());
        EXPECT_TRUE(request->response().ok) << request->response().error;
    }
}

TEST_F(WebClientTest, DroppingARequestEndsItsTransfer) {
    server.Route("/slow", {200, "late", "text/plain", 1.5f});
    client->Get(server.Url("/slow")); // dropped at once
    // The returned handle was a temporary, destroyed at the end of its statement, so only the
    // client's own count can still show the transfer.
    ASSERT_TRUE(RunUntil(engine, [&] { return client->inFlight() == 0; }));
}

TEST_F(WebClientTest, OfflineAndShutDownClientsFailQuietly) {
    WebSettings offline = TestSettings();
    offline.online = false;
    Engine other;
    auto* quiet = static_cast<WebClient*>(other.AddSystem(std::make_unique<WebClient>(other, offline)));
    auto request = quiet->Get(server.Url("/ok"));
    // Even a refusal that needs no network waits for the next frame, so callers see the same order
    // of events online and offline.
    EXPECT_FALSE(request->isDone());
    other.RunFrame(0.016f);
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->response().error, "offline");

    // An engine that goes with a request in flight frees whatever waits for it.
    server.Route("/slow", {200, "late", "text/plain", 1.0f});
    {
        Engine shortLived;
        auto* c = static_cast<WebClient*>(shortLived.AddSystem(std::make_unique<WebClient>(shortLived, TestSettings())));
        // The lambda captures nothing and takes the url by value, so the coroutine's frame keeps
        // its own copy after the call returns; the client is only referenced.
        auto waiting = [](WebClient& web, std::string url) -> Task<void> {
            Task<WebResponse> answer = web.GetAsync(url);
            co_await answer;
        };
        Task<void> pending = waiting(*c, server.Url("/slow"));
        shortLived.RunFrame(0.016f);
        // The answer is 1 s away, so after one short frame the coroutine is still suspended when
        // the scope ends.
        EXPECT_FALSE(pending.IsCompleted());
    }
}

TEST_F(WebClientTest, PicturesAreDecodedOrRefused) {
    server.Route("/icon.png", {200, testsupport::MakeTestPng(8, 4, 0x3366ff), "image/png"});
    server.Route("/huge.png", {200, testsupport::MakeTestPng(5000, 1, 0), "image/png"});
    server.Route("/text", {200, "not a picture", "text/plain"});
    auto icon = WebPicture::Get(engine, server.Url("/icon.png"));
    auto huge = WebPicture::Get(engine, server.Url("/huge.png"));
    auto text = WebPicture::Get(engine, server.Url("/text"));
    ASSERT_TRUE(RunUntil(engine, [&] { return icon->isDone() && huge->isDone() && text->isDone(); }));
    ASSERT_TRUE(icon->ok()) << icon->error();
    EXPECT_EQ(icon->picture().width, 8);
    EXPECT_EQ(icon->picture().height, 4);
    // The blue byte of 0x3366ff is ff, and 255 / 255 = 1.0.
    EXPECT_NEAR(icon->picture().At(3, 2).b, 1.0f, 1e-3f);
    // The message names the dimensions, so the file came through under the 1000-byte limit and was
    // refused for its size in pixels.
    EXPECT_NE(huge->error().find("5000x1 is not supported"), std::string::npos) << huge->error();
    // The transfer succeeds with status 200; it is the decoding that fails.
    EXPECT_EQ(text->error(), "not a PNG picture");
}

} // namespace
} // namespace eng
