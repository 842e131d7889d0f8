/*
 * Runs the menu scene's screen, with the saved store deciding what it shows. OnCreate fills in the
 * two page openers, OnStart sets up the hint, badge, banner and privacy panel from stored flags,
 * and OnUpdate keeps the pulses and the balance moving. Opening a level grid cross-fades it with
 * the main group and refreshes its buttons. A tap on a level ends in the static HandleButtonClick,
 * which reads the stored progress again before it loads the scene. Link methods look an address up
 * by key and hand it to an opener.
 */
#include "game/ui/MenuCanvas.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/System.h"
#include "game/core/GameData.h"
#include "game/core/GameEvents.h"
#include "game/core/MainMenuGC.h"
#include "game/core/RoutineManager.h"
#include "game/effects/EffectsManager.h"
#include "game/player/SlowmotionManager.h"
#include "game/ui/GameAddresses.h"
#include "game/ui/MenuLevelButton.h"
#include "game/ui/MenuLevelButtonsGroup.h"
#include "game/ui/SceneTransitionCanvas.h"
#include "game/ui/UIFader.h"
#include "game/ui/URIOpener.h"

#include <cmath>

FLIPFALL_REGISTER_COMPONENT(MenuCanvas);

// The two opener functions are not listed here, so they are set in code only; OnCreate supplies
// the defaults.
void MenuCanvas::Describe(eng::TypeBuilder<MenuCanvas>& t) {
    t.Field("mainGroup", &MenuCanvas::mainGroup)
        .Field("parkourButtonsGroup", &MenuCanvas::parkourButtonsGroup)
        .Field("killerButtonsGroup", &MenuCanvas::killerButtonsGroup)
        .Field("spawnClickGroup", &MenuCanvas::spawnClickGroup)
        .Field("youtubeSubPrize", &MenuCanvas::youtubeSubPrize)
        .Field("youtubePrizeText", &MenuCanvas::youtubePrizeText)
        .Field("youtubePrizeAmount", &MenuCanvas::youtubePrizeAmount)
        .Field("privacyPolicyGroup", &MenuCanvas::privacyPolicyGroup)
        .Field("fadeExceptions", &MenuCanvas::fadeExceptions)
        .Field("promoteButton", &MenuCanvas::promoteButton)
        .Field("promoteGroupRectT", &MenuCanvas::promoteGroupRectT)
        .Field("promoteGameImg", &MenuCanvas::promoteGameImg)
        .Field("promoteGameText", &MenuCanvas::promoteGameText)
        .Field("promoteGameTextDescr", &MenuCanvas::promoteGameTextDescr)
        .Field("moneyText", &MenuCanvas::moneyText)
        .Operation("ActivateParkourLevelsGroup", &MenuCanvas::ActivateParkourLevelsGroup)
        .Operation("ActivateKillerLevelsGroup", &MenuCanvas::ActivateKillerLevelsGroup)
        .Operation("RestartMenu", &MenuCanvas::RestartMenu)
        .Operation("ShowPromotion", &MenuCanvas::ShowPromotion)
        .Operation("EnableYouTubePrize", &MenuCanvas::EnableYouTubePrize)
        .Operation("OnAcceptPrivacyClick", &MenuCanvas::OnAcceptPrivacyClick)
        .Operation("OpenPrivacy", &MenuCanvas::OpenPrivacy)
        .Operation("OpenTerms", &MenuCanvas::OpenTerms)
        .Operation("OpenUserAgreement", &MenuCanvas::OpenUserAgreement)
        .Operation("OpenMoreGames", &MenuCanvas::OpenMoreGames)
        .Operation("OpenYoutube", &MenuCanvas::OpenYoutube)
        .Operation("OpenFacebook", &MenuCanvas::OpenFacebook)
        .Operation("OpenVK", &MenuCanvas::OpenVK)
        .Operation("OpenDiscord", &MenuCanvas::OpenDiscord);
}

// The sign is split off first so that it lands before the dollar: -5000 gives "-$5,000".
std::string MenuCanvas::MoneyStr(long long amount) {
    std::string digits = std::to_string(amount < 0 ? -amount : amount);
    // Works from the right, so an inserted comma never shifts a position still to be visited.
    // 1234567 has 7 digits: i = 4 gives "1234,567", then i = 1 gives "1,234,567". The test i > 0
    // keeps 500 from becoming ",500".
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(size_t(i), ",");
    return (amount < 0 ? "-$" : "$") + digits;
}

