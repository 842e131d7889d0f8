#include "tools/levelcheck/LevelSearch.h"

#include "app/InputScript.h"
#include "tools/levelcheck/LevelCheck.h"
#include "tools/levelcheck/LevelStats.h"
#include "tools/levelcheck/RunPlan.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

namespace {

constexpr double kDt = 1.0 / 60.0;
using Aim = RunPlan::Aim;
using AirKind = RunPlan::AirKind;

/// Plays a plan's input file frame by frame as a headless run does and returns, per event, the
/// frame (0-based) it was played on, as "frame action target".
std::vector<std::string> PlayedFrames(const nlohmann::ordered_json& file, int frames) {
    std::string error;
    auto script = InputScript::Parse(file.dump(), "plan", error);
    EXPECT_TRUE(script) << error;
    std::vector<std::string> played;
    if (!script) return played;
    int frame = 0;
    // Each control's centre is its index in this list, so the trace can name it.
    static const std::vector<std::string> controls{"RunStartButton", "JumpButton", "JumpRightButton",
                                                   "StuntButton0",   "WeaponButton", "WeaponRotateLeftButton"};
    InputScript::Player player;
    player.findElement = [](const std::string& name) -> std::optional<eng::Vec2> {
        const auto it = std::find(controls.begin(), controls.end(), name);
        if (it == controls.end()) return std::nullopt;
        return eng::Vec2{float(it - controls.begin()), 0.0f};
    };
    auto note = [&](const std::string& what) { played.push_back(std::to_string(frame) + " " + what); };
    player.pointerDown = [&](eng::Vec2 p) { note("down " + controls[size_t(p.x)]); };
    player.pointerUp = [&](eng::Vec2 p) { note("up " + controls[size_t(p.x)]); };
    player.keyDown = [&](const std::string& k) {
        note("key_down " + k);
        return true;
    };
    player.keyUp = [&](const std::string& k) {
        note("key_up " + k);
        return true;
    };
    for (; frame < frames; ++frame)
        EXPECT_TRUE(script->Play(frame * kDt, player, error)) << error;
    return played;
}

TEST(RunPlanTest, EventsLandOnTheFramesTheirAnchorsName) {
    RunPlan plan;
    plan.startAt = 0.5;
    plan.chargeFrames = 10;
    plan.aim = Aim::right;
    plan.aimHold = 0.5;
    plan.tapAfterZone = 0.6;
    plan.air = {{AirKind::key_d, 0.2, 0.5}, {AirKind::stunt0, 0.3, 0.0}};
    RunAnchors anchors;
    anchors.zoneAt = 100 * kDt; // the zone was found after frame 99: frame 100 is the first after it
    anchors.takeoffAt = 200 * kDt;
    const auto file = PlanEvents(plan, anchors, kDt);
    EXPECT_EQ(PlayedFrames(file, 300),
              (std::vector<std::string>{
                  "30 down RunStartButton", "40 up RunStartButton",     // 10 frames of charge
                  "103 down JumpRightButton", "133 up JumpRightButton", // zone + 0.05 s, 0.5 s
                  "136 down JumpButton", "137 up JumpButton",           // zone + 0.6 s
                  "212 key_down D", "218 down StuntButton0", "219 up StuntButton0", "242 key_up D"}));
}

TEST(RunPlanTest, ChargeIsHeldForItsFramesAndInputsWithoutAnchorsAreLeftOut) {
    struct Case {
        int chargeFrames;
        int upFrame; // the down is on frame 30
    };
    for (const Case c : {Case{1, 31}, Case{16, 46}, Case{0, 31}}) {
        RunPlan plan;
        plan.chargeFrames = c.chargeFrames;
        plan.tapAfterZone = 0.25;
        plan.air = {{AirKind::key_a, 0.0, 1.0}};
        const auto file = PlanEvents(plan, RunAnchors{}, kDt);
        EXPECT_EQ(PlayedFrames(file, 120),
                  (std::vector<std::string>{"30 down RunStartButton",
                                            std::to_string(c.upFrame) + " up RunStartButton"}))
            << "charge " << c.chargeFrames;
    }
    // Times are written in the middle of their frames, so a replay with its own rounding agrees.
    const auto file = PlanEvents(RunPlan{}, RunAnchors{}, kDt);
    EXPECT_NEAR(file["events"][0]["at"].get<double>(), 29.5 * kDt, 1e-5);
}

/// A made-up level: the zone comes sooner with more charge, the take-off comes with the tap or 1.5 s
/// after the zone; it is won only by charge 12, a tap between 0.5 and 0.9 s and D held in the air from
/// before 0.4 s after the take-off. The runner checks that every anchor it is given is the one its
TEST(RunPlanTest, TheWeaponModeIsEnteredAtItsTimeAndItsGunTurnedFromJustAfter) {
    RunPlan plan;
    plan.chargeFrames = 10;
    plan.tapAfterZone = 0.6;
    plan.air = {{AirKind::weapon_left, 0.5, 4.0 / 60.0}};
    RunAnchors anchors;
    anchors.zoneAt = 100 * kDt;
    anchors.takeoffAt = 200 * kDt;
    const std::vector<std::string> played = PlayedFrames(PlanEvents(plan, anchors, kDt), 300);
    const std::vector<std::string> weapon(played.end() - 4, played.end());
    EXPECT_EQ(weapon, (std::vector<std::string>{"230 down WeaponButton", "231 up WeaponButton",
                                                "236 down WeaponRotateLeftButton", "240 up WeaponRotateLeftButton"}));
    EXPECT_EQ(plan.Describe(), "charge 10, tap +0.60, gun<@0.50+0.07");
}

/// prefix reaches, as the real game would only honour those.
struct FakeLevel {
    int runs = 0;
    std::vector<std::string> plans;
    bool stuntsMissing = false;

