/*
 * Feeds pointer and touch input into a headless engine and checks which UI object receives which
 * event, and in what order. RoutingTest's helpers inject a position and then run a frame, because
 * the injected input reaches the handlers during that frame. Recorders append to the fixture's
 * shared list, and TakeEvents empties it, so an expectation covers what happened since the
 * previous take. Raycast and FindElement are asked directly, without a frame in between. The
 * closing test builds its own engines to control when the UI system comes into being.
 */
#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectMask.h"

#include <gtest/gtest.h>

namespace eng::uitest {
namespace {

using Events = std::vector<std::string>;

/// Follows one object's drag events.
class DragRecorder final : public Component,
                           public IBeginDragHandler,
                           public IDragHandler,
                           public IEndDragHandler,
                           public IPointerClickHandler {
    FLIPFALL_COMPONENT(DragRecorder, Component)
public:
    // Borrowed from the fixture and set after the component is added; while it is null nothing is
    // recorded.
    std::vector<std::string>* events = nullptr;
    // Delta of the latest drag event, overwritten by each one, so it holds one step and not the
    // whole distance.
    Vec2 lastDelta;

    void OnBeginDrag(PointerEventData& e) override { Note("begin", e); }
    void OnDrag(PointerEventData& e) override {
        lastDelta = e.delta;
        Note("drag", e);
    }
    void OnEndDrag(PointerEventData& e) override { Note("end", e); }
    void OnPointerClick(PointerEventData& e) override { Note("click", e); }

private:
    // The sign shows the dragging flag at the moment of the call, which lets a test tell a begin
    // sent before the flag is set from a drag sent after it.
    void Note(const char* what, const PointerEventData& e) const {
        if (events) events->push_back(std::string(what) + (e.dragging ? "+" : "-"));
    }
};

/// Destroys its own object when pressed.
class SelfDestruct final : public Component, public IPointerDownHandler {
    FLIPFALL_COMPONENT(SelfDestruct, Component)
public:
    void OnPointerDown(PointerEventData&) override { engine().Destroy(sceneObject()); }
};

/// Notes, at each exit, whether the pointer's current hit is still this object (a finger lifting off
/// it) or something else (a finger sliding away).
class ExitWitness final : public Component, public IPointerExitHandler {
    FLIPFALL_COMPONENT(ExitWitness, Component)
public:
    std::vector<bool> stillOver;
    void OnPointerExit(PointerEventData& e) override {
        // Compares addresses, not names, so another object with the same name would not count as
        // this one.
        stillOver.push_back(e.pointerCurrentRaycast.gameObject.Get() == &sceneObject());
    }
};

class RoutingTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The engine owns the canvas; this pointer is borrowed, and root() dereferences it, so
        // elements can be built only after SetUp.
        canvas = &MakeCanvas("Canvas");
    }
    /// Presses at a screen point, runs a frame.
    void Down(Vec2 p) {
        input.InjectPointerDown(p);
        Frame();
    }
    void Move(Vec2 p) {
        input.InjectPointerMove(p);
        Frame();
    }
    void Up(Vec2 p) {
        input.InjectPointerUp(p);
        Frame();
    }
    // Press and release fall in two separate frames, and the events of both stay in the list until
    // they are taken.
    void Tap(Vec2 p) {
        Down(p);
        Up(p);
    }
    SceneObject& root() { return canvas->sceneObject(); }

    Canvas* canvas = nullptr;
};

