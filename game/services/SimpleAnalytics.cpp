/*
 * Turns the ad core's event parameters into text and logs the event with the analytics SDK of the
 * current engine.
 */
#include "game/services/SimpleAnalytics.h"

#include "engine/core/Engine.h"
#include "sdk/analytics/BeaconAnalytics.h"

void SimpleAnalytics::SendEvent(const std::string& eventName) { SendEvent(eventName, {}); }

void SimpleAnalytics::SendEvent(const std::string& eventName, const Lumo::Ads::Core::AnalyticsParameters& parameters) {
    std::vector<beacon::Parameter> sent;
    // Strings are taken as they are because dump would add quotes.
    for (const auto& [name, value] : parameters)
        sent.push_back({name, value.is_null() ? "" : value.is_string() ? value.get<std::string>() : value.dump()});
    beacon::Analytics::Of(eng::Engine::Current()).LogEvent(eventName, std::move(sent));
}
