#pragma once

#include "engine/assets/Reflection.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace eng {

/// The project's named layers. A scene object lives on one of 32 layers (0-31); the game names the
/// layers it uses once at start-up, and code and data then speak of them by name.
class Layers {
public:
    static constexpr int kCount = 32;

    /// Names `layer` (0-31); an empty name forgets it.
    static void Set(int layer, std::string name);
    /// The layer's name, or "" when it has none.
    static const std::string& LayerToName(int layer);
    /// The layer of that name, or -1.
    static int NameToLayer(std::string_view name);
    /// One bit per named layer; an unknown name adds nothing and logs a warning.
    static uint32_t Mask(std::initializer_list<std::string_view> names);
    /// Forgets every name.
    static void Clear();
};

/// A set of layers, one bit per layer (bit n = layer n). In data it is a number, or a list of layer
/// names and numbers: "groundedLayerMask": ["ground", 9].
struct LayerMask {
    uint32_t value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(uint32_t bits) : value(bits) {}
    constexpr operator uint32_t() const { return value; }
    constexpr bool Contains(int layer) const { return ((value >> (uint32_t(layer) & 31u)) & 1u) != 0; }
    static constexpr LayerMask Everything() { return LayerMask(0xFFFFFFFFu); }
    static constexpr LayerMask Nothing() { return LayerMask(0u); }
};

template <> struct Codec<LayerMask> {
    static bool Read(const Json& j, LayerMask& v, const ReadContext& ctx);
    static Json Write(const LayerMask& v, const WriteContext&) { return v.value; }
    /// The layer names (numbers for unnamed layers) joined by " | ", or "Nothing".
    static std::string Text(const LayerMask& v);
};

} // namespace eng
