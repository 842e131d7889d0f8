#include "tools/levelcheck/LevelCheck.h"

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

/// Every level of the game, Parkour and Killer, by scene name.
std::vector<std::string> LevelScenes() {
    std::vector<std::string> names;
    const fs::path dir = fs::path(FLIPFALL_ASSETS_DIR) / "Scenes";
    if (fs::is_directory(dir))
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            const std::string stem = e.path().stem().string();
            if (e.path().extension() == ".json" && (stem.starts_with("Parkour_") || stem.starts_with("Killer_")))
                names.push_back(stem);
        }
    std::sort(names.begin(), names.end());
    return names;
}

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

// The checker finds inputs that win the level, and the game itself, started afresh with those inputs
// on an empty data folder, wins it too: it pays the first reward, marks the level completed and opens
// the next one; a Killer level is won with none of its enemies left.
TEST_P(LevelCheckTest, LevelCanBeWonAndTheFoundInputsWinItAgain) {
    const std::string scene = GetParam();
    const fs::path inputs = dir / "win.json";
    std::ostringstream out, err;
    const int status = LevelCheckMain({scene, "--out", inputs.string(), "--budget", "150"}, out, err);
    ASSERT_EQ(status, 0) << out.str() << err.str();
    ASSERT_TRUE(fs::exists(inputs));

    // The frames the search's run needed, from its replay line.
    const std::string text = out.str();
    const size_t at = text.find("--frames ");
    ASSERT_NE(at, std::string::npos) << text;
    const long frames = std::stol(text.substr(at + 9));

    const fs::path report = dir / "report.json";
    std::string output;
    const int replay =
        RunCommand(std::string(FLIPFALL_BINARY) + " --headless --scene " + scene + " --frames " +
                       std::to_string(frames + 30) + " --seed 1 --input " + inputs.string() + " --data-dir " +
                       (dir / "data").string() + " --report " + report.string(),
                   output);
    ASSERT_EQ(replay, 0) << output;
    std::ifstream in(report);
    const auto r = nlohmann::json::parse(in);
    EXPECT_EQ(r["gameResult"], "win") << r.dump(1);
    EXPECT_EQ(r["gameState"], "after_gameplay");
    const int reward = r["levelReward"].get<int>();
    EXPECT_GT(reward, 0);
    EXPECT_EQ(r["money"], 1000 + reward) << "the first reward, once";
    const bool killer = scene.starts_with("Killer_");
    const int id = r["levelID"].get<int>();
    const std::string key = killer ? "killer_level_" : "parkour_level_";
    EXPECT_EQ(r["prefs"][key + std::to_string(id)], 2);
    EXPECT_EQ(r["prefs"][key + std::to_string(id + 1)], 1);
    if (killer) {
        EXPECT_EQ(r["enemies"]["alive"], 0);
        EXPECT_GT(r["enemies"]["start"].get<int>(), 0);
    }
}

// A level won by its first press (its run start button reaches the finish): the checker stops at the
// first run, writes inputs the game replays to the same win, and says which frames a replay needs.
TEST(LevelCheckFixtureTest, FirstWinningRunIsWrittenAndReplays) {
    const fs::path dir =
        fs::temp_directory_path() / ("flipfall-levelcheck-fixture-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string scene = std::string(FLIPFALL_TEST_FIXTURES) + "/scenes/Parkour_12.json";
    const fs::path inputs = dir / "win.json";
    std::ostringstream out, err;
    ASSERT_EQ(LevelCheckMain({scene, "--out", inputs.string(), "--budget", "5"}, out, err), 0)
        << out.str() << err.str();
    EXPECT_NE(out.str().find("won (1 runs"), std::string::npos) << out.str();

    std::ifstream in(inputs);
    const auto file = nlohmann::json::parse(in);
    ASSERT_EQ(file["events"].size(), 2u) << file.dump();
    EXPECT_EQ(file["events"][0]["down"], "ui:RunStartButton");
    EXPECT_EQ(file["events"][1]["up"], "ui:RunStartButton");

    std::string output;
    const fs::path report = dir / "report.json";
    ASSERT_EQ(RunCommand(std::string(FLIPFALL_BINARY) + " --headless --scene " + scene +
                             " --frames 120 --input " + inputs.string() + " --data-dir " +
                             (dir / "data").string() + " --report " + report.string(),
                         output),
              0)
        << output;
    std::ifstream reportIn(report);
    EXPECT_EQ(nlohmann::json::parse(reportIn)["gameResult"], "win");
    fs::remove_all(dir);
}

// The difficulty table of one level: its row, in the table and in the JSON, and its winning inputs.
TEST(LevelCheckFixtureTest, StatsMeasureALevelAndWriteItsTableAndWinningInputs) {
    const fs::path dir = fs::temp_directory_path() / ("flipfall-levelstats-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string scene = std::string(FLIPFALL_TEST_FIXTURES) + "/scenes/Parkour_12.json";
    std::ostringstream out, err;
    ASSERT_EQ(LevelCheckMain({"--stats", scene, "--budget", "12", "--json", (dir / "stats.json").string(), "--wins",
                              (dir / "wins").string()},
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
