#pragma once

#include "engine/assets/Reflection.h"

#include <array>
#include <limits>
#include <vector>

namespace eng {

/// What a curve does outside the time span of its keys.
enum class WrapMode { Clamp, Loop, PingPong };

template <> struct EnumNames<WrapMode> {
    static constexpr std::array<std::pair<WrapMode, const char*>, 3> entries{
        {{WrapMode::Clamp, "Clamp"}, {WrapMode::Loop, "Loop"}, {WrapMode::PingPong, "PingPong"}}};
};

/// How keys written without tangents get theirs when a curve is read from data.
enum class TangentMode {
    Smooth, // slope through the two neighbours; flat at the first and last key, so loops join smoothly
    Linear, // straight segments between keys
    Flat,   // zero slope at every key (ease in and out)
    Step,   // hold each key's value until the next key
};

template <> struct EnumNames<TangentMode> {
    static constexpr std::array<std::pair<TangentMode, const char*>, 4> entries{
        {{TangentMode::Smooth, "Smooth"},
         {TangentMode::Linear, "Linear"},
         {TangentMode::Flat, "Flat"},
         {TangentMode::Step, "Step"}}};
};

/// One key of a curve. An infinite tangent makes the segment a step that holds the earlier value.
struct Keyframe {
    float time = 0.0f;       // s (or whatever unit the curve's user gives its input)
    float value = 0.0f;      // the curve's value at `time`
    float inTangent = 0.0f;  // slope arriving at the key, value per unit of time
    float outTangent = 0.0f; // slope leaving the key, value per unit of time
};

inline constexpr float kStepTangent = std::numeric_limits<float>::infinity();

/// A keyframed curve evaluated with cubic Hermite segments between its keys.
class Curve {
public:
    std::vector<Keyframe> keys;              // sorted by time
    WrapMode preWrapMode = WrapMode::Clamp;  // before the first key
    WrapMode postWrapMode = WrapMode::Clamp; // after the last key

    Curve() = default;
    explicit Curve(std::vector<Keyframe> k) : keys(std::move(k)) { SortKeys(); }

    /// A straight line from (t0, v0) to (t1, v1), clamped outside.
    static Curve Linear(float t0, float v0, float t1, float v1);
    /// The value `v` from t0 to t1.
    static Curve Constant(float t0, float t1, float v);
    /// From (t0, v0) to (t1, v1) with zero slope at both ends.
    static Curve EaseInOut(float t0, float v0, float t1, float v1);

    /// The value at `t`; 0 for a curve without keys. Allocates nothing.
    float Evaluate(float t) const;

    /// Inserts a key in time order; returns its index.
    size_t AddKey(Keyframe key);
    size_t AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0.0f, 0.0f}); }
    void SortKeys();
    /// Gives every key the tangents of `mode` (see TangentMode).
    void SetTangents(TangentMode mode);

    bool empty() const { return keys.empty(); }
    float startTime() const { return keys.empty() ? 0.0f : keys.front().time; }
    float endTime() const { return keys.empty() ? 0.0f : keys.back().time; }

private:
    float WrapTime(float t) const;
};

/// Reads a curve from its data form: either a list of keys or
/// {"keys": [...], "tangents": "Smooth", "preWrapMode": "Clamp", "postWrapMode": "Loop"}.
/// A key is [time, value], [time, value, inTangent, outTangent] or {"time", "value", "inTangent",
/// "outTangent"}; keys without tangents get those of "tangents" (Smooth by default). A tangent may be
/// "inf" for a step. Errors name `ctx`'s file and field.
bool ReadCurve(const Json& j, Curve& curve, const ReadContext& ctx);

/// Like ReadCurve for the object form, ignoring the listed extra keys (used where a curve shares its
/// object with other settings, such as the binding of a clip curve).
bool ReadCurveObject(const Json& j, Curve& curve, const ReadContext& ctx,
                     std::initializer_list<const char*> extraKeys);

template <> struct Codec<Curve> {
    static bool Read(const Json& j, Curve& v, const ReadContext& ctx) { return ReadCurve(j, v, ctx); }
    static Json Write(const Curve& v, const WriteContext& ctx);
    static std::string Text(const Curve& v);
};

} // namespace eng
