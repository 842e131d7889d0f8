/*
 * Drives the dialog window through its public calls and its buttons' Press, and checks which
 * layout, texts, colours and actions result. One button setting selects the single-button group,
 * two select the double group, and another number leaves the buttons as they were. Showing and
 * hiding are fades, so a test calls the window, runs frames with Run and only then reads the
 * active flags. The actions are lambdas that count or record into local variables, which shows how
 * often a press reached them and in which order calls replaced one another.
 */
#include "game/ui/DialogWindow.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"
#include "game/ui/UIFader.h"

#include <gtest/gtest.h>

namespace {

/// The dialog window made from its template "UI/DialogWindow", in a headless engine.
class DialogWindowTest : public ::testing::Test {
protected:
    static constexpr float kDt = 0.05f; // s per frame

    void SetUp() override {
        // The preferences become current before the template is loaded and instantiated, and
        // TearDown clears the pointer while prefs still exists.
        eng::Prefs::SetCurrent(&prefs);
        eng::SceneObject* source = eng::Resources::Load("UI/DialogWindow");
        ASSERT_NE(source, nullptr);
        window = engine.Instantiate(*source)->GetComponent<DialogWindow>();
        ASSERT_NE(window, nullptr);
        // The accessors below index the button lists without a check, so the sizes are settled
        // here; a failed assertion in SetUp keeps the test body from running.
        ASSERT_EQ(window->singleButtonGroup.buttons.size(), 1u);
        ASSERT_EQ(window->doubleButtonGroup.buttons.size(), 2u);
    }
    void TearDown() override { eng::Prefs::SetCurrent(nullptr); }

    /// Runs frames for `seconds` of scaled time, long enough for the window's fades to end.
    void Run(float seconds = 0.5f) {
        // Adding 0.5 rounds to the nearest frame count: 0.5 s / 0.05 s gives 10 frames, even if
        // the float quotient falls just below 10, where plain truncation would give 9.
        for (int i = 0; i < int(seconds / kDt + 0.5f); ++i)
            engine.RunFrame(kDt);
    }
    // This reads the root's active flag, not its alpha, so it stays true during a fade-out and
    // turns false only when the fade has ended.
    bool shown() const { return window->canvasRoot->activeSelf(); }
    bool singleShown() const { return window->singleButtonGroup.groupRoot->activeSelf(); }
    bool doubleShown() const { return window->doubleButtonGroup.groupRoot->activeSelf(); }
    const DialogButton& single() const { return window->singleButtonGroup.buttons[0]; }
    const DialogButton& left() const { return window->doubleButtonGroup.buttons[0]; }
    const DialogButton& right() const { return window->doubleButtonGroup.buttons[1]; }

    // An empty `action` is allowed and makes a button that only closes the window.
    static DialogButtonSettings Settings(std::string text, eng::Color color, std::function<void()> action) {
        DialogButtonSettings s;
        s.buttonText = std::move(text);
        s.buttonColor = color;
        s.action = std::move(action);
        return s;
    }

