/*
 * Blends a gradient's two key lists into one colour and converts gradients to and from their JSON
 * form. Colour and alpha are looked up separately, so their keys need not share times. Evaluation
 * scans forward through keys that must be sorted by time; the constructor and the reader sort
 * them, but code that edits the public lists has to call SortKeys itself. Reading fills a separate
 * gradient and replaces the caller's only when no key or field failed.
 */
#include "engine/animation/Gradient.h"

#include "engine/animation/AnimationData.h"

#include <algorithm>
#include <cmath>

namespace eng {

Gradient::Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas)
    : colorKeys(std::move(colors)), alphaKeys(std::move(alphas)) {
    SortKeys();
}

Gradient Gradient::TwoColors(Color a, Color b) {
    // The alphas go into keys of their own because Evaluate takes just red, green and blue from
    // the colour keys.
    return Gradient({{a, 0.0f}, {b, 1.0f}}, {{a.a, 0.0f}, {b.a, 1.0f}});
}

void Gradient::SortKeys() {
    // The sort must be stable: two keys at the same time form a hard edge, and their order decides
    // which side each colours. With A then B at 0.5, times just below 0.5 blend towards A, and 0.5
    // itself gives B.
    std::stable_sort(colorKeys.begin(), colorKeys.end(),
                     [](const auto& x, const auto& y) { return x.time < y.time; });
    std::stable_sort(alphaKeys.begin(), alphaKeys.end(),
                     [](const auto& x, const auto& y) { return x.time < y.time; });
}

namespace {

/// Index i and blend f such that the value is lerp(keys[i], keys[i + 1], f); f = 0 at the ends.
template <class Key> std::pair<size_t, float> Locate(const std::vector<Key>& keys, float t) {
    // Needs at least one key; Evaluate tests for an empty list before calling.
    if (t <= keys.front().time) return {0, 0.0f};
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const float t0 = keys[i].time, t1 = keys[i + 1].time;
        // With keys at 0, 0.5 and 1, t = 0.75 gives index 1 and blend (0.75 - 0.5) / 0.5 = 0.5.
        // The strict comparison passes a time equal to a key on to the segment that starts there,
        // with blend 0.
        if (t < t1) return {i, t1 > t0 ? (t - t0) / (t1 - t0) : 1.0f};
    }
    return {keys.size() - 1, 0.0f};
}

} // namespace

