/*
 * Tests the menu at three levels: the grid arithmetic and money text on their own, the whole menu
 * scene, and a grid built from its template in an empty engine. The scene tests keep progress in
 * the preferences, which survive a second Start within a test, so loading the menu again shows
 * what it remembers. Start also replaces the functions that open pages with a recorder, so the
 * addresses can be compared and no page opens.
 */
#include "game/ui/MenuCanvas.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameData.h"
#include "game/core/GameEvents.h"
#include "game/ui/MenuLevelButton.h"
#include "game/ui/MenuLevelButtonsGroup.h"
#include "tests/game/ui/MenuSceneFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The centre is x = rightOffset + column * (width + gap) + width / 2, and y the same downwards
// from topOffset, negated. Index 7 with five per row is column 2 of row 1: 20 + 2 * 110 + 50 = 290
// and -(10 + 100 + 40) = -150. Despite its name, rightOffset is the margin to the left of the
// first column.
TEST(MenuGrid, ButtonsFillRowsLeftToRightFromTheTop) {
    MenuButtonSortingGroup group;
    group.rawLength = 5;
    group.topOffset = 10;
    group.rightOffset = 20;
    group.buttonWidth = 100;
    group.buttonHeight = 80;
    group.gapWidth = 10;
    group.gapHeight = 20;
    struct Case {
        int index;
        eng::Vec2 centre;
    };
    for (const Case& c : {Case{0, {70, -50}}, Case{4, {510, -50}}, Case{5, {70, -150}}, Case{7, {290, -150}}}) {
        EXPECT_EQ(group.SortedPosition(c.index).x, c.centre.x) << c.index;
        EXPECT_EQ(group.SortedPosition(c.index).y, c.centre.y) << c.index;
    }
}

// Grouping begins at four digits, and the minus sign goes before the dollar sign.
TEST(MenuMoney, DollarsWithThousandsSeparators) {
    for (const auto& [amount, text] : std::vector<std::pair<long long, std::string>>{
             {5000, "$5,000"}, {0, "$0"}, {999, "$999"}, {1234567, "$1,234,567"}, {-1500, "-$1,500"}})
        EXPECT_EQ(MenuCanvas::MoneyStr(amount), text);
}

/// The menu scene itself, its addresses opened by a recorder.
class MenuCanvasTest : public menutest::MenuSceneFixture {
protected:
    // Loads the scene and picks up its new MenuCanvas. Calling it again in the same test acts as a
    // return to the menu: the old `menu` pointer is replaced, while `opened` and the preferences
    // carry over.
    void Start(const std::string& scene = "menu") {
        ASSERT_TRUE(engine.LoadSceneNow(scene));
        Frames(2);
        menu = engine.FindComponent<MenuCanvas>();
        ASSERT_NE(menu, nullptr);
        menu->openAddress = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        // The copy captures the same `this`, so both kinds of page are recorded in one list, in
        // the order they are opened.
        menu->openStorePage = menu->openAddress;
    }
    // `i` counts from 0, like levelID. The grid's list holds the layout rectangles, and the level
    // button is a component on the same object.
    MenuLevelButton& Level(MenuLevelButtonsGroup& grid, size_t i) {
        return *grid.group.buttons[i]->sceneObject().GetComponent<MenuLevelButton>();
    }

    MenuCanvas* menu = nullptr;
    std::vector<std::string> opened;
};

TEST_F(MenuCanvasTest, AFreshInstallOpensTheFirstLevelOfEachKindAndColoursTheGrid) {
    Start();
    MenuLevelButtonsGroup& parkour = *menu->parkourButtonsGroup;
    ASSERT_EQ(parkour.group.buttons.size(), 20u);
    ASSERT_EQ(menu->killerButtonsGroup->group.buttons.size(), 30u);
    // Stored values are 1 for open and 2 for completed; a level with no entry is locked, as levels
    // 1 and 4 are here.
    prefs.SetInt("parkour_level_2", 2);
    prefs.SetInt("parkour_level_3", 7); // a value the game never writes
    // Set by hand because an unknown stored value leaves the button's state as it was: level 3 is
    // expected to stay unlocked, not fall back to locked.
    Level(parkour, 3).SetState(MenuLevelButtonState::unlocked);
    // Showing the group reads the preferences again and recolours the buttons, so the values have
    // to be written first.
    menu->ActivateParkourLevelsGroup(true);
    EXPECT_EQ(prefs.GetInt("parkour_level_0"), 1);
    EXPECT_EQ(prefs.GetInt("killer_level_0"), 1);
    const MenuLevelButtonState expected[] = {MenuLevelButtonState::unlocked, MenuLevelButtonState::locked,
                                             MenuLevelButtonState::completed, MenuLevelButtonState::unlocked,
                                             MenuLevelButtonState::locked};
    for (size_t i = 0; i < 5; ++i) {
        const MenuLevelButton& b = Level(parkour, i);
        EXPECT_EQ(b.state, expected[i]) << i;
        EXPECT_EQ(b.lockedGroup->activeSelf(), expected[i] == MenuLevelButtonState::locked) << i;
        EXPECT_EQ(b.completedGroup[0]->activeSelf(), expected[i] == MenuLevelButtonState::completed) << i;
        EXPECT_EQ(b.levelIDText->text, std::to_string(i + 1));
        EXPECT_EQ(b.levelID, int(i));
        EXPECT_EQ(b.levelType, 0);
    }
}

