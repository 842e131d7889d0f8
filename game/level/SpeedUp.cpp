#include "game/level/SpeedUp.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"

#include <algorithm>

FLIPFALL_REGISTER_COMPONENT(SpeedUp);

void SpeedUp::Describe(eng::TypeBuilder<SpeedUp>& t) {
    t.Field("force", &SpeedUp::force)
        .Field("forceMode", &SpeedUp::forceMode)
        .Field("forceMask", &SpeedUp::forceMask)
        .Field("arrowsCount", &SpeedUp::arrowsCount)
        .Field("zoneCollider", &SpeedUp::zoneCollider)
        .Field("arrows", &SpeedUp::arrows)
        .Field("arrowColor1", &SpeedUp::arrowColor1)
        .Field("arrowColor2", &SpeedUp::arrowColor2)
        .Field("animationSpeed", &SpeedUp::animationSpeed)
        .Field("animationRepeatDelay", &SpeedUp::animationRepeatDelay);
}

eng::Vec2 SpeedUp::forceDirection() const {
    const eng::Transform* frame = _t ? _t.Get() : &transform();
    return frame->right();
}

void SpeedUp::OnStart() {
    _t = &transform();
    arrowAnimation = StartRoutine(ArrowAnimation());
}

void SpeedUp::OnFixedUpdate() {
    const eng::BoxCollider* zone = zoneCollider.Get();
    if (!zone) return;
    const eng::Transform& box = zone->transform();
    const eng::Vec3 scale = box.localScale();
    eng::Physics::OverlapBox(box.position().xy(), eng::Vec2{scale.x, scale.y} * 0.5f, box.angle(), forceMask,
                             found_);
    const eng::Vec2 push = forceDirection() * force;
    for (eng::Collider* collider : found_) {
        // The collider's own object must carry the body: a limb is pushed, a child shape of it is not.
        if (eng::RigidBody* body = collider->sceneObject().GetComponent<eng::RigidBody>())
            body->AddForce(push, forceMode);
    }
}

void SpeedUp::SetArrowColor(int index, eng::Color color) {
    if (index < 0 || index >= int(arrows.size())) return;
    if (eng::SpriteRenderer* arrow = arrows[size_t(index)].Get()) arrow->color = color;
}

eng::Routine SpeedUp::ArrowAnimation() {
    // Each sweep is a routine of its own that starts the next one as it ends, so the handle always
    // names the sweep that runs.
    for (int i = 0; i < arrowsCount; ++i) {
        SetArrowColor(std::max(i - 1, 0), arrowColor1);
        SetArrowColor(i, arrowColor2);
        co_await eng::WaitSeconds{animationSpeed};
    }
    SetArrowColor(arrowsCount - 1, arrowColor1);
    co_await eng::WaitSeconds{animationRepeatDelay};
    arrowAnimation = StartRoutine(ArrowAnimation());
}