TEST_F(RoutingTest, TheTopmostElementTakesThePointer) {
    // The back spans x -200 to 200 and the front x 0 to 200, so x = 100 lies on both and x = -150
    // on the back alone.
    Image& back = MakeImage("back", root(), {0, 0}, {400, 400});
    Image& front = MakeImage("front", root(), {100, 0}, {200, 200}); // later sibling: drawn over
    Record(back.sceneObject());
    Record(front.sceneObject());

    Tap(Screen({100, 0}));
    EXPECT_EQ(TakeEvents(), (Events{"enter:front", "down:front", "up:front", "click:front", "exit:front"}));
    Tap(Screen({-150, 0})); // only the back one is there
    EXPECT_EQ(TakeEvents(), (Events{"enter:back", "down:back", "up:back", "click:back", "exit:back"}));

    // A child is drawn after its parent, so it wins over it; the parent is entered along with it.
    Image& child = MakeImage("child", back.sceneObject(), {-150, 0}, {50, 50});
    Record(child.sceneObject());
    // The child is placed from the back's centre and spans x -175 to -125 and y -25 to 25, so this
    // point hits both of them.
    Tap(Screen({-150, 0}));
    EXPECT_EQ(TakeEvents(), (Events{"enter:child", "enter:back", "down:child", "up:child", "click:child",
                                    "exit:child", "exit:back"}));
    // Sliding from the child onto its parent leaves only the child.
    Down(Screen({-150, 0}));
    TakeEvents();
    // y = 100 is above the child's top edge at 25 but still within the back, whose top is at 200.
    Move(Screen({-150, 100}));
    EXPECT_EQ(TakeEvents(), (Events{"exit:child"}));
    Up(Screen({-150, 100}));
    // The back gets neither up nor click, because the press belongs to the child and the release
    // happened elsewhere.
    EXPECT_EQ(TakeEvents(), (Events{"up:child", "exit:back"}));

    // Graphics that are off, not raycast targets or inactive are passed over.
    front.raycastTarget = false;
    Tap(Screen({100, 0}));
    // Entry 0 is the enter, so entry 1 names the object that took the press.
    EXPECT_EQ(TakeEvents().at(1), "down:back");
    // Switched on again so that the next tap tests the inactive object alone.
    front.raycastTarget = true;
    front.sceneObject().SetActive(false);
    Tap(Screen({100, 0}));
    EXPECT_EQ(TakeEvents().at(1), "down:back");
}

TEST_F(RoutingTest, HigherCanvasSortingOrderWinsWhateverTheSceneOrder) {
    canvas->sortingOrder = 5;
    Record(MakeImage("onTop", root(), {0, 0}, {200, 200}).sceneObject());
    // Made second, so with equal orders it would be on top; the 5 against 0 has to outweigh that.
    Canvas& later = MakeCanvas("Later", 0);
    Record(MakeImage("below", later.sceneObject(), {0, 0}, {200, 200}).sceneObject());

    EXPECT_EQ(ui.Raycast(Screen({0, 0})).gameObject->name(), "onTop");
    later.sortingOrder = 6;
    EXPECT_EQ(ui.Raycast(Screen({0, 0})).gameObject->name(), "below");
    later.sortingOrder = 5; // equal orders: the later canvas draws over
    EXPECT_EQ(ui.Raycast(Screen({0, 0})).gameObject->name(), "below");
    later.SetEnabled(false);
    EXPECT_EQ(ui.Raycast(Screen({0, 0})).gameObject->name(), "onTop");
}

TEST_F(RoutingTest, CanvasGroupsLetPointersThroughOnlyWhenTheyDoNotBlockRaycasts) {
    Record(MakeImage("back", root(), {0, 0}, {400, 400}).sceneObject());
    SceneObject& panel = engine.CreateObject("panel", &root());
    auto* group = panel.AddComponent<CanvasGroup>();
    Record(MakeImage("front", panel, {0, 0}, {200, 200}).sceneObject());

    group->alpha = 0.0f; // invisible still blocks
    EXPECT_EQ(ui.Raycast(Screen({0, 0})).gameObject->name(), "front");
    group->blocksRaycasts = false;
    EXPECT_EQ(ui.Raycast(Screen({0, 0})).gameObject->name(), "back");
    // A group further down that ignores its parents blocks again.
    auto* inner = MakeImage("front", panel, {0, 0}, {200, 200}).sceneObject().AddComponent<CanvasGroup>();
    inner->ignoreParentGroups = true;
    // Both images are called "front", so the hit is compared by address. The outer group still
    // lets pointers through, which leaves the new image as the topmost one that blocks.
    EXPECT_EQ(ui.Raycast(Screen({0, 0})).gameObject.Get(), &inner->sceneObject());
}

