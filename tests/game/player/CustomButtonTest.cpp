/*
 * Drives on-screen buttons through sequences of pointer events and checks the state they end in,
 * the callbacks they fire and the bookkeeping behind adding and removing those callbacks. Most
 * tests call the button's pointer handlers directly with the fixture's one shared event, so no
 * frame has to run. The rotation test instead injects touches and runs frames, so the presses
 * reach two buttons by way of the UI. Callbacks either append to a local list or go to a listener
 * component, whose list shows how often and in what order they came.
 */
#include "game/player/CustomButton.h"

#include "InputFixture.h"
#include "game/player/InGameRotationButton.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace playertest {
namespace {

using State = CustomButtonState;
using Pressure = CustomButtonPressureState;

/// Notes every notification it hears as "type".
class Listener final : public eng::Component {
    FLIPFALL_COMPONENT(Listener, eng::Component)
public:
    // The tests compare this whole list, so an extra, missing or reordered call fails as surely as
    // a wrong one.
    std::vector<std::string> heard;
    void Down(eng::PointerEventData&) { heard.push_back("down"); }
    void Up(eng::PointerEventData&) { heard.push_back("up"); }
};

class CustomButtonTest : public InputFixture {};

TEST_F(CustomButtonTest, PointerSequencesLeaveTheDocumentedStates) {
    enum class Step { down, up, enter, exit, click };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        State state;
        Pressure pressure;
    };
    // While the button is held, leaving and entering change nothing. Letting go gives hovered even
    // when the pointer has already left, as in "lift off the button"; an exit after the release,
    // as in "tap", is what brings the state back to none.
    const std::vector<Case> cases = {
        {"hover", {Step::enter}, State::hovered, Pressure::released},
        {"hover and leave", {Step::enter, Step::exit}, State::none, Pressure::released},
        {"press", {Step::enter, Step::down}, State::pressed, Pressure::pressed},
        {"slide off while held", {Step::enter, Step::down, Step::exit}, State::pressed, Pressure::pressed},
        {"slide back on while held",
         {Step::enter, Step::down, Step::exit, Step::enter},
         State::pressed,
         Pressure::pressed},
        {"lift off the button",
         {Step::enter, Step::down, Step::exit, Step::up},
         State::hovered,
         Pressure::released},
        {"tap",
         {Step::enter, Step::down, Step::up, Step::click, Step::exit},
         State::none,
         Pressure::released},
        {"click alone changes nothing", {Step::click}, State::none, Pressure::released},
    };
    for (const Case& c : cases) {
        // Each row gets a new button, so no state carries over from the row before. They all lie
        // on the same spot, which does not matter because the handlers are called directly and not
        // found by position.
        auto& button = Control<CustomButton>(c.name);
        for (Step s : c.steps)
            switch (s) {
            case Step::down:
                button.OnPointerDown(pointer);
                break;
            case Step::up:
                button.OnPointerUp(pointer);
                break;
            case Step::enter:
                button.OnPointerEnter(pointer);
                break;
            case Step::exit:
                button.OnPointerExit(pointer);
                break;
            case Step::click:
                button.OnPointerClick(pointer);
                break;
            }
        EXPECT_EQ(button.customButtonState, c.state) << c.name;
        EXPECT_EQ(button.customButtonPressureState, c.pressure) << c.name;
    }
}

TEST_F(CustomButtonTest, EachNotificationReachesOnlyItsOwnEventAfterTheStateChanged) {
    auto& button = Control<CustomButton>("button");
    std::vector<std::string> heard;
    const std::vector<std::pair<CustomButtonEventType, std::string>> types = {
        {CustomButtonEventType::click, "click"},         {CustomButtonEventType::pointer_down, "down"},
        {CustomButtonEventType::pointer_enter, "enter"}, {CustomButtonEventType::pointer_exit, "exit"},
        {CustomButtonEventType::pointer_up, "up"},
    };
    // The name is copied into each callback, since the callbacks run after this loop has ended.
    for (const auto& [type, name] : types)
        button.AddEvent(type, CustomButtonAction::From([&, heardAs = name](eng::PointerEventData&) {
                            // Reading the state inside the callback is what proves the order:
                            // "down:pressed" can be recorded only if the state changed before the
                            // callbacks ran.
                            heard.push_back(heardAs + ":" + eng::EnumName(button.customButtonState));
                        }));
    button.OnPointerEnter(pointer);
    button.OnPointerDown(pointer);
    button.OnPointerUp(pointer);
    button.OnPointerClick(pointer);
    button.OnPointerExit(pointer);
    // Five notifications give exactly five entries, so a callback attached to a second event by
    // mistake would show up here. The click entry still says hovered because a click leaves the
    // state as the release set it.
    EXPECT_EQ(heard, (std::vector<std::string>{"enter:hovered", "down:pressed", "up:hovered", "click:hovered",
                                               "exit:none"}));
}

