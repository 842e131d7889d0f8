#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "game/core/ScenePoolObject.h"

/// How loud and how high a sound plays.
struct SoundPlaySettings {
    float volume = 1.0f; // 0-1
    float pitch = 1.0f;  // playback rate: 0.5 is an octave lower and twice as long

    static void Describe(eng::StructBuilder<SoundPlaySettings>& b) {
        b.Field("volume", &SoundPlaySettings::volume).Field("pitch", &SoundPlaySettings::pitch);
    }

    /// A volume, then a pitch, each drawn uniformly from its range with the game's generator.
    static SoundPlaySettings Random(float minVolume, float maxVolume, float minPitch, float maxPitch);
};

/// A pooled sound player. A one-shot gives itself back to the pool once its clip has played out; a
/// loop plays until someone stops it and is never given back by itself.
class SoundPlayerInstance : public ScenePoolObject {
    FLIPFALL_COMPONENT(SoundPlayerInstance, ScenePoolObject)
public:
    eng::Ref<eng::AudioSource> audioSource; // template data; the source on this object when unset

    static void Describe(eng::TypeBuilder<SoundPlayerInstance>& t) {
        t.Field("audioSource", &SoundPlayerInstance::audioSource);
    }

    /// Plays `clip` once and schedules the return to the pool (clip length / pitch + 0.5 s of scaled
    /// time later) on the scene's routine service.
    void PlaySoundOnce(eng::AudioClip* clip, SoundPlaySettings s);
    /// Plays `clip` as the source's looping main clip.
    void PlaySoundLoop(eng::AudioClip* clip, SoundPlaySettings s);

    void OnCreate() override;
    void Create() override;
    /// Silences the player and deactivates it.
    void OnPush() override;
    /// Stops what plays, then gives the player back to the pool.
    void Push() override;

    /// Scaled seconds a one-shot of `clip` holds its player: the clip's length at `pitch`, plus a
    /// 0.5 s margin.
    static float OneShotHoldTime(const eng::AudioClip& clip, float pitch);

private:
    eng::AudioSource* Source();
};
