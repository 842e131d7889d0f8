/*
 * Loads a cross-promotion window's content from the web and shows the window within limits on time
 * and count. Init makes the window from a template and starts a routine that fetches the
 * configuration, then the icon, and sets isReady as its last step. TryShow weighs that flag with
 * the session's clock and counter, and Show fills in the texts and starts the animation and video.
 * The close button appears after a delay; its click plays the hide animation, and
 * AnimationEvent_WindowHide switches the window off.
 */
#include "game/services/LumoPromo.h"

#include <cctype>
#include <cstdio>

#include "engine/assets/Resources.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/System.h"
#include "engine/platform/WebClient.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/WebPicture.h"
#include "game/services/ServiceSettings.h"

FLIPFALL_REGISTER_COMPONENT(LumoPromo);

namespace {

// Keeps empty parts, so positions hold: "a;;c" gives "a", "" and "c". An empty text gives one
// empty part, never an empty list.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

/// `text` with every character but letters, digits and "-._~" as %XX, so that it stays one query value.
std::string PercentEncoded(const std::string& text) {
    std::string out;
    // The unsigned type matters: std::isalnum is undefined for negative values, which bytes above
    // 127 would be as a signed char.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            // Room for "%", two hex digits and the terminating zero; a space, 0x20, becomes "%20".
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

float RealNow() { return float(eng::Engine::Current().time().realtime()); }

} // namespace

// Parsing reports bad text through its result instead of throwing. On failure the current values
// stay as they were; on success they are reset first, so nothing from an earlier document
// survives.
bool CrossPromoConfig::Read(const std::string& document, std::string& error) {
    const eng::Json json = eng::Json::parse(document, nullptr, false);
    if (!json.is_object()) {
        error = "the configuration is not a JSON object";
        return false;
    }
    *this = CrossPromoConfig{};
    // A field of the wrong type keeps its default, like a missing one.
    auto read = [&](const char* key, auto& field) {
        using T = std::decay_t<decltype(field)>;
        if (!json.contains(key)) return;
        const eng::Json& v = json[key];
        if constexpr (std::is_same_v<T, bool>) {
            if (v.is_boolean()) field = v.get<bool>();
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (v.is_string()) field = v.get<std::string>();
        } else {
            if (v.is_number()) field = v.get<T>();
        }
    };
    read("enabled", enabled);
    read("bundleID", bundleID);
    read("iconURL", iconURL);
    read("videoURL", videoURL);
    read("allowSkipAfterSeconds", allowSkipAfterSeconds);
    read("showTimer", showTimer);
    read("startShowTimer", startShowTimer);
    read("maxShowsInOneSession", maxShowsInOneSession);
    read("languages", languages);
    if (json.contains("text") && json["text"].is_array())
        for (const eng::Json& entry : json["text"]) {
            if (!entry.is_object()) continue;
            LanguageEntry e;
            if (entry.contains("id") && entry["id"].is_string()) e.id = entry["id"].get<std::string>();
            if (entry.contains("value") && entry["value"].is_string()) e.value = entry["value"].get<std::string>();
            e.locales = Split(e.value, ';');
            text.push_back(std::move(e));
        }
    for (const std::string& name : Split(languages, ';'))
        if (eng::System::IsLanguageName(name)) languagesList.push_back(name);
    return true;
}

// Picks a translation by position: with languagesList holding English and German and a German
// system, index is 1 and the entry's second text is returned. An unlisted system language falls
// back to index 0. The first entry with the id decides, and a list too short for the index gives
// an empty text.
std::string CrossPromoConfig::GetText(const std::string& id) const {
    if (languagesList.empty()) return "";
    const std::string system = eng::System::SystemLanguage();
    size_t index = 0;
    for (size_t i = 0; i < languagesList.size(); ++i)
        if (languagesList[i] == system) index = i;
    for (const LanguageEntry& entry : text)
        if (entry.id == id) return index < entry.locales.size() ? entry.locales[index] : "";
    return "";
}

void LumoPromo::Describe(eng::TypeBuilder<LumoPromo>& t) {
    t.Field("promoHost", &LumoPromo::promoHost)
        .Field("storeAppDetails", &LumoPromo::storeAppDetails)
        .Field("rootT", &LumoPromo::rootT)
        .Field("backgroundImage", &LumoPromo::backgroundImage)
        .Field("windowT", &LumoPromo::windowT)
        .Field("videoPlayer", &LumoPromo::videoPlayer)
        .Field("videoRawImage", &LumoPromo::videoRawImage)
        .Field("iconRawImage", &LumoPromo::iconRawImage)
        .Field("animator", &LumoPromo::animator)
        .Field("closeButton", &LumoPromo::closeButton)
        .Field("phoneButton", &LumoPromo::phoneButton)
        .Field("audioSource", &LumoPromo::audioSource)
        .Field("wooshClip", &LumoPromo::wooshClip)
        .Field("adText", &LumoPromo::adText)
        .Field("titleBottomText", &LumoPromo::titleBottomText)
        .Field("gameNameText", &LumoPromo::gameNameText)
        .Field("gameDescriptionText", &LumoPromo::gameDescriptionText)
        .Operation("Show", &LumoPromo::Show)
        .Operation("AnimationEvent_WindowHide", &LumoPromo::AnimationEvent_WindowHide)
        .Operation("AnimationEvent_HideWooshSound", &LumoPromo::AnimationEvent_HideWooshSound);
}

// The window is destroyed through inst before inst is cleared, since that reference is how it is
// found. The timer and counter go back to zero, so the show limits start afresh.
void LumoPromo::ResetSession() {
    if (LumoPromo* window = inst.Get()) window->engine().Destroy(window->sceneObject());
    inst.Reset();
    didInit = false;
    config = CrossPromoConfig{};
    showTimer = 0.0f;
    showsThisSession = 0;
}

// A failed attempt leaves inst empty, so a later call tries again even though didInit is already
// set.
void LumoPromo::Init() {
    // Once per run; a run is one engine, so a window that went with its engine counts as none.
    if (didInit && inst) return;
    ResetSession();
    didInit = true;
    eng::Engine& engine = eng::Engine::Current();
    eng::SceneObject* source = eng::Resources::Load(kTemplatePath);
    eng::SceneObject* window = source ? engine.Instantiate(*source) : nullptr;
    LumoPromo* promo = window ? window->GetComponent<LumoPromo>() : nullptr;
    // Reached with null when the template is not found, is not instantiated or carries no
    // LumoPromo component.
    if (!promo) {
        eng::Log::Error(std::string("[LumoPromo] The window template ") + kTemplatePath + " could not be made");
        return;
    }
    window->SetSurvivesSceneLoads();
    inst = promo;
    const std::string host = ServiceSettings::Address(ServiceSettings::Current().promoHost, promo->promoHost);
    // The slash is added only when absent, so a host written with or without one leads to the same
    // address.
    const std::string address =
        host + (host.ends_with('/') ? "" : "/") + "promo_configs/" + eng::System::ApplicationIdentifier() + ".json";
    // Setup hides the window and attaches its handlers before loading starts, so a video error
    // finds its handler in place.
    promo->Setup();
    promo->Load(address);
}

void LumoPromo::Setup() {
    if (eng::Button* close = closeButton.Get()) {
        // The root stays active here so that the hide animation can be seen;
        // AnimationEvent_WindowHide deactivates it. Hiding the button at once keeps a second click
        // from restarting the animation.
        close->onClick.AddListener([this] {
            if (eng::Animator* a = animator.Get()) a->Play("hide_0");
            if (eng::VideoPlayer* video = videoPlayer.Get()) video->Stop();
            if (eng::Button* button = closeButton.Get()) button->sceneObject().SetActive(false);
        });
        close->sceneObject().SetActive(false);
    }
    if (eng::UIRect* root = rootT.Get()) root->sceneObject().SetActive(false);
    if (eng::VideoPlayer* video = videoPlayer.Get())
        video->errorReceived = [self = eng::Ref<LumoPromo>(this)](const std::string&) {
            // The window goes on with the icon alone.
            if (LumoPromo* promo = self.Get()) promo->ShowVideo(false);
        };
}

void LumoPromo::Load(const std::string& configURL) { StartRoutine(LoadRoutine(configURL)); }

// Any early return leaves isReady unset, so TryShow keeps answering false. The address is taken by
// value because the routine outlives the caller's string once it waits.
eng::Routine LumoPromo::LoadRoutine(std::string configURL) {
    eng::Log::Info("Load config from: " + configURL);
    if (!eng::WebClient::IsHttps(configURL)) {
        eng::Log::Error("[LumoPromo] Config Request Error: not an https address");
        co_return;
    }
    eng::WebClient& client = eng::WebClient::Of(engine());
    if (!client.settings().online) {
        // A run kept off the network on purpose asks nothing: the window just never becomes ready.
        eng::Log::Info("[LumoPromo] The run is offline; no promotion is loaded");
        co_return;
    }
    eng::WebRequestOptions options;
    options.maxBytes = kMaxConfigBytes;
    const std::shared_ptr<eng::WebRequest> request = client.Get(configURL, options);
    // The waits hold plain pointers: the compiler copies what is written inside co_await carelessly,
    // and the routine's frame keeps the requests alive.
    const eng::WebRequest* pendingConfig = request.get();
    co_await eng::WaitUntil([pendingConfig] { return pendingConfig->isDone(); });
    const eng::WebResponse& answer = request->response();
    if (!answer.ok) {
        eng::Log::Error("[LumoPromo] Config Request Error: " + answer.error);
        co_return;
    }
    std::string error;
    if (!config.Read(answer.body, error)) {
        eng::Log::Error("[LumoPromo] Config Request Error: " + error);
        co_return;
    }
    eng::Log::Info("LumoPromoConfig:\n" + answer.body);
    // Checked before the icon is requested, so a disabled promotion costs one download.
    if (!config.enabled) {
        eng::Log::Info("[LumoPromo] Config is disabled!");
        co_return;
    }
    // The configuration comes from outside: its addresses are fetched only over verified connections.
    if (!eng::WebClient::IsHttps(config.iconURL)) {
        eng::Log::Error("[LumoPromo] Icon Request Error: not an https address");
        co_return;
    }
    const std::shared_ptr<eng::WebPicture> icon = eng::WebPicture::Get(engine(), config.iconURL);
    const eng::WebPicture* pendingIcon = icon.get();
    co_await eng::WaitUntil([pendingIcon] { return pendingIcon->isDone(); });
    if (!icon->ok()) {
        eng::Log::Error("[LumoPromo] Icon Request Error: " + icon->error());
        co_return;
    }
    // The video is optional, unlike the icon: clearing the address is the sign by which Show
    // leaves the video picture hidden.
    if (eng::VideoPlayer* video = videoPlayer.Get()) {
        if (eng::WebClient::IsHttps(config.videoURL)) {
            video->url = config.videoURL;
        } else {
            video->url.clear();
            eng::Log::Error("[LumoPromo] Video Error: not an https address; the window shows the icon alone");
        }
    }
    eng::RenderSystem::Of(engine()).CreateTexture(kIconTexture, icon->picture());
    if (eng::RawImage* image = iconRawImage.Get()) image->texture = kIconTexture;
    // Set last, when the icon's texture exists and the image points to it.
    isReady = true;
}

// Two different timers meet here: config.showTimer is the gap between shows in seconds, while
// showTimer is the earliest time of the next one. With a gap of 120, a show at 100 sets showTimer
// to 220, so a call at 150 is refused. A maximum of 0 shows refuses every call.
bool LumoPromo::TryShow() {
    LumoPromo* window = inst.Get();
    if (!didInit || !window || !window->isReady || showsThisSession >= config.maxShowsInOneSession) return false;
    const float now = RealNow();
    if (now < config.startShowTimer || now < showTimer) return false;
    window->Show();
    return true;
}

void LumoPromo::Show() {
    // The gap runs from the opening of the window, not from its closing. Calling Show directly
    // skips the checks in TryShow but still moves the timer and the counter.
    showTimer = RealNow() + config.showTimer;
    ++showsThisSession;
    if (eng::Text* t = adText.Get()) t->text = config.GetText("text:ad");
    if (eng::Text* t = titleBottomText.Get()) t->text = config.GetText("text:title_bottom");
    if (eng::Text* t = gameNameText.Get()) t->text = config.GetText("text:game_name");
    if (eng::Text* t = gameDescriptionText.Get()) t->text = config.GetText("text:game_description");
    if (eng::Button* phone = phoneButton.Get()) {
        // The window is reused, so without this a second show would leave two listeners and one
        // tap would open the store twice.
        phone->onClick.RemoveAllListeners();
        phone->onClick.AddListener([address = StoreAddress()] { eng::System::OpenAddress(address); });
    }
    if (eng::UIRect* root = rootT.Get()) root->sceneObject().SetActive(true);
    if (eng::Animator* a = animator.Get()) a->Play("show_0");
    eng::VideoPlayer* video = videoPlayer.Get();
    // An earlier playback error only hid the picture and kept the address, so this turns it on
    // again for a new attempt.
    ShowVideo(video && !video->url.empty());
    if (video && !video->url.empty()) video->Play();
    StartRoutine(AllowSkipRoutine(config.allowSkipAfterSeconds));
}

// Fetches the button after the wait rather than before, so that the reference is checked at the
// time of use.
eng::Routine LumoPromo::AllowSkipRoutine(float seconds) {
    co_await eng::WaitRealtime{seconds};
    if (eng::Button* close = closeButton.Get()) close->sceneObject().SetActive(true);
}

// Switches the picture only; the player itself is neither started nor stopped here.
void LumoPromo::ShowVideo(bool show) {
    if (eng::RawImage* image = videoRawImage.Get()) image->sceneObject().SetActive(show);
}

// Encoding keeps the identifier a single query value: "a&b" becomes "a%26b" instead of starting a
// second parameter.
std::string LumoPromo::StoreAddress() const { return storeAppDetails + PercentEncoded(config.bundleID); }

// Finishes the close that the button's click began. The object is kept, ready for the next Show.
void LumoPromo::AnimationEvent_WindowHide() {
    if (eng::UIRect* root = rootT.Get()) root->sceneObject().SetActive(false);
}

// A missing source or clip just means silence, and the clip is not loaded when there is no source
// to play it.
void LumoPromo::AnimationEvent_HideWooshSound() {
    if (eng::AudioSource* source = audioSource.Get())
        if (eng::AudioClip* clip = eng::AudioClip::Load(wooshClip)) source->PlayOneShot(clip);
}
