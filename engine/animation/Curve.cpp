/*
 * Evaluates keyframed curves and converts them from and to JSON. Between two keys the value
 * follows a cubic Hermite segment shaped by the tangents, an infinite tangent holds the left key's
 * value, and times outside the keys are first brought back by the wrap mode. Evaluate and AddKey
 * use binary search, so the keys must stay sorted by time. Reading goes from ReadCurve or
 * ReadCurveObject through ReadKeys to the single keys, fills in tangents the data left out, and
 * changes the caller's curve only on success.
 */
#include "engine/animation/Curve.h"

#include "engine/animation/AnimationData.h"

#include <algorithm>
#include <cmath>

namespace eng {

// With both tangents equal to the slope, the Hermite segment becomes a straight line: (0, 1) to
// (2, 5) gives slope 2. Equal times get slope 0 to avoid a division by zero.
Curve Curve::Linear(float t0, float v0, float t1, float v1) {
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::Constant(float t0, float t1, float v) {
    return Curve({{t0, v, 0.0f, 0.0f}, {t1, v, 0.0f, 0.0f}});
}

Curve Curve::EaseInOut(float t0, float v0, float t1, float v1) {
    return Curve({{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}});
}

// The sort is stable because keys may share a time to make a jump, and their order decides which
// value comes before it and which after.
void Curve::SortKeys() {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

// Needs sorted keys. The new key goes after those of equal time: adding time 1 to times 0, 1, 1, 2
// returns index 3. Indexes from there on shift up by one.
size_t Curve::AddKey(Keyframe key) {
    const auto it = std::upper_bound(keys.begin(), keys.end(), key.time,
                                     [](float t, const Keyframe& k) { return t < k.time; });
    const auto inserted = keys.insert(it, key);
    return size_t(inserted - keys.begin());
}

// Overwrites the tangents of every key; ReadKeys therefore runs it on a copy when some were given.
void Curve::SetTangents(TangentMode mode) {
    const size_t n = keys.size();
    for (size_t i = 0; i < n; ++i) {
        Keyframe& k = keys[i];
        const Keyframe* prev = i > 0 ? &keys[i - 1] : nullptr;
        const Keyframe* next = i + 1 < n ? &keys[i + 1] : nullptr;
        auto slope = [](const Keyframe& a, const Keyframe& b) {
            return b.time > a.time ? (b.value - a.value) / (b.time - a.time) : 0.0f;
        };
        switch (mode) {
        case TangentMode::Smooth: {
            // The slope runs from the previous key to the next, past the key's own value:
            // neighbours (0, 0) and (2, 4) give 2. The first and last keys have only one neighbour
            // and get 0.
            const float s = prev && next && next->time > prev->time
                                ? (next->value - prev->value) / (next->time - prev->time)
                                : 0.0f;
            k.inTangent = k.outTangent = s;
            break;
        }
        case TangentMode::Linear:
            // An end key has a neighbour on one side only and uses that slope for both tangents; a
            // single key gets 0.
            k.inTangent = prev ? slope(*prev, k) : (next ? slope(k, *next) : 0.0f);
            k.outTangent = next ? slope(k, *next) : k.inTangent;
            break;
        case TangentMode::Flat:
            k.inTangent = k.outTangent = 0.0f;
            break;
        case TangentMode::Step:
            k.inTangent = kStepTangent;
            k.outTangent = kStepTangent;
            break;
        }
    }
}

float Curve::WrapTime(float t) const {
    const float t0 = keys.front().time;
    const float t1 = keys.back().time;
    const float length = t1 - t0;
    const WrapMode mode = t < t0 ? preWrapMode : postWrapMode;
    // Keys that all share one time leave a length of 0, for which fmod would give NaN, so they are
    // clamped whatever the mode.
    if (length <= 0.0f || mode == WrapMode::Clamp) return std::clamp(t, t0, t1);
    if (mode == WrapMode::Loop) {
        // fmod keeps the sign of its first argument, so times before t0 need one length added.
        // With keys from 1 to 3, t = 0.5 gives -0.5, then 1.5, and returns 2.5.
        float u = std::fmod(t - t0, length);
        if (u < 0.0f) u += length;
        return t0 + u;
    }
    // The remaining mode runs forth and back, so its period is twice the length and the second
    // half is mirrored. With keys from 0 to 2, t = 3 gives u = 3 and returns 1.
    float u = std::fmod(t - t0, 2.0f * length);
    if (u < 0.0f) u += 2.0f * length;
    return t0 + (u > length ? 2.0f * length - u : u);
}

float Curve::Evaluate(float t) const {
    if (keys.empty()) return 0.0f;
    if (keys.size() == 1) return keys.front().value;
    if (t < keys.front().time || t > keys.back().time) t = WrapTime(t);
    // The segment [k0, k1] with k0.time <= t < k1.time; the last key itself ends the final segment.
    const auto it = std::upper_bound(keys.begin(), keys.end(), t,
                                     [](float time, const Keyframe& k) { return time < k.time; });
    // Reached when t is exactly the last key's time, which is not wrapped: a looping curve still
    // gives its last value there.
    if (it == keys.end()) return keys.back().value;
    if (it == keys.begin()) return keys.front().value;
    const Keyframe& k0 = *(it - 1);
    const Keyframe& k1 = *it;
    // Has to come before the Hermite sum, where an infinite tangent would yield infinity or NaN.
    // One infinite tangent on either side of the segment is enough.
    if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;
    // Cannot be 0 with sorted keys, since the search found k0.time <= t < k1.time.
    const float dt = k1.time - k0.time;
    const float s = (t - k0.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // Tangents are slopes per unit of time, so they are scaled by dt to fit s, which runs from 0
    // to 1. For Linear(0, 1, 2, 5) at t = 0.5, s is 0.25 and the terms 0.84375 + 0.5625 + 0.78125
    // - 0.1875 add up to 2.
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

// ---------------------------------------------------------------------------------------------
// Data form.

namespace {

using animation_data::At;
constexpr auto ReadFinite = animation_data::ReadFiniteNumber;

/// A number, or "inf" / "-inf" for step tangents.
bool Tangent(const Json& j, float& v) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s == "inf" || s == "-inf") {
            v = s == "inf" ? kStepTangent : -kStepTangent;
            return true;
        }
    }
    // Reports nothing itself, so ReadPlainKey can try a value without a context and leave the
    // message to ReadTangent.
    return animation_data::FiniteNumber(j, v);
}

bool ReadTangent(const Json& j, float& v, const ReadContext& ctx) {
    if (Tangent(j, v)) return true;
    if (j.is_number()) return Codec<float>::Read(j, v, ctx);
    ctx.Error("expected a tangent (a number, \"inf\" or \"-inf\")");
    return false;
}

/// A key given as a plain list ([time, value] or [time, value, inTangent, outTangent]) that holds
/// nothing wrong, read without naming where it sits: nearly every key is one, and naming its place costs
/// more than reading it. False for anything else, which ReadKey reads and reports on.
bool ReadPlainKey(const Json& j, Keyframe& k, bool& hasTangents) {
    if (!j.is_array() || (j.size() != 2 && j.size() != 4)) return false;
    if (!animation_data::FiniteNumber(j[0], k.time) || !animation_data::FiniteNumber(j[1], k.value))
        return false;
    hasTangents = j.size() == 4;
    return !hasTangents || (Tangent(j[2], k.inTangent) && Tangent(j[3], k.outTangent));
}

/// One key; `hasTangents` tells whether the data gave them.
bool ReadKey(const Json& j, Keyframe& k, bool& hasTangents, const ReadContext& ctx) {
    // ReadPlainKey may have set this to true before it failed on a tangent.
    hasTangents = false;
    if (j.is_array()) {
        if (j.size() != 2 && j.size() != 4) {
            ctx.Error("expected a key [time, value] or [time, value, inTangent, outTangent]");
            return false;
        }
        bool ok = ReadFinite(j[0], k.time, At(ctx, "time"));
        ok = ReadFinite(j[1], k.value, At(ctx, "value")) && ok;
        if (j.size() == 4) {
            hasTangents = true;
            ok = ReadTangent(j[2], k.inTangent, At(ctx, "inTangent")) && ok;
            ok = ReadTangent(j[3], k.outTangent, At(ctx, "outTangent")) && ok;
        }
        return ok;
    }
    if (!j.is_object()) {
        ctx.Error("expected a key, got " + std::string(j.type_name()));
        return false;
    }
    bool ok = true;
    bool hasIn = false, hasOut = false, hasTime = false, hasValue = false;
    for (const auto& [key, value] : j.items()) {
        if (key == "time") {
            hasTime = true;
            ok = ReadFinite(value, k.time, At(ctx, key)) && ok;
        } else if (key == "value") {
            hasValue = true;
            ok = ReadFinite(value, k.value, At(ctx, key)) && ok;
        } else if (key == "inTangent") {
            hasIn = true;
            ok = ReadTangent(value, k.inTangent, At(ctx, key)) && ok;
        } else if (key == "outTangent") {
            hasOut = true;
            ok = ReadTangent(value, k.outTangent, At(ctx, key)) && ok;
        } else {
            At(ctx, key).Error("unknown field");
            ok = false;
        }
    }
    if (!hasTime || !hasValue) {
        ctx.Error("a key needs \"time\" and \"value\"");
        ok = false;
    }
    // ReadKeys keeps one flag per key and replaces both tangents or none, so a single one given
    // could not be honoured.
    if (hasIn != hasOut) {
        ctx.Error("give both \"inTangent\" and \"outTangent\" or neither");
        ok = false;
    }
    hasTangents = hasIn && hasOut;
    return ok;
}

bool ReadKeys(const Json& j, Curve& curve, TangentMode mode, const ReadContext& ctx) {
    if (!j.is_array()) {
        ctx.Error("expected a list of keys, got " + std::string(j.type_name()));
        return false;
    }
    if (j.empty()) {
        ctx.Error("a curve needs at least one key");
        return false;
    }
    std::vector<Keyframe> keys(j.size());
    std::vector<bool> given(j.size());
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
        bool hasTangents = false;
        if (!ReadPlainKey(j[i], keys[i], hasTangents))
            ok = ReadKey(j[i], keys[i], hasTangents, At(ctx, "[" + std::to_string(i) + "]")) && ok;
        given[i] = hasTangents;
    }
    // Equal times pass, as they make a jump. The loop does not run when a key failed to read,
    // since its time may not be set.
    for (size_t i = 1; i < keys.size() && ok; ++i)
        if (keys[i].time < keys[i - 1].time) {
            At(ctx, "[" + std::to_string(i) + "]").Error("key times must not decrease");
            ok = false;
        }
    if (!ok) return false;
    // Automatic tangents are worked out on a copy from the times and values of all keys, then
    // taken over only where the data gave none, so given tangents survive.
    Curve automatic(keys);
    automatic.SetTangents(mode);
    for (size_t i = 0; i < keys.size(); ++i)
        if (!given[i]) {
            keys[i].inTangent = automatic.keys[i].inTangent;
            keys[i].outTangent = automatic.keys[i].outTangent;
        }
    curve.keys = std::move(keys);
    return true;
}

} // namespace

// extraKeys names fields that belong to the caller, for curves that share their object with other
// data; they are passed over here without being read.
bool ReadCurveObject(const Json& j, Curve& curve, const ReadContext& ctx,
                     std::initializer_list<const char*> extraKeys) {
    if (!j.is_object()) {
        ctx.Error("expected a curve, got " + std::string(j.type_name()));
        return false;
    }
    bool ok = true;
    // Collected in the loop and used after it, because "tangents" may come before or after "keys"
    // in the object.
    TangentMode mode = TangentMode::Smooth;
    Curve result;
    for (const auto& [key, value] : j.items()) {
        if (key == "tangents") {
            ok = Codec<TangentMode>::Read(value, mode, At(ctx, key)) && ok;
        } else if (key == "preWrapMode") {
            ok = Codec<WrapMode>::Read(value, result.preWrapMode, At(ctx, key)) && ok;
        } else if (key == "postWrapMode") {
            ok = Codec<WrapMode>::Read(value, result.postWrapMode, At(ctx, key)) && ok;
        } else if (key != "keys" && std::none_of(extraKeys.begin(), extraKeys.end(),
                                                 [&name = key](const char* k) { return name == k; })) {
            At(ctx, key).Error("unknown field");
            ok = false;
        }
    }
    if (!j.contains("keys")) {
        At(ctx, "keys").Error("missing");
        return false;
    }
    ok = ReadKeys(j["keys"], result, mode, At(ctx, "keys")) && ok;
    if (ok) curve = std::move(result);
    return ok;
}

// A bare list is short for an object with only "keys": smooth tangents and the default wrap modes.
bool ReadCurve(const Json& j, Curve& curve, const ReadContext& ctx) {
    if (j.is_array()) {
        Curve result;
        if (!ReadKeys(j, result, TangentMode::Smooth, ctx)) return false;
        curve = std::move(result);
        return true;
    }
    return ReadCurveObject(j, curve, ctx, {});
}

// Writes both tangents for each key, so reading the result back needs no "tangents" mode and
// computes none.
Json Codec<Curve>::Write(const Curve& v, const WriteContext&) {
    auto tangent = [](float t) -> Json {
        // JSON numbers cannot express infinity, so step tangents are written as the strings that
        // Tangent accepts.
        if (std::isinf(t)) return t > 0 ? "inf" : "-inf";
        return double(t);
    };
    Json keys = Json::array();
    for (const Keyframe& k : v.keys)
        keys.push_back(
            Json::array({double(k.time), double(k.value), tangent(k.inTangent), tangent(k.outTangent)}));
    Json out = Json::object();
    out["keys"] = std::move(keys);
    out["preWrapMode"] = EnumName(v.preWrapMode);
    out["postWrapMode"] = EnumName(v.postWrapMode);
    return out;
}

// Shows times and values only, without tangents or wrap modes; a curve without keys gives
// "Curve()".
std::string Codec<Curve>::Text(const Curve& v) {
    std::string out = "Curve(";
    for (size_t i = 0; i < v.keys.size(); ++i)
        out += (i ? ", " : "") + FloatText(v.keys[i].time) + ": " + FloatText(v.keys[i].value);
    return out + ")";
}

} // namespace eng
