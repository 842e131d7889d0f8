// The game in a real window under a virtual display: the window opens at 1280x720 with its title, and
// a synthetic click on an interface button changes what it shows. Xvfb writes its screen to a file
// (XWD), which the test reads directly.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const fs::path& log) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStrings(extraEnv);
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string key = entry.substr(0, entry.find('=') + 1);
        bool overridden = false;
        for (const auto& x : extraEnv) overridden |= x.rfind(key, 0) == 0;
        if (!overridden) envStrings.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

bool Have(const char* tool) { return !Capture(std::string("command -v ") + tool + " 2>/dev/null").empty(); }

/// The screen Xvfb keeps in its frame-buffer file: width, height and 32-bit pixels.
struct Screen {
    uint32_t width = 0, height = 0, bytesPerLine = 0;
    std::vector<unsigned char> data;
    size_t offset = 0;
    uint32_t Pixel(uint32_t x, uint32_t y) const {
        const unsigned char* p = data.data() + offset + size_t(y) * bytesPerLine + size_t(x) * 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
};

uint32_t BigEndian(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool ReadScreen(const fs::path& file, Screen& s) {
    std::ifstream in(file, std::ios::binary);
    s.data.assign(std::istreambuf_iterator<char>(in), {});
    if (s.data.size() < 100) return false;
    const unsigned char* h = s.data.data();
    const uint32_t headerSize = BigEndian(h), width = BigEndian(h + 16), height = BigEndian(h + 20);
    const uint32_t bitsPerPixel = BigEndian(h + 44), bytesPerLine = BigEndian(h + 48), colours = BigEndian(h + 76);
    if (bitsPerPixel != 32) return false;
    s.width = width;
    s.height = height;
    s.bytesPerLine = bytesPerLine;
    s.offset = headerSize + size_t(colours) * 12;
    return s.data.size() >= s.offset + size_t(bytesPerLine) * height;
}

/// Pixels that differ between two captures inside a rectangle.
int Changed(const Screen& a, const Screen& b, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
    int n = 0;
    for (uint32_t y = y0; y < y0 + h; ++y)
        for (uint32_t x = x0; x < x0 + w; ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
}

TEST(WindowTest, OpensTitledAndReactsToAClick) {
    if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup installs them)";
    const fs::path dir = fs::temp_directory_path() / ("flipfall-window-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string display = ":" + std::to_string(150 + ::getpid() % 700);
    const pid_t xvfb = Spawn({"Xvfb", display, "-screen", "0", "1280x720x24", "-fbdir", dir.string(), "-nolisten", "tcp"},
                             {}, dir / "xvfb.log");
    ASSERT_GT(xvfb, 0);
    std::this_thread::sleep_for(1s);
    const std::string env = "DISPLAY=" + display;
    // The display libraries keep a few allocations to the end of the process, which a leak check
    // would count against the game; leaks of the game itself are checked everywhere else.
    const pid_t game = Spawn({FLIPFALL_BINARY, "--scene", "Sandbox", "--data-dir", (dir / "data").string()},
                             {env, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"},
                             dir / "game.log");
    ASSERT_GT(game, 0);

    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i) {
        std::this_thread::sleep_for(100ms);
        window = Capture(env + " xdotool search --name '^Flipfall$' 2>/dev/null | head -1");
    }
    ASSERT_FALSE(window.empty()) << "no window titled Flipfall appeared";
    window.erase(window.find_last_not_of("\n") + 1);
    const std::string geometry = Capture(env + " xdotool getwindowgeometry " + window);
    EXPECT_NE(geometry.find("1280x720"), std::string::npos) << geometry;
    Capture(env + " xdotool windowmove " + window + " 0 0");
    // Wait until the game has drawn its panel (the screen stops being all one colour there).
    Screen before, after;
    bool drawn = false;
    for (int i = 0; i < 100 && !drawn; ++i) {
        std::this_thread::sleep_for(100ms);
        drawn = ReadScreen(dir / "Xvfb_screen0", before) && before.Pixel(60, 60) != before.Pixel(640, 360);
    }
    ASSERT_TRUE(drawn) << "the window showed nothing";
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(ReadScreen(dir / "Xvfb_screen0", before));

    // The Hide button (bottom right) fades the panel at the top left away.
    Capture(env + " xdotool mousemove --window " + window + " 927 630 click 1");
    int changed = 0;
    for (int i = 0; i < 100 && changed <= 20000; ++i) {
        std::this_thread::sleep_for(100ms);
        if (ReadScreen(dir / "Xvfb_screen0", after)) changed = Changed(before, after, 40, 40, 400, 160);
    }
    EXPECT_GT(changed, 20000) << "the panel did not go away";

    kill(game, SIGTERM);
    int status = 0;
    waitpid(game, &status, 0);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    std::ifstream log(dir / "game.log");
    const std::string output((std::istreambuf_iterator<char>(log)), {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the game did not quit cleanly on SIGTERM\n" << output;
    fs::remove_all(dir);
}

} // namespace
