/*
 * Keeps the coin balance in the preference store and the stunt table in memory. Both ways of
 * setting the balance pass through SetMoneyUnsaved, which updates the _money copy and the store
 * together; money(int) then saves as well.
 */
#include "game/core/GameData.h"

#include "engine/platform/Prefs.h"

FLIPFALL_REGISTER_COMPONENT(GameData);

int GameData::money() {
    // Reads the store each time, so _money is only refreshed here and on a write; use this call
    // when the current balance matters.
    _money = eng::Prefs::Current().GetInt(kMoneyKey, kDefaultMoney);
    return _money;
}

void GameData::money(int value) {
    SetMoneyUnsaved(value);
    eng::Prefs::Current().Save();
}

void GameData::SetMoneyUnsaved(int value) {
    _money = value;
    eng::Prefs::Current().SetInt(kMoneyKey, value);
}

std::string GameData::GetFormatedMoneyText() { return std::to_string(money()) + " $"; }

std::vector<StuntInfo>& GameData::GetStuntsInfo() {
    // Built on the first call and then shared, so a changed purchaseState lasts for the run.
    // Adding or removing entries would invalidate the pointers that GetStunt hands out.
    static std::vector<StuntInfo> stunts = {
        {"stunt_flip_0", "Flip", "", 250},
        {"stunt_stretch_0", "Stretch", "", 500},
        {"stunt_star_0", "Star", "", 750},
        {"stunt_half_0", "Half", "", 1000},
        {"stunt_caterpillar_0", "Caterpillar", "", 1000},
        {"stunt_ninja_0", "Ninja", "", 1000},
        {"stunt_parachute_0", "Parachute 1", "", 1000},
        {"stunt_parachute_1", "Parachute 2", "", 1000},
        {"stunt_rock_0", "Rock 1", "", 2000},
        {"stunt_rock_1", "Rock 2", "", 2000},
        {"stunt_solider_0", "Solider 1", "", 2000},
        {"stunt_solider_1", "Solider 2", "", 2000},
        {"stunt_student_0", "Student 1", "", 1500},
        {"stunt_student_1", "Student 2", "", 1500},
        {"stunt_stunned_0", "Stunned", "Super destructive stunt! Really dangerous!!!", 150000},
        {"stunt_superman_0", "Superman", "", 5000},
        {"stunt_twine_0", "Twine 0", "", 2000},
        {"stunt_yoga_0", "Yoga", "", 2000},
        {"", "", "", 0},
    };
    return stunts;
}

StuntInfo* GameData::GetStunt(const std::string& technicalName) {
    // Iterates by reference because the returned address must point into the shared table, not at
    // a loop copy.
    for (StuntInfo& stunt : GetStuntsInfo())
        if (stunt.technicalStuntName == technicalName) return &stunt;
    return nullptr;
}
