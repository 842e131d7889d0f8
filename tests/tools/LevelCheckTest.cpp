#include "tools/levelcheck/LevelCheck.h"

#include "tools/levelcheck/LevelStats.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

int RunCommand(const std::string& command, std::string& output) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int raw = pclose(pipe);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class LevelCheckTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("flipfall-levelcheck-" + std::to_string(::getpid()) + "-" + GetParam());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

/// Plays `inputs` in `scene` through the game itself, headless on an empty data folder, for up to
/// `frames` frames; the report, or an error in `failure`.
nlohmann::json Replay(const std::string& scene, const fs::path& inputs, long frames, const fs::path& dir,
                      std::string& failure) {
    const fs::path report = dir / "report.json";
    fs::remove_all(dir / "data");
    fs::remove(report);
    std::string output;
    const int status =
        RunCommand(std::string(FLIPFALL_BINARY) + " --headless --scene " + scene + " --frames " +
                       std::to_string(frames) + " --seed 1 --input " + inputs.string() + " --data-dir " +
                       (dir / "data").string() + " --report " + report.string(),
                   output);
    if (status != 0) {
        failure = output;
        return {};
    }
    std::ifstream in(report);
    return nlohmann::json::parse(in);
}

/// What a first win of `scene` on an empty data folder shows in its report: the result, the first reward
/// paid once on the 1000 coins a new player has, the level completed and the next one opened, and in a
/// Killer level none of its enemies left.
void ExpectFirstWin(const std::string& scene, const nlohmann::json& report) {
    EXPECT_EQ(report["gameResult"], "win") << report.dump(1);
    EXPECT_EQ(report["gameState"], "after_gameplay");
    const int reward = report["levelReward"].get<int>();
    EXPECT_GT(reward, 0);
    EXPECT_EQ(report["money"], 1000 + reward) << "the first reward, once";
    const bool killer = scene.starts_with("Killer_");
    const int id = report["levelID"].get<int>();
    const std::string key = killer ? "killer_level_" : "parkour_level_";
    EXPECT_EQ(report["prefs"][key + std::to_string(id)], 2);
    EXPECT_EQ(report["prefs"][key + std::to_string(id + 1)], 1);
    if (killer) {
        EXPECT_EQ(report["enemies"]["alive"], 0);
        EXPECT_GT(report["enemies"]["start"].get<int>(), 0);
    }
}

