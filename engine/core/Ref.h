#pragma once

#include <memory>
#include <type_traits>

namespace eng {

/// Shared by an engine object and every handle to it; cleared the moment the object is destroyed.
struct LifeToken {
    bool alive = true;
};

/// Base of everything the scene owns (scene objects and components): it carries the life token that
/// weak handles read.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    /// False from the moment the object is destroyed, even before its memory is released.
    bool IsAlive() const { return token_->alive; }
    const std::shared_ptr<LifeToken>& Token() const { return token_; }

protected:
    void MarkDead() { token_->alive = false; }

private:
    std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
};

/// A weak handle to a scene object, a component or an interface a component implements. It reads as
/// empty once its target has been destroyed, so holders never touch a dead object.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    /// From any engine object that is (or implements) a T.
    template <class U>
        requires std::is_base_of_v<Object, U> && std::is_convertible_v<U*, T*>
    Ref(U* object) : ptr_(object), token_(object ? object->Token() : nullptr) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : ptr_(other.Raw()), token_(other.RawToken()) {}
    /// For an interface pointer whose object is known.
    Ref(T* pointer, std::shared_ptr<LifeToken> token) : ptr_(pointer), token_(std::move(token)) {}

    T* Get() const { return token_ && token_->alive ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsAlive() const { return Get() != nullptr; }
    void Reset() {
        ptr_ = nullptr;
        token_.reset();
    }

    /// Same target (both empty counts as the same; a dead target equals empty).
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return static_cast<const void*>(Get()) == static_cast<const void*>(o.Get());
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* p) const { return Get() == p; }

    T* Raw() const { return ptr_; }
    const std::shared_ptr<LifeToken>& RawToken() const { return token_; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> token_;
};

/// Checked downcast of a handle.
template <class To, class From>
Ref<To> RefCast(const Ref<From>& from) {
    if (auto* p = dynamic_cast<To*>(from.Get())) return Ref<To>(p, from.RawToken());
    return {};
}

} // namespace eng
