#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
};

/// The engine log. Every line is kept (up to a cap) so that tests and headless reports can read what
/// the game said; lines are also echoed to stderr when echoing is on.
class Log {
public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    /// Lines captured since the last Clear(), oldest first.
    static const std::vector<LogLine>& Lines();
    static void Clear();
    /// Whether any captured line contains `fragment`, and how many do.
    static bool Contains(std::string_view fragment);
    static int Count(std::string_view fragment);

    static void SetEcho(bool echo);
    /// Lines beyond the cap are counted but not kept, so a long run cannot grow without bound.
    static void SetCapacity(size_t lines);
    static size_t Dropped();
};

const char* ToString(LogLevel level);

} // namespace eng
