/*
 * Drives one audio source on behalf of the pool. Both play methods rewrite loop, volume and pitch
 * before starting, since a reused player still carries its last sound's settings. A one-shot also
 * books its own return through the routine service, and the return path stops the source before
 * the base class takes over.
 */
#include "game/effects/SoundPlayerInstance.h"

#include "engine/core/Random.h"

#include "engine/core/SceneObject.h"
#include "game/core/RoutineManager.h"

FLIPFALL_REGISTER_COMPONENT(SoundPlayerInstance);

// Looks the source up only while the handle is empty or dead, then keeps it; the result is null
// when the object has no source.
eng::AudioSource* SoundPlayerInstance::Source() {
    if (!audioSource) audioSource = sceneObject().GetComponent<eng::AudioSource>();
    return audioSource.Get();
}

// Expects a pitch above zero. A 2 s clip holds its player for 4.5 s at pitch 0.5 and for 1.5 s at
// pitch 2.
float SoundPlayerInstance::OneShotHoldTime(const eng::AudioClip& clip, float pitch) {
    return clip.length() / pitch + 0.5f;
}

void SoundPlayerInstance::OnCreate() {
    ScenePoolObject::OnCreate();
    Source();
}

void SoundPlayerInstance::Create() {
    ScenePoolObject::Create();
}

void SoundPlayerInstance::OnPush() {
    if (eng::AudioSource* source = Source()) source->Stop();
    ScenePoolObject::OnPush();
}

void SoundPlayerInstance::Push() {
    if (eng::AudioSource* source = Source()) source->Stop();
    ScenePoolObject::Push();
}

void SoundPlayerInstance::PlaySoundOnce(eng::AudioClip* clip, SoundPlaySettings s) {
    eng::AudioSource* source = Source();
    if (!clip || !source) return;
    source->SetLoop(false);
    source->SetVolume(s.volume);
    source->SetPitch(s.pitch);
    source->PlayOneShot(clip);
    // The handle, not `this`: the player may be destroyed before its return comes due.
    const eng::Ref<SoundPlayerInstance> self(this);
    RoutineManager* routines = RoutineManager::instance();
    if (!routines) return;
    routines->RunAction(
        [self] {
            if (SoundPlayerInstance* player = self.Get()) player->Push();
        },
        OneShotHoldTime(*clip, s.pitch));
}

void SoundPlayerInstance::PlaySoundLoop(eng::AudioClip* clip, SoundPlaySettings s) {
    eng::AudioSource* source = Source();
    if (!clip || !source) return;
    source->SetLoop(true);
    source->SetVolume(s.volume);
    source->SetPitch(s.pitch);
    source->SetClip(clip);
    source->Play();
}

// Both draws advance the one global generator, so swapping or adding draws changes what later
// users get from the same seed.
SoundPlaySettings SoundPlaySettings::Random(float minVolume, float maxVolume, float minPitch, float maxPitch) {
    eng::Random& random = eng::Random::Global();
    SoundPlaySettings s;
    s.volume = random.Range(minVolume, maxVolume);
    s.pitch = random.Range(minPitch, maxPitch);
    return s;
}
