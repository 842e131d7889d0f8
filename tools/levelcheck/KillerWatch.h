#pragma once

#include "engine/core/Math.h"

#include <limits>
#include <map>

namespace eng {
class Engine;
}

/// What a run of a Killer level shows the checker, frame by frame: whether the scene is a Killer level
/// and lets the weapon mode be used, how many of its enemies are down and how close the figure came to
/// the nearest one still standing.
struct KillerWatch {
    bool isKiller = false;      // the scene's controller is a KillerGC
    bool weaponAllowed = false; // the level allows the weapon mode
    int start = 0;              // enemies at the start
    int alive = 0;              // still standing
    /// m, the closest the figure came to each enemy still standing, by the enemy's component.
    std::map<const void*, double> closestTo;

    static constexpr double kPerEnemy = 100.0; // progress of one enemy down, in metres of approach

    /// After each frame, with the figure's "spine0" at `figure`.
    void Step(const eng::Engine& engine, eng::Vec2 figure);
    /// m, the closest the figure came to any enemy still standing (infinite when none stands).
    double Closest() const;
    /// Higher is better: every enemy down counts for more than any approach to one still standing.
    double Progress() const { return kPerEnemy * (start - alive) - Closest(); }
};
