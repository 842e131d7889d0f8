/*
 * Links one row of widgets to the abilities screen in both directions: clicks go to the screen
 * under the row's ability name, and the screen answers through SetPrice and ShowProgress. No
 * progress is kept here, so the pips show what the last call passed in.
 */
#include "game/progress/AbilityIndicator.h"

FLIPFALL_REGISTER_COMPONENT(AbilityIndicator);

void AbilityIndicator::Describe(eng::TypeBuilder<AbilityIndicator>& t) {
    t.Field("abilitiesCanvas", &AbilityIndicator::abilitiesCanvas)
        .Field("propertyName", &AbilityIndicator::propertyName)
        .Field("priceText", &AbilityIndicator::priceText)
        .Field("indicators", &AbilityIndicator::indicators)
        .Field("lockedColor", &AbilityIndicator::lockedColor)
        .Field("unlockedColor", &AbilityIndicator::unlockedColor)
        .Field("usedColor", &AbilityIndicator::usedColor)
        .Operation("HandleClick", &AbilityIndicator::HandleClick);
}

void AbilityIndicator::HandleClick(int direction) {
    // An unknown name yields a null ability, which ClickProperty ignores without saving.
    if (AbilitiesCanvas* screen = abilitiesCanvas.Get())
        screen->ClickProperty(screen->GetAbilityProperty(propertyName), direction);
}

void AbilityIndicator::SetPrice(const std::string& text) {
    if (eng::Text* t = priceText.Get()) t->text = text;
}

void AbilityIndicator::ShowProgress(const std::vector<int>& values) {
    for (size_t i = 0; i < indicators.size(); ++i) {
        eng::Image* pip = indicators[i].Get();
        if (!pip) continue;
        // Pips beyond the given levels count as locked; levels beyond the pips are not drawn.
        const int state = i < values.size() ? values[i] : AbilitiesCanvas::kLocked;
        pip->color = state == AbilitiesCanvas::kUsed       ? usedColor
                     : state == AbilitiesCanvas::kUnlocked ? unlockedColor
                                                           : lockedColor;
    }
}
