#pragma once

#include "engine/audio/Wav.h"

#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// A decoded sound, loaded by name from Sounds/<name>.wav of the asset roots and cached by the audio
/// system of its engine, which owns it. Pointers to a clip stay valid while that system lives.
class AudioClip {
public:
    AudioClip(std::string name, PcmSound sound);
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }   // path under Sounds/ without ".wav"
    float length() const { return length_; }            // s, at pitch 1
    int channels() const { return sound_.channels; }    // 1 mono, 2 stereo
    int frequency() const { return sound_.sampleRate; } // Hz
    size_t frames() const { return sound_.frameCount(); }
    const PcmSound& sound() const { return sound_; }

    /// The clip named `name` ("scream_0", also "Sounds/scream_0" or "scream_0.wav") through the audio
    /// system of the current engine; none, with a logged error, when it is missing or damaged.
    static AudioClip* Load(std::string_view name);
    /// Every clip directly in the Sounds folders of the asset roots, in name order.
    static std::vector<AudioClip*> LoadAll();

private:
    friend class AudioSystem;

    std::string name_;
    PcmSound sound_;
    float length_ = 0.0f;
    unsigned buffer_ = 0; // the output's copy of the samples, made on first play (0 = none yet)
};

} // namespace eng
