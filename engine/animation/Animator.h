#pragma once

#include "engine/animation/AnimatorController.h"
#include "engine/assets/Reflection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// Which clock drives an Animator.
enum class AnimatorUpdateMode {
    ScaledTime,   // game time: slowed by slow motion, frozen at time scale 0
    UnscaledTime, // real time: interface panels that animate while the game is paused
};

template <> struct EnumNames<AnimatorUpdateMode> {
    static constexpr std::array<std::pair<AnimatorUpdateMode, const char*>, 2> entries{
        {{AnimatorUpdateMode::ScaledTime, "ScaledTime"}, {AnimatorUpdateMode::UnscaledTime, "UnscaledTime"}}};
};

/// What a layer is playing.
struct AnimatorStateInfo {
    const AnimatorState* state = nullptr; // none when the layer plays nothing
    std::string_view name;
    uint32_t nameHash = 0;       // AnimatorHash(name)
    double normalizedTime = 0.0; // passes through the state: 2.25 = a quarter into its third loop
    float length = 0.0f;         // s of one pass at speed 1
    float speed = 0.0f;          // the state's speed times its speed parameter
    bool loop = false;

    bool IsName(std::string_view stateName) const { return state && name == stateName; }
};

/// Plays an AnimatorController on its object: parameters, states on layers, transitions, cross-fades
/// and animation events, writing clip values into the local angle, position and scale of the object
/// and its children and into float fields of their components.
///
/// When it runs: once per frame after every OnUpdate and before OnLateUpdate (a routine of its own,
/// resumed with the frame's routines), so game code may set parameters and start states in OnUpdate
/// and read or override the pose in OnLateUpdate (inverse kinematics goes there). Disabling the
/// component pauses it where it is, keeping playback and parameters; so does StopAllRoutines on it,
/// until it is next enabled.
///
/// Layers are evaluated in order; an Override layer replaces what it animates by its weight, an
/// Additive layer adds its values times its weight. Where no lower layer animates a value, a layer
/// blends from the value its target had when the Animator bound it. Within a layer a cross-fade
/// blends source and destination linearly (angles as plain degrees); a value animated by neither
/// stays as it was. Starting a cross-fade during another blends from the pose the layer showed at
/// that moment. A layer takes the controller's transitions only while it is not cross-fading.
///
/// Events fire when playback passes their time (a state's first update includes its start time),
/// once per pass, also on every loop and when a long frame skips over them; a blend tree fires the
/// events of its dominant clip. Each event calls the operation of that name on every component of
/// this object; a warning is logged when none has it.
///
/// The targets of a controller's clips are looked up once (on the first update, or after Rebind) and
/// cached; an update allocates nothing.
class Animator : public Component {
    FLIPFALL_COMPONENT(Animator, Component)
public:
    std::string controller; // resource path of an "animator" data resource
    float speed = 1.0f;     // rate of all playback and transitions, 0 or more
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::ScaledTime;

    static void Describe(TypeBuilder<Animator>& t);

    Animator();
    ~Animator() override;

    /// Plays a controller built in code instead of the `controller` resource (it must be linked).
    void SetController(std::shared_ptr<const AnimatorController> controllerData);
    /// The controller being played (loaded from `controller` on first use), or none.
    const AnimatorController* controllerData() const;