void MenuCanvas::WriteReport(nlohmann::ordered_json& report) const {
    // Empty references and objects without a MenuLevelButton are skipped, so list positions match
    // level ids only while every entry is filled. A missing grid gives an empty array. The state
    // is the one last stored in the button, not a fresh read of the store.
    const auto states = [](const MenuLevelButtonsGroup* grid) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        if (!grid) return out;
        for (const eng::Ref<eng::UIRect>& rect : grid->group.buttons)
            if (const MenuLevelButton* button = rect ? rect->sceneObject().GetComponent<MenuLevelButton>() : nullptr)
                out.push_back(eng::EnumName(button->state));
        return out;
    };
    report["menu"] = {{"parkourLevels", states(parkourButtonsGroup.Get())},
                      {"killerLevels", states(killerButtonsGroup.Get())}};
}

void MenuCanvas::OnCreate() {
    // Only an empty opener gets its default, so one assigned before creation is kept.
    if (!openAddress) openAddress = [](const std::string& url) { return eng::System::OpenAddress(url); };
    if (!openStorePage) openStorePage = &URIOpener::OpenURI;
}

void MenuCanvas::OnStart() {
    EffectsManager::instance()->PlayMusic();
    const eng::Prefs& store = eng::Prefs::Current();
    // The hint is only switched on here. Once the key is set, the object keeps the visibility the
    // scene gave it.
    if (store.GetInt(MainMenuGC::kSpawnClickKey, 0) == 0)
        if (eng::SceneObject* hint = spawnClickGroup.Get()) hint->SetActive(true);
    SceneTransitionCanvas::instance()->DisableTransition();
    if (eng::Text* text = youtubePrizeText.Get()) text->text = MoneyStr(youtubePrizeAmount);
    // A paid prize hides its badge. While unpaid, the badge is left as the scene has it.
    if (store.GetInt(kYouTubeKey, 0) == 1) EnableYouTubePrize(false);
    if (eng::Button* button = promoteButton.Get()) {
        // Cleared first so that a click opens the promoted game's page once and does nothing else.
        // The listener reads openStorePage at the click, so an opener replaced later is still
        // used.
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([this] { openStorePage(GameAddresses::Get("promotedGame")); });
    }
    // A new player is asked to accept the privacy policy before anything else.
    if (eng::SceneObject* privacy = privacyPolicyGroup.Get())
        privacy->SetActive(store.GetInt(kPrivacyPolicyKey, 0) == 0);
    UpdateMoneyText();
}

void MenuCanvas::OnUpdate() {
    const float t = float(engine().time().time());
    if (eng::UIRect* badge = youtubeSubPrize.Get()) {
        // The badge swings between 0.95 and 1.05 of its size about every 2.1 s (2π / 3). The
        // banner below moves more gently, between 0.985 and 1.015 about every 3.1 s.
        const float s = 1.0f + 0.05f * std::sin(3.0f * t);
        badge->SetLocalScale({s, s});
    }
    if (eng::UIRect* banner = promoteGroupRectT.Get()) {
        const float s = 1.0f + 0.015f * std::sin(2.0f * t);
        banner->SetLocalScale({s, s});
    }
    // Refreshed each frame, so a balance changed elsewhere, such as by the prize in OpenYoutube,
    // shows without a call from there.
    UpdateMoneyText();
}

void MenuCanvas::UpdateMoneyText() {
    // The balance uses GameData's own format; MoneyStr serves the prize label.
    if (eng::Text* text = moneyText.Get()) text->text = GameData::instance()->GetFormatedMoneyText();
}

// With no target the canvas's own object is faded. The same fadeExceptions go along whatever the
// target is.
void MenuCanvas::FadeAlpha(bool inOrOut, eng::SceneObject* targetGo) {
    UIFader::instance()->Fade(
        FadeSettings::Panel(targetGo ? targetGo : &sceneObject(), inOrOut, kFadeTime, fadeExceptions));
}

// The main group and the grid fade in opposite directions: activate = true takes the main group
// out and brings the grid in, false does the reverse. Button states are refreshed both ways, which
// also writes the store.
void MenuCanvas::ActivateLevelsGroup(MenuLevelButtonsGroup* grid, bool activate) {
    if (eng::SceneObject* main = mainGroup.Get()) FadeAlpha(!activate, main);
    // Checked after the main group's fade, so that fade runs even when no grid is assigned.
    if (!grid) return;
    FadeAlpha(activate, &grid->sceneObject());
    grid->UpdateButtonStates();
}

