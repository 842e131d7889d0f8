#include "game/effects/ExplosionParticle.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "game/core/RoutineManager.h"

FLIPFALL_REGISTER_COMPONENT(ExplosionParticle);

void ExplosionParticle::OnCreate() {
    ScenePoolObject::OnCreate();
    Explode();
}

void ExplosionParticle::Create() {
    ScenePoolObject::Create();
    Explode();
}

void ExplosionParticle::Explode() {
    isActive = true;
    if (eng::Animator* a = animator.Get()) {
        a->SetEnabled(true);
        a->Play("explode");
    }
    RoutineManager* routines = RoutineManager::instance();
    if (!routines) return;
    // The handle, not `this`: the effect may be destroyed before its return comes due.
    const eng::Ref<ExplosionParticle> self(this);
    routines->RunAction(
        [self] {
            if (ExplosionParticle* effect = self.Get()) effect->Push();
        },
        destroyDelay);
}

void ExplosionParticle::OnUpdate() {
    if (!isActive) return;
    eng::Animator* a = animator.Get();
    const float dt = engine().time().deltaTime();
    // A frozen frame (time scale 0) has no rate; the parameter keeps its last value.
    if (a && dt > 0.0f) a->SetFloat("speed", 1.0f / dt);
}

void ExplosionParticle::OnPush() {
    ScenePoolObject::OnPush();
    isActive = false;
    sceneObject().SetActive(false);
}
