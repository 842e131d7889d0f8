#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collision.h"
#include "game/core/ScenePoolManager.h"
#include "game/core/SinglentonComponent.h"
#include "game/effects/ExplosionParticle.h"
#include "game/effects/FloatingInGameNotification.h"
#include "game/effects/PooledParticle.h"
#include "game/effects/SoundPlayerInstance.h"

#include <array>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

/// One pooled particle effect: where its template lives and how often it may be summoned.
struct ParticleEffect {
    std::string resourcePath;                                    // of the template under Resources/
    eng::Ref<eng::SceneObject> templateObject;                   // loaded when the record is made
    float lastSummonTime = std::numeric_limits<float>::lowest(); // s of scaled time
    float summonDelay = 0.0f;                                    // s of scaled time between summons
    const eng::TypeInfo* particleType = nullptr;                 // the effect's component type

    ParticleEffect(std::string path, float delay, const eng::TypeInfo& type);
    /// The template, loaded again when it is missing; none when it cannot be loaded.
    eng::SceneObject* Template();
};

/// The scene's effects service: sounds through pooled players, pooled particle effects with a least
/// interval per type, floating notifications, the menu music and the figures' screams and impacts.
class EffectsManager : public SinglentonComponent<EffectsManager> {
    FLIPFALL_COMPONENT(EffectsManager, SinglentonComponent<EffectsManager>)
public:
    std::vector<ParticleEffect> particleEffects; // Blood, Dust, BulletImpact, Explosion
    std::map<std::string, eng::Ref<eng::SceneObject>, std::less<>> floatingIcons; // templates by name
    std::map<std::string, eng::AudioClip*, std::less<>> sounds; // every clip by name (the audio owns them)
    std::map<std::string, float, std::less<>> soundsPlayDelays; // s, base of each sound's delay test
    eng::Ref<SoundPlayerInstance> soundPlayerTemplate;          // "SoundsManagement/SoundInstance"
    eng::Ref<SoundPlayerInstance> musicPlayer;                  // the background music, once started

    static constexpr std::string_view kSoundPlayerPath = "SoundsManagement/SoundInstance";
    static constexpr std::string_view kFloatingIconsFolder = "FloatingIcons";
    static constexpr std::string_view kMusicName = "background-music";
    static constexpr float kMusicVolume = 0.04f;
    static constexpr std::array<std::string_view, 3> kScreamNames{"scream_0", "scream_2", "scream_3"};
    static constexpr std::array<std::string_view, 4> kImpactNames{"impact_4", "impact_5", "impact_3",
                                                                  "impact_1"};

    void OnCreate() override;
    void Initialize() {}

    /// Plays the clip once when the scaled time is past the sound's delay base + `timeDelay`; returns
    /// the player used, or none (unknown name, too early).
    SoundPlayerInstance* PlaySoundOnce(std::string_view name, SoundPlaySettings s = {},
                                       float timeDelay = 0.0f);
    /// Plays the clip in a loop; `timeDelay` has no effect. Returns the player used, or none.
    SoundPlayerInstance* PlaySoundLoop(std::string_view name, SoundPlaySettings s = {},
                                       float timeDelay = 0.0f);
    /// Starts the background music once; later calls do nothing.
    void PlayMusic();

    /// Places a pooled effect of type T at `position` (world) turned by `rotation`, unless one of its
    /// type was placed less than its summon delay ago; `action`, when given, receives it.
    template <class T>
    void SummonParticle(eng::Vec3 position, eng::Rotation rotation,
                        const std::function<void(T&)>& action = {}) {
        ParticleEffect* effect = FindEffect(T::StaticType());
        if (!effect) return;
        const float now = float(engine().time().time());
        if (now < effect->lastSummonTime + effect->summonDelay) return;
        effect->lastSummonTime = now;
        eng::SceneObject* source = effect->Template();
        const T* templateEffect = source ? source->GetComponent<T>() : nullptr;
        ScenePoolManager* pool = ScenePoolManager::instance();
        if (!templateEffect || !pool) return;
        T* instance = pool->PopOrCreate(templateEffect, position, rotation);
        if (!instance) return;
        instance->SetTransform(position, rotation);
        if (action) action(*instance);
    }

    /// Dust where a contact first touched, blown out along its normal; nothing for a contact without
    /// points.
    void SummonContactDust(const eng::Collision& collision);

    /// Shows the notification template `name` at `position`, pointing at `target` + `targetOffset`
    /// (applied as `offsetType` says). Returns the notification, or none for an unknown name.
    FloatingInGameNotification* SummonFloatingIcon(std::string_view name, eng::Transform* target,
                                                   eng::Vec3 position, eng::Vec3 targetOffset,
                                                   TargetRelativeOffset offsetType);

    /// One of the screams, uniformly at random.
    std::string GetPlayerRandomScreamSoundName() const;
    /// One of the impact sounds, uniformly at random.
    std::string GetPlayerRandomImpactSoundName() const;

    /// The record of an effect type; none for a type without one.
    ParticleEffect* FindEffect(const eng::TypeInfo& type);

private:
    /// A pooled player for `name`, or none when the name is unknown.
    SoundPlayerInstance* TakePlayer(std::string_view name, eng::AudioClip*& clip);
};
