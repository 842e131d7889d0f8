#pragma once

#include "engine/assets/Reflection.h"

#include <vector>

namespace eng {

struct GradientColorKey {
    Color color;       // the key's colour; its alpha is ignored (alpha keys carry alpha)
    float time = 0.0f; // 0-1 along the gradient
};

struct GradientAlphaKey {
    float alpha = 1.0f; // 0-1
    float time = 0.0f;  // 0-1 along the gradient
};

/// Colour along 0-1: colour keys give red, green and blue, alpha keys give alpha, each blended
/// linearly between its neighbouring keys and held beyond the first and last.
class Gradient {
public:
    std::vector<GradientColorKey> colorKeys; // sorted by time; none means white
    std::vector<GradientAlphaKey> alphaKeys; // sorted by time; none means opaque

    Gradient() = default;
    Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);
    /// From `a` to `b`, alpha included.
    static Gradient TwoColors(Color a, Color b);

    /// The colour at `t` (clamped to 0-1). Allocates nothing.
    Color Evaluate(float t) const;
    void SortKeys();
};

/// Data form: {"colorKeys": [{"time": 0, "color": "#ff8800"} or [0, "#ff8800"], ...],
///             "alphaKeys": [{"time": 0, "alpha": 1} or [0, 1], ...]}; key times lie in 0-1.
template <> struct Codec<Gradient> {
    static bool Read(const Json& j, Gradient& v, const ReadContext& ctx);
    static Json Write(const Gradient& v, const WriteContext& ctx);
    static std::string Text(const Gradient& v);
};

} // namespace eng
