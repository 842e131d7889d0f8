#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/render/Art.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class ChallengeType : int32_t {
    None = 0,
    Backflip = 1,
    Frontflip = 2,
    KillEnemy = 3,
    Die = 4,
    AirTime = 5,
    UseTrick = 6,
    EarnMoney = 7,
};

/// Over what a challenge's progress counts.
enum class ChallengeTimeFrame : int32_t {
    None = 0,
    OneRun = 1, // within one run
    Total = 2,  // over every run, kept in the store
};

template <> struct eng::EnumNames<ChallengeType> {
    static constexpr std::array<std::pair<ChallengeType, const char*>, 8> entries{{
        {ChallengeType::None, "None"},
        {ChallengeType::Backflip, "Backflip"},
        {ChallengeType::Frontflip, "Frontflip"},
        {ChallengeType::KillEnemy, "KillEnemy"},
        {ChallengeType::Die, "Die"},
        {ChallengeType::AirTime, "AirTime"},
        {ChallengeType::UseTrick, "UseTrick"},
        {ChallengeType::EarnMoney, "EarnMoney"},
    }};
};
template <> struct eng::EnumNames<ChallengeTimeFrame> {
    static constexpr std::array<std::pair<ChallengeTimeFrame, const char*>, 3> entries{{
        {ChallengeTimeFrame::None, "None"},
        {ChallengeTimeFrame::OneRun, "OneRun"},
        {ChallengeTimeFrame::Total, "Total"},
    }};
};

/// One kind of task and how its target grows along the sequence.
struct ChallengePreset {
    ChallengeType type = ChallengeType::None;
    ChallengeTimeFrame timeFrame = ChallengeTimeFrame::None; // set from the list the preset is in
    int startValue = 0;    // target of the sequence's first challenge
    int endValue = 0;      // target approached by the last one
    float exponent = 1.0f; // curve of the growth
    int chance = 10;       // weight when the sequence is drawn

    static void Describe(eng::StructBuilder<ChallengePreset>& b) {
        b.Field("type", &ChallengePreset::type)
            .Field("timeFrame", &ChallengePreset::timeFrame)
            .Field("startValue", &ChallengePreset::startValue)
            .Field("endValue", &ChallengePreset::endValue)
            .Field("exponent", &ChallengePreset::exponent)
            .Field("chance", &ChallengePreset::chance);
    }
};

/// One task with its progress and target.
struct Challenge {
    ChallengeType type = ChallengeType::None;
    ChallengeTimeFrame timeFrame = ChallengeTimeFrame::None;
    int targetAmount = 0;

    static void Describe(eng::StructBuilder<Challenge>& b) {
        b.Field("type", &Challenge::type)
            .Field("timeFrame", &Challenge::timeFrame)
            .Field("targetAmount", &Challenge::targetAmount)
            .Field("amount", &Challenge::_amount);
    }

    int amount() const { return _amount; }
    void SetValue(int value) { _amount = value; }
    /// "challenge_" + type + "_" + time frame, both lower case ("challenge_killenemy_total").
    std::string Key() const;
    /// The task line: "Do 2/5 backflips in one run".
    std::string ToPrettyText() const;

    int _amount = 0; // progress
};

/// The challenges: a fixed sequence of 128 tasks drawn from a few presets, the same on every start
/// and every device, the player's place in it and the running totals of the "total" tasks. Lives on
/// the in-game display, which initialises it and ticks it; the current task shows as one line there.
/// Progress is not counted yet: the entry points for it take no action.
class ChallengeManager : public eng::Component {
    FLIPFALL_COMPONENT(ChallengeManager, eng::Component)
public:
    static inline eng::Ref<ChallengeManager> inst; // the live manager, set by Init
    static constexpr int MAX_CHALLENGE_COUNT = 128;
    static constexpr float DEFAULT_ONE_RUN_EXP = 1.0f;
    static constexpr float DEFAULT_TOTAL_RUN_EXP = 3.0f;
    static constexpr uint64_t kSeed = 542; // the sequence's seed: the same tasks everywhere
    static constexpr const char* kCurrentChallengeKey = "currentChallengeID";

    eng::Color normalColor = eng::Palette::kInk; // the task line while open
    eng::Color doneColor = eng::Palette::kHealth;
    eng::Ref<eng::UIRect> challengeRectT; // the panel
    eng::Ref<eng::Text> challengeTaskText;
    eng::Ref<eng::Text> challengeRewardText;
    eng::Vec2 startChallengeRectPos; // the panel's anchored position, taken by Init
    int currentChallengeID = 0;      // place in the sequence, from the store
    std::vector<Challenge> challenges;
    std::vector<ChallengePreset> oneRunPresets{
        {ChallengeType::Backflip, ChallengeTimeFrame::None, 1, 8, DEFAULT_ONE_RUN_EXP, 10},
        {ChallengeType::AirTime, ChallengeTimeFrame::None, 3, 8, DEFAULT_ONE_RUN_EXP, 10},
    };
    std::vector<ChallengePreset> totalRunPresets{
        {ChallengeType::Backflip, ChallengeTimeFrame::None, 5, 150, DEFAULT_TOTAL_RUN_EXP, 10},
        {ChallengeType::AirTime, ChallengeTimeFrame::None, 10, 250, DEFAULT_TOTAL_RUN_EXP, 10},
        {ChallengeType::KillEnemy, ChallengeTimeFrame::None, 2, 100, DEFAULT_TOTAL_RUN_EXP, 10},
    };
    std::vector<ChallengePreset> allPresets;
    std::vector<Challenge> challengesData; // one running record per preset, in allPresets order

    static void Describe(eng::TypeBuilder<ChallengeManager>& t);

    /// Publishes this manager, reads the place in the sequence, builds the sequence and the running
    /// records (totals from the store), and writes the current task into the panel.
    void Init();
    void Tick() {}
    /// The current task; none before Init.
    Challenge* GetCurrentChallenge();
    /// The running record of the current task's kind (its preset's type and time frame); none when
    /// no preset has that kind.
    Challenge* GetCurrentChallengeData();
    void AddChallengeScore(ChallengeType type, int amount) { (void)type, (void)amount; }
    void AddChallengeScoreToAll(ChallengeType type, int amount) { (void)type, (void)amount; }
    void Show(bool show, const Challenge* doneChallenge) { (void)show, (void)doneChallenge; }

    void PrepareChallengePresets();
    void GenerateChallenges();

private:
    eng::Random rand{kSeed};
};
