/*
 * Sends web requests from the game and runs their transfers on one network thread, with libcurl
 * opened at run time. Send, Get and GetAsync all lead to Start, which wraps the request in a Job
 * and queues it in incoming_ under mutex_. Run takes the queue, drives the transfers through one
 * multi handle and turns each result into a WebResponse. Finish then posts the caller's callback
 * through the ticket Start took from the engine's main-thread queue. At shutdown the thread has to
 * be joined before leftover jobs are freed and the multi handle is closed.
 */
#include "engine/platform/WebClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "engine/platform/SharedLibrary.h"

namespace eng {
namespace {

/// libcurl's functions, found the first time a request goes out: linked at start, the library and
/// the thirty it needs (TLS, Kerberos, LDAP, SSH) would sit in the memory of every run, offline too.
/// The members drop the "curl_" of their names, which the library's header takes for its own macros.
struct Curl {
    // decltype takes the exact signature from curl.h without using the symbol itself, so calls are
    // type-checked and nothing has to be linked.
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    std::string error; // why the library cannot be used; empty when it can

    // The static local makes loading and global_init happen once, even if two threads come here
    // together. A failure is kept as well, so callers check error before they use a pointer.
    static const Curl& Get() {
        static const Curl curl = Load();
        return curl;
    }

private:
    static Curl Load() {
        SharedLibrary lib("libcurl.so.4");
        Curl c;
        // The chain stops at the first function that cannot be bound. Those after it stay null and
        // error is filled, which is why StartNetwork makes no multi handle then.
        if (!(lib.Bind("curl_global_init", c.global_init) &&
                           lib.Bind("curl_multi_init", c.multi_init) &&
                           lib.Bind("curl_multi_cleanup", c.multi_cleanup) &&
                           lib.Bind("curl_multi_wakeup", c.multi_wakeup) &&
                           lib.Bind("curl_multi_add_handle", c.multi_add_handle) &&
                           lib.Bind("curl_multi_remove_handle", c.multi_remove_handle) &&
                           lib.Bind("curl_multi_perform", c.multi_perform) &&
                           lib.Bind("curl_multi_info_read", c.multi_info_read) &&
                           lib.Bind("curl_multi_poll", c.multi_poll) &&
                           lib.Bind("curl_easy_init", c.easy_init) &&
                           lib.Bind("curl_easy_cleanup", c.easy_cleanup) &&
                           lib.Bind("curl_easy_setopt", c.easy_setopt) &&
                           lib.Bind("curl_easy_getinfo", c.easy_getinfo) &&
                           lib.Bind("curl_easy_strerror", c.easy_strerror) &&
                           lib.Bind("curl_slist_append", c.slist_append) &&
                           lib.Bind("curl_slist_free_all", c.slist_free_all)))
            c.error = lib.error();
        else if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            c.error = "libcurl could not be set up";
        // A server that hangs up mid-answer must fail the request, not end the game: with signals
        // off in libcurl (it runs on its own thread) a write to a closed TLS socket would raise SIGPIPE.
        if (c.error.empty()) std::signal(SIGPIPE, SIG_IGN);
        return c;
    }
};

// Rounds to a tenth, then strips the zeros std::to_string adds: 15 gives "15.000000", then "15.",
// then "15", while 2.5 stays "2.5". The zeros of 10 survive because the search stops at the point.
std::string SecondsText(float seconds) {
    const float rounded = std::round(seconds * 10.0f) / 10.0f;
    std::string text = std::to_string(rounded);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

// Only text is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

} // namespace

// One changeable set for the process. A client copies it when it is constructed, so later changes
// reach only clients made afterwards.
WebSettings& WebSettings::Defaults() {
    static WebSettings settings;
    return settings;
}

// One request from Start to Finish. It moves between incoming_, fresh and active as a unique_ptr,
// so its address stays the same; libcurl holds raw pointers to it and to its buffers.
struct WebClient::Job {
    std::string url;
    WebRequestOptions options;
    Done done;
    MainThreadQueue::Ticket ticket;
    std::shared_ptr<std::atomic<bool>> cancel;
    size_t limit = 0;  // bytes
    float timeout = 0; // s
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    bool overLimit = false;
    // Zeroed at the start, so an empty first character means libcurl wrote no detail.
    char errorText[CURL_ERROR_SIZE] = {};

