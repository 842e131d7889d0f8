#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/player/KeyEventHandler.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

/// What one dialog button says and does.
struct DialogButtonSettings {
    std::string buttonText;
    eng::Color buttonColor{1.0f, 1.0f, 1.0f, 1.0f}; // tint of the button's image
    std::function<void()> action;                   // run on press, before the window fades out; code only

    static void Describe(eng::StructBuilder<DialogButtonSettings>& b) {
        b.Field("buttonText", &DialogButtonSettings::buttonText)
            .Field("buttonColor", &DialogButtonSettings::buttonColor);
    }
};

/// The pieces of one button of the window's layout.
struct DialogButton {
    eng::Ref<eng::Image> buttonImage;
    eng::Ref<eng::Text> buttonText;
    eng::Ref<eng::Button> buttonComponent;

    static void Describe(eng::StructBuilder<DialogButton>& b) {
        b.Field("buttonImage", &DialogButton::buttonImage)
            .Field("buttonText", &DialogButton::buttonText)
            .Field("buttonComponent", &DialogButton::buttonComponent);
    }
};

/// A message with its buttons, for callers that keep a dialog around before showing it.
struct DialogSettings {
    std::string dialogText;
    std::vector<DialogButtonSettings> buttonsSettings;

    DialogSettings(std::string text, std::vector<DialogButtonSettings> settings)
        : dialogText(std::move(text)), buttonsSettings(std::move(settings)) {}
};

enum class DialogType : int32_t { dt_single = 0, dt_double = 1 };

template <> struct eng::EnumNames<DialogType> {
    static constexpr std::array<std::pair<DialogType, const char*>, 2> entries{
        {{DialogType::dt_single, "dt_single"}, {DialogType::dt_double, "dt_double"}}};
};

/// The modal message box of the shops and the abilities screen: a text and one or two buttons. It keeps
/// nothing between calls; every call gives the buttons new listeners, and any button closes the window
/// after its action.
class DialogWindow : public eng::Component, public ICloseEventHandler {
    FLIPFALL_COMPONENT(DialogWindow, eng::Component)
public:
    /// A layout of buttons that is shown as a whole.
    struct DialogButtonGroup {
        eng::Ref<eng::SceneObject> groupRoot;
        std::vector<DialogButton> buttons;

        static void Describe(eng::StructBuilder<DialogButtonGroup>& b) {
            b.Field("groupRoot", &DialogButtonGroup::groupRoot).Field("buttons", &DialogButtonGroup::buttons);
        }
    };

    static constexpr float kFadeTime = 0.3f; // s of scaled time, in and out

    /// The scene's dialog, set by the CanvasManager when it initialises.
    static inline eng::Ref<DialogWindow> instance;

    DialogButtonGroup singleButtonGroup;
    DialogButtonGroup doubleButtonGroup;
    eng::Ref<eng::SceneObject> canvasRoot; // what fades
    eng::Ref<eng::SceneObject> rectRoot;   // the window rectangle
    eng::Ref<eng::Text> dialogText;        // the message
    eng::Color defaultYesColor{0.220f, 0.780f, 0.353f, 1.0f};
    eng::Color defaultNoColor{0.902f, 0.161f, 0.200f, 1.0f};
    eng::Color defaultNeutralColor{0.133f, 0.545f, 0.949f, 1.0f}; // the notification's button
    DialogButtonSettings defaultNotificationButtonSettings;
    std::vector<eng::Ref<eng::Graphic>> fadeExceptions; // left out of its fades

    static void Describe(eng::TypeBuilder<DialogWindow>& t);

    /// Shows `text`; one setting uses the single-button layout, two the double one. Any other count
    /// changes only the text and leaves the buttons as they are.
    void ShowWindow(const std::string& text, const std::vector<DialogButtonSettings>& buttonSettings);
    void ShowWindow(const DialogSettings& settings) {
        ShowWindow(settings.dialogText, settings.buttonsSettings);
    }
    /// Shows `text` with one button in the neutral colour.
    void ShowDefaultNotification(const std::string& text, const std::string& buttonText,
                                 std::function<void()> action);
    /// Gives `button` the text, colour and action of `settings`; pressing it runs the action (if any)
    /// and then fades the window out.
    void ExecuteButtonSettings(const DialogButton& button, const DialogButtonSettings& settings);
    void HideWindow() { FadeAlpha(false); }
    /// Fades `canvasRoot` in (left active) or out (then inactive).
    void FadeAlpha(bool inOrOut);
    /// The back key answers as the window's last button does ("OK", or "NO" of two), action included.
    void CloseEvent() override;

private:
    static void ShowGroup(const DialogButtonGroup& group, bool show);
};
