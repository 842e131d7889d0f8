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
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/HeadlessRun.h"
#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Bitmap.h"
#include "engine/ui/UiSystem.h"
#include "game/core/RunZoneTrigger.h"
#include "game/ui/RetryHint.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestMedia.h"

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

/// A virtual display of `size` that keeps its screen in `dir`/Xvfb_screen0, given a second to come up;
/// `offset` keeps the display numbers of the tests apart. `env` names it for the programs shown on it.
pid_t StartDisplay(const fs::path& dir, int offset, std::string& env, const std::string& size = "1280x720x24") {
    const std::string display = ":" + std::to_string(150 + (::getpid() + offset) % 700);
    env = "DISPLAY=" + display;
    const pid_t xvfb =
        Spawn({"Xvfb", display, "-screen", "0", size, "-fbdir", dir.string(), "-nolisten", "tcp"}, {}, dir / "xvfb.log");
    if (xvfb > 0) std::this_thread::sleep_for(1s);
    return xvfb;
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

/// The id of the game's window once it has appeared on the display `env` names, or empty after 10 s.
std::string WaitForWindow(const std::string& env) {
    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i) {
        std::this_thread::sleep_for(100ms);
        window = Capture(env + " xdotool search --name '^Flipfall$' 2>/dev/null | head -1");
    }
    window.erase(window.find_last_not_of("\n") + 1);
    return window;
}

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

