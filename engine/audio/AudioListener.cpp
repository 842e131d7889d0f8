/*
 * Enters the listener in its engine's audio system while it is enabled, and holds its volume
 * within 0-1.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"

#include <algorithm>

namespace eng {

FLIPFALL_REGISTER_COMPONENT(AudioListener);

void AudioListener::Describe(TypeBuilder<AudioListener>& t) {
    t.Field("volume", &AudioListener::volume_);
}

void AudioListener::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioListener::OnCreate() {
    volume_ = std::clamp(volume_, 0.0f, 1.0f);
}

void AudioListener::OnEnable() {
    AudioSystem::Of(engine()).AddListener(*this);
}

// Looks the system up without creating one, since a missing system has no listener to remove.
void AudioListener::OnDisable() {
    if (auto* system = engine().GetSystem<AudioSystem>()) system->RemoveListener(*this);
}

} // namespace eng
