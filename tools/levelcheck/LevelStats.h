#pragma once

#include "tools/levelcheck/LevelCheck.h"

#include <iosfwd>
#include <string>
#include <vector>

/// How hard one level is, as the checker's search sees it: how many of the input plans it tried won,
/// and how many it needed for the first win.
struct LevelStat {
    std::string scene;
    std::string description; // the scene's own line of what it asks
    bool won = false;
    double share = 0.0; // wins / plans tried
    int plans = 0;      // plans tried up to the first win (all of them when none won)
    int runs = 0;       // plans tried in all
    int wins = 0;
    std::string winningPlan;              // the first win's plan, described; empty when none won
    nlohmann::ordered_json winningInputs; // the first win's input file; null when none won
    int64_t replayFrames = 0;             // frames a replay of it needs
    SkillTallies without{};               // by control, the plans tried without it and their wins
    std::string runLog;                   // one line a run, when asked for

    /// The controls every win used, of those some plan went without: "aim", "rotate+stunt"; empty when
    /// a plain run can win (or nothing won).
    std::string Needs() const;
    /// The plans without each control that some plan used, and their wins: "aim 0/171, stunt 12/230".
    std::string Tallies() const;
};

/// The game's level scenes in play order: the Parkour levels by number, then the Killer levels.
std::vector<std::string> LevelScenes();

/// Searches the level with the whole budget (not stopping at the first win) and measures it.
LevelStat MeasureLevel(const LevelCheckOptions& options);

/// Whether the shares fall within each kind: from the first level to the last, and no level wins more
/// of its plans than the one two before it. Says which levels break it in `problems`.
bool SharesFall(const std::vector<LevelStat>& stats, std::vector<std::string>& problems);

/// `levelcheck --stats [SCENE...] [--json FILE] [--wins DIR] [--budget N] [--seed N] [--jobs N] [--verbose]`: plays
/// every level scene (or the ones named), prints the table, writes it as JSON when asked; exit 1 when a
/// level has no win, 2 on a bad command line.
int LevelStatsMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
