/*
 * Checks the display as its template builds it: that controls can be found by name, are large
 * enough and uncovered, that the top bar fits several screen shapes, that the hub's references are
 * set, and when the abilities screen may open. Two lookups work together here. Below follows a
 * path from the display's root and also reaches hidden objects, so it is used to show them;
 * ui.FindElement takes a bare name and finds only what is shown, as a level's input script would.
 */
#include "engine/ui/Button.h"
#include "game/progress/AbilitiesCanvas.h"
#include "game/core/GameData.h"
#include "game/player/CustomButton.h"
#include "game/stickman/StuntIcons.h"
#include "engine/render/RenderSystem.h"
#include "game/ui/SceneTransitionCanvas.h"
#include "tests/game/ui/InGameCanvasFixture.h"

#include <string>
#include <vector>

namespace hudtest {
namespace {

class InGameCanvasLayoutTest : public InGameCanvasFixture {
protected:
    // `path` is relative to the display's root, with slashes between levels, as in
    // "AfterStartGroup/StuntButton2". Returns null when nothing lies there, so a renamed object in
    // the template shows up as a null.
    eng::SceneObject* Below(const std::string& path) const {
        eng::Transform* t = hud->sceneObject().transform().Find(path);
        return t ? &t->sceneObject() : nullptr;
    }
};

// A control and the objects that hide it at first. The paths run from the outer object to the
// inner one, since a control stays unreachable while any parent is hidden: StuntButton2 needs both
// its group and itself switched on, StuntButton0 only the group.
struct NamedControl {
    const char* name;
    std::vector<std::string> show; // below the display: what must be shown for it (none: shown at first)
};

// Every control a level's input script (or a player) reaches by name, with the group that shows it.
const std::vector<NamedControl> kControls = {
    {"RunStartButton", {}}, // shown by the player's motion start type: run
    {"AbilitiesButton", {}},
    {"JumpStartButton", {"BeforeStartGroup/JumpStartButton"}},
    {"RunJumpDirectionButton", {"JumpDirectionGroup"}},
    {"JumpButton", {"JumpDirectionGroup"}},
    {"JumpLeftButton", {"JumpDirectionGroup"}},
    {"JumpRightButton", {"JumpDirectionGroup"}},
    {"RotateLeftButton", {"AfterStartGroup"}},
    {"RotateRightButton", {"AfterStartGroup"}},
    {"StuntButton0", {"AfterStartGroup"}},
    {"StuntButton1", {"AfterStartGroup"}},
    {"StuntButton2", {"AfterStartGroup", "AfterStartGroup/StuntButton2"}},
    {"StuntButton3", {"AfterStartGroup", "AfterStartGroup/StuntButton3"}},
    {"UngrabButton", {"AfterStartGroup", "AfterStartGroup/UngrabButton"}},
    {"RestartButton", {"AfterStartGroup"}},
    {"MenuButton", {"AfterStartGroup"}},
    {"SkipButton", {"GameMenu"}},
};

TEST_F(InGameCanvasLayoutTest, TemplateLoadsCleanlyAndEveryNamedControlIsReachableAndThumbSized) {
    MakeLevel();
    // SetUp clears the log, so an error found here comes from building this level.
    for (const eng::LogLine& line : eng::Log::Lines())
        EXPECT_NE(line.level, eng::LogLevel::Error) << line.text;
    Frame();

    // Only what the before-start screen shows answers at first.
    EXPECT_NE(ui.FindElement("AbilitiesButton"), nullptr);
    // Null although the object exists: its group is still hidden.
    EXPECT_EQ(ui.FindElement("RotateLeftButton"), nullptr);
    EXPECT_EQ(ui.FindElement("JumpButton"), nullptr);

    for (const NamedControl& c : kControls) {
        // A level shows one start control: the jump start stands where the run start does.
        const bool jumpStart = std::string(c.name) == "JumpStartButton";
        // Set anew for each control, so the run start button is back right after the jump start
        // has had its turn.
        Below("BeforeStartGroup/RunStartButton")->SetActive(!jumpStart);
        for (const std::string& path : c.show) {
            eng::SceneObject* group = Below(path);
            ASSERT_NE(group, nullptr) << path;
            group->SetActive(true);
        }
        // The frame runs after the groups are switched and before the lookup, so the search, the
        // bounds and the hit test all see the new state.
        Frame();
        eng::SceneObject* element = ui.FindElement(c.name);
        ASSERT_NE(element, nullptr) << c.name;
        // Either kind of button will do; a plain image or text with the right name would not.
        const bool pressable = element->GetComponent<CustomButton>() || element->GetComponent<eng::Button>();
        EXPECT_TRUE(pressable) << c.name;
        // A thumb needs about 120 px; everything lies on the screen.
        const eng::Rect bounds = eng::UIRect::Of(*element).ScreenBounds();
        // Bounds are in pixels of the 1920x1080 headless screen, the size against which the limits
        // below are set.
        EXPECT_GE(bounds.width, 120.0f) << c.name;
        EXPECT_GE(bounds.height, 120.0f) << c.name;
        EXPECT_GE(bounds.x, 0.0f) << c.name;
        EXPECT_GE(bounds.y, 0.0f) << c.name;
        EXPECT_LE(bounds.x + bounds.width, 1920.0f) << c.name;
        EXPECT_LE(bounds.y + bounds.height, 1080.0f) << c.name;
        // Hit-testing its centre reaches it (nothing of the display lies over it).
        const eng::RaycastResult hit = ui.Raycast(eng::UIRect::Of(*element).ScreenCenter());
        // The ray may hit a child of the control, such as its label, so the search climbs the
        // parents. It ends at the control, or at null when something else lies on top or nothing
        // was hit.
        eng::SceneObject* o = hit.gameObject.Get();
        while (o && o != element)
            o = o->parentObject();
        EXPECT_EQ(o, element) << c.name << " is covered by "
                              << (hit.gameObject ? hit.gameObject->name() : "nothing");
        // Hides the groups again, because one left on could cover a later control.
        // "BeforeStartGroup" itself would be left shown, as the start buttons live in it.
        for (const std::string& path : c.show)
            if (path != "BeforeStartGroup") Below(path)->SetActive(false);
    }
}

// From 4:3 to 21:9 and on a phone held upright, the pieces of the top bar stand apart and on the
// screen, and the transition's cover, parked, lies wholly beside the screen.
TEST_F(InGameCanvasLayoutTest, TheTopBarAndTheParkedCoverFitEveryScreenShape) {
    MakeLevel();
    // The cover is reached through its static instance, which exists only once the level's
    // canvases are made.
    SceneTransitionCanvas* cover = SceneTransitionCanvas::instance();
    ASSERT_NE(cover, nullptr);
    const char* const topBar[] = {"LevelInfo", "ParkourInfoBar", "Healthbar", "Money", "RestartButton", "MenuButton"};
    eng::SceneObject& after = *hud->afterStartGroup;
    after.SetActive(true); // the restart and menu buttons show in play
    // In order 4:3, 16:9, 21:9, 2.5:1 and 9:16. The same level is resized from one to the next, so
    // the layout must follow a change of screen size while running.
    for (const eng::Vec2 screen : {eng::Vec2{1440, 1080}, eng::Vec2{1920, 1080}, eng::Vec2{2520, 1080},
                                   eng::Vec2{2700, 1080}, eng::Vec2{1080, 1920}}) {
        const std::string shape = std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y));
        eng::RenderSystem::Of(engine).SetHeadless(int(screen.x), int(screen.y));
        Run(0.5f);
        // Starts empty for each shape. Each piece is compared with those placed before it, so the
        // six pieces give 15 pairs, each checked once.
        std::vector<std::pair<std::string, eng::Rect>> placed;
        for (const char* name : topBar) {
            eng::SceneObject* element = ui.FindElement(name);
            ASSERT_NE(element, nullptr) << name << " at " << shape;
            const eng::Rect r = eng::UIRect::Of(*element).ScreenBounds();
            EXPECT_GE(r.x, 0.0f) << name << " at " << shape;
            EXPECT_LE(r.right(), screen.x) << name << " at " << shape;
            EXPECT_GE(r.y, 0.0f) << name << " at " << shape;
            for (const auto& [other, o] : placed) {
                const eng::Rect overlap = eng::Rect::Intersect(r, o);
                // An overlap needs both a positive width and a positive height; pieces that merely
                // touch have 0 in one of them and pass.
                EXPECT_TRUE(overlap.width <= 0.0f || overlap.height <= 0.0f)
                    << name << " overlaps " << other << " at " << shape;
            }
            placed.emplace_back(name, r);
        }
        const eng::Transform* sheet = cover->transform().Find("Cover");
        ASSERT_NE(sheet, nullptr);
        const eng::Rect parked = eng::UIRect::Of(sheet->sceneObject()).ScreenBounds();
        // The cover waits beyond the right edge, so its left side must be at 1440 or more on the
        // narrowest landscape screen and at 2700 or more on the widest. An offset that suits only
        // one width fails at another.
        EXPECT_GE(parked.x, screen.x) << "the parked cover shows at " << shape;
        // The edge is a child with bounds of its own and could reach onto the screen even when the
        // sheet does not.
        const eng::Rect edge = eng::UIRect::Of(cover->transform().Find("Cover/Edge")->sceneObject()).ScreenBounds();
        EXPECT_GE(edge.x, screen.x) << "the cover's edge shows at " << shape;
    }
}

