#include "game/stickman/GameLayers.h"

#include "engine/physics/Layers.h"

void GameLayers::Register() {
    eng::Layers::Set(defaultLayer, "default");
    eng::Layers::Set(ground, "ground");
    eng::Layers::Set(playerLimbs, "playerLimbs");
    eng::Layers::Set(enemyLimbs, "enemyLimbs");
    eng::Layers::Set(grabbable, "grabbable");
    eng::Layers::Set(triggers, "triggers");
    eng::Layers::Set(props, "props");
    eng::Layers::Set(water, "water");
    eng::Layers::Set(hazards, "hazards");
    eng::Layers::Set(weapons, "weapons");
}

namespace {
// The names must be known before the first scene or template is read, so they are given at load time.
[[maybe_unused]] const bool registered = [] {
    GameLayers::Register();
    return true;
}();
} // namespace
