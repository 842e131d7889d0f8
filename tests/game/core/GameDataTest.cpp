/*
 * Checks the stored money value, the stunt table and the level lists. The fixture makes its own
 * in-memory Prefs current before a test and withdraws it afterwards, so values written there start
 * fresh for the next test. The stunt table is static and outlives the fixture, so a test that
 * changes it has to put it back.
 */
#include <gtest/gtest.h>

#include "engine/platform/Prefs.h"
#include "game/core/GameData.h"
#include "game/core/SerializedGameData.h"

namespace {

class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override { eng::Prefs::SetCurrent(&prefs); }
    void TearDown() override { eng::Prefs::SetCurrent(nullptr); }
    eng::Prefs prefs; // in memory
    eng::Engine engine;
};

TEST_F(GameDataTest, MoneyDefaultsStoresAndFormats) {
    GameData* data = GameData::instance();
    EXPECT_EQ(data->money(), 1000);
    EXPECT_EQ(data->GetFormatedMoneyText(), "1000 $");
    // The argument replaces the balance rather than adding to it: after 1000, passing -250 gives
    // -250 and not 750, with no clamp at zero.
    data->money(-250);
    EXPECT_EQ(prefs.GetInt("money"), -250);
    EXPECT_EQ(data->money(), -250);
    EXPECT_EQ(data->_money, -250);
}

TEST_F(GameDataTest, StuntTableLookups) {
    const auto& stunts = GameData::GetStuntsInfo();
    ASSERT_EQ(stunts.size(), 19u);
    EXPECT_EQ(GameData::GetStunt("stunt_yoga_0"), &stunts[17]);
    EXPECT_EQ(GameData::GetStunt(""), &stunts[18]);
    // Names match by exact case, and a miss gives nullptr.
    EXPECT_EQ(GameData::GetStunt("stunt_Yoga_0"), nullptr);
    EXPECT_EQ(GameData::GetStunt("stunt_stunned_0")->price, 150000);
    EXPECT_EQ(GameData::GetStunt("stunt_stunned_0")->description, "Super destructive stunt! Really dangerous!!!");
    GameData::GetStunt("stunt_flip_0")->purchaseState = StuntPurchaseState::purchased; // shared in place
    EXPECT_EQ(GameData::GetStuntsInfo()[0].purchaseState, StuntPurchaseState::purchased);
    // Undone through the same shared entry, because SetUp does not reset the table.
    GameData::GetStuntsInfo()[0].purchaseState = StuntPurchaseState::none;
}

TEST_F(GameDataTest, LevelListsFromTheShippedTemplate) {
    SerializedGameData* levels = SerializedGameData::instance();
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(SerializedGameData::instance(), levels);
    EXPECT_TRUE(levels->sceneObject().survivesSceneLoads());
    ASSERT_EQ(levels->parkourLevelsData.size(), 20u);
    ASSERT_EQ(levels->killerLevelsData.size(), 30u);
    for (int type : {0, 1}) {
        const auto& list = type == 0 ? levels->parkourLevelsData : levels->killerLevelsData;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].id, int(i));
            EXPECT_EQ(list[i].type, type);
            EXPECT_GT(list[i].firstReward, list[i].susequentReward);
            if (i > 0) {
                EXPECT_GT(list[i].firstReward, list[i - 1].firstReward);
            }
        }
    }
    EXPECT_EQ(levels->GetLevelData(1, 12), levels->killerLevelsData[12]);
    // An id past the end or an unknown type gives a default LevelData instead of indexing out of
    // range.
    EXPECT_EQ(levels->GetLevelData(0, 99), LevelData{});
    EXPECT_EQ(levels->GetLevelData(5, 1), LevelData{});
    EXPECT_EQ(SerializedGameData::GetParkourFormat(7), "parkour_level_7");
    EXPECT_EQ(SerializedGameData::GetKillerFormat(12), "killer_level_12");

    // A stored 2 becomes 1 below, so unlocking overwrites existing values too.
    prefs.SetInt("parkour_level_3", 2);
    levels->UnlockAllLevels();
    EXPECT_EQ(prefs.GetInt("parkour_level_3"), 1);
    EXPECT_EQ(prefs.GetInt("killer_level_29"), 1);
}

} // namespace