TEST_F(InGameCanvasLayoutTest, TheHubWiresEveryPanelOfTheDisplay) {
    MakeLevel();
    // The static instance must be the hub of this level, not one left from another test.
    EXPECT_EQ(CanvasManager::instance.Get(), hub);
    EXPECT_NE(hub->stuntShopManager.Get(), nullptr);
    // The display has to share the hub's stunt shop; a second one would pass a null check but not
    // this.
    EXPECT_EQ(hud->stuntsManager.Get(), hub->stuntShopManager.Get());
    // One entry for each of StuntButton0 to StuntButton3. Asserted, so a wrong count ends the test
    // before the entries are read.
    ASSERT_EQ(hud->inGameStuntButtons.size(), 4u);
    for (const auto& button : hud->inGameStuntButtons)
        EXPECT_NE(button.Get(), nullptr);
    EXPECT_NE(hud->beforeStartGroup.Get(), nullptr);
    EXPECT_NE(hud->afterStartGroup.Get(), nullptr);
    EXPECT_NE(hud->jumpDirectionChooseGroup.Get(), nullptr);
    EXPECT_NE(hud->gameMenuRoot.Get(), nullptr);
    EXPECT_NE(hud->notificationBarRoot.Get(), nullptr);
    EXPECT_NE(hud->playerHealthbar.Get(), nullptr);
    EXPECT_NE(hud->gameInfoBar.Get(), nullptr);
    EXPECT_NE(hud->lifesCountParkourText.Get(), nullptr);
    EXPECT_NE(hud->lifesCountKillerText.Get(), nullptr);
    EXPECT_NE(hud->leftRotationButton.Get(), nullptr);
    EXPECT_NE(hud->rightJumpDirectionButton.Get(), nullptr);
    // Each stunt of the table shows its own icon, the one drawn from its pose.
    for (const StuntInfo& stunt : GameData::GetStuntsInfo())
        if (!stunt.technicalStuntName.empty()) {
            EXPECT_EQ(hub->GetStuntIcon(stunt.technicalStuntName), StuntIcons::IconOf(stunt.technicalStuntName));
            EXPECT_NE(hub->GetStuntIcon(stunt.technicalStuntName), "");
        }
}

