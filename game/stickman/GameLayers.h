#pragma once

#include <string_view>

/// The game's layers, named once: scenes and templates give objects these numbers, and layer masks in
/// data may use the names.
struct GameLayers {
    static constexpr int defaultLayer = 0;
    static constexpr int ground = 8;      // floors, walls, platforms: what figures stand on
    static constexpr int playerLimbs = 9; // the player's ragdoll
    static constexpr int enemyLimbs = 10; // enemy ragdolls
    static constexpr int grabbable = 11;  // what a limb may hold on to
    static constexpr int triggers = 12;   // zones and sensors
    static constexpr int props = 13;      // loose boxes and debris
    static constexpr int water = 14;      // water volumes
    static constexpr int hazards = 15;    // saws, blades, barrels, pistons: what hurts or throws a figure
    static constexpr int weapons = 16;    // the enemies' firearms, loose in their hands

    /// Gives eng::Layers the names; done at start-up, before any data is read.
    static void Register();
};
