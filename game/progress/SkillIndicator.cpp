/*
 * Recolours a row of level pips and fills in a price label. ShowSkill turns a list of states into
 * pip colours and SetNextPrice takes finished text; neither keeps the states, so the caller passes
 * them again after a change.
 */
#include "game/progress/SkillIndicator.h"

FLIPFALL_REGISTER_COMPONENT(SkillIndicator);

void SkillIndicator::Describe(eng::TypeBuilder<SkillIndicator>& t) {
    t.Field("skillIndicators", &SkillIndicator::skillIndicators)
        .Field("lockedSkillColor", &SkillIndicator::lockedSkillColor)
        .Field("unlockedSkillColor", &SkillIndicator::unlockedSkillColor)
        .Field("usedSkillColor", &SkillIndicator::usedSkillColor)
        .Field("nextPrice", &SkillIndicator::nextPrice)
        .Operation("SetNextPrice", &SkillIndicator::SetNextPrice);
}

void SkillIndicator::ShowSkill(const SkillShowInfo& info) {
    // Stops at the shorter list: five states on eight pips leave the last three as they were.
    for (size_t i = 0; i < info.skills.size() && i < skillIndicators.size(); ++i) {
        eng::Image* pip = skillIndicators[i].Get();
        if (!pip) continue;
        switch (info.skills[i]) {
        case SkillIndicatorState::used: pip->color = usedSkillColor; break;
        case SkillIndicatorState::unlocked: pip->color = unlockedSkillColor; break;
        default: pip->color = lockedSkillColor; break;
        }
    }
}

void SkillIndicator::SetNextPrice(const std::string& text) {
    if (eng::Text* label = nextPrice.Get()) label->text = text;
}
