/*
 * Puts outfit pieces on a stickman figure, takes them off again, and builds interface pictures of
 * them. Equip picks the path: the animation and physics models both go through Attach, which hangs
 * one piece under its limb's graphic, and then through the further pieces that SubPieces lists,
 * each equipped in the same way on its own limb. The picture path leaves the piece where it is and
 * copies its sprite renderers into interface images. Attach records the limb and whether its
 * sprite was shown, and Unequip relies on both to restore the limb before the piece is destroyed.
 */
#include "game/outfit/OutfitItem.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "game/stickman/StickmanSkeletonLimb.h"

#include <algorithm>

FLIPFALL_REGISTER_COMPONENT(EquipmentItem);
FLIPFALL_REGISTER_COMPONENT(OutfitItem);
FLIPFALL_REGISTER_COMPONENT(HelmetItem);
FLIPFALL_REGISTER_COMPONENT(ChestItem);
FLIPFALL_REGISTER_COMPONENT(ArmsItem);
FLIPFALL_REGISTER_COMPONENT(FootsItem);

namespace {

/// The pieces that exist, in order.
std::vector<OutfitItem*> Present(std::initializer_list<const eng::Ref<OutfitItem>*> refs) {
    // Unset references are dropped, so callers need no null checks, but a place in the list does
    // not tell which limb a piece belongs to. The pointers are borrowed from the references and
    // own nothing.
    std::vector<OutfitItem*> out;
    for (const eng::Ref<OutfitItem>* ref : refs)
        if (OutfitItem* piece = ref->Get()) out.push_back(piece);
    return out;
}

} // namespace

void OutfitItem::Describe(eng::TypeBuilder<OutfitItem>& t) {
    // Only the authored placement and display settings are described. currentLimbParent and
    // limbWasShown_ are left out because Attach sets them on each equip.
    t.Field("targetLimbName", &OutfitItem::targetLimbName)
        .Field("localPosition", &OutfitItem::localPosition)
        .Field("localRotation", &OutfitItem::localRotation)
        .Field("localScale", &OutfitItem::localScale)
        .Field("showParentGraphics", &OutfitItem::showParentGraphics)
        .Field("positionModifier", &OutfitItem::positionModifier)
        .Field("scaleModifier", &OutfitItem::scaleModifier)
        .Field("rootScaleModifier", &OutfitItem::rootScaleModifier)
        .Operation("Unequip", &OutfitItem::Unequip)
        .Operation("SaveConfiguration", &OutfitItem::SaveConfiguration)
        .Operation("SaveConfigurationAll", &OutfitItem::SaveConfigurationAll);
}

void ChestItem::Describe(eng::TypeBuilder<ChestItem>& t) {
    t.Field("spine1Item", &ChestItem::spine1Item).Field("spine2Item", &ChestItem::spine2Item);
}
std::vector<OutfitItem*> ChestItem::SubPieces() const { return Present({&spine1Item, &spine2Item}); }

void ArmsItem::Describe(eng::TypeBuilder<ArmsItem>& t) {
    t.Field("rarm2Item", &ArmsItem::rarm2Item)
        .Field("larm1Item", &ArmsItem::larm1Item)
        .Field("larm2Item", &ArmsItem::larm2Item);
}
std::vector<OutfitItem*> ArmsItem::SubPieces() const { return Present({&rarm2Item, &larm1Item, &larm2Item}); }

void FootsItem::Describe(eng::TypeBuilder<FootsItem>& t) {
    t.Field("rleg2Item", &FootsItem::rleg2Item)
        .Field("rleg3Item", &FootsItem::rleg3Item)
        .Field("lleg1Item", &FootsItem::lleg1Item)
        .Field("lleg2Item", &FootsItem::lleg2Item)
        .Field("lleg3Item", &FootsItem::lleg3Item);
}
std::vector<OutfitItem*> FootsItem::SubPieces() const {
    // This order is followed both when equipping and when unequipping: the rest of the right leg,
    // then the left leg from the top down.
    return Present({&rleg2Item, &rleg3Item, &lleg1Item, &lleg2Item, &lleg3Item});
}

