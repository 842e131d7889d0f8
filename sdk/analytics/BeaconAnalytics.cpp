/*
 * Queues work from the main thread and runs it in order on one worker thread. Dependency checks
 * and file writes share that queue, so a slow check delays the event lines queued behind it. The
 * mutex guards the queue and the busy and stopping flags, while the event list, the collector
 * address and the ready flag are touched outside it. Posting to the collector bypasses the queue
 * and starts from the calling thread.
 */
#include "sdk/analytics/BeaconAnalytics.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/WebClient.h"

namespace beacon {

const char* ToString(DependencyStatus status) {
    switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "UnavailableOther";
}

Analytics::Analytics(eng::Engine& engine, Settings settings) : engine_(engine), settings_(std::move(settings)) {
    if (settings_.eventsFile.empty()) settings_.eventsFile = eng::DataFolder::Path() / "analytics.jsonl";
    thread_ = std::thread([this] { Run(); });
}

Analytics::~Analytics() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Run returns only once the queue is empty, so this waits for all remaining work, including
    // the sleep of a queued check.
    thread_.join();
}

Analytics& Analytics::Of(eng::Engine& engine) {
    if (auto* analytics = engine.GetSystem<Analytics>()) return *analytics;
    return *static_cast<Analytics*>(engine.AddSystem(std::make_unique<Analytics>(engine)));
}

void Analytics::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> answer) {
    const DependencyStatus found = settings_.dependencies;
    const float seconds = settings_.checkTime;
    // The handle is set on the main thread before the answer leaves, so a caller that continues on
    // the main thread finds it.
    appReady_ = appReady_ || found == DependencyStatus::Available;
    std::lock_guard lock(mutex_);
    work_.push_back([answer = std::move(answer), found, seconds] {
        std::this_thread::sleep_for(std::chrono::duration<float>(seconds));
        if (answer) answer(found);
    });
    wake_.notify_one();
}

std::string Analytics::EventJson(const LoggedEvent& event) {
    nlohmann::ordered_json j;
    j["event"] = event.name;
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    // A repeated name keeps its first place but takes the last value: a=1, b=2, a=3 gives
    // {"a":"3","b":"2"}.
    for (const Parameter& p : event.parameters) params[p.name] = p.value;
    j["parameters"] = params;
    return j.dump();
}

void Analytics::LogEvent(const std::string& name, std::vector<Parameter> parameters) {
    events_.push_back({name, std::move(parameters)});
    const std::string line = EventJson(events_.back());
    {
        std::lock_guard lock(mutex_);
        // The job holds its own copies of the path and the line, so the worker never reads
        // events_, which may reallocate as more events arrive.
        work_.push_back([file = settings_.eventsFile, line] {
            std::error_code ec;
            std::filesystem::create_directories(file.parent_path(), ec);
            std::ofstream out(file, std::ios::app | std::ios::binary);
            out << line << '\n';
        });
    }
    wake_.notify_one();
    if (collector_.empty()) return;
    eng::WebRequestOptions post;
    post.method = "POST";
    post.body = line;
    post.contentType = "application/json";
    post.maxBytes = 64 << 10;
    eng::WebClient::Of(engine_).Send(collector_, std::move(post), [name](eng::WebResponse&& r) {
        if (!r.ok) eng::Log::Warning("[Analytics] The collector did not take the event " + name + ": " + r.error);
    });
}

void Analytics::Flush() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough, since the last job may still be writing. Called from a job
    // this would never return, because busy_ stays true until that job ends.
    idle_.wait(lock, [this] { return work_.empty() && !busy_; });
}

void Analytics::Run() {
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock lock(mutex_);
            busy_ = false;
            idle_.notify_all();
            wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
            // Events still queued are written before the SDK goes; answers nobody waits for are not.
            if (stopping_ && work_.empty()) return;
            next = std::move(work_.front());
            work_.pop_front();
            // Set under the same lock as the pop, so Flush cannot see an empty queue while the
            // popped job counts as done.
            busy_ = true;
        }
        // Runs unlocked, so other threads can queue work meanwhile and an answer may itself log an
        // event.
        next();
    }
}

} // namespace beacon
