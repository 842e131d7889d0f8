/*
 * Checks a button from injected pointer events to their results: listeners called, tints put on
 * its image, and component operations called from JSON. The fixture builds a canvas with one image
 * and button, and the clicking tests alternate injected input with frames, because the results are
 * read only after a frame has run. The JSON tests build their own objects and use a small counting
 * component as the target, so a call that went through shows up as a changed number.
 */
#include "engine/ui/Button.h"

#include "UiFixture.h"
#include "engine/assets/Resources.h"

#include <gtest/gtest.h>

namespace eng::uitest {
namespace {

/// A component whose operations a button's configured calls reach.
class ClickCounter final : public Component {
    FLIPFALL_COMPONENT(ClickCounter, Component)
public:
    int count = 0;
    void Add(int amount) { count += amount; }
    void Reset() { count = 0; }
    // The names given here are the strings the JSON below must use. Add takes an int and Reset
    // takes nothing, which is the difference the "needs an argument" and "takes no argument" cases
    // rest on.
    static void Describe(TypeBuilder<ClickCounter>& t) {
        t.Field("count", &ClickCounter::count)
            .Operation("Add", &ClickCounter::Add)
            .Operation("Reset", &ClickCounter::Reset);
    }
};
FLIPFALL_REGISTER_COMPONENT(ClickCounter);

class ButtonTest : public UiFixture {
protected:
    void SetUp() override {
        // The base set-up has to be called by hand, since an override replaces it.
        UiFixture::SetUp();
        canvas = &MakeCanvas("Canvas");
        face = &MakeImage("Button", canvas->sceneObject(), {0, 0}, {200, 100});
        button = face->sceneObject().AddComponent<Button>();
    }
    // Press and release get a frame each, so the button sees two separate steps; one Tap is one
    // click.
    void Tap() {
        input.InjectPointerDown(Screen({0, 0}));
        Frame();
        input.InjectPointerUp(Screen({0, 0}));
        Frame();
    }
    Canvas* canvas = nullptr;
    Image* face = nullptr;
    Button* button = nullptr;
};

TEST_F(ButtonTest, ListenersCanBeReplaced) {
    std::vector<std::string> calls;
    button->onClick.AddListener([&] { calls.push_back("first"); });
    Tap();
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([&] { calls.push_back("second"); });
    Tap();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    // A listener that replaces the list during a click: the new one answers from the next click.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([&] {
        calls.push_back("swap");
        // The lambda removes itself here and then still reads its captured this to reach the
        // button, so the event has to keep a running listener alive until it returns.
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([&] { calls.push_back("after"); });
    });
    Tap();
    Tap();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "swap", "after"}));
    const int id = button->onClick.AddListener([&] { calls.push_back("removed"); });
    button->onClick.RemoveListener(id);
    // Only "after" is left: "swap" cleared the list, and "removed" was taken out by its id without
    // ever being called.
    EXPECT_EQ(button->onClick.listenerCount(), 1);
}

TEST_F(ButtonTest, StatesTintTheTargetGraphic) {
    // Without a fade the tint arrives in the same frame as the state, so one Frame() is enough for
    // the exact comparisons below.
    button->fadeDuration = 0.0f;
    Frame();
    EXPECT_EQ(face->stateTint(), button->normalColor);
    input.InjectPointerDown(Screen({0, 0}));
    Frame();
    EXPECT_EQ(button->currentState(), SelectionState::Pressed);
    EXPECT_EQ(face->stateTint(), button->pressedColor);
    input.InjectPointerUp(Screen({0, 0}));
    Frame();
    EXPECT_EQ(face->stateTint(), button->normalColor); // a lifted finger is over nothing
    button->interactable = false;
    Frame();
    EXPECT_EQ(face->stateTint(), button->disabledColor);
    EXPECT_FLOAT_EQ(face->DrawColor(1.0f).a, button->disabledColor.a);

    // With a fade the tint moves over real time, also when the game is paused.
    button->fadeDuration = 0.1f;
    engine.time().SetTimeScale(0.0f);
    button->interactable = true;
    // Half of the 0.1 s fade: the alpha is still on its way up at 0.75, and the second 0.05 s
    // completes it.
    Frame(0.05f);
    EXPECT_NEAR(face->stateTint().a, 0.75f, 1e-4f);
    Frame(0.05f);
    EXPECT_EQ(face->stateTint(), button->normalColor);
}

