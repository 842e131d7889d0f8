#pragma once

/// Easing curves after Robert Penner's equations. The normalized forms take t from 0 to 1 and return
/// 0 at t = 0 and 1 at t = 1, unless the curve overshoots (back, elastic).
struct MEase {
    static float Linear(float t);

    static float InQuad(float t);
    static float OutQuad(float t);
    static float InOutQuad(float t);

    static float InCubic(float t);
    static float OutCubic(float t);
    static float InOutCubic(float t);

    static float InQuart(float t);
    static float OutQuart(float t);
    static float InOutQuart(float t);

    static float InQuint(float t);
    static float OutQuint(float t);
    static float InOutQuint(float t);

    static float InSine(float t);
    static float OutSine(float t);
    static float InOutSine(float t);

    /// 2^(10 (t - 1)): about 0.001 at t = 0, not exactly 0.
    static float InExpo(float t);
    static float OutExpo(float t);
    static float InOutExpo(float t);

    static float InCirc(float t);
    static float OutCirc(float t);
    static float InOutCirc(float t);

    static float InElastic(float t);
    static float OutElastic(float t);
    static float InOutElastic(float t);

    /// Dips to about -0.1 before rising to 1.
    static float InBack(float t);
    static float OutBack(float t);
    static float InOutBack(float t);

    static float InBounce(float t);
    static float OutBounce(float t);
    static float InOutBounce(float t);

    /// The parametric elastic curves: t elapsed time, b start value, c change, d duration (t and d in
    /// the same unit); a amplitude, p period (in the unit of t). Each returns b at t = 0 and b + c at
    /// the end.
    struct Elastic {
        /// Period 0.3 d, amplitude c.
        static float In(float t, float b, float c, float d);
        static float In(float t, float b, float c, float d, float a, float p);
        /// Period 0.3 d, amplitude c.
        static float Out(float t, float b, float c, float d);
        static float Out(float t, float b, float c, float d, float a, float p);
        /// Period 0.45 d, amplitude c.
        static float InOut(float t, float b, float c, float d);
        static float InOut(float t, float b, float c, float d, float a, float p);
    };
};
