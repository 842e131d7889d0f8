#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

/// Destroys its object `lifetime` seconds of scaled time after it starts: what the menu drops into its
/// playground does not pile up for ever.
class LifetimeLimit : public eng::Component {
    FLIPFALL_COMPONENT(LifetimeLimit, eng::Component)
public:
    float lifetime = 10.0f; // s of scaled time

    static void Describe(eng::TypeBuilder<LifetimeLimit>& t) { t.Field("lifetime", &LifetimeLimit::lifetime); }

    void OnStart() override { StartRoutine(Expire()); }

private:
    eng::Routine Expire();
};
