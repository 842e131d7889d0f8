#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"

/// The analytics SDK the game's bridge talks to: an asynchronous dependency check answered on a
/// thread of its own, events appended as JSON lines to a file in the data folder, and each event
/// posted to an HTTP collector when one is set.
namespace beacon {

enum class DependencyStatus { Available, UnavailableDisabled, UnavailableInvalid, UnavailableMissing, UnavailableOther };
const char* ToString(DependencyStatus status);

struct Parameter {
    std::string name;
    std::string value;
};

/// One event as the SDK took it.
struct LoggedEvent {
    std::string name;
    std::vector<Parameter> parameters;
};

/// The application handle the check hands out when everything the SDK needs is there.
struct App {
    std::string name = "[DEFAULT]";
};

/// The SDK, one per engine. Calls are made on the main thread; the dependency check answers on the
/// SDK's own thread, which also writes the events file.
class Analytics final : public eng::EngineSystem {
public:
    struct Settings {
        DependencyStatus dependencies = DependencyStatus::Available; // what the check finds
        float checkTime = 0.0f;                                       // s the check takes
        std::filesystem::path eventsFile;                             // empty: the data folder's "analytics.jsonl"
    };

    explicit Analytics(eng::Engine& engine) : Analytics(engine, Settings{}) {}
    Analytics(eng::Engine& engine, Settings settings);
    ~Analytics() override;
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    static Analytics& Of(eng::Engine& engine);

    /// Looks for what the SDK needs on the SDK's thread and calls `answer` there with the result.
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> answer);
    /// The default application once a check found everything; none before.
    App* DefaultInstance() { return appReady_ ? &app_ : nullptr; }

    void LogEvent(const std::string& name, std::vector<Parameter> parameters = {});
    /// The HTTP(S) address each event is posted to as JSON; empty: none.
    void SetCollector(std::string address) { collector_ = std::move(address); }
    const std::string& collector() const { return collector_; }
    /// Every event taken since the SDK started, oldest first.
    const std::vector<LoggedEvent>& events() const { return events_; }
    /// Blocks until the events file holds every event taken so far.
    void Flush();

    /// An event as the JSON object the file and the collector get.
    static std::string EventJson(const LoggedEvent& event);

private:
    void Run();

    eng::Engine& engine_;
    Settings settings_;
    App app_;
    bool appReady_ = false;
    std::string collector_;
    std::vector<LoggedEvent> events_;

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> work_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace beacon
