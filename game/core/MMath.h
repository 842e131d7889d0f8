#pragma once

/// A few numeric helpers for animation and interface code.
struct MMath {
    /// Elastic ease-out: exactly 0 at x = 0 and 1 at x = 1, overshooting 1 in between.
    static float easeOutElastic(float x);

    /// Cuts `value` down to a multiple of `acc` towards zero (the remainder keeps the sign of
    /// `value`), then adds `acc` when `upOrDown` is true.
    static float RoundToAccuracy(float value, float acc, bool upOrDown);
    /// The same with the integer remainder; `acc` must not be 0.
    static int RoundToAccuracy(int value, int acc, bool upOrDown);

    /// Logs "v{v} min{min} max{max}", then wraps `v` into [min, max] by one period (max - min + 1) if
    /// it lies outside; values more than one period out stay outside.
    static int Loop(int v, int min, int max);

    /// Nearest integer, halves to the even one (2.5 gives 2, 3.5 gives 4).
    static int RoundHalfToEven(float value);
};
