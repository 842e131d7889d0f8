/*
 * Tests outfits from the numbers up to their effect in play. The first tests build small objects
 * by hand to check property sums, bar widths and pictures; others tap through the real menu screen
 * to preview, buy and wear items, or dress a figure and look at its limbs. The stored preferences
 * link these parts: the screen writes the worn ids there, and the holder and the level start from
 * them. Tests that need a certain store therefore fill it before the code that reads it runs.
 */
#include "game/outfit/OutfitCanvasManager.h"

#include "engine/assets/Resources.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "game/core/GameControllerBase.h"
#include "game/outfit/EquipmentPlayerHolder.h"
#include "game/outfit/OutfitItem.h"
#include "game/outfit/OutfitItemButton.h"
#include "game/outfit/OutfitPropertyDisplayer.h"
#include "game/player/StickmanPlayer.h"
#include "game/stickman/StickmanAnimationController.h"
#include "game/stickman/StickmanPhysicsAnimation.h"
#include "game/stickman/StickmanSkeletonUtils.h"
#include "tests/game/outfit/MenuScreensFixture.h"

#include <array>
#include <map>

namespace {

using Props = std::array<float, 4>;

// Values go in the order of GameData's property names. In the sums below index 0 is the bullet
// share, 1 the impact share and 3 the agility share.
OutfitItemData Item(int id, Props values, OutfitItemPurchaseState state = OutfitItemPurchaseState::locked) {
    OutfitItemData item;
    item.outfitItemID = id;
    item.state = state;
    for (size_t k = 0; k < 4; ++k)
        item.properties.emplace_back(GameData::outfitItemsPropertiesNames[k], values[k]);
    return item;
}

TEST(OutfitProperties, SumsOfTheWornItemsOverTheBestPossible) {
    eng::Engine engine;
    OutfitCanvasManager& screen = *engine.CreateObject("Outfits").AddComponent<OutfitCanvasManager>();
    // Three types whose best impact protections are 5, 3 and 2: at most 10 in all.
    screen.items = {
        {"A", 0, 0, 0, {Item(0, {0, 0, 0, 0}), Item(1, {1, 5, 2, 0}), Item(2, {4, 1, 1, 3})}},
        {"B", 1, 100, 100, {Item(100, {0, 0, 0, 0}), Item(101, {2, 3, 1, 1})}},
        {"C", 2, 200, 200, {Item(200, {0, 0, 0, 0}), Item(201, {0, 2, 0, 1}), Item(202, {-1, -4, 3, 0})}},
    };
    // The best value of each property is taken per type and then added up. For the first property
    // that is 4 + 2 + 0 = 6, so the -1 in type C does not lower the maximum.
    EXPECT_EQ(screen.CalculateMaxPropertyValues(), (Props{6, 10, 6, 5}));
    struct Case {
        std::array<int, 3> worn;
        Props total;
        float impact, bullet, agility;
    };
    // A share is the worn total divided by the best possible. In the last row impact is 5 + 3 - 4
    // = 4 of 10, so a negative property really takes away.
    for (const Case& c : {Case{{0, 100, 200}, {0, 0, 0, 0}, 0, 0, 0},
                          Case{{1, 100, 201}, {1, 7, 2, 1}, 0.7f, 1.0f / 6.0f, 0.2f},
                          Case{{2, 101, 201}, {6, 6, 2, 5}, 0.6f, 1.0f, 1.0f},
                          Case{{1, 101, 202}, {2, 4, 6, 1}, 0.4f, 2.0f / 6.0f, 0.2f}}) {
        for (size_t t = 0; t < 3; ++t)
            screen.items[t].selectedItemID = c.worn[t];
        // The loop changes only selectedItemID, so the sums follow the selection.
        EXPECT_EQ(screen.CalculateCurrentItemsProperties(), c.total);
        EXPECT_FLOAT_EQ(screen.GetCollisionProtectionPercent(), c.impact);
        EXPECT_FLOAT_EQ(screen.GetBulletProtectionPercent(), c.bullet);
        EXPECT_FLOAT_EQ(screen.GetAgilityPercent(), c.agility);
    }
}

TEST(OutfitBar, AnIntegerBarMovesInStepsAndAPersistentOneFollowsTheValue) {
    eng::Engine engine;
    eng::SceneObject& o = engine.CreateObject("Bar");
    auto& bar = *o.AddComponent<OutfitBarPropertyDisplayer>();
    eng::UIRect& fill = eng::UIRect::Of(engine.CreateObject("Fill", &o));
    // This is the full width for a value of 1. With five separations each step is 40 wide.
    fill.SetSizeDelta({200, 20});
    bar.propertyValueRect = &fill;
    bar.separationsAmount = 5;
    struct Case {
        FloatPropertyDrawerMode mode;
        float value, width;
    };
    // All rows use the same bar, so the full width must be remembered and not read back from the
    // fill: after shrinking to 80 it has to reach 160 and then 200. Values outside 0 to 1 are held
    // at the ends in both directions.
    for (const Case& c : {Case{FloatPropertyDrawerMode::integer, 0.5f, 80},  // 2.5 steps round to the even 2
                          Case{FloatPropertyDrawerMode::integer, 0.75f, 160}, // 3.75 to 4
                          Case{FloatPropertyDrawerMode::integer, 1.6f, 200},
                          Case{FloatPropertyDrawerMode::percistent, 0.3f, 60},
                          Case{FloatPropertyDrawerMode::percistent, -0.5f, 0},
                          Case{FloatPropertyDrawerMode::percistent, 1.4f, 200}}) {
        bar.mode = c.mode;
        bar.SetPropertyValue(c.value);
        EXPECT_NEAR(fill.sizeDelta().x, c.width, 1e-3f) << c.value;
        EXPECT_EQ(fill.sizeDelta().y, 20.0f);
    }
}

// --- The outfit screen of the menu ------------------------------------------------------------------

class OutfitScreenTest : public outfittest::MenuScreensFixture {
protected:
    // Loads the menu and opens the outfit screen. Preferences must be set before this call,
    // because the screens are built from the store. The 30 frames give the opening half a second
    // to finish.
    void Open() {
        Load();
        screen = hub->outfitCanvasManager.Get();
        ASSERT_NE(screen, nullptr);
        screen->Activate(true);
        Frames(30);
    }
    // The result of the lookup is used without a check, so the id has to exist on the screen.
    OutfitItemData& ItemData(int id) { return *screen->GetItem(id); }
    /// The outfit pieces the display figure wears now.
    int ModelPieces() const {
        int n = 0;
        // An item can cover several limbs: it counts as one plus its sub-pieces, and an empty slot
        // adds nothing.
        for (const auto& slot : screen->currentModelEquipedItems)
            if (const OutfitItem* item = slot.Get()) n += 1 + int(item->SubPieces().size());
        return n;
    }
    float Bar(size_t k) const { return screen->totalPropertyDisplayers[k]->value; }

