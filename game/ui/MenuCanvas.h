#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/core/IReportSection.h"

#include <functional>
#include <string>
#include <vector>

class MenuLevelButtonsGroup;

/// The screen layer of the menu scene: the main buttons, the two level grids, the links to the
/// maker's pages, the one-time coin prize for visiting the video channel, the promotion banner, the
/// privacy-policy acceptance and the playground's tap hint. Levels start from here only when their
/// stored progress has opened them.
///
/// Store keys: "privacy_policy" (1 once accepted), "didPressYouTube" (1 once the prize was paid);
/// it reads "showed-menu-spawn-click", which the playground writes.
class MenuCanvas : public eng::Component, public IReportSection {
    FLIPFALL_COMPONENT(MenuCanvas, eng::Component)
public:
    static constexpr const char* kPrivacyPolicyKey = "privacy_policy";
    static constexpr const char* kYouTubeKey = "didPressYouTube";
    static constexpr float kFadeTime = 0.3f; // s, in and out

    eng::Ref<eng::SceneObject> mainGroup;
    eng::Ref<MenuLevelButtonsGroup> parkourButtonsGroup;
    eng::Ref<MenuLevelButtonsGroup> killerButtonsGroup;
    eng::Ref<eng::SceneObject> spawnClickGroup; // "tap to drop something" hint of the playground
    eng::Ref<eng::UIRect> youtubeSubPrize;      // the video-channel prize badge
    eng::Ref<eng::Text> youtubePrizeText;
    int youtubePrizeAmount = 5000; // coins
    eng::Ref<eng::SceneObject> privacyPolicyGroup;
    std::vector<eng::Ref<eng::Graphic>> fadeExceptions;
    eng::Ref<eng::Button> promoteButton;
    eng::Ref<eng::UIRect> promoteGroupRectT;
    eng::Ref<eng::Image> promoteGameImg;
    eng::Ref<eng::Text> promoteGameText;
    eng::Ref<eng::Text> promoteGameTextDescr;
    eng::Ref<eng::Text> moneyText; // the balance on the main screen, "1000 $"

    /// Opens a web page and a store page; tests put recorders here.
    std::function<bool(const std::string&)> openAddress;
    std::function<bool(const std::string&)> openStorePage;

    static void Describe(eng::TypeBuilder<MenuCanvas>& t);

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

    /// Fades `targetGo` (none: the menu itself) in or out over 0.3 s.
    void FadeAlpha(bool inOrOut, eng::SceneObject* targetGo);
    void ActivateParkourLevelsGroup(bool activate);
    void ActivateKillerLevelsGroup(bool activate);
    /// Starts level `id` of `type` (0 Parkour, 1 Killer) when its stored progress has opened it.
    static void HandleButtonClick(int id, int type);
    void RestartMenu();
    void ShowPromotion(bool show);
    void EnableYouTubePrize(bool enable);
    /// Stores the acceptance and closes the privacy panel.
    void OnAcceptPrivacyClick();

    void OpenPrivacy();
    void OpenTerms();
    void OpenUserAgreement();
    void OpenMoreGames();
    /// Pays the prize once per installation, then opens the video channel.
    void OpenYoutube();
    void OpenFacebook();
    void OpenVK();
    void OpenDiscord();

    /// "menu": {"parkourLevels": [...], "killerLevels": [...]}: each grid button's shown state.
    void WriteReport(nlohmann::ordered_json& report) const override;

    /// "$" and the number with "," every three digits: 5000 gives "$5,000".
    static std::string MoneyStr(long long amount);

private:
    void ActivateLevelsGroup(MenuLevelButtonsGroup* grid, bool activate);
    void OpenPage(const char* addressKey);
    void UpdateMoneyText();
};