TEST_F(RoutingTest, ANonInteractableButtonIgnoresClicksButStillBlocksWhatIsBehind) {
    Record(MakeImage("back", root(), {0, 0}, {400, 400}).sceneObject());
    Image& face = MakeImage("button", root(), {0, 0}, {200, 100});
    auto* button = face.sceneObject().AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    Tap(Screen({0, 0}));
    EXPECT_EQ(clicks, 1);
    button->interactable = false;
    Tap(Screen({0, 0}));
    EXPECT_EQ(clicks, 1);
    // The back has the only recorder here, so an empty list covers both taps: the one the button
    // accepted and the one it ignored.
    EXPECT_TRUE(TakeEvents().empty()); // the back never heard a thing

    // The same through a canvas group above the button.
    button->interactable = true;
    auto* group = root().AddComponent<CanvasGroup>();
    group->interactable = false;
    // Asked without a frame in between: the group's change must show in the button's state at
    // once, even though the button's own flag is still true.
    EXPECT_FALSE(button->IsInteractable());
    EXPECT_EQ(button->currentState(), SelectionState::Disabled);
    Tap(Screen({0, 0}));
    EXPECT_EQ(clicks, 1);
    group->interactable = true;
    Tap(Screen({0, 0}));
    EXPECT_EQ(clicks, 2);
}

TEST_F(RoutingTest, EnterAndExitFollowAHeldPointerAndUpGoesToThePressedObject) {
    Record(MakeImage("a", root(), {-200, 0}, {200, 200}).sceneObject());
    Record(MakeImage("b", root(), {200, 0}, {200, 200}).sceneObject());

    Down(Screen({-200, 0}));
    EXPECT_EQ(TakeEvents(), (Events{"enter:a", "down:a"}));
    Move(Screen({0, 0})); // off a, onto nothing, still held
    EXPECT_EQ(TakeEvents(), (Events{"exit:a"}));
    Move(Screen({-210, 10})); // back on a
    EXPECT_EQ(TakeEvents(), (Events{"enter:a"}));
    Move(Screen({200, 0})); // onto b: b is entered but never pressed
    EXPECT_EQ(TakeEvents(), (Events{"exit:a", "enter:b"}));
    Up(Screen({200, 0}));
    // The release goes to a, which took the press; no click, since the finger lifted over b.
    EXPECT_EQ(TakeEvents(), (Events{"up:a", "exit:b"}));

    Down(Screen({-200, 0}));
    Move(Screen({0, 0}));
    Move(Screen({-200, 0}));
    // Drops the enter, down, exit and second enter of the way out and back, leaving the release to
    // be checked alone.
    TakeEvents();
    Up(Screen({-200, 0})); // left and came back: still a click
    EXPECT_EQ(TakeEvents(), (Events{"up:a", "click:a", "exit:a"}));
}

TEST_F(RoutingTest, AnExitTellsALiftedFingerFromOneThatSlidAway) {
    auto* witness = MakeImage("cell", root(), {0, 0}, {200, 200}).sceneObject().AddComponent<ExitWitness>();
    Down(Screen({0, 0}));
    // x = 300 is past the cell's right edge at 100, so this exit happens with nothing under the
    // finger and notes false. The second gesture lifts at the centre, where the hit is still the
    // cell, and notes true.
    Move(Screen({300, 0}));
    Up(Screen({300, 0}));
    Down(Screen({0, 0}));
    Up(Screen({0, 0}));
    EXPECT_EQ(witness->stillOver, (std::vector<bool>{false, true}));
}

TEST_F(RoutingTest, PressOnNothingClicksNothingWhereverItEnds) {
    Record(MakeImage("a", root(), {-200, 0}, {200, 200}).sceneObject());
    Down(Screen({0, 0}));
    Move(Screen({-200, 0}));
    Up(Screen({-200, 0}));
    // Hovering works for a held pointer that pressed nothing, but the object it ends on gets no
    // down, up or click.
    EXPECT_EQ(TakeEvents(), (Events{"enter:a", "exit:a"}));
}

