/*
 * Routes touches and scrolling to interface elements and draws the canvases. BeginFrame runs each
 * touch through a raycast and then Process, which sends press, hover and drag events; Release ends
 * the press. What a pointer pressed, drags and hovers is kept in pointers_ between frames, held by
 * Ref because handlers may destroy objects. Raycast and Draw share the order from Canvases and
 * walk the same tree, so the element drawn last is the one hit first. Drawing runs from an overlay
 * callback in the RenderSystem.
 */
#include "engine/ui/UiSystem.h"

#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/UiLookup.h"

#include <algorithm>

namespace eng {

namespace {

/// The components of `object` that implement H and are running, in order; copied, since handlers may
/// add or destroy components.
template <class H> std::vector<std::pair<H*, Ref<Component>>> HandlersOn(SceneObject& object) {
    // Each H pointer is paired with a Ref to its component, because the H pointer alone cannot
    // tell whether the component still lives.
    std::vector<std::pair<H*, Ref<Component>>> out;
    for (const auto& c : object.components())
        if (c->isActiveAndEnabled())
            if (H* h = dynamic_cast<H*>(c.get())) out.emplace_back(h, Ref<Component>(c.get()));
    return out;
}

// Uses the same test as HandlersOn, so an object found here has something for Execute to call.
template <class H> bool HasHandler(const SceneObject& object) {
    for (const auto& c : object.components())
        if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
    return false;
}

/// Calls `fn` on every running H of `object`; true when there was one.
template <class H, class F> bool Execute(SceneObject* object, F&& fn) {
    if (!object || !object->IsAlive()) return false;
    const auto handlers = HandlersOn<H>(*object);
    // An earlier handler may have destroyed a later one, so life is checked again before each
    // call.
    for (const auto& [h, owner] : handlers)
        if (owner.IsAlive()) fn(*h);
    return !handlers.empty();
}

/// The first object from `object` upwards with a running H.
template <class H> SceneObject* HandlerObject(SceneObject* object) {
    for (SceneObject* o = object; o; o = o->parentObject())
        if (o->IsAlive() && HasHandler<H>(*o)) return o;
    return nullptr;
}

// Only the nearest object with a handler gets the event; it does not travel on to that object's
// ancestors.
template <class H, class F> SceneObject* ExecuteHierarchy(SceneObject* object, F&& fn) {
    SceneObject* target = HandlerObject<H>(object);
    Execute<H>(target, fn);
    return target;
}

struct Hit {
    SceneObject* object = nullptr;
};

// Walks in drawing order, parent before children and earlier siblings first. Each hit overwrites
// the one before, so what is left at the end is the topmost element. Group and clip are passed by
// value, so a change made here reaches the children but not the siblings.
void RaycastNode(SceneObject& o, const Placement& p, GroupState group, std::optional<Rect> clip, Vec2 point,
                 Hit& hit) {
    if (!o.activeSelf()) return;
    if (const CanvasGroup* g = FindExactComponent<CanvasGroup>(o)) group = group.Under(*g);
    if (const RectMask* mask = FindExactComponent<RectMask>(o); mask && mask->enabled()) {
        const Rect bounds = p.ScreenBounds();
        clip = clip ? Rect::Intersect(*clip, bounds) : bounds;
        // Nothing below a mask can be hit outside it.
        if (!clip->Contains(point)) return;
    }
    // A group that blocks nothing rules out only this object's graphics. The children are still
    // visited, since a group of their own may change the state.
    if (group.blocksRaycasts && (!clip || clip->Contains(point))) {
        for (const auto& c : o.components()) {
            const auto* graphic = IsComponentOf<Graphic>(*c) ? static_cast<const Graphic*>(c.get()) : nullptr;
            if (graphic && graphic->raycastTarget && graphic->isActiveAndEnabled() &&
                graphic->HitTest(p, point)) {
                hit.object = &o;
                // One graphic is enough, because the result names the object and not the
                // component.
                break;
            }
        }
    }
    for (Transform* child : o.transform().children())
        RaycastNode(child->sceneObject(), UIRect::ChildPlacement(child->sceneObject(), p), group, clip, point,
                    hit);
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: 0 to 10 and 10
// to 20 count as apart.
bool Overlaps(const Rect& a, const Rect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// Draws the object's graphics, then its children over them. Alpha and clip are copies handed down,
// while the renderer's clip is a stack that must be popped again.
void DrawNode(RenderSystem& render, const SceneObject& o, const Placement& p, float alpha, float scale,
              std::optional<Rect> clip) {
    if (!o.activeSelf()) return;
    const CanvasGroup* group = FindExactComponent<CanvasGroup>(o);
    // Nested groups multiply, so 0.5 inside 0.5 draws at 0.25; a group that ignores its parents
    // starts again from its own alpha.
    if (group && group->enabled())
        alpha = group->ignoreParentGroups ? Clamp01(group->alpha) : alpha * Clamp01(group->alpha);
    // This return comes before PushClip, which keeps pushes and pops paired.
    if (alpha <= 0.0f) return; // nothing below shows
    const RectMask* mask = FindExactComponent<RectMask>(o);
    const bool clips = mask && mask->enabled();
    const Rect bounds = p.ScreenBounds();
    if (clips) {
        render.PushClip(bounds);
        // The renderer does the actual clipping; this copy only serves to skip graphics that lie
        // outside.
        clip = clip ? Rect::Intersect(*clip, bounds) : bounds;
    }
    // Graphics wholly outside the clip (the hidden rows of a scroll view) are not handed to the renderer.
    if (!clip || Overlaps(*clip, bounds)) {
        const UiDrawContext context{render, p, alpha, scale};
        for (const auto& c : o.components())
            if (IsComponentOf<Graphic>(*c) && c->isActiveAndEnabled())
                static_cast<const Graphic*>(c.get())->Draw(context);
    }
    // Children are visited even when this object lies outside the clip, because they may reach
    // beyond its rectangle.
    for (const Transform* child : o.transform().children())
        DrawNode(render, child->sceneObject(), UIRect::ChildPlacement(child->sceneObject(), p), alpha, scale,
                 clip);
    // Popped after the children, so the mask covers the whole subtree and not the next sibling.
    if (clips) render.PopClip();
}

// Empty parts are dropped, so "/Menu//Play" gives "Menu" and "Play". The parts are views into
// `path`, whose characters must outlive them.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        if (slash != 0) parts.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

// Compares from the last part upwards, so "Menu/Play" matches a Play directly under a Menu at any
// depth. The path need not begin at the canvas.
bool MatchesPath(const SceneObject& o, const std::vector<std::string_view>& parts) {
    const SceneObject* at = &o;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it, at = at->parentObject())
        if (!at || at->name() != *it) return false;
    return true;
}

// Depth first, parent before children, so of several matches the first in hierarchy order wins.
// Inactive objects hide their whole subtree from the search.
SceneObject* FindIn(SceneObject& o, const std::vector<std::string_view>& parts) {
    if (!o.activeSelf()) return nullptr;
    if (MatchesPath(o, parts)) return &o;
    for (Transform* child : o.transform().children())
        if (SceneObject* found = FindIn(child->sceneObject(), parts)) return found;
    return nullptr;
}

} // namespace

// Canvases enabled before this system existed are picked up here.
UiSystem::UiSystem(Engine& engine) : engine_(engine) {
    for (Canvas* c : engine_.FindComponents<Canvas>())
        if (c->isActiveAndEnabled()) Register(*c);
    EnsureOverlay();
}

// The overlay callback can outlive this object inside the RenderSystem. It shares this flag and
// does nothing once the flag is false.
UiSystem::~UiSystem() {
    *alive_ = false;
}

UiSystem& UiSystem::Of(Engine& engine) {
    if (auto* ui = engine.GetSystem<UiSystem>()) return *ui;
    Input::Of(engine); // pointers must be read before they are routed
    return *static_cast<UiSystem*>(engine.AddSystem(std::make_unique<UiSystem>(engine)));
}

// Does nothing without a RenderSystem and may be called again; overlayAdded_ keeps the callback
// from being added twice.
void UiSystem::EnsureOverlay() {
    if (overlayAdded_) return;
    RenderSystem* render = engine_.GetSystem<RenderSystem>();
    if (!render) return;
    std::shared_ptr<bool> alive = alive_;
    // `alive` is captured by value so that the flag can be read after `this` is gone; it must be
    // tested before any member is used.
    render->AddOverlay(kOverlayOrder, [this, alive](RenderSystem& r) {
        if (*alive) Draw(r);
    });
    overlayAdded_ = true;
}

float UiSystem::DragThresholdPixels() const {
    const Vec2 screen = Input::Of(engine_).screenSize();
    const Vec2 reference = Input::kReferenceResolution;
    // The geometric mean of both ratios scales the threshold. A screen twice the reference in both
    // directions doubles it, so 10 becomes 20; twice the width alone gives about 14.
    return dragThreshold * std::sqrt((screen.x / reference.x) * (screen.y / reference.y));
}

// Registering a canvas twice keeps one entry, and entries of destroyed canvases are swept out on
// the way.
void UiSystem::Register(Canvas& canvas) {
    std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
    for (const Ref<Canvas>& c : canvases_)
        if (c.Get() == &canvas) return;
    canvases_.emplace_back(&canvas);
}

void UiSystem::Unregister(Canvas& canvas) {
    std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c.Get() == &canvas; });
}

