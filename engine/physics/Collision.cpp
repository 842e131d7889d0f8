/*
 * Looks the other object's transform up through its handle on each call, so no pointer is stored
 * that could outlive the object.
 */
#include "engine/physics/Collision.h"

#include "engine/core/SceneObject.h"

namespace eng {

Transform* Collision::transform() const {
    return sceneObject ? &sceneObject->transform() : nullptr;
}

} // namespace eng