struct ThresholdCase {
    Vec2 screen;     // px
    // Scaled with the screen: at 960x540 a reference pixel is half a screen pixel, so a threshold
    // of 10 is reached after 5 screen pixels.
    float threshold; // reference px
    float move;      // screen px from the press
    bool drags;
};

TEST_F(RoutingTest, DraggingStartsOnlyPastTheThresholdInReferencePixels) {
    // Reaching the threshold is enough, as 10 against 10 drags. At half size 4 stays below the 5
    // screen pixels needed and 6 passes them.
    const ThresholdCase cases[] = {
        {{1920, 1080}, 10, 9, false}, {{1920, 1080}, 10, 10, true}, {{1920, 1080}, 25, 24, false},
        {{1920, 1080}, 25, 26, true}, {{960, 540}, 10, 4, false},   {{960, 540}, 10, 6, true},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " threshold " << c.threshold
                                        << " move " << c.move);
        input.SetScreen(c.screen);
        ui.dragThreshold = c.threshold;
        SceneObject& o = MakeImage("dragged", root(), {0, 0}, {300, 300}).sceneObject();
        auto* rec = o.AddComponent<DragRecorder>();
        rec->events = &events;
        // The round trip through canvas units should give back the screen centre. The image
        // reaches 150 units from there, 75 px at half size, so the moves below stay on it and the
        // release can still click.
        const Vec2 press = canvas->CanvasToScreen(canvas->ScreenToCanvas(c.screen * 0.5f));
        Down(press);
        // Going in two steps separates the distance from the press, which decides the drag, from
        // the delta of one frame, which is checked below.
        Move(press + Vec2{c.move * 0.5f, 0});
        EXPECT_TRUE(TakeEvents().empty()); // half way: never a drag
        Move(press + Vec2{c.move, 0});
        if (c.drags) {
            // The begin arrives with the flag still off, and the first drag follows in the same
            // frame with it on.
            EXPECT_EQ(TakeEvents(), (Events{"begin-", "drag+"}));
            EXPECT_NEAR(rec->lastDelta.x, c.move * 0.5f, 1e-3f);
            Move(press + Vec2{c.move, 30});
            EXPECT_EQ(TakeEvents(), (Events{"drag+"}));
            Frame(); // no movement, no drag event
            EXPECT_TRUE(TakeEvents().empty());
            Up(press + Vec2{c.move, 30});
            // It took the press as well as the drag, and the finger lifted over it.
            EXPECT_EQ(TakeEvents(), (Events{"click+", "end+"}));
        } else {
            EXPECT_TRUE(TakeEvents().empty());
            Up(press + Vec2{c.move, 0});
            EXPECT_EQ(TakeEvents(), (Events{"click-"}));
        }
        engine.Destroy(o);
        // The element is destroyed and a frame run before the next case puts its own in the same
        // place.
        Frame();
    }
}

TEST_F(RoutingTest, ADragTakenByAParentEndsThePressOfTheChildWithoutAClick) {
    SceneObject& list = MakeImage("list", root(), {0, 0}, {600, 600}).sceneObject();
    list.AddComponent<DragRecorder>()->events = &events;
    Record(MakeImage("item", list, {0, 0}, {100, 100}).sceneObject());

    Down(Screen({0, 0}));
    EXPECT_EQ(TakeEvents(), (Events{"enter:item", "down:item"}));
    Move(Screen({0, 40}));
    // The item has no drag handler, so the drag goes to its parent. The item's press is ended
    // between the begin and the first drag. The finger is still on the item, which reaches to y =
    // 50, so without this the release would count as a click.
    EXPECT_EQ(TakeEvents(), (Events{"begin-", "up:item", "drag+"}));
    Up(Screen({0, 40}));
    EXPECT_EQ(TakeEvents(), (Events{"end+", "exit:item"}));
}

