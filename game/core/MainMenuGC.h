#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "game/core/GameControllerBase.h"

#include <string>
#include <vector>

class MenuCanvas;

/// The controller of the menu scene ("menu"): the player's figure tumbles in a physics playground
/// behind the menu panels. The scene is in play from the first frame; a follow target wanders
/// around its start point, and a tap on empty screen drops a random object there. The first drop
/// dismisses the tap hint for good ("showed-menu-spawn-click").
class MainMenuGC : public GameControllerBase {
    FLIPFALL_COMPONENT(MainMenuGC, GameControllerBase)
public:
    static constexpr const char* kSpawnClickKey = "showed-menu-spawn-click";

    eng::Ref<eng::Transform> playerFollowTarget; // the wandering target
    float motionRadius = 20.0f;       // m, of the wander area around the start point
    float motionSpeed = 5.0f;         // 1/s, inverse of the wander's smoothing time
    float positionUpdateRate = 3.0f;  // s of scaled time between two new wander targets
    eng::Vec3 startPosition;          // m, the target's position at start
    eng::Vec3 targetPlayerPosition;   // m, the current wander target
    eng::Vec3 smoothDamp;             // m/s, velocity state of the smoothing
    eng::Ref<MenuCanvas> menuCanvas;  // its spawnClickGroup is the tap hint
    std::vector<std::string> randomSpawnables; // template paths of what a tap can drop

    static void Describe(eng::TypeBuilder<MainMenuGC>& t);

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

    GameType GetGameType() const override { return GameType::none; }
    void OnStartMotion() {}
    void OnPlayerDeath() override;
    void ReachFinish() override;
    void OnEnemyDeath(StickmanEnemy* enemy) override { (void)enemy; }
    void RestartLevelHard() override;
    void RestartLevel() override;

    /// Drops a random spawnable at the pointer.
    void SpawnObject();
    /// Starts the cross-promotion service, once per process however often the menu loads.
    static void StartCrossPromotion();
    static bool crossPromotionStarted() { return crossPromotionStarted_; }

private:
    void InitializeGame();
    /// Hides the display, then asks the result screen to show `result` (nothing for the menu).
    void EndAfter(GameResult result, float delay);
    eng::Routine WanderRoutine();
    /// One frame after the start: the figure's ragdoll takes over, as at a take-off.
    eng::Routine ThrowFigureIn();

    static inline bool crossPromotionStarted_ = false;
};
