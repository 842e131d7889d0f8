/*
 * Sells ability levels for coins and keeps their states in the preferences store. Enabling the
 * screen loads the states and redraws the rows; a row's click then arrives at ClickProperty, which
 * changes at most one level, saves and redraws. The store also holds one resulting multiplier per
 * ability under its own key, so GetUsedValues needs only the ability names and not the loaded
 * lists. LoadData sizes the lists by the price count and has to run before a click or a save
 * indexes them.
 */
#include "game/progress/AbilitiesCanvas.h"

#include "engine/platform/Prefs.h"
#include "game/core/GameData.h"
#include "game/services/MAnalytics.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/UIFader.h"

#include <algorithm>

FLIPFALL_REGISTER_COMPONENT(AbilitiesCanvas);

namespace {

std::string LevelKey(const std::string& name, int level) {
    return name + std::to_string(level);
}

std::string ValueKey(const std::string& name) {
    return name + AbilitiesCanvas::kValueSuffix;
}

} // namespace

// Searches from the top because lower levels stay marked as used: states 2, 2, 1 give 1.
int AbilityProperty::Used() const {
    for (int i = int(progress.size()) - 1; i >= 0; --i)
        if (progress[size_t(i)] == AbilitiesCanvas::kUsed) return i;
    return -1;
}

// Relies on locked being the lowest state number: states 2, 1, 0 give 1 here, while Used gives 0.
int AbilityProperty::UsedOrUnlocked() const {
    for (int i = int(progress.size()) - 1; i >= 0; --i)
        if (progress[size_t(i)] > AbilitiesCanvas::kLocked) return i;
    return -1;
}

void AbilitiesCanvas::Describe(eng::TypeBuilder<AbilitiesCanvas>& t) {
    t.Field("props", &AbilitiesCanvas::props)
        .Field("moneyText", &AbilitiesCanvas::moneyText)
        .Field("fadeExceptions", &AbilitiesCanvas::fadeExceptions)
        .Operation("FadeAlpha", static_cast<void (AbilitiesCanvas::*)(bool)>(&AbilitiesCanvas::FadeAlpha))
        .Operation("UpdatePropertyDrawers", &AbilitiesCanvas::UpdatePropertyDrawers);
}

void AbilitiesCanvas::OnEnable() {
    LoadData();
    UpdatePropertyDrawers();
}

float AbilitiesCanvas::LevelValue(int level, int levelCount) {
    // A single level is the first and the last at once: it keeps the base multiplier.
    if (levelCount < 2) return 1.0f;
    // Level 2 of 5 gives 1 + 0.25 × 2/4 = 1.125. The clamp keeps a level outside the row within 1
    // to 1.25.
    return 1.0f + kMaxBonus * std::clamp(float(level) / float(levelCount - 1), 0.0f, 1.0f);
}

void AbilitiesCanvas::LoadData() {
    const eng::Prefs& store = eng::Prefs::Current();
    for (AbilityProperty& prop : props) {
        const int n = prop.levelCount();
        prop.values.resize(size_t(n));
        prop.progress.resize(size_t(n));
        for (int j = 0; j < n; ++j)
            prop.values[size_t(j)] = LevelValue(j, n);
        for (int i = 0; i < n; ++i)
            prop.progress[size_t(i)] = store.GetInt(LevelKey(prop.name, i), kLocked);
    }
}

void AbilitiesCanvas::SaveData() {
    eng::Prefs& store = eng::Prefs::Current();
    for (const AbilityProperty& prop : props) {
        const int n = prop.levelCount();
        for (int i = 0; i < n; ++i)
            store.SetInt(LevelKey(prop.name, i), prop.progress[size_t(i)]);
        // With nothing in use, Used returns -1 and the clamp turns it into level 0, whose
        // multiplier is 1. The inner max keeps the upper bound from falling below the lower one
        // when a row has no levels.
        const int used = std::clamp(prop.Used(), 0, std::max(n - 1, 0));
        store.SetFloat(ValueKey(prop.name), n > 0 ? prop.values[size_t(used)] : 1.0f);
    }
    store.Save();
}

