#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "game/stickman/StickmanSkeletonLimb.h"

#include <string>
#include <vector>

/// One sprite of a skin, on one limb's graphic.
struct SkinItem {
    std::string parentLimbName;
    bool showParentGraphics = false;
    eng::Vec3 localPosition;
    eng::Rotation localRotation;
    eng::Vec3 localScale{1.0f, 1.0f, 1.0f};
    std::string sprite;
    eng::Color color;
    int sortingOrder = 0;

    static void Describe(eng::StructBuilder<SkinItem>& b) {
        b.Field("parentLimbName", &SkinItem::parentLimbName)
            .Field("showParentGraphics", &SkinItem::showParentGraphics)
            .Field("localPosition", &SkinItem::localPosition)
            .Field("localRotation", &SkinItem::localRotation)
            .Field("localScale", &SkinItem::localScale)
            .Field("sprite", &SkinItem::sprite)
            .Field("color", &SkinItem::color)
            .Field("sortingOrder", &SkinItem::sortingOrder);
    }
};

struct SkinOutfit {
    std::string skinName;
    std::vector<SkinItem> items;

    static void Describe(eng::StructBuilder<SkinOutfit>& b) {
        b.Field("skinName", &SkinOutfit::skinName).Field("items", &SkinOutfit::items);
    }
};

struct SkinHolderLimb {
    eng::Ref<StickmanSkeletonLimb> skeletonLimb;

    static void Describe(eng::StructBuilder<SkinHolderLimb>& b) { b.Field("skeletonLimb", &SkinHolderLimb::skeletonLimb); }
};

/// Puts plain sprite skins on a figure's limbs (authoring): each skin item is a sprite under one limb's
/// graphic, which it may hide.
class SkinHolder : public eng::Component, public IStickmanSkeletonHolder {
    FLIPFALL_COMPONENT(SkinHolder, eng::Component)
public:
    static constexpr const char* skinItemTag = "SkinItem";

    std::vector<SkinHolderLimb> skinLimbs;
    std::vector<SkinOutfit> skins;
    int currentEditorSkinID = 0;

    static void Describe(eng::TypeBuilder<SkinHolder>& t);

    StickmanSkeletonLimbs GetSkeletonLimbs() const override;
    /// Clears the figure, then dresses it in `skin`.
    void LoadSkin(const SkinOutfit& skin);
    /// Removes every object under every skin limb's graphic.
    void ClearHolder();

private:
    mutable std::vector<eng::Ref<StickmanSkeletonLimb>> _skeletonLimbs; // cache, rebuilt when empty
    /// The graphic (first child) of the limb called `name`; none when absent.
    eng::Transform* LimbGraphic(const std::string& name) const;
};

/// One placed skin sprite (authoring).
struct SkinItemInstance {
    eng::Ref<eng::SceneObject> skinObject;
    SkinItem skinItem;
    eng::Ref<eng::Transform> t;
    eng::Ref<eng::Transform> parentLimb;

    void ApplySkin(const SkinItem& skin);
};
