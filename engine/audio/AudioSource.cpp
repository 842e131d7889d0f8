#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#include <AL/al.h>
#include <algorithm>

namespace eng {

FLIPFALL_REGISTER_COMPONENT(AudioSource);

namespace {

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
    if (!loadedClip_ || loadedName_ != clip_) {
        loadedClip_ = AudioSystem::Of(engine()).LoadClip(clip_);
        loadedName_ = clip_;
    }
    return loadedClip_;
}

void AudioSource::SetClip(AudioClip* clip) {
    clip_ = clip ? clip->name() : std::string();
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
    AudioSystem* system = system_ ? system_ : &AudioSystem::Of(engine());
    return system->Bind() ? system : nullptr;
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) return;
    AudioClip* const main = clip();
    AudioSystem* const system = main ? Bound() : nullptr;
    if (!system) return;
    const bool streamed = main->length() > system->streamLongerThan;
    const unsigned buffer = streamed ? 0 : system->BufferOf(*main);
    if (!streamed && !buffer) return;
    if (!voice_) {
        voice_ = system->AcquireVoice();
        if (!voice_) return;
        system_ = system;
        system->Track(*this);
    }
    alSourceStop(voice_);
    alSourcei(voice_, AL_BUFFER, 0); // lets go of a stream's queue too
    ReleaseStream();
    if (streamed) {
        if (!StartStream(*main)) return;
    } else {
        alSourcei(voice_, AL_BUFFER, ALint(buffer));
    }
    Apply();
    alSourcePlay(voice_);
}

bool AudioSource::StartStream(AudioClip& clip) {
    auto stream = std::make_unique<Stream>();
    stream->clipName = clip.name();
    std::string error;
    stream->file = WavFile::Open(clip.file(), error);
    if (!stream->file) {
        Log::Error("Sound clip \"" + clip.name() + "\": " + error);
        return false;
    }
    alGetError();
    alGenBuffers(Stream::kBuffers, stream->buffers.data());
    if (alGetError() != AL_NO_ERROR) {
        Log::Error("Sound clip \"" + clip.name() + "\": the output has no buffers to stream it");
        return false;
    }
    stream_ = std::move(stream);
    for (const unsigned buffer : stream_->buffers)
        if (!QueueNextPiece(buffer)) break;
    return !stream_->queued.empty();
}

bool AudioSource::QueueNextPiece(unsigned buffer) {
    Stream& s = *stream_;
    const WavLayout& layout = s.file->layout();
    if (s.next >= layout.frames) {
        if (!loop_) return false;
        s.next = 0;
    }
    std::string error;
    if (!s.file->Read(s.next, size_t(Stream::kSeconds * float(layout.sampleRate)), s.samples, error)) {
        Log::Error("Sound clip \"" + s.clipName + "\": " + error);
        s.next = layout.frames; // what is queued plays out
        return false;
    }
    const ALuint id = buffer;
    alBufferData(id, layout.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.samples.data(),
                 ALsizei(s.samples.size() * sizeof(int16_t)), layout.sampleRate);
    alSourceQueueBuffers(voice_, 1, &id);
    s.queued.push_back(s.next);
    s.next += s.samples.size() / size_t(layout.channels);
    return true;
}

void AudioSource::Feed() {
    if (!stream_ || !voice_ || !system_ || !system_->Bind()) return;
    ALint played = 0;
    alGetSourcei(voice_, AL_BUFFERS_PROCESSED, &played);
    for (; played > 0; --played) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(voice_, 1, &buffer);
        stream_->queued.pop_front();
        QueueNextPiece(buffer);
    }
    // A frame long enough to play the whole queue stopped the voice: it goes on where it stopped.
    if (!stream_->queued.empty() && StateOf(voice_) == AL_STOPPED) alSourcePlay(voice_);
}

void AudioSource::ReleaseStream() {
    if (!stream_) return;
    if (system_ && system_->Bind()) alDeleteBuffers(Stream::kBuffers, stream_->buffers.data());
    stream_.reset();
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
    if (stream_) {
        // The voice counts from the oldest buffer it still holds.
        const WavLayout& layout = stream_->file->layout();
        if (stream_->queued.empty() || layout.frames == 0) return 0.0f;
        ALint offset = 0;
        alGetSourcei(voice_, AL_SAMPLE_OFFSET, &offset);
        const size_t frame = (stream_->queued.front() + size_t(std::max(offset, 0))) % layout.frames;
        return float(double(frame) / layout.sampleRate);
    }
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
        alSourcef(voice, AL_GAIN, gain * volumeScale);
        alSourcef(voice, AL_PITCH, pitch);
        alSourcei(voice, AL_SOURCE_RELATIVE, spatial_ ? AL_FALSE : AL_TRUE);
        alSource3f(voice, AL_POSITION, at.x, at.y, 0.0f);
        alSourcef(voice, AL_REFERENCE_DISTANCE, AudioListener::kHeight);
    };
    if (voice_) {
        place(voice_, 1.0f);
        // A stream loops by queueing its start again after its end.
        alSourcei(voice_, AL_LOOPING, loop_ && !stream_ ? AL_TRUE : AL_FALSE);
    }
    for (const OneShot& shot : oneShots_)
        place(shot.voice, shot.volumeScale);
}

void AudioSource::Reclaim() {
    if (!system_ || !system_->Bind()) return;
    if (voice_ && StateOf(voice_) == AL_STOPPED) {
        system_->ReleaseVoice(voice_);
        voice_ = 0;
        ReleaseStream();
    }
    std::erase_if(oneShots_, [this](const OneShot& shot) {
        if (StateOf(shot.voice) != AL_STOPPED) return false;
        system_->ReleaseVoice(shot.voice);
        return true;
    });
    if (!voice_ && oneShots_.empty()) {
        system_->Untrack(*this);
        system_ = nullptr;
    }
}

void AudioSource::ReleaseAll() {
    if (!system_) return;
    system_->ReleaseVoice(voice_);
    voice_ = 0;
    ReleaseStream();
    for (const OneShot& shot : oneShots_)
        system_->ReleaseVoice(shot.voice);
    oneShots_.clear();
    system_->Untrack(*this);
    system_ = nullptr;
}

void AudioSource::OnCreate() {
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