// From states 2, 1, 0 a plus gives 2, 2, 0 for free, the next plus charges prices[2] and gives 2,
// 2, 2, and a minus then gives 2, 2, 1: the level stays bought and no coins are returned.
void AbilitiesCanvas::ClickProperty(AbilityProperty* prop, int dir) {
    if (!prop) return;
    eng::Prefs::Transaction purchase; // the coins and the ability's level in one save
    const int last = prop->levelCount() - 1;
    const int u = prop->Used();
    if (dir == -1) {
        if (u >= 0) prop->progress[size_t(u)] = kUnlocked;
    } else if (dir == 1 && u < last) {
        const int next = u + 1;
        if (u < prop->UsedOrUnlocked()) {
            prop->progress[size_t(next)] = kUsed; // bought before: free
        } else {
            GameData& data = *GameData::instance();
            const int price = prop->prices[size_t(next)];
            if (data.money() < price) {
                if (DialogWindow* dialog = DialogWindow::instance.Get())
                    dialog->ShowDefaultNotification(kNoMoneyText, kNoMoneyButton, [] {});
            } else {
                prop->progress[size_t(next)] = kUsed;
                data.money(data.money() - price);
                if (MAnalytics* analytics = MAnalytics::inst.Get())
                    analytics->Analytics_SendEvent_BuyItem("ability", prop->name);
            }
        }
    }
    SaveData();
    UpdatePropertyDrawers();
}

// The pointer leads into props, so it must not be kept across a change of that list's size.
AbilityProperty* AbilitiesCanvas::GetAbilityProperty(const std::string& name) {
    for (AbilityProperty& prop : props)
        if (prop.name == name) return &prop;
    return nullptr;
}

std::map<std::string, float> AbilitiesCanvas::GetUsedValues() const {
    const eng::Prefs& store = eng::Prefs::Current();
    std::map<std::string, float> values;
    for (const AbilityProperty& prop : props)
        values[prop.name] = store.GetFloat(ValueKey(prop.name), 1.0f);
    return values;
}

void AbilitiesCanvas::UpdatePropertyDrawers() {
    if (eng::Text* text = moneyText.Get()) text->text = GameData::instance()->GetFormatedMoneyText();
    for (const AbilityProperty& prop : props) {
        AbilityPropertyDrawer* drawer = prop.propertyDrawer.Get();
        const int n = prop.levelCount();
        if (!drawer || n == 0) continue;
        drawer->ShowProgress(prop.progress);
        const int k = prop.UsedOrUnlocked();
        // The price shown is that of the level after the highest bought one, even while a lower
        // level could be put back in use for free. With nothing bought, k is -1 and next is 0; the
        // clamp makes next equal k only at the last level, which shows as MAX.
        const int next = std::clamp(k + 1, 0, n - 1);
        drawer->SetPrice(next == k ? kMaxPriceText : std::to_string(prop.prices[size_t(next)]) + "$");
    }
}

void AbilitiesCanvas::FadeAlpha(bool inOrOut, eng::SceneObject* targetRoot) {
    UIFader::instance()->Fade(FadeSettings::Panel(targetRoot ? targetRoot : &sceneObject(), inOrOut,
                                                  inOrOut ? kFadeInTime : kFadeOutTime, fadeExceptions));
    // Fading another object must not change who receives the close event, so the handler is
    // touched only for the screen itself.
    if (targetRoot && targetRoot != &sceneObject()) return;
    if (inOrOut)
        KeyEventHandler::instance()->PushCloseEventHandler(this);
    else
        KeyEventHandler::instance()->RemoveCloseEventHandler(this);
}

void AbilitiesCanvas::CloseEvent() {
    if (CanvasManager* hub = CanvasManager::instance.Get())
        hub->ActivateAbilitiesCanvas(false);
    else
        FadeAlpha(false);
}
