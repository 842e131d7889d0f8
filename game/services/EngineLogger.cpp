/*
 * Puts the bracketed prefix before a message and hands the finished line to the engine log.
 */
#include "game/services/EngineLogger.h"

#include "engine/core/Log.h"

namespace Lumo::Core {

std::string EngineLogger::Line(std::string_view value) const {
    std::string line;
    // The 3 counts both brackets and the space.
    line.reserve(prefix_.size() + value.size() + 3);
    line.append("[").append(prefix_).append("] ").append(value);
    return line;
}

void EngineLogger::Info(std::string_view value) { eng::Log::Info(Line(value)); }

void EngineLogger::Error(std::string_view value) { eng::Log::Error(Line(value)); }

} // namespace Lumo::Core
