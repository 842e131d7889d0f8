// The back key on a level's real display: it closes the topmost open panel through the operation of
// that panel's own close button, and with nothing open it opens the in-game menu.

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "game/core/GameData.h"
#include "game/progress/AbilitiesCanvas.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/VoteDialog.h"
#include "tests/game/ui/InGameCanvasFixture.h"

#include <string>

namespace hudtest {
namespace {

class BackKeyTest : public InGameCanvasFixture {
protected:
    void SetUp() override {
        InGameCanvasFixture::SetUp();
        MakeLevel();
        Run(0.5f);
    }
    void Back() {
        input.InjectKeyDown("Escape");
        Frame();
        input.InjectKeyUp("Escape");
        Run(0.5f); // past every fade
    }
    void Press(const std::string& name) {
        eng::SceneObject* element = ui.FindElement(name);
        ASSERT_NE(element, nullptr) << name;
        element->GetComponent<eng::Button>()->Press();
        Run(0.5f);
    }
    bool Open(const eng::SceneObject* panel) const { return panel && panel->activeInHierarchy(); }
    bool MenuOpen() const { return Open(hud->gameMenuRoot.Get()); }
    bool AbilitiesOpen() const { return Open(&hub->abilitiesCanvas->sceneObject()); }
    bool DialogOpen() const { return Open(DialogWindow::instance->canvasRoot.Get()); }
    std::string Coins() const { return hud->moneyText->text; }

    eng::Input& input = eng::Input::Of(engine);
};

TEST_F(BackKeyTest, WithNothingOpenItOpensTheInGameMenuAndThenClosesIt) {
    ASSERT_FALSE(MenuOpen());
    Back();
    EXPECT_TRUE(MenuOpen());
    Back();
    EXPECT_FALSE(MenuOpen());
    Press("AbilitiesButton");
    ASSERT_TRUE(AbilitiesOpen());
    Back();
    EXPECT_FALSE(AbilitiesOpen());
    Back();
    EXPECT_TRUE(MenuOpen()) << "the display answers the back key again once the panels are gone";
    Press("ResumeButton");
    EXPECT_FALSE(MenuOpen());
}

// A purchase on the abilities screen, a dialog over it for the next one the coins do not reach, and
// the back key closing them from the top down; the display shows the balance left after the purchase.
TEST_F(BackKeyTest, ItClosesTheTopmostPanelFirstAndTheAbilitiesScreenRefreshesTheCoins) {
    GameData::instance()->money(1000);
    hud->UpdateMoneyText();
    ASSERT_EQ(Coins(), "1000 $");
    Press("AbilitiesButton");
    ASSERT_TRUE(AbilitiesOpen());
    AbilityProperty* health = hub->abilitiesCanvas->GetAbilityProperty("health");
    ASSERT_NE(health, nullptr);
    const int price = health->prices.at(0);         // the first level
    hub->abilitiesCanvas->ClickProperty(health, 1); // bought at once, as its plus button does
    ASSERT_EQ(GameData::instance()->money(), 1000 - price);
    EXPECT_EQ(Coins(), "1000 $") << "the display behind the screen still shows the old balance";

    GameData::instance()->money(0);
    hub->abilitiesCanvas->ClickProperty(health, 1); // not enough coins: the dialog says so
    Run(0.5f);
    ASSERT_TRUE(DialogOpen());
    Back();
    EXPECT_FALSE(DialogOpen());
    EXPECT_TRUE(AbilitiesOpen()) << "one press closes only the dialog on top";
    GameData::instance()->money(1000 - price);
    Back();
    EXPECT_FALSE(AbilitiesOpen());
    EXPECT_EQ(Coins(), std::to_string(1000 - price) + " $") << "closing the screen refreshes the balance";
    EXPECT_FALSE(MenuOpen());
}

TEST_F(BackKeyTest, TheCloseButtonOfTheAbilitiesScreenRefreshesTheCoinsToo) {
    Press("AbilitiesButton");
    GameData::instance()->money(640);
    eng::Transform* close = hub->abilitiesCanvas->transform().Find("Panel/CloseButton");
    ASSERT_NE(close, nullptr);
    close->sceneObject().GetComponent<eng::Button>()->Press();
    Run(0.5f);
    EXPECT_FALSE(AbilitiesOpen());
    EXPECT_EQ(Coins(), "640 $");
    Back(); // the screen closed by its button hands the key back to the display
    EXPECT_TRUE(MenuOpen());
}

TEST_F(BackKeyTest, ItClosesTheVoteDialog) {
    ASSERT_NE(hub->voteDialog.Get(), nullptr);
    hub->voteDialog->ShowVoteDialog();
    Run(0.5f);
    ASSERT_TRUE(Open(hub->voteDialog->background.Get()));
    Back();
    EXPECT_FALSE(Open(hub->voteDialog->background.Get()));
    EXPECT_FALSE(Open(hub->voteDialog->dialogGraphics.Get()));
    EXPECT_FALSE(MenuOpen());
}

} // namespace
} // namespace hudtest
