/*
 * Turns physics contacts on one ragdoll limb into a ground flag and damage reports, and animates
 * the colour of the limb's sprite. A new contact first updates the flag, then goes to the
 * controller as collision damage; without a controller, reports are dropped and no contact counts
 * as ground. The flash and the fade-out both write the same sprite colour frame by frame, so a
 * request for the fade-out stops a running flash and blocks later ones.
 */
#include "game/stickman/StickmanPhysicsLimb.h"

#include "engine/core/Engine.h"
#include "game/stickman/PhysicsUtils.h"
#include "game/stickman/StickmanPhysicsController.h"

FLIPFALL_REGISTER_COMPONENT(StickmanPhysicsLimb);

void StickmanPhysicsLimb::Describe(eng::TypeBuilder<StickmanPhysicsLimb>& t) {
    using L = StickmanPhysicsLimb;
    t.Field("physicsController", &L::physicsController)
        .Field("rb", &L::rb)
        .Field("hj", &L::hj)
        .Field("physicsLimbType", &L::physicsLimbType)
        .Field("jointAngleCalculationInfo", &L::jointAngleCalculationInfo)
        .Field("isGrounded", &L::isGrounded)
        .Field("collisionDamageModificator", &L::collisionDamageModificator)
        .Field("defaultLimbMass", &L::defaultLimbMass)
        .Field("spriteRenderer", &L::spriteRenderer)
        .Field("normalLimbColor", &L::normalLimbColor);
}

void StickmanPhysicsLimb::GetCollisionDamage(const CollisionDamageArgs& args) {
    if (StickmanPhysicsController* controller = physicsController.Get())
        controller->GetLimbCollisionDamage(args, *this);
}

void StickmanPhysicsLimb::GetBulletDamage(const BulletDamageArgs& args) {
    if (StickmanPhysicsController* controller = physicsController.Get())
        controller->GetLimbBulletDamage(args, *this);
}

// Fires the controller's event directly, whereas collision and bullet damage go through the
// controller's own methods.
void StickmanPhysicsLimb::GetOtherDamage(const OtherDamageArgs& args) {
    if (StickmanPhysicsController* controller = physicsController.Get())
        controller->OnLimbOtherDamage.Invoke(args, *this);
}

bool StickmanPhysicsLimb::IsGroundLayer(const eng::Collision& collision) const {
    const StickmanPhysicsController* controller = physicsController.Get();
    if (!controller) return false;
    // The other object's layer decides, and the collider's is read only when that object no longer
    // resolves. With neither, the layer stays -1 and the contact does not count as ground.
    int layer = -1;
    if (const eng::SceneObject* other = collision.sceneObject.Get())
        layer = other->layer();
    else if (const eng::Collider* other = collision.collider.Get())
        layer = other->layer();
    return layer >= 0 && PhysicsUtils::LayerIsInLayerMask(layer, controller->groundedLayerMask);
}

void StickmanPhysicsLimb::OnContactBegin(const eng::Collision& collision) {
    // Set before the damage is reported, so code reached through the controller already sees the
    // new ground state.
    if (IsGroundLayer(collision)) isGrounded = true;
    CollisionDamageArgs args{collision, eng::Ref<eng::SceneObject>(&sceneObject()), collision.sceneObject};
    GetCollisionDamage(args);
}

void StickmanPhysicsLimb::OnContactEnd(const eng::Collision& collision) {
    // One ground contact ending clears the flag even if another one still holds: the next new ground
    // contact sets it again.
    if (IsGroundLayer(collision)) isGrounded = false;
}

void StickmanPhysicsLimb::SetColor(eng::Color color) const {
    if (eng::SpriteRenderer* sprite = spriteRenderer.Get()) sprite->color = color;
}

void StickmanPhysicsLimb::DamageColorAnimation(eng::Color startColor, eng::Color finalColor,
                                               float transitionIn, float transitionOut) {
    if (damageColorAnimation.IsRunning() || destroyColorAnimationStarted_) return;
    damageColorAnimation =
        StartRoutine(DamageColorRoutine(startColor, finalColor, transitionIn, transitionOut));
}

void StickmanPhysicsLimb::DestroyColorAnimation(eng::Color finalColor, float delay, float destroyTime) {
    if (destroyColorAnimationStarted_) return;
    destroyColorAnimationStarted_ = true;
    // Without this stop, the flash would keep overwriting the colour during the delay and the
    // fade.
    damageColorAnimation.Stop();
    destroyColorAnimation = StartRoutine(DestroyColorRoutine(finalColor, delay, destroyTime));
}

namespace {

// Progress per frame of a transition lasting `seconds`; a zero-length one completes at once.
float Step(float frameDelta, float seconds) {
    // A 0.02 s frame of a 0.5 s transition gives 0.04; a frame longer than the transition gives
    // more than 1 and ends the loop.
    return seconds > 0.0f ? frameDelta / seconds : 1.0f;
}

} // namespace

eng::Routine StickmanPhysicsLimb::DamageColorRoutine(eng::Color startColor, eng::Color finalColor,
                                                     float transitionIn, float transitionOut) {
    // Colour is set before progress advances: with 0.25 s frames and a 1 s transition the shares
    // are 0, 0.25, 0.5 and 0.75. The full final colour then appears as the first step of the way
    // back.
    for (float progress = 0.0f; progress < 1.0f;) {
        SetColor(eng::Lerp(startColor, finalColor, eng::Clamp01(progress)));
        progress += Step(engine().time().deltaTime(), transitionIn);
        co_await eng::NextFrame{};
    }
    for (float progress = 0.0f; progress < 1.0f;) {
        SetColor(eng::Lerp(finalColor, normalLimbColor, eng::Clamp01(progress)));
        progress += Step(engine().time().deltaTime(), transitionOut);
        co_await eng::NextFrame{};
    }
    // The last share drawn by the loop is below 1, so the exact resting colour has to be set here.
    SetColor(normalLimbColor);
    damageColorAnimation = {};
}

eng::Routine StickmanPhysicsLimb::DestroyColorRoutine(eng::Color finalColor, float delay, float destroyTime) {
    const eng::SpriteRenderer* sprite = spriteRenderer.Get();
    // Read before the delay, so the fade starts from this colour even if the sprite changes while
    // waiting.
    const eng::Color startColor = sprite ? sprite->color : normalLimbColor;
    co_await eng::WaitSeconds{delay};
    for (float progress = 0.0f; progress < 1.0f;) {
        SetColor(eng::Lerp(startColor, finalColor, eng::Clamp01(progress)));
        progress += Step(engine().time().deltaTime(), destroyTime);
        co_await eng::NextFrame{};
    }
}