// Every level the game has is winnable, twice over: the winning inputs kept with the tests win it when the
// game plays them, and the checker, searching afresh, finds inputs that win it too. A change that makes a
// level unwinnable fails here; a change that only moves the winning moment makes the kept inputs miss, and
// they are made again with `levelcheck --stats --wins tests/fixtures/wins`. Either win, kept or found afresh,
// pays the first reward, marks the level completed and opens the next one; a Killer level is won with none of
// its enemies left.
TEST_P(LevelCheckTest, TheKeptWinningInputsWinAndTheCheckerFindsAWinOfItsOwn) {
    const std::string scene = GetParam();
    const fs::path kept = fs::path(FLIPFALL_TEST_FIXTURES) / "wins" / (scene + ".json");
    ASSERT_TRUE(fs::exists(kept)) << "no winning inputs kept for " << scene
                                  << ": make them with levelcheck --stats --wins tests/fixtures/wins";
    std::string failure;
    const nlohmann::json keptRun = Replay(scene, kept, 60 * 60, dir, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    {
        SCOPED_TRACE("the kept inputs of " + scene);
        ExpectFirstWin(scene, keptRun);
    }

    const fs::path inputs = dir / "win.json";
    std::ostringstream out, err;
    const int status = LevelCheckMain({scene, "--out", inputs.string(), "--budget", "400"}, out, err);
    ASSERT_EQ(status, 0) << out.str() << err.str();
    // The frames the search's run needed, from its replay line.
    const std::string text = out.str();
    const size_t at = text.find("--frames ");
    ASSERT_NE(at, std::string::npos) << text;
    const long frames = std::stol(text.substr(at + 9));
    const nlohmann::json found = Replay(scene, inputs, frames + 30, dir, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    SCOPED_TRACE("the inputs found afresh for " + scene);
    ExpectFirstWin(scene, found);
}

// Two small levels, each started by its own button. The one that starts with a run is won by its first
// press (the run start button reaches the finish): the checker stops at the first run. The one that
// starts standing is charged on its jump start button, whose charge aims the jump: the strongest charge
// flies too flat for it, and the search finds the charge that lands on the finish. Either way the
// checker writes inputs for that button which the game replays to the same win.
TEST(LevelCheckFixtureTest, EachLevelIsChargedOnItsOwnStartButtonAndTheWrittenInputsReplayTheWin) {
    struct Case {
        const char* scene;
        const char* button;
        const char* budget;
        const char* searched; // in the checker's output
    };
    const Case cases[] = {
        {"Parkour_12", "ui:RunStartButton", "5", "won (1 runs"},
        {"Parkour_19", "ui:JumpStartButton", "40", "run 1: charge 16, no tap -> progress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const fs::path dir = fs::temp_directory_path() / ("flipfall-levelcheck-" + std::string(c.scene) +
                                                          "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string scene = std::string(FLIPFALL_TEST_FIXTURES) + "/scenes/" + c.scene + ".json";
        const fs::path inputs = dir / "win.json";
        std::ostringstream out, err;
        ASSERT_EQ(
            LevelCheckMain({scene, "--out", inputs.string(), "--budget", c.budget, "--verbose"}, out, err), 0)
            << out.str() << err.str();
        EXPECT_NE(out.str().find(c.searched), std::string::npos) << out.str();

        std::ifstream in(inputs);
        const auto file = nlohmann::json::parse(in);
        ASSERT_EQ(file["events"].size(), 2u) << file.dump();
        EXPECT_EQ(file["events"][0]["down"], c.button);
        EXPECT_EQ(file["events"][1]["up"], c.button);

        std::string output;
        const fs::path report = dir / "report.json";
        ASSERT_EQ(RunCommand(std::string(FLIPFALL_BINARY) + " --headless --scene " + scene +
                                 " --frames 300 --input " + inputs.string() + " --data-dir " +
                                 (dir / "data").string() + " --report " + report.string(),
                             output),
                  0)
            << output;
        std::ifstream reportIn(report);
        EXPECT_EQ(nlohmann::json::parse(reportIn)["gameResult"], "win");
        fs::remove_all(dir);
    }
}

// The difficulty table of one level: its row, in the table and in the JSON, and its winning inputs.
TEST(LevelCheckFixtureTest, StatsMeasureALevelAndWriteItsTableAndWinningInputs) {
    const fs::path dir = fs::temp_directory_path() / ("flipfall-levelstats-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string scene = std::string(FLIPFALL_TEST_FIXTURES) + "/scenes/Parkour_12.json";
    std::ostringstream out, err;
    ASSERT_EQ(LevelCheckMain({"--stats", scene, "--budget", "12", "--json", (dir / "stats.json").string(),
                              "--wins", (dir / "wins").string()},
                             out, err),
              0)
        << out.str() << err.str();
    EXPECT_NE(out.str().find("Parkour_12   yes"), std::string::npos) << out.str();
    std::ifstream in(dir / "stats.json");
    const auto table = nlohmann::json::parse(in);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0]["scene"], "Parkour_12");
    EXPECT_EQ(table[0]["won"], true);
    EXPECT_EQ(table[0]["plans"], 1) << "its first press wins";
    EXPECT_GT(table[0]["share"].get<double>(), 0.0);
    EXPECT_LE(table[0]["share"].get<double>(), 1.0);
    EXPECT_TRUE(fs::exists(dir / "wins" / "Parkour_12.json"));
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelCheckTest, ::testing::ValuesIn(LevelScenes()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LevelCheckTest);

} // namespace