/// The screen (or its top-left `width` x `height`, a window moved to the corner) as a PNG, for a person
/// to look at.
bool SavePng(const Screen& s, const fs::path& file, uint32_t width = 0, uint32_t height = 0) {
    width = width ? std::min(width, s.width) : s.width;
    height = height ? std::min(height, s.height) : s.height;
    eng::Bitmap image;
    image.width = int(width);
    image.height = int(height);
    image.rgba.resize(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = s.Pixel(x, y);
            uint8_t* out = &image.rgba[(size_t(y) * width + x) * 4];
            out[0] = uint8_t(p >> 16);
            out[1] = uint8_t(p >> 8);
            out[2] = uint8_t(p);
            out[3] = 255;
        }
    std::string error;
    return eng::WritePng(image, file, error);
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
    std::string env;
    const pid_t xvfb = StartDisplay(dir, 0, env);
    ASSERT_GT(xvfb, 0);
    // The display libraries keep a few allocations to the end of the process, which a leak check
    // would count against the game; leaks of the game itself are checked everywhere else.
    const pid_t game = Spawn({FLIPFALL_BINARY, "--scene", "Sandbox", "--data-dir", (dir / "data").string()},
                             {env, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"},
                             dir / "game.log");
    ASSERT_GT(game, 0);

    const std::string window = WaitForWindow(env);
    ASSERT_FALSE(window.empty()) << "no window titled Flipfall appeared";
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

/// Where the level's controls sit on the 1920x1080 reference screen, read from the level itself
/// played headless with the same moves: each control's centre the first time it is active.
std::map<std::string, std::pair<float, float>> ControlCentres(const std::string& scene, const std::string& moves,
                                                               const std::vector<std::string>& names) {
    std::map<std::string, std::pair<float, float>> centres;
    eng::Prefs prefs;
    HeadlessRun run;
    run.scene = scene;
    run.frames = 60 * 12;
    std::string error;
    run.script = InputScript::Parse(moves, "moves", error);
    run.stop = [&](const eng::Engine& engine) {
        for (const std::string& name : names)
            if (!centres.contains(name))
                if (auto c = const_cast<eng::Engine&>(engine).GetSystem<eng::UiSystem>()->ElementScreenCenter(name))
                    centres[name] = {c->x, c->y};
        return centres.size() == names.size();
    };
    RunHeadless(std::move(run), prefs);
    return centres;
}

/// A level played in a real window under its own virtual display: the game started on a scene with a
/// report at its end, the mouse moved onto the level's controls, pictures of the screen kept in the
/// build folder for a person to look at.
struct WindowPlay {
    fs::path dir;      // the display's frame buffer, the game's data and logs
    fs::path pictures; // where the pictures go
    fs::path report;
    std::string env;    // "DISPLAY=..."
    std::string window; // the game's window id
    pid_t xvfb = -1, game = -1;
    std::map<std::string, std::pair<float, float>> centres; // of the controls, reference screen
    int phase = 0;
    Screen screen;

    /// Starts the display and the game (on `scene`; "" starts it the plain way); the test stops when
    /// either does not come up.
    void Launch(const std::string& scene, const std::string& name, int displayOffset) {
        dir = fs::temp_directory_path() / ("flipfall-" + name + "-" + std::to_string(::getpid()));
        pictures = fs::path(FLIPFALL_BUILD_DIR) / name;
        fs::remove_all(dir);
        fs::remove_all(pictures);
        fs::create_directories(dir);
        xvfb = StartDisplay(dir, displayOffset, env);
        ASSERT_GT(xvfb, 0);
        report = dir / "report.json";
        std::vector<std::string> args = {FLIPFALL_BINARY, "--data-dir", (dir / "data").string(), "--report", report.string()};
        if (!scene.empty()) args.insert(args.end(), {"--scene", scene}); // none: the plain start, the menu
        game = Spawn(args, {env, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"},
                     dir / "game.log");
        ASSERT_GT(game, 0);
        window = WaitForWindow(env);
        ASSERT_FALSE(window.empty()) << "no window titled Flipfall appeared";
        Capture(env + " xdotool windowmove " + window + " 0 0");
        bool drawn = false;
        for (int i = 0; i < 100 && !drawn; ++i) {
            std::this_thread::sleep_for(100ms);
            drawn = ReadScreen(dir / "Xvfb_screen0", screen) && screen.Pixel(60, 60) != screen.Pixel(640, 360);
        }
        ASSERT_TRUE(drawn) << "the window showed nothing";
    }
    /// The pointer onto a control; the window is 1280x720, two thirds of the reference screen.
    void Move(const std::string& control) { Capture(env + " xdotool mousemove --window " + window + " " + At(control)); }
    /// The control's centre in the window, "x y".
    std::string At(const std::string& control) const {
        const auto [x, y] = centres.at(control);
        return std::to_string(int(x * 2 / 3)) + " " + std::to_string(int(y * 2 / 3));
    }
    void Click(const std::string& control) {
        Move(control);
        Capture(env + " xdotool click 1");
    }
    void Picture(const std::string& name) {
        if (ReadScreen(dir / "Xvfb_screen0", screen)) {
            EXPECT_TRUE(SavePng(screen, pictures / (std::to_string(++phase) + "-" + name + ".png")));
        }
    }
    static void Wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
    /// Ends the game and the display and reads the game's report (null when it wrote none).
    nlohmann::json Close() {
        kill(game, SIGTERM);
        waitpid(game, nullptr, 0);
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
        std::ifstream in(report);
        nlohmann::json result = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
        fs::remove_all(dir);
        return result;
    }
};

// A new player plays the first level with the mouse alone, in a real window: holds the run button
// to charge and lets go, aims while the game slows down, asks for the jump, starts a flip in the air,
// lands on the finish and gets the win screen. A picture of every phase is kept in the build folder
// (window-play/) for a person to look at; the game's own report at its end says the level was won.
TEST(WindowTest, ANewPlayerWinsTheFirstLevelWithTheMouse) {
    if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup installs them)";
    // The moves, as the headless game plays them, to find the controls.
    const std::string moves = R"({"events": [
      {"at": 1.5, "down": "ui:RunStartButton"}, {"at": 1.75, "up": "ui:RunStartButton"},
      {"at": 2.5, "down": "ui:JumpLeftButton"}, {"at": 2.8, "up": "ui:JumpLeftButton"},
      {"at": 3.0, "tap": "ui:JumpButton"}, {"at": 6.0, "tap": "ui:StuntButton0"}]})";
    WindowPlay play;
    play.centres = ControlCentres("Parkour_0", moves, {"RunStartButton", "JumpLeftButton", "JumpButton", "StuntButton0"});
    ASSERT_EQ(play.centres.size(), 4u) << "not every control of the level showed up";
    play.Launch("Parkour_0", "window-play", 350);
    if (HasFatalFailure()) return;

    play.Wait(1.5); // the level uncovers
    play.Picture("start");
    // The charge swings up and down while the button is held; a quarter of a second is a good
    // release. One xdotool call holds it, so the hold does not depend on how fast commands start.
    play.Move("RunStartButton");
    Capture(play.env + " xdotool mousedown 1 sleep 0.25 mouseup 1 >/dev/null 2>&1 &");
    play.Wait(0.13);
    play.Picture("charge");
    play.Wait(0.8);
    play.Picture("run");
    play.Move("JumpLeftButton");
    Capture(play.env + " xdotool mousedown 1");
    play.Wait(0.3);
    Capture(play.env + " xdotool mouseup 1");
    play.Picture("aim");
    play.Click("JumpButton");
    // The figure leaves the ground about three seconds after the release and flies for about one.
    play.Wait(1.6);
    play.Picture("take-off");
    play.Click("StuntButton0");
    play.Wait(0.25);
    play.Picture("stunt");
    play.Wait(8.5);
    play.Picture("win");

    const nlohmann::json result = play.Close();
    ASSERT_FALSE(result.is_null()) << "the game wrote no report";
    EXPECT_EQ(result.value("gameResult", ""), "win") << result.dump(1);
    EXPECT_EQ(result.value("money", 0), 1000 + result.value("levelReward", -1000));
    EXPECT_EQ(play.phase, 7);
}