    static double ZoneAt(const RunPlan& p) { return 2.0 + (20 - p.chargeFrames) * 0.1; }
    static double TakeoffAt(const RunPlan& p) { return ZoneAt(p) + p.tapAfterZone.value_or(1.5); }

    RunOutcome operator()(const RunPlan& plan, const RunAnchors& anchors) {
        ++runs;
        plans.push_back(plan.Describe());
        const bool hasTakeoffInputs = plan.aim != Aim::none || plan.tapAfterZone;
        if (hasTakeoffInputs || !plan.air.empty()) {
            EXPECT_TRUE(anchors.zoneAt.has_value()) << plan.Describe();
            if (anchors.zoneAt) {
                EXPECT_NEAR(*anchors.zoneAt, ZoneAt(plan), 1e-9) << plan.Describe();
            }
        }
        if (!plan.air.empty()) {
            EXPECT_TRUE(anchors.takeoffAt.has_value()) << plan.Describe();
            if (anchors.takeoffAt) {
                EXPECT_NEAR(*anchors.takeoffAt, TakeoffAt(plan), 1e-9) << plan.Describe();
            }
        }
        RunOutcome outcome;
        for (const RunPlan::AirInput& input : plan.air) {
            if (stuntsMissing && (input.kind == AirKind::stunt0 || input.kind == AirKind::stunt1)) {
                outcome.failed = true;
                outcome.error = "input event at 5.1 s: no active element 'StuntButton0'";
                return outcome;
            }
        }
        outcome.anchors.zoneAt = ZoneAt(plan);
        outcome.anchors.takeoffAt = TakeoffAt(plan);
        const double tap = plan.tapAfterZone.value_or(-1.0);
        bool rotated = false;
        for (const RunPlan::AirInput& input : plan.air)
            rotated = rotated || (input.kind == AirKind::key_d && input.at < 0.4 && input.length > 0.3);
        outcome.won = plan.chargeFrames == 12 && tap > 0.5 && tap < 0.9 && rotated;
        // Closer with the right charge, closer still with a fitting tap.
        outcome.progress = -std::abs(plan.chargeFrames - 12) - (tap > 0.5 && tap < 0.9 ? 0.0 : 1.0);
        outcome.frames = 600;
        return outcome;
    }
};

TEST(LevelSearchTest, FindsAWinThatNeedsChargeTapAndRotationWithTheAnchorsOfItsPrefixes) {
    FakeLevel level;
    LevelSearch search([&](const RunPlan& p, const RunAnchors& a) { return level(p, a); },
                       SearchSettings{300, 1});
    const SearchResult result = search.Run();
    ASSERT_TRUE(result.won) << result.runs << " runs, best " << result.plan.Describe();
    EXPECT_EQ(result.plan.chargeFrames, 12);
    EXPECT_EQ(result.runs, level.runs);
    EXPECT_LE(result.runs, 300);
    // The inputs to write are placed with the anchors the winning run was given.
    ASSERT_TRUE(result.anchors.takeoffAt.has_value());
    EXPECT_NEAR(*result.anchors.takeoffAt, FakeLevel::TakeoffAt(result.plan), 1e-9);
    // The plain full charge comes first: a gentle level is won by it alone.
    EXPECT_EQ(level.plans.front(), "charge 16, no tap");
}

TEST(LevelSearchTest, IsDeterministicForASeedAndKeepsToItsBudget) {
    auto plansOf = [](uint64_t seed, int budget) {
        FakeLevel level;
        // Never won: the refinement runs until the budget.
        LevelSearch search(
            [&](const RunPlan& p, const RunAnchors& a) {
                RunOutcome o = level(p, a);
                o.won = false;
                return o;
            },
            SearchSettings{budget, seed});
        const SearchResult result = search.Run();
        EXPECT_FALSE(result.won);
        EXPECT_EQ(result.runs, budget);
        EXPECT_EQ(level.runs, budget);
        return level.plans;
    };
    const auto a = plansOf(7, 150);
    EXPECT_EQ(a, plansOf(7, 150));
    EXPECT_NE(a, plansOf(8, 150)); // the grid is shared; the refinement differs
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = i + 1; j < a.size(); ++j)
            ASSERT_NE(a[i], a[j]) << "played twice: " << a[i];
}

