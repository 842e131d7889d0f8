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
    std::map<const void*, double> standing;
    for (const eng::Ref<StickmanEnemy>& ref : gc->enemies) {
        const StickmanEnemy* enemy = ref.Get();
        const StickmanPhysicsAnimation* driver = enemy ? enemy->physicsAnimation.Get() : nullptr;
        const StickmanPhysicsController* ragdoll = driver ? driver->physicsController.Get() : nullptr;
        const StickmanPhysicsLimb* spine = ragdoll ? StickmanSkeletonUtils::GetSkeletonPhysicsLimb(*ragdoll, "spine0") : nullptr;
        if (!spine) continue;
        const double d = (spine->transform().position().xy() - figure).Length();
        const auto seen = closestTo.find(enemy);
        standing[enemy] = seen == closestTo.end() ? d : std::min(seen->second, d);
    }
    closestTo = std::move(standing); // the fallen drop out
}

double KillerWatch::Closest() const {
    double closest = std::numeric_limits<double>::infinity();
    for (const auto& [enemy, d] : closestTo) closest = std::min(closest, d);
    return closest;
}
