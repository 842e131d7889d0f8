#include "engine/ui/Canvas.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/UiLookup.h"
#include "engine/ui/UiSystem.h"

namespace eng {

FLIPFALL_REGISTER_COMPONENT(Canvas);
FLIPFALL_REGISTER_COMPONENT(CanvasScaler);

void Canvas::Describe(TypeBuilder<Canvas>& t) {
    t.Field("sortingOrder", &Canvas::sortingOrder)
        .Field("renderMode", &Canvas::renderMode)
        .Field("scaleFactor", &Canvas::scaleFactor);
}

bool Canvas::isRootCanvas() const {
    for (const SceneObject* o = sceneObject().parentObject(); o; o = o->parentObject())
        if (FindExactComponent<Canvas>(*o)) return false;
    return true;
}

Canvas* Canvas::RootOf(const SceneObject& object) {
    Canvas* found = nullptr;
    for (const SceneObject* o = &object; o; o = o->parentObject())
        if (Canvas* c = FindExactComponent<Canvas>(*o)) found = c;
    return found;
}

float Canvas::ScaleFactor() const {
    if (const auto* scaler = FindExactComponent<CanvasScaler>(sceneObject()))
        return scaler->ScaleFactorFor(screenSize());
    return scaleFactor > 1e-6f ? scaleFactor : 1.0f;
}

Vec2 Canvas::screenSize() const {
    // Read only: layout questions never add systems (they may be asked from inside a system's step).
    const Input* input = engine().GetSystem<Input>();
    return input ? input->screenSize() : Input::kReferenceResolution;
}

Placement Canvas::RootPlacement() const {
    return ScreenPlacement(screenSize(), ScaleFactor());
}

Placement Canvas::ScreenPlacement(Vec2 screenPixels, float scale) {
    Placement p;
    p.rect = {0.0f, 0.0f, screenPixels.x / scale, screenPixels.y / scale};
    p.toScreen = {scale, 0.0f, 0.0f, -scale, 0.0f, screenPixels.y};
    return p;
}

Vec2 Canvas::ScreenToCanvas(Vec2 screen) const {
    return RootPlacement().toScreen.Inverse().Apply(screen);
}
// A canvas brings the interface system with it: enabling one is enough to have it drawn and routed.
// Adding a system while the engine walks its systems (a canvas made by a contact handler) is not
// safe, so a missing system is added from the main-thread queue at the start of the next frame; a
// system made earlier finds every canvas already enabled.
void Canvas::OnEnable() {
    if (auto* ui = engine().GetSystem<UiSystem>()) {
        ui->Register(*this);
        return;
    }
    Engine* host = &engine();
    host->mainThread().Post([host, self = Ref<Canvas>(this)] {
        if (self && self->isActiveAndEnabled()) UiSystem::Of(*host).Register(*self);
    });
}

void Canvas::OnDisable() {
    if (auto* ui = engine().GetSystem<UiSystem>()) ui->Unregister(*this);
}

Vec2 Canvas::CanvasToScreen(Vec2 canvas) const {
    return RootPlacement().toScreen.Apply(canvas);
}

void CanvasScaler::Describe(TypeBuilder<CanvasScaler>& t) {
    t.Field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .Field("referenceResolution", &CanvasScaler::referenceResolution, FieldBound::positive)
        .Field("screenMatchMode", &CanvasScaler::screenMatchMode)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
        .Field("scaleFactor", &CanvasScaler::scaleFactor);
}

float CanvasScaler::ScaleFactorFor(Vec2 screen) const {
    if (uiScaleMode == CanvasScaleMode::ConstantPixelSize || referenceResolution.x <= 0.0f ||
        referenceResolution.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f)
        return scaleFactor > 1e-6f ? scaleFactor : 1.0f;
    const float byWidth = screen.x / referenceResolution.x, byHeight = screen.y / referenceResolution.y;
    switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
        return std::min(byWidth, byHeight);
    case ScreenMatchMode::Shrink:
        return std::max(byWidth, byHeight);
    case ScreenMatchMode::MatchWidthOrHeight:
        break;
    }
    return std::exp2(Lerp(std::log2(byWidth), std::log2(byHeight), Clamp01(matchWidthOrHeight)));
}

} // namespace eng
