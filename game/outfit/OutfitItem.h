#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "game/outfit/EquipmentItem.h"

#include <string>
#include <vector>

/// One piece of an outfit, hung under the graphic of one limb (the first child of the limb's
/// transform) at a stored offset. An outfit template is a root piece whose larger kinds carry further
/// pieces for neighbouring limbs. While worn, a piece shows exactly when its figure shows, and hides
/// the limb's own sprite unless `showParentGraphics`.
class OutfitItem : public EquipmentItem {
    FLIPFALL_COMPONENT(OutfitItem, EquipmentItem)
public:
    /// Metres per sprite pixel of a piece's picture, for the interface picture's sizes.
    static constexpr float kMetresPerSpritePixel = 0.01f;

    std::string targetLimbName;            // one of the fourteen limb names
    eng::Vec3 localPosition;               // m, under the limb's graphic
    eng::Rotation localRotation;           // degrees
    eng::Vec3 localScale{1.0f, 1.0f, 1.0f};
    eng::Ref<eng::Transform> currentLimbParent; // the limb graphic it hangs under, set on equip
    bool showParentGraphics = false;
    float positionModifier = 100.0f;  // canvas units per metre of the interface picture
    float scaleModifier = 0.01f;      // picture scale per sprite pixel
    float rootScaleModifier = 720.0f; // scale of the whole interface picture

    static void Describe(eng::TypeBuilder<OutfitItem>& t);

    void Unequip() override;
    void Equip(EquipTargetType target, const IStickmanSkeletonHolder* skeleton, eng::UIRect* rectTransform) override;
    /// Authoring: keeps the piece's current local placement as its stored one.
    virtual void SaveConfiguration();
    /// Authoring: the same for every piece, then gathers the pieces under the root piece, so that the
    /// template carries them as one object.
    virtual void SaveConfigurationAll();
    /// Equips on the skeleton found on `holderTransform` or its nearest ancestor that has one.
    virtual void EquipAnimationTransform(eng::Transform& holderTransform);
    /// Builds the interface picture of the piece and all its descendants under `rectT`.
    virtual void EquipUIImage(eng::UIRect* rectT);
    /// This piece, then each further piece of its kind, each on its own limb.
    virtual void EquipAnimation(const IStickmanSkeletonHolder* skeleton);
    virtual void EquipPhysics(const IStickmanSkeletonHolder* skeleton);

    /// The pieces this kind carries besides itself, in their equipping order.
    virtual std::vector<OutfitItem*> SubPieces() const { return {}; }

protected:
    /// Hangs this piece alone under its limb's graphic.
    void Attach(const IStickmanSkeletonHolder* skeleton);

private:
    bool limbWasShown_ = true; // the limb's own sprite before this piece was put on
};

/// A helmet: one piece, on "head".
class HelmetItem : public OutfitItem {
    FLIPFALL_COMPONENT(HelmetItem, OutfitItem)
};

/// A chest piece on "spine0" with pieces for "spine1" and "spine2".
class ChestItem : public OutfitItem {
    FLIPFALL_COMPONENT(ChestItem, OutfitItem)
public:
    eng::Ref<OutfitItem> spine1Item;
    eng::Ref<OutfitItem> spine2Item;

    static void Describe(eng::TypeBuilder<ChestItem>& t);

    std::vector<OutfitItem*> SubPieces() const override;
};

/// Arm pieces: the root on "rarm1", then "rarm2", "larm1" and "larm2".
class ArmsItem : public OutfitItem {
    FLIPFALL_COMPONENT(ArmsItem, OutfitItem)
public:
    eng::Ref<OutfitItem> rarm2Item;
    eng::Ref<OutfitItem> larm1Item;
    eng::Ref<OutfitItem> larm2Item;

    static void Describe(eng::TypeBuilder<ArmsItem>& t);

    std::vector<OutfitItem*> SubPieces() const override;
};

/// Leg pieces: the root on "rleg1", then "rleg2", "rleg3", "lleg1", "lleg2" and "lleg3".
class FootsItem : public OutfitItem {
    FLIPFALL_COMPONENT(FootsItem, OutfitItem)
public:
    eng::Ref<OutfitItem> rleg2Item;
    eng::Ref<OutfitItem> rleg3Item;
    eng::Ref<OutfitItem> lleg1Item;
    eng::Ref<OutfitItem> lleg2Item;
    eng::Ref<OutfitItem> lleg3Item;

    static void Describe(eng::TypeBuilder<FootsItem>& t);
    void EquipUI(eng::Transform* parent) { (void)parent; }

    std::vector<OutfitItem*> SubPieces() const override;
};
