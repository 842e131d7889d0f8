/*
 * Fits a marking's position and its band's width to the x span between a zone's two markers, and
 * changes nothing if either marker is missing.
 */
#include "game/level/RunZoneMarking.h"

#include "engine/core/SceneObject.h"
#include "game/core/RunZoneTrigger.h"

#include <algorithm>
#include <cmath>

FLIPFALL_REGISTER_COMPONENT(RunZoneMarking);

void RunZoneMarking::Place() {
    const RunZoneTrigger* z = zone.Get();
    const eng::Transform* start = z ? z->zoneStart.Get() : nullptr;
    const eng::Transform* end = z ? z->zoneEnd.Get() : nullptr;
    if (!start || !end) return;
    // The minimum and the absolute difference make the marker order irrelevant: 12 and 4 give from
    // 4 and width 8, with the band's local x at 4.
    const float from = std::min(start->position().x, end->position().x);
    const float width = std::abs(end->position().x - start->position().x);
    const eng::Vec3 here = transform().position();
    transform().SetPosition({from, here.y, here.z});
    if (eng::SpriteRenderer* strip = band.Get()) {
        const eng::Vec3 at = strip->transform().localPosition();
        strip->transform().SetLocalPosition({width * 0.5f, at.y, at.z});
        strip->size.x = width;
    }
}
