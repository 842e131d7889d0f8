#pragma once

#include "engine/core/Random.h"
#include "tools/levelcheck/RunPlan.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

/// What one run of a plan showed.
struct RunOutcome {
    bool won = false;    // the level's result became a win
    bool failed = false; // the run stopped on an error (a control that is not there, a broken scene)
    std::string error;   // why it failed
    /// Higher is better: minus the closest approach of the figure to the finish in m (in a Killer
    /// level, 100 for each enemy down less the closest approach to one still standing; in a level
    /// without either, the furthest x it reached). Guides the refinement.
    double progress = -std::numeric_limits<double>::infinity();
    bool weaponAllowed = false; // a Killer level that lets the weapon mode be used
    RunAnchors anchors; // the moments this run reached
    int64_t frames = 0; // frames played
};

struct SearchSettings {
    int budget = 200;  // runs at most
    uint64_t seed = 1; // of the refinement's generator
    /// Go on to the whole budget after the first win, to measure how much of the search wins.
    bool measure = false;
};

/// Of the plans that did without one control: how many were tried and how many of them won.
struct SkillTally {
    int plans = 0;
    int wins = 0;

    bool operator==(const SkillTally&) const = default;
};
using SkillTallies = std::array<SkillTally, size_t(RunPlan::Skill::count)>;

struct SearchResult {
    bool won = false;
    int runs = 0;       // runs played
    int wins = 0;       // of them, runs that won
    int firstWin = 0;   // the number (from 1) of the first winning run; 0 when none won
    RunPlan plan;       // the winning plan, or else the best one
    RunAnchors anchors; // the anchors its inputs were placed with
    RunOutcome outcome; // of that run
    /// By control, the plans tried without it and their wins: a level whose plans without the aim never
    /// win asks for the aim.
    SkillTallies without{};
};

/// The search over ways to play a level: a coarse grid of run charges, then aims and jump taps for the
/// most promising charges, then rotation and stunt inputs in the air for the most promising take-offs;
/// then a seeded random refinement around the best run until a win or the budget. Deterministic for a
/// seed. The runner plays one plan with given anchors; anchors a plan needs are learnt by playing its
/// prefix first, which counts as a run of its own (and may win by itself).
class LevelSearch {
public:
    using Runner = std::function<RunOutcome(const RunPlan& plan, const RunAnchors& anchors)>;
    /// Told about every run, for progress output.
    using Observer = std::function<void(int run, const RunPlan& plan, const RunOutcome& outcome)>;

    LevelSearch(Runner runner, SearchSettings settings);
    void SetObserver(Observer observer) { observer_ = std::move(observer); }

    SearchResult Run();

    /// The grid's run charges (frames held), strongest first.
    static const std::vector<int>& GridCharges();
    /// The grid's take-off variants (aim and jump tap) tried for a charge, the plain run first.
    static std::vector<RunPlan> GridTakeoffs(int chargeFrames);
    /// The grid's air inputs tried after a take-off; with `weapon`, also the weapon mode entered early
    /// and late with the gun turned either way.
    static std::vector<std::vector<RunPlan::AirInput>> GridAirInputs(bool weapon = false);

    static constexpr int kMaxChargeFrames = 19; // beyond a full charge the sine falls again
    static constexpr int kPromising = 3;        // charges and take-offs taken to the next grid stage

private:
    struct Tried {
        RunPlan plan;
        RunAnchors anchors;
        RunOutcome outcome;
    };

    /// Plays `plan` unless it was played already or the budget is spent; plays the prefixes it needs
    /// for its anchors first. Returns the record of the plan's run, or null.
    const Tried* Try(const RunPlan& plan);
    const Tried* Find(const RunPlan& plan) const;
    /// The plan presses a control an earlier run found missing.
    bool UsesDisabledControl(const RunPlan& plan) const;
    void NoteFailure(const RunPlan& plan, const RunOutcome& outcome);
    bool done() const {
        return (won_ != nullptr && !settings_.measure) || unplayable_ || int(tried_.size()) >= settings_.budget;
    }
    /// The records of plans without air inputs (with `charge` only: charge probes), best first.
    std::vector<const Tried*> Ranked(bool chargeOnly, bool withTakeoff) const;
    const Tried* Best() const;
    RunPlan RandomPlan();
    RunPlan Mutate(const RunPlan& plan);
    RunPlan::AirInput RandomAirInput();

    Runner runner_;
    SearchSettings settings_;
    Observer observer_;
    eng::Random random_;
    std::vector<std::unique_ptr<Tried>> tried_; // stable addresses, in play order
    const Tried* won_ = nullptr; // the first winning run
    int wins_ = 0;
    int firstWin_ = 0;
    SkillTallies without_{};
    bool unplayable_ = false; // a plain run failed: the level cannot be played at all
    bool stuntsOff_ = false;  // the stunt buttons are not there (empty loadout)
    bool jumpOff_ = false;    // the jump button is not there
    bool aimOff_ = false;     // the jump-direction buttons are not there
    bool weaponOn_ = false;   // the level allows the weapon mode
};
