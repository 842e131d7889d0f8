#pragma once

#include "engine/animation/AnimationClip.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// The 32-bit FNV-1a hash of a state or parameter name, for look-ups without strings.
constexpr uint32_t AnimatorHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (const char c : name) {
        h ^= uint8_t(c);
        h *= 16777619u;
    }
    return h;
}

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

template <> struct EnumNames<AnimatorParameterType> {
    static constexpr std::array<std::pair<AnimatorParameterType, const char*>, 4> entries{
        {{AnimatorParameterType::Float, "Float"},
         {AnimatorParameterType::Int, "Int"},
         {AnimatorParameterType::Bool, "Bool"},
         {AnimatorParameterType::Trigger, "Trigger"}}};
};

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.0f; // Float
    int defaultInt = 0;        // Int
    bool defaultBool = false;  // Bool and Trigger (a trigger set from the start)
    uint32_t hash = 0;         // AnimatorHash(name), set by Link
};

/// If / IfNot test bools and triggers; Greater / Less test floats and ints; Equals / NotEqual ints.
enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

template <> struct EnumNames<ConditionMode> {
    static constexpr std::array<std::pair<ConditionMode, const char*>, 6> entries{
        {{ConditionMode::If, "If"},
         {ConditionMode::IfNot, "IfNot"},
         {ConditionMode::Greater, "Greater"},
         {ConditionMode::Less, "Less"},
         {ConditionMode::Equals, "Equals"},
         {ConditionMode::NotEqual, "NotEqual"}}};
};

struct AnimatorCondition {
    std::string parameter;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.0f;  // compared with the parameter (Greater, Less, Equals, NotEqual)
    int parameterIndex = -1; // set by Link
};

struct BlendTreeChild {
    float threshold = 0.0f; // parameter value at which this clip plays alone
    std::shared_ptr<const AnimationClip> clip;
};

/// Blends the two clips whose thresholds surround the parameter's value, linearly; below the first
/// or above the last threshold that clip plays alone. Children play in step (one normalized time).
struct BlendTree1D {
    std::string parameter;                // a Float parameter
    std::vector<BlendTreeChild> children; // thresholds increasing
    int parameterIndex = -1;              // set by Link
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip; // the motion: a clip, or
    BlendTree1D blendTree;                     //   a 1D blend, when it has children
    float speed = 1.0f;                        // playback rate, times the speed parameter if any
    std::string speedParameter;                // optional Float parameter multiplying `speed`
    uint32_t hash = 0;                         // AnimatorHash(name), set by Link
    int speedParameterIndex = -1;              // set by Link
    std::vector<int> transitions;              // indexes into the layer's transitions from here, set by Link

    bool isBlendTree() const { return !blendTree.children.empty(); }
    /// Loops when its clip does (a blend tree's children all agree, see Link).
    bool loop() const;
};

inline constexpr int kAnyState = -1;
inline constexpr const char* kAnyStateName = "Any State";

struct AnimatorTransition {
    std::string from;                 // state name, or "Any State"
    std::string to;                   // state name
    bool hasExitTime = false;         // wait until the source reaches `exitTime`
    float exitTime = 1.0f;            // normalized time of the source (1 = its end): a non-looping source
                                      //   may leave from then on, a looping one as it passes exitTime + k
    float duration = 0.0f;            // s of cross-fade (0: switch at once)
    float offset = 0.0f;              // normalized time at which the destination starts
    bool canTransitionToSelf = false; // Any State only: may restart the state it is already in
    std::vector<AnimatorCondition> conditions; // all must hold
    int fromIndex = kAnyState;                 // set by Link
    int toIndex = -1;                          // set by Link
};

/// How a layer combines with the layers below it.
enum class LayerBlending {
    Override, // replaces what it animates, by the layer's weight
    Additive, // adds its values, times the layer's weight
};

template <> struct EnumNames<LayerBlending> {
    static constexpr std::array<std::pair<LayerBlending, const char*>, 2> entries{
        {{LayerBlending::Override, "Override"}, {LayerBlending::Additive, "Additive"}}};
};

struct AnimatorLayer {
    std::string name;
    float weight = 1.0f; // 0-1 starting weight; layer 0 always counts as 1
    LayerBlending blending = LayerBlending::Override;
    std::string defaultState; // played on start; empty means the first state
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    int defaultStateIndex = 0;            // set by Link
    std::vector<int> anyStateTransitions; // set by Link

    int FindState(std::string_view name) const;
    int FindState(uint32_t hash) const;
};

/// An animation state machine as data ({"kind": "animator", ...}) or built in code. Shared, read-only,
/// by every Animator that plays it; each Animator keeps its own parameters and playback.
///
///   {"kind": "animator",
///    "parameters": [{"name": "RunSpeed", "type": "Float", "default": 1},
///                   {"name": "Direction", "type": "Float"},
///                   {"name": "Hit", "type": "Trigger"}],
///    "layers": [
///      {"name": "Base", "defaultState": "idle",
///       "states": [{"name": "idle", "clip": "Animations/idle"},
///                  {"name": "hit", "clip": "Animations/hit"},
///                  {"name": "run", "clip": "Animations/run", "speedParameter": "RunSpeed"},
///                  {"name": "jump", "blendTree": {"parameter": "Direction", "children": [
///                      {"threshold": 0, "clip": "Animations/jump_up"},
///                      {"threshold": 1, "clip": "Animations/jump_right"}]}}],
///       "transitions": [{"from": "jump", "to": "idle", "exitTime": 1, "duration": 0.2},
///                       {"from": "Any State", "to": "hit", "duration": 0.1,
///                        "conditions": [{"parameter": "Hit", "mode": "If"}]}]},
///      {"name": "Stiffness", "weight": 1, "blending": "Override", "states": [...]}]}
///
/// A "clip" is a resource path or an inline clip object. Transition durations are seconds.
class AnimatorController {
public:
    std::string name; // resource path or a name given in code; used in messages
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    // Building in code; call Link when done.
    AnimatorParameter& AddParameter(std::string parameterName, AnimatorParameterType type);
    AnimatorLayer& AddLayer(std::string layerName, float weight = 1.0f,
                            LayerBlending blending = LayerBlending::Override);
    AnimatorState& AddState(size_t layer, std::string stateName, std::shared_ptr<const AnimationClip> clip);
    AnimatorTransition& AddTransition(size_t layer, std::string from, std::string to);

    /// Resolves names to indexes and checks the whole machine: unique names, known states and
    /// parameters of the right types, motions present, thresholds increasing, every transition with an
    /// exit time or a condition. Problems go to `ctx`; an Animator plays only a linked controller.
    bool Link(const ReadContext& ctx);
    bool linked() const { return linked_; }

    int FindParameter(std::string_view parameterName) const;
    int FindParameter(uint32_t hash) const;

    /// Finds the clip a state names by resource path; reports on `ctx` and returns none if it cannot.
    using ClipResolver =
        std::function<std::shared_ptr<const AnimationClip>(const std::string& path, const ReadContext& ctx)>;
    /// Reads and links a controller from its data form. Returns none and records every problem in
    /// `errors` as "<file>: field '<field>': <problem>".
    static std::shared_ptr<AnimatorController> FromJson(const Json& data, const std::string& file,
                                                        std::vector<std::string>& errors,
                                                        const ClipResolver& clips);

private:
    bool linked_ = false;
};

} // namespace eng
