/*
 * Plays the stunt shop with simulated drags and taps, then checks the stored preferences as well
 * as what the shop shows. A case fills the preferences first, because Open() loads the menu and
 * reads the shop from them. A gesture follows, a dialog may be answered, and the outcome is read
 * back through Cells(), money() and Button(). The table-driven case tears the menu down after
 * every row, so that rows share the preferences object but none of its contents.
 */
#include "game/outfit/StuntShopManager.h"

#include "game/outfit/ShopStuntButton.h"
#include "game/outfit/ShopStuntInventoryCell.h"
#include "tests/game/outfit/MenuScreensFixture.h"

#include <array>
#include <functional>

namespace {

/// The menu's stunt shop opened over a store the case prepares, played with a finger.
class StuntShopDragTest : public outfittest::MenuScreensFixture {
protected:
    // Preferences must be filled before this call, since the shop takes its loadout from them
    // while loading. The shop pointer is valid only until the hub is destroyed, so a case that
    // destroys it has to call Open() again.
    void Open() {
        Load();
        hub->ActivateStuntShopManager(true);
        Frames(30);
        shop = hub->stuntShopManager.Get();
        ASSERT_NE(shop, nullptr);
    }
    // Reads the stored keys and not the shop's cells, so a match shows that the change was saved.
    // A key that was never written reads as "none", the same as a cell that was emptied.
    std::array<std::string, 4> Cells() const {
        std::array<std::string, 4> out;
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = prefs.GetString("cell_" + std::to_string(i), "none");
        return out;
    }
    ShopStuntButton& Button(const std::string& stunt) const { return *shop->GetStuntButton(stunt); }
    // Position alone is not enough: a button counts as home only when its drag state is back to
    // none as well. The half-unit tolerance means it need not land exactly.
    bool AtHome(const std::string& stunt) const {
        const ShopStuntButton& b = Button(stunt);
        return b.dragState == StuntDragState::none && (b.position() - b.startAnchoredPosition).Length() < 0.5f;
    }
    // An unwritten balance reads as 1000, which is why rows starting from a wiped store expect
    // 1000, or 250 after a purchase for 750.
    int money() const { return prefs.GetInt("money", 1000); }