void MenuCanvas::ActivateParkourLevelsGroup(bool activate) { ActivateLevelsGroup(parkourButtonsGroup.Get(), activate); }

void MenuCanvas::ActivateKillerLevelsGroup(bool activate) { ActivateLevelsGroup(killerButtonsGroup.Get(), activate); }

// Static, so a level button needs no reference to the canvas. The key and the scene name share the
// 0-based id: id 3 of type 1 checks "killer_level_3" and loads "Killer_3". Types other than 0 and
// 1 are ignored.
void MenuCanvas::HandleButtonClick(int id, int type) {
    std::string key;
    std::string scene;
    if (type == 1) {
        key = "killer_level_" + std::to_string(id);
        scene = "Killer_" + std::to_string(id);
    } else if (type == 0) {
        key = "parkour_level_" + std::to_string(id);
        scene = "Parkour_" + std::to_string(id);
    } else {
        return;
    }
    // A key that was never written reads as 0, which counts as locked. Both 1 (unlocked) and 2
    // (completed) pass, so finished levels can be replayed.
    if (eng::Prefs::Current().GetInt(key, 0) <= 0) return; // locked: no message
    // From here to the load, whatever this scene left running is stopped, so that fades, slow
    // motion, event handlers and routines do not carry on into the level. Managers that do not
    // exist are passed over.
    if (UIFader* fader = UIFader::InstanceIfExist()) fader->StopFade();
    if (SlowmotionManager* slowmotion = SlowmotionManager::InstanceIfExist()) slowmotion->StopSlowmotion();
    GameEvents::UnregisterAllEvents();
    if (RoutineManager* routines = RoutineManager::InstanceIfExist()) routines->StopAllRoutines();
    SceneTransitionCanvas::LoadScene(scene);
}

// Loads whichever scene is active again, so no scene name is fixed here.
void MenuCanvas::RestartMenu() { SceneTransitionCanvas::LoadScene(engine().activeSceneName()); }

void MenuCanvas::ShowPromotion(bool show) {
    if (eng::UIRect* banner = promoteGroupRectT.Get()) banner->sceneObject().SetActive(show);
}

void MenuCanvas::EnableYouTubePrize(bool enable) {
    if (eng::UIRect* badge = youtubeSubPrize.Get()) badge->sceneObject().SetActive(enable);
}

// The flag is saved before the fade begins, so quitting during the fade does not bring the panel
// back at the next start. A panel already inactive is not faded again.
void MenuCanvas::OnAcceptPrivacyClick() {
    eng::Prefs& store = eng::Prefs::Current();
    store.SetInt(kPrivacyPolicyKey, 1);
    store.Save();
    if (eng::SceneObject* privacy = privacyPolicyGroup.Get(); privacy && privacy->activeSelf())
        FadeAlpha(false, privacy);
}

// The shared path for web links: replacing openAddress redirects them together. Store pages go
// through openStorePage instead.
void MenuCanvas::OpenPage(const char* addressKey) { openAddress(GameAddresses::Get(addressKey)); }

void MenuCanvas::OpenPrivacy() { OpenPage("privacyPolicy"); }
void MenuCanvas::OpenTerms() { OpenPage("termsOfService"); }
void MenuCanvas::OpenUserAgreement() { OpenPage("userAgreement"); }
void MenuCanvas::OpenMoreGames() { openStorePage(GameAddresses::Get("moreGames")); }
void MenuCanvas::OpenFacebook() { OpenPage("facebook"); }
void MenuCanvas::OpenVK() { OpenPage("vk"); }
void MenuCanvas::OpenDiscord() { OpenPage("discord"); }

// The prize is paid on the tap itself, whether or not the page then opens. With a balance of 1000
// and the default prize of 5000, the first tap leaves 6000; later taps find the flag set and only
// open the page.
void MenuCanvas::OpenYoutube() {
    eng::Prefs& store = eng::Prefs::Current();
    if (store.GetInt(kYouTubeKey, 0) == 0) {
        GameData& data = *GameData::instance();
        store.SetInt(kYouTubeKey, 1);
        data.SetMoneyUnsaved(data.money() + youtubePrizeAmount); // the flag and the coins in one save
        store.Save();
    }
    // Outside the condition, so the badge is hidden after a repeated tap as well.
    EnableYouTubePrize(false);
    OpenPage("videoChannel");
}
