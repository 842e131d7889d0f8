#pragma once

#include <string>

#include "game/services/LumoAds.h"

/// The plain event sender the ad core reports to: every event goes to the analytics SDK at once,
/// with each parameter as text (an absent value as the empty string).
class SimpleAnalytics final : public Lumo::Ads::Core::IAnalytics {
public:
    void SendEvent(const std::string& eventName);
    void SendEvent(const std::string& eventName, const Lumo::Ads::Core::AnalyticsParameters& parameters) override;
};
