#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

/// What part a limb plays in the physics skeleton. Only physics limbs carry a type other than `none`.
enum class PhysicsLimbType : int {
    none = 0,
    root = 1,  // no driven joint
    child = 2, // owns a hinge joint that is pulled towards the twin's pose
};

template <> struct eng::EnumNames<PhysicsLimbType> {
    static constexpr std::array<std::pair<PhysicsLimbType, const char*>, 3> entries{{
        {PhysicsLimbType::none, "none"},
        {PhysicsLimbType::root, "root"},
        {PhysicsLimbType::child, "child"},
    }};
};

/// One named limb of a skeleton (physics, animation twin or skin): the base the specialised limbs share.
class StickmanSkeletonLimb : public eng::Component {
    FLIPFALL_COMPONENT(StickmanSkeletonLimb, eng::Component)
public:
    std::string limbName;          // one of StickmanSkeletonUtils::skeletonLimbs
    eng::Ref<eng::Transform> limb; // the transform that stands for the limb: its own or a child's

    static void Describe(eng::TypeBuilder<StickmanSkeletonLimb>& t) {
        t.Field("limbName", &StickmanSkeletonLimb::limbName).Field("limb", &StickmanSkeletonLimb::limb);
    }

    virtual const std::string& GetLimbName() const { return limbName; }
    virtual eng::Transform* GetLimbTransform() const { return limb.Get(); }
    virtual PhysicsLimbType GetPhysicsLimbType() const { return PhysicsLimbType::none; }
};

/// A read-only view of a skeleton's limb array, whatever the concrete limb type of the array. It holds
/// no copy, so whole-skeleton code can walk any holder's limbs every frame without allocating.
class StickmanSkeletonLimbs {
public:
    StickmanSkeletonLimbs() = default;
    template <class L>
    StickmanSkeletonLimbs(const std::vector<eng::Ref<L>>& limbs)
        : data_(limbs.data()), size_(limbs.size()),
          get_([](const void* data, size_t i) -> StickmanSkeletonLimb* {
              return static_cast<const eng::Ref<L>*>(data)[i].Get();
          }) {}

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    /// The limb at `index`, or null when that entry is empty or its limb was destroyed.
    StickmanSkeletonLimb* operator[](size_t index) const { return get_(data_, index); }

    class Iterator {
    public:
        Iterator(const StickmanSkeletonLimbs* view, size_t index) : view_(view), index_(index) {}
        StickmanSkeletonLimb* operator*() const { return (*view_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return index_ != o.index_; }

    private:
        const StickmanSkeletonLimbs* view_;
        size_t index_;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size_}; }

private:
    const void* data_ = nullptr;
    size_t size_ = 0;
    StickmanSkeletonLimb* (*get_)(const void*, size_t) = nullptr;
};

/// Anything that holds a whole skeleton: the ragdoll, the animated twin, the outfit's skin.
class IStickmanSkeletonHolder {
public:
    virtual ~IStickmanSkeletonHolder() = default;
    virtual StickmanSkeletonLimbs GetSkeletonLimbs() const = 0;
};
