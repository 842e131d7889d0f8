#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

/// Where a weapon stands between two shots.
enum class WeaponState : int32_t { ready_to_shot = 0, cooldown = 1, reloading = 2, broken = 3 };
/// The kind of ammunition a weapon template asks for; every weapon of the game fires without end.
enum class WeaponAmmoSupplyType : int32_t { infinite = 0, limited = 1 };

template <> struct eng::EnumNames<WeaponState> {
    static constexpr std::array<std::pair<WeaponState, const char*>, 4> entries{{
        {WeaponState::ready_to_shot, "ready_to_shot"},
        {WeaponState::cooldown, "cooldown"},
        {WeaponState::reloading, "reloading"},
        {WeaponState::broken, "broken"},
    }};
};
template <> struct eng::EnumNames<WeaponAmmoSupplyType> {
    static constexpr std::array<std::pair<WeaponAmmoSupplyType, const char*>, 2> entries{{
        {WeaponAmmoSupplyType::infinite, "infinite"},
        {WeaponAmmoSupplyType::limited, "limited"},
    }};
};

/// A weapon's ammunition. The base has none and cannot reload.
class IAmmoSupplyModule {
public:
    virtual ~IAmmoSupplyModule() = default;
    virtual void OnShoot() {}
    virtual void Reload() {}
    virtual bool HasAmmo() const { return false; }
    virtual int GetCurrentAmmoCount() const { return -1; }
    virtual int GetMaxAmmoCount() const { return -1; }
};

/// Ammunition that never runs out.
class InfiniteAmmoSupplyModule : public IAmmoSupplyModule {
public:
    bool HasAmmo() const override { return true; }
    int GetCurrentAmmoCount() const override { return std::numeric_limits<int32_t>::max(); }
    int GetMaxAmmoCount() const override { return std::numeric_limits<int32_t>::max(); }
};

/// A magazine of `maxAmmo` rounds that a reload fills at once.
class LimitedAmmoSupplyModule : public IAmmoSupplyModule {
public:
    int maxAmmo = 0;
    int currentAmmo = 0;

    LimitedAmmoSupplyModule(int _maxAmmo, int _currentAmmo) : maxAmmo(_maxAmmo), currentAmmo(_currentAmmo) {}
    void OnShoot() override { --currentAmmo; }
    void Reload() override { currentAmmo = maxAmmo; }
    bool HasAmmo() const override { return currentAmmo > 0; }
    int GetCurrentAmmoCount() const override { return currentAmmo; }
    int GetMaxAmmoCount() const override { return maxAmmo; }
};

/// The shared part of every firearm: the owner asks to fire once per frame (ShootInput) and the weapon
/// turns those asks into shots at its cadence, spending ammunition when a trigger is accepted. A shot
/// is a ray from the muzzle drawn as a short tracer line. The cadence runs on scaled time, so slow
/// motion slows firing and tracers alike.
class WeaponBase : public eng::Component {
    FLIPFALL_COMPONENT(WeaponBase, eng::Component)
public:
    float fireRate = 0.5f; // s of scaled time after a shot before the next (a period)
    WeaponAmmoSupplyType ammoSupplyType = WeaponAmmoSupplyType::infinite; // stored; the weapons fire without end
    WeaponState _weaponState = WeaponState::ready_to_shot;
    std::unique_ptr<IAmmoSupplyModule> _ammoSupplyModule; // made on first use
    float lastShotTime = 0.0f;                            // s, scaled time of the last shot
    eng::Ref<eng::SpriteRenderer> muzzleFlash;            // shown for a moment when a bullet leaves
    float muzzleFlashTime = 0.05f;                        // s of scaled time it shows

    static void Describe(eng::TypeBuilder<WeaponBase>& t);

    /// The module, an infinite one made on first use when none is set.
    virtual IAmmoSupplyModule& ammoSupplyModule();
    /// Reading it after the cooldown has run out makes the weapon ready.
    WeaponState weaponState();
    void SetWeaponState(WeaponState state) { _weaponState = state; }

    /// The owner wants to fire this frame; true when a shot was triggered.
    virtual bool ShootInput();
    /// The shot itself: the base only starts the cooldown.
    virtual void Shoot();

protected:
    /// Scaled time now, s.
    float Now() const;
    /// Starts the cooldown of a shot: every kind's Shoot does this first.
    void BeginShot();
    /// The muzzle flash of a bullet that leaves the weapon.
    void FlashMuzzle();
    /// The tracer of one or more rays from `origins` to `ends`. It lasts fireRate × `trailTime` × the
    /// length of ray `paceIndex` in s, and every line keeps that pace: shown whole for the first fifth
    /// when `holdWhole` (enemy weapons), then its tail runs up to the hit point until it vanishes. The
    /// lines are left hidden.
    eng::Routine AnimateBulletLines(std::vector<eng::Ref<eng::LineRenderer>> lines, std::vector<eng::Vec3> origins,
                                    std::vector<eng::Vec3> ends, size_t paceIndex, float trailTime,
                                    bool holdWhole);
    /// A ray of the shot: the nearest collider on `mask` within `length` m.
    static bool CastShot(eng::Vec2 origin, eng::Vec2 direction, float length, eng::LayerMask mask,
                         eng::RaycastHit& hit);

private:
    eng::Routine MuzzleFlashRoutine();
    eng::RoutineHandle muzzleFlashRoutine_;
};
