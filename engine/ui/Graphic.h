#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/ui/UIRect.h"

#include <cstdint>
#include <span>

namespace eng {

class RenderSystem;
class Texture;

/// What a graphic needs to draw itself.
struct UiDrawContext {
    RenderSystem& render;
    Placement placement; // the element's rectangle and its map to screen px
    float groupAlpha;    // product of the canvas groups above, 0-1
    float scaleFactor;   // px per canvas unit of the element's canvas
};

/// Base of everything an interface draws (images, raw images, texts). Its final colour is `color`
/// times the element renderer's colour (set by cross-fades and SetAlpha) times a control's state tint,
/// with the alpha of the canvas groups above multiplied in. Graphics with `raycastTarget` take
/// pointers; anything drawn later (over it) wins.
class Graphic : public Component {
    FLIPFALL_COMPONENT(Graphic, Component)
public:
    Color color{1.0f, 1.0f, 1.0f, 1.0f}; // tint, 0-1 straight alpha
    bool raycastTarget = true;           // pointers can hit this graphic
    float alpha = 1.0f;                  // the element renderer's alpha, 0-1 (fades set it)

    static void Describe(TypeBuilder<Graphic>& t);

    /// The object's layout rectangle, added when it has none.
    UIRect& rectTransform() const { return UIRect::Of(sceneObject()); }

    // The element renderer's colour: what cross-fades change, kept apart from `color`.
    Color rendererColor() const { return {rendererRgb_.r, rendererRgb_.g, rendererRgb_.b, alpha}; }
    void SetRendererColor(Color c);
    float GetAlpha() const { return alpha; }
    void SetAlpha(float a) { alpha = a; }

    /// Fades the renderer's alpha to `targetAlpha` over `duration` s, of real time when
    /// `ignoreTimeScale`, else of scaled time (paused at time scale 0). Replaces a running fade.
    void CrossFadeAlpha(float targetAlpha, float duration, bool ignoreTimeScale);
    /// Fades the renderer's colour; `useAlpha` and `useRGB` choose what changes.
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha,
                        bool useRGB = true);
    bool crossFading() const { return tween_.running; }

    /// The tint a control puts on its target graphic for its state (pressed, disabled...).
    void SetStateTint(Color tint) { tint_ = tint; }
    Color stateTint() const { return tint_; }

    /// The colour the graphic is drawn with under groups of alpha `groupAlpha`.
    Color DrawColor(float groupAlpha) const;
    /// The alpha it shows with now, the canvas groups above it included.
    float EffectiveAlpha() const;

    /// Draws the graphic in its placement; the default draws nothing.
    virtual void Draw(const UiDrawContext& context) const { (void)context; }
    /// A pointer at `screen` px hits the graphic placed at `placement`.
    virtual bool HitTest(const Placement& placement, Vec2 screen) const { return placement.Contains(screen); }

    /// Advances the cross-fade; a graphic type that overrides it calls this one too.
    void OnUpdate() override;

private:
    struct Tween {
        Color from;
        Color to;
        float elapsed = 0.0f;  // s
        float duration = 0.0f; // s
        bool ignoreTimeScale = false;
        bool useAlpha = true;
        bool useRGB = true;
        bool running = false;
        int64_t lastFrame = -1; // the frame it last advanced in
    };

    void Advance();
    void ApplyTween(float t);

    Color rendererRgb_{1.0f, 1.0f, 1.0f, 1.0f};
    Color tint_{1.0f, 1.0f, 1.0f, 1.0f};
    Tween tween_;
};

/// The screen quad of a rectangle in an element's own frame: centre, size, angle and mirroring as the
/// element is placed; texture, colour and uv are left for the caller.
Quad ScreenQuad(const Affine2& toScreen, const LayoutRect& rect);

/// Draws the part `part` of an element's rectangle `rect` (both in its own frame) with the matching part
/// of the texture's `uv`, as one copy of the picture: turned and mirrored as the element is. No texture:
/// plain colour.
void DrawUiRect(RenderSystem& render, const Texture* texture, const Affine2& toScreen, const LayoutRect& rect,
                const LayoutRect& part, const Rect& uv, Color color);

/// Draws a convex (or centre-star-shaped) polygon given in an element's own frame: the texture's `uv`
/// part is spread over `rect`, so a polygon inside the rectangle shows the matching part of the
/// picture. No texture: plain colour.
void DrawUiPolygon(RenderSystem& render, const Texture* texture, const Affine2& toScreen,
                   const LayoutRect& rect, const Rect& uv, std::span<const Vec2> points, Color color);

} // namespace eng
