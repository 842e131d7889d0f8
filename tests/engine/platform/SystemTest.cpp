/*
 * Checks which strings System accepts as web addresses, how an accepted address reaches the
 * desktop's opener program, and how the language is read from the environment. The tests work on
 * process-wide state: the log is cleared before it is searched, and PATH and LANG are changed and
 * then put back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/System.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

TEST(SystemTest, OnlyWebAddressesAreOpened) {
    struct Case {
        std::string address;
        bool accepted;
    };
    const std::string longPath = "https://a.org/" + std::string(2048 - 14, 'p');
    // The scheme may be in either case, but a host must remain once user and port are set aside,
    // and it may not start with a dash. Well-formed non-ASCII text passes, while 0xff, an overlong
    // slash (c0 af) and a surrogate (ed a0 80) are not valid UTF-8.
    for (const Case& c : std::vector<Case>{{"https://example.org/privacy", true},
                                           {"HTTP://example.org", true},
                                           {"http://x", true},
                                           {"https://user@[::1]:8080/a?b#c", true},
                                           {"https://例え.jp/ページ", true},
                                           {longPath, true},
                                           {longPath + "p", false},
                                           {"file:///etc/passwd", false},
                                           {"javascript:alert(1)", false},
                                           {"https://", false},
                                           {"http:x", false},
                                           {"https:///path", false},
                                           {"https://:80/", false},
                                           {"https://user@/", false},
                                           {"https://-a.org", false},
                                           {"https://user@-a.org", false},
                                           {"https://a.org/\n--help", false},
                                           {"https://a.org/a b", false},
                                           {"https://a.org/\"x", false},
                                           {"https://a.org/'x", false},
                                           {"https://a.org/\x7f", false},
                                           {"https://a.org/\xff", false},
                                           {"https://a.org/\xc0\xaf", false},
                                           {"https://a.org/\xed\xa0\x80", false},
                                           {"-https://a.org", false}})
        EXPECT_EQ(System::IsWebAddress(c.address), c.accepted) << c.address;
    Log::Clear();
    EXPECT_FALSE(System::OpenAddress("file:///etc/passwd"));
    EXPECT_TRUE(Log::Contains("Refusing to open 'file:///etc/passwd': only http and https addresses are opened"));
    // A refused address is quoted cut short, at a whole character.
    const std::string huge = "https://a.org/" + std::string(65, 'x') + "é" + std::string(5000, 'y');
    // 14 + 65 = 79 bytes come before the two-byte "é", so a cut after 80 bytes would split it; the
    // quote therefore ends at 79.
    EXPECT_FALSE(System::OpenAddress(huge));
    EXPECT_TRUE(Log::Contains("Refusing to open '" + huge.substr(0, 79) + "...'"));
    EXPECT_FALSE(Log::Contains(huge.substr(0, 120)));
}

TEST(SystemTest, TheAddressReachesTheOpenerAsOneArgumentWithoutAShell) {
    // A stand-in opener first on PATH records the arguments it was given.
    const fs::path dir = fs::temp_directory_path() / ("flipfall-open-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path record = dir / "args";
    {
        // The inner block closes the stream before the script runs; until then the text may sit in
        // a buffer, and Linux refuses to execute a file that is open for writing.
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string() << "'\n";
    }
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
    // A shell would split this at & ; and | and run the $( ) and backtick parts, so the recorded
    // text would differ from the address.
    const std::string address = "https://example.org/a?b=1&c=$(touch${IFS}/tmp/pwned);d=`x`|y";
    EXPECT_TRUE(System::OpenAddress(address));
    // The opener runs on its own time, so its record is polled for up to 200 x 10 ms = 2 s.
    for (int i = 0; i < 200 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The redirection creates the file before printf writes to it, so existing does not yet mean
    // complete.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    setenv("PATH", oldPath.c_str(), 1);
    std::ifstream in(record);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), address + "\n");
    fs::remove_all(dir);
}

TEST(SystemTest, LanguageFromTheEnvironment) {
    const char* saved = std::getenv("LANG");
    const std::string keep = saved ? saved : "";
    // Both variables take precedence over LANG and would hide the values set below.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    struct Case {
        const char* lang;
        const char* code;
        const char* name;
    };
    // The code is the part before the underscore, "C" counts as English, and an unlisted code is
    // kept although its name is "Unknown".
    for (const Case& c : std::vector<Case>{{"de_DE.UTF-8", "de", "German"}, {"C.UTF-8", "en", "English"},
                                           {"xx_YY", "xx", "Unknown"}, {"", "", "Unknown"}}) {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(System::SystemLanguageCode(), c.code) << c.lang;
        EXPECT_EQ(System::SystemLanguage(), c.name) << c.lang;
    }
    // A LANG that was unset is removed again, not left as an empty string.
    if (saved) setenv("LANG", keep.c_str(), 1);
    else unsetenv("LANG");
}

} // namespace
} // namespace eng