    OutfitCanvasManager* screen = nullptr;
};

TEST_F(OutfitScreenTest, AFreshInstallWearsNothingAndPreviewsLeaveTheOutfitAlone) {
    Open();
    ASSERT_EQ(screen->items.size(), 4u);
    for (const OutfitItemTypeData& type : screen->items) {
        ASSERT_GE(type.itemsData.size(), 5u) << type.typeName; // the empty choice and four to wear
        // Item ids are the type id times 100 plus the place in the list, so the empty choice of
        // type 1 is 100.
        EXPECT_EQ(type.equipedItemID, type.typeID * 100);
        for (size_t i = 0; i < type.itemsData.size(); ++i)
            EXPECT_EQ(type.itemsData[i].state, i == 0 ? OutfitItemPurchaseState::equiped : OutfitItemPurchaseState::locked);
    }
    EXPECT_EQ(ModelPieces(), 0);
    EXPECT_TRUE(screen->PlayerCurrentEquipedItems().empty());
    // Every item shows a picture of its own, made from its template.
    for (const auto& button : screen->outfitItemButtons)
        if (button->itemID % 100) EXPECT_GT(button->itemImage->sceneObject().transform().childCount(), 0) << button->itemID;

    // A locked knight helmet tried on: the display figure and the bars show it, nothing is bought.
    Tap("OutfitItem_3");
    // Trying an item on changes the selection only. The equipped id and the store stay as they
    // were, which the checks after closing confirm.
    EXPECT_EQ(screen->items[0].selectedItemID, 3);
    EXPECT_EQ(ModelPieces(), 1);
    EXPECT_GT(Bar(1), 0.0f);
    EXPECT_TRUE(screen->lockedItemBuyButton->activeSelf());
    EXPECT_EQ(screen->itemPriceText->text, "2500$");
    screen->Activate(false);
    Frames(30);
    EXPECT_TRUE(screen->PlayerCurrentEquipedItems().empty());
    EXPECT_EQ(prefs.GetInt("type_item_0", 0), 0);
    // The fallback of 1000 is returned when no purchase has written the key, so an unwritten key
    // passes too.
    EXPECT_EQ(prefs.GetInt("money", 1000), 1000);
}

TEST_F(OutfitScreenTest, BuyingEquipsAndAnOwnedItemIsWornAgainWithoutAWindow) {
    // Enough for the cap and the bike helmet, 300 + 900, which leaves 300 and makes the crown too
    // expensive.
    prefs.SetInt("money", 1500);
    Open();
    Tap("OutfitItem_1"); // the cap, 300
    Tap("BuyItemButton");
    EXPECT_EQ(DialogText(), "Do you want to purchase Cap for 300$ ?");
    Answer(true);
    EXPECT_EQ(prefs.GetInt("money"), 1200);
    EXPECT_EQ(prefs.GetInt("type_item_0"), 1);
    EXPECT_EQ(ItemData(1).state, OutfitItemPurchaseState::equiped);
    // Wearing the cap takes the place of the empty choice, which becomes unlocked; one item per
    // type is equipped.
    EXPECT_EQ(ItemData(0).state, OutfitItemPurchaseState::unlocked);
    EXPECT_EQ(screen->PlayerCurrentEquipedItems(), std::vector<std::string>{"Outfits/Helmets_1"});

    Tap("OutfitItem_2"); // the bike helmet, 900
    Tap("BuyItemButton");
    Answer(true);
    EXPECT_EQ(prefs.GetInt("money"), 300);
    EXPECT_EQ(ItemData(1).state, OutfitItemPurchaseState::unlocked); // owned, not worn
    // Ownership is stored per item id, apart from the worn id under "type_item_0", so the cap
    // remains owned while the bike helmet is worn.
    EXPECT_EQ(prefs.GetInt("outfit_items_1"), 1);

    Tap("OutfitItem_1"); // owned: worn at once
    // An empty text means that no window is open: wearing an owned item again asks nothing.
    EXPECT_EQ(DialogText(), "");
    EXPECT_EQ(prefs.GetInt("type_item_0"), 1);
    EXPECT_EQ(ItemData(2).state, OutfitItemPurchaseState::unlocked);

    Tap("OutfitItem_4"); // the crown, 8000: refused
    Tap("BuyItemButton");
    EXPECT_EQ(DialogText(), "Don't have enough money!");
    Tap("SingleButtonGroup/Button0");
    // A refused purchase leaves both the money and the item's state as they were.
    EXPECT_EQ(prefs.GetInt("money"), 300);
    EXPECT_EQ(ItemData(4).state, OutfitItemPurchaseState::locked);
}

TEST_F(OutfitScreenTest, AStoredOutfitOfTheWrongTypeWearsNothing) {
    // The same id is stored under two types. Item 203 belongs to type 2, so type 1 falls back to
    // its empty choice 100 while type 2 accepts it.
    prefs.SetInt("type_item_1", 203); // an arms item under the chests
    prefs.SetInt("type_item_2", 203);
    Open();
    EXPECT_EQ(screen->items[1].equipedItemID, 100);
    EXPECT_EQ(screen->items[2].equipedItemID, 203);
    EXPECT_EQ(screen->PlayerCurrentEquipedItems(), std::vector<std::string>{"Outfits/Arms_3"});
}

// --- Pieces on figures -------------------------------------------------------------------------------

/// The twin of a figure from its template, with the player's equipment holder, and an outfit screen
/// from its template that keeps the outfit.
class OutfitPiecesTest : public outfittest::MenuScreensFixture {
protected:
    // Builds the menu screens and then a figure, and takes the twin from the figure's equipment
    // holder. The two frames let the new objects start before a test dresses them.
    void SetUp() override {
        MenuScreensFixture::SetUp();
        Load();
        eng::SceneObject* figure = engine.Instantiate(*eng::Resources::Load("Stickman/PlayerStickman"));
        holder = figure->GetComponent<EquipmentPlayerHolder>();
        twin = holder->animationController.Get();
        Frames(2);
    }
    // Puts a fresh copy of the template on the twin and returns it, so the caller can take it off
    // again. There is no picture to draw, hence the null rect.
    OutfitItem& Wear(const std::string& path) {
        OutfitItem* item = engine.Instantiate(*eng::Resources::Load(path))->GetComponent<OutfitItem>();
        item->Equip(EquipTargetType::animation_model, twin, nullptr);
        return *item;
    }
    // The limb's sprite is expected on the first child of its transform. Nothing is checked on the
    // way, so the limb name must exist in the skeleton.
    eng::Transform& Graphic(std::string_view limb) const {
        return *StickmanSkeletonUtils::GetSkeletonLimb(twin->GetSkeletonLimbs(), limb)->GetLimbTransform()->GetChild(0);
    }
    bool LimbShown(std::string_view limb) const {
        return Graphic(limb).sceneObject().GetComponent<eng::SpriteRenderer>()->enabled();
    }
    // Counts the outfit pieces among the children of the limb's graphic; one that is no longer
    // alive does not count even if it is still attached.
    int PiecesOn(std::string_view limb) const {
        int n = 0;
        for (const eng::Transform* child : Graphic(limb).children())
            n += child->sceneObject().IsAlive() && child->sceneObject().GetComponent<OutfitItem>() != nullptr;
        return n;
    }

