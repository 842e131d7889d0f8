/*
 * Serves level records from one component copied out of a resource template, and builds the keys
 * under which each level's progress is stored in the preferences. The records and the progress are
 * kept apart and meet only through the level id.
 */
#include "game/core/SerializedGameData.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"

FLIPFALL_REGISTER_COMPONENT(SerializedGameData);

SerializedGameData* SerializedGameData::instance() {
    if (SerializedGameData* live = _instance.Get()) return live;
    eng::SceneObject* source = eng::Resources::Load(kResourcePath);
    if (!source) return nullptr;
    eng::SceneObject* copy = eng::Engine::Current().Instantiate(*source);
    // Keeps the copy alive across level changes, so _instance stays set and the template is not
    // loaded again.
    copy->SetSurvivesSceneLoads();
    _instance = copy->GetComponent<SerializedGameData>();
    return _instance.Get();
}

// Searches the list in order and returns a copy; if an id occurs twice, the first record wins.
LevelData SerializedGameData::GetLevelData(int levelType, int levelID) const {
    const std::vector<LevelData>* list = levelType == parkourLevelType  ? &parkourLevelsData
                                         : levelType == killerLevelType ? &killerLevelsData
                                                                        : nullptr;
    if (list)
        for (const LevelData& level : *list)
            if (level.id == levelID) return level;
    return LevelData{};
}

std::string SerializedGameData::GetLevelKey(int levelType, int id) {
    if (levelType == parkourLevelType) return GetParkourFormat(id);
    if (levelType == killerLevelType) return GetKillerFormat(id);
    return {};
}

void SerializedGameData::UnlockAllLevels() const {
    eng::Prefs& prefs = eng::Prefs::Current();
    // Overwrites whatever is stored, so a level at completedLevel (2) goes back to 1.
    for (const LevelData& level : parkourLevelsData) prefs.SetInt(GetParkourFormat(level.id), unlockedLevel);
    for (const LevelData& level : killerLevelsData) prefs.SetInt(GetKillerFormat(level.id), unlockedLevel);
}
