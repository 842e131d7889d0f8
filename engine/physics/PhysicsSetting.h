#pragma once

#include "engine/assets/Reflection.h"

#include <utility>

namespace eng {

class PhysicsWorld;

/// Tells `world` (if any) that a setting it built into the simulation has changed: it looks at its
/// bodies and colliders again before its next step, and not before then.
void NotePhysicsSettingChanged(PhysicsWorld* world);

/// A setting of a body or a collider that the world builds into the simulation (a mass, a damping, a
/// shape's size). It reads and is assigned like the plain value it holds; an assignment that changes
/// the value tells the owner's world, which otherwise never compares it again. `world` is the owner's
/// own pointer to its world, empty until the owner is first enabled.
template <class T> class PhysicsSetting {
public:
    PhysicsSetting(PhysicsWorld* const& world, T value) : value_(std::move(value)), world_(&world) {}
    PhysicsSetting(const PhysicsSetting&) = delete; // a member of its owner, never copied on its own
    PhysicsSetting& operator=(const PhysicsSetting& other) { return *this = other.value_; }
    PhysicsSetting& operator=(const T& value) {
        if (!(value_ == value)) {
            value_ = value;
            NotePhysicsSettingChanged(*world_);
        }
        return *this;
    }

    operator const T&() const { return value_; }
    const T& get() const { return value_; }
    const T* operator->() const { return &value_; }

private:
    T value_;
    PhysicsWorld* const* world_;
};

/// Data reads, writes and copies a setting as the value it holds.
template <class T> struct Codec<PhysicsSetting<T>> {
    static bool Read(const Json& j, PhysicsSetting<T>& v, const ReadContext& ctx) {
        T value = v.get();
        if (!Codec<T>::Read(j, value, ctx)) return false;
        v = value;
        return true;
    }
    static Json Write(const PhysicsSetting<T>& v, const WriteContext& ctx) {
        return Codec<T>::Write(v.get(), ctx);
    }
    static std::string Text(const PhysicsSetting<T>& v) { return Codec<T>::Text(v.get()); }
    static void Copy(const PhysicsSetting<T>& src, PhysicsSetting<T>& dst, const Remap& remap) {
        T value = dst.get();
        CopyValue(src.get(), value, remap);
        dst = value;
    }
};

/// A bound on a setting checks the value it holds.
template <class T>
struct BoundedValue<PhysicsSetting<T>> {
    using type = T;
    static const T& Of(const PhysicsSetting<T>& s) { return s.get(); }
};

} // namespace eng
