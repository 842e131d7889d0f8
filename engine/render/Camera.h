#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/render/Art.h"

namespace eng {

/// The mapping from world metres to screen pixels of one orthographic camera. Screen pixels have
/// their origin at the top-left corner with y down; the world has y up.
struct CameraView {
    Vec2 center;                // m, the world point at the middle of the view
    float pixelsPerUnit = 1.0f; // px per m
    Vec2 screenSize;            // px, the size of the view
    Vec2 origin;                // px, where the view's top-left corner lies on the screen

    Vec2 WorldToScreen(Vec2 world) const {
        return {origin.x + (world.x - center.x) * pixelsPerUnit + screenSize.x * 0.5f,
                origin.y + screenSize.y * 0.5f - (world.y - center.y) * pixelsPerUnit};
    }
    Vec2 ScreenToWorld(Vec2 screen) const {
        return {center.x + (screen.x - origin.x - screenSize.x * 0.5f) / pixelsPerUnit,
                center.y - (screen.y - origin.y - screenSize.y * 0.5f) / pixelsPerUnit};
    }
    /// Half extents of the visible world, m.
    Vec2 halfExtents() const { return screenSize * (0.5f / pixelsPerUnit); }
};

/// An orthographic camera looking down the world's z axis from its transform's position. It does not
/// rotate with its transform. A camera that renders to an image draws only where a RawImage shows it
/// (a preview in a rectangle of the screen), not over the whole screen, and is never the main camera.
class Camera : public Component {
    FLIPFALL_COMPONENT(Camera, Component)
public:
    float orthographicSize = 5.0f;                // m, half the height of the view
    Color backgroundColor = Palette::kBackground; // the screen's colour behind everything
    int depth = 0;                                // cameras draw in increasing depth; the first clears
    bool rendersToImage = false;                  // drawn by a RawImage into its rectangle only

    static void Describe(TypeBuilder<Camera>& t) {
        t.Field("orthographicSize", &Camera::orthographicSize, FieldBound::positive)
            .Field("backgroundColor", &Camera::backgroundColor)
            .Field("depth", &Camera::depth)
            .Field("rendersToImage", &Camera::rendersToImage);
    }

    /// The enabled camera with the lowest depth (the first enabled on a tie) that draws to the screen,
    /// or none.
    static Camera* Main(Engine& engine);

    /// Screen pixels (x, y) to world metres; z of the result is the camera's z plus `screen.z`.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec2 ScreenToWorldPoint(Vec2 screen) const { return View().ScreenToWorld(screen); }
    /// World metres to screen pixels; z of the result is the point's distance in front of the camera.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec2 WorldToScreenPoint(Vec2 world) const { return View().WorldToScreen(world); }

    /// Size of the screen the camera draws to, px.
    int pixelWidth() const;
    int pixelHeight() const;
    /// Width over height of the screen.
    float aspect() const;
    /// The mapping for the current screen size.
    CameraView View() const;
    CameraView ViewFor(Vec2 screenSize) const;
    /// The mapping into the screen rectangle `target` (px): the view's height spans the camera's.
    CameraView ViewInto(const Rect& target) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderSystem;
    uint64_t serial_ = 0; // order of enabling, breaks depth ties
};

} // namespace eng
