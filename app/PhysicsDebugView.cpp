/*
 * Registers a debug drawer that outlines the colliders of the engine's physics world: amber for
 * triggers, blue for bodies that are not dynamic, green for awake ones and grey for sleeping ones.
 * The drawer keeps a reference to the engine, which must outlive its use.
 */
#include "app/PhysicsDebugView.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderSystem.h"

void InstallPhysicsDebugView(eng::Engine& engine, eng::RenderSystem& render) {
    render.AddDebugDrawer([&engine](eng::DebugDraw& draw) {
        const eng::PhysicsWorld* world = engine.GetSystem<eng::PhysicsWorld>();
        if (!world) return;
        world->VisitColliderOutlines([&](const eng::PhysicsWorld::ColliderOutline& o) {
            // Trigger is tested first, so a dynamic trigger is amber too.
            const eng::Color color = o.trigger   ? eng::Color{1.0f, 0.76f, 0.1f, 1.0f}
                                     : !o.dynamic ? eng::Color{0.25f, 0.45f, 0.85f, 1.0f}
                                     : o.awake    ? eng::Color{0.15f, 0.7f, 0.35f, 1.0f}
                                                  : eng::Color{0.55f, 0.58f, 0.62f, 1.0f};
            if (o.corners.empty()) draw.Circle(o.center, o.radius, color);
            else draw.Polygon(o.corners, color);
        });
    });
}

