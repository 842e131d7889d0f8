/*
 * Works out the colour an interface element is drawn with, runs its cross-fades, and turns
 * rectangles and polygons in an element's frame into draw calls. A fade writes the renderer
 * colour, which DrawColor multiplies with `color` and the state tint, so the three can change
 * independently. CrossFadeColor takes the first step itself and OnUpdate the later ones. The
 * drawing functions map from a frame with y up to a screen and pictures that run top down.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/CanvasGroup.h"

#include <array>
#include <vector>

namespace eng {

FLIPFALL_REGISTER_COMPONENT(Graphic);

void Graphic::Describe(TypeBuilder<Graphic>& t) {
    t.Field("color", &Graphic::color)
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Field("alpha", &Graphic::alpha);
}

void Graphic::SetRendererColor(Color c) {
    rendererRgb_ = {c.r, c.g, c.b, 1.0f};
    alpha = c.a;
}

void Graphic::CrossFadeAlpha(float targetAlpha, float duration, bool ignoreTimeScale) {
    // The white is a filler: with useRGB off, ApplyTween takes just the alpha.
    CrossFadeColor(Color{1.0f, 1.0f, 1.0f, targetAlpha}, duration, ignoreTimeScale, true, false);
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
    if (!useAlpha && !useRGB) return;
    tween_.running = false;
    // Taken from the present renderer colour, so a fade that replaces a running one goes on from
    // where that one stood.
    const Color from = rendererColor();
    Tween t;
    t.from = from;
    t.to = target;
    t.duration = duration;
    t.ignoreTimeScale = ignoreTimeScale;
    t.useAlpha = useAlpha;
    t.useRGB = useRGB;
    tween_ = t;
    // An inactive graphic has no frames to fade in: it takes the end colour at once.
    if (duration <= 0.0f || !isActiveAndEnabled()) {
        ApplyTween(1.0f);
        return;
    }
    tween_.running = true;
    Advance(); // the first step belongs to the frame of the request
}

void Graphic::OnUpdate() {
    // CrossFadeColor has already advanced in the frame of the request; without the frame check, an
    // OnUpdate later in that frame would count its delta time twice.
    if (tween_.running && tween_.lastFrame != engine().time().frameCount()) Advance();
}

void Graphic::Advance() {
    const Time& time = engine().time();
    tween_.lastFrame = time.frameCount();
    tween_.elapsed += tween_.ignoreTimeScale ? time.unscaledDeltaTime() : time.deltaTime();
    const float t = Clamp01(tween_.elapsed / tween_.duration);
    ApplyTween(t);
    if (t >= 1.0f) tween_.running = false;
}

void Graphic::ApplyTween(float t) {
    const Color c = Lerp(tween_.from, tween_.to, t);
    if (tween_.useRGB) rendererRgb_ = {c.r, c.g, c.b, 1.0f};
    if (tween_.useAlpha) alpha = c.a;
}

Color Graphic::DrawColor(float groupAlpha) const {
    // The RGB products stay unclamped. For alpha, 0.8 in `color`, 0.5 in the renderer, a tint of 1
    // and groups at 0.5 give 0.2.
    return {color.r * rendererRgb_.r * tint_.r, color.g * rendererRgb_.g * tint_.g,
            color.b * rendererRgb_.b * tint_.b, Clamp01(color.a * Clamp01(alpha) * tint_.a * groupAlpha)};
}

float Graphic::EffectiveAlpha() const {
    return DrawColor(CanvasGroup::StateAt(sceneObject()).alpha).a;
}

Quad ScreenQuad(const Affine2& toScreen, const LayoutRect& rect) {
    const Vec2 across = toScreen.ApplyVector({1, 0}), up = toScreen.ApplyVector({0, 1});
    Quad quad;
    quad.center = toScreen.Apply(rect.center());
    quad.size = {across.Length() * rect.width, up.Length() * rect.height};
    // A left-right mirror comes out as a half turn here plus the flipY below. A plain canvas at
    // scale 2 has determinant 2 * -2 = -4, so it gets no flip.
    quad.angle = std::atan2(-across.y, across.x) * kRad2Deg; // counter-clockwise on a y-down screen
    // The canvas already flips y onto the screen; a second flip is a mirrored element.
    quad.flipY = toScreen.a * toScreen.d - toScreen.b * toScreen.c > 0.0f;
    return quad;
}

void DrawUiRect(RenderSystem& render, const Texture* texture, const Affine2& toScreen, const LayoutRect& rect,
                const LayoutRect& part, const Rect& uv, Color color) {
    if (color.a <= 0.0f || rect.width == 0.0f || rect.height == 0.0f || part.width <= 0.0f ||
        part.height <= 0.0f)
        return;
    Quad quad = ScreenQuad(toScreen, part);
    quad.texture = texture;
    quad.color = color;
    const float u0 = (part.xMin - rect.xMin) / rect.width;
    // In a rect 100 high, a part covering the bottom 30 units gets v0 = 0.7 and 0.3 of the uv
    // height: the lowest strip of the picture.
    const float v0 = 1.0f - (part.yMin + part.height - rect.yMin) / rect.height; // pictures run top down
    quad.uv = {uv.x + u0 * uv.width, uv.y + v0 * uv.height, uv.width * part.width / rect.width,
               uv.height * part.height / rect.height};
    render.DrawQuad(quad);
}

void DrawUiPolygon(RenderSystem& render, const Texture* texture, const Affine2& toScreen,
                   const LayoutRect& rect, const Rect& uv, std::span<const Vec2> points, Color color) {
    if (points.size() < 3 || color.a <= 0.0f || rect.width == 0.0f || rect.height == 0.0f) return;
    constexpr size_t kMaxPoints = 16;
    std::array<Vertex, kMaxPoints> vertices;
    std::array<int, (kMaxPoints - 2) * 3> indices;
    // Points past the sixteenth are dropped, which keeps both fixed arrays in bounds.
    const size_t n = std::min(points.size(), kMaxPoints);
    for (size_t i = 0; i < n; ++i) {
        const Vec2 p = points[i];
        const float u = (p.x - rect.xMin) / rect.width;
        const float v = 1.0f - (p.y - rect.yMin) / rect.height; // pictures run top to bottom
        vertices[i] = {toScreen.Apply(p), color, {uv.x + u * uv.width, uv.y + v * uv.height}};
    }
    size_t k = 0;
    // Fans out from points[0], so that point must see the whole outline; radial fills put the
    // centre there. Six points give 4 triangles, 12 indices.
    for (size_t i = 1; i + 1 < n; ++i) {
        indices[k++] = 0;
        indices[k++] = int(i);
        indices[k++] = int(i + 1);
    }
    render.DrawTriangles(texture, std::span<const Vertex>(vertices.data(), n),
                         std::span<const int>(indices.data(), k));
}

} // namespace eng
