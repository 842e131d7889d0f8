#include "game/core/KillerGC.h"

#include "game/core/GameEvents.h"

FLIPFALL_REGISTER_COMPONENT(KillerGC);

void KillerGC::OnCreate() {
    GameControllerBase::OnCreate();
    GameEvents::RegisterEvent(GameEvent::on_start_motion, GameAction::Bind<KillerGC>(this, &KillerGC::OnStartMotion));
}