    // Playback. `layer` -1 means the first layer that has a state of that name.
    /// Switches to the state at once, at `normalizedTime`.
    void Play(std::string_view state, int layer = -1, float normalizedTime = 0.0f);
    /// Cross-fades to the state, restarted at `normalizedTimeOffset`, over `normalizedDuration` times
    /// the length of the state being left.
    void CrossFade(std::string_view state, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = 0.0f);
    /// Cross-fades to the state over `seconds`, starting `fixedTimeOffset` seconds into it. A
    /// duration of 0 or less switches at once.
    void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1,
                              float fixedTimeOffset = 0.0f);
    bool HasState(std::string_view state, int layer = -1) const;
    /// The state a layer is leaving while in a cross-fade from a playing state, else the one it plays.
    AnimatorStateInfo GetCurrentStateInfo(int layer) const;
    /// The state a layer is fading into; empty when it is not in a transition.
    AnimatorStateInfo GetNextStateInfo(int layer) const;
    bool IsInTransition(int layer) const;

    int layerCount() const;
    int GetLayerIndex(std::string_view layerName) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);

    // Parameters. Unknown names and wrong types are logged as warnings and change nothing.
    bool HasParameter(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    /// Stays set until a transition that tests it fires, or ResetTrigger.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    /// One step of `deltaSeconds` on the Animator's clock (before `speed`): advance, take transitions,
    /// evaluate, write, then fire the events passed. The frame calls this by itself; call it by hand to
    /// apply a Play at once (Update(0)) or to drive a disabled Animator.
    void Update(float deltaSeconds);
    /// Forgets the cached targets (after the animated hierarchy changed); the next update finds them again.
    void Rebind();

    void OnEnable() override;

private:
    /// One animated value of the object: a transform property or a float field.
    struct Channel {
        ClipProperty kind = ClipProperty::Angle; // what the channel drives
        Transform* transform = nullptr;   // transform properties
        float* value = nullptr;           // float fields
        std::shared_ptr<LifeToken> token; // of the transform or the component owning `value`
        float rest = 0.0f;                // the value when bound: what a partial layer blends from
    };
    /// A clip with, per curve, the channel it drives (-1: its target does not exist).
    struct BoundClip {
        const AnimationClip* clip = nullptr;
        std::vector<int> channels;
    };
    /// Playback of one state, in normalized time (passes through the state).
    struct Playback {
        int state = -1;
        double time = 0.0;
        double previous = 0.0;
        bool fresh = true; // no update yet: the first one includes the start time for events
    };
    struct LayerRuntime {
        Playback current;
        Playback next;
        bool inTransition = false;
        bool fromPose = false; // the cross-fade leaves `frozen`, not `current`
        bool evaluatedInTransition = false;
        float duration = 0.0f; // s of the cross-fade
        float elapsed = 0.0f;  // s into it
        float weight = 1.0f;
        std::vector<float> pose; // what the layer showed at its last evaluation, per channel
        std::vector<uint8_t> poseHas;
        std::vector<float> frozen; // the pose an interrupted cross-fade leaves
        std::vector<uint8_t> frozenHas;
    };
    struct PendingEvent {
        const AnimationEvent* event = nullptr;
        const AnimationClip* clip = nullptr;
    };
    struct ParameterValue {
        float number = 0.0f;
        int integer = 0;
        bool flag = false;
    };

    Routine Run();
    bool Ready() const;
    void Install(std::shared_ptr<const AnimatorController> controllerData);
    void Bind();
    int ChannelFor(const ClipCurve& curve, const AnimationClip& clip);
    int FindLayerOfState(std::string_view state, int layer, int& stateIndex) const;
    ParameterValue* Parameter(std::string_view name, AnimatorParameterType type, const char* action);
    const ParameterValue* Parameter(std::string_view name, AnimatorParameterType type,
                                    const char* action) const;

    const AnimatorState& StateOf(size_t layer, int state) const;
    float StateLength(const AnimatorState& state) const;
    float StateSpeed(const AnimatorState& state) const;
    /// Index into the blend tree's children and the weight of the next child.
    void BlendSegment(const AnimatorState& state, size_t& first, float& blend) const;
    bool ConditionsHold(const AnimatorTransition& transition) const;
    void ConsumeTriggers(const AnimatorTransition& transition);

    void AdvanceLayer(size_t layer, float dt);
    void Advance(size_t layer, Playback& playback, float dt, bool collectEvents);
    void CollectEvents(size_t layer, const Playback& playback, double from, double to, bool includeStart);
    void StartTransition(size_t layer, int state, float seconds, float offset, float leftover);
    void EvaluateLayer(size_t layer);
    void Accumulate(size_t layer, const Playback& playback, float weight);
    void SampleClip(int slot, const Playback& playback, float weight);
    float ReadChannel(const Channel& channel) const;
    void WriteChannel(const Channel& channel, float value) const;
    void DispatchEvents();

    void PlayOperation(const std::string& state) { Play(state); }
    void SetTriggerOperation(const std::string& name) { SetTrigger(name); }
    std::string Who() const;

    std::shared_ptr<const AnimatorController> controller_;
    std::string loadedPath_; // `controller` as last loaded
    bool fromCode_ = false;  // SetController was used; `controller` is not read
    bool bound_ = false;
    std::vector<ParameterValue> parameters_;
    std::vector<LayerRuntime> layers_;
    std::vector<Channel> channels_;
    std::vector<BoundClip> clips_;
    std::vector<int> stateSlots_;    // per layer and state: first index into slotClips_
    std::vector<int> layerSlots_;    // per layer: first index into stateSlots_
    std::vector<int> slotClips_;     // per state (and blend child): index into clips_
    std::vector<float> accumulated_; // per channel, for one layer
    std::vector<float> weights_;     // per channel, for one layer
    std::vector<float> output_;      // per channel, all layers
    std::vector<uint8_t> outputHas_;
    std::vector<PendingEvent> pending_;
    bool dispatching_ = false;
};

} // namespace eng
