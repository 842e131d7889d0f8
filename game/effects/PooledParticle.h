#pragma once

#include "engine/core/Ref.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/ScenePoolObject.h"

#include <vector>

/// What the pooled particle effects share: a particle system, and a timer that gives the effect back
/// to the pool `destroyDelay` seconds of scaled time after it was placed. The timer runs on the
/// scene's routine service, so stopping that service's routines leaves the effect out of the pool.
class PooledParticle : public ScenePoolObject {
    FLIPFALL_COMPONENT(PooledParticle, ScenePoolObject)
public:
    float destroyDelay = 5.0f;        // s of scaled time from placement to the return to the pool
    eng::Ref<eng::ParticleSystem> ps; // template data
    float originalSize = 0.0f;        // m, the system's mean start size, read on creation
    float originalSpeed = 0.0f;       // m/s, the system's mean start speed, read on creation
    std::vector<eng::ParticleBurst> originalBursts; // the system's bursts, read on creation

    static void Describe(eng::TypeBuilder<PooledParticle>& t) {
        t.Field("destroyDelay", &PooledParticle::destroyDelay).Field("ps", &PooledParticle::ps);
    }

    void OnCreate() override;
    void Create() override;
    void OnPush() override;
    void FailedPush() override;
    /// Makes each burst `factor` times its original count (a bloodier hit), for this placement.
    void ScaleBursts(float factor);

protected:
    /// Schedules the return to the pool.
    void StartTimer();
};

/// Blood splashed by hard hits.
class BloodParticle : public PooledParticle {
    FLIPFALL_COMPONENT(BloodParticle, PooledParticle)
};

/// A puff of dust where a figure's limb strikes something; its right axis is the contact normal.
class DustParticle : public PooledParticle {
    FLIPFALL_COMPONENT(DustParticle, PooledParticle)
};

/// Sparks where a bullet hits; its right axis is the surface normal.
class BulletImpactParticle : public PooledParticle {
    FLIPFALL_COMPONENT(BulletImpactParticle, PooledParticle)
};
