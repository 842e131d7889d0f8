/*
 * Checks the challenge sequence a manager builds from its presets, the player's place and totals
 * read from the store, and the line of text a challenge reads as. The fixture makes its own Prefs
 * the current store, and each Start() builds a new manager over it. Calling Start() twice in one
 * test therefore plays a restart, where the second manager sees whatever was written to prefs in
 * between. Store values have to be set before the Start() that should read them. The text cases at
 * the end build Challenge values directly and need neither engine nor store.
 */
#include "game/progress/ChallengeManager.h"

#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class ChallengeManagerTest : public ::testing::Test {
protected:
    void SetUp() override { eng::Prefs::SetCurrent(&prefs); }
    // The store is a member of the fixture and dies with it, so a pointer left current would
    // dangle.
    void TearDown() override { eng::Prefs::SetCurrent(nullptr); }

    /// A manager on a fresh object, initialised as the in-game display does.
    ChallengeManager& Start() {
        eng::SceneObject& object = engine.CreateObject("Display");
        ChallengeManager* manager = object.AddComponent<ChallengeManager>();
        task = object.AddComponent<eng::Text>();
        // Set before Init(), which already writes the current challenge's text into this label.
        manager->challengeTaskText = task;
        manager->Init();
        return *manager;
    }

    // Declared before the engine, so it is destroyed after the engine and the components in it.
    eng::Prefs prefs;
    eng::Engine engine;
    eng::Text* task = nullptr;
};

TEST_F(ChallengeManagerTest, TheSequenceIsTheSameOnEveryStartAndGrowsWithinEachPreset) {
    const std::vector<Challenge> first = Start().challenges;
    ChallengeManager& again = Start();
    ASSERT_EQ(first.size(), 128u);
    ASSERT_EQ(again.challenges.size(), 128u);
    // The saved place is an index into this sequence. If the sequence differed between starts, a
    // stored 37 would mean another challenge after a restart.
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].type, again.challenges[i].type) << i;
        EXPECT_EQ(first[i].timeFrame, again.challenges[i].timeFrame) << i;
        EXPECT_EQ(first[i].targetAmount, again.challenges[i].targetAmount) << i;
    }

    // Every preset is drawn, none beyond its end value, and along the sequence its targets only grow.
    ASSERT_EQ(again.allPresets.size(), 5u);
    // Type and time frame together pick out one preset. The reference points into
    // again.allPresets, so its address can serve as a map key below. The fallback needs a
    // non-empty list, which the size check above ensures.
    const auto presetOf = [&](const Challenge& c) -> const ChallengePreset& {
        for (const ChallengePreset& p : again.allPresets)
            if (p.type == c.type && p.timeFrame == c.timeFrame) return p;
        ADD_FAILURE() << "no preset for a challenge";
        return again.allPresets.front();
    };
    // Index 0 is the start of the curve, where nothing is added to the start value yet.
    EXPECT_EQ(first[0].targetAmount, presetOf(first[0]).startValue);
    std::map<const ChallengePreset*, int> last;
    for (const Challenge& c : first) {
        const ChallengePreset& p = presetOf(c);
        EXPECT_GE(c.targetAmount, p.startValue);
        EXPECT_LE(c.targetAmount, p.endValue);
        // A preset's first appearance has no earlier target to compare with. Equal targets pass,
        // since truncation can give two nearby places the same number.
        if (last.contains(&p)) EXPECT_GE(c.targetAmount, last[&p]);
        last[&p] = c.targetAmount;
        EXPECT_EQ(c.amount(), 0);
    }
    EXPECT_EQ(last.size(), 5u);
}

TEST_F(ChallengeManagerTest, TheTargetFormulaTruncatesAlongItsCurve) {
    ChallengeManager& manager = Start();
    // Only one-run backflips (1 to 8, exponent 1) and total kills (2 to 100, exponent 3).
    manager.oneRunPresets = {{ChallengeType::Backflip, ChallengeTimeFrame::None, 1, 8, 1.0f, 10}};
    // The time frame in the braces is None, yet the challenges come out as OneRun: it is set by
    // the list a preset stands in. The last number is the weight of the draw.
    manager.totalRunPresets = {{ChallengeType::KillEnemy, ChallengeTimeFrame::None, 2, 100, 3.0f, 0}};
    // Init() has already built a sequence from the former lists, so both steps must run again,
    // presets first.
    manager.PrepareChallengePresets();
    manager.GenerateChallenges();
    // Index 64 gives 4.5 and index 127 gives 7.95. Rounding would turn them into 5 and 8, so these
    // values tell truncation from rounding.
    EXPECT_EQ(manager.challenges[0].targetAmount, 1);
    EXPECT_EQ(manager.challenges[64].targetAmount, 4);  // 1 + 7 * 0.5
    EXPECT_EQ(manager.challenges[127].targetAmount, 7); // 1 + 7 * 127/128 = 7.95
    for (const Challenge& c : manager.challenges)
        EXPECT_EQ(c.timeFrame, ChallengeTimeFrame::OneRun); // a weight of 0 is never drawn
}

