/*
 * Keeps one table of 32 layer names for the process and turns names into the bits of a layer mask.
 * Mask building, JSON reading and text output all look names up here, so names must be set before
 * data that uses them is read. A mask stores bits, not names, so renaming a layer later leaves
 * masks already built as they were.
 */
#include "engine/physics/Layers.h"

#include "engine/core/Log.h"

#include <array>

namespace eng {
namespace {

// The names are a project setting, like the layer numbers in data: one table for the process.
std::array<std::string, Layers::kCount>& Names() {
    // Built on first use, so a call from another static initialiser finds it ready.
    static std::array<std::string, Layers::kCount> names;
    return names;
}

bool ValidLayer(int layer) {
    return layer >= 0 && layer < Layers::kCount;
}

} // namespace

void Layers::Set(int layer, std::string name) {
    if (!ValidLayer(layer)) {
        Log::Warning("Layer " + std::to_string(layer) + " is outside 0-31; name '" + name + "' ignored");
        return;
    }
    // Duplicates are not refused: with layers 3 and 7 both named "ground", NameToLayer finds 3.
    Names()[size_t(layer)] = std::move(name);
}

// The reference points into the table, so a later Set or Clear changes the text it shows.
const std::string& Layers::LayerToName(int layer) {
    static const std::string none;
    return ValidLayer(layer) ? Names()[size_t(layer)] : none;
}

int Layers::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i)
        if (Names()[size_t(i)] == name) return i;
    return -1;
}

uint32_t Layers::Mask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view name : names) {
        const int layer = NameToLayer(name);
        if (layer < 0) {
            Log::Warning("Unknown layer '" + std::string(name) + "' in a layer mask");
            continue;
        }
        mask |= 1u << uint32_t(layer);
    }
    return mask;
}

void Layers::Clear() {
    for (std::string& n : Names())
        n.clear();
}

bool Codec<LayerMask>::Read(const Json& j, LayerMask& v, const ReadContext& ctx) {
    if (j.is_number_integer()) {
        // Checked before the conversion to int64_t, where a very large unsigned number would wrap
        // to a negative one and could pass the range test.
        const bool huge = j.is_number_unsigned() && j.get<uint64_t>() > 0xFFFFFFFFull;
        const int64_t bits = huge ? 0 : j.get<int64_t>();
        // Signed and unsigned 32-bit forms both pass: -1 becomes 0xFFFFFFFF, every layer, while
        // 4294967296 is refused.
        if (huge || bits < -2147483648LL || bits > 0xFFFFFFFFLL) {
            ctx.Error("a layer mask has 32 bits");
            return false;
        }
        v.value = uint32_t(bits);
        return true;
    }
    if (!j.is_array()) {
        ctx.Error("expected a layer mask: a number or a list of layer names, got " +
                  std::string(j.type_name()));
        return false;
    }
    uint32_t mask = 0;
    // A bad item does not end the loop, so one read reports all of them; v keeps its old value
    // unless the whole list is good.
    bool ok = true;
    for (const Json& item : j) {
        int layer = -1;
        if (item.is_string()) {
            layer = Layers::NameToLayer(item.get<std::string>());
            if (layer < 0) {
                ctx.Error("unknown layer \"" + item.get<std::string>() + "\"");
                ok = false;
                continue;
            }
        } else if (item.is_number_integer() && item.get<int64_t>() >= 0 &&
                   item.get<int64_t>() < Layers::kCount) {
            layer = int(item.get<int64_t>());
        } else {
            ctx.Error("a layer is a name or a number 0-31");
            ok = false;
            continue;
        }
        mask |= 1u << uint32_t(layer);
    }
    if (ok) v.value = mask;
    return ok;
}

// With layer 0 named "ground" and layer 2 unnamed, the mask 5 gives "ground | 2".
std::string Codec<LayerMask>::Text(const LayerMask& v) {
    if (v.value == 0) return "Nothing";
    std::string out;
    for (int i = 0; i < Layers::kCount; ++i) {
        if (!v.Contains(i)) continue;
        if (!out.empty()) out += " | ";
        const std::string& name = Layers::LayerToName(i);
        out += name.empty() ? std::to_string(i) : name;
    }
    return out;
}

} // namespace eng