TEST_F(CustomButtonTest, AddingTheSameCallbackTwiceLogsAndRemovingDetachesOnce) {
    auto& button = Control<CustomButton>("button");
    auto& listener = *engine.CreateObject("listener").AddComponent<Listener>();
    const auto down = CustomButtonAction::Bind(&listener, &Listener::Down);

    button.AddEvent(CustomButtonEventType::pointer_down, down);
    // The fixture clears the log before each test, so this shows that the first add gives no
    // message.
    EXPECT_FALSE(eng::Log::Contains("Same event action added!"));
    // The second add attaches again but keeps the first record, even under another type.
    button.AddEvent(CustomButtonEventType::pointer_up, CustomButtonAction::Bind(&listener, &Listener::Down));
    EXPECT_TRUE(eng::Log::Contains("Same event action added!"));
    // Two callbacks are attached now, one to the down event and one to the up event, but there is
    // a single record of them.
    ASSERT_EQ(button.cachedEventActions.size(), 1u);
    EXPECT_EQ(button.cachedEventActions[0].second, CustomButtonEventType::pointer_down);

    button.OnPointerDown(pointer);
    button.OnPointerUp(pointer);
    // Both entries read "down" because the same method hangs on both events: the press causes the
    // first entry and the release the second.
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"down", "down"}));

    // Removal detaches from the recorded (down) event only, once, and forgets the record.
    listener.heard.clear();
    // RemoveEvent is given no event type. It matches the callback by owner and method, and the
    // record tells it which event to detach from.
    button.RemoveEvent(down);
    EXPECT_TRUE(button.cachedEventActions.empty());
    button.OnPointerDown(pointer);
    button.OnPointerUp(pointer);
    // This one entry comes from the release: the attachment to the up event was never recorded, so
    // the removal left it in place.
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"down"}));
    button.RemoveEvent(down); // no record left: nothing happens
    EXPECT_EQ(button.OnPointerUpEvent.count(), 1u);

    // A different method of the same owner is a different callback.
    button.AddEvent(CustomButtonEventType::pointer_up, CustomButtonAction::Bind(&listener, &Listener::Up));
    // The record list was empty, so adding Up makes one record, although Down is still attached to
    // the same event.
    EXPECT_EQ(button.cachedEventActions.size(), 1u);
}

TEST_F(CustomButtonTest, CallbacksOfADestroyedOwnerAreSkipped) {
    auto& button = Control<CustomButton>("button");
    auto& gone = *engine.CreateObject("gone").AddComponent<Listener>();
    auto& stays = *engine.CreateObject("stays").AddComponent<Listener>();
    button.AddEvent(CustomButtonEventType::pointer_down, CustomButtonAction::Bind(&gone, &Listener::Down));
    button.AddEvent(CustomButtonEventType::pointer_down, CustomButtonAction::Bind(&stays, &Listener::Down));
    engine.Destroy(gone.sceneObject());
    button.OnPointerDown(pointer); // before the frame frees it: the dead owner must not be touched
    // Reading the destroyed listener works here because no frame has run since Destroy; a frame
    // added above would leave this reference dangling.
    EXPECT_TRUE(gone.heard.empty());
    EXPECT_EQ(stays.heard, (std::vector<std::string>{"down"}));
    // Two callbacks were added, and the count now covers just the one whose owner is still alive.
    EXPECT_EQ(button.OnPointerDownEvent.count(), 1u);
}

TEST_F(CustomButtonTest, RotationButtonsFollowTheFingerAndOppositeButtonsCancel) {
    // With the default size of 200 units the buttons span -500 to -300 and 300 to 500 across,
    // which leaves a wide gap around the centre of the canvas.
    auto& left = Control<InGameRotationButton>("left", {-400, 0});
    auto& right = Control<InGameRotationButton>("right", {400, 0});
    left.direction = -1;
    right.direction = 1;
    // Adds up the directions of the buttons held: -1 for the left alone, 1 for the right alone,
    // and -1 + 1 = 0 for both.
    const auto sum = [&] {
        return (left.isPressed ? left.direction : 0) + (right.isPressed ? right.direction : 0);
    };
    const eng::Vec2 l = *ui.ElementScreenCenter("left");
    const eng::Vec2 r = *ui.ElementScreenCenter("right");

    // An injected touch is handled in the next frame, so each check below follows a call to Frame.
    keys.InjectTouchDown(1, l);
    Frame();
    EXPECT_TRUE(left.isPressed);
    EXPECT_EQ(sum(), -1);
    // Sliding across: off the left one, onto the right one (held all the way).
    keys.InjectTouchMove(1, {960, 540});
    Frame();
    EXPECT_FALSE(left.isPressed);
    EXPECT_EQ(left.customButtonState, CustomButtonState::pressed); // the base keeps a held button pressed
    // The finger went down on the left button and has not been lifted, so the right button must
    // take a press from a finger that slides onto it.
    keys.InjectTouchMove(1, r);
    Frame();
    EXPECT_TRUE(right.isPressed);
    EXPECT_EQ(sum(), 1);
    // A second finger on the left one: both held, no turn.
    keys.InjectTouchDown(2, l);
    Frame();
    EXPECT_TRUE(left.isPressed && right.isPressed);
    EXPECT_EQ(sum(), 0);
    // The first finger is lifted over the right button though it went down on the left one, and
    // the right button must still let go.
    keys.InjectTouchUp(1, r);
    keys.InjectTouchUp(2, l);
    Frame();
    EXPECT_FALSE(left.isPressed || right.isPressed);
}

} // namespace
} // namespace playertest
