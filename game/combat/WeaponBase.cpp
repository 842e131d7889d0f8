/*
 * Turns repeated requests to fire into shots at a fixed cadence and draws their muzzle flash and
 * tracers. ShootInput runs the state machine: a ready weapon with ammunition spends a round and
 * calls the virtual Shoot, whose BeginShot starts the cooldown, while an empty one reloads. No
 * timer ends the cooldown; it is compared with the scaled clock when the state is next asked for.
 * The flash and the tracers are routines that run on across frames after the shot.
 */
#include "game/combat/WeaponBase.h"

#include "engine/core/Engine.h"

#include <algorithm>

FLIPFALL_REGISTER_COMPONENT(WeaponBase);

void WeaponBase::Describe(eng::TypeBuilder<WeaponBase>& t) {
    t.Field("fireRate", &WeaponBase::fireRate)
        .Field("ammoSupplyType", &WeaponBase::ammoSupplyType)
        .Field("weaponState", &WeaponBase::_weaponState)
        .Field("lastShotTime", &WeaponBase::lastShotTime)
        .Field("muzzleFlash", &WeaponBase::muzzleFlash)
        .Field("muzzleFlashTime", &WeaponBase::muzzleFlashTime);
}

IAmmoSupplyModule& WeaponBase::ammoSupplyModule() {
    if (!_ammoSupplyModule) _ammoSupplyModule = std::make_unique<InfiniteAmmoSupplyModule>();
    return *_ammoSupplyModule;
}

float WeaponBase::Now() const { return float(engine().time().time()); }

WeaponState WeaponBase::weaponState() {
    if (_weaponState == WeaponState::cooldown && Now() > lastShotTime + fireRate)
        _weaponState = WeaponState::ready_to_shot;
    return _weaponState;
}

bool WeaponBase::ShootInput() {
    // Checked before the switch, so the request that finds the cooldown over can fire at once.
    // With fireRate 0.5 and a shot at 10.0, a request at exactly 10.5 is still refused and the
    // next later one fires.
    if (_weaponState == WeaponState::cooldown && Now() > lastShotTime + fireRate)
        _weaponState = WeaponState::ready_to_shot;
    switch (_weaponState) {
    case WeaponState::ready_to_shot: {
        IAmmoSupplyModule& ammo = ammoSupplyModule();
        if (ammo.HasAmmo()) {
            ammo.OnShoot();
            Shoot();
            return true;
        }
        // An empty weapon needs three requests to fire again, even if the reload fills it at once:
        // this one reloads, the next finds ammunition and makes it ready, the third shoots.
        ammo.Reload();
        _weaponState = WeaponState::reloading;
        return false;
    }
    case WeaponState::reloading:
        if (ammoSupplyModule().HasAmmo()) _weaponState = WeaponState::ready_to_shot;
        return false;
    case WeaponState::cooldown:
    case WeaponState::broken:
        return false;
    }
    return false;
}

void WeaponBase::BeginShot() {
    _weaponState = WeaponState::cooldown;
    lastShotTime = Now();
}

void WeaponBase::Shoot() { BeginShot(); }

void WeaponBase::FlashMuzzle() {
    if (!muzzleFlash) return;
    // Ends a flash still running, whose timer would otherwise hide the new one too early.
    StopRoutine(muzzleFlashRoutine_);
    muzzleFlashRoutine_ = StartRoutine(MuzzleFlashRoutine());
}

eng::Routine WeaponBase::MuzzleFlashRoutine() {
    eng::SpriteRenderer* flash = muzzleFlash.Get();
    if (!flash) co_return;
    flash->SetEnabled(true);
    co_await eng::WaitSeconds{muzzleFlashTime};
    // Fetched again because the sprite may have been destroyed during the wait.
    if (eng::SpriteRenderer* still = muzzleFlash.Get()) still->SetEnabled(false);
}

bool WeaponBase::CastShot(eng::Vec2 origin, eng::Vec2 direction, float length, eng::LayerMask mask,
                          eng::RaycastHit& hit) {
    return eng::Physics::Raycast(origin, direction, length, mask, hit, eng::QueryTriggers::Ignore);
}

// The lists are taken by value so that the routine owns them across its waits.
eng::Routine WeaponBase::AnimateBulletLines(std::vector<eng::Ref<eng::LineRenderer>> lines,
                                            std::vector<eng::Vec3> origins, std::vector<eng::Vec3> ends,
                                            size_t paceIndex, float trailTime, bool holdWhole) {
    constexpr float startDelay = 0.2f; // share of the tracer's time it shows whole
    const size_t n = std::min({lines.size(), origins.size(), ends.size()});
    if (n == 0) co_return;
    paceIndex = std::min(paceIndex, n - 1);
    for (size_t i = 0; i < n; ++i) {
        if (eng::LineRenderer* line = lines[i].Get()) {
            line->SetEnabled(true);
            line->SetPosition(0, origins[i]);
            line->SetPosition(1, ends[i]);
        }
    }
    // The time a tracer lasts grows with the weapon's period and the shot's length.
    const float total = fireRate * trailTime * (ends[paceIndex] - origins[paceIndex]).Length();
    if (holdWhole) co_await eng::WaitSeconds{total * startDelay};
    // t starts at 0.2 whether or not the line was held. For a total of 0.5 s the hold takes 0.1 s
    // and the shrinking 0.4 s; at t = 0.6 the share is 0.5 and each tail is halfway to its end.
    for (float t = startDelay; t < 1.0f;) {
        const float share = eng::Clamp01((t - startDelay) / (1.0f - startDelay));
        for (size_t i = 0; i < n; ++i)
            if (eng::LineRenderer* line = lines[i].Get())
                line->SetPosition(0, origins[i] + (ends[i] - origins[i]) * share);
        // A total of zero, as for a ray without length, ends the loop after one frame instead of
        // dividing by zero.
        t = total > 0.0f ? t + engine().time().deltaTime() / total : 1.0f;
        co_await eng::NextFrame{};
    }
    for (size_t i = 0; i < n; ++i)
        if (eng::LineRenderer* line = lines[i].Get()) line->SetEnabled(false);
}
