#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UiSystem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace eng::uitest {

/// Writes every pointer event it gets into a shared list as "event:object".
class Recorder final : public Component,
                       public IPointerEnterHandler,
                       public IPointerExitHandler,
                       public IPointerDownHandler,
                       public IPointerUpHandler,
                       public IPointerClickHandler {
    FLIPFALL_COMPONENT(Recorder, Component)
public:
    std::vector<std::string>* events = nullptr;

    void OnPointerEnter(PointerEventData&) override { Note("enter"); }
    void OnPointerExit(PointerEventData&) override { Note("exit"); }
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData&) override { Note("click"); }

private:
    void Note(const char* what) const {
        if (events) events->push_back(std::string(what) + ":" + sceneObject().name());
    }
};

/// A headless 1920x1080 screen (one canvas unit per pixel at the reference resolution) with helpers
/// that build canvases and elements; the canvas's y axis points up, the screen's down.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override { Log::Clear(); }
    void Frame(float dt = 1.0f / 60.0f) { engine.RunFrame(dt); }

    Canvas& MakeCanvas(const std::string& name, int sortingOrder = 0) {
        SceneObject& o = engine.CreateObject(name);
        auto* canvas = o.AddComponent<Canvas>();
        canvas->sortingOrder = sortingOrder;
        o.AddComponent<CanvasScaler>();
        return *canvas;
    }
    /// An image element centred at `center` (canvas units from the parent's centre), `size` units.
    Image& MakeImage(const std::string& name, SceneObject& parent, Vec2 center, Vec2 size,
                     Color color = {1, 1, 1, 1}) {
        SceneObject& o = engine.CreateObject(name, &parent);
        UIRect* r = o.AddComponent<UIRect>();
        r->SetAnchoredPosition(center);
        r->SetSizeDelta(size);
        auto* image = o.AddComponent<Image>();
        image->color = color;
        return *image;
    }
    Recorder& Record(SceneObject& o) {
        auto* r = o.AddComponent<Recorder>();
        r->events = &events;
        return *r;
    }
    /// Screen px of a canvas point given from the canvas centre at the reference resolution.
    static Vec2 Screen(Vec2 fromCenter) { return {960.0f + fromCenter.x, 540.0f - fromCenter.y}; }
    std::vector<std::string> TakeEvents() { return std::exchange(events, {}); }

    Engine engine;
    Input& input = Input::Of(engine);
    UiSystem& ui = UiSystem::Of(engine);
    std::vector<std::string> events;
};

} // namespace eng::uitest
