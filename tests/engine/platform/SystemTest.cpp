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
        const char* address;
        bool accepted;
    };
    for (const Case& c : std::vector<Case>{{"https://example.org/privacy", true},
                                           {"HTTP://example.org", true},
                                           {"file:///etc/passwd", false},
                                           {"javascript:alert(1)", false},
                                           {"https://", false},
                                           {"https://a.org/\n--help", false},
                                           {"-https://a.org", false}})
        EXPECT_EQ(System::IsWebAddress(c.address), c.accepted) << c.address;
    Log::Clear();
    EXPECT_FALSE(System::OpenAddress("file:///etc/passwd"));
    EXPECT_TRUE(Log::Contains("only http and https addresses are opened"));
}

TEST(SystemTest, TheAddressReachesTheOpenerAsOneArgumentWithoutAShell) {
    // A stand-in opener first on PATH records the arguments it was given.
    const fs::path dir = fs::temp_directory_path() / ("flipfall-open-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path record = dir / "args";
    {
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string() << "'\n";
    }
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
    const std::string address = "https://example.org/a?b=1&c=$(touch /tmp/pwned);d='x y'";
    EXPECT_TRUE(System::OpenAddress(address));
    for (int i = 0; i < 200 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    struct Case {
        const char* lang;
        const char* code;
        const char* name;
    };
    for (const Case& c : std::vector<Case>{{"de_DE.UTF-8", "de", "German"}, {"C.UTF-8", "en", "English"},
                                           {"xx_YY", "xx", "Unknown"}, {"", "", "Unknown"}}) {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(System::SystemLanguageCode(), c.code) << c.lang;
        EXPECT_EQ(System::SystemLanguage(), c.name) << c.lang;
    }
    if (saved) setenv("LANG", keep.c_str(), 1);
    else unsetenv("LANG");
}

} // namespace
} // namespace eng
