/*
 * Stateless numeric helpers that do not call one another: an easing curve, rounding to a step, a
 * wrap by one period and half-to-even rounding.
 */
#include "game/core/MMath.h"

#include "engine/core/Log.h"

#include <cassert>
#include <cmath>
#include <numbers>
#include <string>

float MMath::easeOutElastic(float x) {
    constexpr float c4 = 2.0f * std::numbers::pi_v<float> / 3.0f;
    if (x == 0.0f) return 0.0f;
    // The curve itself ends near 1.0005 here, so the exact end needs its own return.
    if (x == 1.0f) return 1.0f;
    return std::pow(2.0f, -10.0f * x) * std::sin((x * 10.0f - 0.75f) * c4) + 1.0f;
}

float MMath::RoundToAccuracy(float value, float acc, bool upOrDown) {
    const float down = value - std::fmod(value, acc);
    return upOrDown ? down + acc : down;
}

int MMath::RoundToAccuracy(int value, int acc, bool upOrDown) {
    assert(acc != 0 && "RoundToAccuracy needs a non-zero accuracy");
    const int down = value - value % acc;
    // An exact multiple still moves up a step: 10 with `acc` 5 gives 15.
    return upOrDown ? down + acc : down;
}

int MMath::Loop(int v, int min, int max) {
    eng::Log::Info("v" + std::to_string(v) + " min" + std::to_string(min) + " max" + std::to_string(max));
    // Both ends belong to the range: for 0 to 4 the period is 5, so 5 becomes 0 and -1 becomes 4.
    const int period = max - min + 1;
    if (v > max) return v - period;
    if (v < min) return v + period;
    return v;
}

int MMath::RoundHalfToEven(float value) {
    const float below = std::floor(value);
    const float rest = value - below;
    if (rest > 0.5f) return int(below) + 1;
    if (rest < 0.5f) return int(below);
    // For -2.5 `below` is -3, which is odd, so the result is -2.
    return std::fmod(below, 2.0f) == 0.0f ? int(below) : int(below) + 1;
}
