/*
 * Builds and checks animation state machines. A controller comes either from the Add calls or from
 * JSON, where FromJson walks down through layers, states, transitions and conditions; both ways
 * lead to Link, which turns names into indexes and hashes and decides whether linked() is true.
 * The Add calls clear that flag, so Link must run again after them. Reading and linking gather
 * problems instead of stopping at the first: the readers return false and report on a ReadContext
 * that At narrows at each level. FromJson hands out a controller only when reading and linking
 * both succeeded.
 */
#include "engine/animation/AnimatorController.h"

#include "engine/animation/AnimationData.h"

#include <algorithm>
#include <cmath>

namespace eng {

using animation_data::At;

// Looks only at the first child of a blend tree, which speaks for the rest because Link refuses
// trees whose clips disagree on looping. A missing clip counts as not looping, so this can be
// called before Link.
bool AnimatorState::loop() const {
    if (isBlendTree()) return blendTree.children.front().clip && blendTree.children.front().clip->loop;
    return clip && clip->loop;
}

// Returns the lowest index with this name, or -1. Link relies on that to spot duplicates: in a
// layer with states a, b, a the third looks itself up, gets 0 instead of 2 and is reported.
int AnimatorLayer::FindState(std::string_view stateName) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return int(i);
    return -1;
}

// Compares the hashes that Link stores, so a state added or renamed since the last Link is not
// found by the hash of its new name.
int AnimatorLayer::FindState(uint32_t hash) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].hash == hash) return int(i);
    return -1;
}

// A linear search by name that needs no hashes, which is why Link can use it while it is still
// resolving names.
int AnimatorController::FindParameter(std::string_view parameterName) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == parameterName) return int(i);
    return -1;
}

// Works on stored hashes, so it needs a Link after the last change to the parameters. The caller
// passes AnimatorHash of the name and gets -1 when no parameter has that hash.
int AnimatorController::FindParameter(uint32_t hash) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].hash == hash) return int(i);
    return -1;
}

// The reference returned points into the parameters vector and may dangle after the next
// AddParameter, so set the default before adding more. Changes made through it leave linked_ as it
// is.
AnimatorParameter& AnimatorController::AddParameter(std::string parameterName, AnimatorParameterType type) {
    linked_ = false;
    parameters.push_back(AnimatorParameter{std::move(parameterName), type});
    return parameters.back();
}

// Layers keep the order in which they are added, and AddState and AddTransition address them by
// that index. The weight is checked in Link, not here.
AnimatorLayer& AnimatorController::AddLayer(std::string layerName, float weight, LayerBlending blending) {
    linked_ = false;
    AnimatorLayer layer;
    layer.name = std::move(layerName);
    layer.weight = weight;
    layer.blending = blending;
    layers.push_back(std::move(layer));
    return layers.back();
}

// A null clip is accepted here for a caller who then fills blendTree on the returned state; Link
// refuses a state with neither motion and one with both.
AnimatorState& AnimatorController::AddState(size_t layer, std::string stateName,
                                            std::shared_ptr<const AnimationClip> clip) {
    linked_ = false;
    AnimatorState state;
    state.name = std::move(stateName);
    state.clip = std::move(clip);
    // at() throws std::out_of_range for a layer that does not exist, so the unchecked [] on the
    // next line is reached only with a valid index.
    layers.at(layer).states.push_back(std::move(state));
    return layers[layer].states.back();
}

// Stores the two names and looks nothing up, so a transition may be added before the states it
// joins. hasExitTime starts out false: set it or add a condition before calling Link.
AnimatorTransition& AnimatorController::AddTransition(size_t layer, std::string from, std::string to) {
    linked_ = false;
    AnimatorTransition t;
    t.from = std::move(from);
    t.to = std::move(to);
    layers.at(layer).transitions.push_back(std::move(t));
    return layers[layer].transitions.back();
}

