#pragma once

// Small helpers shared by the readers of the animation module's data (curves, gradients, clips,
// controllers). Internal to engine/animation.

#include "engine/assets/Reflection.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

namespace eng::animation_data {

/// `ctx` one level deeper: "curves" + "[2]" -> "curves[2]", "curves[2]" + "keys" -> "curves[2].keys".
inline ReadContext At(const ReadContext& ctx, const std::string& part) {
    ReadContext c = ctx;
    c.field = ctx.field.empty() ? part : (part.starts_with("[") ? ctx.field + part : ctx.field + "." + part);
    return c;
}

inline ReadContext At(const ReadContext& ctx, size_t index) {
    return At(ctx, "[" + std::to_string(index) + "]");
}

/// Reports every key of object `j` that is not in `allowed`; false if there was one.
inline bool OnlyKnownFields(const Json& j, std::initializer_list<const char*> allowed,
                            const ReadContext& ctx) {
    bool ok = true;
    for (const auto& member : j.items())
        if (const std::string& key = member.key();
            std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; })) {
            At(ctx, key).Error("unknown field");
            ok = false;
        }
    return ok;
}

/// Reads `j[key]` with its codec when present; reports "missing" when `required` and absent.
template <class T>
bool ReadOptional(const Json& j, const char* key, T& value, const ReadContext& ctx, bool required = false) {
    const auto it = j.find(key);
    if (it == j.end()) {
        if (required) At(ctx, key).Error("missing");
        return !required;
    }
    return Codec<T>::Read(*it, value, At(ctx, key));
}

/// A number the data may hold as a float (finite and within float's range) into `v`; false, and `v`
/// untouched, for anything else.
inline bool FiniteNumber(const Json& j, float& v) {
    if (!j.is_number()) return false;
    const double value = j.get<double>();
    if (!std::isfinite(value) || std::abs(value) > double(std::numeric_limits<float>::max())) return false;
    v = float(value);
    return true;
}

inline bool ReadFiniteNumber(const Json& j, float& v, const ReadContext& ctx) {
    if (!j.is_number()) {
        ctx.Error("expected a finite number, got " + std::string(j.type_name()));
        return false;
    }
    return Codec<float>::Read(j, v, ctx);
}

} // namespace eng::animation_data
