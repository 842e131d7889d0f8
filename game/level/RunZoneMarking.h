#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/SpriteRenderer.h"

class RunZoneTrigger;

/// The take-off zone painted on the runway, so that a runner sees it coming: the marking's object
/// stands at the zone's start marker and its band stretches to the end marker, wherever a level puts
/// them. Whatever else the marking holds (arrows leading in, a flag) is placed from the start.
class RunZoneMarking : public eng::Component {
    FLIPFALL_COMPONENT(RunZoneMarking, eng::Component)
public:
    eng::Ref<RunZoneTrigger> zone;      // the zone it shows
    eng::Ref<eng::SpriteRenderer> band; // spans the zone; its height is kept

    static void Describe(eng::TypeBuilder<RunZoneMarking>& t) {
        t.Field("zone", &RunZoneMarking::zone).Field("band", &RunZoneMarking::band);
    }

    /// Lays the marking out between the zone's markers.
    void Place();

    void OnStart() override { Place(); }
};
