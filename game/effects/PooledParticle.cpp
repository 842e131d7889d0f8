/*
 * Runs the shared life of the pooled effects: creation records the particle system's authored
 * values, and both creation hooks start a timer that pushes the effect back to the pool. The three
 * derived types add no behaviour and serve as distinct component types.
 */
#include "game/effects/PooledParticle.h"

#include "game/core/RoutineManager.h"

#include <algorithm>
#include <cmath>

FLIPFALL_REGISTER_COMPONENT(PooledParticle);
FLIPFALL_REGISTER_COMPONENT(BloodParticle);
FLIPFALL_REGISTER_COMPONENT(DustParticle);
FLIPFALL_REGISTER_COMPONENT(BulletImpactParticle);

void PooledParticle::OnCreate() {
    ScenePoolObject::OnCreate();
    if (const eng::ParticleSystem* system = ps.Get()) {
        originalSize = system->startSize.mean();
        originalSpeed = system->startSpeed.mean();
        originalBursts = system->bursts;
    }
    StartTimer();
}

void PooledParticle::Create() {
    ScenePoolObject::Create();
    StartTimer();
}

void PooledParticle::OnPush() {
    ScenePoolObject::OnPush();
}

void PooledParticle::FailedPush() {
    ScenePoolObject::FailedPush();
}

void PooledParticle::ScaleBursts(float factor) {
    eng::ParticleSystem* system = ps.Get();
    if (!system) return;
    // Starting from the recorded bursts keeps repeated scaling from compounding: a burst of 10
    // scaled by 1.5 and later by 2 gives 15 and then 20, not 30. A negative factor gives empty
    // bursts.
    system->bursts = originalBursts;
    for (eng::ParticleBurst& burst : system->bursts)
        burst.count = std::max(0, int(std::lround(float(burst.count) * factor)));
}

void PooledParticle::StartTimer() {
    RoutineManager* routines = RoutineManager::instance();
    if (!routines) return;
    // The handle, not `this`: the effect may be destroyed before its return comes due.
    const eng::Ref<PooledParticle> self(this);
    routines->RunAction(
        [self] {
            if (PooledParticle* effect = self.Get()) effect->Push();
        },
        destroyDelay);
}
