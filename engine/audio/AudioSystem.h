#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The audio library's device and context, declared as its own header does, so that this header
// does not bring the library's names into game code.
typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

namespace eng {

class AudioSource;
class AudioListener;

/// Where the mixed sound goes.
enum class AudioOutput {
    Device,   // the default output device, or the one named in SetOutput
    Loopback, // mixed only when RenderSamples asks: offline rendering and checks of the output
    None,     // nothing is opened: the game runs silent
};

/// The audio of one engine: the output device, the clip cache and the voices of the audio sources.
/// The device is opened the first time something needs it. Without a device (none present, or the
/// output switched off) the game runs silent: every call still works, nothing is heard, and clips are
/// never decoded (their lengths come from their headers).
class AudioSystem final : public EngineSystem {
public:
    /// The engine's audio system, added on first use.
    static AudioSystem& Of(Engine& engine);

    AudioSystem() = default;
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// Chooses the output; only before it is opened (false afterwards, and nothing changes).
    bool SetOutput(AudioOutput output, std::string deviceName = {});
    AudioOutput output() const { return output_; }
    /// Opens the output if that has not been tried yet; false when running silent.
    bool Open();
    /// Whether an output is open (without trying to open one).
    bool hasDevice() const { return context_ != nullptr; }
    /// Name of the open device; empty when silent.
    const std::string& deviceName() const { return openedName_; }

    /// Scales everything heard, on top of the listener's volume (0-1).
    float masterVolume() const { return masterVolume_; }
    void SetMasterVolume(float volume);

    /// The clip Sounds/<name>.wav of the first asset root that has it, decoded once and cached;
    /// none (with one logged error per name) when missing or damaged.
    AudioClip* LoadClip(std::string_view name);
    /// Every clip directly in the Sounds folders of the asset roots, in name order.
    std::vector<AudioClip*> LoadAllClips();
    /// Names of the .wav files directly in the Sounds folders of the asset roots, sorted.
    static std::vector<std::string> ClipNames();

    /// Loopback output only: mixes the next frames into `stereo` (interleaved left/right, 16-bit,
    /// kLoopbackRate Hz). False, with `stereo` silent, for any other output.
    bool RenderSamples(std::span<int16_t> stereo);
    static constexpr int kLoopbackRate = 44100; // Hz

    /// Output voices in use right now (one per playing clip or one-shot).
    size_t voiceCount() const { return voices_; }

    /// s: a source plays a main clip longer than this from its file, a piece at a time, rather than
    /// decoding it whole (the music).
    float streamLongerThan = 10.0f;

    void Render() override;

private:
    friend class AudioSource;
    friend class AudioListener;

    /// Makes this system's context the current one; false when silent.
    bool Bind();
    /// A fresh voice (0 when silent or when the output has none left).
    unsigned AcquireVoice();
    void ReleaseVoice(unsigned voice);
    /// The clip's samples on the output (uploaded on first use); 0 when silent or on failure.
    unsigned BufferOf(AudioClip& clip);
    void Track(AudioSource& source);
    void Untrack(AudioSource& source);
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);
    void ApplyListener();
    void LogSilent(const std::string& why);

    AudioOutput output_ = AudioOutput::Device;
    std::string requestedName_; // device asked for; empty = the default one
    std::string openedName_;
    bool openTried_ = false;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    void (*renderSamples_)(ALCdevice*, void*, int) = nullptr; // the loopback mixer
    float masterVolume_ = 1.0f;
    size_t voices_ = 0;
    std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips_; // by clip name
    std::map<std::string, std::string, std::less<>> failedClips_; // name asked for -> error, logged once
    std::vector<AudioSource*> sources_;                           // sources holding voices
    std::vector<AudioListener*> listeners_;                       // enabled listeners; the first one hears
};

} // namespace eng
