#pragma once

#include "engine/assets/Reflection.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace eng {

class AudioSystem;

/// Plays clips from its object: one main clip (looping or not) and any number of one-shots on top.
/// The game is 2D, so sources are not placed in space unless `spatial` is set. Time scale does not
/// touch playback: slow motion changes the sound only where the game sets the pitch. Disabling or
/// destroying the source (or its object) stops everything it plays.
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

    struct OneShot {
        unsigned voice = 0;
        float volumeScale = 1.0f; // × volume
    };

    AudioClip* loadedClip_ = nullptr; // clip_ resolved
    std::string loadedName_;          // the name loadedClip_ was resolved from
    AudioSystem* system_ = nullptr;   // set while the source holds voices
    unsigned voice_ = 0;              // voice of the main clip (0 = none)
    std::vector<OneShot> oneShots_;
};

} // namespace eng