TEST_F(InGameCanvasLayoutTest, TheAbilitiesButtonOpensTheAbilitiesScreenOnlyBeforeTheRun) {
    MakeLevel();
    Frame();
    ASSERT_NE(hub->abilitiesCanvas.Get(), nullptr);
    eng::SceneObject& screen = hub->abilitiesCanvas->sceneObject();
    ASSERT_FALSE(screen.activeSelf());
    eng::Button* button = ui.FindElement("AbilitiesButton")->GetComponent<eng::Button>();
    ASSERT_NE(button, nullptr);

    // The button is pressed in the same way in both halves of the test; only the game state
    // differs, so the state alone decides whether the screen opens.
    gc->SetGameState(GameState::starting_motion);
    button->Press();
    // Half a second gives a wrongly accepted press time to show the screen before the check.
    Run(0.5f);
    EXPECT_FALSE(screen.activeSelf());

    gc->SetGameState(GameState::before_start);
    button->Press();
    Run(0.5f);
    EXPECT_TRUE(screen.activeSelf());

    // The state changes while the screen is open. Opening is refused once the run is on, but a
    // screen already up must still be able to close.
    gc->SetGameState(GameState::gameplay);
    hub->ActivateAbilitiesCanvas(false); // closing is always allowed
    Run(0.5f);
    EXPECT_FALSE(screen.activeSelf());
}

} // namespace
} // namespace hudtest
