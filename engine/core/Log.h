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
/// the game said; lines are also echoed to stderr when echoing is on. Any thread may write (the
/// screenshot writer's does); readers get a copy taken under the log's lock.
class Log {
public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    /// A copy of the lines captured since the last Clear(), oldest first.
    static std::vector<LogLine> Lines();
    static void Clear();
    /// Whether any captured line contains `fragment`, and how many do.
    static bool Contains(std::string_view fragment);
    static int Count(std::string_view fragment);

    /// Echoes lines of `from` and above to stderr (a headless run echoes only errors).
    static void SetEcho(bool echo, LogLevel from = LogLevel::Info);
    /// Lines beyond the cap are counted but not kept, so a long run cannot grow without bound.
    static void SetCapacity(size_t lines);
    static size_t Dropped();
};

const char* ToString(LogLevel level);

} // namespace eng
