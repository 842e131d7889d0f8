/*
 * Shows a message with one or two buttons and wires each button for that single showing. The show
 * methods fade the window in, set the text, switch to the matching button group and hand each
 * button to ExecuteButtonSettings, whose listener runs the action and fades the window out.
 * FadeAlpha also registers the window for the back key while it is open, and CloseEvent turns that
 * key into a press of the last button.
 */
#include "game/ui/DialogWindow.h"

#include "game/ui/UIFader.h"

FLIPFALL_REGISTER_COMPONENT(DialogWindow);

void DialogWindow::Describe(eng::TypeBuilder<DialogWindow>& t) {
    t.Field("singleButtonGroup", &DialogWindow::singleButtonGroup)
        .Field("doubleButtonGroup", &DialogWindow::doubleButtonGroup)
        .Field("canvasRoot", &DialogWindow::canvasRoot)
        .Field("rectRoot", &DialogWindow::rectRoot)
        .Field("dialogText", &DialogWindow::dialogText)
        .Field("defaultYesColor", &DialogWindow::defaultYesColor)
        .Field("defaultNoColor", &DialogWindow::defaultNoColor)
        .Field("defaultNeutralColor", &DialogWindow::defaultNeutralColor)
        .Field("defaultNotificationButtonSettings", &DialogWindow::defaultNotificationButtonSettings)
        .Field("fadeExceptions", &DialogWindow::fadeExceptions)
        .Operation("HideWindow", &DialogWindow::HideWindow)
        .Operation("FadeAlpha", &DialogWindow::FadeAlpha);
}

void DialogWindow::ShowGroup(const DialogButtonGroup& group, bool show) {
    if (eng::SceneObject* root = group.groupRoot.Get()) root->SetActive(show);
}

void DialogWindow::ShowWindow(const std::string& text,
                              const std::vector<DialogButtonSettings>& buttonSettings) {
    FadeAlpha(true);
    if (eng::Text* t = dialogText.Get()) t->text = text;
    if (buttonSettings.size() == 2) {
        ShowGroup(singleButtonGroup, false);
        ShowGroup(doubleButtonGroup, true);
        // Bounded by the layout as well as by the two settings, so a group with fewer buttons
        // takes only the first settings.
        for (size_t i = 0; i < 2 && i < doubleButtonGroup.buttons.size(); ++i)
            ExecuteButtonSettings(doubleButtonGroup.buttons[i], buttonSettings[i]);
    } else if (buttonSettings.size() == 1) {
        ShowGroup(doubleButtonGroup, false);
        ShowGroup(singleButtonGroup, true);
        if (!singleButtonGroup.buttons.empty())
            ExecuteButtonSettings(singleButtonGroup.buttons[0], buttonSettings[0]);
    }
}

void DialogWindow::ShowDefaultNotification(const std::string& text, const std::string& buttonText,
                                           std::function<void()> action) {
    FadeAlpha(true);
    if (eng::Text* t = dialogText.Get()) t->text = text;
    ShowGroup(doubleButtonGroup, false);
    ShowGroup(singleButtonGroup, true);
    if (singleButtonGroup.buttons.empty()) return;
    DialogButtonSettings settings;
    settings.buttonText = buttonText;
    settings.buttonColor = defaultNeutralColor;
    settings.action = std::move(action);
    ExecuteButtonSettings(singleButtonGroup.buttons[0], settings);
}

void DialogWindow::ExecuteButtonSettings(const DialogButton& button, const DialogButtonSettings& settings) {
    if (eng::Button* b = button.buttonComponent.Get()) {
        // The buttons are reused by every dialog; without this, a press would also run the actions
        // of earlier messages.
        b->onClick.RemoveAllListeners();
        // The window may be gone by the time the button is pressed (a scene change inside the action).
        b->onClick.AddListener([window = eng::Ref<DialogWindow>(this), action = settings.action] {
            // The action is captured by copy, so it outlives the settings object it came from,
            // which may be a local of the caller.
            if (action) action();
            if (DialogWindow* w = window.Get()) w->FadeAlpha(false);
        });
    }
    if (eng::Text* t = button.buttonText.Get()) t->text = settings.buttonText;
    if (eng::Image* image = button.buttonImage.Get()) image->color = settings.buttonColor;
}

void DialogWindow::FadeAlpha(bool inOrOut) {
    // Fading in and out also pushes and removes the close handler, so the window should be opened
    // and closed through here; otherwise the back key would get out of step with what is visible.
    UIFader::instance()->Fade(FadeSettings::Panel(canvasRoot.Get(), inOrOut, kFadeTime, fadeExceptions));
    if (inOrOut)
        KeyEventHandler::instance()->PushCloseEventHandler(this);
    else
        KeyEventHandler::instance()->RemoveCloseEventHandler(this);
}

void DialogWindow::CloseEvent() {
    // Takes the first group that is active and has buttons, trying the double one first. With two
    // buttons the second is pressed, with one the only one.
    for (const DialogButtonGroup* group : {&doubleButtonGroup, &singleButtonGroup}) {
        const eng::SceneObject* root = group->groupRoot.Get();
        if (!root || !root->activeSelf() || group->buttons.empty()) continue;
        if (eng::Button* last = group->buttons.back().buttonComponent.Get()) {
            // The press runs the button's listener, which already fades the window out, hence the
            // return. The plain fade at the end serves only when no button can answer.
            last->Press();
            return;
        }
    }
    FadeAlpha(false);
}