TEST(LevelSearchTest, TriesTheWeaponModeOnlyWhereTheLevelAllowsIt) {
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "weapon allowed" : "no weapon");
        FakeLevel level;
        LevelSearch search(
            [&](const RunPlan& p, const RunAnchors& a) {
                RunOutcome o = level(p, a);
                o.weaponAllowed = allowed;
                // Won only by the gun entered early and turned up by two frames of the left button.
                o.won = false;
                for (const RunPlan::AirInput& input : p.air)
                    o.won = o.won || (input.kind == AirKind::weapon_left && input.at < 0.5 &&
                                      std::abs(input.length - 2.0 / 60.0) < 1e-9);
                return o;
            },
            SearchSettings{150, 2});
        const SearchResult result = search.Run();
        EXPECT_EQ(result.won, allowed);
        int weaponRuns = 0;
        for (const std::string& p : level.plans) weaponRuns += p.find("gun") != std::string::npos;
        if (!allowed) {
            EXPECT_EQ(weaponRuns, 0);
        }
    }
}

TEST(LevelSearchTest, StopsPressingControlsThatAreNotThere) {
    FakeLevel level;
    level.stuntsMissing = true;
    LevelSearch search(
        [&](const RunPlan& p, const RunAnchors& a) {
            RunOutcome o = level(p, a);
            o.won = false; // search on to the budget
            return o;
        },
        SearchSettings{300, 3});
    const SearchResult result = search.Run();
    EXPECT_EQ(result.runs, 300);
    EXPECT_FALSE(result.outcome.failed) << "the best run is one that played";
    int stuntRuns = 0;
    for (const std::string& p : level.plans)
        stuntRuns += p.find("stunt") != std::string::npos;
    EXPECT_EQ(stuntRuns, 1) << "after the first run that found no stunt button, none pressed it again";
}

TEST(LevelSearchTest, MeasuringGoesOnPastTheFirstWinAndCountsTheWins) {
    // Won by every plan of charge 14 or more: the plain full charge, first, wins.
    auto search = [](bool measure) {
        FakeLevel level;
        SearchSettings settings{120, 1};
        settings.measure = measure;
        LevelSearch s(
            [&](const RunPlan& p, const RunAnchors& a) {
                RunOutcome o = level(p, a);
                o.won = p.chargeFrames >= 14;
                return o;
            },
            settings);
        return s.Run();
    };
    const SearchResult first = search(false);
    EXPECT_EQ(first.runs, 1);
    EXPECT_EQ(first.wins, 1);
    EXPECT_EQ(first.firstWin, 1);
    const SearchResult measured = search(true);
    EXPECT_EQ(measured.runs, 120);
    EXPECT_EQ(measured.firstWin, 1);
    EXPECT_GT(measured.wins, 20) << "the grid's and the refinement's plans of strong charges win too";
    EXPECT_LT(measured.wins, 120) << "the weak charges lose";
    EXPECT_EQ(measured.plan.Describe(), "charge 16, no tap") << "the plan kept is the first win";
}