TEST_F(MenuCanvasTest, OnlyAnOpenLevelStartsAndTheSceneChangesThroughTheOverlay) {
    Start();
    // The first argument is the level, the second the kind: 0 for parkour, 1 for killer.
    MenuCanvas::HandleButtonClick(1, 0); // locked
    MenuCanvas::HandleButtonClick(0, 2); // no such kind
    // Long enough for a wrongly accepted click to finish its scene change, which does not happen
    // at once.
    Frames(60);
    EXPECT_EQ(engine.activeSceneName(), "menu");
    prefs.SetInt("killer_level_0", 1);
    MenuCanvas::HandleButtonClick(0, 1);
    Frames(60);
    EXPECT_EQ(engine.activeSceneName(), "Killer_0");
}

TEST_F(MenuCanvasTest, TheVideoPrizeIsPaidOnceAndThePromotionHasOneListener) {
    Start();
    EXPECT_EQ(menu->youtubePrizeText->text, "$5,000");
    EXPECT_TRUE(menu->youtubeSubPrize->sceneObject().activeSelf());
    menu->OpenYoutube();
    // The page opens both times but the prize is paid once: 1000 + 5000 = 6000, where a second
    // payment would give 11000.
    menu->OpenYoutube();
    EXPECT_EQ(GameData::instance()->money(), 6000);
    EXPECT_EQ(prefs.GetInt("didPressYouTube"), 1);
    EXPECT_FALSE(menu->youtubeSubPrize->sceneObject().activeSelf());
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "https://flipfall.example/videos");
    EXPECT_EQ(menu->promoteButton->onClick.listenerCount(), 1);

    // The menu again: the badge stays hidden and the banner still has one listener.
    Start();
    EXPECT_FALSE(menu->youtubeSubPrize->sceneObject().activeSelf());
    EXPECT_EQ(menu->promoteButton->onClick.listenerCount(), 1);
    opened.clear();
    // A second listener would open the page twice and leave two entries in the list.
    menu->promoteButton->Press();
    EXPECT_EQ(opened, std::vector<std::string>{"https://flipfall.example/store/next-game"});
}

TEST_F(MenuCanvasTest, ANewPlayerIsAskedToAcceptThePrivacyPolicyOnce) {
    Start();
    EXPECT_TRUE(menu->privacyPolicyGroup->activeSelf());
    EXPECT_TRUE(menu->spawnClickGroup->activeSelf());
    menu->OnAcceptPrivacyClick();
    Frames(30);
    EXPECT_EQ(prefs.GetInt("privacy_policy"), 1);
    EXPECT_FALSE(menu->privacyPolicyGroup->activeSelf());
    // Only the stored answer can keep the question hidden now, since the scene and its groups are
    // new.
    Start();
    EXPECT_FALSE(menu->privacyPolicyGroup->activeSelf());
}

TEST(MenuGridBuilding, CreateButtonsMakesOneButtonPerLevelFromTheTemplate) {
    eng::Engine engine;
    eng::SceneObject& o = engine.CreateObject("Grid");
    auto& grid = *o.AddComponent<MenuLevelButtonsGroup>();
    grid.contentRoot = &engine.CreateObject("Content", &o);
    grid.buttonTemplate = "UI/MenuLevelButton";
    grid.buttonsCount = 7;
    grid.levelType = 1;
    grid.group.rawLength = 5;
    grid.group.buttonWidth = 100;
    grid.group.buttonHeight = 80;
    for (int pass = 0; pass < 2; ++pass) { // building again replaces the buttons
        grid.CreateButtons();
        // The children are counted after a frame of zero length. On the second pass a count of 14
        // would mean that the first seven buttons were still there.
        engine.RunFrame(0.0f);
        ASSERT_EQ(grid.group.buttons.size(), 7u);
        EXPECT_EQ(grid.contentRoot->transform().childCount(), 7);
        const MenuLevelButton& last = *grid.group.buttons[6]->sceneObject().GetComponent<MenuLevelButton>();
        EXPECT_EQ(last.levelID, 6);
        EXPECT_EQ(last.levelType, 1);
        EXPECT_EQ(last.manager.Get(), &grid);
        EXPECT_EQ(last.levelIDText->text, "7");
        // Index 6 is column 1 of row 1. With the offsets and gaps at 0 that gives 100 + 50 = 150
        // and -(80 + 40) = -120.
        EXPECT_EQ(grid.group.buttons[6]->anchoredPosition().x, 150.0f);
        EXPECT_EQ(grid.group.buttons[6]->anchoredPosition().y, -120.0f);
    }
}

} // namespace
