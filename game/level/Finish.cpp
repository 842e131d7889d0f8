/*
 * Passes a touch by the player's layers on to the game controller, for solid and trigger colliders
 * alike. Both contact callbacks end in OnTouch, which checks the mask; ReachFinish itself checks
 * nothing but that a controller exists.
 */
#include "game/level/Finish.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "game/core/GameControllerBase.h"

FLIPFALL_REGISTER_COMPONENT(Finish);

void Finish::OnStart() {
    const GameControllerBase* gc = GameControllerBase::instance();
    if (gc && gc->GetGameType() == GameType::killer) sceneObject().SetActive(false);
}

void Finish::ReachFinish() {
    if (GameControllerBase* gc = GameControllerBase::instance()) gc->ReachFinish();
}

void Finish::OnContactBegin(const eng::Collision& collision) {
    if (const eng::SceneObject* other = collision.sceneObject.Get()) OnTouch(other->layer());
}

void Finish::OnTriggerEnter(eng::Collider& other) {
    OnTouch(other.sceneObject().layer());
}

void Finish::OnTouch(int layer) {
    if (playerMask.Contains(layer)) ReachFinish();
}
