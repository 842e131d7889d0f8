// A win is one save: a child process wins Parkour and Killer levels one after another and is killed at random moments around
// its saves, many times over, and every reopened store must hold what the game holds after some
// whole number of wins: never the coins of a win without its level, never a win paid twice.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameEvents.h"
#include "game/core/KillerGC.h"
#include "game/core/ParkourGC.h"
#include "tests/support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using Store = std::map<std::string, int>;

/// Wins level after level, each in a controller of its own scene: a Parkour level, then a Killer
/// level, through all of them and round again, so that later wins pay the later reward.
class WinningRun {
public:
    explicit WinningRun(eng::Prefs& prefs) {
        eng::Prefs::SetCurrent(&prefs);
        GameEvents::UnregisterAllEvents();
        engine_.SetSceneLoader([](eng::Engine& e, const std::string& name) {
            e.SetActiveSceneName(name);
            return true;
        });
    }
    ~WinningRun() { eng::Prefs::SetCurrent(nullptr); }

    /// Sets up the next level; `won` is called just before it is won.
    void WinNext(const std::function<void()>& winning = {}) {
        const int n = wins_++;
        const bool killer = n % 2 == 1;
        engine_.SetActiveSceneName(killer ? "Killer_" + std::to_string(n / 2 % KillerGC::killerLevelsCount)
                                          : "Parkour_" + std::to_string(n / 2 % ParkourGC::parkourLevelsCount));
        eng::SceneObject& level = engine_.CreateObjectUnderConstruction("controller");
        KillerGC* killerGC = killer ? level.AddComponent<KillerGC>() : nullptr;
        ParkourGC* parkourGC = killer ? nullptr : level.AddComponent<ParkourGC>();
        engine_.FinishConstruction(level);
        engine_.RunFrame(1.0f / 60.0f);
        if (winning) winning();
        if (killerGC) killerGC->MakeWin(); // the last enemy's death
        else parkourGC->ReachFinish();
        engine_.Destroy(level);
        engine_.RunFrame(1.0f / 60.0f);
    }

private:
    eng::Engine engine_;
    int wins_ = 0;
};

Store Contents(const eng::Prefs& prefs) {
    Store store;
    for (const auto& [key, kind] : prefs.Entries()) store[key] = kind == eng::Prefs::Kind::Int ? prefs.GetInt(key) : -1;
    return store;
}

std::string Show(const Store& store) {
    std::string text;
    for (const auto& [key, value] : store) text += key + "=" + std::to_string(value) + " ";
    return text;
}

/// Wins until killed; writes a byte to `pipe` as each win begins.
[[noreturn]] void WinUntilKilled(const fs::path& file, int pipe) {
    eng::Prefs prefs(file);
    WinningRun run(prefs);
    for (;;)
        run.WinNext([pipe] {
            const char winning = 'w';
            if (write(pipe, &winning, 1) != 1) _exit(4);
        });
}

TEST(WinIsOneSaveTest, AKillAroundTheSavesOfAWinKeepsTheWholeWinOrNoneOfIt) {
    constexpr int kKills = 520;
    constexpr int kMostWins = 3; // wins a round lets begin before its kill

    // What the store holds after each whole win, as the game itself makes it.
    std::vector<Store> whole;
    {
        eng::Prefs memory;
        WinningRun run(memory);
        whole.push_back(Contents(memory));
        for (int i = 0; i < kMostWins + 200; ++i) {
            run.WinNext();
            whole.push_back(Contents(memory));
        }
    }

    const fs::path dir = fs::temp_directory_path() / ("flipfall-winsave-" + std::to_string(getpid()));
    const fs::path file = dir / eng::Prefs::kFileName;
    std::mt19937 random(20250601);
    std::uniform_int_distribution<int> winsBegun(1, kMostWins);
    // A win's save takes a few milliseconds on a disk that syncs; the delays reach past its end.
    std::uniform_int_distribution<int> delayUs(0, 30000);
    int midWin = 0; // kills that found a win begun but not yet saved
    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ChildProcess child([&](int tell) { WinUntilKilled(file, tell); });
        ASSERT_TRUE(child.started());
        // The kill is aimed at the saves: a short random while after the child says a win begins.
        const int begun = winsBegun(random);
        std::string told(size_t(begun), ' ');
        ASSERT_TRUE(child.Read(told.data(), told.size())) << "the child stopped winning";
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        const int status = child.Kill();
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself (status " << WEXITSTATUS(status) << ")";

        const Store store = Contents(eng::Prefs(file));
        const auto found = std::find(whole.begin(), whole.end(), store);
        ASSERT_NE(found, whole.end()) << "a part of a win was saved: " << Show(store);
        const int wins = int(found - whole.begin());
        ASSERT_GE(wins, begun - 1) << "a win that was saved is lost";
        midWin += wins == begun - 1;
    }
    fs::remove_all(dir);
    RecordProperty("kills_with_the_last_win_unsaved", midWin);
}

} // namespace
