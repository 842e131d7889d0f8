#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"

namespace eng {

/// Where the game is heard from: its object's position places spatial sources, and its volume
/// scales everything (on top of the audio system's master volume). With several enabled listeners
/// the first one enabled hears; with none, sources are heard at the master volume.
class AudioListener : public Component {
    FLIPFALL_COMPONENT(AudioListener, Component)
    float volume_ = 1.0f; // 0-1

public:
    /// Spatial sources are heard from this far above the plane of the game (m), so that a sound
    /// beside the listener pans part of the way instead of jumping to one side.
    static constexpr float kHeight = 10.0f;

    static void Describe(TypeBuilder<AudioListener>& t);

    float volume() const { return volume_; }
    /// Clamped to 0-1.
    void SetVolume(float volume);

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace eng
