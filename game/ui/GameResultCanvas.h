#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/GameControllerBase.h"

#include <string>
#include <vector>

/// The win and lose screens of both level kinds. The mode controllers call ShowGameResult once a level
/// has ended and the in-game display has faded out; the screens' buttons lead on through the in-game
/// display (next level, restarts, menu, skip).
class GameResultCanvas : public eng::Component {
    FLIPFALL_COMPONENT(GameResultCanvas, eng::Component)
public:
    static constexpr float kFadeInTime = 0.2f;  // s of scaled time
    static constexpr float kFadeOutTime = 0.3f; // s of scaled time

    eng::Ref<eng::SceneObject> killerWinGroup; // one screen each
    eng::Ref<eng::SceneObject> killerLoseGroup;
    eng::Ref<eng::SceneObject> parkourWinGroup;
    eng::Ref<eng::SceneObject> parkourLoseGroup;
    eng::Ref<eng::Text> parkourWinRewardText; // inside parkourWinGroup
    eng::Ref<eng::Text> killerWinRewardText;  // inside killerWinGroup
    eng::Ref<eng::SceneObject> parkourNextLevelButton;
    eng::Ref<eng::SceneObject> killerNextLevelButton;
    std::vector<eng::Ref<eng::Graphic>> fadeExceptions; // left out of its fades

    static void Describe(eng::TypeBuilder<GameResultCanvas>& t);

    /// Fades in the screen of `type` for `result`, with the controller's reward on a win and no
    /// next-level button after the last level. Any other type or result shows nothing.
    void ShowGameResult(GameResult result, GameType type);
    /// The digits of `reward` with `separator` before every group of three from the right, never in
    /// front: 1500 and "." give "1.500". A negative number keeps its sign in front.
    static std::string GetFormatedDigit(int reward, const std::string& separator);
    /// Fades `targetRoot` (none: this object) in over 0.2 s or out over 0.3 s, less its exceptions.
    void FadeAlpha(bool inOrOut, eng::SceneObject* targetRoot);
    void FadeAlpha(bool inOrOut) { FadeAlpha(inOrOut, nullptr); }

    // The screens' buttons: each passes the press on to the scene's in-game display.
    void NextLevel();
    void Restart();
    void RestartHard();
    void GotoMainMenu();
    void SkipLevel();

private:
    void ShowScreen(GameResult result, eng::SceneObject* winGroup, eng::SceneObject* loseGroup,
                    eng::SceneObject* nextLevelButton, eng::Text* rewardText);
};
