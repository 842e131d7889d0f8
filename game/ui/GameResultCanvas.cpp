/*
 * Shows the end screen that fits a level's game type and result, and forwards its buttons to the
 * in-game display. ShowGameResult picks the type's group, button and reward text, and ShowScreen
 * fills them in and fades the right group in. The button handlers find the display through the
 * canvas hub on each press and do nothing if either is gone.
 */
#include "game/ui/GameResultCanvas.h"

#include "game/ui/CanvasManager.h"
#include "game/ui/InGameCanvasController.h"
#include "game/ui/UIFader.h"

#include <cstdint>

FLIPFALL_REGISTER_COMPONENT(GameResultCanvas);

namespace {

/// The scene's in-game display, reached through the canvas hub.
InGameCanvasController* SceneDisplay() {
    const CanvasManager* hub = CanvasManager::instance.Get();
    return hub ? hub->inGameCanvasController.Get() : nullptr;
}

} // namespace

// FadeAlpha has two overloads, so the cast selects the one that takes only the flag.
void GameResultCanvas::Describe(eng::TypeBuilder<GameResultCanvas>& t) {
    t.Field("killerWinGroup", &GameResultCanvas::killerWinGroup)
        .Field("killerLoseGroup", &GameResultCanvas::killerLoseGroup)
        .Field("parkourWinGroup", &GameResultCanvas::parkourWinGroup)
        .Field("parkourLoseGroup", &GameResultCanvas::parkourLoseGroup)
        .Field("parkourWinRewardText", &GameResultCanvas::parkourWinRewardText)
        .Field("killerWinRewardText", &GameResultCanvas::killerWinRewardText)
        .Field("parkourNextLevelButton", &GameResultCanvas::parkourNextLevelButton)
        .Field("killerNextLevelButton", &GameResultCanvas::killerNextLevelButton)
        .Field("fadeExceptions", &GameResultCanvas::fadeExceptions)
        .Operation("FadeAlpha", static_cast<void (GameResultCanvas::*)(bool)>(&GameResultCanvas::FadeAlpha))
        .Operation("NextLevel", &GameResultCanvas::NextLevel)
        .Operation("Restart", &GameResultCanvas::Restart)
        .Operation("RestartHard", &GameResultCanvas::RestartHard)
        .Operation("GotoMainMenu", &GameResultCanvas::GotoMainMenu)
        .Operation("SkipLevel", &GameResultCanvas::SkipLevel);
}

void GameResultCanvas::ShowGameResult(GameResult result, GameType type) {
    if (type == GameType::parkour)
        ShowScreen(result, parkourWinGroup.Get(), parkourLoseGroup.Get(), parkourNextLevelButton.Get(),
                   parkourWinRewardText.Get());
    else if (type == GameType::killer)
        ShowScreen(result, killerWinGroup.Get(), killerLoseGroup.Get(), killerNextLevelButton.Get(),
                   killerWinRewardText.Get());
}

void GameResultCanvas::ShowScreen(GameResult result, eng::SceneObject* winGroup, eng::SceneObject* loseGroup,
                                  eng::SceneObject* nextLevelButton, eng::Text* rewardText) {
    // Losing needs only its group faded in; the reward and the next-level button belong to the win
    // path.
    if (result == GameResult::lose) {
        if (loseGroup) FadeAlpha(true, loseGroup);
        return;
    }
    if (result != GameResult::win) return;
    const GameControllerBase* gc = GameControllerBase::instance();
    // The button is hidden and the reward written before the fade starts, so the screen appears
    // already complete.
    if (gc && gc->CurrentLevelIsLast() && nextLevelButton) nextLevelButton->SetActive(false);
    // Without a controller the reward reads "0$"; a reward of 1500 reads "1.500$".
    if (rewardText) rewardText->text = GetFormatedDigit(gc ? gc->levelReward : 0, ".") + "$";
    if (winGroup) FadeAlpha(true, winGroup);
}

std::string GameResultCanvas::GetFormatedDigit(int reward, const std::string& separator) {
    // Through 64 bits, so that the lowest int still has a magnitude.
    const int64_t value = reward;
    // The sign is kept apart from the digits, so it never counts towards a group: -1500 gives
    // "1500" here and "-1.500" in the end.
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the number of digits still to come is a multiple of three. For
        // "1500" that is at i = 1, with 4 - 1 = 3 left. The test i > 0 keeps "500" from becoming
        // ".500".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

void GameResultCanvas::FadeAlpha(bool inOrOut, eng::SceneObject* targetRoot) {
    // With no target the component's own object fades, which is what the one-argument overload
    // asks for.
    UIFader::instance()->Fade(FadeSettings::Panel(targetRoot ? targetRoot : &sceneObject(), inOrOut,
                                                  inOrOut ? kFadeInTime : kFadeOutTime, fadeExceptions));
}

void GameResultCanvas::NextLevel() {
    if (InGameCanvasController* display = SceneDisplay()) display->NextLevel();
}
void GameResultCanvas::Restart() {
    if (InGameCanvasController* display = SceneDisplay()) display->Restart();
}
void GameResultCanvas::RestartHard() {
    if (InGameCanvasController* display = SceneDisplay()) display->RestartHard();
}
void GameResultCanvas::GotoMainMenu() {
    if (InGameCanvasController* display = SceneDisplay()) display->GotoMainMenu();
}
void GameResultCanvas::SkipLevel() {
    if (InGameCanvasController* display = SceneDisplay()) display->SkipLevel();
}
