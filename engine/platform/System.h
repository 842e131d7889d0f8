#pragma once

#include <string>
#include <string_view>

namespace eng {

/// What the game asks of the operating system beyond files: opening web pages, who it is, the
/// user's language and the frame rate it aims for.
class System {
public:
    /// Opens an `http:` or `https:` address in the user's browser with `xdg-open`, started directly
    /// (no shell) with the address as its one argument. Any other address is refused with a warning
    /// that quotes its start. Returns whether the opener was started.
    static bool OpenAddress(std::string_view address);
    /// Whether OpenAddress would accept the address: "http://" or "https://" (in any case) and a host
    /// that does not start with "-", valid UTF-8 without spaces, quotes or control characters, at
    /// most 2048 bytes.
    static bool IsWebAddress(std::string_view address);

    /// The application identifier, as stores and configuration files know the game.
    static const std::string& ApplicationIdentifier();
    static void SetApplicationIdentifier(std::string identifier);

    /// The user's language as an English name ("English", "German", ...; "Unknown" when unset),
    /// read from LC_ALL, LC_MESSAGES or LANG.
    static std::string SystemLanguage();
    /// The two-letter code of the same ("en", "de", ...; "" when unset).
    static std::string SystemLanguageCode();
    /// Whether `name` is one of the language names SystemLanguage answers with ("Unknown" is not).
    static bool IsLanguageName(std::string_view name);

    /// Frames per second the window loop aims for; -1 follows the display.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);
};

} // namespace eng
