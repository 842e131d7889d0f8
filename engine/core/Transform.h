#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

/// Placement of a scene object in the plane: position and scale are 3-vectors (z orders drawing),
/// rotation is an angle about z. Every scene object has exactly one, as its first component.
class Transform final : public Component {
public:
    const TypeInfo& Type() const override;

    // Local placement, relative to the parent.
    Vec3 localPosition() const { return localPosition_; }
    Rotation localRotation() const { return localRotation_; }
    /// Local z angle in degrees (not wrapped).
    float localAngle() const { return localRotation_.degrees; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        PoseChanged();
        if (watch_ & kWatchPlacement) Changed();
    }
    void SetLocalRotation(Rotation r) {
        localRotation_ = r;
        PoseChanged();
        if (watch_ & kWatchPlacement) Changed();
    }
    void SetLocalAngle(float degrees) { SetLocalRotation(Rotation{degrees}); }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        PoseChanged();
        if (watch_) Changed();
    }

    // World placement.
    Vec3 position() const;
    Rotation rotation() const;
    float angle() const { return rotation().degrees; }
    /// Product of the scales up the hierarchy (rotation does not mix axes in the plane we use).
    Vec3 lossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Rotation r);
    void SetAngle(float degrees) { SetRotation(Rotation{degrees}); }
    void SetPositionAndRotation(Vec3 p, Rotation r) {
        SetPosition(p);
        SetRotation(r);
    }

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec2 TransformDirection(Vec2 local) const { return rotation() * local; }
    Vec2 InverseTransformDirection(Vec2 world) const { return rotation().Inverse() * world; }
    Vec2 right() const { return TransformDirection({1, 0}); }
    Vec2 up() const { return TransformDirection({0, 1}); }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    /// Keeps the world placement unless `worldPositionStays` is false. Refuses to make a cycle.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return int(children_.size()); }
    Transform* GetChild(int index) const { return children_.at(size_t(index)); }
    Transform& root();
    /// Direct child by name, or a path "a/b/c" of names below this transform.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;
    int GetSiblingIndex() const;
    /// Moves this transform to `index` among its siblings (clamped); later siblings draw on top.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(parent_ ? parent_->childCount() - 1 : 0); }

    // What the engine's systems built from this transform and must hear about when it changes
    // (EngineSystem::OnObjectChanged): its scale, parent and layer, or also its local placement.
    static constexpr uint8_t kWatchHierarchy = 1;
    static constexpr uint8_t kWatchPlacement = 2;
    void Watch(uint8_t what) { watch_ |= what; }
    uint8_t watched() const { return watch_; }
    /// A body is placed from this transform or from one below it: every change of its placement, scale
    /// or parent counts in poseChanges, and nothing else happens.
    static constexpr uint8_t kWatchPose = 4;
    /// How many times, so far on this thread, a transform watched for kWatchPose was moved, turned,
    /// scaled or given another parent. While it reads the same, every body sits where the physics world
    /// last left it or found it.
    static uint64_t poseChanges() { return poseChanges_; }

private:
    friend class SceneObject;
    friend class Engine;

    void Changed();
    void PoseChanged() {
        if (watch_ & kWatchPose) ++poseChanges_;
    }

    /// A turn by the local rotation, or its inverse, with the cosine and sine kept for the angle they were
    /// worked out for: the points of a transform that turns seldom (a figure's root, under its limbs) are
    /// moved without trigonometry. The arithmetic is Rotate's, to the bit.
    struct Turn {
        float degrees = 0.0f; // compared bit for bit, so that -0 and +0 keep their own sines
        float c = 1.0f;
        float s = 0.0f;
        Vec3 Apply(float byDegrees, Vec3 v);
    };

    Vec3 localPosition_{};
    Rotation localRotation_{};
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint8_t watch_ = 0;
    mutable Turn turn_;        // by localRotation_
    mutable Turn inverseTurn_; // by its inverse
    static inline thread_local uint64_t poseChanges_ = 0;
};

} // namespace eng
