#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

/// What a headless run reports: the scene, time, the level as its controller sees it, lives, money,
/// the store, the events raised on the bus and the log.
struct RunRecord {
    struct Event {
        double time;
        std::string name;
    };
    std::string scene;
    int64_t frames = 0;
    std::vector<Event> events;
    std::string error;
};

nlohmann::ordered_json BuildReport(const eng::Engine& engine, const RunRecord& record);
bool WriteReport(const std::string& file, const nlohmann::ordered_json& report, std::string& error);
