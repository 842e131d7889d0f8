#include "engine/audio/AudioClip.h"

#include "engine/audio/AudioSystem.h"

namespace eng {

AudioClip::AudioClip(std::string name, PcmSound sound)
    : name_(std::move(name)), sound_(std::move(sound)), length_(float(sound_.length())) {}

AudioClip* AudioClip::Load(std::string_view name) {
    return AudioSystem::Of(Engine::Current()).LoadClip(name);
}

std::vector<AudioClip*> AudioClip::LoadAll() {
    return AudioSystem::Of(Engine::Current()).LoadAllClips();
}

} // namespace eng