// The base class is told first, then exactly one path runs. The skeleton matters only to the two
// model targets and rectTransform only to the picture; the argument that a target does not use may
// be null, as the calls for further pieces show.
void OutfitItem::Equip(EquipTargetType target, const IStickmanSkeletonHolder* skeleton, eng::UIRect* rectTransform) {
    EquipmentItem::Equip(target, skeleton, rectTransform);
    switch (target) {
    case EquipTargetType::animation_model: EquipAnimation(skeleton); break;
    case EquipTargetType::physics_model: EquipPhysics(skeleton); break;
    case EquipTargetType::ui_image: EquipUIImage(rectTransform); break;
    case EquipTargetType::none: break;
    }
}

// The root attaches itself alone, then each further piece goes through the full Equip, so it finds
// its own limb by its own targetLimbName. The recursion ends at kinds whose SubPieces is empty.
void OutfitItem::EquipAnimation(const IStickmanSkeletonHolder* skeleton) {
    Attach(skeleton);
    for (OutfitItem* piece : SubPieces())
        piece->Equip(EquipTargetType::animation_model, skeleton, nullptr);
}

void OutfitItem::EquipPhysics(const IStickmanSkeletonHolder* skeleton) {
    Attach(skeleton);
    for (OutfitItem* piece : SubPieces())
        piece->Equip(EquipTargetType::physics_model, skeleton, nullptr);
}

// Looks the limb up by name and takes the first match. With no skeleton, no such limb or a limb
// without a graphic, the piece keeps its present parent and no sprite is touched.
void OutfitItem::Attach(const IStickmanSkeletonHolder* skeleton) {
    if (!skeleton) return;
    const StickmanSkeletonLimbs limbs = skeleton->GetSkeletonLimbs();
    for (size_t i = 0; i < limbs.size(); ++i) {
        const StickmanSkeletonLimb* limb = limbs[i];
        if (!limb || limb->GetLimbName() != targetLimbName) continue;
        eng::Transform* limbTransform = limb->GetLimbTransform();
        if (!limbTransform || limbTransform->childCount() == 0) return;
        eng::Transform* graphic = limbTransform->GetChild(0);
        currentLimbParent = graphic;
        // Parent first, then placement: the stored offset, rotation and scale are measured in the
        // graphic's frame.
        transform().SetParent(graphic, false);
        transform().SetLocalPosition(localPosition);
        transform().SetLocalRotation(localRotation);
        transform().SetLocalScale(localScale);
        // A piece shows exactly when its figure shows: a hidden twin dressed again stays hidden.
        eng::SpriteRenderer* limbSprite = graphic->sceneObject().GetComponent<eng::SpriteRenderer>();
        // This must be read before the next line may hide the sprite. An earlier piece on the same
        // limb therefore has to be unequipped first; otherwise its hidden limb sprite would be
        // recorded as the figure's state and the new piece would stay hidden too. A graphic
        // without a sprite counts as shown.
        limbWasShown_ = !limbSprite || limbSprite->enabled();
        if (limbSprite) limbSprite->SetEnabled(showParentGraphics && limbWasShown_);
        for (eng::SpriteRenderer* own : sceneObject().GetComponents<eng::SpriteRenderer>())
            own->SetEnabled(limbWasShown_);
        return;
    }
}

// Further pieces go first, while the root's references to them can still be read. Once equipped
// they hang under other limbs, so destroying the root alone would leave them on the figure.
void OutfitItem::Unequip() {
    for (OutfitItem* piece : SubPieces())
        piece->Unequip();
    EquipmentItem::Unequip();
    // Gives the limb's sprite the visibility recorded at equip time, even if the figure was shown
    // or hidden since. A piece that never attached has no limb to restore and is just destroyed.
    if (eng::Transform* graphic = currentLimbParent.Get())
        if (auto* limbSprite = graphic->sceneObject().GetComponent<eng::SpriteRenderer>())
            limbSprite->SetEnabled(limbWasShown_);
    engine().Destroy(sceneObject());
}