// A Killer level in a real window, played with the mouse: the figure stands with its gun before the
// run, is launched, enters the weapon mode in the air (time slows, the twin holds the gun), leaves it
// by the exit button and crashes into the enemy for the win. The three moments are kept as pictures in
// the build folder (window-killer/); the game's report says the level was won with one use of the mode.
TEST(WindowTest, APlayerUsesTheWeaponModeInAKillerLevelAndWins) {
    if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup installs them)";
    const std::string scene = std::string(FLIPFALL_TEST_FIXTURES) + "/scenes/Killer_6.json";
    const std::string moves = R"({"events": [
      {"at": 1.5, "down": "ui:RunStartButton"}, {"at": 1.75, "up": "ui:RunStartButton"},
      {"at": 4.4, "tap": "ui:JumpButton"}, {"at": 5.3, "tap": "ui:WeaponButton"},
      {"at": 7.3, "tap": "ui:ExitWeaponButton"}]})";
    WindowPlay play;
    play.centres = ControlCentres(scene, moves, {"RunStartButton", "JumpButton", "WeaponButton", "ExitWeaponButton"});
    ASSERT_EQ(play.centres.size(), 4u) << "not every control of the level showed up";
    play.Launch(scene, "window-killer", 500);
    if (HasFatalFailure()) return;

    play.Wait(1.4); // the level uncovers
    play.Picture("before-the-run");
    play.Move("RunStartButton");
    Capture(play.env + " xdotool mousedown 1 sleep 0.25 mouseup 1");
    play.Wait(2.65); // into the take-off zone
    play.Click("JumpButton");
    play.Wait(0.9);
    play.Click("WeaponButton");
    play.Wait(1.2);
    play.Picture("weapon-mode");
    play.Click("ExitWeaponButton");
    play.Wait(7.0);
    play.Picture("win");

    const nlohmann::json result = play.Close();
    ASSERT_FALSE(result.is_null()) << "the game wrote no report";
    EXPECT_EQ(result.value("gameResult", ""), "win") << result.dump(1);
    EXPECT_EQ(result["weaponMode"]["uses"], 1) << result.dump(1);
    EXPECT_EQ(result["enemies"]["alive"], 0);
    EXPECT_EQ(play.phase, 3);
}

