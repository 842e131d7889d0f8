/*
 * Turns the header layout known at load into samples on demand: sound() reads the file when
 * samples are first needed, ReleaseSamples drops them, and the static loaders pass the request to
 * the current engine's audio system.
 */
#include "engine/audio/AudioClip.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace eng {

AudioClip::AudioClip(std::string name, std::filesystem::path file, WavLayout layout)
    : name_(std::move(name)), file_(std::move(file)), layout_(layout), length_(float(layout.length())) {}

const PcmSound* AudioClip::sound() {
    if (sound_ || unreadable_) return sound_ ? &*sound_ : nullptr;
    std::string error;
    sound_ = ReadWavFile(file_, error);
    // length() and frames() keep reporting the layout from load time, so samples that no longer
    // match it are refused.
    if (sound_ && (sound_->channels != layout_.channels || sound_->frameCount() != layout_.frames)) {
        sound_.reset();
        error = file_.string() + ": the file changed since it was loaded";
    }
    if (!sound_) {
        // Remembering the failure keeps later calls from reading and logging again.
        unreadable_ = true;
        Log::Error("Sound clip \"" + name_ + "\": " + error);
        return nullptr;
    }
    return &*sound_;
}

void AudioClip::ReleaseSamples() {
    sound_.reset();
}

AudioClip* AudioClip::Load(std::string_view name) {
    return AudioSystem::Of(Engine::Current()).LoadClip(name);
}

std::vector<AudioClip*> AudioClip::LoadAll() {
    return AudioSystem::Of(Engine::Current()).LoadAllClips();
}

} // namespace eng
