/*
 * Drives the rating flow by fading the background and three dialogs in and out. ShowVoteDialog
 * opens the stars, HandleStarClick saves the rating and branches to the store question or the
 * thanks, and VoteGPYes and VoteGPNo settle that question. The decision is kept in the
 * preferences, where PlayerHasVoted reads it. Fades go through FadeAlpha to the shared UIFader,
 * and the object is a close handler from opening until CloseAllDialogs.
 */
#include "game/ui/VoteDialog.h"

#include "engine/platform/Prefs.h"
#include "game/ui/UIFader.h"

FLIPFALL_REGISTER_COMPONENT(VoteDialog);

void VoteDialog::Describe(eng::TypeBuilder<VoteDialog>& t) {
    t.Field("background", &VoteDialog::background)
        .Field("dialogGraphics", &VoteDialog::dialogGraphics)
        .Field("thanksDialogGraphics", &VoteDialog::thanksDialogGraphics)
        .Field("askToVoteDialog", &VoteDialog::askToVoteDialog)
        .Field("fadeExceptions", &VoteDialog::fadeExceptions)
        .Field("storePageAddress", &VoteDialog::storePageAddress)
        .Operation("ShowVoteDialog", &VoteDialog::ShowVoteDialog)
        .Operation("HandleStarClick", &VoteDialog::HandleStarClick)
        .Operation("ShowAskToVoteDialog", &VoteDialog::ShowAskToVoteDialog)
        .Operation("VoteGPYes", &VoteDialog::VoteGPYes)
        .Operation("VoteGPNo", &VoteDialog::VoteGPNo)
        .Operation("OpenVotePage", &VoteDialog::OpenVotePage)
        .Operation("CloseVotePage", &VoteDialog::CloseVotePage)
        .Operation("ShowThanksDialog", &VoteDialog::ShowThanksDialog)
        .Operation("CloseAllDialogs", &VoteDialog::CloseAllDialogs)
        .Operation("FadeAlpha", &VoteDialog::FadeAlphaOwn);
}

bool VoteDialog::PlayerHasVoted() {
    // A missing key reads as 0, undecided; 1 and -1 both count as decided.
    return eng::Prefs::Current().GetInt(kVoteDecisionKey, 0) != 0;
}

void VoteDialog::StoreDecision(int decision) {
    eng::Prefs& prefs = eng::Prefs::Current();
    prefs.SetInt(kVoteDecisionKey, decision);
    prefs.Save();
}

void VoteDialog::ShowVoteDialog() {
    FadeAlpha(true, background.Get());
    FadeAlpha(true, dialogGraphics.Get());
    KeyEventHandler::instance()->PushCloseEventHandler(this);
}

void VoteDialog::HandleStarClick(int rating) {
    eng::Prefs& prefs = eng::Prefs::Current();
    prefs.SetInt(kVoteKey, rating);
    prefs.Save();
    // Three stars end the flow, four lead to the store question. No decision is stored on the
    // upper path until yes or no is pressed.
    if (rating > kBestLowRating) {
        ShowAskToVoteDialog();
        return;
    }
    // A low rating counts as declined, so the player is not asked again.
    StoreDecision(-1);
    CloseVotePage();
}

void VoteDialog::ShowAskToVoteDialog() {
    FadeAlpha(false, dialogGraphics.Get());
    FadeAlpha(true, askToVoteDialog.Get());
}

void VoteDialog::VoteGPYes() {
    // Stored before the page is opened, so the decision does not depend on whether the opening
    // succeeds.
    StoreDecision(1);
    OpenVotePage();
}

void VoteDialog::VoteGPNo() {
    StoreDecision(-1);
    FadeAlpha(false, askToVoteDialog.Get());
    FadeAlpha(true, thanksDialogGraphics.Get());
}

void VoteDialog::OpenVotePage() {
    // The stars are usually fading or hidden by now, as the store question replaced them.
    FadeIfActive(dialogGraphics, false);
    FadeAlpha(false, askToVoteDialog.Get());
    FadeAlpha(true, thanksDialogGraphics.Get());
    // Calling an empty std::function throws, so an unset opener is passed over.
    if (openAddress) openAddress(StorePageAddress());
}

void VoteDialog::CloseVotePage() {
    FadeAlpha(false, dialogGraphics.Get());
    FadeAlpha(true, thanksDialogGraphics.Get());
}

void VoteDialog::ShowThanksDialog() {
    FadeAlpha(true, thanksDialogGraphics.Get());
    KeyEventHandler::instance()->PushCloseEventHandler(this);
}

void VoteDialog::CloseAllDialogs() {
    FadeIfActive(thanksDialogGraphics, false);
    FadeIfActive(dialogGraphics, false);
    FadeIfActive(askToVoteDialog, false);
    FadeAlpha(false, background.Get());
    KeyEventHandler::instance()->RemoveCloseEventHandler(this);
}

// A fade out first activates its root and starts at alpha 1, so fading a hidden dialog would make
// it flash up. Dialogs that may already be hidden go through this check.
void VoteDialog::FadeIfActive(const eng::Ref<eng::SceneObject>& root, bool inOrOut) {
    if (eng::SceneObject* r = root.Get(); r && r->activeInHierarchy()) FadeAlpha(inOrOut, r);
}

std::string VoteDialog::StorePageAddress() const {
    if (!storePageAddress.empty()) return storePageAddress;
    return kStoreDetailsAddress + eng::System::ApplicationIdentifier();
}

void VoteDialog::FadeAlpha(bool inOrOut, eng::SceneObject* targetRoot,
                           const std::vector<eng::Ref<eng::Graphic>>* exceptions) {
    // The settings take their own copy of the exceptions, so the caller's list need not outlive
    // the fade.
    UIFader::instance()->Fade(FadeSettings::Panel(targetRoot ? targetRoot : &sceneObject(), inOrOut,
                                                  inOrOut ? kFadeInTime : kFadeOutTime,
                                                  exceptions ? *exceptions : fadeExceptions));
}
