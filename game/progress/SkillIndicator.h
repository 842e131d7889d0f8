#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class SkillIndicatorState : int32_t { locked = 0, unlocked = 1, used = 2 };

template <> struct eng::EnumNames<SkillIndicatorState> {
    static constexpr std::array<std::pair<SkillIndicatorState, const char*>, 3> entries{{
        {SkillIndicatorState::locked, "locked"},
        {SkillIndicatorState::unlocked, "unlocked"},
        {SkillIndicatorState::used, "used"},
    }};
};

/// The states of one skill's levels, in order, for its row.
struct SkillShowInfo {
    std::vector<SkillIndicatorState> skills;
};

/// One skill's row on the skills menu: a pip per level coloured by its state, and the price of the
/// next level ("MAX" when every level is bought).
class SkillIndicator : public eng::Component {
    FLIPFALL_COMPONENT(SkillIndicator, eng::Component)
public:
    std::vector<eng::Ref<eng::Image>> skillIndicators; // one pip per level, same order as the levels
    eng::Color lockedSkillColor{0.35f, 0.38f, 0.44f, 1.0f};
    eng::Color unlockedSkillColor{0.98f, 0.74f, 0.16f, 1.0f};
    eng::Color usedSkillColor{0.22f, 0.78f, 0.35f, 1.0f};
    eng::Ref<eng::Text> nextPrice;

    static void Describe(eng::TypeBuilder<SkillIndicator>& t);

    void ShowSkill(const SkillShowInfo& info);
    void SetNextPrice(const std::string& text);
};