// A new player in the menu with the mouse alone, in a real window opened the plain way: accepts the
// privacy policy, opens the stunt shop and drags the Star into the second cell and buys it, opens the
// outfit shop and buys and wears a T-shirt (the preview's own camera shows it on the display figure),
// and starts the first level from its grid. A picture of every step is kept in the build folder
// (window-menu/); the game's own report at its end says where the coins and the purchases went.
TEST(WindowTest, ANewPlayerShopsDressesAndStartsALevelFromTheMenuWithTheMouse) {
    if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup installs them)";
    const std::string moves = R"({"events": [
      {"at": 0.3, "tap": "ui:PrivacyAcceptButton"}, {"at": 1.0, "tap": "ui:StuntsButton"},
      {"at": 2.0, "down": "ui:ShelfStunt_stunt_star_0"}, {"at": 2.2, "move": "ui:LoadoutCell1"},
      {"at": 2.6, "up": "ui:LoadoutCell1"}, {"at": 3.4, "tap": "ui:DoubleButtonGroup/Button1"},
      {"at": 4.2, "tap": "ui:BackButton"}, {"at": 5.0, "tap": "ui:OutfitsButton"},
      {"at": 6.0, "tap": "ui:OutfitTab1"}, {"at": 6.6, "tap": "ui:OutfitItem_101"},
      {"at": 7.2, "tap": "ui:BuyItemButton"}, {"at": 8.0, "tap": "ui:DoubleButtonGroup/Button1"},
      {"at": 8.8, "tap": "ui:BackButton"}, {"at": 9.6, "tap": "ui:ParkourButton"}]})";
    const std::vector<std::string> controls = {"PrivacyAcceptButton", "StuntsButton", "ShelfStunt_stunt_star_0",
                                               "LoadoutCell1", "DoubleButtonGroup/Button1", "BackButton",
                                               "OutfitsButton", "OutfitTab1", "OutfitItem_101", "BuyItemButton",
                                               "ParkourButton", "ParkourLevelButton0"};
    WindowPlay play;
    play.centres = ControlCentres("menu", moves, controls);
    ASSERT_EQ(play.centres.size(), controls.size()) << "not every control of the menu showed up";
    play.Launch("", "window-menu", 175);
    if (::testing::Test::HasFatalFailure()) return;

    play.Wait(1.0);
    play.Picture("menu");
    play.Click("PrivacyAcceptButton");
    play.Wait(0.8);
    play.Click("StuntsButton");
    play.Wait(0.8);
    play.Picture("stunt-shop");
    // Press on the Star, carry it across to the second cell and let go there: one xdotool call, so that
    // the finger's path does not depend on how fast commands start.
    const std::string to = " mousemove --window " + play.window + " ";
    Capture(play.env + " xdotool" + to + play.At("ShelfStunt_stunt_star_0") + " mousedown 1 sleep 0.2" + to +
            "600 450 sleep 0.2" + to + play.At("LoadoutCell1") + " sleep 0.5 mouseup 1");
    play.Wait(0.8);
    play.Picture("purchase-window");
    play.Click("DoubleButtonGroup/Button1");
    play.Wait(0.8);
    play.Picture("stunt-in-cell");
    play.Click("BackButton");
    play.Wait(0.8);
    play.Click("OutfitsButton");
    play.Wait(0.8);
    play.Click("OutfitTab1");
    play.Wait(0.5);
    play.Click("OutfitItem_101");
    play.Wait(0.5);
    play.Click("BuyItemButton");
    play.Wait(0.8);
    play.Click("DoubleButtonGroup/Button1");
    play.Wait(0.8);
    play.Picture("outfit-worn");
    play.Click("BackButton");
    play.Wait(0.8);
    play.Click("ParkourButton");
    play.Wait(0.8);
    play.Picture("level-grid");
    play.Click("ParkourLevelButton0");
    play.Wait(2.5);
    play.Picture("level");

    const nlohmann::json result = play.Close();
    EXPECT_EQ(result.value("scene", ""), "Parkour_0") << result.dump(1);
    const nlohmann::json prefs = result.value("prefs", nlohmann::json::object());
    EXPECT_EQ(prefs.value("cell_1", ""), "stunt_star_0");
    EXPECT_EQ(prefs.value("purchase_stunt_star_0", 0), 1);
    EXPECT_EQ(prefs.value("type_item_1", 0), 101);
    EXPECT_EQ(result.value("money", -1), 1000 - 750 - 250);
    EXPECT_EQ(play.phase, 7);
}

/// When a headless run of `moves` on Parkour_0 reached the take-off zone and when the retry hint first
/// showed, in s since the scene started (-1: never).
std::pair<double, double> ZoneAndHint(const std::string& moves) {
    double zone = -1.0, hint = -1.0;
    eng::Prefs prefs;
    HeadlessRun run;
    run.scene = "Parkour_0";
    run.frames = 60 * 20;
    std::string error;
    run.script = InputScript::Parse(moves, "moves", error);
    run.stop = [&](const eng::Engine& engine) {
        const double now = engine.time().realtime();
        const RunZoneTrigger* z = engine.FindComponent<RunZoneTrigger>();
        if (zone < 0.0 && z && z->state == RunZoneTrigger::RunZoneState::zone_entered) zone = now;
        const RetryHint* h = engine.FindComponent<RetryHint>();
        if (hint < 0.0 && h && h->showing()) hint = now;
        return hint >= 0.0;
    };
    RunHeadless(std::move(run), prefs);
    return {zone, hint};
}

