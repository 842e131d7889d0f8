#pragma once

#include <string>
#include <vector>

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"

/// A level's record: its number and rewards.
struct LevelData {
    int id = 0;              // level number: the number after "Parkour_" or "Killer_"
    int type = 0;            // 0 Parkour, 1 Killer
    int firstReward = 0;     // coins for the first completion
    int susequentReward = 0; // coins for each later completion

    static void Describe(eng::StructBuilder<LevelData>& b) {
        b.Field("id", &LevelData::id)
            .Field("type", &LevelData::type)
            .Field("firstReward", &LevelData::firstReward)
            .Field("susequentReward", &LevelData::susequentReward);
    }
    bool operator==(const LevelData&) const = default;
};

/// The level lists of both kinds and the keys of each level's progress. Loaded once from the resource
/// "GameData/SerializedGameData" and kept across scene loads.
class SerializedGameData : public eng::Component {
    FLIPFALL_COMPONENT(SerializedGameData, eng::Component)
public:
    static constexpr const char* kResourcePath = "GameData/SerializedGameData";
    static constexpr int parkourLevelType = 0;
    static constexpr int killerLevelType = 1;
    static constexpr int lockedLevel = 0;
    static constexpr int unlockedLevel = 1;
    static constexpr int completedLevel = 2;

    static inline eng::Ref<SerializedGameData> _instance;
    std::vector<LevelData> parkourLevelsData;
    std::vector<LevelData> killerLevelsData;

    static void Describe(eng::TypeBuilder<SerializedGameData>& t) {
        t.Field("parkourLevelsData", &SerializedGameData::parkourLevelsData)
            .Field("killerLevelsData", &SerializedGameData::killerLevelsData);
    }

    /// The loaded instance (loaded on first use); none only if the resource is missing.
    static SerializedGameData* instance();

    /// The record of a level, or all zeros when the list has none.
    LevelData GetLevelData(int levelType, int levelID) const;
    static std::string GetParkourFormat(int id) { return "parkour_level_" + std::to_string(id); }
    static std::string GetKillerFormat(int id) { return "killer_level_" + std::to_string(id); }
    /// The progress key of a level of either kind ("" for an unknown kind).
    static std::string GetLevelKey(int levelType, int id);
    /// Stores "unlocked" under every level of both lists; does not save the store.
    void UnlockAllLevels() const;
};
