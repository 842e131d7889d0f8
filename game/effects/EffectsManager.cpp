/*
 * Plays sounds and spawns visual effects on request, from tables filled once on creation. Sounds
 * go by clip name: the name is looked up, a player object is taken from the scene pool, and the
 * clip is started on it. Particle effects are looked up by component type, while floating icons
 * are looked up by name and copied anew for each request. A request that cannot be met returns
 * null, so callers must check the result.
 */
#include "game/effects/EffectsManager.h"

#include "engine/assets/Resources.h"
#include "engine/core/Random.h"

FLIPFALL_REGISTER_COMPONENT(EffectsManager);

ParticleEffect::ParticleEffect(std::string path, float delay, const eng::TypeInfo& type)
    : resourcePath(std::move(path)), summonDelay(delay), particleType(&type) {
    // Loads the template right away, so that the first summon need not wait for it; if this fails,
    // the next Template() call tries again.
    Template();
}

eng::SceneObject* ParticleEffect::Template() {
    if (!templateObject) templateObject = eng::Resources::Load(resourcePath);
    return templateObject.Get();
}

void EffectsManager::OnCreate() {
    SinglentonComponent<EffectsManager>::OnCreate();

    soundPlayerTemplate = eng::Resources::Load<SoundPlayerInstance>(kSoundPlayerPath);

    // Names are unique within a folder; should two ever meet, the first loaded keeps the name.
    for (eng::AudioClip* clip : eng::AudioClip::LoadAll()) {
        sounds.emplace(clip->name(), clip);
        // Has to get an entry for each clip, because PlaySoundOnce refuses a name that is missing
        // from either map.
        soundsPlayDelays.emplace(clip->name(), 0.0f);
    }
    for (eng::SceneObject* icon : eng::Resources::LoadAll(kFloatingIconsFolder))
        floatingIcons.emplace(icon->name(), icon);

    // Starts from an empty list, so running this again does not leave two entries for one type.
    particleEffects.clear();
    particleEffects.emplace_back("Particles/Blood", 0.5f, BloodParticle::StaticType());
    particleEffects.emplace_back("Particles/Dust", 0.1f, DustParticle::StaticType());
    particleEffects.emplace_back("Particles/BulletImpactParticle", 0.01f, BulletImpactParticle::StaticType());
    particleEffects.emplace_back("Particles/ExplosionParticle", 0.0f, ExplosionParticle::StaticType());
}

// Compares type descriptors by address, so a derived particle type does not match its base's
// entry. The result points into the vector and is valid only until particleEffects is changed.
ParticleEffect* EffectsManager::FindEffect(const eng::TypeInfo& type) {
    for (ParticleEffect& effect : particleEffects)
        if (effect.particleType == &type) return &effect;
    return nullptr;
}

// Sets `clip` only after the name, the pool and the player template have all been found; on the
// earlier null returns it is left untouched.
SoundPlayerInstance* EffectsManager::TakePlayer(std::string_view name, eng::AudioClip*& clip) {
    const auto found = sounds.find(name);
    if (found == sounds.end() || !found->second) return nullptr;
    ScenePoolManager* pool = ScenePoolManager::instance();
    const SoundPlayerInstance* source = soundPlayerTemplate.Get();
    if (!pool || !source) return nullptr;
    clip = found->second;
    return pool->PopOrCreate(source);
}

SoundPlayerInstance* EffectsManager::PlaySoundOnce(std::string_view name, SoundPlaySettings s,
                                                   float timeDelay) {
    const auto delay = soundsPlayDelays.find(name);
    if (!sounds.contains(name) || delay == soundsPlayDelays.end()) return nullptr;
    // The comparison is strict: with a stored value of 0 and a timeDelay of 0.5, a call at time
    // 0.5 is refused and one at 0.6 goes on.
    if (!(engine().time().time() > double(delay->second + timeDelay))) return nullptr;
    eng::AudioClip* clip = nullptr;
    SoundPlayerInstance* player = TakePlayer(name, clip);
    if (player) player->PlaySoundOnce(clip, s);
    return player;
}

SoundPlayerInstance* EffectsManager::PlaySoundLoop(std::string_view name, SoundPlaySettings s,
                                                   float timeDelay) {
    (void)timeDelay;
    eng::AudioClip* clip = nullptr;
    SoundPlayerInstance* player = TakePlayer(name, clip);
    if (player) player->PlaySoundLoop(clip, s);
    return player;
}

void EffectsManager::PlayMusic() {
    // Keeps repeated calls from stacking loops. If no player could be had, musicPlayer stays empty
    // and a later call tries again.
    if (musicPlayer) return;
    musicPlayer = PlaySoundLoop(kMusicName, SoundPlaySettings{kMusicVolume, 1.0f});
}

void EffectsManager::SummonContactDust(const eng::Collision& collision) {
    if (collision.contactCount <= 0) return;
    const eng::ContactPoint& contact = collision.GetContact(0);
    // Only the first contact counts, however many there are. The dust is placed at z = 0 and
    // turned so that its +x follows the contact normal: a normal of (0, 1) gives a quarter turn.
    SummonParticle<DustParticle>(eng::Vec3{contact.point, 0.0f},
                                 eng::Rotation::FromToRotation({1.0f, 0.0f}, contact.normal));
}

FloatingInGameNotification* EffectsManager::SummonFloatingIcon(std::string_view name, eng::Transform* target,
                                                               eng::Vec3 position, eng::Vec3 targetOffset,
                                                               TargetRelativeOffset offsetType) {
    const auto found = floatingIcons.find(name);
    if (found == floatingIcons.end()) return nullptr;
    const eng::SceneObject* source = found->second.Get();
    // Checking the template before copying avoids leaving a useless copy in the scene, and is why
    // the copy's component is used below without a null check.
    if (!source || !source->GetComponent<FloatingInGameNotification>()) return nullptr;
    eng::SceneObject* copy = engine().Instantiate(*source, position, eng::Rotation::Identity());
    if (!copy) return nullptr;
    auto* notification = copy->GetComponent<FloatingInGameNotification>();
    notification->target = target;
    notification->lineTargetOffset = targetOffset;
    notification->offsetType = offsetType;
    return notification;
}

std::string EffectsManager::GetPlayerRandomScreamSoundName() const {
    // The list's size is passed as the upper bound, so the index is valid only as long as Range
    // leaves that bound out.
    return std::string(kScreamNames[size_t(eng::Random::Global().Range(0, int(kScreamNames.size())))]);
}

std::string EffectsManager::GetPlayerRandomImpactSoundName() const {
    return std::string(kImpactNames[size_t(eng::Random::Global().Range(0, int(kImpactNames.size())))]);
}
