#pragma once

#include <nlohmann/json.hpp>

/// A component that adds its own section to the headless run's report (the player's state, the
/// enemies, a test bench's measurements). The report asks every live one at the end of the run.
class IReportSection {
public:
    virtual ~IReportSection() = default;
    virtual void WriteReport(nlohmann::ordered_json& report) const = 0;
};
