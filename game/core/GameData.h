#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/core/SinglentonComponent.h"

enum class StuntPurchaseState : int32_t { none = 0, purchased = 1 };

template <>
struct eng::EnumNames<StuntPurchaseState> {
    static constexpr std::array<std::pair<StuntPurchaseState, const char*>, 2> entries{{
        {StuntPurchaseState::none, "none"},
        {StuntPurchaseState::purchased, "purchased"},
    }};
};

/// One stunt the shop sells; shared by reference, so the shop can mark it purchased in place.
struct StuntInfo {
    std::string technicalStuntName; // the stunt's animation state and its store keys
    std::string userStuntName;      // shown to the player
    std::string description;        // shop text
    int price = 0;                  // coins
    StuntPurchaseState purchaseState = StuntPurchaseState::none;

    static void Describe(eng::StructBuilder<StuntInfo>& b) {
        b.Field("technicalStuntName", &StuntInfo::technicalStuntName)
            .Field("userStuntName", &StuntInfo::userStuntName)
            .Field("description", &StuntInfo::description)
            .Field("price", &StuntInfo::price)
            .Field("purchaseState", &StuntInfo::purchaseState);
    }
};

/// The coin balance, kept in the store, and the table of stunts.
class GameData : public SinglentonComponent<GameData> {
    FLIPFALL_COMPONENT(GameData, SinglentonComponent<GameData>)
public:
    static constexpr const char* kMoneyKey = "money";
    static constexpr int kDefaultMoney = 1000;
    static constexpr int outfitItemsPropertiesCount = 4;
    static inline const std::array<std::string, outfitItemsPropertiesCount> outfitItemsPropertiesNames = {
        "bulletProtection", "protection", "weight", "agility"};

    int _money = 0; // last balance read or written

    /// The stored balance (1000 when none is stored).
    int money();
    /// Stores the balance and saves the store at once. No lower bound.
    void money(int value);
    /// Sets the balance in the store's memory only. A purchase sets its item the same way and then
    /// saves once, so that coins and item are written in one transaction and never part.
    void SetMoneyUnsaved(int value);
    /// The balance followed by " $".
    std::string GetFormatedMoneyText();

    static std::vector<StuntInfo>& GetStuntsInfo();
    /// The first stunt whose technical name is exactly `technicalName`, or none.
    static StuntInfo* GetStunt(const std::string& technicalName);
    void LoadStuntsInfo() {}
};
