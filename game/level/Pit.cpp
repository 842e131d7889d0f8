#include "game/level/Pit.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "game/core/GameControllerBase.h"
#include "game/player/StickmanPlayer.h"

FLIPFALL_REGISTER_COMPONENT(Pit);

void Pit::OnTriggerEnter(eng::Collider& other) {
    Reached(other.sceneObject().layer());
}

void Pit::OnContactBegin(const eng::Collision& collision) {
    if (const eng::SceneObject* other = collision.sceneObject.Get()) Reached(other->layer());
}

void Pit::Reached(int layer) {
    if (!playerMask.Contains(layer)) return;
    // Only a figure in play can fall to its death; after the finish the level is already decided.
    GameControllerBase* gc = GameControllerBase::instance();
    if (!gc || gc->GetGameState() != GameState::gameplay) return;
    StickmanPlayer* player = gc->stickmanPlayer();
    if (player && player->playerState == StickmanPlayerState::alive) player->SetHealth(0.0f);
}
