/*
 * Dresses a figure by hanging sprite objects under the first child of a limb's transform. LoadSkin
 * clears those graphics, then finds each item's limb by name, creates an object there, places it
 * and paints it. ApplySkin does the same placing and painting for an instance that already has its
 * objects, through the same helpers.
 */
#include "game/outfit/SkinHolder.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/SpriteRenderer.h"

FLIPFALL_REGISTER_COMPONENT(SkinHolder);

namespace {

void ShowLimbSprites(eng::Transform& graphic, bool show) {
    for (eng::SpriteRenderer* sprite : graphic.sceneObject().GetComponents<eng::SpriteRenderer>())
        sprite->SetEnabled(show);
}

void Place(eng::Transform& t, const SkinItem& item) {
    t.SetLocalScale(item.localScale);
    t.SetLocalRotation(item.localRotation);
    t.SetLocalPosition(item.localPosition);
}

void Paint(eng::SpriteRenderer& renderer, const SkinItem& item) {
    renderer.sprite = item.sprite;
    renderer.color = item.color;
    renderer.sortingOrder = item.sortingOrder;
}

} // namespace

void SkinHolder::Describe(eng::TypeBuilder<SkinHolder>& t) {
    t.Field("skinLimbs", &SkinHolder::skinLimbs)
        .Field("skins", &SkinHolder::skins)
        .Field("currentEditorSkinID", &SkinHolder::currentEditorSkinID)
        .Operation("ClearHolder", &SkinHolder::ClearHolder);
}

StickmanSkeletonLimbs SkinHolder::GetSkeletonLimbs() const {
    // The list is built at the first call and kept; later changes to skinLimbs don't reach it once
    // it has entries.
    if (_skeletonLimbs.empty())
        for (const SkinHolderLimb& entry : skinLimbs)
            _skeletonLimbs.push_back(entry.skeletonLimb);
    return _skeletonLimbs;
}

eng::Transform* SkinHolder::LimbGraphic(const std::string& name) const {
    // The first limb with the name decides: if it has no transform or no child the result is null,
    // and later entries are not tried.
    for (const SkinHolderLimb& entry : skinLimbs)
        if (const StickmanSkeletonLimb* limb = entry.skeletonLimb.Get(); limb && limb->GetLimbName() == name) {
            eng::Transform* t = limb->GetLimbTransform();
            return t && t->childCount() > 0 ? t->GetChild(0) : nullptr;
        }
    return nullptr;
}

void SkinHolder::LoadSkin(const SkinOutfit& skin) {
    ClearHolder();
    for (const SkinItem& item : skin.items) {
        eng::Transform* graphic = LimbGraphic(item.parentLimbName);
        if (!graphic) continue;
        eng::SceneObject& object = engine().CreateObject("SkinItem", &graphic->sceneObject());
        object.SetTag(skinItemTag);
        Place(object.transform(), item);
        // Items on the same limb share its graphic, so the last one wins: true followed by false
        // leaves the limb's own sprites hidden.
        ShowLimbSprites(*graphic, item.showParentGraphics);
        Paint(*object.AddComponent<eng::SpriteRenderer>(), item);
    }
}

void SkinHolder::ClearHolder() {
    // Objects are gathered before any is destroyed, so the child lists aren't changed while being
    // walked. Two entries can refer to the same limb, and the search keeps its children from being
    // listed twice. Children go whatever their tag.
    std::vector<eng::SceneObject*> doomed;
    for (const SkinHolderLimb& entry : skinLimbs) {
        const StickmanSkeletonLimb* limb = entry.skeletonLimb.Get();
        eng::Transform* t = limb ? limb->GetLimbTransform() : nullptr;
        eng::Transform* graphic = t && t->childCount() > 0 ? t->GetChild(0) : nullptr;
        if (!graphic) continue;
        for (eng::Transform* child : graphic->children())
            if (std::find(doomed.begin(), doomed.end(), &child->sceneObject()) == doomed.end())
                doomed.push_back(&child->sceneObject());
    }
    for (eng::SceneObject* object : doomed)
        engine().Destroy(*object);
}

void SkinItemInstance::ApplySkin(const SkinItem& skin) {
    skinItem = skin;
    eng::Transform* own = t.Get();
    eng::Transform* parent = parentLimb.Get();
    // The parent is set before Place, because the item's position, rotation and scale are local to
    // it.
    if (own && parent) own->SetParent(parent, false);
    if (own) Place(*own, skin);
    if (parent) ShowLimbSprites(*parent, skin.showParentGraphics);
    if (eng::SceneObject* object = skinObject.Get())
        if (auto* renderer = object->GetComponent<eng::SpriteRenderer>()) Paint(*renderer, skin);
}
