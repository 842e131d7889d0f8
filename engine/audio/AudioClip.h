#pragma once

#include "engine/audio/Wav.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// A sound loaded by name from Sounds/<name>.wav of the asset roots and cached by the audio system of
/// its engine, which owns it. Pointers to a clip stay valid while that system lives. Loading reads only
/// the file's header, so its length is known at once; the samples are read the first time the clip is
/// played (never when the game runs silent), and long clips play from the file piece by piece.
class AudioClip {
public:
    AudioClip(std::string name, std::filesystem::path file, WavLayout layout);
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }           // path under Sounds/ without ".wav"
    const std::filesystem::path& file() const { return file_; } // where its samples are read from
    float length() const { return length_; }                    // s, at pitch 1
    int channels() const { return layout_.channels; }           // 1 mono, 2 stereo
    int frequency() const { return layout_.sampleRate; }        // Hz
    size_t frames() const { return layout_.frames; }

    /// The samples, read from the file on first use; none (with one logged error) when the file can no
    /// longer be read.
    const PcmSound* sound();
    /// Lets the samples go once the output holds its own copy; a later sound() reads them again.
    void ReleaseSamples();

    /// The clip named `name` ("scream_0", also "Sounds/scream_0" or "scream_0.wav") through the audio
    /// system of the current engine; none, with a logged error, when it is missing or damaged.
    static AudioClip* Load(std::string_view name);
    /// Every clip directly in the Sounds folders of the asset roots, in name order.
    static std::vector<AudioClip*> LoadAll();

private:
    friend class AudioSystem;

    std::string name_;
    std::filesystem::path file_;
    WavLayout layout_;
    float length_ = 0.0f;
    std::optional<PcmSound> sound_;
    bool unreadable_ = false; // reading the samples failed (and was logged)
    unsigned buffer_ = 0;     // the output's copy of the samples, made on first play (0 = none yet)
};

} // namespace eng