Color Gradient::Evaluate(float t) const {
    // A NaN would fail each comparison in Locate and land on the last key, so it is turned into
    // the start of the gradient first.
    t = std::isnan(t) ? 0.0f : Clamp01(t);
    Color out{1.0f, 1.0f, 1.0f, 1.0f};
    if (!colorKeys.empty()) {
        const auto [i, f] = Locate(colorKeys, t);
        const Color a = colorKeys[i].color;
        // Locate may return the last index, where i + 1 would run past the end. The blend is 0
        // there, so repeating the last key does not change the result.
        const Color b = colorKeys[std::min(i + 1, colorKeys.size() - 1)].color;
        out.r = Lerp(a.r, b.r, f);
        out.g = Lerp(a.g, b.g, f);
        out.b = Lerp(a.b, b.b, f);
    }
    if (!alphaKeys.empty()) {
        const auto [i, f] = Locate(alphaKeys, t);
        out.a = Lerp(alphaKeys[i].alpha, alphaKeys[std::min(i + 1, alphaKeys.size() - 1)].alpha, f);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Data form.

namespace {

using animation_data::At;

bool ReadTime(const Json& j, float& time, const ReadContext& ctx) {
    if (!j.is_number() || !std::isfinite(j.get<double>()) || j.get<double>() < 0.0 || j.get<double>() > 1.0) {
        ctx.Error("expected a key time from 0 to 1");
        return false;
    }
    time = j.get<float>();
    return true;
}

/// One key: [time, payload] or {"time": t, "<payloadName>": payload}.
template <class ReadPayload>
bool ReadKey(const Json& j, const char* payloadName, float& time, const ReadContext& ctx,
             ReadPayload readPayload) {
    if (j.is_array() && j.size() == 2) {
        bool ok = ReadTime(j[0], time, At(ctx, "time"));
        // The payload is read before ok is tested, so a bad time and a bad payload in the same key
        // are both reported.
        return readPayload(j[1], At(ctx, payloadName)) && ok;
    }
    if (!j.is_object()) {
        ctx.Error(std::string("expected a key [time, ") + payloadName + "] or {\"time\", \"" + payloadName +
                  "\"}");
        return false;
    }
    bool ok = true;
    for (const auto& [key, value] : j.items())
        if (key != "time" && key != payloadName) {
            At(ctx, key).Error("unknown field");
            ok = false;
        }
    // Both members must exist before the lookups below, since indexing a const Json cannot create
    // a missing one.
    if (!j.contains("time") || !j.contains(payloadName)) {
        ctx.Error(std::string("a key needs \"time\" and \"") + payloadName + "\"");
        return false;
    }
    ok = ReadTime(j["time"], time, At(ctx, "time")) && ok;
    return readPayload(j[payloadName], At(ctx, payloadName)) && ok;
}

} // namespace

bool Codec<Gradient>::Read(const Json& j, Gradient& v, const ReadContext& ctx) {
    if (!j.is_object()) {
        ctx.Error("expected a gradient {\"colorKeys\": [...], \"alphaKeys\": [...]}");
        return false;
    }
    Gradient result;
    bool ok = true;
    for (const auto& [key, value] : j.items()) {
        const ReadContext field = At(ctx, key);
        if (key != "colorKeys" && key != "alphaKeys") {
            field.Error("unknown field");
            ok = false;
            continue;
        }
        if (!value.is_array()) {
            field.Error("expected a list of keys");
            ok = false;
            continue;
        }
        for (size_t i = 0; i < value.size(); ++i) {
            const ReadContext item = At(field, "[" + std::to_string(i) + "]");
            if (key == "colorKeys") {
                GradientColorKey k;
                // ReadKey stands left of && so that it still runs after an earlier failure, and
                // one pass reports the errors of all keys.
                ok = ReadKey(value[i], "color", k.time, item,
                             [&](const Json& c, const ReadContext& cc) {
                                 return Codec<Color>::Read(c, k.color, cc);
                             }) &&
                     ok;
                // A key that failed is added too, which has no effect because the whole result is
                // dropped when ok is false.
                result.colorKeys.push_back(k);
            } else {
                GradientAlphaKey k;
                ok = ReadKey(value[i], "alpha", k.time, item,
                             [&](const Json& a, const ReadContext& ac) {
                                 if (!a.is_number() || a.get<double>() < 0.0 || a.get<double>() > 1.0) {
                                     ac.Error("expected an alpha from 0 to 1");
                                     return false;
                                 }
                                 k.alpha = a.get<float>();
                                 return true;
                             }) &&
                     ok;
                result.alphaKeys.push_back(k);
            }
        }
    }
    if (!ok) return false;
    result.SortKeys();
    v = std::move(result);
    return true;
}

Json Codec<Gradient>::Write(const Gradient& v, const WriteContext& ctx) {
    Json colors = Json::array();
    // Alpha is written as 1 here because the real alpha is stored in the alpha keys.
    for (const GradientColorKey& k : v.colorKeys)
        colors.push_back(
            Json{{"time", double(k.time)}, {"color", Codec<Color>::Write(k.color.WithAlpha(1.0f), ctx)}});
    Json alphas = Json::array();
    for (const GradientAlphaKey& k : v.alphaKeys)
        alphas.push_back(Json{{"time", double(k.time)}, {"alpha", double(k.alpha)}});
    return Json{{"colorKeys", std::move(colors)}, {"alphaKeys", std::move(alphas)}};
}

std::string Codec<Gradient>::Text(const Gradient& v) {
    return "Gradient(" + std::to_string(v.colorKeys.size()) + " colour keys, " +
           std::to_string(v.alphaKeys.size()) + " alpha keys)";
}

} // namespace eng
