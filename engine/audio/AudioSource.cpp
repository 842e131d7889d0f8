/*
 * Plays a main clip and overlapping one-shots through OpenAL voices taken from the audio system.
 * Play and PlayOneShot fetch a buffer, take a voice, enter the source in the system's list and
 * push the settings with Apply before the sound starts. From then on system_ stays set until
 * Reclaim finds the last voice ended or ReleaseAll gives them all back. While it is none, setters
 * only store their value, which the next Play pushes.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneObject.h"

#include <AL/al.h>
#include <algorithm>

namespace eng {

FLIPFALL_REGISTER_COMPONENT(AudioSource);

namespace {

// A failed query leaves the variable untouched, so it starts as AL_STOPPED and the voice then
// counts as ended.
ALint StateOf(unsigned voice) {
    ALint state = AL_STOPPED;
    alGetSourcei(voice, AL_SOURCE_STATE, &state);
    return state;
}

} // namespace

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip_)
        .Field("loop", &AudioSource::loop_)
        .Field("volume", &AudioSource::volume_)
        .Field("pitch", &AudioSource::pitch_, FieldBound::positive)
        .Field("playOnStart", &AudioSource::playOnStart_)
        .Field("spatial", &AudioSource::spatial_)
        .Operation("Play", &AudioSource::Play)
        .Operation("Stop", &AudioSource::Stop)
        .Operation("Pause", &AudioSource::Pause)
        .Operation("UnPause", &AudioSource::UnPause);
}

AudioSource::~AudioSource() {
    ReleaseAll();
}

AudioClip* AudioSource::clip() {
    if (clip_.empty()) return nullptr;
    // The name is compared as well because SetClip(std::string) changes clip_ without touching the
    // pointer resolved from the old name.
    if (!loadedClip_ || loadedName_ != clip_) {
        loadedClip_ = AudioSystem::Of(engine()).LoadClip(clip_);
        loadedName_ = clip_;
    }
    return loadedClip_;
}

void AudioSource::SetClip(AudioClip* clip) {
    clip_ = clip ? clip->name() : std::string();
    // Pointer and name are stored together, so clip() returns this very clip without a lookup.
    loadedClip_ = clip;
    loadedName_ = clip_;
}

void AudioSource::SetClip(std::string name) {
    clip_ = std::move(name);
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    Apply();
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    Apply();
}

void AudioSource::SetPitch(float pitch) {
    pitch_ = std::max(pitch, 0.0f);
    Apply();
}

void AudioSource::SetSpatial(bool spatial) {
    spatial_ = spatial;
    Apply();
}

AudioSystem* AudioSource::Bound() const {
    // Before the first sound system_ is none, so the system comes from the engine, and its Bind
    // may open the output here.
    AudioSystem* system = system_ ? system_ : &AudioSystem::Of(engine());
    return system->Bind() ? system : nullptr;
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) return;
    AudioClip* const main = clip();
    AudioSystem* const system = main ? Bound() : nullptr;
    const unsigned buffer = system ? system->BufferOf(*main) : 0;
    // No clip, a silent output and unreadable samples all end as buffer 0; returning here leaves a
    // voice that already plays undisturbed.
    if (!buffer) return;
    if (!voice_) {
        voice_ = system->AcquireVoice();
        if (!voice_) return;
        system_ = system;
        system->Track(*this);
    }
    // OpenAL refuses to change the buffer of a playing or paused voice. Stopping also makes the
    // play call below start at the beginning instead of resuming.
    alSourceStop(voice_);
    alSourcei(voice_, AL_BUFFER, ALint(buffer));
    Apply();
    alSourcePlay(voice_);
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale) {
    if (!clip || !isActiveAndEnabled()) return;
    AudioSystem* const system = Bound();
    const unsigned buffer = system ? system->BufferOf(*clip) : 0;
    if (!buffer) return;
    const unsigned voice = system->AcquireVoice();
    if (!voice) return;
    system_ = system;
    system->Track(*this);
    // The shot joins the list, and system_ is set, before Apply runs; otherwise the voice would
    // start at OpenAL's default gain and pitch.
    oneShots_.push_back({voice, std::max(volumeScale, 0.0f)});
    alSourcei(voice, AL_BUFFER, ALint(buffer));
    Apply();
    alSourcePlay(voice);
}

void AudioSource::Stop() {
    ReleaseAll();
}

void AudioSource::Pause() {
    if (!system_ || !system_->Bind()) return;
    if (voice_) alSourcePause(voice_);
    for (const OneShot& shot : oneShots_)
        alSourcePause(shot.voice);
}

void AudioSource::UnPause() {
    if (!system_ || !system_->Bind()) return;
    // Playing a voice that is not paused would restart it from the beginning, hence the state
    // check.
    if (voice_ && StateOf(voice_) == AL_PAUSED) alSourcePlay(voice_);
    for (const OneShot& shot : oneShots_)
        if (StateOf(shot.voice) == AL_PAUSED) alSourcePlay(shot.voice);
}

bool AudioSource::isPlaying() const {
    if (!system_ || !system_->Bind()) return false;
    if (voice_ && StateOf(voice_) == AL_PLAYING) return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(),
                       [](const OneShot& shot) { return StateOf(shot.voice) == AL_PLAYING; });
}

float AudioSource::time() const {
    if (!voice_ || !system_ || !system_->Bind()) return 0.0f;
    ALfloat seconds = 0.0f;
    alGetSourcef(voice_, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void AudioSource::Apply() {
    if (!system_ || !system_->Bind()) return;
    const float gain = std::clamp(volume_, 0.0f, 1.0f);
    const float pitch = std::max(pitch_, 0.0f);
    const Vec3 at = spatial_ ? transform().position() : Vec3{};
    auto place = [&](unsigned voice, float volumeScale) {
        // Volume 0.5 with a one-shot scale of 0.5 gives a gain of 0.25.
        alSourcef(voice, AL_GAIN, gain * volumeScale);
        alSourcef(voice, AL_PITCH, pitch);
        // A source that is not spatial sits at offset zero from the listener, so it is neither
        // panned nor weakened by distance.
        alSourcei(voice, AL_SOURCE_RELATIVE, spatial_ ? AL_FALSE : AL_TRUE);
        alSource3f(voice, AL_POSITION, at.x, at.y, 0.0f);
        // The listener hears from kHeight above the plane, so a source directly below it is at
        // full gain. One 10 m to the side is about 14.1 m away and drops to about 0.71.
        alSourcef(voice, AL_REFERENCE_DISTANCE, AudioListener::kHeight);
    };
    if (voice_) {
        place(voice_, 1.0f);
        alSourcei(voice_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
    }
    for (const OneShot& shot : oneShots_)
        place(shot.voice, shot.volumeScale);
}

void AudioSource::Reclaim() {
    if (!system_ || !system_->Bind()) return;
    // Only stopped voices are given back; a paused one keeps its voice so that UnPause can
    // continue it.
    if (voice_ && StateOf(voice_) == AL_STOPPED) {
        system_->ReleaseVoice(voice_);
        voice_ = 0;
    }
    std::erase_if(oneShots_, [this](const OneShot& shot) {
        if (StateOf(shot.voice) != AL_STOPPED) return false;
        system_->ReleaseVoice(shot.voice);
        return true;
    });
    // With no voice left the source leaves the system's list, so Render skips it until it plays
    // again.
    if (!voice_ && oneShots_.empty()) {
        system_->Untrack(*this);
        system_ = nullptr;
    }
}

void AudioSource::ReleaseAll() {
    // A repeated call ends here, which lets OnDisable, OnDestroy and the destructor all release
    // without checking each other.
    if (!system_) return;
    system_->ReleaseVoice(voice_);
    voice_ = 0;
    for (const OneShot& shot : oneShots_)
        system_->ReleaseVoice(shot.voice);
    oneShots_.clear();
    system_->Untrack(*this);
    system_ = nullptr;
}

void AudioSource::OnCreate() {
    // Values set through the described fields do not pass the setters, so their limits are applied
    // here.
    volume_ = std::clamp(volume_, 0.0f, 1.0f);
    pitch_ = std::max(pitch_, 0.0f);
}

void AudioSource::OnStart() {
    if (playOnStart_) Play();
}

void AudioSource::OnDisable() {
    ReleaseAll();
}

void AudioSource::OnDestroy() {
    ReleaseAll();
}

} // namespace eng