    ~Job() {
        // A job holds a handle only once the library is open.
        if (easy) Curl::Get().easy_cleanup(easy);
        // Freed after the easy handle, which refers to this list without copying it.
        if (headers) Curl::Get().slist_free_all(headers);
    }

    // Called by libcurl on the network thread for each piece of the answer. Returning fewer bytes
    // than were offered makes the transfer fail.
    static size_t Write(char* data, size_t size, size_t count, void* user) {
        Job& job = *static_cast<Job*>(user);
        const size_t n = size * count;
        if (job.body.size() + n > job.limit) {
            // Answers without a length are cut off here, so no server can fill the memory.
            job.overLimit = true;
            return 0;
        }
        job.body.append(data, n);
        return n;
    }
    // A non-zero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which Run
    // reports as "aborted".
    static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Job*>(user)->cancel->load() ? 1 : 0;
    }
};

// The job shares ownership of the flag, so it can still be read on the network thread after the
// request is gone.
WebRequest::~WebRequest() { cancel_->store(true); }

void WebRequest::Abort() { cancel_->store(true); }

bool WebClient::IsFetchable(std::string_view url) {
    const bool scheme = StartsWithNoCase(url, "https://") || StartsWithNoCase(url, "http://");
    // Refuses spaces, control characters and DEL anywhere in the address; bytes above 0x7F pass.
    const bool clean =
        std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
    return scheme && clean && url.size() > 8;
}

bool WebClient::IsHttps(std::string_view url) { return IsFetchable(url) && StartsWithNoCase(url, "https://"); }

WebClient::WebClient(Engine& engine, WebSettings settings) : engine_(engine), settings_(std::move(settings)) {}

WebClient::~WebClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Without the wakeup the thread could sit in multi_poll for up to 250 ms before it sees
    // stopping_.
    if (multi_) Curl::Get().multi_wakeup(static_cast<CURLM*>(multi_));
    if (thread_.joinable()) thread_.join();
    // Jobs that never finished are dropped here, on the main thread: whatever waits for them is
    // freed where it lives.
    incoming_.clear();
    if (multi_) Curl::Get().multi_cleanup(static_cast<CURLM*>(multi_));
}

bool WebClient::StartNetwork() {
    // A failed start is not tried again: multi_ stays null and later requests are refused. multi_
    // is set before the thread is created, so Run can read it without a lock.
    std::call_once(networkStarted_, [this] {
        const Curl& curl = Curl::Get();
        if (curl.error.empty()) multi_ = curl.multi_init();
        if (!multi_) {
            Log::Error("The network could not be started (" + (curl.error.empty() ? "no transfer handle" : curl.error) +
                       "); every request fails");
            return;
        }
        thread_ = std::thread([this] { Run(); });
    });
    return multi_ != nullptr;
}

WebClient& WebClient::Of(Engine& engine) {
    if (auto* client = engine.GetSystem<WebClient>()) return *client;
    return *static_cast<WebClient*>(engine.AddSystem(std::make_unique<WebClient>(engine)));
}

size_t WebClient::inFlight() const { return inFlight_.load(); }

void WebClient::Send(std::string url, WebRequestOptions options, Done done) {
    // This flag is never set, so a request made with Send cannot be cancelled by its caller.
    Start(std::move(url), std::move(options), std::move(done), std::make_shared<std::atomic<bool>>(false));
}