TEST_F(ButtonTest, CallsConfiguredInDataReachOperationsByName) {
    const Json node = Json::parse(R"({
        "name": "Menu",
        "components": [{"type": "Canvas"}, {"type": "ClickCounter"}],
        "children": [{"name": "Play", "components": [
            {"type": "UIRect", "sizeDeltaX": 300, "sizeDeltaY": 120},
            {"type": "Image", "sprite": "button"},
            {"type": "Button", "onClick": [
                {"target": "@", "component": "ClickCounter", "operation": "Add", "argument": 2},
                {"target": "@", "component": "ClickCounter", "operation": "Add", "argument": 3}]}]}]
    })");
    std::vector<std::string> errors;
    SceneObject* menu = BuildObject(engine, node, "menu.json", errors);
    ASSERT_NE(menu, nullptr) << (errors.empty() ? "" : errors.front());
    auto* counter = menu->GetComponent<ClickCounter>();
    int listened = 0;
    menu->transform().Find("Play")->sceneObject().GetComponent<Button>()->onClick.AddListener(
        [&] { ++listened; });
    // The fixture's own button lies under the same point, so its canvas is switched off to leave
    // the press to Play.
    canvas->sceneObject().SetActive(false);

    input.InjectPointerDown(Screen({0, 0}));
    Frame();
    input.InjectPointerUp(Screen({0, 0}));
    Frame();
    // One click runs both configured calls, 2 + 3, and the listener added in code as well.
    EXPECT_EQ(counter->count, 5);
    EXPECT_EQ(listened, 1);

    // A copy calls into the copy.
    SceneObject* copy = engine.Instantiate(*menu);
    // With the original switched off, the tap can only land on the copy: its counter goes from 5
    // to 10 while the original stays at 5.
    menu->SetActive(false);
    Tap();
    EXPECT_EQ(counter->count, 5);
    EXPECT_EQ(copy->GetComponent<ClickCounter>()->count, 10); // copied at 5, then clicked
    EXPECT_EQ(listened, 1);                                   // listeners added in code are not copied
}

// A configured call with one mistake, and a part of the error text it must produce.
struct BadCall {
    const char* call;
    const char* message;
};

TEST_F(ButtonTest, BadConfiguredCallsAreRejectedWhenLoaded) {
    const BadCall cases[] = {
        {R"({"target": "@", "component": "NoSuchType", "operation": "Add", "argument": 1})",
         "unknown component type"},
        {R"({"target": "@", "component": "ClickCounter", "operation": "Jump"})", "has no operation 'Jump'"},
        {R"({"target": "@", "component": "ClickCounter", "operation": "Add"})", "needs an argument"},
        {R"({"target": "@", "component": "ClickCounter", "operation": "Reset", "argument": 1})",
         "takes no argument"},
        {R"({"target": "@", "component": "ClickCounter", "operation": "Reset", "when": 1})", "unknown field"},
    };
    for (const BadCall& c : cases) {
        // Parsed afresh for each case because the next statement writes the bad call into it;
        // component 1 is the Button.
        Json node =
            Json::parse(R"({"name": "Menu", "components": [{"type": "ClickCounter"}, {"type": "Button"}]})");
        node["components"][1]["onClick"] = Json::array({Json::parse(c.call)});
        std::vector<std::string> errors;
        // One bad call rejects the whole object, not just the call.
        EXPECT_EQ(BuildObject(engine, node, "menu.json", errors), nullptr) << c.call;
        // Stops the test here if there is no error, as front() on an empty vector is undefined.
        ASSERT_FALSE(errors.empty()) << c.call;
        EXPECT_NE(errors.front().find(c.message), std::string::npos) << errors.front();
        EXPECT_NE(errors.front().find("onClick"), std::string::npos) << errors.front();
    }
}

} // namespace
} // namespace eng::uitest