namespace {

/// Where an object stands in the hierarchy: its root's index among the roots, then sibling indices.
std::vector<int> HierarchyKey(const SceneObject& object, const std::vector<SceneObject*>& roots) {
    // Collected from the object up and then reversed, so the root's index comes first. Sibling
    // index 1 under root 2 gives {2, 1}. Keys compare lexicographically, which puts a parent
    // before its children.
    std::vector<int> key;
    const SceneObject* o = &object;
    for (; o->parentObject(); o = o->parentObject())
        key.push_back(o->transform().GetSiblingIndex());
    key.push_back(int(std::find(roots.begin(), roots.end(), o) - roots.begin()));
    std::reverse(key.begin(), key.end());
    return key;
}

} // namespace

// Returns the running root canvases from back to front. Nested canvases are left out because the
// walk from their root reaches them.
std::vector<Canvas*> UiSystem::Canvases() const {
    std::vector<Canvas*> out;
    for (const Ref<Canvas>& ref : canvases_)
        if (Canvas* c = ref.Get(); c && c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    bool ties = false;
    // The list is sorted by now, so equal orders are neighbours and one pass finds them. Without
    // ties the hierarchy keys are never built.
    for (size_t i = 1; i < out.size() && !ties; ++i)
        ties = out[i - 1]->sortingOrder == out[i]->sortingOrder;
    if (!ties) return out;
    // Equal orders draw in hierarchy order, later over earlier.
    const std::vector<SceneObject*> roots = engine_.RootObjects();
    std::vector<std::pair<Canvas*, std::vector<int>>> keyed;
    for (Canvas* c : out)
        keyed.emplace_back(c, HierarchyKey(c->sceneObject(), roots));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first->sortingOrder != b.first->sortingOrder)
            return a.first->sortingOrder < b.first->sortingOrder;
        return a.second < b.second;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        out[i] = keyed[i].first;
    return out;
}

