/*
 * Computes easing curves as pure functions of their arguments. Most families define one form and
 * mirror it: out is 1 - in(1 - t), and InOutFrom joins two half-size copies. Elastic and bounce
 * start from the out form instead, and the sine curves are written out directly. The
 * MEase::Elastic functions work in time and value units and share the three helpers below. Nothing
 * clamps t, so callers must keep it in range.
 */
#include "game/core/MEase.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kBackOvershoot = 1.70158f; // 10 % overshoot of the back curves

/// The in-out form of a curve built from its in form: the in half first, the mirrored half after.
template <class In> float InOutFrom(float t, In in) {
    // With InQuad, t = 0.25 gives in(0.5) / 2 = 0.125 and t = 0.75 gives 1 - in(0.5) / 2 = 0.875.
    // The halves meet at 0.5 because in(1) is 1.
    return t < 0.5f ? in(2.0f * t) / 2.0f : 1.0f - in(2.0f - 2.0f * t) / 2.0f;
}

/// Amplitude and phase shift of the parametric elastic curves.
struct ElasticShape {
    float amplitude;
    float shift;
};

// The shift is chosen so that amplitude * sin(shift * 2 pi / p) equals c, which makes the wave
// meet its end values. An amplitude below |c| cannot do that, and asin would give NaN, so c and a
// quarter period are used. For a = 2, c = 1, asin(0.5) is pi / 6 and the shift is p / 12.
ElasticShape ShapeOf(float c, float a, float p) {
    if (a < std::abs(c)) return {c, p / 4.0f};
    return {a, p / kTwoPi * std::asin(c / a)};
}

float ElasticIn(float t, float b, float c, float d, float p, ElasticShape s) {
    // The formula leaves a residue of up to amplitude / 1024 here, so the start is returned
    // exactly. From here t changes meaning: elapsed time, then fraction of d, then that fraction
    // minus 1.
    if (t == 0.0f) return b;
    t /= d;
    if (t == 1.0f) return b + c;
    t -= 1.0f;
    return -(s.amplitude * std::pow(2.0f, 10.0f * t) * std::sin((t * d - s.shift) * kTwoPi / p)) + b;
}

float ElasticOut(float t, float b, float c, float d, float p, ElasticShape s) {
    if (t == 0.0f) return b;
    t /= d;
    if (t == 1.0f) return b + c;
    return s.amplitude * std::pow(2.0f, -10.0f * t) * std::sin((t * d - s.shift) * kTwoPi / p) + c + b;
}

/// The first half swings in towards the middle, the second half swings out of it.
float ElasticInOut(float t, float b, float c, float d, float p, ElasticShape s) {
    if (t == 0.0f) return b;
    // Dividing by half the duration makes t run from 0 to 2, with the middle at 1; after the
    // subtraction below, a negative t means the first half.
    t /= d / 2.0f;
    if (t == 2.0f) return b + c;
    t -= 1.0f;
    const float wave = std::sin((t * d - s.shift) * kTwoPi / p);
    if (t < 0.0f) return -0.5f * s.amplitude * std::pow(2.0f, 10.0f * t) * wave + b;
    // At the middle, wave * amplitude is -c, so both branches give b + c / 2 and the halves join
    // without a jump.
    return 0.5f * s.amplitude * std::pow(2.0f, -10.0f * t) * wave + c + b;
}

} // namespace

float MEase::Linear(float t) {
    return t;
}

float MEase::InQuad(float t) {
    return t * t;
}
float MEase::OutQuad(float t) {
    return 1.0f - InQuad(1.0f - t);
}
float MEase::InOutQuad(float t) {
    return InOutFrom(t, InQuad);
}

float MEase::InCubic(float t) {
    return t * t * t;
}
float MEase::OutCubic(float t) {
    return 1.0f - InCubic(1.0f - t);
}
float MEase::InOutCubic(float t) {
    return InOutFrom(t, InCubic);
}

float MEase::InQuart(float t) {
    return t * t * t * t;
}
float MEase::OutQuart(float t) {
    return 1.0f - InQuart(1.0f - t);
}
float MEase::InOutQuart(float t) {
    return InOutFrom(t, InQuart);
}

float MEase::InQuint(float t) {
    return t * t * t * t * t;
}
float MEase::OutQuint(float t) {
    return 1.0f - InQuint(1.0f - t);
}
float MEase::InOutQuint(float t) {
    return InOutFrom(t, InQuint);
}