// The zone's controls leave with the take-off, as in the game: a plan that taps the jump or lets go of the
// aim after a plain run's take-off would fail on a button that is gone. The search plays such plans as the
// zone lets them (no tap, the aim let go just before), so no run fails and the aim is tried all through the
// search; the level is won only by the aim held left for half a second or more. Measured, the plans without
// the aim never win, which is how the table shows that a level asks for the aim.
TEST(LevelSearchTest, PlaysTheZonesControlsWhileTheyAreThereAndTalliesWhatTheWinsNeeded) {
    FakeLevel level;
    int failed = 0, lateAims = 0;
    SearchSettings settings{300, 4};
    settings.measure = true;
    LevelSearch search(
        [&](const RunPlan& p, const RunAnchors& a) {
            RunOutcome o = level(p, a);
            const double zoneLength = 1.5; // a plain run's take-off, s after the zone
            const double aimUp = p.aim == Aim::none ? 0.0 : RunPlan::kAimDelay + p.aimHold;
            o.failed = p.tapAfterZone.value_or(0.0) >= zoneLength || aimUp >= zoneLength;
            failed += o.failed;
            lateAims += p.aim != Aim::none && level.runs > 100;
            o.won = !o.failed && p.aim == Aim::left && p.aimHold >= 0.5;
            return o;
        },
        settings);
    const SearchResult result = search.Run();
    EXPECT_EQ(failed, 0);
    EXPECT_GT(lateAims, 20) << "the refinement goes on aiming";
    ASSERT_TRUE(result.won);
    const SkillTally& withoutAim = result.without[size_t(RunPlan::Skill::aim)];
    EXPECT_GT(withoutAim.plans, 0);
    EXPECT_EQ(withoutAim.wins, 0);
    const SkillTally& withoutRotation = result.without[size_t(RunPlan::Skill::rotate)];
    EXPECT_GT(withoutRotation.wins, 0) << "the rotation is not needed";
    EXPECT_LT(withoutRotation.plans, result.runs);
    EXPECT_EQ(result.without[size_t(RunPlan::Skill::weapon)], (SkillTally{result.runs, result.wins}))
        << "no plan uses the weapon where the level does not allow it";

    LevelStat stat;
    stat.won = true;
    stat.runs = result.runs;
    stat.wins = result.wins;
    stat.without = result.without;
    EXPECT_EQ(stat.Needs(), "aim");
    EXPECT_EQ(stat.Tallies().substr(0, 6), "aim 0/");
}

TEST(LevelStatsTest, SharesMustFallWithinEachKind) {
    struct Case {
        std::vector<std::pair<const char*, double>> levels;
        std::vector<std::string> problems;
    };
    const std::vector<Case> cases = {
        {{{"Parkour_0", 0.8},
          {"Parkour_1", 0.5},
          {"Parkour_2", 0.6},
          {"Parkour_3", 0.4},
          {"Killer_0", 0.9},
          {"Killer_1", 0.2}},
         {}},
        {{{"Parkour_0", 0.8}, {"Parkour_1", 0.5}, {"Parkour_2", 0.9}},
         {"Parkour_2 wins more plans than Parkour_0", "Parkour_2 is not harder than Parkour_0"}},
        {{{"Killer_0", 0.3}, {"Killer_1", 0.5}, {"Killer_2", 0.3}, {"Killer_3", 0.6}},
         {"Killer_3 wins more plans than Killer_1", "Killer_3 is not harder than Killer_0"}},
    };
    for (const Case& c : cases) {
        std::vector<LevelStat> stats;
        for (const auto& [scene, share] : c.levels) {
            LevelStat s;
            s.scene = scene;
            s.share = share;
            stats.push_back(s);
        }
        std::vector<std::string> problems;
        EXPECT_EQ(SharesFall(stats, problems), c.problems.empty());
        EXPECT_EQ(problems, c.problems);
    }
}

TEST(LevelStatsTest, BadStatsCommandLinesGiveStatus2) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"--stats", "--budget", "0"},
                                                                  {"--stats", "--jobs"},
                                                                  {"--stats", "--fast"},
                                                                  {"--stats", "NoSuchLevel_3"}}) {
        std::ostringstream out, err;
        EXPECT_EQ(LevelCheckMain(args, out, err), 2) << testing::PrintToString(args);
        EXPECT_FALSE(err.str().empty());
    }
}

TEST(LevelCheckCommandLineTest, BadCommandLinesGiveUsageAndStatus2) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"Parkour_0"},                                 // no --out
        {"--out", "x.json"},                           // no scene
        {"Parkour_0", "Parkour_1", "--out", "x.json"}, // two scenes
        {"Parkour_0", "--out"},                        // value missing
        {"Parkour_0", "--out", "x.json", "--budget", "0"},
        {"Parkour_0", "--out", "x.json", "--budget", "ten"},
        {"Parkour_0", "--out", "x.json", "--seed", "-1"},
        {"Parkour_0", "--out", "x.json", "--fast"},
        {"NoSuchLevel_7", "--out", "x.json"},
    };
    for (const auto& args : bad) {
        std::ostringstream out, err;
        EXPECT_EQ(LevelCheckMain(args, out, err), 2) << testing::PrintToString(args);
        EXPECT_NE(err.str().find("usage: levelcheck SCENE --out FILE"), std::string::npos) << err.str();
    }
    std::ostringstream out, err;
    EXPECT_EQ(LevelCheckMain({"--help"}, out, err), 0);
    EXPECT_NE(out.str().find("--budget N"), std::string::npos);

    std::string error;
    const auto options =
        ParseLevelCheckArgs({"Parkour_2", "--out", "w.json", "--seed", "5", "--budget", "40"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->scene, "Parkour_2");
    EXPECT_EQ(options->out, "w.json");
    EXPECT_EQ(options->seed, 5u);
    EXPECT_EQ(options->budget, 40);
}

} // namespace
