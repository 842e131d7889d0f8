/*
 * Tests the game from outside, by starting its executable through the shell and judging it by exit
 * status, printed text and the files it writes. Flipfall runs one command line to its end and
 * returns the status with both output streams merged, so a test can search one string for
 * messages. Each test works in its own temporary folder, which holds the data folder, reports and
 * scenes it needs and is removed afterwards. A successful run exits with 0, a bad command line
 * with 2 and a scene that cannot be found with 1.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A status of -1 stands for a process that could not be started or did not exit normally, so it
// never equals a status the tests expect.
struct ProcessResult {
    int status = -1;
    std::string output; // stdout and stderr
};

/// Runs the game executable with `args` (already quoted where needed).
ProcessResult Flipfall(const std::string& args) {
    ProcessResult run;
    // The shell splits this line, so arguments with spaces must arrive quoted. The redirection
    // sends stderr into the same pipe, as popen reads only stdout.
    const std::string command = std::string(FLIPFALL_BINARY) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    // The pipe is drained to its end before pclose; closing it early could cut off a child that is
    // still writing.
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    // pclose returns a wait status with the exit code packed inside, so it has to be unpacked. A
    // child ended by a signal has no exit code and keeps -1.
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Reads in binary mode so that image bytes and reports come back unchanged. A file that cannot be
// opened gives an empty string.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class HeadlessRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates test programs running at the same time, and the test name
        // separates the tests within one.
        dir = fs::temp_directory_path() /
              ("flipfall-run-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    const std::string fixtures = FLIPFALL_TEST_FIXTURES;
};

TEST_F(HeadlessRunTest, LevelSceneReportsItsLevelAndIsDeterministic) {
    const std::string scene = fixtures + "/scenes/Parkour_3.json";
    std::string reports[2];
    for (int i = 0; i < 2; ++i) {
        // The same command line twice, each on a fresh data folder.
        fs::remove_all(dir / "data");
        // Both rounds write to the same path to keep the command lines identical, so each report
        // is read into memory before the next run replaces it.
        const fs::path report = dir / "report.json";
        const ProcessResult run = Flipfall("--headless --scene " + scene + " --frames 120 --seed 7 --data-dir " +
                                           (dir / "data").string() + " --report " + report.string());
        ASSERT_EQ(run.status, 0) << run.output;
        reports[i] = Read(report);
    }
    // Compares the raw text, so even a change in key order or number formatting between the runs
    // would show.
    EXPECT_EQ(reports[0], reports[1]);
    const auto r = nlohmann::json::parse(reports[0]);
    EXPECT_EQ(r["scene"], "Parkour_3");
    EXPECT_EQ(r["frames"], 120);
    // No --dt is given, so 120 frames at the default step of 1/60 s make 2 s.
    EXPECT_NEAR(r["time"].get<double>(), 2.0, 1e-6);
    EXPECT_EQ(r["levelType"], 0);
    EXPECT_EQ(r["levelID"], 3);
    EXPECT_EQ(r["gameType"], "parkour");
    EXPECT_EQ(r["gameState"], "before_start");
    EXPECT_EQ(r["gameResult"], "none");
    EXPECT_EQ(r["lives"], nlohmann::json::array({3, 3}));
    EXPECT_EQ(r["money"], 1000);
    EXPECT_TRUE(r["events"].is_array());
    EXPECT_TRUE(r["log"].is_array());
}

TEST_F(HeadlessRunTest, ShippedAssetsValidate) {
    const ProcessResult run = Flipfall("--validate");
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST_F(HeadlessRunTest, BadCommandLinesAndMissingScenesFailClearly) {
    // One command line, the exit status it must give and a part of the message it must print.
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    // Errors found in the command line, an unreadable input file among them, give 2; the missing
    // scene in the last case gives 1.
    const std::vector<Case> cases = {
        {"--frobnicate", 2, "unknown option '--frobnicate'"},
        {"--headless --scene x --frames many", 2, "--frames takes a whole number"},
        {"--headless --scene x --dt -1", 2, "--dt takes seconds"},
        {"--headless", 2, "--headless needs --scene"},
        {"--headless --scene x --input /nonexistent/in.json", 2, "cannot be read"},
        {"--scene Parkour_3 --input /nonexistent/in.json", 2,
         "cannot be read"}, // checked before a window opens
        {"--headless --scene NoSuchScene --data-dir " + dir.string(), 1,
         "Scene 'NoSuchScene' not found"},
    };
    for (const Case& c : cases) {
        const ProcessResult run = Flipfall(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << "\n" << run.output;
    }
    EXPECT_EQ(Flipfall("--help").status, 0);
}

TEST_F(HeadlessRunTest, BrokenSceneNamesEveryProblem) {
    const std::string scene = fixtures + "/scenes/Broken.json";
    // The same broken scene goes through validation and through a real run, and both must report
    // it.
    for (const std::string& args : {"--validate --scene " + scene,
                                    "--headless --frames 5 --scene " + scene + " --data-dir " + (dir / "d").string()}) {
        const ProcessResult run = Flipfall(args);
        EXPECT_NE(run.status, 0) << args;
        // All of these are looked for in the output of a single run, so loading must go on past
        // the first problem and collect the rest.
        for (const char* problem : {"object 'GameController': component 'ParkourGC': field 'maxPlayerLives': unknown field",
                                    "object 'Backpack': component 'Jetpack': unknown component type 'Jetpack'",
                                    "object 'Lives': component 'GameControllerBase': field 'maxPlayerLifesCount': "
                                    "expected an integer",
                                    "object 'Arm': component 'HingeJoint': field 'connectedBody': dangling reference "
                                    "'@Nobody/spine0'"})
            EXPECT_NE(run.output.find(std::string("Broken.json: ") + problem), std::string::npos) << args << "\n"
                                                                                                  << run.output;
    }
}

TEST_F(HeadlessRunTest, AResourceThatFailsToLoadInTheMiddleOfARunIsAnErrorOnStderr) {
    // The stunt lab loads its figure once the scene has started, not with the scene.
    std::ofstream(dir / "Lab.json") << R"({"objects": [{"name": "Lab", "components": [
        {"type": "StuntLab", "figureTemplate": "Figures/NoSuchFigure"}]}]})";
    // The scene file itself is well formed; the 30 frames let the scene start and ask for the
    // figure that does not exist.
    const ProcessResult run = Flipfall("--headless --scene " + (dir / "Lab.json").string() + " --frames 30 --data-dir " +
                                       (dir / "data").string());
    EXPECT_NE(run.output.find("[error] Resource 'Figures/NoSuchFigure' not found"), std::string::npos) << run.output;
}

TEST_F(HeadlessRunTest, ScreenshotNeedsNoDisplay) {
    const fs::path png = dir / "shot.png";
    // Given without --headless: asking for a screenshot is enough to run without a window.
    const ProcessResult run = Flipfall("--screenshot " + png.string() + " --scene " + fixtures +
                                       "/scenes/Parkour_3.json --frames 5 --data-dir " + (dir / "data").string());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string bytes = Read(png);
    // A PNG file opens with an 8-byte signature whose second to fourth bytes are the letters PNG.
    // The size check is fatal so that substr is not called on an empty file, where it would throw.
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

} // namespace