// A replay watched in a real window (--input without --headless): a weak run towards the painted
// take-off zone, one second of aim in its slow motion, a jump that falls short and the hint to try
// again; then the same moment in windows of 4:3, 16:9, 21:9 and upright. Pictures go to
// window-flow/ in the build folder for a person to look at; in none of them does the parked cover of
// the scene transition show at the window's right edge.
TEST(WindowTest, AReplayInAWindowShowsTheZoneTheAimTheHintAndFitsEveryShape) {
    if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup installs them)";
    const std::string run = R"({"at": 1.5, "down": "ui:RunStartButton"}, {"at": 1.56, "up": "ui:RunStartButton"})";
    const double zone = ZoneAndHint("{\"events\": [" + run + "]}").first;
    ASSERT_GT(zone, 0.0) << "the run never reached the zone";
    const std::string moves = "{\"events\": [" + run + R"(, {"at": )" + std::to_string(zone + 0.4) +
                              R"(, "down": "ui:JumpLeftButton"}, {"at": )" + std::to_string(zone + 1.4) +
                              R"(, "up": "ui:JumpLeftButton"}]})";
    const double hint = ZoneAndHint(moves).second;
    ASSERT_GT(hint, zone) << "the short jump did not end at rest";

    const fs::path dir = fs::temp_directory_path() / ("flipfall-flow-" + std::to_string(::getpid()));
    const fs::path pictures = fs::path(FLIPFALL_BUILD_DIR) / "window-flow";
    fs::remove_all(dir);
    fs::remove_all(pictures);
    fs::create_directories(dir);
    fs::create_directories(pictures);
    const fs::path input = dir / "replay.json";
    std::ofstream(input) << moves;
    std::string env;
    const pid_t xvfb = StartDisplay(dir, 425, env, "1920x1200x24");
    ASSERT_GT(xvfb, 0);
    const pid_t game = Spawn({FLIPFALL_BINARY, "--scene", "Parkour_0", "--input", input.string(), "--data-dir",
                              (dir / "data").string()},
                             {env, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"},
                             dir / "game.log");
    ASSERT_GT(game, 0);
    const std::string window = WaitForWindow(env);
    ASSERT_FALSE(window.empty()) << "no window titled Flipfall appeared";
    const auto started = std::chrono::steady_clock::now();
    Capture(env + " xdotool windowmove " + window + " 0 0");
    auto until = [&](double seconds) {
        std::this_thread::sleep_until(started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                    std::chrono::duration<double>(seconds)));
    };
    Screen screen;
    uint32_t width = 1280, height = 720;
    auto picture = [&](const std::string& name) {
        ASSERT_TRUE(ReadScreen(dir / "Xvfb_screen0", screen));
        EXPECT_TRUE(SavePng(screen, pictures / (name + ".png"), width, height));
        // The parked cover is dark and runs the whole height: the middle of the right edge is not it.
        EXPECT_NE(screen.Pixel(width - 3, height / 2) & 0xffffff, 0x262a33u) << name;
    };
    until(zone - 1.0);
    picture("1-zone-ahead");
    until(zone + 1.3);
    picture("2-aim-turning");
    until(hint + 0.8);
    picture("3-try-again");
    struct Shape {
        const char* name;
        uint32_t width, height;
    };
    for (const Shape shape : {Shape{"4-shape-4x3", 960, 720}, Shape{"5-shape-16x9", 1280, 720},
                              Shape{"6-shape-21x9", 1680, 720}, Shape{"7-shape-upright", 608, 1080}}) {
        width = shape.width;
        height = shape.height;
        Capture(env + " xdotool windowsize " + window + " " + std::to_string(width) + " " + std::to_string(height));
        std::this_thread::sleep_for(800ms);
        picture(shape.name);
    }

    kill(game, SIGTERM);
    int status = 0;
    waitpid(game, &status, 0);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    std::ifstream log(dir / "game.log");
    const std::string output((std::istreambuf_iterator<char>(log)), {});
    EXPECT_EQ(output.find("flipfall: "), std::string::npos) << "the replay stopped early\n" << output;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    fs::remove_all(dir);
}


