/*
 * Instantiates the canvas template over prepared preferences and checks that the stored loadout
 * reaches both the shop's cells and the in-game stunt buttons. Values must be written before
 * Load(), as loading reads them; a later change needs LoadData() to show. One case starts from an
 * empty store and sees the first-run values, the other brings its own loadout.
 */
#include "game/outfit/StuntShopManager.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameEvents.h"
#include "game/outfit/ShopStuntInventoryCell.h"
#include "game/player/InGameStuntButton.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/InGameCanvasController.h"

#include <gtest/gtest.h>
#include <string>

namespace {

/// The level's canvases from their template over a store prepared by the test.
class StuntShopManagerTest : public ::testing::Test {
protected:
    // The game code reaches the store through this global pointer, so it is set before anything is
    // loaded.
    void SetUp() override { eng::Prefs::SetCurrent(&prefs); }
    void TearDown() override {
        // Handlers are registered statically, outside the engine, so they are dropped here before
        // the objects behind them go away with the fixture.
        GameEvents::UnregisterAllEvents();
        eng::Prefs::SetCurrent(nullptr);
    }
    void Load() {
        eng::SceneObject* source = eng::Resources::Load("UI/CanvasManager");
        ASSERT_NE(source, nullptr);
        hub = engine.Instantiate(*source)->GetComponent<CanvasManager>();
        shop = hub->stuntShopManager.Get();
        hud = hub->inGameCanvasController.Get();
        ASSERT_NE(shop, nullptr);
        ASSERT_NE(hud, nullptr);
        ASSERT_EQ(shop->stuntCells.size(), 4u);
        // The cases pair cell i with button i, so there must be at least as many buttons as cells;
        // extra buttons are allowed.
        ASSERT_GE(hud->inGameStuntButtons.size(), shop->stuntCells.size());
    }
    InGameStuntButton& Button(size_t i) const { return *hud->inGameStuntButtons[i]; }
    ShopStuntInventoryCell& Cell(size_t i) const { return *shop->stuntCells[i]; }

    // Declared before the engine and so destroyed after it.
    eng::Prefs prefs;
    eng::Engine engine;
    CanvasManager* hub = nullptr;
    StuntShopManager* shop = nullptr;
    InGameCanvasController* hud = nullptr;
};

TEST_F(StuntShopManagerTest, AFreshInstallHasFlipAndStretchInTheTwoOpenCells) {
    Load();
    EXPECT_EQ(prefs.GetInt("first_stunts_init"), 1);
    EXPECT_EQ(prefs.GetInt("purchase_stunt_flip_0"), 1);
    EXPECT_EQ(prefs.GetInt("purchase_stunt_stretch_0"), 1);
    EXPECT_EQ(prefs.GetString("cell_slot_1"), "unlocked");
    EXPECT_EQ(GameData::GetStunt("stunt_flip_0")->purchaseState, StuntPurchaseState::purchased);

    const char* stunts[] = {"stunt_flip_0", "stunt_stretch_0"};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Cell(i).currentCellStunt, stunts[i]);
        EXPECT_FALSE(Cell(i).isBlocked) << i;
        EXPECT_EQ(Button(i).currentStunt, stunts[i]);
        EXPECT_TRUE(Button(i).buttonIsActivated);
        EXPECT_TRUE(Button(i).sceneObject().activeSelf());
        // Compared with the hub's own lookup, so the case does not depend on a particular sprite
        // name.
        EXPECT_EQ(Button(i).stuntIconImage->sprite, hub->GetStuntIcon(stunts[i]));
    }
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(Cell(i).currentCellStunt, "none");
        EXPECT_TRUE(Cell(i).isBlocked) << i;
        EXPECT_FALSE(Button(i).buttonIsActivated) << i;
        EXPECT_FALSE(Button(i).sceneObject().activeSelf()) << i;
    }
}

TEST_F(StuntShopManagerTest, AStoredLoadoutFillsTheButtonsAndUnknownNamesLeaveCellsEmpty) {
    // Marks the first run as done. Without it, loading would write the starting stunts as it does
    // on an empty store.
    prefs.SetInt("first_stunts_init", 1);
    prefs.SetString("cell_0", "stunt_yoga_0");
    // No stunt has this name, so the cell is expected to load as "none".
    prefs.SetString("cell_1", "stunt_no_such_0");
    prefs.SetString("cell_2", "stunt_star_0");
    prefs.SetString("cell_slot_2", "unlocked");
    Load();
    EXPECT_EQ(prefs.GetInt("purchase_stunt_flip_0"), 0); // the first-run values were not written again
    EXPECT_EQ(Button(0).currentStunt, "stunt_yoga_0");
    EXPECT_TRUE(Button(0).sceneObject().activeSelf());
    EXPECT_EQ(Cell(1).currentCellStunt, "none");
    EXPECT_FALSE(Button(1).sceneObject().activeSelf());
    EXPECT_EQ(Button(1).currentStunt, "none"); // the display takes every cell's stunt, "none" too
    EXPECT_TRUE(Cell(1).isBlocked);            // no "cell_slot_1" stored: locked
    EXPECT_FALSE(Cell(2).isBlocked);
    EXPECT_EQ(Button(2).currentStunt, "stunt_star_0");
    EXPECT_FALSE(Cell(0).isBlocked); // the first cell is always open
    // This case stores no purchase flag for the star, so being equipped follows from the cells and
    // not from ownership.
    EXPECT_TRUE(shop->StuntIsEquiped("stunt_star_0"));
    EXPECT_FALSE(shop->StuntIsEquiped("stunt_flip_0"));

    // Reloading after the loadout changed rebuilds the buttons.
    prefs.SetString("cell_2", "none");
    // The stored value alone does not alter the display. Reading the store again empties cell 2
    // and hides the button that showed the star.
    shop->LoadData();
    EXPECT_FALSE(Button(2).sceneObject().activeSelf());
}

} // namespace
