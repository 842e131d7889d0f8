/*
 * Copies a Killer level's state out of the running scene once per frame. The enemy counts are
 * overwritten on each call, while the closest distance only shrinks over the run.
 */
#include "tools/levelcheck/KillerWatch.h"

#include "engine/core/Engine.h"
#include "game/combat/StickmanEnemy.h"
#include "game/core/KillerGC.h"
#include "game/stickman/StickmanPhysicsAnimation.h"
#include "game/stickman/StickmanSkeletonUtils.h"

#include <algorithm>

void KillerWatch::Step(const eng::Engine& engine, eng::Vec2 figure) {
    const KillerGC* gc = engine.FindComponent<KillerGC>();
    isKiller = gc != nullptr;
    if (!gc) return;
    weaponAllowed = gc->canUseWeapon;
    start = gc->startEnemiesCount;
    alive = int(gc->enemies.size());
    for (const eng::Ref<StickmanEnemy>& ref : gc->enemies) {
        const StickmanEnemy* enemy = ref.Get();
        // Any link down to the ragdoll may be missing: such an enemy still counts as alive but
        // adds no distance.
        const StickmanPhysicsAnimation* driver = enemy ? enemy->physicsAnimation.Get() : nullptr;
        const StickmanPhysicsController* ragdoll = driver ? driver->physicsController.Get() : nullptr;
        const StickmanPhysicsLimb* spine = ragdoll ? StickmanSkeletonUtils::GetSkeletonPhysicsLimb(*ragdoll, "spine0") : nullptr;
        if (spine) closest = std::min(closest, double((spine->transform().position().xy() - figure).Length()));
    }
}
