/*
 * Keeps the engine's log lines in one process-wide store behind a single mutex. A write may echo
 * to stderr first, then either stores the line or, once the store is full, counts it as dropped.
 * Readers copy or search under the same lock, which is not recursive, so Contains relies on Count
 * to take it.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace eng {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<LogLine> lines;
    size_t capacity = 100000;
    size_t dropped = 0;
    bool echo = false;
    LogLevel echoFrom = LogLevel::Info;
};

// Built on first use, so logging during static initialisation finds it ready; the language makes
// that first construction thread-safe.
LogState& State() {
    static LogState state;
    return state;
}

} // namespace

const char* ToString(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Echoing comes before the capacity test, so a full log still prints. The explicit length is
    // needed because a string_view need not end in a null.
    if (s.echo && level >= s.echoFrom) std::fprintf(stderr, "[%s] %.*s\n", ToString(level), int(text.size()), text.data());
    if (s.lines.size() >= s.capacity) {
        ++s.dropped;
        return;
    }
    s.lines.push_back({level, std::string(text)});
}

std::vector<LogLine> Log::Lines() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.lines;
}

void Log::Clear() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.lines.clear();
    s.dropped = 0;
}

bool Log::Contains(std::string_view fragment) { return Count(fragment) > 0; }

int Log::Count(std::string_view fragment) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    int n = 0;
    for (const auto& line : s.lines)
        if (line.text.find(fragment) != std::string::npos) ++n;
    return n;
}

void Log::SetEcho(bool echo, LogLevel from) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
    s.echoFrom = from;
}

void Log::SetCapacity(size_t lines) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Lowering the cap below the current size erases nothing; it only turns away later lines.
    s.capacity = lines;
}

size_t Log::Dropped() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.dropped;
}

} // namespace eng