// Goes through the canvases from front to back and stops at the first with a hit, so a canvas
// behind it is not even tested.
RaycastResult UiSystem::Raycast(Vec2 screen) const {
    const std::vector<Canvas*> canvases = Canvases();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Hit hit;
        SceneObject& root = (*it)->sceneObject();
        RaycastNode(root, (*it)->RootPlacement(), CanvasGroup::StateAt(root), std::nullopt, screen, hit);
        if (hit.object) return {Ref<SceneObject>(hit.object), screen, (*it)->sortingOrder};
    }
    return {{}, screen, 0};
}

// A negative id asks about the input's pointer position, other ids about a finger. A finger that
// is not down is over nothing.
bool UiSystem::IsPointerOverGameObject(int pointerId) const {
    const Input& input = Input::Of(engine_);
    if (pointerId < 0) return bool(Raycast(input.pointerPosition()).gameObject);
    const Touch* touch = input.FindTouch(pointerId);
    return touch && bool(Raycast(touch->position).gameObject);
}

// The entry is erased once the finger is released, so the result must not be kept across frames.
const PointerEventData* UiSystem::FindPointer(int pointerId) const {
    const auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second.data;
}

SceneObject* UiSystem::FindElement(std::string_view nameOrPath) const {
    const std::vector<std::string_view> parts = SplitPath(nameOrPath);
    if (parts.empty()) return nullptr;
    // Asks the engine and not canvases_, so the search does not depend on registration. Nested
    // canvases are searched through their root.
    for (Canvas* c : engine_.FindComponents<Canvas>())
        if (c->isRootCanvas())
            if (SceneObject* found = FindIn(c->sceneObject(), parts)) return found;
    return nullptr;
}

std::optional<Vec2> UiSystem::ElementScreenCenter(std::string_view nameOrPath) const {
    const SceneObject* element = FindElement(nameOrPath);
    if (!element) return std::nullopt;
    return UIRect::PlacementOf(*element).ScreenCenter();
}

// --- Routing ----------------------------------------------------------------------------------

