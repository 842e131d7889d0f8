#pragma once

/// What the pool needs of the objects it stores; K is the group key.
template <class K> class IPoolObject {
public:
    virtual ~IPoolObject() = default;

    /// The group the object is stored under.
    virtual K Group() const = 0;
    /// Called when the object is taken out of the pool.
    virtual void Create() = 0;
    /// Called when the object is put back.
    virtual void OnPush() = 0;
    /// Called when the pool refuses the object.
    virtual void FailedPush() = 0;
};
