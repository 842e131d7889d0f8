/*
 * Passes game events to the analytics SDK and copies the events the SDK holds into the run's
 * report. Init picks the collector and starts CheckRoutine, whose answer reaches OnDependencies on
 * the main thread. A good answer sets the application pointer, and Send tests that pointer before
 * it logs anything, so Init has to run before the first event that matters.
 */
#include "game/services/MAnalytics.h"

#include <exception>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/WebClient.h"
#include "game/services/ServiceSettings.h"
#include "sdk/analytics/BeaconAnalytics.h"

FLIPFALL_REGISTER_COMPONENT(MAnalytics);

void MAnalytics::Describe(eng::TypeBuilder<MAnalytics>& t) { t.Field("collectorUrl", &MAnalytics::collectorUrl); }

void MAnalytics::Init() {
    inst = this;
    beacon::Analytics& sdk = beacon::Analytics::Of(engine());
    // An address given for the run wins even when it is empty, so a run can switch off the
    // collector named in the scene data.
    const std::string collector = ServiceSettings::Address(ServiceSettings::Current().collector, collectorUrl);
    // An empty address skips the https test and is handed to SetCollector; one that fails the test
    // never reaches the SDK.
    if (!collector.empty() && !eng::WebClient::IsHttps(collector))
        eng::Log::Error("The analytics collector '" + collector + "' is not an https address; events stay on this device");
    else sdk.SetCollector(collector);
    StartRoutine(CheckRoutine());
}

eng::Routine MAnalytics::CheckRoutine() {
    co_await eng::WaitRealtime{kCheckDelay};
    // The answer comes on the SDK's thread; it is handed to the main thread with a ticket, so that a
    // lockstep run goes on from it at the same frame every time.
    auto ticket = std::make_shared<eng::MainThreadQueue::Ticket>(engine().mainThread().Expect());
    // The callback holds a reference instead of a bare `this`, because the component may be gone
    // when the answer arrives; Get() is tested for that on the main thread.
    eng::Ref<MAnalytics> self = this;
    beacon::Analytics::Of(engine()).CheckAndFixDependenciesAsync([ticket, self](beacon::DependencyStatus status) {
        ticket->Post([self, status] {
            if (MAnalytics* bridge = self.Get()) bridge->OnDependencies(status);
        });
    });
}

void MAnalytics::OnDependencies(beacon::DependencyStatus status) {
    beacon::Analytics& sdk = beacon::Analytics::Of(engine());
    if (status == beacon::DependencyStatus::Available) {
        app_ = sdk.DefaultInstance();
        eng::Log::Info("Analytics is ready: events are sent");
    } else {
        eng::Log::Error(std::string("Could not resolve all analytics dependencies: ") + beacon::ToString(status));
    }
}

void MAnalytics::Send(const std::string& name, const std::string& parameter, const std::string& value) {
    // Events that come too early are not queued, so they are missing from the report as well.
    if (!isInitialized()) return;
    // An exception from the SDK ends here as a log line, so the purchase or level finish that sent
    // the event carries on.
    try {
        beacon::Analytics::Of(engine()).LogEvent(name, {{parameter, value}});
    } catch (const std::exception& e) {
        eng::Log::Error(std::string("Analytics event ") + name + " failed: " + e.what());
    }
}

void MAnalytics::Analytics_SendEvent_BuyItem(const std::string& itemType, const std::string& itemSubType) {
    // The item type becomes part of the event name: "skin" with sub-type "red" gives the event
    // "buy_skin" with subType "red".
    Send("buy_" + itemType, "subType", itemSubType);
}

void MAnalytics::Analytics_SendEvent_LevelFinish(const std::string& levelName) {
    Send("levelFinish", "levelName", levelName);
}

void MAnalytics::WriteReport(nlohmann::ordered_json& report) const {
    const auto* sdk = engine().GetSystem<beacon::Analytics>();
    // Without the SDK the report gets no "analytics" key at all, while an SDK with no events gives
    // an empty array.
    if (!sdk) return;
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    for (const beacon::LoggedEvent& e : sdk->events()) {
        nlohmann::ordered_json entry;
        entry["event"] = e.name;
        for (const beacon::Parameter& p : e.parameters) entry[p.name] = p.value;
        events.push_back(entry);
    }
    report["analytics"] = events;
}