    eng::Prefs prefs;
    eng::Engine engine;
    // Borrowed: the instantiated object belongs to the engine.
    DialogWindow* window = nullptr;
};

TEST_F(DialogWindowTest, TheTemplateStartsHiddenWithEveryPieceWired) {
    // No frame has run yet, so the window is hidden straight from the template, not by a fade.
    EXPECT_FALSE(shown());
    EXPECT_TRUE(window->rectRoot);
    EXPECT_TRUE(window->dialogText);
    for (const DialogButton* b : {&single(), &left(), &right()}) {
        EXPECT_TRUE(b->buttonImage);
        EXPECT_TRUE(b->buttonText);
        EXPECT_TRUE(b->buttonComponent);
        // Touch targets of at least 120 px on the reference screen.
        EXPECT_GE(b->buttonComponent->sceneObject().GetComponent<eng::UIRect>()->sizeDeltaY, 120.0f);
    }
}

TEST_F(DialogWindowTest, TheNumberOfSettingsPicksTheLayout) {
    const eng::Color yes = window->defaultYesColor;
    const eng::Color no = window->defaultNoColor;
    // The settings map to the buttons by position: the first goes to the left button, the second
    // to the right.
    window->ShowWindow("Buy it?", {Settings("YES", yes, {}), Settings("NO", no, {})});
    Run();
    EXPECT_TRUE(shown());
    EXPECT_EQ(window->dialogText->text, "Buy it?");
    EXPECT_FALSE(singleShown());
    EXPECT_TRUE(doubleShown());
    EXPECT_EQ(left().buttonText->text, "YES");
    EXPECT_EQ(right().buttonText->text, "NO");
    EXPECT_EQ(left().buttonImage->color, yes);
    EXPECT_EQ(right().buttonImage->color, no);

    // The window is still open here, so this call must also switch from the double group to the
    // single one.
    window->ShowWindow("Bought!", {Settings("FINE", window->defaultNeutralColor, {})});
    Run();
    EXPECT_TRUE(singleShown());
    EXPECT_FALSE(doubleShown());
    EXPECT_EQ(single().buttonText->text, "FINE");
    EXPECT_EQ(single().buttonImage->color, window->defaultNeutralColor);
}

TEST_F(DialogWindowTest, NoSettingsOrThreeOnlyChangeTheText) {
    int presses = 0;
    window->ShowWindow("first", {Settings("KEEP", window->defaultYesColor, [&] { ++presses; })});
    Run();
    // With zero or three settings no layout fits, so only the text may change; the label KEEP and
    // its listener come from the call before the loop.
    const std::vector<DialogButtonSettings> three(3, Settings("NEW", window->defaultNoColor, {}));
    for (const auto& settings : {std::vector<DialogButtonSettings>{}, three}) {
        window->ShowWindow("text " + std::to_string(settings.size()), settings);
        Run();
        EXPECT_TRUE(shown());
        EXPECT_EQ(window->dialogText->text, "text " + std::to_string(settings.size()));
        EXPECT_TRUE(singleShown());
        EXPECT_FALSE(doubleShown());
        EXPECT_EQ(single().buttonText->text, "KEEP");
        EXPECT_EQ(left().buttonText->text, "YES"); // the template's, never touched
        // A count of one after both rounds shows that the old listener was neither removed nor
        // added again.
        EXPECT_EQ(single().buttonComponent->onClick.listenerCount(), 1);
    }
    single().buttonComponent->Press();
    EXPECT_EQ(presses, 1); // the first call's action is still the button's
}

TEST_F(DialogWindowTest, APressRunsTheActionOnceThenTheWindowFadesOut) {
    std::vector<std::string> ran;
    window->ShowWindow("Sure?", {Settings("A", {}, [&] { ran.push_back("a"); }),
                                 Settings("B", {}, [&] { ran.push_back("b"); })});
    Run();
    // A second call replaces the listeners instead of adding to them.
    window->ShowWindow("Sure?", {Settings("C", {}, [&] { ran.push_back("c"); }),
                                 Settings("D", {}, [&] { ran.push_back("d"); })});
    Run();
    right().buttonComponent->Press();
    // The action runs inside Press, before another frame. Only "d" is recorded, so the listener
    // for "b" from the first call is gone.
    EXPECT_EQ(ran, std::vector<std::string>{"d"});
    EXPECT_TRUE(shown()); // fading
    Run();
    EXPECT_FALSE(shown());
}

TEST_F(DialogWindowTest, ANotificationWithoutActionOnlyFadesOut) {
    // The double layout is shown first so that the notification has to bring back the single one.
    window->ShowWindow("two", {Settings("Y", {}, {}), Settings("N", {}, {})});
    Run();
    window->ShowDefaultNotification("Don't have enough money!", "OK", nullptr);
    Run();
    EXPECT_TRUE(shown());
    EXPECT_TRUE(singleShown());
    EXPECT_FALSE(doubleShown());
    EXPECT_EQ(window->dialogText->text, "Don't have enough money!");
    EXPECT_EQ(single().buttonText->text, "OK");
    EXPECT_EQ(single().buttonImage->color, window->defaultNeutralColor);
    // The null action became an empty std::function, which throws when called, so the press has to
    // skip it and still close the window.
    single().buttonComponent->Press();
    Run();
    EXPECT_FALSE(shown());

    window->ShowWindow("again", {Settings("OK", {}, {})});
    Run();
    // HideWindow closes the window without a press.
    window->HideWindow();
    Run();
    EXPECT_FALSE(shown());
}

TEST_F(DialogWindowTest, APressAfterTheWindowIsGoneStillRunsTheAction) {
    int presses = 0;
    window->ShowDefaultNotification("bye", "OK", [&] { ++presses; });
    Run();
    // The button is fetched before the Destroy call because single() goes through `window`, which
    // must not be used afterwards. Destroy is given the component, not its object, and the button
    // is still pressed below.
    eng::Button& button = *single().buttonComponent;
    engine.Destroy(*window);
    // The listener holds the window weakly: the press runs the action and reaches no dead window.
    button.Press();
    EXPECT_EQ(presses, 1);
    // These frames give whatever the press started a chance to run without the window.
    Run();
}

} // namespace