float MEase::InSine(float t) {
    return 1.0f - std::cos(t * kPi / 2.0f);
}
float MEase::OutSine(float t) {
    return std::sin(t * kPi / 2.0f);
}
float MEase::InOutSine(float t) {
    return -(std::cos(kPi * t) - 1.0f) / 2.0f;
}

float MEase::InExpo(float t) {
    return std::pow(2.0f, 10.0f * (t - 1.0f));
}
float MEase::OutExpo(float t) {
    // Starts at exactly 0 but ends at 1 - 1/1024, about 0.999, since InExpo(0) is not 0; a caller
    // that needs exactly 1 must set it at the end.
    return 1.0f - InExpo(1.0f - t);
}
float MEase::InOutExpo(float t) {
    return InOutFrom(t, InExpo);
}

float MEase::InCirc(float t) {
    // For t above 1 the root's argument is negative and the result is NaN, so a slight overrun of
    // t matters here.
    return 1.0f - std::sqrt(1.0f - t * t);
}
float MEase::OutCirc(float t) {
    return 1.0f - InCirc(1.0f - t);
}
float MEase::InOutCirc(float t) {
    return InOutFrom(t, InCirc);
}

float MEase::InElastic(float t) {
    return 1.0f - OutElastic(1.0f - t);
}
float MEase::OutElastic(float t) {
    // 0.075 is a quarter of the 0.3 period, so at t = 0 the sine is -1 and the curve starts at 0.
    return std::pow(2.0f, -10.0f * t) * std::sin((t - 0.075f) * kTwoPi / 0.3f) + 1.0f;
}
float MEase::InOutElastic(float t) {
    return InOutFrom(t, InElastic);
}

float MEase::InBack(float t) {
    // Negative until t reaches 1.70158 / 2.70158, about 0.63, and then climbs to 1.
    return t * t * ((kBackOvershoot + 1.0f) * t - kBackOvershoot);
}
float MEase::OutBack(float t) {
    return 1.0f - InBack(1.0f - t);
}
float MEase::InOutBack(float t) {
    return InOutFrom(t, InBack);
}

float MEase::InBounce(float t) {
    return 1.0f - OutBounce(1.0f - t);
}
float MEase::OutBounce(float t) {
    // Four parabolas of falling height: 1, 1/4, 1/16 and 1/64 of the first drop.
    constexpr float k = 7.5625f;
    if (t < 1.0f / 2.75f) return k * t * t;
    if (t < 2.0f / 2.75f) {
        // Centres the parabola on its low point, 1.5 / 2.75. There the value is 0.75, and at both
        // ends of the interval u is about 0.1818 in size, so k * u * u adds 0.25 and the curve
        // touches 1. The later pieces work the same way.
        const float u = t - 0.54545456f;
        return k * u * u + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        const float u = t - 0.8181818f;
        return k * u * u + 0.9375f;
    }
    const float u = t - 0.95454544f;
    return k * u * u + 0.984375f;
}
float MEase::InOutBounce(float t) {
    return InOutFrom(t, InBounce);
}

float MEase::Elastic::In(float t, float b, float c, float d) {
    const float p = d * 0.3f;
    return ElasticIn(t, b, c, d, p, {c, p / 4.0f});
}

float MEase::Elastic::In(float t, float b, float c, float d, float a, float p) {
    // For a nonzero c, passing a = 0 selects the same amplitude and quarter-period shift as the
    // short form, but with the caller's period.
    return ElasticIn(t, b, c, d, p, ShapeOf(c, a, p));
}

float MEase::Elastic::Out(float t, float b, float c, float d) {
    const float p = d * 0.3f;
    return ElasticOut(t, b, c, d, p, {c, p / 4.0f});
}

float MEase::Elastic::Out(float t, float b, float c, float d, float a, float p) {
    return ElasticOut(t, b, c, d, p, ShapeOf(c, a, p));
}

float MEase::Elastic::InOut(float t, float b, float c, float d) {
    const float p = d * 0.45f;
    return ElasticInOut(t, b, c, d, p, {c, p / 4.0f});
}

float MEase::Elastic::InOut(float t, float b, float c, float d, float a, float p) {
    return ElasticInOut(t, b, c, d, p, ShapeOf(c, a, p));
}
