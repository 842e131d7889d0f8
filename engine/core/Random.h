#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace eng {

/// A small, seedable generator (xoshiro128**) whose sequence is the same on every platform.
class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    /// Uniform in [0, 1).
    float Value();
    /// Uniform float in [min, max].
    float Range(float min, float max);
    /// Uniform integer in [min, max) (min when max <= min).
    int Range(int min, int max);
    /// Uniform over the disc of radius 1.
    Vec2 InsideUnitCircle();

    /// The engine-wide generator, seeded from the command line.
    static Random& Global();

private:
    uint32_t s_[4] = {};
};

} // namespace eng