void WebClient::Start(std::string url, WebRequestOptions options, Done done, std::shared_ptr<std::atomic<bool>> cancel) {
    auto job = std::make_unique<Job>();
    job->url = std::move(url);
    job->options = std::move(options);
    job->done = std::move(done);
    // Taken before anything can refuse the request, because Finish posts through it on every path.
    job->ticket = engine_.mainThread().Expect();
    job->cancel = std::move(cancel);
    // Zero means the client's own limit, 1 << 20 = 1048576 bytes by default.
    job->limit = job->options.maxBytes ? job->options.maxBytes : settings_.maxBytes;
    job->timeout = job->options.totalTimeout > 0.0f ? job->options.totalTimeout : settings_.totalTimeout;
    // Raised before the checks, since Finish lowers it for refusals too; otherwise the unsigned
    // count would wrap below zero.
    ++inFlight_;

    std::string refusal;
    // The order matters: an offline client or a bad address is turned away before StartNetwork can
    // load the library.
    if (!settings_.online) refusal = "offline";
    else if (!IsFetchable(job->url)) refusal = "not an http or https address";
    else if (!StartNetwork()) refusal = "the network is not running";
    if (!refusal.empty()) {
        WebResponse response;
        response.error = std::move(refusal);
        Finish(*job, std::move(response));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back(std::move(job));
    }
    // Sent after the job is queued. If the thread is not polling yet, its next multi_poll returns
    // at once, so the job is not left waiting.
    Curl::Get().multi_wakeup(static_cast<CURLM*>(multi_));
}

std::shared_ptr<WebRequest> WebClient::Get(std::string url, WebRequestOptions options) {
    auto request = std::make_shared<WebRequest>(url);
    // A strong pointer in the callback would keep the request alive until the transfer ended, and
    // dropping the caller's last handle would cancel nothing.
    std::weak_ptr<WebRequest> weak = request;
    // The transfer watches the request's own flag, so that dropping the handle ends it.
    Start(std::move(url), std::move(options),
          [weak](WebResponse&& response) {
              if (auto r = weak.lock()) {
                  r->response_ = std::move(response);
                  r->done_ = true;
              }
          },
          request->cancel_);
    return request;
}

Task<WebResponse> WebClient::GetAsync(std::string url, WebRequestOptions options) {
    TaskCompletionSource<WebResponse> source;
    Send(std::move(url), std::move(options), [source](WebResponse&& response) mutable { source.TrySetResult(std::move(response)); });
    return source.task();
}

// Runs on the network thread for transfers and on the caller's thread for refusals. process sees
// only successful answers and may rewrite the body in place; while it runs, the other transfers
// stand still.
void WebClient::Finish(Job& job, WebResponse response) {
    if (response.ok && job.options.process) {
        std::string problem = job.options.process(response.body);
        if (!problem.empty()) {
            response.ok = false;
            response.error = std::move(problem);
            response.body.clear();
        }
    }
    // Lowered before the callback has run, so inFlight() can read 0 while an outcome still waits
    // in the main-thread queue.
    --inFlight_;
    // The callback and response move into the posted function, so the job may be destroyed as soon
    // as Finish returns.
    job.ticket.Post([done = std::move(job.done), response = std::move(response)]() mutable {
        if (done) done(std::move(response));
    });
}

