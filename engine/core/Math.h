/*
 * Supplies the value types and helpers for a planar world: vectors, colours, interpolation, a
 * damped spring and angles. Angles are passed and stored in degrees and become radians only around
 * the trigonometric calls. Rotation is built on the free functions above it: Rotate turns vectors,
 * Cross and Dot measure the angle between directions, and the wrapping functions bring angles into
 * range. Nothing here keeps hidden state; SmoothDamp's lives in the caller's velocity variable.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace eng {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Exact, component by component, unlike Rotation's comparison, which allows a tolerance.
    constexpr bool operator==(const Vec2&) const = default;

    float Length() const { return std::sqrt(x * x + y * y); }
    constexpr float SqrLength() const { return x * x + y * y; }
    Vec2 Normalized() const {
        const float l = Length();
        // A vector too short to divide by safely gives zero, so callers cannot assume a result of
        // length one.
        return l > 1e-9f ? Vec2{x / l, y / l} : Vec2{};
    }
};

constexpr Vec2 operator*(float s, Vec2 v) { return {v.x * s, v.y * s}; }
constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
// Positive when `b` lies counter-clockwise of `a`: (1, 0) and (0, 1) give 1, swapped they give -1.
constexpr float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

/// Rotates `v` counter-clockwise by `degrees`.
inline Vec2 Rotate(Vec2 v, float degrees) {
    const float r = degrees * kDeg2Rad;
    const float c = std::cos(r), s = std::sin(r);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vec2 passed where a Vec3 is expected converts silently with z = 0.
    constexpr Vec3(Vec2 v, float z_ = 0.0f) : x(v.x), y(v.y), z(z_) {}

    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr bool operator==(const Vec3&) const = default;

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    /// Component-wise product.
    constexpr Vec3 Scaled(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

// Defaults to opaque white; channels are not clamped.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr bool operator==(const Color&) const = default;
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
};

// In all the Lerp overloads `t` is not clamped: values outside 0 to 1 extrapolate. Use Clamp01
// first where that matters.
inline Color Lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

/// Moves `current` towards `target` like a critically damped spring that takes about `smoothTime`
/// seconds, over a step of `dt` seconds, never overshooting. `velocity` (units per second) carries
/// the spring's state from one call to the next. A step without time moves nothing.
inline float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    if (dt <= 0.0f) return current;
    // Keeps the division below away from zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x) and stays between 0 and 1 for positive x, so a long step cannot make
    // the spring blow up. With smoothTime 0.5 and dt 0.25, omega is 4, x is 1 and decay is about
    // 0.368.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    // Must be worked out before velocity is overwritten. Going from 0 to 10 at rest with the
    // numbers above, change and temp are both -10, velocity becomes about 14.7 and the result
    // about 2.63.
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // True when a rising value has passed the target, or a falling one has reached or passed it.
    // Velocity is cleared too, or the next call would carry on beyond the target.
    if ((target - current > 0.0f) == (result > target)) {
        result = target; // arrived: the spring stops
        velocity = 0.0f;
    }
    return result;
}

/// Wraps an angle in degrees into [0, 360).
inline float WrapAngle360(float degrees) {
    // fmod keeps the sign of its input: -30 stays -30 here and becomes 330 below.
    float a = std::fmod(degrees, 360.0f);
    if (a < 0.0f) a += 360.0f;
    // A tiny negative angle such as -0.000001 rounds to exactly 360 when 360 is added, which would
    // fall outside the half-open range.
    return a >= 360.0f ? 0.0f : a;
}

/// Wraps an angle in degrees into (-180, 180].
inline float WrapAngle180(float degrees) {
    float a = WrapAngle360(degrees);
    // 270 becomes -90 while 180 stays. DeltaAngle(350, 10) starts from -340, wraps to 20 and so
    // takes the short way round.
    return a > 180.0f ? a - 360.0f : a;
}

/// Shortest signed difference `to - from` in degrees, in (-180, 180].
inline float DeltaAngle(float from, float to) { return WrapAngle180(to - from); }

/// A rotation about z. The world is planar, so every orientation is one angle.
struct Rotation {
    // Not wrapped: combining 350 and 20 stores 370, and EulerZ reports 10.
    float degrees = 0.0f;

    constexpr Rotation() = default;
    constexpr explicit Rotation(float deg) : degrees(deg) {}

    static constexpr Rotation Identity() { return Rotation{}; }
    static constexpr Rotation Euler(float zDegrees) { return Rotation{zDegrees}; }
    /// The rotation that turns direction `from` onto direction `to`.
    static Rotation FromToRotation(Vec2 from, Vec2 to) {
        // The lengths scale both arguments alike, so neither direction needs normalising. From (1,
        // 0) to (0, 1), cross is 1 and dot is 0, giving 90.
        return Rotation{std::atan2(Cross(from, to), Dot(from, to)) * kRad2Deg};
    }

    /// Combination: first `o`, then this.
    constexpr Rotation operator*(Rotation o) const { return Rotation{degrees + o.degrees}; }
    Vec2 operator*(Vec2 v) const { return Rotate(v, degrees); }
    // The axis of rotation is z, so z passes through unchanged.
    Vec3 operator*(Vec3 v) const { return Vec3{Rotate(v.xy(), degrees), v.z}; }
    constexpr Rotation Inverse() const { return Rotation{-degrees}; }
    /// The z Euler angle in [0, 360).
    float EulerZ() const { return WrapAngle360(degrees); }
    // Compares the shortest difference, so 0 and 360 are equal. Because of the tolerance, two
    // rotations can each equal a third without equalling one another.
    bool operator==(const Rotation& o) const { return std::abs(DeltaAngle(degrees, o.degrees)) < 1e-4f; }
};

} // namespace eng