TEST_F(RoutingTest, TwoFingersPressTwoButtonsAtOnce) {
    Image& left = MakeImage("left", root(), {-400, 0}, {200, 200});
    Image& right = MakeImage("right", root(), {400, 0}, {200, 200});
    Record(left.sceneObject());
    Record(right.sceneObject());
    auto* leftButton = left.sceneObject().AddComponent<Button>();
    auto* rightButton = right.sceneObject().AddComponent<Button>();
    int leftClicks = 0, rightClicks = 0;
    leftButton->onClick.AddListener([&] { ++leftClicks; });
    rightButton->onClick.AddListener([&] { ++rightClicks; });

    input.InjectTouchDown(11, Screen({-400, 0}));
    input.InjectTouchDown(22, Screen({400, 0}));
    Frame();
    EXPECT_EQ(TakeEvents(), (Events{"enter:left", "down:left", "enter:right", "down:right"}));
    EXPECT_EQ(leftButton->currentState(), SelectionState::Pressed);
    EXPECT_EQ(rightButton->currentState(), SelectionState::Pressed);
    // The system numbers its pointers 1 and 2 here; the injected touch ids 11 and 22 are not used
    // for the lookup. A null would be dereferenced below, hence the assert.
    ASSERT_NE(ui.FindPointer(1), nullptr);
    ASSERT_NE(ui.FindPointer(2), nullptr);
    EXPECT_EQ(ui.FindPointer(1)->pointerPress.Get(), &left.sceneObject());
    EXPECT_EQ(ui.FindPointer(2)->pointerPress.Get(), &right.sceneObject());
    EXPECT_TRUE(ui.IsPointerOverGameObject(1));
    EXPECT_TRUE(ui.IsPointerOverGameObject(2));

    // The right finger slides off while the left one lifts: each keeps its own press.
    input.InjectTouchMove(22, Screen({0, 0}));
    input.InjectTouchUp(11, Screen({-400, 0}));
    Frame();
    // The left finger's events come first although the right one's move was injected before its
    // release.
    EXPECT_EQ(TakeEvents(), (Events{"up:left", "click:left", "exit:left", "exit:right"}));
    EXPECT_EQ(rightButton->currentState(), SelectionState::Pressed); // still held off the button
    EXPECT_FALSE(ui.IsPointerOverGameObject(2));
    input.InjectTouchUp(22, Screen({0, 0}));
    Frame();
    EXPECT_EQ(TakeEvents(), (Events{"up:right"}));
    EXPECT_EQ(leftClicks, 1);
    EXPECT_EQ(rightClicks, 0);
    // A lifted touch is no longer found, so its pointer data must not be held on to across the
    // release.
    EXPECT_EQ(ui.FindPointer(1), nullptr);
}

TEST_F(RoutingTest, MasksClipPointersAndTheInputPointerIsAskedAbout) {
    SceneObject& view = MakeImage("view", root(), {0, 0}, {200, 200}).sceneObject();
    view.AddComponent<RectMask>();
    MakeImage("inside", view, {0, 0}, {100, 100});
    MakeImage("sticksOut", view, {0, 120}, {100, 100}); // y 70 to 170; the view ends at 100

    EXPECT_EQ(ui.Raycast(Screen({0, 0})).gameObject->name(), "inside");
    // y = 90 is above the top of "inside" at 50 and below the view's edge at 100, so the visible
    // part of the sticking-out child is hit.
    EXPECT_EQ(ui.Raycast(Screen({0, 90})).gameObject->name(), "sticksOut");
    EXPECT_FALSE(ui.Raycast(Screen({0, 150})).gameObject); // clipped away
    // Unlike a raycast, this question is about the pointer's own state, which needs a frame to
    // take in the move.
    input.InjectPointerMove(Screen({0, 150}));
    Frame();
    EXPECT_FALSE(ui.IsPointerOverGameObject());
    input.InjectPointerMove(Screen({0, 0}));
    Frame();
    EXPECT_TRUE(ui.IsPointerOverGameObject());
}

TEST_F(RoutingTest, TurnedElementsAreHitInsideTheirTurnedRectangle) {
    // Turned by 45 degrees, the bar's long axis passes through (100, 100), about 141 from the
    // centre and within its half length of 200. The point (100, -100) is 141 off that axis, far
    // beyond the half height of 20, yet inside the bounding box, which reaches about 156 each way.
    Image& bar = MakeImage("bar", root(), {0, 0}, {400, 40});
    bar.rectTransform().SetLocalAngle(45.0f);
    EXPECT_TRUE(ui.Raycast(Screen({100, 100})).gameObject); // along the diagonal
    EXPECT_TRUE(ui.Raycast(Screen({-100, -100})).gameObject);
    EXPECT_FALSE(ui.Raycast(Screen({100, -100})).gameObject); // inside its bounding box only
}

