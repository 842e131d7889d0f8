#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/core/IPoolObject.h"

#include <string>

/// Base of every poolable object. Its group is its object's name, which is always the name of the
/// template it was copied from. Pooled objects survive scene loads, so free ones are reused across
/// levels.
class ScenePoolObject : public eng::Component, public IPoolObject<std::string> {
    FLIPFALL_COMPONENT(ScenePoolObject, eng::Component)
protected:
    eng::Ref<eng::Transform> myTransform; // this object's own transform, taken on creation

public:
    eng::Transform& MyTransform() const;

    /// The scene object's name.
    std::string Group() const override;

    void OnCreate() override;
    /// Moves and turns the object (world position, angle about z in degrees).
    virtual void SetTransform(eng::Vec3 position, eng::Rotation rotation);
    /// Taken out of the pool: activates the object.
    void Create() override;
    /// Put back into the pool: deactivates the object.
    void OnPush() override;
    /// Gives the object back to the scene's pool.
    virtual void Push();
    /// The pool is full: logs "Failed push!" and destroys the object.
    void FailedPush() override;
};