// A store that cannot be read is set aside, and the player is told so on screen, once: the next start,
// on the fresh store, says nothing. The first picture is kept in the build folder (window-notice.png).
TEST(WindowTest, ADamagedStoreIsToldToThePlayerOnce) {
    if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup installs them)";
    const fs::path dir = fs::temp_directory_path() / ("flipfall-notice-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / eng::Prefs::kFileName).close(); // an empty file is no store
    std::string env;
    const pid_t xvfb = StartDisplay(dir, 250, env);
    ASSERT_GT(xvfb, 0);
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "the start that found the store damaged" : "the next start");
        const pid_t game = Spawn({FLIPFALL_BINARY, "--scene", "Sandbox", "--data-dir", (dir / "data").string()},
                                 {env, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"},
                                 dir / "game.log");
        ASSERT_GT(game, 0);
        const std::string window = WaitForWindow(env);
        ASSERT_FALSE(window.empty()) << "no window titled Flipfall appeared";
        Capture(env + " xdotool windowmove " + window + " 0 0");
        Screen screen;
        bool drawn = false, shown = false;
        for (int i = 0; i < 30 && !shown; ++i) {
            std::this_thread::sleep_for(100ms);
            if (!ReadScreen(dir / "Xvfb_screen0", screen)) continue;
            drawn = drawn || screen.Pixel(60, 200) != screen.Pixel(640, 360);
            // The strip across the top is red: much more red than green or blue.
            const uint32_t top = screen.Pixel(640, 8);
            shown = (top >> 16 & 0xFF) > 110 && (top >> 8 & 0xFF) < 60 && (top & 0xFF) < 60;
        }
        EXPECT_TRUE(drawn || shown) << "the window showed nothing";
        EXPECT_EQ(shown, damaged);
        if (shown) SavePng(screen, fs::path(FLIPFALL_BUILD_DIR) / "window-notice.png");
        kill(game, SIGTERM);
        waitpid(game, nullptr, 0);
    }
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    fs::remove_all(dir);
}

