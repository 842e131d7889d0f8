#pragma once

#include "engine/assets/Reflection.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class AudioSystem;

/// Plays clips from its object: one main clip (looping or not) and any number of one-shots on top.
/// The game is 2D, so sources are not placed in space unless `spatial` is set. Time scale does not
/// touch playback: slow motion changes the sound only where the game sets the pitch. Disabling or
/// destroying the source (or its object) stops everything it plays. A main clip longer than the audio
/// system's `streamLongerThan` (the music) plays from its file a quarter of a second at a time.
class AudioSource : public Component {
    FLIPFALL_COMPONENT(AudioSource, Component)
    std::string clip_;         // name of the main clip under Sounds/ ("" = none)
    bool loop_ = false;        // the main clip starts over when it ends
    float volume_ = 1.0f;      // 0-1, gain of everything the source plays
    float pitch_ = 1.0f;       // playback rate ≥ 0: 0.5 sounds an octave lower and lasts twice as long
    bool playOnStart_ = false; // plays the main clip before the object's first frame
    bool spatial_ = false;     // placed at the object's position relative to the listener (panned)

public:
    static void Describe(TypeBuilder<AudioSource>& t);
    ~AudioSource() override;

    /// The main clip, loaded by name on first use; none when unset or missing.
    AudioClip* clip();
    const std::string& clipName() const { return clip_; }
    void SetClip(AudioClip* clip);
    void SetClip(std::string name);

    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    float volume() const { return volume_; }
    /// Clamped to 0-1.
    void SetVolume(float volume);
    float pitch() const { return pitch_; }
    /// Negative values count as 0 (held still).
    void SetPitch(float pitch);
    bool playOnStart() const { return playOnStart_; }
    void SetPlayOnStart(bool play) { playOnStart_ = play; }
    bool spatial() const { return spatial_; }
    void SetSpatial(bool spatial);

    /// Starts the main clip from its beginning (restarting it if it plays).
    void Play();
    /// Stops the main clip and every one-shot.
    void Stop();
    /// Holds the main clip and every one-shot where they are; UnPause continues.
    void Pause();
    void UnPause();
    /// Plays `clip` once over whatever already plays, at volume × `volumeScale`, with the source's
    /// pitch; it does not change the main clip.
    void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);

    /// Whether the main clip or any one-shot is being heard (false while paused or when silent).
    bool isPlaying() const;
    /// Position in the main clip, s (0 when it does not play).
    float time() const;

    /// The output's voice of the main clip (0 = none); for checks of the output itself.
    unsigned nativeVoice() const { return voice_; }
    /// One-shots still holding a voice.
    size_t oneShotCount() const { return oneShots_.size(); }

    void OnCreate() override;
    void OnStart() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;

    /// The engine's audio system with its context current; none when silent.
    AudioSystem* Bound() const;
    /// Pushes volume, pitch, loop and position to every voice.
    void Apply();
    /// Per frame: frees the voices of clips that have ended.
    void Reclaim();
    void ReleaseAll();
    /// Per frame: gives a streamed main clip the buffers it has played, refilled with what comes next.
    void Feed();
    /// Queues the first pieces of `clip` on the main voice; false (logged) when its file cannot be read.
    bool StartStream(AudioClip& clip);
    /// Fills `buffer` with the next piece and queues it; false at the end of a clip that does not loop.
    bool QueueNextPiece(unsigned buffer);
    void ReleaseStream();

    struct OneShot {
        unsigned voice = 0;
        float volumeScale = 1.0f; // × volume
    };

    /// A main clip played from its file: a few short buffers queued on the voice, refilled as they play.
    struct Stream {
        static constexpr int kBuffers = 4;
        static constexpr float kSeconds = 0.25f; // s of sound in each buffer
        std::string clipName;
        std::optional<WavFile> file;
        std::array<unsigned, kBuffers> buffers{};
        std::deque<size_t> queued;    // first frame of each queued buffer, oldest first
        size_t next = 0;              // frame to read next
        std::vector<int16_t> samples; // scratch
    };

    AudioClip* loadedClip_ = nullptr; // clip_ resolved
    std::string loadedName_;          // the name loadedClip_ was resolved from
    AudioSystem* system_ = nullptr;   // set while the source holds voices
    unsigned voice_ = 0;              // voice of the main clip (0 = none)
    std::vector<OneShot> oneShots_;
    std::unique_ptr<Stream> stream_; // while the main clip plays from its file
};

} // namespace eng
