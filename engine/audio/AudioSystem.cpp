/*
 * Holds the OpenAL device and context, caches clips by name, and tracks listeners and sounding
 * sources by plain pointer. The output opens late: playback calls go through Bind, which opens it
 * on first need and makes its context current. When there is none, voices and buffers come back as
 * 0 and the game runs on silently. Loading a clip reads only its header; BufferOf uploads the
 * samples when a source first plays it. Render then refreshes the listener and each tracked
 * source.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/assets/Resources.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <algorithm>
#include <set>

namespace eng {

namespace fs = std::filesystem;

namespace {

/// "Sounds/scream_0.wav", "scream_0.wav" and "scream_0" all name the clip "scream_0". Empty when
/// the name would leave the Sounds folder.
std::string ClipKey(std::string_view name) {
    if (name.starts_with("Sounds/")) name.remove_prefix(7);
    if (name.ends_with(".wav")) name.remove_suffix(4);
    // Joining an absolute path to a root replaces the root, so a leading slash is refused.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return {};
    // Whole path parts are compared: "a..b" stays a valid name while "x/../y" is refused.
    for (const auto& part : fs::path(name))
        if (part == "..") return {};
    return std::string(name);
}

std::string AlErrorText(ALenum error) {
    const ALchar* text = alGetString(error);
    return text ? text : "error " + std::to_string(error);
}

} // namespace

AudioSystem& AudioSystem::Of(Engine& engine) {
    if (auto* system = engine.GetSystem<AudioSystem>()) return *system;
    return static_cast<AudioSystem&>(*engine.AddSystem(std::make_unique<AudioSystem>()));
}

// The loop walks a copy because ReleaseAll erases its source from sources_ through Untrack. Voices
// go before the buffers, since OpenAL refuses to delete a buffer that a voice still uses.
AudioSystem::~AudioSystem() {
    // Sources normally go before the system (the engine destroys objects first); any left give up
    // their voices now, while the context still exists.
    for (AudioSource* source : std::vector<AudioSource*>(sources_))
        source->ReleaseAll();
    if (!context_) return;
    alcMakeContextCurrent(context_);
    for (auto& [name, clip] : clips_)
        if (clip->buffer_) alDeleteBuffers(1, &clip->buffer_);
    // A context must not be current when it is destroyed, and a device can be closed only after
    // its contexts are gone, which fixes the order of these calls.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

bool AudioSystem::SetOutput(AudioOutput output, std::string deviceName) {
    // The choice counts only before the first attempt to open, even if that attempt failed.
    if (openTried_) return false;
    output_ = output;
    requestedName_ = std::move(deviceName);
    return true;
}

void AudioSystem::LogSilent(const std::string& why) {
    Log::Info("Audio: " + why + "; sounds are silent");
}

bool AudioSystem::Open() {
    if (context_) return true;
    // A failed attempt is not repeated, so the reason for the silence is logged once rather than
    // at every sound.
    if (openTried_) return false;
    openTried_ = true;

    std::vector<ALCint> attributes;
    switch (output_) {
    case AudioOutput::None:
        LogSilent("output switched off");
        return false;
    case AudioOutput::Device:
        device_ = alcOpenDevice(requestedName_.empty() ? nullptr : requestedName_.c_str());
        if (!device_) {
            LogSilent(requestedName_.empty() ? "no output device"
                                             : "no output device \"" + requestedName_ + "\"");
            return false;
        }
        break;
    case AudioOutput::Loopback: {
        // The extension is asked for without a device, because its functions are what opens the
        // loopback device.
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            LogSilent("no loopback output");
            return false;
        }
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        renderSamples_ =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device_ = open && supported && renderSamples_ ? open(nullptr) : nullptr;
        if (device_ && !supported(device_, kLoopbackRate, ALC_STEREO_SOFT, ALC_SHORT_SOFT)) {
            alcCloseDevice(device_);
            device_ = nullptr;
        }
        if (!device_) {
            renderSamples_ = nullptr;
            LogSilent("no loopback output");
            return false;
        }
        // A loopback device has no hardware format to fall back on, so the context is told
        // channels, sample type and rate as key and value pairs.
        attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                      ALC_SHORT_SOFT,           ALC_FREQUENCY,   kLoopbackRate};
        break;
    }
    }
    // OpenAL reads the pairs up to a closing 0. A real device leaves the list empty and passes
    // null instead.
    if (!attributes.empty()) attributes.push_back(0);
    context_ = alcCreateContext(device_, attributes.empty() ? nullptr : attributes.data());
    if (!context_ || !alcMakeContextCurrent(context_)) {
        // Everything is undone on failure, so that a set context_ alone means the output is open.
        if (context_) alcDestroyContext(context_);
        context_ = nullptr;
        alcCloseDevice(device_);
        device_ = nullptr;
        renderSamples_ = nullptr;
        LogSilent("the output device refused a context");
        return false;
    }
    const ALCchar* name = alcGetString(device_, ALC_DEVICE_SPECIFIER);
    openedName_ = name && *name ? name : "audio output";
    Log::Info("Audio: output \"" + openedName_ + "\"");
    // Gain is full up to the reference distance and then falls in inverse proportion to distance.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // The first three numbers point the listener down at the plane and the last three make +y its
    // up, so +x is heard on the right.
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    // Listeners and volume set before the output opened were only stored; they take effect here.
    ApplyListener();
    return true;
}

bool AudioSystem::Bind() {
    if (!Open()) return false;
    // The current context is shared by the whole process, so the system of another engine may have
    // switched it.
    if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
    return true;
}

void AudioSystem::SetMasterVolume(float volume) {
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
    // Testing context_ first keeps a mere volume change from opening the output.
    if (context_ && Bind()) ApplyListener();
}

void AudioSystem::ApplyListener() {
    const AudioListener* listener = listeners_.empty() ? nullptr : listeners_.front();
    // Master 0.5 and listener 0.5 give 0.25; without a listener the master volume stands alone.
    alListenerf(AL_GAIN, masterVolume_ * (listener ? std::clamp(listener->volume(), 0.0f, 1.0f) : 1.0f));
    const Vec3 p = listener ? listener->transform().position() : Vec3{};
    alListener3f(AL_POSITION, p.x, p.y, AudioListener::kHeight);
}

std::vector<std::string> AudioSystem::ClipNames() {
    // The set sorts the names and merges a clip found under several roots into one. A root without
    // a Sounds folder only sets ec and adds nothing.
    std::set<std::string> names;
    for (const fs::path& root : Assets::Roots()) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(root / "Sounds", ec))
            if (entry.is_regular_file(ec) && entry.path().extension() == ".wav")
                names.insert(entry.path().stem().string());
    }
    return {names.begin(), names.end()};
}

AudioClip* AudioSystem::LoadClip(std::string_view name) {
    const std::string key = ClipKey(name);
    if (auto it = clips_.find(key); it != clips_.end()) return it->second.get();
    // A refused name has no key, so it is remembered as it was spelled. A clip that failed once is
    // not searched for or logged again.
    if (failedClips_.contains(key.empty() ? name : std::string_view(key))) return nullptr;

    std::string error;
    if (key.empty()) {
        error = "Sound clip \"" + std::string(name) + "\": not a clip name";
    } else {
        std::optional<fs::path> file;
        // Roots are tried in order and the first with the file wins, so an earlier root overrides
        // a later one.
        for (const fs::path& root : Assets::Roots()) {
            std::error_code ec;
            if (fs::is_regular_file(root / "Sounds" / (key + ".wav"), ec)) {
                file = root / "Sounds" / (key + ".wav");
                break;
            }
        }
        if (!file) {
            error = "Sound clip \"" + key + "\" not found (Sounds/" + key + ".wav in no asset folder)";
        } else if (std::optional<WavFile> wav = WavFile::Open(*file, error)) {
            // Only the header now: the samples when the clip is first played.
            auto clip = std::make_unique<AudioClip>(key, *file, wav->layout());
            // The map holds the clip by unique_ptr, so the returned pointer stays valid as more
            // clips are added.
            return clips_.emplace(key, std::move(clip)).first->second.get();
        } else {
            error = "Sound clip \"" + key + "\": " + error;
        }
    }
    Log::Error(error);
    failedClips_.emplace(key.empty() ? std::string(name) : key, error);
    return nullptr;
}

std::vector<AudioClip*> AudioSystem::LoadAllClips() {
    std::vector<AudioClip*> out;
    for (const std::string& name : ClipNames())
        if (AudioClip* clip = LoadClip(name)) out.push_back(clip);
    return out;
}

bool AudioSystem::RenderSamples(std::span<int16_t> stereo) {
    if (output_ != AudioOutput::Loopback || !Bind() || !renderSamples_) {
        // The caller gets silence instead of whatever its buffer held before.
        std::fill(stereo.begin(), stereo.end(), int16_t(0));
        return false;
    }
    // OpenAL counts frames, not values: a span of 960 values is 480 stereo frames.
    renderSamples_(device_, stereo.data(), int(stereo.size() / 2));
    return true;
}

unsigned AudioSystem::AcquireVoice() {
    if (!Bind()) return 0;
    // Clears an older error, so that the check below reports only on the voice being made.
    alGetError();
    ALuint voice = 0;
    alGenSources(1, &voice);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        // Every voice of the output is busy; this sound is skipped.
        Log::Warning("Audio: no free voice (" + AlErrorText(error) + "); a sound is skipped");
        return 0;
    }
    ++voices_;
    return voice;
}

void AudioSystem::ReleaseVoice(unsigned voice) {
    // Zero is accepted, so ReleaseAll need not ask whether a main voice exists.
    if (!voice || !Bind()) return;
    const ALuint id = voice;
    alSourceStop(id);
    alSourcei(id, AL_BUFFER, 0);
    alDeleteSources(1, &id);
    --voices_;
}

unsigned AudioSystem::BufferOf(AudioClip& clip) {
    // Sources playing the same clip share one buffer, so its samples are uploaded once.
    if (clip.buffer_ || !Bind()) return clip.buffer_;
    const PcmSound* s = clip.sound();
    if (!s) return 0;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // The size is in bytes: one second of stereo at 44100 Hz is 88200 values, or 176400 bytes.
    // OpenAL copies them during the call, which is why the clip may drop its own afterwards.
    alBufferData(buffer, s->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s->samples.data(),
                 ALsizei(s->samples.size() * sizeof(int16_t)), s->sampleRate);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        Log::Error("Sound clip \"" + clip.name_ + "\": the output refused its samples (" +
                   AlErrorText(error) + ")");
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    clip.buffer_ = buffer;
    clip.ReleaseSamples(); // the output holds them now
    return buffer;
}

void AudioSystem::Track(AudioSource& source) {
    // PlayOneShot tracks its source on every call; a second entry would make Render update it
    // twice.
    if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) sources_.push_back(&source);
}

void AudioSystem::Untrack(AudioSource& source) {
    std::erase(sources_, &source);
}

void AudioSystem::AddListener(AudioListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end())
        listeners_.push_back(&listener);
    if (context_ && Bind()) ApplyListener();
}

void AudioSystem::RemoveListener(AudioListener& listener) {
    // The next listener in the order of enabling moves to the front and is heard from at once.
    std::erase(listeners_, &listener);
    if (context_ && Bind()) ApplyListener();
}

void AudioSystem::Render() {
    // Testing context_ first means that a game which has played nothing does not open the output
    // just by running.
    if (!context_ || !Bind()) return;
    // The listener moves with its object, so its position is pushed again on every call.
    ApplyListener();
    // Reclaiming may drop a source from the list.
    for (AudioSource* source : std::vector<AudioSource*>(sources_)) {
        source->Feed();
        // Reclaim comes before Apply: a source whose last voice ended has no system_ by then, and
        // Apply returns at once. For the others Apply follows a moving object.
        source->Reclaim();
        source->Apply();
    }
}

} // namespace eng