void WebClient::Run() {
    const Curl& curl = Curl::Get();
    CURLM* multi = static_cast<CURLM*>(multi_);
    std::map<CURL*, std::unique_ptr<Job>> active;
    for (;;) {
        std::vector<std::unique_ptr<Job>> fresh;
        {
            std::lock_guard lock(mutex_);
            // Checked before the queue is taken, so jobs not yet started stay in incoming_ for the
            // destructor.
            if (stopping_) break;
            // Swapping keeps the lock short: the main thread never waits while transfers are being
            // set up.
            fresh.swap(incoming_);
        }
        for (auto& job : fresh) {
            CURL* easy = curl.easy_init();
            if (!easy) {
                WebResponse response;
                response.error = "the request could not be made";
                Finish(*job, std::move(response));
                continue;
            }
            // From here ~Job frees the handle.
            job->easy = easy;
            curl.easy_setopt(easy, CURLOPT_URL, job->url.c_str());
            curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
            curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
            curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
            curl.easy_setopt(easy, CURLOPT_MAXREDIRS, 3L);
            curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
            // 2 makes libcurl require that the certificate names the host being asked.
            curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
            if (!settings_.caFile.empty()) curl.easy_setopt(easy, CURLOPT_CAINFO, settings_.caFile.c_str());
            // libcurl may otherwise use signals for timeouts, which does not work safely off the
            // main thread.
            curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(settings_.connectTimeout * 1000.0f));
            // libcurl wants whole milliseconds: 15 s becomes 15000.
            curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(job->timeout * 1000.0f));
            // Refuses an answer whose announced length is too large; Write catches the ones that
            // announce none.
            curl.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(job->limit));
            curl.easy_setopt(easy, CURLOPT_USERAGENT, "Flipfall/1.0");
            curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Job::Write);
            curl.easy_setopt(easy, CURLOPT_WRITEDATA, job.get());
            // libcurl calls the progress function only while NOPROGRESS is off, and cancelling
            // depends on that call.
            curl.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
            curl.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Job::Progress);
            curl.easy_setopt(easy, CURLOPT_XFERINFODATA, job.get());
            curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, job->errorText);
            // Any other method text leaves libcurl's default GET in place, and the body is not
            // sent.
            if (job->options.method == "POST") {
                curl.easy_setopt(easy, CURLOPT_POST, 1L);
                // libcurl keeps this pointer without copying, so the job's body must not change
                // during the transfer. The explicit size lets it contain zero bytes.
                curl.easy_setopt(easy, CURLOPT_POSTFIELDS, job->options.body.c_str());
                curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(job->options.body.size()));
                if (!job->options.contentType.empty()) {
                    job->headers = curl.slist_append(nullptr, ("Content-Type: " + job->options.contentType).c_str());
                    curl.easy_setopt(easy, CURLOPT_HTTPHEADER, job->headers);
                }
            }
            curl.multi_add_handle(multi, easy);
            active.emplace(easy, std::move(job));
        }

        int running = 0;
        curl.multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl.multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // The handle and result are copied out first, because the message is no longer valid
            // after multi_remove_handle.
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            const auto it = active.find(easy);
            curl.multi_remove_handle(multi, easy);
            if (it == active.end()) continue;
            Job& job = *it->second;
            WebResponse response;
            curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
            // The text belongs to the handle, so it is copied while the handle is still alive.
            if (char* type = nullptr; curl.easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
                response.contentType = type;
            if (code == CURLE_OK && response.status >= 200 && response.status < 300) {
                response.ok = true;
                response.body = std::move(job.body);
            } else if (code == CURLE_OK) {
                response.error = "HTTP " + std::to_string(response.status);
            } else if (job.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
                // A cut-off by Write arrives as a plain write error; overLimit is what tells it
                // apart.
                response.error = "the answer is larger than " + std::to_string(job.limit) + " bytes";
            } else if (code == CURLE_OPERATION_TIMEDOUT) {
                response.error = "no answer within " + SecondsText(job.timeout) + " s";
            } else if (code == CURLE_ABORTED_BY_CALLBACK) {
                response.error = "aborted";
            } else if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE) {
                response.error = std::string("the server's certificate is not trusted: ") +
                                 (job.errorText[0] ? job.errorText : curl.easy_strerror(code));
            } else {
                response.error = job.errorText[0] ? job.errorText : curl.easy_strerror(code);
            }
            Finish(job, std::move(response));
            // Frees the job and its easy handle, which has already left the multi handle. The
            // reference job is dead after this.
            active.erase(it);
        }
        // Sleeps until a socket is ready, a wakeup comes or 250 ms pass. Abort() only sets a flag
        // and wakes nobody, so the cap keeps libcurl getting turns in which it can call Progress.
        curl.multi_poll(multi, nullptr, 0, 250, nullptr);
    }
    // Unfinished transfers leave the multi handle and go back to incoming_, so that the destructor
    // frees them after the join and their callbacks never run.
    std::lock_guard lock(mutex_);
    for (auto& [easy, job] : active) {
        curl.multi_remove_handle(multi, easy);
        incoming_.push_back(std::move(job));
    }
}

} // namespace eng