TEST_F(RoutingTest, AnObjectDestroyedByItsOwnHandlerGetsNothingMore) {
    SceneObject& doomed = MakeImage("doomed", root(), {0, 0}, {200, 200}).sceneObject();
    Record(doomed);
    doomed.AddComponent<SelfDestruct>();
    // After this press the object is destroyed, so the reference must not be used again; the
    // checks go through the event list and the system.
    Down(Screen({0, 0}));
    EXPECT_EQ(TakeEvents(), (Events{"enter:doomed", "down:doomed"}));
    Move(Screen({10, 0}));
    Up(Screen({10, 0}));
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_FALSE(ui.IsPointerOverGameObject());
}

TEST_F(RoutingTest, ElementsAreFoundByNameOrPathWhenActive) {
    SceneObject& group = engine.CreateObject("Group", &root());
    Image& first = MakeImage("Button", group, {-300, 100}, {100, 100});
    Image& second = MakeImage("Button", root(), {300, 0}, {100, 100});
    EXPECT_EQ(ui.FindElement("Button"), &first.sceneObject()); // first in hierarchy order
    // A path names each level: the button inside Group is not a match for Canvas/Button, though it
    // comes first in the hierarchy.
    EXPECT_EQ(ui.FindElement("Canvas/Button"), &second.sceneObject());
    EXPECT_EQ(ui.FindElement("Canvas/Group/Button"), &first.sceneObject());
    EXPECT_EQ(ui.FindElement("Other/Button"), nullptr);
    group.SetActive(false);
    EXPECT_EQ(ui.FindElement("Button"), &second.sceneObject());
    EXPECT_EQ(ui.FindElement("Canvas/Group/Button"), nullptr);
    EXPECT_FALSE(ui.ElementScreenCenter("Group/Button"));

    input.SetScreen({1280, 720});
    const std::optional<Vec2> c = ui.ElementScreenCenter("Button");
    ASSERT_TRUE(c);
    // 1280 is two thirds of the reference width, so 300 units become 200 px right of the centre at
    // 640. The name finds the second button because the first one's group is inactive.
    EXPECT_NEAR(c->x, 640.0f + 200.0f, 1e-3f);
    EXPECT_NEAR(c->y, 360.0f, 1e-3f);
}

} // namespace
} // namespace eng::uitest

namespace eng::uitest {
namespace {

// Uses no fixture, since UiFixture creates the system together with its engine and a canvas could
// not come first.
TEST(UiSystemStartTest, CanvasesMadeBeforeTheSystemAreFoundAndAMissingSystemComesNextFrame) {
    Engine engine;
    SceneObject& early = engine.CreateObject("early");
    early.AddComponent<Canvas>();
    EXPECT_EQ(engine.GetSystem<UiSystem>(), nullptr); // not added from inside the enable
    engine.RunFrame(1.0f / 60.0f);
    UiSystem* ui = engine.GetSystem<UiSystem>();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->Canvases().size(), 1u);

    Engine other;
    other.CreateObject("a").AddComponent<Canvas>();
    // Disabled before the system exists, so the new system must leave it out and count one canvas,
    // then pick it up when it is enabled.
    other.CreateObject("b").AddComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(UiSystem::Of(other).Canvases().size(), 1u); // found by the new system
    other.FindObject("b")->GetComponent<Canvas>()->SetEnabled(true);
    EXPECT_EQ(UiSystem::Of(other).Canvases().size(), 2u);
    other.Destroy(*other.FindObject("a"));
    // The destroyed canvas leaves the list without a frame being run.
    EXPECT_EQ(UiSystem::Of(other).Canvases().size(), 1u);
}

} // namespace
} // namespace eng::uitest