// The services in a real window: the banner of the services lab, an interstitial, a rewarded video's
// countdown and the promotion window with its video playing, the last loaded from a local HTTPS server
// whose certificate the game trusts through --services. A picture of each is kept in the build folder
// (window-services/) for a person to look at.
TEST(WindowTest, AdvertsAndThePromotionShowInAWindow) {
    if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup installs them)";
    const auto& certificates = testsupport::TestCertificates::Get();
    if (certificates.caFile.empty()) GTEST_SKIP() << "openssl is needed to make test certificates";
    testsupport::HttpsTestServer server;
    ASSERT_TRUE(server.running());
    server.Route("/promo_configs/com.flipfall.game.json",
                 {200, R"({"enabled": true, "bundleID": "com.example.stackfall", "iconURL": ")" + server.Url("/icon.png") +
                           R"(", "videoURL": ")" + server.Url("/video.mp4") +
                           R"(", "startShowTimer": 1, "showTimer": 60, "allowSkipAfterSeconds": 2,
                           "languages": "English", "text": [{"id": "text:ad", "value": "AD"},
                           {"id": "text:game_name", "value": "Stackfall"},
                           {"id": "text:game_description", "value": "Stack the blocks as high as the sky."},
                           {"id": "text:title_bottom", "value": "Free to play on your phone"}]})"});
    server.Route("/icon.png", {200, testsupport::MakeTestPng(96, 96, 0xff5a36), "image/png"});
    server.Route("/video.mp4", {200, testsupport::MakeTestVideo(48, 320, 180, 12), "video/mp4"});

    const auto centres = ControlCentres("ServicesLab", R"({"events": [{"at": 1.0, "tap": "ui:InterstitialButton"}]})",
                                        {"InterstitialButton", "RewardedButton", "PromoButton", "AdCloseButton"});
    ASSERT_EQ(centres.size(), 4u) << "not every control of the lab showed up";

    const fs::path dir = fs::temp_directory_path() / ("flipfall-services-window-" + std::to_string(::getpid()));
    const fs::path pictures = fs::path(FLIPFALL_BUILD_DIR) / "window-services";
    fs::remove_all(dir);
    fs::remove_all(pictures);
    fs::create_directories(dir);
    std::string env;
    const pid_t xvfb = StartDisplay(dir, 600, env);
    ASSERT_GT(xvfb, 0);
    const fs::path report = dir / "report.json";
    const pid_t game = Spawn({FLIPFALL_BINARY, "--scene", "ServicesLab", "--data-dir", (dir / "data").string(), "--report",
                              report.string(), "--ads", "rewarded=4", "--services",
                              "promo=" + server.Url("/") + ",ca=" + certificates.caFile.string()},
                             {env, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"},
                             dir / "game.log");
    ASSERT_GT(game, 0);
    const std::string window = WaitForWindow(env);
    ASSERT_FALSE(window.empty()) << "no window titled Flipfall appeared";
    Capture(env + " xdotool windowmove " + window + " 0 0");
    auto click = [&](const std::string& control) {
        const auto [x, y] = centres.at(control);
        Capture(env + " xdotool mousemove --window " + window + " " + std::to_string(int(x * 2 / 3)) + " " +
                std::to_string(int(y * 2 / 3)) + " click 1");
    };
    auto wait = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
    Screen screen;
    auto picture = [&](const std::string& name) {
        EXPECT_TRUE(ReadScreen(dir / "Xvfb_screen0", screen));
        EXPECT_TRUE(SavePng(screen, pictures / (name + ".png")));
    };
    auto near = [](uint32_t pixel, uint32_t colour) {
        auto channel = [](uint32_t c, int shift) { return int((c >> shift) & 0xff); };
        return std::abs(channel(pixel, 16) - channel(colour, 16)) < 24 && std::abs(channel(pixel, 8) - channel(colour, 8)) < 24 &&
               std::abs(channel(pixel, 0) - channel(colour, 0)) < 24;
    };
    wait(3.0); // the lab is drawn, the adverts have loaded, the promotion is ready
    picture("1-banner");
    EXPECT_TRUE(near(screen.Pixel(900, 700), 0x262a33)) << "no banner strip along the bottom";

    click("InterstitialButton");
    wait(0.6);
    picture("2-interstitial");
    EXPECT_TRUE(near(screen.Pixel(250, 380), 0x228bf2)) << "no interstitial over the lab";
    click("AdCloseButton");
    wait(0.6);

    click("RewardedButton");
    wait(1.2);
    picture("3-rewarded-countdown");
    EXPECT_TRUE(near(screen.Pixel(250, 380), 0x262a33)) << "no rewarded video over the lab";
    wait(3.5);
    click("AdCloseButton");
    wait(0.6);

    click("PromoButton");
    wait(2.5);
    picture("4-promotion");
    Screen later;
    wait(0.5);
    ASSERT_TRUE(ReadScreen(dir / "Xvfb_screen0", later));
    EXPECT_GT(Changed(screen, later, 170, 190, 580, 320), 500) << "the promotion's video does not play";
    EXPECT_TRUE(near(screen.Pixel(1146, 600), 0xf4f1ea)) << "no promotion window";

    kill(game, SIGTERM);
    int status = 0;
    waitpid(game, &status, 0);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    std::ifstream in(report);
    ASSERT_TRUE(in) << "the game wrote no report";
    const nlohmann::json result = nlohmann::json::parse(in, nullptr, false);
    const auto& ads = result["ads"];
    ASSERT_EQ(ads.size(), 2u) << result.dump(1);
    EXPECT_EQ(ads[0]["result"], "Success");
    EXPECT_EQ(ads[1]["type"], "Rewarded");
    EXPECT_EQ(ads[1]["result"], "Success");
    EXPECT_EQ(server.Count("/video.mp4"), 1);
    std::ifstream log(dir / "game.log");
    const std::string output((std::istreambuf_iterator<char>(log)), {});
    EXPECT_EQ(output.find("[LumoPromo] "), std::string::npos) << output;
    fs::remove_all(dir);
}

} // namespace
