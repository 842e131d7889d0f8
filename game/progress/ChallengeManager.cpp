/*
 * Builds a repeatable sequence of challenges from presets and shows the one selected by the stored
 * index. Init merges the presets, generates the sequence, creates one progress record per preset
 * and writes the task text, in that order because the later steps read the lists filled earlier.
 * The sequence holds the targets, while stored totals go into the separate records, which are
 * matched to the current challenge by type and time frame.
 */
#include "game/progress/ChallengeManager.h"

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/core/MExt.h"

#include <algorithm>
#include <cctype>
#include <cmath>

FLIPFALL_REGISTER_COMPONENT(ChallengeManager);

namespace {

// The lambda takes an unsigned char because tolower is undefined for negative char values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

// The target is not part of the key, so challenges of the same type and time frame share one
// stored amount. Changing the enum names changes the keys and loses touch with saved amounts.
std::string Challenge::Key() const {
    return "challenge_" + Lower(eng::EnumName(type)) + "_" + Lower(eng::EnumName(timeFrame));
}

// An amount of 3 and a target of 10 for a one-run backflip challenge read "Do 3/10 backflips in
// one run".
std::string Challenge::ToPrettyText() const {
    const std::string progress = std::to_string(_amount) + "/" + std::to_string(targetAmount);
    std::string line;
    switch (type) {
    case ChallengeType::Backflip: line = "Do " + progress + " backflips"; break;
    case ChallengeType::KillEnemy: line = "Kill " + progress + " enemies"; break;
    case ChallengeType::AirTime: line = "Do " + progress + " air time"; break;
    default: line = "[unknown challenge]"; break;
    }
    switch (timeFrame) {
    case ChallengeTimeFrame::OneRun: return line + " in one run";
    case ChallengeTimeFrame::Total: return line + " total";
    case ChallengeTimeFrame::None: break;
    }
    return line;
}

void ChallengeManager::Describe(eng::TypeBuilder<ChallengeManager>& t) {
    t.Field("normalColor", &ChallengeManager::normalColor)
        .Field("doneColor", &ChallengeManager::doneColor)
        .Field("challengeRectT", &ChallengeManager::challengeRectT)
        .Field("challengeTaskText", &ChallengeManager::challengeTaskText)
        .Field("challengeRewardText", &ChallengeManager::challengeRewardText)
        .Field("oneRunPresets", &ChallengeManager::oneRunPresets)
        .Field("totalRunPresets", &ChallengeManager::totalRunPresets)
        .Operation("Init", &ChallengeManager::Init);
}

void ChallengeManager::Init() {
    inst = this;
    if (const eng::UIRect* panel = challengeRectT.Get()) startChallengeRectPos = panel->anchoredPosition();

    const eng::Prefs& store = eng::Prefs::Current();
    const int stored = store.GetInt(kCurrentChallengeKey, 0);
    // A damaged store must not send the display past the end of the sequence.
    currentChallengeID = std::clamp(stored, 0, MAX_CHALLENGE_COUNT - 1);
    if (currentChallengeID != stored)
        eng::Log::Warning("The stored \"currentChallengeID\" " + std::to_string(stored) +
                          " lies outside the sequence; challenge " + std::to_string(currentChallengeID) +
                          " is shown");

    PrepareChallengePresets();
    GenerateChallenges();

    challengesData.clear();
    for (const ChallengePreset& preset : allPresets) {
        Challenge record{preset.type, preset.timeFrame, 0};
        // Only totals carry over between sessions; a one-run record is not read from the store.
        if (preset.timeFrame == ChallengeTimeFrame::Total) record.SetValue(store.GetInt(record.Key(), 0));
        challengesData.push_back(record);
    }

    if (eng::Text* task = challengeTaskText.Get()) {
        const Challenge* current = GetCurrentChallenge();
        task->text = current ? current->ToPrettyText() : "";
        task->color = normalColor;
    }
}

void ChallengeManager::PrepareChallengePresets() {
    for (ChallengePreset& preset : oneRunPresets)
        preset.timeFrame = ChallengeTimeFrame::OneRun;
    for (ChallengePreset& preset : totalRunPresets)
        preset.timeFrame = ChallengeTimeFrame::Total;
    // The merged order feeds the seeded draw below, so swapping the two lists can change the
    // sequence.
    allPresets = oneRunPresets;
    allPresets.insert(allPresets.end(), totalRunPresets.begin(), totalRunPresets.end());
}

void ChallengeManager::GenerateChallenges() {
    // Reseeding gives the same sequence for the same presets on each call, which the stored index
    // depends on. Changing the seed, the presets or their chances can put a different challenge
    // behind a saved index.
    rand.Seed(kSeed);
    challenges.clear();
    if (allPresets.empty()) return;
    std::vector<int> chances;
    std::vector<int> indexes;
    for (size_t i = 0; i < allPresets.size(); ++i) {
        chances.push_back(allPresets[i].chance);
        indexes.push_back(int(i));
    }
    for (int i = 0; i < MAX_CHALLENGE_COUNT; ++i) {
        const ChallengePreset& preset = allPresets[size_t(MExt::GetWithChance(indexes, chances, rand))];
        const float x =
            std::clamp(std::pow(float(i) / float(MAX_CHALLENGE_COUNT), preset.exponent), 0.0f, 1.0f);
        // Since i stays below the count, a positive exponent keeps x below 1 and the target short
        // of endValue. Where i is half the count and the exponent is 2, x is 0.25, so a range of
        // 10 to 20 gives 12.5, cut to 12.
        const int target = int(float(preset.startValue) + float(preset.endValue - preset.startValue) * x);
        challenges.push_back({preset.type, preset.timeFrame, target});
    }
}

Challenge* ChallengeManager::GetCurrentChallenge() {
    if (currentChallengeID < 0 || size_t(currentChallengeID) >= challenges.size()) return nullptr;
    return &challenges[size_t(currentChallengeID)];
}

// Presets with the same type and time frame resolve to the first such record. The pointer is valid
// only until Init rebuilds the list.
Challenge* ChallengeManager::GetCurrentChallengeData() {
    const Challenge* current = GetCurrentChallenge();
    if (!current) return nullptr;
    for (Challenge& record : challengesData)
        if (record.type == current->type && record.timeFrame == current->timeFrame) return &record;
    return nullptr;
}