void UiSystem::BeginFrame() {
    // Tried each frame, since the RenderSystem may be added after this system.
    EnsureOverlay();
    Input& input = Input::Of(engine_);
    // Pointers still unmarked after the loop over the touches belong to fingers that are gone.
    for (auto& [id, p] : pointers_)
        p.seen = false;
    const std::vector<Touch> touches = input.touches(); // handlers may feed the input
    for (const Touch& t : touches) {
        Pointer& p = pointers_[t.fingerId];
        p.seen = true;
        Process(p, t);
    }
    // A finger the input no longer reports (its end never arrived) is released where it was.
    for (auto it = pointers_.begin(); it != pointers_.end();) {
        if (!it->second.seen) Release(it->second);
        // Both lost and properly ended pointers are dropped, so the next press of the same finger
        // starts with fresh data.
        it = !it->second.seen || it->second.ended ? pointers_.erase(it) : std::next(it);
    }
    if (input.scrollDelta() != Vec2{}) Scroll();
}

// Raycasts once per touch and frame, and the stored result serves hover, press and release alike.
void UiSystem::Process(Pointer& p, const Touch& touch) {
    PointerEventData& data = p.data;
    data.pointerId = touch.fingerId;
    data.button = PointerButton::Left;
    const RaycastResult hit = Raycast(touch.position);
    data.pointerCurrentRaycast = hit;
    SceneObject* over = hit.gameObject.Get();

    if (touch.phase == TouchPhase::Began) {
        data.position = touch.position;
        data.delta = {};
        data.pressPosition = touch.position;
        data.pointerPressRaycast = hit;
        data.eligibleForClick = true;
        data.dragging = false;
        data.useDragThreshold = true;
        data.used = false;
        EnterExit(p, over);
        // The nearest handler of the press becomes the press target. Without one, the nearest
        // click handler takes its place, so an element that only handles clicks can still be
        // clicked.
        SceneObject* pressed = ExecuteHierarchy<IPointerDownHandler>(
            over, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
        if (!pressed) pressed = HandlerObject<IPointerClickHandler>(over);
        const double now = engine_.time().realtime();
        if (pressed && pressed == data.pointerPress.Get() && now - data.clickTime < 0.3)
            ++data.clickCount;
        else
            data.clickCount = 1;
        data.clickTime = now;
        data.pointerPress = pressed;
        data.rawPointerPress = over;
        // The drag target is fixed at the press, so the drag stays with it when the finger moves
        // over other elements.
        data.pointerDrag = HandlerObject<IDragHandler>(over);
        Execute<IInitializePotentialDragHandler>(
            data.pointerDrag.Get(),
            [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
    } else {
        // Must come before the position is overwritten: going from x 100 to 112 gives a delta of
        // 12.
        data.delta = touch.position - data.position;
        data.position = touch.position;
    }

    // An ending touch sends no further OnDrag. Release uses the raycast stored above to find what
    // lies under the finger.
    if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) {
        Release(p);
        p.ended = true;
        return;
    }
    EnterExit(p, over);
    Drag(p);
}

// The order is up, then click or drop, then end of drag, then exit. The references are cleared
// only after the handlers that need them have run.
void UiSystem::Release(Pointer& p) {
    PointerEventData& data = p.data;
    SceneObject* over = data.pointerCurrentRaycast.gameObject.Get();
    SceneObject* pressed = data.pointerPress.Get();
    Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    // A click only when the finger lifts over what it pressed.
    SceneObject* clickTarget = HandlerObject<IPointerClickHandler>(over);
    // The press target must itself be the nearest click handler under the finger. Pressing one
    // button and lifting over another therefore clicks neither.
    if (pressed && pressed == clickTarget && data.eligibleForClick)
        Execute<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    else if (data.dragging && data.pointerDrag)
        ExecuteHierarchy<IDropHandler>(over, [&](IDropHandler& h) { h.OnDrop(data); });
    data.eligibleForClick = false;
    data.pointerPress.Reset();
    data.rawPointerPress.Reset();
    // Comes after OnDrop, so drop handlers still see `dragging` and `pointerDrag` set. A press
    // that never became a drag gets no OnEndDrag.
    if (data.dragging)
        Execute<IEndDragHandler>(data.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    data.dragging = false;
    data.pointerDrag.Reset();
    // A lifted finger is over nothing.
    EnterExit(p, nullptr);
}

// p.hovered lists the entered objects from the deepest up to the root. Moving from A to its
// sibling B under Panel finds Panel as the common object: A gets its exit, B its enter, and Panel
// hears nothing.
void UiSystem::EnterExit(Pointer& p, SceneObject* newEnter) {
    PointerEventData& data = p.data;
    std::erase_if(p.hovered, [](const Ref<SceneObject>& o) { return !o; });
    SceneObject* old = data.pointerEnter.Get();
    // A destroyed target also reads as null while its ancestors may still be entered, so null ends
    // the call early only when nothing is hovered.
    if (old == newEnter && (newEnter || p.hovered.empty())) return;
    // Objects above both stay entered.
    SceneObject* common = nullptr;
    if (newEnter)
        for (SceneObject* a = newEnter; a && !common; a = a->parentObject())
            for (const Ref<SceneObject>& h : p.hovered)
                if (h.Get() == a) {
                    common = a;
                    break;
                }
    // Leave what is no longer under the pointer, deepest first.
    std::vector<Ref<SceneObject>> leaving;
    std::vector<Ref<SceneObject>> staying;
    // Everything in front of the common object leaves. Without a common object the flag stays true
    // and the whole list leaves.
    bool belowCommon = true;
    for (const Ref<SceneObject>& h : p.hovered) {
        if (h.Get() == common) belowCommon = false;
        (belowCommon ? leaving : staying).push_back(h);
    }
    // Set before the exit handlers run, so they can already see where the pointer went.
    data.pointerEnter = newEnter;
    for (const Ref<SceneObject>& h : leaving)
        Execute<IPointerExitHandler>(h.Get(), [&](IPointerExitHandler& e) { e.OnPointerExit(data); });
    std::vector<Ref<SceneObject>> entered;
    for (SceneObject* o = newEnter; o && o != common; o = o->parentObject())
        entered.emplace_back(o);
    // Walks a list of Refs instead of the parent chain, because an enter handler may destroy or
    // move objects.
    for (const Ref<SceneObject>& o : entered)
        Execute<IPointerEnterHandler>(o.Get(), [&](IPointerEnterHandler& e) { e.OnPointerEnter(data); });
    // Entered objects go in front of those that stayed, which keeps the list deepest first for the
    // next call.
    entered.insert(entered.end(), staying.begin(), staying.end());
    p.hovered = std::move(entered);
}

void UiSystem::Drag(Pointer& p) {
    PointerEventData& data = p.data;
    SceneObject* dragged = data.pointerDrag.Get();
    // A finger at rest sends no drag events, even while a drag is under way.
    if (!dragged || !data.IsPointerMoving()) return;
    if (!data.dragging) {
        const float threshold = DragThresholdPixels();
        // Squared lengths avoid a square root. With a threshold of 10, a move of (6, 7) gives 85
        // against 100 and waits, while (8, 7) gives 113 and starts the drag.
        if (data.useDragThreshold && (data.position - data.pressPosition).SqrLength() < threshold * threshold)
            return;
        Execute<IBeginDragHandler>(dragged, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
        data.dragging = true;
    }
    // Once something else drags, the press is over: it gets its up now and no click.
    if (SceneObject* pressed = data.pointerPress.Get(); pressed && pressed != dragged) {
        Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        data.eligibleForClick = false;
        data.pointerPress.Reset();
        data.rawPointerPress.Reset();
    }
    // Read again from the Ref, since a handler called above may have destroyed the drag target.
    // The move that starts a drag also gets its first OnDrag here.
    Execute<IDragHandler>(data.pointerDrag.Get(), [&](IDragHandler& h) { h.OnDrag(data); });
}

// The event is built for this one call and not kept in pointers_, so scrolling leaves presses and
// hovers alone. The nearest scroll handler upwards gets it, so a wheel turned over a button inside
// a scrolling area reaches the area.
void UiSystem::Scroll() {
    const Input& input = Input::Of(engine_);
    PointerEventData data;
    data.pointerId = -1;
    data.position = input.pointerPosition();
    data.scrollDelta = input.scrollDelta();
    data.pointerCurrentRaycast = Raycast(data.position);
    data.pointerEnter = data.pointerCurrentRaycast.gameObject;
    ExecuteHierarchy<IScrollHandler>(data.pointerEnter.Get(), [&](IScrollHandler& h) { h.OnScroll(data); });
}

// --- Drawing ----------------------------------------------------------------------------------

void UiSystem::Draw(RenderSystem& render) const {
    // Goes from back to front, so canvases with a higher sorting order cover the lower ones.
    for (const Canvas* canvas : Canvases()) {
        const SceneObject& root = canvas->sceneObject();
        float alpha = 1.0f;
        // The starting alpha comes from above the root, because DrawNode multiplies in the root's
        // own group itself.
        if (const SceneObject* parent = root.parentObject()) alpha = CanvasGroup::StateAt(*parent).alpha;
        DrawNode(render, root, canvas->RootPlacement(), alpha, canvas->ScaleFactor(), std::nullopt);
    }
}

} // namespace eng
