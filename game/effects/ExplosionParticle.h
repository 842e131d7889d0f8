#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Ref.h"
#include "game/core/ScenePoolObject.h"

/// A pooled explosion whose animator plays its "explode" state each time the effect is placed, and
/// which goes back to the pool `destroyDelay` seconds of scaled time later.
class ExplosionParticle : public ScenePoolObject {
    FLIPFALL_COMPONENT(ExplosionParticle, ScenePoolObject)
public:
    float destroyDelay = 5.0f;        // s of scaled time from placement to the return to the pool
    eng::Ref<eng::Animator> animator; // template data
    bool isActive = false;            // placed and not yet given back

    static void Describe(eng::TypeBuilder<ExplosionParticle>& t) {
        t.Field("destroyDelay", &ExplosionParticle::destroyDelay)
            .Field("animator", &ExplosionParticle::animator);
    }

    void OnCreate() override;
    void Create() override;
    void OnPush() override;
    /// While active: hands the animator the frame rate (1 / frame delta) as its "speed" parameter.
    void OnUpdate() override;

private:
    void Explode();
};