    EquipmentPlayerHolder* holder = nullptr;
    StickmanAnimationController* twin = nullptr;
};

TEST_F(OutfitPiecesTest, ArmsGoOnFourLimbsAndComeOffWithTheirSpritesBack) {
    OutfitItem& arms = Wear("Outfits/Arms_3");
    for (const char* limb : {"rarm1", "rarm2", "larm1", "larm2"}) {
        EXPECT_EQ(PiecesOn(limb), 1) << limb;
        EXPECT_FALSE(LimbShown(limb)) << limb; // the gauntlets cover the limb
    }
    // A limb that the arms item does not cover must stay bare.
    EXPECT_EQ(PiecesOn("spine0"), 0);
    arms.Unequip();
    // The pieces are counted a frame after Unequip, so their removal has time to take effect.
    Frames(1);
    for (const char* limb : {"rarm1", "rarm2", "larm1", "larm2"}) {
        EXPECT_EQ(PiecesOn(limb), 0) << limb;
        EXPECT_TRUE(LimbShown(limb)) << limb;
    }
}

TEST_F(OutfitPiecesTest, APieceShowsItsLimbOnlyWhenAskedAndHidesWithAHiddenFigure) {
    struct Case {
        bool showParent, figureShown;
        bool limbShown, pieceShown;
    };
    // The piece follows the figure's visibility alone. The limb below it needs both: with
    // showParent set on a hidden figure it still stays hidden.
    for (const Case& c : {Case{false, true, false, true}, Case{true, true, true, true}, Case{false, false, false, false},
                          Case{true, false, false, false}}) {
        twin->ShowAllGraphics(c.figureShown);
        eng::SceneObject* copy = engine.Instantiate(*eng::Resources::Load("Outfits/Helmets_3"));
        OutfitItem& helmet = *copy->GetComponent<OutfitItem>();
        // Set before Equip, because the limb's visibility is checked directly after that call
        // without a frame in between.
        helmet.showParentGraphics = c.showParent;
        helmet.Equip(EquipTargetType::animation_model, twin, nullptr);
        EXPECT_EQ(LimbShown("head"), c.limbShown);
        EXPECT_EQ(copy->GetComponent<eng::SpriteRenderer>()->enabled(), c.pieceShown);
        helmet.Unequip();
        // Taking the piece off restores the earlier state and does not simply switch the limb on;
        // on a hidden figure it must stay hidden.
        EXPECT_EQ(LimbShown("head"), c.figureShown); // as it was before
        Frames(1);
    }
}

TEST_F(OutfitPiecesTest, DressingAFigureTwiceLeavesOneSetOnIt) {
    // Written after SetUp has built the screens, so the holder must pick up the stored ids when it
    // dresses the figure.
    prefs.SetInt("type_item_0", 2);
    prefs.SetInt("type_item_3", 301);
    holder->EquipAnimationController();
    holder->EquipAnimationController();
    Frames(1);
    EXPECT_EQ(PiecesOn("head"), 1);
    for (const char* limb : {"rleg1", "rleg2", "rleg3", "lleg1", "lleg2", "lleg3"})
        EXPECT_EQ(PiecesOn(limb), 1) << limb;
    ASSERT_NE(holder->ItemsOn(twin), nullptr);
    // Two items, not seven: the leg item covers six limbs but is recorded once.
    EXPECT_EQ(holder->ItemsOn(twin)->size(), 2u);
    holder->LevelReset();
    Frames(1);
    EXPECT_EQ(PiecesOn("head"), 0);
    // After the reset the figure has no record at all, not an empty list.
    EXPECT_EQ(holder->ItemsOn(twin), nullptr);
}

TEST_F(OutfitPiecesTest, APictureOfAPieceStacksItsSpritesBySortingOrder) {
    eng::SceneObject& piece = engine.CreateObject("Piece");
    OutfitItem& item = *piece.AddComponent<OutfitItem>();
    item.rootScaleModifier = 2.0f;
    // Created out of order, so the child order alone would give the wrong stacking.
    for (const int order : {3, 1, 2}) {
        eng::SceneObject& part = engine.CreateObject("Part" + std::to_string(order), &piece);
        // The x offset encodes the sorting order, which lets the loop below recognise each part by
        // its position.
        part.transform().SetLocalPosition({0.1f * float(order), 0, 0});
        auto* sprite = part.AddComponent<eng::SpriteRenderer>();
        sprite->sortingOrder = order;
        sprite->size = {0.5f, 0.25f};
    }
    eng::UIRect& rect = eng::UIRect::Of(engine.CreateObject("Picture"));
    item.Equip(EquipTargetType::ui_image, nullptr, &rect);
    ASSERT_EQ(rect.transform().childCount(), 1);
    const eng::Transform& root = *rect.transform().GetChild(0);
    EXPECT_EQ(root.sceneObject().name(), "UIGenerated [Piece]");
    // The piece's scale modifier sits on the generated root, so the children keep the scale from
    // their own sprite size.
    EXPECT_EQ(root.localScale().x, 2.0f);
    ASSERT_EQ(root.childCount(), 3);
    const float expectedX[] = {10, 20, 30}; // sorting orders 1, 2, 3: 0.1 m apart at 100 units per metre
    for (int k = 0; k < 3; ++k) {
        const eng::UIRect& image = eng::UIRect::Of(root.GetChild(k)->sceneObject());
        EXPECT_NEAR(image.anchoredPosition().x, expectedX[k], 1e-3f) << k;
        EXPECT_NEAR(image.localScale().x, 0.5f, 1e-4f); // 50 sprite px at 0.01
        EXPECT_NEAR(image.localScale().y, 0.25f, 1e-4f);
        // The picture must not catch touches meant for the button under it.
        EXPECT_FALSE(root.GetChild(k)->sceneObject().GetComponent<eng::Image>()->raycastTarget);
    }
}

// --- Protection in play ----------------------------------------------------------------------------

TEST(OutfitInPlay, TheWornProtectionLowersTheDamageOfTheSameImpact) {
    // The level's outfit screen reads what is worn; the impact costs 20 health without protection
    // and (1 - 0.8 p) of that with protection p (impact protection 5 + 5 + 4.5 + 5 = 19.5 at most).
    struct Case {
        const char* what;
        std::map<std::string, int> worn;
        float protection;
    };
    // The share of each row is its summed impact protection over 19.5; the helmet gives 5 and the
    // vest 3, so both give 8 / 19.5, about 0.41.
    const Case cases[] = {{"nothing", {}, 0.0f},
                          {"the knight helmet", {{"type_item_0", 3}}, 5.0f / 19.5f},
                          {"helmet and padded vest", {{"type_item_0", 3}, {"type_item_1", 102}}, 8.0f / 19.5f},
                          {"all steel", {{"type_item_0", 3}, {"type_item_1", 103}, {"type_item_2", 203}, {"type_item_3", 303}}, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Prefs prefs;
        // Each case gets its own store and engine. The store has to be current and filled before
        // the scene loads, because the player's protection is worked out from it by the first
        // frame.
        eng::Prefs::SetCurrent(&prefs);
        for (const auto& [key, id] : c.worn)
            prefs.SetInt(key, id);
        eng::Engine engine;
        eng::InstallSceneLoader(engine);
        ASSERT_TRUE(engine.LoadSceneNow("Parkour_0"));
        engine.RunFrame(1.0f / 60.0f);
        StickmanPlayer* player = GameControllerBase::instance()->stickmanPlayer();
        ASSERT_NE(player, nullptr);
        EXPECT_NEAR(player->collisionDamageOutfitProtectionPercent, c.protection, 1e-5f);
        GameControllerBase::instance()->SetGameState(GameState::gameplay);
        // Held at the same value in every case, so only the outfit changes the damage.
        player->abilityProtectionPercent = 1.0f;
        // Far more than the 20 that a hit can cost here, so the loss is never cut short at zero
        // health.
        player->SetHealth(1000.0f);
        CollisionDamageArgs hit;
        hit.collision.relativeVelocity = {2, 0};
        hit.collision.impulse = {1000, 0}; // a damage measure of 10 000
        hit.collision.contactCount = 1;
        StickmanPhysicsLimb& head =
            *StickmanSkeletonUtils::GetSkeletonPhysicsLimb(*player->physicsAnimationController->physicsController, "head");
        player->OnLimbCollisionDamage(hit, head);
        // With helmet and vest the hit costs 20 * (1 - 0.8 * 8 / 19.5), about 13.4. Full steel
        // still lets 4 through, because protection takes off at most 80 percent.
        EXPECT_NEAR(1000.0f - player->health(), 20.0f * (1.0f - 0.8f * c.protection), 1e-3f);
        // The store is local to this pass of the loop, so it is detached before it goes out of
        // scope.
        eng::Prefs::SetCurrent(nullptr);
    }
}

} // namespace