// Goes on after a failure, so one call reports as many problems as it can. The hashes, indexes and
// transition lists are derived afresh from the names, which lets it be called again after edits.
// The paths it reports mirror the JSON layout, also for a controller built in code.
bool AnimatorController::Link(const ReadContext& ctx) {
    linked_ = false;
    bool ok = true;
    const ReadContext params = At(ctx, "parameters");
    for (size_t i = 0; i < parameters.size(); ++i) {
        AnimatorParameter& p = parameters[i];
        p.hash = AnimatorHash(p.name);
        if (p.name.empty()) {
            At(At(params, i), "name").Error("a parameter needs a name");
            ok = false;
        } else if (FindParameter(std::string_view(p.name)) != int(i)) {
            At(At(params, i), "name").Error("a parameter '" + p.name + "' is already declared");
            ok = false;
        }
    }
    // Resolves a parameter name and checks its type. A result of -1 means the problem has been
    // reported on `where`, so callers only fold it into ok and add no message of their own.
    auto parameterOfType = [&](const std::string& paramName,
                               std::initializer_list<AnimatorParameterType> types,
                               const ReadContext& where) -> int {
        const int index = FindParameter(std::string_view(paramName));
        if (index < 0) {
            where.Error("unknown parameter '" + paramName + "'");
            return -1;
        }
        if (std::find(types.begin(), types.end(), parameters[size_t(index)].type) == types.end()) {
            // Joins the accepted types for the message: {Float, Int} gives "Float or Int".
            std::string wanted;
            for (const AnimatorParameterType t : types)
                wanted += (wanted.empty() ? "" : " or ") + EnumName(t);
            where.Error("parameter '" + paramName + "' is a " + EnumName(parameters[size_t(index)].type) +
                        ", expected a " + wanted);
            return -1;
        }
        return index;
    };

    if (layers.empty()) {
        At(ctx, "layers").Error("a controller needs at least one layer");
        ok = false;
    }
    for (size_t li = 0; li < layers.size(); ++li) {
        AnimatorLayer& layer = layers[li];
        const ReadContext lctx = At(At(ctx, "layers"), li);
        // Phrased as a negated range test so that NaN, for which both comparisons are false, is
        // refused along with values outside the range. The tests on exitTime, duration and offset
        // below use the same form.
        if (!(layer.weight >= 0.0f && layer.weight <= 1.0f)) {
            At(lctx, "weight").Error("must lie from 0 to 1");
            ok = false;
        }
        if (layer.states.empty()) {
            At(lctx, "states").Error("a layer needs at least one state");
            ok = false;
            // Without states neither the default state nor the ends of a transition could resolve,
            // so going on would only add follow-on errors.
            continue;
        }
        for (size_t si = 0; si < layer.states.size(); ++si) {
            AnimatorState& s = layer.states[si];
            const ReadContext sctx = At(At(lctx, "states"), si);
            s.hash = AnimatorHash(s.name);
            // The transition loop below appends to this list; without the clear a second Link
            // would list the transitions twice. The layer's anyStateTransitions is emptied for the
            // same reason.
            s.transitions.clear();
            if (s.name.empty()) {
                At(sctx, "name").Error("a state needs a name");
                ok = false;
            } else if (layer.FindState(std::string_view(s.name)) != int(si)) {
                At(sctx, "name").Error("a state '" + s.name + "' already exists in this layer");
                ok = false;
            }
            // Only NaN and infinities are refused; zero and negative speeds pass.
            if (!std::isfinite(s.speed)) {
                At(sctx, "speed").Error("must be a finite number");
                ok = false;
            }
            // Stays -1 for a state without a speed parameter, which is no error. Linking fails
            // only when a name was given and did not resolve to a Float.
            s.speedParameterIndex = -1;
            if (!s.speedParameter.empty()) {
                s.speedParameterIndex = parameterOfType(s.speedParameter, {AnimatorParameterType::Float},
                                                        At(sctx, "speedParameter"));
                ok = s.speedParameterIndex >= 0 && ok;
            }
            if (s.isBlendTree()) {
                const ReadContext bctx = At(sctx, "blendTree");
                // ReadState refuses this in JSON before Link runs, so the check serves states set
                // up in code.
                if (s.clip) {
                    sctx.Error("a state plays a clip or a blend tree, not both");
                    ok = false;
                }
                s.blendTree.parameterIndex = parameterOfType(
                    s.blendTree.parameter, {AnimatorParameterType::Float}, At(bctx, "parameter"));
                ok = s.blendTree.parameterIndex >= 0 && ok;
                const auto& children = s.blendTree.children;
                // Each child's looping is compared with that of the first child. When the first
                // has no clip the comparison is skipped, as that problem has been reported
                // already.
                for (size_t ci = 0; ci < children.size(); ++ci) {
                    const ReadContext cctx = At(At(bctx, "children"), ci);
                    if (!children[ci].clip) {
                        At(cctx, "clip").Error("missing");
                        ok = false;
                    } else if (children[0].clip && children[ci].clip->loop != children[0].clip->loop) {
                        At(cctx, "clip").Error("the clips of a blend tree must all loop or all not loop");
                        ok = false;
                    }
                    // The increase is strict: thresholds 0, 0.5, 0.5 fail at the third child,
                    // since equal neighbours leave no span to blend across. The negated test also
                    // refuses a NaN on either side.
                    if (ci > 0 && !(children[ci].threshold > children[ci - 1].threshold)) {
                        At(cctx, "threshold").Error("thresholds must increase");
                        ok = false;
                    }
                }
            } else if (!s.clip) {
                sctx.Error("state '" + s.name + "' has no motion (\"clip\" or \"blendTree\")");
                ok = false;
            }
        }
        // An empty defaultState means the first state, which exists because layers without states
        // were skipped above.
        layer.defaultStateIndex = 0;
        if (!layer.defaultState.empty()) {
            layer.defaultStateIndex = layer.FindState(std::string_view(layer.defaultState));
            if (layer.defaultStateIndex < 0) {
                At(lctx, "defaultState").Error("unknown state '" + layer.defaultState + "'");
                // Put back to a valid index so that -1 does not stay behind, though linking fails
                // all the same.
                layer.defaultStateIndex = 0;
                ok = false;
            }
        }
        layer.anyStateTransitions.clear();
        for (size_t ti = 0; ti < layer.transitions.size(); ++ti) {
            AnimatorTransition& t = layer.transitions[ti];
            const ReadContext tctx = At(At(lctx, "transitions"), ti);
            // kAnyState and the not-found result of FindState are both -1, so the name decides
            // which is meant. An unknown source differs from Any State only by the error reported
            // and by ok turning false.
            t.fromIndex = kAnyState;
            if (t.from != kAnyStateName) {
                t.fromIndex = layer.FindState(std::string_view(t.from));
                if (t.fromIndex < 0) {
                    At(tctx, "from").Error("unknown state '" + t.from + "'");
                    ok = false;
                }
            }
            t.toIndex = layer.FindState(std::string_view(t.to));
            if (t.toIndex < 0) {
                At(tctx, "to").Error("unknown state '" + t.to + "'");
                ok = false;
            }
            // With neither, nothing would say when to leave the source state. Having both is
            // accepted.
            if (!t.hasExitTime && t.conditions.empty()) {
                tctx.Error("a transition needs an exit time or a condition");
                ok = false;
            }
            // The first test refuses negatives and NaN, the second infinity. Values above 1 pass,
            // and the check applies even when hasExitTime is false.
            if (!(t.exitTime >= 0.0f) || !std::isfinite(t.exitTime)) {
                At(tctx, "exitTime").Error("must be a normalized time of 0 or more");
                ok = false;
            }
            if (!(t.duration >= 0.0f) || !std::isfinite(t.duration)) {
                At(tctx, "duration").Error("must be 0 or more seconds");
                ok = false;
            }
            if (!(t.offset >= 0.0f && t.offset <= 1.0f)) {
                At(tctx, "offset").Error("must be a normalized time from 0 to 1");
                ok = false;
            }
            for (size_t ci = 0; ci < t.conditions.size(); ++ci) {
                AnimatorCondition& c = t.conditions[ci];
                const ReadContext cctx = At(At(tctx, "conditions"), ci);
                // The mode decides which parameter types are accepted. Equals and NotEqual take
                // Int alone, so a Float parameter has to be tested with Greater or Less.
                switch (c.mode) {
                case ConditionMode::If:
                case ConditionMode::IfNot:
                    c.parameterIndex = parameterOfType(
                        c.parameter, {AnimatorParameterType::Bool, AnimatorParameterType::Trigger},
                        At(cctx, "parameter"));
                    break;
                case ConditionMode::Greater:
                case ConditionMode::Less:
                    c.parameterIndex = parameterOfType(
                        c.parameter, {AnimatorParameterType::Float, AnimatorParameterType::Int},
                        At(cctx, "parameter"));
                    break;
                case ConditionMode::Equals:
                case ConditionMode::NotEqual:
                    c.parameterIndex =
                        parameterOfType(c.parameter, {AnimatorParameterType::Int}, At(cctx, "parameter"));
                    break;
                }
                ok = c.parameterIndex >= 0 && ok;
            }
            // Files the transition's index under its source. With transition 0 from jump to idle
            // and transition 1 from Any State to hit, jump gets {0} and the layer's
            // anyStateTransitions gets {1}. Both lists keep the order in which the transitions
            // were declared.
            if (t.fromIndex == kAnyState)
                layer.anyStateTransitions.push_back(int(ti));
            else if (t.fromIndex >= 0)
                layer.states[size_t(t.fromIndex)].transitions.push_back(int(ti));
        }
    }
    // Set only after the last check, so a failed Link leaves the controller unlinked.
    linked_ = ok;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Data form.

namespace {

using animation_data::OnlyKnownFields;
using animation_data::ReadOptional;

// A string goes to the resolver as a path, an object is parsed in place. Null means failure, which
// the callers turn into false. The errors list travels beside ctx because AnimationClip::FromJson
// takes it directly.
std::shared_ptr<const AnimationClip> ReadClipReference(const Json& j, const ReadContext& ctx,
                                                       const AnimatorController::ClipResolver& clips,
                                                       std::vector<std::string>& errors) {
    if (j.is_string()) {
        // Calling an empty std::function would throw std::bad_function_call. With this check, data
        // whose clips are all inline can still be read without a resolver.
        if (!clips) {
            ctx.Error("clips cannot be loaded here");
            return nullptr;
        }
        return clips(j.get<std::string>(), ctx);
    }
    if (j.is_object()) {
        auto clip = AnimationClip::FromJson(j, ctx.file, errors, ctx.field);
        // An inline clip has no path of its own, so it is named after its place: file hero and
        // field clip give hero#clip.
        if (clip) clip->name = ctx.file + "#" + ctx.field;
        return clip;
    }
    ctx.Error("expected a clip resource path or an inline clip");
    return nullptr;
}

// Checks the shape of the data only. Whether the parameter exists and suits the mode is left to
// Link, which has the parameter list at hand.
bool ReadCondition(const Json& j, AnimatorCondition& c, const ReadContext& ctx) {
    if (!j.is_object()) {
        ctx.Error("expected a condition {\"parameter\", \"mode\", \"threshold\"}");
        return false;
    }
    bool ok = OnlyKnownFields(j, {"parameter", "mode", "threshold"}, ctx);
    // The read stands to the left of && so that it still runs when ok is already false; swapped,
    // the first problem would hide the ones after it. The other readers follow the same pattern.
    ok = ReadOptional(j, "parameter", c.parameter, ctx, true) && ok;
    ok = ReadOptional(j, "mode", c.mode, ctx, true) && ok;
    ok = ReadOptional(j, "threshold", c.threshold, ctx) && ok;
    return ok;
}

bool ReadTransition(const Json& j, AnimatorTransition& t, const ReadContext& ctx) {
    if (!j.is_object()) {
        ctx.Error("expected a transition {\"from\", \"to\", ...}");
        return false;
    }
    bool ok = OnlyKnownFields(
        j,
        {"from", "to", "hasExitTime", "exitTime", "duration", "offset", "canTransitionToSelf", "conditions"},
        ctx);
    ok = ReadOptional(j, "from", t.from, ctx, true) && ok;
    ok = ReadOptional(j, "to", t.to, ctx, true) && ok;
    // An exit time given is an exit time wanted, unless the data says otherwise.
    t.hasExitTime = j.contains("exitTime");
    // Overrides the guess made from the presence of exitTime: {"exitTime": 0.8, "hasExitTime":
    // false} keeps 0.8 but does not wait for it, while "hasExitTime": true alone waits for the
    // default exit time of 1.
    ok = ReadOptional(j, "hasExitTime", t.hasExitTime, ctx) && ok;
    ok = ReadOptional(j, "exitTime", t.exitTime, ctx) && ok;
    ok = ReadOptional(j, "duration", t.duration, ctx) && ok;
    ok = ReadOptional(j, "offset", t.offset, ctx) && ok;
    ok = ReadOptional(j, "canTransitionToSelf", t.canTransitionToSelf, ctx) && ok;
    if (const auto conditions = j.find("conditions"); conditions != j.end()) {
        if (!conditions->is_array()) {
            At(ctx, "conditions").Error("expected a list of conditions");
            return false;
        }
        // Sized up front so that each condition is read into the slot with its own index, the one
        // used in its error path.
        t.conditions.resize(conditions->size());
        for (size_t i = 0; i < conditions->size(); ++i)
            ok = ReadCondition((*conditions)[i], t.conditions[i], At(At(ctx, "conditions"), i)) && ok;
    }
    return ok;
}

// Reads one state with its motion. Duplicate names, the type of the speed parameter and the order
// of the thresholds are left to Link, which covers states built in code too.
bool ReadState(const Json& j, AnimatorState& s, const ReadContext& ctx,
               const AnimatorController::ClipResolver& clips, std::vector<std::string>& errors) {
    if (!j.is_object()) {
        ctx.Error("expected a state {\"name\", \"clip\" or \"blendTree\", ...}");
        return false;
    }
    bool ok = OnlyKnownFields(j, {"name", "clip", "blendTree", "speed", "speedParameter"}, ctx);
    ok = ReadOptional(j, "name", s.name, ctx, true) && ok;
    ok = ReadOptional(j, "speed", s.speed, ctx) && ok;
    ok = ReadOptional(j, "speedParameter", s.speedParameter, ctx) && ok;
    if (j.contains("clip") && j.contains("blendTree")) {
        ctx.Error("a state plays a clip or a blend tree, not both");
        return false;
    }
    if (const auto clip = j.find("clip"); clip != j.end()) {
        s.clip = ReadClipReference(*clip, At(ctx, "clip"), clips, errors);
        ok = bool(s.clip) && ok;
    } else if (const auto tree = j.find("blendTree"); tree != j.end()) {
        const ReadContext bctx = At(ctx, "blendTree");
        if (!tree->is_object()) {
            bctx.Error("expected {\"parameter\", \"children\": [{\"threshold\", \"clip\"}, ...]}");
            return false;
        }
        ok = OnlyKnownFields(*tree, {"parameter", "children"}, bctx) && ok;
        ok = ReadOptional(*tree, "parameter", s.blendTree.parameter, bctx, true) && ok;
        const auto children = tree->find("children");
        // An empty list has to be refused here: isBlendTree() goes by the presence of children, so
        // such a state would later pass for one without a motion.
        if (children == tree->end() || !children->is_array() || children->empty()) {
            At(bctx, "children").Error("a blend tree needs a list of at least one child");
            return false;
        }
        s.blendTree.children.resize(children->size());
        for (size_t i = 0; i < children->size(); ++i) {
            const ReadContext cctx = At(At(bctx, "children"), i);
            const Json& c = (*children)[i];
            BlendTreeChild& child = s.blendTree.children[i];
            if (!c.is_object()) {
                cctx.Error("expected {\"threshold\", \"clip\"}");
                ok = false;
                // Moves on so that problems in later children are reported too. The slot keeps its
                // defaults, but ok is false and FromJson will drop the controller.
                continue;
            }
            ok = OnlyKnownFields(c, {"threshold", "clip"}, cctx) && ok;
            ok = ReadOptional(c, "threshold", child.threshold, cctx, true) && ok;
            if (!c.contains("clip")) {
                At(cctx, "clip").Error("missing");
                ok = false;
                continue;
            }
            child.clip = ReadClipReference(c["clip"], At(cctx, "clip"), clips, errors);
            ok = bool(child.clip) && ok;
        }
    } else {
        ctx.Error("state '" + s.name + "' has no motion (\"clip\" or \"blendTree\")");
        ok = false;
    }
    return ok;
}

// Reads the layer's own fields, then its states, then its transitions. A missing or malformed
// states list ends the reading at once, so problems in the transitions are then not reported.
bool ReadLayer(const Json& j, AnimatorLayer& layer, const ReadContext& ctx,
               const AnimatorController::ClipResolver& clips, std::vector<std::string>& errors) {
    if (!j.is_object()) {
        ctx.Error("expected a layer {\"name\", \"states\", ...}");
        return false;
    }
    bool ok =
        OnlyKnownFields(j, {"name", "weight", "blending", "defaultState", "states", "transitions"}, ctx);
    ok = ReadOptional(j, "name", layer.name, ctx) && ok;
    ok = ReadOptional(j, "weight", layer.weight, ctx) && ok;
    ok = ReadOptional(j, "blending", layer.blending, ctx) && ok;
    ok = ReadOptional(j, "defaultState", layer.defaultState, ctx) && ok;
    const auto states = j.find("states");
    if (states == j.end() || !states->is_array()) {
        At(ctx, "states").Error("expected a list of states");
        return false;
    }
    // An empty list gets through here and is reported by Link.
    layer.states.resize(states->size());
    for (size_t i = 0; i < states->size(); ++i)
        ok = ReadState((*states)[i], layer.states[i], At(At(ctx, "states"), i), clips, errors) && ok;
    if (const auto transitions = j.find("transitions"); transitions != j.end()) {
        if (!transitions->is_array()) {
            At(ctx, "transitions").Error("expected a list of transitions");
            return false;
        }
        layer.transitions.resize(transitions->size());
        for (size_t i = 0; i < transitions->size(); ++i)
            ok = ReadTransition((*transitions)[i], layer.transitions[i], At(At(ctx, "transitions"), i)) && ok;
    }
    return ok;
}

bool ReadParameter(const Json& j, AnimatorParameter& p, const ReadContext& ctx) {
    if (!j.is_object()) {
        ctx.Error("expected a parameter {\"name\", \"type\", \"default\"}");
        return false;
    }
    bool ok = OnlyKnownFields(j, {"name", "type", "default"}, ctx);
    ok = ReadOptional(j, "name", p.name, ctx, true) && ok;
    ok = ReadOptional(j, "type", p.type, ctx, true) && ok;
    // The type says which field the default belongs to, so the default is read only when
    // everything before it was read without error.
    if (!ok || !j.contains("default")) return ok;
    // Only the field for the type is written: {"type": "Int", "default": 3} sets defaultInt and
    // leaves defaultFloat at 0 and defaultBool at false.
    switch (p.type) {
    case AnimatorParameterType::Float:
        return ReadOptional(j, "default", p.defaultFloat, ctx);
    case AnimatorParameterType::Int:
        return ReadOptional(j, "default", p.defaultInt, ctx);
    case AnimatorParameterType::Bool:
    case AnimatorParameterType::Trigger:
        return ReadOptional(j, "default", p.defaultBool, ctx);
    }
    return ok;
}

} // namespace

// Returns null on failure, with the reasons added to errors. A root that is not an object or a
// missing layers list ends the reading at once; other problems are gathered first. The file name
// serves for messages and also becomes the controller's name.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const Json& data, const std::string& file,
                                                                 std::vector<std::string>& errors,
                                                                 const ClipResolver& clips) {
    ReadContext ctx;
    ctx.file = file;
    ctx.errors = &errors;
    if (!data.is_object()) {
        ctx.Error("expected an animator object, got " + std::string(data.type_name()));
        return nullptr;
    }
    auto controller = std::make_shared<AnimatorController>();
    controller->name = file;
    bool ok = OnlyKnownFields(data, {"kind", "parameters", "layers"}, ctx);
    // The end test has to come first, as an end iterator may not be dereferenced. A kind that is
    // not a string compares unequal and is reported as well.
    if (const auto kind = data.find("kind"); kind == data.end() || *kind != "animator") {
        At(ctx, "kind").Error("expected \"animator\"");
        ok = false;
    }
    if (const auto params = data.find("parameters"); params != data.end()) {
        if (!params->is_array()) {
            At(ctx, "parameters").Error("expected a list of parameters");
            ok = false;
        } else {
            controller->parameters.resize(params->size());
            for (size_t i = 0; i < params->size(); ++i)
                ok = ReadParameter((*params)[i], controller->parameters[i], At(At(ctx, "parameters"), i)) &&
                     ok;
        }
    }
    const auto layers = data.find("layers");
    if (layers == data.end() || !layers->is_array()) {
        At(ctx, "layers").Error("expected a list of layers");
        return nullptr;
    }
    controller->layers.resize(layers->size());
    for (size_t i = 0; i < layers->size(); ++i)
        ok = ReadLayer((*layers)[i], controller->layers[i], At(At(ctx, "layers"), i), clips, errors) && ok;
    // Link runs only on data that was read without error. After a failed read it could report mere
    // consequences, such as a transition to a state whose name could not be read.
    if (!ok || !controller->Link(ctx)) return nullptr;
    return controller;
}

} // namespace eng
