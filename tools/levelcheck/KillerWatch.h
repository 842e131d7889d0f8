#pragma once

#include "engine/core/Math.h"

#include <limits>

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
    double closest = std::numeric_limits<double>::infinity(); // m from the figure to a standing enemy

    static constexpr double kPerEnemy = 100.0; // progress of one enemy down, in metres of approach

    /// After each frame, with the figure's "spine0" at `figure`.
    void Step(const eng::Engine& engine, eng::Vec2 figure);
    /// Higher is better: every enemy down counts for more than any approach.
    double Progress() const { return kPerEnemy * (start - alive) - closest; }
};
