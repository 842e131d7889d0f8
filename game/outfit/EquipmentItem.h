#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/ui/UIRect.h"

#include <array>
#include <cstdint>

class IStickmanSkeletonHolder;

/// What an item is put on.
enum class EquipTargetType : int32_t {
    none = 0,
    animation_model = 1, // a figure's animated twin: the figure before the run, the shop's preview
    physics_model = 2,   // a figure's ragdoll, once it has taken over
    ui_image = 3,        // an interface picture of the item
};

template <> struct eng::EnumNames<EquipTargetType> {
    static constexpr std::array<std::pair<EquipTargetType, const char*>, 4> entries{{
        {EquipTargetType::none, "none"},
        {EquipTargetType::animation_model, "animation_model"},
        {EquipTargetType::physics_model, "physics_model"},
        {EquipTargetType::ui_image, "ui_image"},
    }};
};

/// The base of everything a figure can wear.
class EquipmentItem : public eng::Component {
    FLIPFALL_COMPONENT(EquipmentItem, eng::Component)
public:
    bool isEquiped = false;
    EquipTargetType targetType = EquipTargetType::none;

    static void Describe(eng::TypeBuilder<EquipmentItem>& t) {
        t.Field("isEquiped", &EquipmentItem::isEquiped).Field("targetType", &EquipmentItem::targetType);
    }

    virtual void Unequip() { isEquiped = false; }
    /// Puts the item on `target`: a figure's skeleton or, for ui_image, the rectangle `rectTransform`.
    virtual void Equip(EquipTargetType target, const IStickmanSkeletonHolder* skeleton, eng::UIRect* rectTransform) {
        (void)skeleton, (void)rectTransform;
        targetType = target;
        isEquiped = true;
    }
};
