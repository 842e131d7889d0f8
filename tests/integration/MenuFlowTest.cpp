// The menu played headless through its own controls, as input files play it: a new player starts the
// first level from its grid, wins and comes back to see it completed; a stunt dragged onto a loadout
// cell is bought and then started in the next level; an outfit bought in the menu is worn in a level,
// first by the standing figure and then by the ragdoll.

#include <gtest/gtest.h>

#include "app/HeadlessRun.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "game/outfit/OutfitItem.h"
#include "game/player/StickmanPlayer.h"
#include "game/stickman/StickmanAnimationController.h"
#include "game/stickman/StickmanPhysicsAnimation.h"
#include "sdk/ads/MediatorAds.h"

#include <string>
#include <utility>
#include <vector>

namespace {

/// The privacy policy a new player accepts first.
constexpr const char* kAccept = R"({"at": 0.3, "tap": "ui:PrivacyAcceptButton"})";

HeadlessOutcome Play(const std::string& scene, const std::string& events, int frames, eng::Prefs& prefs,
                     std::function<bool(const eng::Engine&)> stop = {}) {
    HeadlessRun run;
    run.scene = scene;
    run.frames = frames;
    std::string error;
    run.script = InputScript::Parse(R"({"events": [)" + events + "]}", "test", error);
    EXPECT_TRUE(run.script) << error;
    run.stop = std::move(stop);
    HeadlessOutcome outcome = RunHeadless(std::move(run), prefs);
    EXPECT_EQ(outcome.status, 0) << outcome.error;
    return outcome;
}

nlohmann::ordered_json States(std::initializer_list<const char*> first, int count) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const char* s : first)
        out.push_back(s);
    while (int(out.size()) < count)
        out.push_back("locked");
    return out;
}

TEST(MenuFlow, ANewPlayerStartsTheFirstLevelFromItsGridAndComesBackToFindItCompleted) {
    eng::Prefs prefs;
    // A locked level's button does nothing: the menu stays.
    const auto locked = Play("menu", std::string(kAccept) + R"(,
        {"at": 1.0, "tap": "ui:ParkourButton"}, {"at": 1.6, "tap": "ui:ParkourLevelButton1"})", 200, prefs).report;
    EXPECT_EQ(locked["scene"], "menu");
    EXPECT_EQ(locked["menu"]["parkourLevels"], States({"unlocked"}, 20));
    EXPECT_EQ(locked["menu"]["killerLevels"].size(), 30u);
    EXPECT_EQ(prefs.GetInt("parkour_level_1", -1), -1);
    EXPECT_EQ(prefs.GetInt("killer_level_0"), 1); // the first level of each kind is always open
    EXPECT_EQ(prefs.GetInt("privacy_policy"), 1);

    // The first level from the grid: run, fly, win, and back through the result screen's menu button.
    const auto report = Play("menu", R"(
        {"at": 0.5, "tap": "ui:ParkourButton"}, {"at": 1.2, "tap": "ui:ParkourLevelButton0"},
        {"at": 2.5, "down": "ui:RunStartButton"}, {"at": 2.77, "up": "ui:RunStartButton"},
        {"at": 20.0, "tap": "ui:ResultMenuButton"}, {"at": 22.5, "tap": "ui:ParkourButton"})", 60 * 24, prefs).report;
    EXPECT_EQ(report["scene"], "menu");
    EXPECT_EQ(report["menu"]["parkourLevels"], States({"completed", "unlocked"}, 20));
    EXPECT_EQ(prefs.GetInt("parkour_level_0"), 2);
    EXPECT_GT(report["money"].get<int>(), 1000); // the level paid
    int gameplays = 0;
    for (const auto& e : report["events"])
        gameplays += e["event"] == "on_start_gameplay";
    EXPECT_EQ(gameplays, 3) << "the menu's figure, the level's take-off, the menu's figure again";
}