    StuntShopManager* shop = nullptr;
};

TEST_F(StuntShopDragTest, AFreshInstallOwnsFlipAndStretchInTheTwoOpenCells) {
    Open();
    EXPECT_EQ(Cells(), (std::array<std::string, 4>{"stunt_flip_0", "stunt_stretch_0", "none", "none"}));
    const bool blocked[] = {false, false, true, true};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(shop->stuntCells[i]->isBlocked, blocked[i]) << i;
    for (const char* owned : {"stunt_flip_0", "stunt_stretch_0"}) {
        EXPECT_EQ(Button(owned).dragState, StuntDragState::seted_to_cell);
        EXPECT_EQ(Button(owned).buttonState, StuntButtonState::unlocked);
    }
    // The badge shows only on locked stunts the coins cover.
    EXPECT_TRUE(Button("stunt_star_0").notificationImage->sceneObject().activeSelf());     // 750
    // Price and balance are both 1000 here, so this pins the boundary: an exact match counts as
    // covered.
    EXPECT_TRUE(Button("stunt_half_0").notificationImage->sceneObject().activeSelf());     // 1000
    EXPECT_FALSE(Button("stunt_rock_0").notificationImage->sceneObject().activeSelf());    // 2000
    EXPECT_FALSE(Button("stunt_flip_0").notificationImage->sceneObject().activeSelf());    // owned
    EXPECT_EQ(Button("stunt_rock_0").buttonState, StuntButtonState::locked);
}

TEST_F(StuntShopDragTest, EachDropEndsWhereTheShopSays) {
    using Cells4 = std::array<std::string, 4>;
    struct Case {
        const char* what;
        // May be empty: a nullptr in the table gives an empty std::function, which the loop tests
        // before calling.
        std::function<void(eng::Prefs&)> before;
        const char* from;
        const char* to; // "" drops on empty screen
        int answer;     // -1 no window, 0 "No", 1 "Yes"
        Cells4 cells;
        int money;
        const char* owned; // a stunt that must be owned afterwards, if any
        const char* home;  // a stunt whose button must be back on the shelf, if any
    };
    // Builds a setup step that marks a stunt as bought. The inner lambda copies the pointer, which
    // is fine because it points at a string literal that outlives the table.
    const auto own = [](const char* stunt) { return [stunt](eng::Prefs& p) { p.SetInt(std::string("purchase_") + stunt, 1); }; };
    // Cell 2 is blocked on a fresh store, so the row that moves a stunt there has to unlock it
    // beforehand.
    const auto openCell2 = [](eng::Prefs& p) { p.SetString("cell_slot_2", "unlocked"); };
    // Rows without their own loadout start from flip in cell 0 and stretch in cell 1. Buying the
    // star for cell 1 thus leaves 1000 - 750 = 250 coins, puts the star in cell 1 and sends
    // stretch back to the shelf.
    const Case cases[] = {
        {"an owned stunt onto a taken cell sends the other home, buying nothing", own("stunt_half_0"),
         "ShelfStunt_stunt_half_0", "LoadoutCell0", -1, {"stunt_half_0", "stunt_stretch_0", "none", "none"}, 1000,
         "stunt_half_0", "stunt_flip_0"},
        {"the Star declined goes home", nullptr, "ShelfStunt_stunt_star_0", "LoadoutCell1", 0,
         {"stunt_flip_0", "stunt_stretch_0", "none", "none"}, 1000, nullptr, "stunt_star_0"},
        {"the Star bought stays in the cell", nullptr, "ShelfStunt_stunt_star_0", "LoadoutCell1", 1,
         {"stunt_flip_0", "stunt_star_0", "none", "none"}, 250, "stunt_star_0", "stunt_stretch_0"},
        {"on the buy area a stunt is only bought", nullptr, "ShelfStunt_stunt_star_0", "BuyArea", 1,
         {"stunt_flip_0", "stunt_stretch_0", "none", "none"}, 250, "stunt_star_0", "stunt_star_0"},
        {"an unaffordable stunt does not lift", nullptr, "ShelfStunt_stunt_rock_0", "LoadoutCell1", -1,
         {"stunt_flip_0", "stunt_stretch_0", "none", "none"}, 1000, nullptr, "stunt_rock_0"},
        {"dropped on nothing a stunt goes home", nullptr, "ShelfStunt_stunt_star_0", "", -1,
         {"stunt_flip_0", "stunt_stretch_0", "none", "none"}, 1000, nullptr, "stunt_star_0"},
        {"cell 0 onto the empty cell 2 moves it", openCell2, "LoadoutCell0", "LoadoutCell2", -1,
         {"none", "stunt_stretch_0", "stunt_flip_0", "none"}, 1000, "stunt_flip_0", nullptr},
        {"cell 0 onto cell 1 swaps them", nullptr, "LoadoutCell0", "LoadoutCell1", -1,
         {"stunt_stretch_0", "stunt_flip_0", "none", "none"}, 1000, "stunt_flip_0", nullptr},
        {"onto the drag-back area it leaves the loadout and stays owned", nullptr, "LoadoutCell0", "DragBackArea", -1,
         {"none", "stunt_stretch_0", "none", "none"}, 1000, "stunt_flip_0", "stunt_flip_0"},
        {"out of a cell onto nothing it goes back in", nullptr, "LoadoutCell1", "", -1,
         {"stunt_flip_0", "stunt_stretch_0", "none", "none"}, 1000, "stunt_stretch_0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Wiping the store also removes the first-run flag, so the starting loadout is written
        // anew for each row. The row's own setup has to come after this, or it would be erased,
        // and before Open(), or it would not be loaded.
        prefs.DeleteAll();
        if (c.before) c.before(prefs);
        Open();
        Drag(c.from, c.to, {1300, 1000});
        // A row with -1 expects no window, so there is nothing to answer.
        if (c.answer >= 0) {
            EXPECT_NE(DialogText().find("stunt for"), std::string::npos) << DialogText();
            Answer(c.answer == 1);
        }
        EXPECT_EQ(Cells(), c.cells);
        EXPECT_EQ(money(), c.money);
        if (c.owned) EXPECT_EQ(prefs.GetInt(std::string("purchase_") + c.owned), 1);
        if (c.home) EXPECT_TRUE(AtHome(c.home)) << c.home;
        // Every stunt in a cell sits in it, and the drag is over.
        for (size_t i = 0; i < 4; ++i)
            if (c.cells[i] != "none") {
                EXPECT_EQ(Button(c.cells[i]).dragState, StuntDragState::seted_to_cell) << c.cells[i];
                // The stored name and the state could be right while the button is drawn
                // elsewhere, so its distance to the cell is checked too.
                EXPECT_LT((Button(c.cells[i]).position() - shop->stuntCells[i]->CellPosition()).Length(), 0.5f);
            }
        EXPECT_FALSE(shop->dragedStuntButton);
        EXPECT_FALSE(shop->hoveredStuntCell);
        // The next row must get a menu built from its own store, so this one is removed and a
        // frame is run before the loop goes on.
        engine.Destroy(hub->sceneObject());
        Frames(1);
    }
}

TEST_F(StuntShopDragTest, ALockedCellIsOfferedAndOpensForGoodWhenBought) {
    // 600 coins cover the slot at 500 and leave 100, which is too little for the next one at 1500.
    prefs.SetInt("money", 600);
    Open();
    Tap("LoadoutCell2");
    // Cells count from 0 in code and in the stored keys, but from 1 in the dialog: cell 2 is slot
    // #3.
    EXPECT_EQ(DialogText(), "Do you want to purchase stunt slot #3 for 500$ ?");
    Answer(true);
    EXPECT_EQ(prefs.GetString("cell_slot_2"), "unlocked");
    EXPECT_EQ(money(), 100);
    EXPECT_FALSE(shop->stuntCells[2]->isBlocked);
    EXPECT_FALSE(shop->stuntCells[2]->blockedGroup->activeSelf());

    Tap("LoadoutCell3"); // 1500: too dear
    EXPECT_EQ(DialogText(), "Don't have enough money!");
    Tap("SingleButtonGroup/Button0");
    // The fallback is "locked", so this holds whether the refused purchase left the key absent or
    // stored as locked.
    EXPECT_EQ(prefs.GetString("cell_slot_3", "locked"), "locked");
    EXPECT_EQ(money(), 100);
}

} // namespace