TEST_F(ChallengeManagerTest, ThePlaceAndTheTotalsComeFromTheStoreAndSurviveARestart) {
    ChallengeManager& fresh = Start();
    EXPECT_EQ(fresh.currentChallengeID, 0);
    for (const Challenge& record : fresh.challengesData)
        EXPECT_EQ(record.amount(), 0);
    EXPECT_EQ(task->text, fresh.challenges[0].ToPrettyText());

    prefs.SetInt("currentChallengeID", 37);
    prefs.SetInt("challenge_killenemy_total", 12);
    prefs.SetInt("challenge_backflip_total", 3);
    prefs.SetInt("challenge_backflip_onerun", 9); // one-run progress is never kept
    ChallengeManager& restarted = Start();
    EXPECT_EQ(restarted.currentChallengeID, 37);
    // Compares addresses: the current challenge is the element of the sequence itself, not a copy.
    EXPECT_EQ(restarted.GetCurrentChallenge(), &restarted.challenges[37]);
    EXPECT_EQ(task->text, restarted.challenges[37].ToPrettyText());
    // Collected by key, so the order of the records does not matter, while a missing or an extra
    // key still fails.
    std::map<std::string, int> amounts;
    for (const Challenge& record : restarted.challengesData)
        amounts[record.Key()] = record.amount();
    EXPECT_EQ(amounts, (std::map<std::string, int>{{"challenge_backflip_onerun", 0},
                                                   {"challenge_airtime_onerun", 0},
                                                   {"challenge_backflip_total", 3},
                                                   {"challenge_airtime_total", 0},
                                                   {"challenge_killenemy_total", 12}}));
    // The progress record is a separate object from the challenge at index 37 and is matched to it
    // by type and time frame.
    const Challenge* data = restarted.GetCurrentChallengeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->type, restarted.challenges[37].type);
    EXPECT_EQ(data->timeFrame, restarted.challenges[37].timeFrame);

    // A damaged store cannot send the display past the sequence.
    prefs.SetInt("currentChallengeID", 500);
    // Clamped to the ends of the sequence: 500 becomes 127, the last of 128 indices, and -3
    // becomes 0.
    EXPECT_EQ(Start().currentChallengeID, 127);
    prefs.SetInt("currentChallengeID", -3);
    EXPECT_EQ(Start().currentChallengeID, 0);
}

TEST(ChallengeText, EachKindReadsAsOneLine) {
    struct Case {
        ChallengeType type;
        ChallengeTimeFrame frame;
        int amount, target;
        const char* text;
    };
    // The type picks the body and the time frame picks the ending, independently: an unknown type
    // still gets its ending, and None adds no ending.
    for (const Case& c : {
             Case{ChallengeType::Backflip, ChallengeTimeFrame::OneRun, 2, 5, "Do 2/5 backflips in one run"},
             Case{ChallengeType::KillEnemy, ChallengeTimeFrame::Total, 12, 40, "Kill 12/40 enemies total"},
             Case{ChallengeType::AirTime, ChallengeTimeFrame::None, 0, 3, "Do 0/3 air time"},
             Case{ChallengeType::Die, ChallengeTimeFrame::Total, 1, 1, "[unknown challenge] total"},
             Case{ChallengeType::Frontflip, ChallengeTimeFrame::OneRun, 1, 1, "[unknown challenge] in one run"},
         }) {
        Challenge challenge{c.type, c.frame, c.target};
        // The braces set the target but not the amount, which starts at 0.
        challenge.SetValue(c.amount);
        EXPECT_EQ(challenge.ToPrettyText(), c.text);
    }
}

} // namespace