/// Drags the Star from the shelf onto loadout cell 1 and answers the purchase window with `answer`
/// (the window's first button is "No", its second "Yes"; none: no window is expected).
std::string DragStarOntoCell1(const char* answer) {
    std::string events = std::string(kAccept) + R"(,
        {"at": 1.0, "tap": "ui:StuntsButton"},
        {"at": 2.0, "down": "ui:ShelfStunt_stunt_star_0"}, {"at": 2.1, "move": [800, 700]},
        {"at": 2.2, "move": "ui:LoadoutCell1"}, {"at": 2.6, "up": "ui:LoadoutCell1"})";
    if (answer) events += std::string(R"(, {"at": 3.4, "tap": "ui:DoubleButtonGroup/)") + answer + R"("})";
    return events;
}

TEST(MenuFlow, AStarDraggedOntoACellIsBoughtAndStartsFromThatCellInTheNextLevel) {
    struct Case {
        const char* what;
        int money;
        const char* answer;
        const char* cell1;
        int moneyAfter;
    };
    for (const Case& c : {Case{"enough coins, yes", 1000, "Button1", "stunt_star_0", 250},
                          Case{"enough coins, no", 1000, "Button0", "stunt_stretch_0", 1000},
                          Case{"too few coins: it does not even lift", 700, nullptr, "stunt_stretch_0", 700}}) {
        SCOPED_TRACE(c.what);
        eng::Prefs prefs;
        prefs.SetInt("money", c.money);
        const auto report = Play("menu", DragStarOntoCell1(c.answer), 300, prefs).report;
        EXPECT_FALSE(report.contains("error")) << report["error"];
        EXPECT_EQ(prefs.GetString("cell_1"), c.cell1);
        EXPECT_EQ(prefs.GetString("cell_0"), "stunt_flip_0");
        EXPECT_EQ(prefs.GetInt("purchase_stunt_star_0"), c.moneyAfter != c.money);
        EXPECT_EQ(prefs.GetInt("money"), c.moneyAfter);
        // A purchase, and only a purchase, is reported with the stunt's technical name.
        const nlohmann::ordered_json bought = {{"event", "buy_stunt"}, {"subType", "stunt_star_0"}};
        EXPECT_EQ(report["analytics"],
                  c.moneyAfter != c.money ? nlohmann::ordered_json::array({bought}) : nlohmann::ordered_json::array());
        if (c.moneyAfter == c.money) continue;
        // The next level's second stunt button is the star.
        const auto level = Play("Parkour_0", R"({"at": 0.5, "down": "ui:RunStartButton"},
            {"at": 0.77, "up": "ui:RunStartButton"}, {"at": 1.0, "tap": "ui:JumpButton"},
            {"at": 4.3, "tap": "ui:StuntButton1"})", 600, prefs).report;
        EXPECT_EQ(level["player"]["stunts"], nlohmann::ordered_json{"stunt_star_0"});
    }
}

TEST(MenuFlow, ASwapBetweenTwoCellsKeepsBothStunts) {
    eng::Prefs prefs;
    const auto report = Play("menu", std::string(kAccept) + R"(,
        {"at": 1.0, "tap": "ui:StuntsButton"},
        {"at": 2.0, "down": "ui:LoadoutCell0"}, {"at": 2.1, "move": [900, 800]},
        {"at": 2.2, "move": "ui:LoadoutCell1"}, {"at": 2.6, "up": "ui:LoadoutCell1"})", 240, prefs).report;
    EXPECT_FALSE(report.contains("error")) << report["error"];
    EXPECT_EQ(prefs.GetString("cell_0"), "stunt_stretch_0");
    EXPECT_EQ(prefs.GetString("cell_1"), "stunt_flip_0");
    EXPECT_EQ(prefs.GetInt("purchase_stunt_flip_0"), 1);
    EXPECT_EQ(prefs.GetInt("purchase_stunt_stretch_0"), 1);
    EXPECT_EQ(report["money"], 1000);
}

