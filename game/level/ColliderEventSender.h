#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/physics/Layers.h"
#include "game/level/ConfiguredCallList.h"

#include <array>
#include <cstdint>

/// Whether a collider event sender works every time or only once.
enum class ColliderEventType : int32_t { reusable = 0, single = 1 };
enum class ColliderEventProgress : int32_t { none = 0, used = 1 };

template <> struct eng::EnumNames<ColliderEventType> {
    static constexpr std::array<std::pair<ColliderEventType, const char*>, 2> entries{
        {{ColliderEventType::reusable, "reusable"}, {ColliderEventType::single, "single"}}};
};
template <> struct eng::EnumNames<ColliderEventProgress> {
    static constexpr std::array<std::pair<ColliderEventProgress, const char*>, 2> entries{
        {{ColliderEventProgress::none, "none"}, {ColliderEventProgress::used, "used"}}};
};

/// A solid level piece that runs configured calls when something of the chosen layers hits it.
class ColliderEventSender : public eng::Component {
    FLIPFALL_COMPONENT(ColliderEventSender, eng::Component)
public:
    ColliderEventType eventType = ColliderEventType::reusable;
    ColliderEventProgress progress = ColliderEventProgress::none;
    eng::LayerMask collisionMask;      // layers that set it off
    ConfiguredCallList collisionEvent; // run on a qualifying hit

    static void Describe(eng::TypeBuilder<ColliderEventSender>& t) {
        t.Field("eventType", &ColliderEventSender::eventType)
            .Field("progress", &ColliderEventSender::progress)
            .Field("collisionMask", &ColliderEventSender::collisionMask)
            .Field("collisionEvent", &ColliderEventSender::collisionEvent);
    }

    void OnContactBegin(const eng::Collision& collision) override;
};
