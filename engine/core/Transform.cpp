/*
 * Keeps a tree of placements in which each node stores only local values. World values are worked
 * out on request by walking up the parents, so moving a parent needs no update of its children.
 * The world setters turn their argument into local terms first, then count the pose change, then
 * notify the engine if the transform is watched.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace eng {

Vec3 Transform::position() const {
    if (!parent_) return localPosition_;
    return parent_->TransformPoint(localPosition_);
}

Rotation Transform::rotation() const {
    Rotation r = localRotation_;
    for (const Transform* p = parent_; p; p = p->parent_) r = p->localRotation_ * r;
    return r;
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (const Transform* p = parent_; p; p = p->parent_) s = s.Scaled(p->localScale_);
    return s;
}

// Works out the sine and cosine again only when the angle's bits differ from the kept ones. The
// starting values, 0 degrees with c = 1 and s = 0, already fit an unturned transform.
Vec3 Transform::Turn::Apply(float byDegrees, Vec3 v) {
    if (std::bit_cast<uint32_t>(byDegrees) != std::bit_cast<uint32_t>(degrees)) {
        degrees = byDegrees;
        const float r = byDegrees * kDeg2Rad;
        c = std::cos(r);
        s = std::sin(r);
    }
    return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    Vec3 p = local;
    for (const Transform* t = this; t; t = t->parent_) {
        // Scale, turn, shift, in that order: (1, 0) under scale 2, a 90 degree turn and position
        // (5, 0) becomes (2, 0), (0, 2), then (5, 2).
        const Vec3 scaled = p.Scaled(t->localScale_);
        p = t->turn_.Apply(t->localRotation_.degrees, scaled) + t->localPosition_;
    }
    return p;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    // The outermost parent is undone first, then the steps of TransformPoint in reverse. An axis
    // with scale 0 cannot be undone and gives 0.
    const Vec3 parentLocal = parent_ ? parent_->InverseTransformPoint(world) : world;
    const Vec3 d = inverseTurn_.Apply(localRotation_.Inverse().degrees, parentLocal - localPosition_);
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {safeDiv(d.x, localScale_.x), safeDiv(d.y, localScale_.y), safeDiv(d.z, localScale_.z)};
}

void Transform::SetPosition(Vec3 p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    PoseChanged();
    if (watch_ & kWatchPlacement) Changed();
}

void Transform::SetRotation(Rotation r) {
    localRotation_ = parent_ ? parent_->rotation().Inverse() * r : r;
    PoseChanged();
    if (watch_ & kWatchPlacement) Changed();
}

void Transform::Changed() {
    if (SceneObject* object = IsAlive() ? &sceneObject() : nullptr)
        object->engine().NotifyObjectChanged(*object);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) return;
    // Read before the parent changes, since both are worked out through parent_. Local scale is
    // not adjusted, so lossyScale may differ under the new parent.
    const Vec3 worldPos = position();
    const Rotation worldRot = rotation();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    PoseChanged();
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
    }
    if (watch_) Changed();
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    // Empty parts are skipped, so "a//b" equals "a/b" and an empty path gives this transform. The
    // first living child with a matching name is followed, with no return to a later namesake.
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (const Transform* c : current->children_)
            if (c->IsAlive() && c->sceneObject().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Transform*>(current);
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    const auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return int(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    std::erase(list, this);
    // The index counts places once this one is taken out: moving A to 2 in A, B, C leaves B, C,
    // and inserts A at the end.
    index = std::clamp(index, 0, int(list.size()));
    list.insert(list.begin() + index, this);
}

} // namespace eng