/// The outfit pieces worn on a figure's limb graphics, and how many of them show.
struct Worn {
    int pieces = 0;
    int shown = 0;
};
Worn WornOn(const IStickmanSkeletonHolder& figure) {
    Worn worn;
    const StickmanSkeletonLimbs limbs = figure.GetSkeletonLimbs();
    for (size_t i = 0; i < limbs.size(); ++i) {
        const eng::Transform* limb = limbs[i] ? limbs[i]->GetLimbTransform() : nullptr;
        if (!limb || limb->childCount() == 0) continue;
        for (const eng::Transform* child : limb->GetChild(0)->children())
            if (child->sceneObject().GetComponent<OutfitItem>()) {
                ++worn.pieces;
                worn.shown += child->sceneObject().GetComponent<eng::SpriteRenderer>()->enabled();
            }
    }
    return worn;
}

TEST(MenuFlow, AnOutfitBoughtInTheMenuIsWornBeforeTheRunAndByTheRagdollAfterTakeOff) {
    eng::Prefs prefs;
    prefs.SetInt("money", 5000);
    // The steel gauntlets: the arms tab, the item, buy, yes, and back to the menu. The banner would
    // cover the screen's lists: it is down while the screen is open and up again after.
    std::vector<std::pair<double, bool>> banner; // (real s, banner up)
    const auto shop = Play("menu", std::string(kAccept) + R"(,
        {"at": 1.0, "tap": "ui:OutfitsButton"}, {"at": 1.8, "tap": "ui:OutfitTab2"},
        {"at": 2.3, "tap": "ui:OutfitItem_203"}, {"at": 2.8, "tap": "ui:BuyItemButton"},
        {"at": 3.5, "tap": "ui:DoubleButtonGroup/Button1"}, {"at": 4.2, "tap": "ui:OutfitCanvas/BackButton"})", 300, prefs,
        [&](const eng::Engine& engine) {
            if (const auto* ads = engine.GetSystem<mediator::Ads>()) banner.emplace_back(engine.time().realtime(), ads->bannerVisible());
            return false;
        }).report;
    EXPECT_EQ(prefs.GetInt("type_item_2"), 203);
    EXPECT_EQ(prefs.GetInt("money"), 3000);
    EXPECT_EQ(shop["analytics"], nlohmann::ordered_json::array({{{"event", "buy_oufit"}, {"subType", "Steel Gauntlets"}}}));
    auto bannerAt = [&](double t) {
        for (const auto& [at, up] : banner)
            if (at >= t) return up;
        return false;
    };
    EXPECT_TRUE(bannerAt(0.9)) << "the menu shows the banner";
    EXPECT_FALSE(bannerAt(2.0)) << "the outfit screen hides it";
    EXPECT_TRUE(bannerAt(4.8)) << "closing the screen shows it again";

    Worn twinBefore, ragdollBefore, twinAfter, ragdollAfter;
    bool tookOff = false;
    Play("Parkour_0", R"({"at": 0.5, "down": "ui:RunStartButton"}, {"at": 0.77, "up": "ui:RunStartButton"},
         {"at": 1.0, "tap": "ui:JumpButton"})", 400, prefs, [&](const eng::Engine& engine) {
        const auto* player = engine.FindComponent<StickmanPlayer>();
        const StickmanPhysicsAnimation* driver = player ? player->physicsAnimationController.Get() : nullptr;
        if (!driver || engine.time().frameCount() < 5) return false;
        if (!player->IsPhysical()) {
            twinBefore = WornOn(*driver->animationController);
            ragdollBefore = WornOn(*driver->physicsController);
            return false;
        }
        tookOff = true;
        twinAfter = WornOn(*driver->animationController);
        ragdollAfter = WornOn(*driver->physicsController);
        return engine.time().time() > 5.0;
    });
    ASSERT_TRUE(tookOff);
    EXPECT_EQ(twinBefore.pieces, 4); // the root piece and three more, each on its own arm limb
    EXPECT_EQ(twinBefore.shown, 4);
    EXPECT_EQ(ragdollBefore.pieces, 0);
    EXPECT_EQ(ragdollAfter.pieces, 4);
    EXPECT_EQ(ragdollAfter.shown, 4);
    EXPECT_EQ(twinAfter.shown, 0); // the hidden twin's pieces hide with it
}

} // namespace
