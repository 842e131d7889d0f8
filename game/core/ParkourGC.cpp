#include "game/core/ParkourGC.h"

#include "game/core/GameEvents.h"

FLIPFALL_REGISTER_COMPONENT(ParkourGC);

void ParkourGC::OnCreate() {
    GameControllerBase::OnCreate();
    GameEvents::RegisterEvent(GameEvent::on_start_motion, GameAction::Bind<ParkourGC>(this, &ParkourGC::OnStartMotion));
}
