#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/ui/UIRect.h"

namespace eng {

enum class CanvasRenderMode { ScreenSpaceOverlay };

template <> struct EnumNames<CanvasRenderMode> {
    static constexpr std::array<std::pair<CanvasRenderMode, const char*>, 1> entries{
        {{CanvasRenderMode::ScreenSpaceOverlay, "ScreenSpaceOverlay"}}};
};

/// The root of an interface tree, drawn over the world. Its rectangle is the whole screen in canvas
/// units (screen pixels divided by the scale factor); canvases draw in increasing sorting order, later
/// canvases in the scene over earlier ones of the same order. A canvas below another canvas is an
/// ordinary element of it.
class Canvas final : public Component {
    FLIPFALL_COMPONENT(Canvas, Component)
public:
    int sortingOrder = 0; // draw order among canvases
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    float scaleFactor = 1.0f; // px per canvas unit when the canvas has no CanvasScaler

    static void Describe(TypeBuilder<Canvas>& t);

    /// No canvas above it.
    bool isRootCanvas() const;
    /// The root canvas this element belongs to (itself for a root canvas); none outside canvases.
    static Canvas* RootOf(const SceneObject& object);
    /// Screen pixels per canvas unit now: the CanvasScaler's answer, or `scaleFactor`.
    float ScaleFactor() const;
    /// The screen in px (the input's screen, kept by the render system).
    Vec2 screenSize() const;
    /// The canvas's own placement: the whole screen.
    Placement RootPlacement() const;
    /// The whole screen as a canvas of `scale` px per unit: origin at the bottom-left, y up.
    static Placement ScreenPlacement(Vec2 screenPixels, float scale);
    /// Screen px (y down) to canvas units (y up, origin bottom-left), and back.
    Vec2 ScreenToCanvas(Vec2 screen) const;
    Vec2 CanvasToScreen(Vec2 canvas) const;

    void OnEnable() override;
    void OnDisable() override;
};

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

template <> struct EnumNames<CanvasScaleMode> {
    static constexpr std::array<std::pair<CanvasScaleMode, const char*>, 2> entries{
        {{CanvasScaleMode::ConstantPixelSize, "ConstantPixelSize"},
         {CanvasScaleMode::ScaleWithScreenSize, "ScaleWithScreenSize"}}};
};

/// How a scaled canvas meets a screen of another shape than its reference.
enum class ScreenMatchMode {
    MatchWidthOrHeight, // blend width and height by `matchWidthOrHeight`
    Expand,             // the whole reference fits: the canvas is at least as large on both axes
    Shrink,             // the canvas is at most as large as the reference on both axes
};

template <> struct EnumNames<ScreenMatchMode> {
    static constexpr std::array<std::pair<ScreenMatchMode, const char*>, 3> entries{
        {{ScreenMatchMode::MatchWidthOrHeight, "MatchWidthOrHeight"},
         {ScreenMatchMode::Expand, "Expand"},
         {ScreenMatchMode::Shrink, "Shrink"}}};
};

/// Sizes a canvas for the screen: layouts are made for `referenceResolution` and scaled so that width
/// and height fit, blended by `matchWidthOrHeight` (0: match width, 1: match height) on a logarithmic
/// scale, or so that the whole reference layout fits (Expand). On a screen of the reference's shape
/// the factor is simply screen / reference.
class CanvasScaler final : public Component {
    FLIPFALL_COMPONENT(CanvasScaler, Component)
public:
    CanvasScaleMode uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1920.0f, 1080.0f}; // px the layouts are made for
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.5f; // 0 width ... 1 height
    float scaleFactor = 1.0f;        // px per unit in ConstantPixelSize mode

    static void Describe(TypeBuilder<CanvasScaler>& t);

    /// Screen px per canvas unit for a screen of `screen` px.
    float ScaleFactorFor(Vec2 screen) const;
};

} // namespace eng
