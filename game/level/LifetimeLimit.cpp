/*
 * Waits out the lifetime in a coroutine, then destroys the owning object.
 */
#include "game/level/LifetimeLimit.h"

#include "engine/core/Engine.h"

FLIPFALL_REGISTER_COMPONENT(LifetimeLimit);

eng::Routine LifetimeLimit::Expire() {
    co_await eng::WaitSeconds{lifetime};
    engine().Destroy(sceneObject());
}
