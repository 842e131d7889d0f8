#pragma once

#include "engine/assets/Reflection.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

/// An enemy is alive until its health first reaches zero, then dead for good.
enum class StickmanEnemyState : int32_t { alive = 0, dead = 1 };
/// The firearm an enemy holds; the name of each value names its weapon in the aiming catalogue.
enum class StickmanEnemyWeaponType : int32_t { None = 0, Pistol = 1, Shotgun = 2, Rifle = 3 };

template <> struct eng::EnumNames<StickmanEnemyState> {
    static constexpr std::array<std::pair<StickmanEnemyState, const char*>, 2> entries{{
        {StickmanEnemyState::alive, "alive"},
        {StickmanEnemyState::dead, "dead"},
    }};
};
template <> struct eng::EnumNames<StickmanEnemyWeaponType> {
    static constexpr std::array<std::pair<StickmanEnemyWeaponType, const char*>, 4> entries{{
        {StickmanEnemyWeaponType::None, "None"},
        {StickmanEnemyWeaponType::Pistol, "Pistol"},
        {StickmanEnemyWeaponType::Shotgun, "Shotgun"},
        {StickmanEnemyWeaponType::Rifle, "Rifle"},
    }};
};
