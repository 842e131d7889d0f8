#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Task.h"

namespace eng {

/// How the game talks to web servers. One set per process, given by the command line; each client
/// takes it when it is made.
struct WebSettings {
    bool online = true;            // false: every request fails at once with "offline"
    std::string caFile;            // a PEM bundle trusted on top of the system's (local test servers)
    float connectTimeout = 5.0f;   // s to reach the server
    float totalTimeout = 15.0f;    // s for the whole answer
    size_t maxBytes = 1u << 20;    // bytes an answer may have unless the request says otherwise

    static WebSettings& Defaults();
};

/// What a request asks for beyond its address.
struct WebRequestOptions {
    size_t maxBytes = 0;      // bytes the answer may have; 0: the client's limit
    float totalTimeout = 0.0f; // s; 0: the client's
    std::string method = "GET";
    std::string body;         // sent with POST
    std::string contentType;  // of the body
    /// Runs on the network thread once the whole answer is in (decoding a picture, say); a non-empty
    /// return fails the request with that text.
    std::function<std::string(std::string& body)> process;
};

/// The outcome of one request.
struct WebResponse {
    bool ok = false;          // the answer arrived whole with a 2xx status
    long status = 0;          // HTTP status; 0 when no answer came
    std::string error;        // why it failed, for the log ("HTTP 404", "timed out after 15 s", ...)
    std::string body;         // the answer's bytes
    std::string contentType;
};

/// A request in flight, for code that checks once per frame until it is done. Its fields change only
/// on the main thread, at the start of a frame. Dropping the last handle cancels the transfer.
class WebRequest {
public:
    explicit WebRequest(std::string url) : url_(std::move(url)) {}
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& url() const { return url_; }
    bool isDone() const { return done_; }
    const WebResponse& response() const { return response_; }
    /// Ends the transfer; the request completes with "aborted" at a later frame.
    void Abort();

private:
    friend class WebClient;
    std::string url_;
    bool done_ = false;
    WebResponse response_;
    std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
};

/// Web requests on libcurl, run by a thread of their own with every transfer in one multi handle.
/// Addresses must be http: or https:, TLS peers and host names are always verified, every transfer
/// has a connect and a total timeout and a limit on the size of its answer, and redirects are followed
/// only to https:. Results come back on the main thread at the start of a frame, through the engine's
/// main-thread queue (so a lockstep run gets them at the same frame every time). One per engine.
class WebClient final : public EngineSystem {
public:
    using Done = std::function<void(WebResponse&&)>;

    explicit WebClient(Engine& engine, WebSettings settings = WebSettings::Defaults());
    ~WebClient() override;
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    /// The engine's client, made with the process's settings when it has none.
    static WebClient& Of(Engine& engine);

    /// Starts a request; `done` runs on the main thread with its outcome (never inside this call).
    void Send(std::string url, WebRequestOptions options, Done done);
    /// Starts a request to be checked once per frame.
    std::shared_ptr<WebRequest> Get(std::string url, WebRequestOptions options = {});
    /// The outcome as a task, continued on the main thread.
    Task<WebResponse> GetAsync(std::string url, WebRequestOptions options = {});

    const WebSettings& settings() const { return settings_; }
    /// Transfers started and not yet handed back.
    size_t inFlight() const;

    /// Whether the client would fetch this address (http: or https:, no control characters).
    static bool IsFetchable(std::string_view url);
    static bool IsHttps(std::string_view url);

private:
    struct Job;
    void Start(std::string url, WebRequestOptions options, Done done, std::shared_ptr<std::atomic<bool>> cancel);
    /// Opens the network library and starts the transfer thread, once, at the first request that
    /// goes out: an offline run never loads it. False when the network cannot run.
    bool StartNetwork();
    void Run();
    void Finish(Job& job, WebResponse response);

    Engine& engine_;
    WebSettings settings_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Job>> incoming_; // made on the main thread, taken by the thread
    std::once_flag networkStarted_;
    void* multi_ = nullptr;                      // the CURLM of the thread, once the network runs
    bool stopping_ = false;
    std::atomic<size_t> inFlight_{0};
    std::thread thread_;
};

} // namespace eng
