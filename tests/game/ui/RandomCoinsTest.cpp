/*
 * Drives the coin roulette by stepping an engine frame by frame and reading back its labels,
 * colours and the player's money. The digits that the three slots stop on are read as one number,
 * first slot as the hundreds, and twice that number is paid into GameData and written to the
 * result line. Tests that need a known reward replace the drawFixedDigit hook, and the others seed
 * the shared random generator. GetCoinsValue starts a round, and the pay can be checked only after
 * RunToEnd has seen the spinning stop.
 */
#include "game/ui/RandomCoins.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameData.h"
#include "game/core/GameEvents.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/InGameCanvasController.h"

#include <deque>
#include <gtest/gtest.h>

namespace {

/// A reward panel of three digit slots and a result line, built in code.
class RandomCoinsTest : public ::testing::Test {
protected:
    static constexpr float kDt = 0.02f; // s per frame: one spin per frame

    void SetUp() override {
        eng::Prefs::SetCurrent(&prefs);
        GameEvents::UnregisterAllEvents();
        eng::RenderSystem::Of(engine).SetHeadless(1920, 1080);
        eng::SceneObject& panel = engine.CreateObject("CoinsReward");
        coins = panel.AddComponent<RandomCoins>();
        // The order of insertion is the order of the digits: index 0 is the hundreds, so 3, 0, 7
        // reads as 307.
        for (int i = 0; i < 3; ++i) {
            eng::Text* slot =
                engine.CreateObject("Slot" + std::to_string(i), &panel).AddComponent<eng::Text>();
            slot->text = "?";
            coins->randomSlots.emplace_back(slot);
        }
        // The leftover text lets a test see that a new round clears the line.
        coins->totalRewardText = engine.CreateObject("Total", &panel).AddComponent<eng::Text>();
        coins->totalRewardText->text = "old";
    }
    // Runs while prefs still exists, so no later code is left with a current store that points
    // into a destroyed fixture.
    void TearDown() override {
        GameEvents::UnregisterAllEvents();
        eng::Prefs::SetCurrent(nullptr);
    }
    /// Runs the roulette to its end; false when it does not end in 20 s.
    bool RunToEnd() {
        // At 0.02 s a frame this is a limit of about 1000 frames, which turns a roulette that
        // hangs into a failed assertion instead of an endless test.
        for (int i = 0; i < int(20.0f / kDt) && coins->spinning(); ++i)
            engine.RunFrame(kDt);
        return !coins->spinning();
    }
    eng::Text& slot(int i) const { return *coins->randomSlots[size_t(i)]; }

    // Declared before the engine and therefore destroyed after it, so the store outlives the scene
    // objects.
    eng::Prefs prefs;
    eng::Engine engine;
    RandomCoins* coins = nullptr;
};

TEST_F(RandomCoinsTest, FixedDigitsThreeZeroSevenPay614) {
    std::deque<int> script{3, 0, 7};
    std::vector<std::pair<int, int>> asked;
    // Stands in for the random draw: it notes the range it was asked for and answers with the next
    // scripted digit. The list of ranges at the end also proves that there is one draw per slot.
    coins->drawFixedDigit = [&](int minDigit, int maxDigit) {
        asked.emplace_back(minDigit, maxDigit);
        const int d = script.front();
        script.pop_front();
        return d;
    };
    // A known start makes the pay exact: 307 doubled is 614, and 1000 + 614 = 1614.
    GameData::instance()->money(1000);
    coins->GetCoinsValue();
    // No frame has run yet, so the clearing and the colour reset must happen inside GetCoinsValue
    // itself.
    EXPECT_TRUE(coins->totalRewardText->text.empty());
    EXPECT_EQ(slot(0).color, coins->notSetColor);

    engine.RunFrame(kDt);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(coins->totalRewardText->text, "+614$");
    EXPECT_EQ(GameData::instance()->money(), 1614);
    EXPECT_EQ(slot(0).text, "3");
    EXPECT_EQ(slot(1).text, "0");
    EXPECT_EQ(slot(2).text, "7");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(slot(i).color, coins->setColor) << i;
    // The first slot never stops at 0; the others may.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 9}, {0, 9}, {0, 9}}));
}

TEST_F(RandomCoinsTest, SlotsStopOneAfterTheOtherMostSignificantFirst) {
    coins->drawFixedDigit = [](int, int) { return 5; };
    coins->GetCoinsValue();
    std::vector<int> fixedOrder;
    // A slot is entered on the first frame that shows it in setColor, and the search keeps it from
    // being entered again on later frames.
    while (coins->spinning() && fixedOrder.size() < 3) {
        engine.RunFrame(kDt);
        for (int i = 0; i < 3; ++i)
            if (slot(i).color == coins->setColor &&
                std::find(fixedOrder.begin(), fixedOrder.end(), i) == fixedOrder.end())
                fixedOrder.push_back(i);
    }
    EXPECT_EQ(fixedOrder, (std::vector<int>{0, 1, 2}));
    // 0.5 s of wait and 80 spins of at least one frame each per slot before the last stop.
    EXPECT_GE(engine.time().time(), 0.5 + 3 * 80 * 0.016);
    // The loop above ends as soon as the third slot is fixed, which may be before the pay, so the
    // round is run out first. Three fives give 555, doubled 1110.
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(coins->totalRewardText->text, "+1110$");
}

TEST_F(RandomCoinsTest, TheSharedRandomGivesAnEvenRewardInRangeAndRepeatsForASeed) {
    std::vector<int> rewards;
    // Seed 1 comes first and last with another seed between, so equal rewards in rounds one and
    // three cannot come from a state left over by the round before.
    for (const uint64_t seed : {1u, 7u, 1u}) {
        eng::Random::Global().Seed(seed);
        // Money adds up over the three rounds, so each reward is measured as a difference.
        const int before = GameData::instance()->money();
        coins->GetCoinsValue();
        ASSERT_TRUE(RunToEnd());
        const int reward = GameData::instance()->money() - before;
        // Doubling makes each reward even, and the digits 100 to 999 bound it to 200 up to 1998.
        EXPECT_EQ(reward % 2, 0);
        EXPECT_GE(reward, 200);
        EXPECT_LE(reward, 1998);
        EXPECT_EQ(coins->totalRewardText->text, "+" + std::to_string(reward) + "$");
        rewards.push_back(reward);
    }
    EXPECT_EQ(rewards[0], rewards[2]);
}

TEST_F(RandomCoinsTest, ThePayRefreshesTheInGameMoneyText) {
    // Created under construction so that gameType is set before FinishConstruction completes the
    // object.
    eng::SceneObject& o = engine.CreateObjectUnderConstruction("Controller");
    o.AddComponent<GameControllerBase>()->gameType = GameType::parkour;
    engine.FinishConstruction(o);
    engine.Instantiate(*eng::Resources::Load("UI/CanvasManager"));
    InGameCanvasController* display = CanvasManager::instance->inGameCanvasController.Get();
    ASSERT_NE(display, nullptr);
    engine.RunFrame(kDt);
    // Set with the display already up. The text can read 1200 only if the pay of 200 refreshes it.
    GameData::instance()->money(1000);
    coins->drawFixedDigit = [](int minDigit, int) { return minDigit; }; // 100: pays 200
    coins->GetCoinsValue();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(display->moneyText->text, "1200 $");
}

} // namespace
