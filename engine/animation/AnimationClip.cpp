/*
 * Builds animation clips in code or from JSON and checks that they can be used. Loading goes
 * through three stages: the readers fill the clip and check its shape, Check applies the rules
 * that need the whole clip, and the events are then sorted by time. Problems go to an error list
 * through a context that carries the place in the data, and reading carries on after most of them,
 * so one load can report several. The Add methods check nothing themselves, so a clip built with
 * them needs a call to Check.
 */
#include "engine/animation/AnimationClip.h"

#include "engine/animation/AnimationData.h"

#include <algorithm>
#include <cmath>

namespace eng {

using animation_data::At;

namespace {

/// Slack for key and event times at the clip's end, s (times written with a few decimals).
constexpr float kTimeSlack = 1e-4f;

} // namespace

// Component and field stay empty, as they matter only for Float curves. The returned reference
// points into curves, so use it before adding another curve, which may move the elements.
ClipCurve& AnimationClip::AddCurve(std::string path, ClipProperty property, Curve curve) {
    curves.push_back(ClipCurve{std::move(path), property, {}, {}, std::move(curve)});
    return curves.back();
}

ClipCurve& AnimationClip::AddFloatCurve(std::string path, std::string component, std::string field,
                                        Curve curve) {
    curves.push_back(ClipCurve{std::move(path), ClipProperty::Float, std::move(component), std::move(field),
                               std::move(curve)});
    return curves.back();
}

// Needs events already in time order and keeps them so. The search finds the first later event, so
// one added at 0.5 to events at 0, 0.5 and 1 lands just before 1, and events of equal time stay in
// the order they were added.
void AnimationClip::AddEvent(float time, std::string function, Json argument) {
    AnimationEvent e{time, std::move(function), std::move(argument)};
    const auto it = std::upper_bound(events.begin(), events.end(), time,
                                     [](float t, const AnimationEvent& x) { return t < x.time; });
    events.insert(it, std::move(e));
}

// Changes nothing in the clip and goes on after a failure to gather further errors. A bad length
// does not stop the time checks below, so it can bring errors for keys and events with it.
bool AnimationClip::Check(const ReadContext& ctx) const {
    bool ok = true;
    if (!std::isfinite(length) || length <= 0.0f) {
        At(ctx, "length").Error("must be a positive number of seconds");
        ok = false;
    }
    // Where each curve and event stands, written out only for one that is wrong: most are right.
    const auto itemAt = [&ctx](const char* list, size_t i) { return At(At(ctx, list), i); };
    for (size_t i = 0; i < curves.size(); ++i) {
        const ClipCurve& c = curves[i];
        const auto item = [&] { return itemAt("curves", i); };
        if (c.curve.keys.empty()) {
            At(item(), "keys").Error("a curve needs at least one key");
            ok = false;
        }
        for (size_t k = 0; k < c.curve.keys.size(); ++k) {
            const float t = c.curve.keys[k].time;
            // Written as a negated range so that a NaN time fails too, since every comparison with
            // NaN is false. With a length of 0.5, a key at 0.50005 passes and one at 0.51 does
            // not.
            if (!std::isfinite(c.curve.keys[k].value) || !(t >= -kTimeSlack && t <= length + kTimeSlack)) {
                At(At(item(), "keys"), k)
                    .Error("key time " + FloatText(t) + " lies outside the clip (0 to " + FloatText(length) +
                           " s)");
                ok = false;
            }
        }
        if (c.property == ClipProperty::Float) {
            // The component type must be registered before the clip is checked, or a correctly
            // written curve is refused. The chain below stops at the first problem, so type and f
            // are used only once they are known to be set.
            const TypeInfo* type = TypeRegistry::Get().Find(c.component);
            if (c.component.empty()) {
                At(item(), "component").Error("a field curve needs the component type");
                ok = false;
            } else if (!type) {
                At(item(), "component").Error("unknown component type '" + c.component + "'");
                ok = false;
            } else if (const FieldInfo* f = type->FindField(c.field); !f || !f->floatAddress) {
                At(item(), "field")
                    .Error(f ? "'" + c.field + "' of " + c.component + " is not a float field"
                             : c.component + " has no field '" + c.field + "'");
                ok = false;
            }
        }
        // Looks only at earlier curves, so a clash is reported once, on the later curve. Of three
        // equal curves, the second and third both name the first.
        for (size_t j = 0; j < i; ++j) {
            const ClipCurve& o = curves[j];
            if (o.path == c.path && o.property == c.property && o.component == c.component &&
                o.field == c.field) {
                item().Error("animates the same value as curves[" + std::to_string(j) + "]");
                ok = false;
                break;
            }
        }
    }
    for (size_t i = 0; i < events.size(); ++i) {
        const AnimationEvent& e = events[i];
        const auto item = [&] { return itemAt("events", i); };
        if (!(e.time >= -kTimeSlack && e.time <= length + kTimeSlack)) {
            At(item(), "time")
                .Error("event time " + FloatText(e.time) + " lies outside the clip (0 to " +
                       FloatText(length) + " s)");
            ok = false;
        }
        if (e.function.empty()) {
            At(item(), "function").Error("an event needs the name of the operation it calls");
            ok = false;
        }
        // Null is allowed because an event without an argument keeps its default null. Booleans,
        // lists and objects are refused.
        if (!e.argument.is_null() && !e.argument.is_number() && !e.argument.is_string()) {
            At(item(), "argument").Error("expected a number or a string");
            ok = false;
        }
    }
    return ok;
}

namespace {

// A curve names its target either by "property" or by "component" and "field". Giving just one of
// the latter two already selects a Float curve, and both are then read.
bool ReadClipCurve(const Json& j, ClipCurve& c, const ReadContext& ctx) {
    if (!j.is_object()) {
        ctx.Error("expected a curve {\"path\", \"property\" or \"component\" and \"field\", \"keys\"}");
        return false;
    }
    bool ok = animation_data::ReadOptional(j, "path", c.path, ctx);
    const bool hasComponent = j.contains("component") || j.contains("field");
    if (j.contains("property")) {
        // The read stands before "&& ok" on purpose: the other way round, an earlier failure would
        // skip it and its errors would go unreported. The same order is used throughout the
        // readers.
        ok = animation_data::ReadOptional(j, "property", c.property, ctx) && ok;
        if (hasComponent && c.property != ClipProperty::Float) {
            ctx.Error("give either \"property\" or \"component\" and \"field\"");
            ok = false;
        }
    } else if (hasComponent) {
        c.property = ClipProperty::Float;
    } else {
        At(ctx, "property").Error("missing (\"angle\", \"position.x\", ... or \"component\" and \"field\")");
        ok = false;
    }
    if (c.property == ClipProperty::Float) {
        ok = animation_data::ReadOptional(j, "component", c.component, ctx, true) && ok;
        ok = animation_data::ReadOptional(j, "field", c.field, ctx, true) && ok;
    }
    // The keys sit in the same object as these four names, which are passed along because they
    // belong to the clip curve and not to the key data.
    return ReadCurveObject(j, c.curve, ctx, {"path", "property", "component", "field"}) && ok;
}

bool ReadEvent(const Json& j, AnimationEvent& e, const ReadContext& ctx) {
    if (!j.is_object()) {
        ctx.Error("expected an event {\"time\", \"function\", \"argument\"}");
        return false;
    }
    bool ok = animation_data::OnlyKnownFields(j, {"time", "function", "argument"}, ctx);
    if (!j.contains("time")) {
        At(ctx, "time").Error("missing");
        ok = false;
    } else {
        ok = animation_data::ReadFiniteNumber(j["time"], e.time, At(ctx, "time")) && ok;
    }
    ok = animation_data::ReadOptional(j, "function", e.function, ctx, true) && ok;
    // Copied as it stands; Check decides later whether its type is acceptable.
    if (j.contains("argument")) e.argument = j["argument"];
    return ok;
}

} // namespace

// Returns null on any error, with the reasons in errors; a partly read clip is never handed out.
std::shared_ptr<AnimationClip> AnimationClip::FromJson(const Json& data, const std::string& file,
                                                       std::vector<std::string>& errors,
                                                       const std::string& field) {
    ReadContext ctx;
    ctx.file = file;
    ctx.field = field;
    ctx.errors = &errors;
    if (!data.is_object()) {
        ctx.Error("expected a clip object, got " + std::string(data.type_name()));
        return nullptr;
    }
    auto clip = std::make_shared<AnimationClip>();
    clip->name = file;
    bool ok = animation_data::OnlyKnownFields(data, {"kind", "length", "loop", "curves", "events"}, ctx);
    // The kind may be left out, but when present it must be "clip".
    if (const auto kind = data.find("kind"); kind != data.end() && *kind != "clip") {
        At(ctx, "kind").Error("expected \"clip\", got " + kind->dump());
        ok = false;
    }
    if (!data.contains("length")) {
        At(ctx, "length").Error("missing");
        ok = false;
    } else {
        ok = animation_data::ReadFiniteNumber(data["length"], clip->length, At(ctx, "length")) && ok;
    }
    ok = animation_data::ReadOptional(data, "loop", clip->loop, ctx) && ok;
    if (const auto curves = data.find("curves"); curves != data.end()) {
        if (!curves->is_array()) {
            At(ctx, "curves").Error("expected a list of curves");
            ok = false;
        } else {
            // Sized up front so that each curve is read in place and keeps its index from the
            // file, which the messages in Check rely on.
            clip->curves.resize(curves->size());
            const ReadContext list = At(ctx, "curves");
            for (size_t i = 0; i < curves->size(); ++i) ok = ReadClipCurve((*curves)[i], clip->curves[i], At(list, i)) && ok;
        }
    }
    if (const auto events = data.find("events"); events != data.end()) {
        if (!events->is_array()) {
            At(ctx, "events").Error("expected a list of events");
            ok = false;
        } else {
            for (size_t i = 0; i < events->size(); ++i) {
                AnimationEvent e;
                ok = ReadEvent((*events)[i], e, At(At(ctx, "events"), i)) && ok;
                clip->events.push_back(std::move(e));
            }
        }
    }
    // The rules beyond the shape (times within the clip, known fields) are only worth checking on
    // a clip that read cleanly.
    if (!ok || !clip->Check(ctx)) return nullptr;
    // Sorted only after Check, so that the event indices in its errors match the file. The stable
    // sort keeps file order for equal times, as AddEvent does, and gives AddEvent the sorted list
    // it needs.
    std::stable_sort(clip->events.begin(), clip->events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    return clip;
}

} // namespace eng