void OutfitItem::SaveConfiguration() {
    localPosition = transform().localPosition();
    localRotation = transform().localRotation();
    localScale = transform().localScale();
}

void OutfitItem::SaveConfigurationAll() {
    SaveConfiguration();
    for (OutfitItem* piece : SubPieces()) {
        // Saved before the piece is moved under the root: its local placement is still relative to
        // its limb's graphic here, which is what Attach will apply later.
        piece->SaveConfiguration();
        piece->transform().SetParent(&transform());
    }
}

void OutfitItem::EquipAnimationTransform(eng::Transform& holderTransform) {
    // With a null skeleton Attach returns at once, so no piece moves.
    EquipAnimation(holderTransform.sceneObject().GetComponentInParent<IStickmanSkeletonHolder>());
}

// Works on descendants in the hierarchy and not on SubPieces, so further pieces appear in the
// picture only while they sit under the root, as SaveConfigurationAll leaves them.
void OutfitItem::EquipUIImage(eng::UIRect* rectT) {
    if (!rectT) return;
    std::vector<eng::SpriteRenderer*> renderers;
    sceneObject().GetComponentsInChildren(renderers, true);
    // Higher sorting orders draw on top; among equal orders the later in the hierarchy goes first.
    std::vector<size_t> order(renderers.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indices so that the renderers stay in hierarchy order. Sorting orders {2, 1, 1} give
    // 2, 1, 0: the two equal ones come reversed and the highest comes last, to be drawn over them.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (renderers[a]->sortingOrder != renderers[b]->sortingOrder)
            return renderers[a]->sortingOrder < renderers[b]->sortingOrder;
        return a > b;
    });

    eng::SceneObject& root = engine().CreateObject("UIGenerated [" + sceneObject().name() + "]", &rectT->sceneObject());
    eng::UIRect& rootRect = eng::UIRect::Of(root);
    rootRect.SetLocalScale({1.0f, 1.0f});
    rootRect.SetAnchoredPosition({});
    rootRect.SetSizeDelta({1.0f, 1.0f});

    // Offsets and angles are taken relative to the piece itself, so the place where it stands in
    // the world does not shift the picture.
    const eng::Vec3 origin = transform().position();
    const eng::Vec2 right = transform().right();
    for (size_t k = 0; k < order.size(); ++k) {
        const eng::SpriteRenderer& renderer = *renderers[order[k]];
        eng::SceneObject& child = engine().CreateObject("Child_" + std::to_string(order[k]), &root);
        eng::UIRect& rect = eng::UIRect::Of(child);
        eng::Image* image = child.AddComponent<eng::Image>();
        image->sprite = renderer.sprite;
        image->color = renderer.color;
        // The images must not catch taps meant for the button they are drawn on.
        image->raycastTarget = false;
        const eng::Vec3 offset = renderer.transform().position() - origin;
        rect.SetSizeDelta({100.0f, 100.0f});
        rect.SetAnchoredPosition(eng::Vec2{offset.x, offset.y} * positionModifier);
        rect.SetLocalAngle(eng::Rotation::FromToRotation(right, renderer.transform().right()).degrees);
        // With the default modifiers, a sprite 0.5 m wide is 50 pixels, which gives scale 0.5 on
        // the 100-unit rectangle, so 50 units. An offset of 0.5 m also becomes 50 units, so sizes
        // and distances agree; changing one modifier alone would pull the pieces apart or make
        // them overlap.
        const eng::Vec2 pixels = renderer.worldSize() / kMetresPerSpritePixel;
        rect.SetLocalScale(pixels * scaleModifier);
    }
    // Replaces the unit scale set above. Scaling only the root enlarges offsets and sizes alike
    // and keeps the proportions.
    rootRect.SetLocalScale({rootScaleModifier, rootScaleModifier});
}
