#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/assets/Reflection.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/VideoPlayer.h"

/// One text of the promotion in every language of the configuration.
struct LanguageEntry {
    std::string id;
    std::string value;                // the translations separated by ";", in the order of "languages"
    std::vector<std::string> locales; // `value` split at ";"
};

/// The remote configuration of the promotion; a field missing from the document keeps its default.
struct CrossPromoConfig {
    bool enabled = false;
    std::string bundleID;
    std::string iconURL;
    std::string videoURL;
    float allowSkipAfterSeconds = 5.0f; // s of real time after a show before the close button appears
    float showTimer = 90.0f;            // s of real time between two shows
    float startShowTimer = 30.0f;       // s of real time after start before the first show
    int maxShowsInOneSession = 3;
    std::string languages; // language names separated by ";"
    std::vector<LanguageEntry> text;
    std::vector<std::string> languagesList; // the valid names of `languages`, in order

    /// Reads the fields the document has; false (and `error`) when it is not a JSON object.
    bool Read(const std::string& document, std::string& error);
    /// The translation of `id` for the system's language, else the first language; "" when missing.
    std::string GetText(const std::string& id) const;
};

/// A full-screen window that advertises another game: a looping video, its icon, a title, a
/// description and a button to its store page. Its content comes from a JSON document fetched over
/// HTTPS at start-up; it may show after a start delay, never twice within its gap and at most a few
/// times per session, all in real time. The main menu starts it once per run; TryShow asks to show it.
class LumoPromo : public eng::Component {
    FLIPFALL_COMPONENT(LumoPromo, eng::Component)
public:
    static constexpr const char* kTemplatePath = "LumoPromo";
    static constexpr size_t kMaxConfigBytes = 64 << 10;
    static constexpr const char* kIconTexture = "promo/icon";

    static inline bool didInit = false;
    static inline eng::Ref<LumoPromo> inst;
    static inline CrossPromoConfig config;
    static inline float showTimer = 0.0f; // s of real time from which the next show may happen
    static inline int showsThisSession = 0;

    bool isReady = false; // configuration enabled and icon loaded
    std::string promoHost;       // the promotion host's base address (https), ending in "/"
    std::string storeAppDetails; // the store's app-details address; the bundle identifier is appended
    eng::Ref<eng::UIRect> rootT;
    eng::Ref<eng::Image> backgroundImage;
    eng::Ref<eng::UIRect> windowT;
    eng::Ref<eng::VideoPlayer> videoPlayer;
    eng::Ref<eng::RawImage> videoRawImage;
    eng::Ref<eng::RawImage> iconRawImage;
    eng::Ref<eng::Animator> animator; // "show_0", "hide_0"
    eng::Ref<eng::Button> closeButton;
    eng::Ref<eng::Button> phoneButton;
    eng::Ref<eng::AudioSource> audioSource;
    std::string wooshClip;
    eng::Ref<eng::Text> adText, titleBottomText, gameNameText, gameDescriptionText;

    static void Describe(eng::TypeBuilder<LumoPromo>& t);

    /// Once per run (the menu calls it): makes the window and starts loading its configuration.
    static void Init();
    /// Whether the window may show now; shows it when it may.
    static bool TryShow();
    /// Forgets the session's shows and the window (a new run of the game).
    static void ResetSession();

    void Setup();
    void Load(const std::string& configURL);
    void Show();
    void AnimationEvent_WindowHide();
    void AnimationEvent_HideWooshSound();
    /// The store page the phone button opens.
    std::string StoreAddress() const;

private:
    eng::Routine LoadRoutine(std::string configURL);
    eng::Routine AllowSkipRoutine(float seconds);
    void ShowVideo(bool show);
};
