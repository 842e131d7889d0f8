/*
 * Derives the world-to-screen mapping of an orthographic camera and picks the main one. Each
 * mapping starts in ViewFor, which takes its scale from the view's height; ViewInto moves the
 * result into a rectangle, and View feeds ViewFor the render system's screen size. Enabling and
 * disabling keep the render system's camera list current, and Main searches that list.
 */
#include "engine/render/Camera.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderSystem.h"

namespace eng {

FLIPFALL_REGISTER_COMPONENT(Camera);

Camera* Camera::Main(Engine& engine) {
    Camera* best = nullptr;
    for (Camera* c : RenderSystem::Of(engine).cameras())
        if (c->rendersToImage) continue;
        else if (!best || c->depth < best->depth || (c->depth == best->depth && c->serial_ < best->serial_))
            best = c;
    return best;
}

CameraView Camera::ViewFor(Vec2 screenSize) const {
    CameraView view;
    view.center = transform().position().xy();
    view.screenSize = screenSize;
    // Height alone sets the scale: 720 px at orthographicSize 5 gives 720 / 10 = 72 px per m. The
    // floor keeps a zero or negative size from dividing by zero or mirroring the view.
    view.pixelsPerUnit = screenSize.y / (2.0f * std::max(orthographicSize, 1e-4f));
    return view;
}

CameraView Camera::ViewInto(const Rect& target) const {
    CameraView view = ViewFor({target.width, target.height});
    view.origin = {target.x, target.y};
    return view;
}

CameraView Camera::View() const {
    return ViewFor(RenderSystem::Of(engine()).screenSize());
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    return {View().ScreenToWorld(screen.xy()), transform().position().z + screen.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    return {View().WorldToScreen(world.xy()), world.z - transform().position().z};
}

int Camera::pixelWidth() const {
    return RenderSystem::Of(engine()).pixelWidth();
}
int Camera::pixelHeight() const {
    return RenderSystem::Of(engine()).pixelHeight();
}

float Camera::aspect() const {
    const Vec2 s = RenderSystem::Of(engine()).screenSize();
    return s.y > 0.0f ? s.x / s.y : 1.0f;
}

void Camera::OnEnable() {
    RenderSystem::Of(engine()).Register(*this);
}

void Camera::OnDisable() {
    if (auto* render = engine().GetSystem<RenderSystem>()) render->Unregister(*this);
}

} // namespace eng
