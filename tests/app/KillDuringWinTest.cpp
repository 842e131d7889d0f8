// A win is saved whole or not at all. A child process plays a winning run of the first Parkour level
// headless, the way the executable does, and is killed with SIGKILL at a random moment around the
// frame that wins; every store reopened afterwards holds either the whole win (the coins, the level
// completed, the next level open) or none of it, and never pays the reward twice.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/HeadlessRun.h"
#include "app/InputScript.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameData.h"
#include "game/core/ParkourGC.h"
#include "game/core/SerializedGameData.h"
#include "tests/support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

const std::string kLevel = std::string(ParkourGC::kLevelKeyPrefix) + "0";
const std::string kNextLevel = std::string(ParkourGC::kLevelKeyPrefix) + "1";
constexpr int kFramesAfterTheWin = 40; // the run goes on after the win, so that kills land there too

/// What a child tells its parent before each frame: how many frames ran, and whether the win has
/// been paid in memory (the store saves it within the same frame).
struct FrameNote {
    int32_t frame = 0;
    int32_t won = 0;
};

/// The win's part of a store.
struct WinState {
    int money = 0;
    int level = 0;
    int nextLevel = 0;
    bool operator==(const WinState&) const = default;
};

WinState Read(const eng::Prefs& prefs) {
    return {prefs.GetInt(GameData::kMoneyKey, GameData::kDefaultMoney),
            prefs.GetInt(kLevel, SerializedGameData::lockedLevel),
            prefs.GetInt(kNextLevel, SerializedGameData::lockedLevel)};
}

std::string Describe(const WinState& s) {
    return "money " + std::to_string(s.money) + ", level " + std::to_string(s.level) + ", next level " +
           std::to_string(s.nextLevel);
}

class KillDuringWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("flipfall-killwin-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string error;
        script = InputScript::Load(std::string(FLIPFALL_TEST_FIXTURES) + "/wins/Parkour_0.json", error);
        ASSERT_TRUE(script) << error;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path Store() const { return dir / eng::Prefs::kFileName; }

    void FreshStore() const {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(Store().string() + suffix);
    }

    std::vector<fs::path> DamagedFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().find(".damaged-") != std::string::npos) found.push_back(entry.path());
        return found;
    }

    /// Plays the winning run in this (child) process, telling the parent about every frame. With
    /// `awaitKill` the child stays after the run instead of exiting, so that a kill that comes late (the
    /// frames after a win can be quicker than the parent's sleep) still finds it, after a whole save.
    [[noreturn]] void PlayWinningRun(int tell, bool awaitKill = false) const {
        eng::Prefs prefs(Store());
        HeadlessRun run;
        run.scene = "Parkour_0";
        run.frames = 3000;
        run.script = script;
        int afterWin = -1;
        int32_t frame = 0;
        run.beforeFrame = [&](eng::Engine&, const InputScript::Player&) {
            const bool won = prefs.GetInt(kLevel) == SerializedGameData::completedLevel;
            const FrameNote note{frame++, won ? 1 : 0};
            if (write(tell, &note, sizeof note) != ssize_t(sizeof note)) _exit(4);
            if (won && afterWin < 0) afterWin = 0;
        };
        run.stop = [&](const eng::Engine&) { return afterWin >= 0 && ++afterWin > kFramesAfterTheWin; };
        const HeadlessOutcome outcome = RunHeadless(run, prefs);
        if (awaitKill)
            for (;;) pause();
        _exit(outcome.status == 0 && afterWin >= 0 ? 0 : 3);
    }

    fs::path dir;
    std::optional<InputScript> script;
};

TEST_F(KillDuringWinTest, EveryKillLeavesTheWholeWinOrNoneOfIt) {
    // One run to the end: which frame wins, how long a frame takes, and what a whole win leaves.
    FreshStore();
    const WinState before = Read(eng::Prefs());
    int winFrame = -1;
    double frameSeconds = 0.0;
    {
        ChildProcess child([this](int tell) { PlayWinningRun(tell); });
        ASSERT_TRUE(child.started());
        FrameNote note;
        auto firstFrame = std::chrono::steady_clock::now();
        while (child.Read(&note, sizeof note, 60000)) {
            if (note.frame == 0) firstFrame = std::chrono::steady_clock::now();
            if (note.won && winFrame < 0) {
                winFrame = note.frame;
                frameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - firstFrame).count() /
                               std::max(1, winFrame);
            }
        }
        const int status = child.Kill();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the winning run did not win (exit status " << WEXITSTATUS(status) << ")";
    }
    ASSERT_GT(winFrame, 0);
    const WinState won = Read(eng::Prefs(Store()));
    ASSERT_EQ(won.level, SerializedGameData::completedLevel) << Describe(won);
    ASSERT_GE(won.nextLevel, SerializedGameData::unlockedLevel) << Describe(won);
    ASSERT_GT(won.money, before.money) << Describe(won);

    // The kills: each waits for a frame shortly before the one that wins, then a random part of a few
    // frames more, so that they fall before, during and after the win's save.
    constexpr int kKills = 520;
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> framesBefore(1, 4);
    std::uniform_int_distribution<int> sleepUs(0, int(frameSeconds * 6.0 * 1e6) + 2000);
    int kept = 0, lost = 0, withJournal = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        FreshStore();
        ChildProcess child([this](int tell) { PlayWinningRun(tell, true); });
        ASSERT_TRUE(child.started());
        const int aimAt = winFrame - framesBefore(random);
        FrameNote note;
        bool reached = false;
        while (!reached && child.Read(&note, sizeof note, 60000)) reached = note.frame >= aimAt;
        ASSERT_TRUE(reached) << "the child never came near the win";
        std::this_thread::sleep_for(std::chrono::microseconds(sleepUs(random)));
        const int status = child.Kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the run ended before the kill (exit status " << WEXITSTATUS(status) << ")";
        if (fs::exists(Store().string() + "-journal")) ++withJournal;

        const WinState after = Read(eng::Prefs(Store()));
        if (after == won) {
            ++kept;
        } else {
            // None of the win: what the run saved before it (the level opened, say) may be there.
            ASSERT_EQ(after.money, before.money) << "coins without the win: " << Describe(after);
            ASSERT_NE(after.level, SerializedGameData::completedLevel) << "a win without its coins: " << Describe(after);
            ASSERT_EQ(after.nextLevel, before.nextLevel) << "the next level opened without the win: " << Describe(after);
            ++lost;
        }
    }
    EXPECT_TRUE(DamagedFiles().empty()) << "a save cut short was taken for a damaged store";
    // Kills landed on both sides of the save, so both outcomes were really put to the test.
    EXPECT_GT(kept, 0);
    EXPECT_GT(lost, 0);
    RecordProperty("kills", kKills);
    RecordProperty("whole_wins_kept", kept);
    RecordProperty("wins_not_yet_saved", lost);
    RecordProperty("kills_with_a_hot_journal", withJournal);
    std::printf("%d kills: %d whole wins kept, %d before the win was saved, %d with a journal beside the store\n",
                kKills, kept, lost, withJournal);
}

} // namespace
