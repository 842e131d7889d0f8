#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/platform/System.h"
#include "engine/ui/Graphic.h"
#include "game/player/KeyEventHandler.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// The rate-the-game flow offered after wins from level 11 on: a star rating; four or five stars ask
/// for a rating in the store, fewer go straight to the thank-you screen. Once the player has decided,
/// the flow never comes back. Every operation but PlayerHasVoted and ShowVoteDialog is bound to a
/// button.
class VoteDialog : public eng::Component, public ICloseEventHandler {
    FLIPFALL_COMPONENT(VoteDialog, eng::Component)
public:
    static constexpr const char* kVoteDecisionKey = "player-gp-vote"; // 0 open, 1 agreed, -1 declined
    static constexpr const char* kVoteKey = "player-vote";            // the last star rating
    static constexpr int kBestLowRating = 3;                          // this many stars or fewer: no store
    static constexpr float kFadeInTime = 0.2f;                        // s of scaled time
    static constexpr float kFadeOutTime = 0.3f;                       // s of scaled time
    /// The store's page of an application, followed by its identifier.
    static constexpr const char* kStoreDetailsAddress = "https://play.google.com/store/apps/details?id=";

    eng::Ref<eng::SceneObject> background;           // dims the game under the dialogs
    eng::Ref<eng::SceneObject> dialogGraphics;       // the star rating
    eng::Ref<eng::SceneObject> thanksDialogGraphics; // the thank-you screen
    eng::Ref<eng::SceneObject> askToVoteDialog;      // the request to rate in the store
    std::vector<eng::Ref<eng::Graphic>> fadeExceptions;
    std::string storePageAddress; // this game's store page; empty: the store's page of this application

    static void Describe(eng::TypeBuilder<VoteDialog>& t);

    /// The player has decided, one way or the other.
    static bool PlayerHasVoted();
    void ShowVoteDialog();
    /// Keeps the rating; above 3 asks for the store, otherwise ends the flow with thanks.
    void HandleStarClick(int rating);
    void ShowAskToVoteDialog();
    void VoteGPYes();
    void VoteGPNo();
    void OpenVotePage();
    void CloseVotePage();
    void ShowThanksDialog();
    void CloseAllDialogs();
    /// The back key closes the dialogs as their close button does.
    void CloseEvent() override { CloseAllDialogs(); }
    /// Fades `targetRoot` (none: this object) in over 0.2 s or out over 0.3 s, less `exceptions`
    /// (none: its own).
    void FadeAlpha(bool inOrOut, eng::SceneObject* targetRoot = nullptr,
                   const std::vector<eng::Ref<eng::Graphic>>* exceptions = nullptr);

    /// How the store page is opened: the platform's open-address operation; code only (tests put a
    /// recorder here).
    std::function<bool(std::string_view)> openAddress = &eng::System::OpenAddress;

    /// The address OpenVotePage opens.
    std::string StorePageAddress() const;

private:
    void FadeAlphaOwn(bool inOrOut) { FadeAlpha(inOrOut); }
    void FadeIfActive(const eng::Ref<eng::SceneObject>& root, bool inOrOut);
    static void StoreDecision(int decision);
};
