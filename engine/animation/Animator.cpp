/*
 * Plays an animator controller on a scene object. Each Update advances the layers' states and
 * transitions, samples their clips into channels by weight, stacks the layers from the first up,
 * writes the result to transforms and float fields, and calls the due events last. Install sets
 * parameters and layers to the controller's defaults; Bind turns clip curves into channel indices
 * and has to run before sampling or event collection. The layers share the scratch arrays
 * accumulated_ and weights_, which hold only the layer evaluated last. Events wait in pending_
 * until the pose has been written.
 */
#include "engine/animation/Animator.h"

#include "engine/animation/AnimationLibrary.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace eng {

FLIPFALL_REGISTER_COMPONENT(Animator);

namespace {

/// Shortest state length used in divisions, s.
constexpr float kMinLength = 1e-4f;
/// Most passes over one event in a single update: a frame far longer than a short looping clip
/// must not turn into thousands of calls.
constexpr int kMaxEventPasses = 8;

bool IsMotion(ClipProperty p) {
    return p == ClipProperty::MotionX || p == ClipProperty::MotionY;
}

/// Clip time (s) at normalized time `n`.
float ClipTime(const AnimationClip& clip, double n) {
    // Only the fraction counts: with a length of 1.2 s, n = 2.25 gives 0.3 s and n = -0.25 gives
    // 0.9 s, so playing backwards wraps too. A clip that does not loop holds its first or last
    // moment instead.
    if (clip.loop) return float((n - std::floor(n)) * clip.length);
    return float(std::clamp(n, 0.0, 1.0) * clip.length);
}

/// How much `curve` changes while playback goes from `from` to `to` (normalized), counting whole loops.
float CurveChange(const Curve& curve, const AnimationClip& clip, double from, double to) {
    if (!clip.loop) return curve.Evaluate(ClipTime(clip, to)) - curve.Evaluate(ClipTime(clip, from));
    // For a curve rising evenly from 0 to 2 m, going from 0.9 to 1.1 crosses one loop: 0.2 - 1.8 +
    // 1 * 2 = 0.4 m. Without the loop term the object would jump back by 1.6 m.
    const double loops = std::floor(to) - std::floor(from);
    const float perLoop = curve.Evaluate(clip.length) - curve.Evaluate(0.0f);
    return curve.Evaluate(ClipTime(clip, to)) - curve.Evaluate(ClipTime(clip, from)) + float(loops) * perLoop;
}

} // namespace

// The operations can be named by animation events as well: DispatchEvents looks through the
// components of the object, and this Animator is one of them.
void Animator::Describe(TypeBuilder<Animator>& t) {
    t.Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Field("updateMode", &Animator::updateMode)
        .Operation("Play", &Animator::PlayOperation)
        .Operation("SetTrigger", &Animator::SetTriggerOperation);
}

Animator::Animator() {
    pending_.reserve(8);
}

Animator::~Animator() = default;

std::string Animator::Who() const {
    return "Animator on '" + sceneObject().Path() + "'";
}

// ---------------------------------------------------------------------------------------------
// Controller.

void Animator::OnEnable() {
    StartRoutine(Run());
}

// Waits before the first Update, so enabling alone moves nothing. updateMode is read anew each
// frame and may be changed while playing.
Routine Animator::Run() {
    for (;;) {
        // Resumed with the frame's routines: after every OnUpdate, before every OnLateUpdate.
        co_await NextFrame{};
        const Time& time = engine().time();
        Update(updateMode == AnimatorUpdateMode::UnscaledTime ? time.unscaledDeltaTime() : time.deltaTime());
    }
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controllerData) {
    // From here on Ready ignores the controller field, even if the data handed in is empty or gets
    // refused by Install.
    fromCode_ = true;
    Install(std::move(controllerData));
}

const AnimatorController* Animator::controllerData() const {
    return Ready() ? controller_.get() : nullptr;
}

// The gate in front of everything that needs a controller. It loads the named resource on first
// use and again whenever the controller field has changed, which resets parameters and layers
// through Install.
bool Animator::Ready() const {
    if (!fromCode_ && controller != loadedPath_) {
        // Loading on first use is a cache fill: it changes nothing the caller can see besides the answer.
        auto* self = const_cast<Animator*>(this);
        // Set before loading, so a path that fails is not tried again on every call.
        self->loadedPath_ = controller;
        self->Install(controller.empty() ? nullptr : AnimationLibrary::Of(engine()).Controller(controller));
    }
    return controller_ != nullptr;
}

void Animator::Install(std::shared_ptr<const AnimatorController> controllerData) {
    // The indices that linking resolves (default states, parameters, transition targets) are used
    // below without further checks, so an unlinked controller counts as none.
    if (controllerData && !controllerData->linked()) {
        Log::Error(Who() + ": controller '" + controllerData->name +
                   "' is not linked (call Link after building it)");
        controllerData.reset();
    }
    controller_ = std::move(controllerData);
    // The channels and tables still describe the previous controller; the next Update binds
    // afresh.
    bound_ = false;
    parameters_.clear();
    layers_.clear();
    if (!controller_) return;
    for (const AnimatorParameter& p : controller_->parameters)
        parameters_.push_back(ParameterValue{p.defaultFloat, p.defaultInt, p.defaultBool});
    layers_.resize(controller_->layers.size());
    for (size_t i = 0; i < layers_.size(); ++i) {
        const AnimatorLayer& layer = controller_->layers[i];
        layers_[i].weight = layer.weight;
        // Starts with previous equal to time and marked fresh, so an event at the very start of
        // the state is still called.
        layers_[i].current = Playback{layer.defaultStateIndex, 0.0, 0.0, true};
    }
}

void Animator::Rebind() {
    // The work waits for the next Update. States and parameters keep their values, but rest values
    // are read again, and by then may be ones this Animator wrote.
    bound_ = false;
}

// Resolves one curve to an index into channels_, or -1 with a warning, in which case SampleClip
// skips the curve. Curves of different clips that drive the same value share one channel; that is
// what lets them blend.
int Animator::ChannelFor(const ClipCurve& curve, const AnimationClip& clip) {
    Transform* target = transform().Find(curve.path);
    if (!target) {
        Log::Warning(Who() + ": clip '" + clip.name + "' animates '" + curve.path +
                     "', which does not exist");
        return -1;
    }
    Channel channel;
    channel.kind = curve.property;
    if (channel.kind == ClipProperty::Float) {
        // The first component that is (or derives from) the named type.
        for (const auto& c : target->sceneObject().components()) {
            if (!c->IsAlive()) continue;
            // Climbs from the component's own type to its bases, so a curve naming a base type
            // matches a derived component.
            for (const TypeInfo* t = &c->Type(); t && !channel.value; t = t->base())
                if (t->name() == curve.component) {
                    // Looked up on the actual type, not the matched base. The first match decides:
                    // if its field is no float, later components are not tried.
                    const FieldInfo* f = c->Type().FindField(curve.field);
                    if (!f || !f->floatAddress) {
                        Log::Warning(Who() + ": clip '" + clip.name + "' animates " + curve.component + "." +
                                     curve.field + ", which is not a float field");
                        return -1;
                    }
                    // Fields are addressed from the component, as the scene loader reads them.
                    channel.value = f->floatAddress(c.get());
                    // Lets ReadChannel and WriteChannel see that the target is gone without
                    // touching the target itself.
                    channel.token = c->Token();
                }
            if (channel.value) break;
        }
        if (!channel.value) {
            Log::Warning(Who() + ": clip '" + clip.name + "' animates " + curve.component + "." +
                         curve.field + " of '" + curve.path + "', which has no " + curve.component);
            return -1;
        }
    } else {
        channel.transform = target;
        channel.token = target->Token();
    }
    // The same property of the same target is the same channel. Float channels are told apart by
    // the field's address, the others by transform and property.
    for (size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].kind == channel.kind && channels_[i].transform == channel.transform &&
            channels_[i].value == channel.value)
            return int(i);
    // Read once at binding. Update uses it as the base wherever no lower layer has set the
    // channel.
    channel.rest = ReadChannel(channel);
    channels_.push_back(std::move(channel));
    return int(channels_.size() - 1);
}

// Flattens the controller into index tables. With states A (one clip) and B (three children) in
// layer 0 and C (one clip) in layer 1, layerSlots_ is {0, 2}, stateSlots_ is {0, 1, 4} and
// slotClips_ has five entries; B's second child is slotClips_[stateSlots_[0 + 1] + 1], entry 2.
// The controller must be installed.
void Animator::Bind() {
    bound_ = true;
    channels_.clear();
    clips_.clear();
    stateSlots_.clear();
    layerSlots_.clear();
    slotClips_.clear();
    auto slotOf = [&](const AnimationClip* clip) {
        // A clip shared by several states is bound once, so its missing targets are warned about
        // once per binding.
        for (size_t i = 0; i < clips_.size(); ++i)
            if (clips_[i].clip == clip) return int(i);
        BoundClip bound;
        bound.clip = clip;
        for (const ClipCurve& curve : clip->curves)
            bound.channels.push_back(ChannelFor(curve, *clip));
        clips_.push_back(std::move(bound));
        return int(clips_.size() - 1);
    };
    for (const AnimatorLayer& layer : controller_->layers) {
        layerSlots_.push_back(int(stateSlots_.size()));
        for (const AnimatorState& state : layer.states) {
            stateSlots_.push_back(int(slotClips_.size()));
            if (state.isBlendTree())
                for (const BlendTreeChild& child : state.blendTree.children)
                    slotClips_.push_back(slotOf(child.clip.get()));
            else
                slotClips_.push_back(slotOf(state.clip.get()));
        }
    }
    // Counted only now, because slotOf adds channels while the loop above runs.
    const size_t n = channels_.size();
    accumulated_.assign(n, 0.0f);
    weights_.assign(n, 0.0f);
    output_.assign(n, 0.0f);
    outputHas_.assign(n, 0);
    for (LayerRuntime& layer : layers_) {
        layer.pose.assign(n, 0.0f);
        layer.poseHas.assign(n, 0);
        layer.frozen.assign(n, 0.0f);
        layer.frozenHas.assign(n, 0);
        // The pose was just cleared and channel indices may have changed, so it must not be frozen
        // before it is evaluated again.
        layer.evaluatedInTransition = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Look-ups.

const AnimatorState& Animator::StateOf(size_t layer, int state) const {
    // The layer and state must be valid; callers rule out -1 first.
    return controller_->layers[layer].states[size_t(state)];
}

// A negative layer searches them all from the first up, and the first one with a state of that
// name wins. Otherwise only the given layer is searched. On failure both the result and stateIndex
// are -1.
int Animator::FindLayerOfState(std::string_view state, int layer, int& stateIndex) const {
    stateIndex = -1;
    if (!Ready()) return -1;
    const auto& layers = controller_->layers;
    if (layer >= int(layers.size())) return -1;
    for (size_t i = layer < 0 ? 0 : size_t(layer); i < layers.size(); ++i) {
        stateIndex = layers[i].FindState(state);
        if (stateIndex >= 0) return int(i);
        if (layer >= 0) break;
    }
    return -1;
}

// Shared by the setters and getters below: warns and returns null without a controller, for an
// unknown name or for the wrong type. The pointer goes into parameters_, so it holds only until
// the next Install.
const Animator::ParameterValue* Animator::Parameter(std::string_view name, AnimatorParameterType type,
                                                    const char* action) const {
    if (!Ready()) {
        Log::Warning(Who() + ": " + action + " '" + std::string(name) + "' without a controller");
        return nullptr;
    }
    const int index = controller_->FindParameter(name);
    if (index < 0) {
        Log::Warning(Who() + ": " + action + ": no parameter '" + std::string(name) + "'");
        return nullptr;
    }
    const AnimatorParameterType actual = controller_->parameters[size_t(index)].type;
    // Triggers may be read and set as bools, but a bool is not accepted where a trigger is asked
    // for.
    const bool fits =
        actual == type || (type == AnimatorParameterType::Bool && actual == AnimatorParameterType::Trigger);
    if (!fits) {
        Log::Warning(Who() + ": " + action + ": parameter '" + std::string(name) + "' is a " +
                     EnumName(actual) + ", not a " + EnumName(type));
        return nullptr;
    }
    return &parameters_[size_t(index)];
}

Animator::ParameterValue* Animator::Parameter(std::string_view name, AnimatorParameterType type,
                                              const char* action) {
    // Casting const away is fine, as this overload runs on a non-const Animator.
    return const_cast<ParameterValue*>(std::as_const(*this).Parameter(name, type, action));
}

// The parameter multiplies the state's own speed: 1.5 with a parameter at 2 plays at 3. The result
// may be negative, which plays the state backwards.
float Animator::StateSpeed(const AnimatorState& state) const {
    float s = state.speed;
    if (state.speedParameterIndex >= 0) s *= parameters_[size_t(state.speedParameterIndex)].number;
    return s;
}

// Finds the two neighbouring children around the parameter. With thresholds 0, 2 and 6, a value of
// 3 gives first = 1 and blend = (3 - 2) / (6 - 2) = 0.25. The thresholds must ascend.
void Animator::BlendSegment(const AnimatorState& state, size_t& first, float& blend) const {
    const auto& children = state.blendTree.children;
    const float p = state.blendTree.parameterIndex >= 0
                        ? parameters_[size_t(state.blendTree.parameterIndex)].number
                        : 0.0f;
    first = 0;
    blend = 0.0f;
    // Written as a negated comparison so that NaN also ends up at the first child.
    if (children.size() < 2 || !(p > children.front().threshold)) return;
    if (p >= children.back().threshold) {
        // first is now the last child and blend stays 0, so callers may use first + 1 only when
        // blend is above 0.
        first = children.size() - 1;
        return;
    }
    while (first + 2 < children.size() && p >= children[first + 1].threshold)
        ++first;
    const float t0 = children[first].threshold, t1 = children[first + 1].threshold;
    // Here p is at least t0 and below t1, so the divisor is above zero.
    blend = (p - t0) / (t1 - t0);
}

// The length of a blend tree lies between those of the two children in play: 1.0 s and 0.6 s at
// blend 0.25 make 0.9 s. The floor of kMinLength keeps the divisions by this result away from
// zero.
float Animator::StateLength(const AnimatorState& state) const {
    if (!state.isBlendTree()) return std::max(state.clip->length, kMinLength);
    size_t first = 0;
    float blend = 0.0f;
    BlendSegment(state, first, blend);
    const auto& children = state.blendTree.children;
    const float a = children[first].clip->length;
    const float b = children[std::min(first + 1, children.size() - 1)].clip->length;
    return std::max(Lerp(a, b, blend), kMinLength);
}

// All conditions must hold; an empty list holds, so a transition can go on its exit time alone.
// Triggers are only looked at here and stay set until ConsumeTriggers.
bool Animator::ConditionsHold(const AnimatorTransition& transition) const {
    for (const AnimatorCondition& c : transition.conditions) {
        const ParameterValue& v = parameters_[size_t(c.parameterIndex)];
        const bool isInt =
            controller_->parameters[size_t(c.parameterIndex)].type == AnimatorParameterType::Int;
        // Integers are compared as floats, since the threshold is one.
        const float number = isInt ? float(v.integer) : v.number;
        bool holds = false;
        switch (c.mode) {
        case ConditionMode::If:
            // Bools and triggers both live in flag, so this covers either.
            holds = v.flag;
            break;
        case ConditionMode::IfNot:
            holds = !v.flag;
            break;
        case ConditionMode::Greater:
            holds = number > c.threshold;
            break;
        case ConditionMode::Less:
            holds = number < c.threshold;
            break;
        case ConditionMode::Equals:
            holds = number == c.threshold;
            break;
        case ConditionMode::NotEqual:
            holds = number != c.threshold;
            break;
        }
        if (!holds) return false;
    }
    return true;
}

// Runs only for the transition that is taken. A trigger tested by others stays set until one of
// them goes or ResetTrigger clears it.
void Animator::ConsumeTriggers(const AnimatorTransition& transition) {
    for (const AnimatorCondition& c : transition.conditions)
        if (controller_->parameters[size_t(c.parameterIndex)].type == AnimatorParameterType::Trigger)
            parameters_[size_t(c.parameterIndex)].flag = false;
}

// ---------------------------------------------------------------------------------------------
// Playback control.

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    int s = -1;
    const int l = FindLayerOfState(state, layer, s);
    if (l < 0) {
        Log::Warning(Who() + ": Play: no state '" + std::string(state) + "'");
        return;
    }
    LayerRuntime& rt = layers_[size_t(l)];
    // Cuts to the state at once and drops any cross-fade under way. Being fresh, an event exactly
    // at normalizedTime is still called.
    rt.current = Playback{s, double(normalizedTime), double(normalizedTime), true};
    rt.inTransition = false;
    rt.fromPose = false;
}

void Animator::CrossFade(std::string_view state, float normalizedDuration, int layer,
                         float normalizedTimeOffset) {
    int s = -1;
    const int l = FindLayerOfState(state, layer, s);
    if (l < 0) {
        Log::Warning(Who() + ": CrossFade: no state '" + std::string(state) + "'");
        return;
    }
    const LayerRuntime& rt = layers_[size_t(l)];
    // In the middle of a cross-fade, the state being left is the one that was coming in. The
    // duration is a share of its length: 0.25 of a 2 s state fades for 0.5 s.
    const Playback& leaving = rt.inTransition ? rt.next : rt.current;
    const float seconds =
        leaving.state >= 0 ? normalizedDuration * StateLength(StateOf(size_t(l), leaving.state)) : 0.0f;
    StartTransition(size_t(l), s, seconds, normalizedTimeOffset, 0.0f);
}

void Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int layer, float fixedTimeOffset) {
    int s = -1;
    const int l = FindLayerOfState(state, layer, s);
    if (l < 0) {
        Log::Warning(Who() + ": CrossFadeInFixedTime: no state '" + std::string(state) + "'");
        return;
    }
    // Seconds become a share of the target state's length: 0.3 s into a 1.2 s state is 0.25.
    const float offset = fixedTimeOffset / StateLength(StateOf(size_t(l), s));
    StartTransition(size_t(l), s, seconds, offset, 0.0f);
}

// Switches or starts a cross-fade, for the calls above and for AdvanceLayer. leftover is the part
// of the frame, in seconds, that lies after the transition point; the new state plays it at once
// so no time is lost. Only AdvanceLayer passes more than 0, because playing it collects events and
// that needs Bind's tables.
void Animator::StartTransition(size_t layer, int state, float seconds, float offset, float leftover) {
    LayerRuntime& rt = layers_[layer];
    // With no duration, or nothing to fade from, this is a plain switch. The negated test sends
    // NaN here too.
    if (!(seconds > 0.0f) || rt.current.state < 0) {
        rt.current = Playback{state, double(offset), double(offset), true};
        rt.inTransition = false;
        rt.fromPose = false;
        if (leftover > 0.0f) Advance(layer, rt.current, leftover, true);
        return;
    }
    if (rt.inTransition) {
        // Leave what the layer showed: the blend of the interrupted cross-fade, frozen. Without an
        // evaluation since that cross-fade began there is nothing newer to show, so its source stays.
        if (rt.evaluatedInTransition && bound_) {
            rt.frozen = rt.pose;
            rt.frozenHas = rt.poseHas;
            // From now on current is neither advanced nor sampled; the frozen pose fades out in
            // its place.
            rt.fromPose = true;
        }
    } else {
        rt.fromPose = false;
    }
    rt.next = Playback{state, double(offset), double(offset), true};
    rt.inTransition = true;
    // Stays false until EvaluateLayer has run, so a second cross-fade in the same frame does not
    // freeze a pose from before the first.
    rt.evaluatedInTransition = false;
    rt.duration = seconds;
    rt.elapsed = 0.0f;
    if (leftover > 0.0f) {
        Advance(layer, rt.next, leftover, true);
        // The fade began at the transition point inside the frame, so it has already run this
        // long.
        rt.elapsed = leftover;
    }
}

bool Animator::HasState(std::string_view state, int layer) const {
    int s = -1;
    return FindLayerOfState(state, layer, s) >= 0;
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (!Ready() || layer < 0 || layer >= int(layers_.size())) return info;
    const LayerRuntime& rt = layers_[size_t(layer)];
    // When fading from a frozen pose the old state no longer plays, so the incoming one is
    // reported as current.
    const Playback& p = rt.inTransition && rt.fromPose ? rt.next : rt.current;
    if (p.state < 0) return info;
    const AnimatorState& s = StateOf(size_t(layer), p.state);
    info.state = &s;
    info.name = s.name;
    info.nameHash = s.hash;
    // Counts whole passes: 2.5 is halfway through the third. It also runs beyond 1 for a state
    // that does not loop and has reached its end.
    info.normalizedTime = p.time;
    info.length = StateLength(s);
    info.speed = StateSpeed(s);
    info.loop = s.loop();
    return info;
}

AnimatorStateInfo Animator::GetNextStateInfo(int layer) const {
    AnimatorStateInfo info;
    // next means something only during a transition; this check covers the controller and the
    // layer range as well.
    if (!IsInTransition(layer)) return info;
    const Playback& p = layers_[size_t(layer)].next;
    const AnimatorState& s = StateOf(size_t(layer), p.state);
    info.state = &s;
    info.name = s.name;
    info.nameHash = s.hash;
    info.normalizedTime = p.time;
    info.length = StateLength(s);
    info.speed = StateSpeed(s);
    info.loop = s.loop();
    return info;
}

bool Animator::IsInTransition(int layer) const {
    return Ready() && layer >= 0 && layer < int(layers_.size()) && layers_[size_t(layer)].inTransition;
}

int Animator::layerCount() const {
    return Ready() ? int(layers_.size()) : 0;
}

int Animator::GetLayerIndex(std::string_view layerName) const {
    if (!Ready()) return -1;
    for (size_t i = 0; i < controller_->layers.size(); ++i)
        if (controller_->layers[i].name == layerName) return int(i);
    return -1;
}

float Animator::GetLayerWeight(int layer) const {
    if (!Ready() || layer < 0 || layer >= int(layers_.size())) return 0.0f;
    return layers_[size_t(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (!Ready() || layer < 0 || layer >= int(layers_.size())) {
        Log::Warning(Who() + ": SetLayerWeight: no layer " + std::to_string(layer));
        return;
    }
    // Layer 0 stores its weight too, but Update plays it at full strength regardless. A layer at 0
    // keeps advancing through its states without being evaluated, so raising the weight joins it
    // in mid-play.
    layers_[size_t(layer)].weight = Clamp01(weight);
}

// ---------------------------------------------------------------------------------------------
// Parameters.

bool Animator::HasParameter(std::string_view name) const {
    return Ready() && controller_->FindParameter(name) >= 0;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (ParameterValue* p = Parameter(name, AnimatorParameterType::Float, "SetFloat")) p->number = value;
}

float Animator::GetFloat(std::string_view name) const {
    const ParameterValue* p = Parameter(name, AnimatorParameterType::Float, "GetFloat");
    return p ? p->number : 0.0f;
}

void Animator::SetInteger(std::string_view name, int value) {
    if (ParameterValue* p = Parameter(name, AnimatorParameterType::Int, "SetInteger")) p->integer = value;
}

int Animator::GetInteger(std::string_view name) const {
    const ParameterValue* p = Parameter(name, AnimatorParameterType::Int, "GetInteger");
    return p ? p->integer : 0;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (ParameterValue* p = Parameter(name, AnimatorParameterType::Bool, "SetBool")) p->flag = value;
}

// For a trigger this tells whether it is still waiting to be used. False also stands for a failed
// look-up.
bool Animator::GetBool(std::string_view name) const {
    const ParameterValue* p = Parameter(name, AnimatorParameterType::Bool, "GetBool");
    return p && p->flag;
}

void Animator::SetTrigger(std::string_view name) {
    // Setting it twice before a transition takes it counts as once.
    if (ParameterValue* p = Parameter(name, AnimatorParameterType::Trigger, "SetTrigger")) p->flag = true;
}

void Animator::ResetTrigger(std::string_view name) {
    if (ParameterValue* p = Parameter(name, AnimatorParameterType::Trigger, "ResetTrigger")) p->flag = false;
}

// ---------------------------------------------------------------------------------------------
// The step.

void Animator::Update(float deltaSeconds) {
    if (!Ready()) return;
    if (!bound_) Bind();
    // When an event's operation calls Update, the queue is still being walked by DispatchEvents;
    // it is kept, and newly collected events join its end.
    if (!dispatching_) pending_.clear();
    // A negative speed stands still rather than reversing. Playing backwards comes from a state's
    // own speed.
    const float dt = std::max(0.0f, deltaSeconds * speed);
    for (size_t l = 0; l < layers_.size(); ++l)
        AdvanceLayer(l, dt);

    // Only the marks are cleared; output_ is read only where its mark is set.
    std::fill(outputHas_.begin(), outputHas_.end(), uint8_t(0));
    for (size_t l = 0; l < layers_.size(); ++l) {
        const float weight = l == 0 ? 1.0f : layers_[l].weight;
        if (!(weight > 0.0f)) continue;
        EvaluateLayer(l);
        const LayerRuntime& rt = layers_[l];
        const bool additive = controller_->layers[l].blending == LayerBlending::Additive;
        for (size_t c = 0; c < channels_.size(); ++c) {
            // This layer does not animate the channel, so the layers below show through.
            if (!weights_[c]) continue;
            const Channel& ch = channels_[c];
            const bool motion = ch.kind == ClipProperty::MotionX || ch.kind == ClipProperty::MotionY;
            // Motion uses the weighted sum, not the mean in pose: when only one state of a fade
            // has a motion curve, 0.04 m at weight 0.25 should carry the object 0.01 m, not the
            // full 0.04 m.
            const float value = motion ? accumulated_[c] : rt.pose[c];
            // What lies below: the lower layers' result, else the value the target had when bound.
            const float base = outputHas_[c] ? output_[c] : ch.rest;
            // With a base of 10, a value of 30 and weight 0.5, an additive layer gives 10 + 0.5 *
            // 30 = 25 and an overriding one 10 + (30 - 10) * 0.5 = 20.
            if (additive)
                output_[c] = base + weight * value;
            else
                output_[c] = weight >= 1.0f ? value : base + (value - base) * weight;
            outputHas_[c] = 1;
        }
    }
    // Written once per channel after all layers are combined. Channels that no layer animated this
    // frame are left as they are.
    for (size_t c = 0; c < channels_.size(); ++c)
        if (outputHas_[c]) WriteChannel(channels_[c], output_[c]);
    DispatchEvents();
}

void Animator::Advance(size_t layer, Playback& p, float dt, bool collectEvents) {
    const AnimatorState& s = StateOf(layer, p.state);
    p.previous = p.time;
    // Time is counted in state lengths: 0.1 s at speed 2 in a 0.8 s state adds 0.25. Doubles keep
    // small steps exact enough after many loops.
    p.time += double(dt) * double(StateSpeed(s)) / double(StateLength(s));
    // Backwards, a state that does not loop stops at its start. Forwards it runs on past 1, which
    // lets exit times above 1 be reached.
    if (!s.loop() && p.time < 0.0) p.time = 0.0;
    if (collectEvents) CollectEvents(layer, p, p.previous, p.time, p.fresh);
    // Cleared only after the events were collected with it.
    p.fresh = false;
}

void Animator::AdvanceLayer(size_t layer, float dt) {
    LayerRuntime& rt = layers_[layer];
    if (rt.current.state < 0) return;
    const bool events = layer == 0 || rt.weight > 0.0f;
    // No transitions are looked at during a cross-fade; only Play and the CrossFade calls can
    // interrupt it.
    if (rt.inTransition) {
        if (!rt.fromPose) Advance(layer, rt.current, dt, events);
        Advance(layer, rt.next, dt, events);
        rt.elapsed += dt;
        if (rt.elapsed >= rt.duration) {
            // The state carries on with the time it reached while fading in. Its own transitions
            // are considered from the next update on.
            rt.current = rt.next;
            rt.inTransition = false;
            rt.fromPose = false;
        }
        return;
    }

    Playback& p = rt.current;
    // Saved because Advance clears it. Events are not collected there, as it is not yet known
    // where this state stops.
    const bool fresh = p.fresh;
    Advance(layer, p, dt, false);
    const AnimatorLayer& data = controller_->layers[layer];
    const AnimatorState& state = data.states[size_t(p.state)];
    const bool loop = state.loop();
    // The first transition that may go, Any State ones first; for one with an exit time, the
    // normalized time at which it went.
    const AnimatorTransition* taken = nullptr;
    double at = p.time;
    auto consider = [&](int index) {
        const AnimatorTransition& t = data.transitions[size_t(index)];
        // Otherwise a condition that stays true would restart the state on every update.
        if (t.fromIndex == kAnyState && t.toIndex == p.state && !t.canTransitionToSelf) return false;
        double crossing = p.time;
        if (t.hasExitTime) {
            const double e = t.exitTime;
            if (loop) {
                // The next pass over the exit fraction after the previous time (or at it, on a start).
                double k = std::max(0.0, std::ceil(p.previous - e));
                // With exit time 0.75, going from 1.7 to 1.8 crosses at 1.75. Starting exactly at
                // 1.75 was handled by the previous update, so the next crossing is 2.75. If the
                // conditions fail in the frame of the crossing, the transition waits for the next
                // loop.
                if (e + k <= p.previous && !fresh) k += 1.0;
                crossing = e + k;
                if (crossing > p.time) return false;
            } else {
                if (p.time < e) return false;
                // Without looping the exit stays open once passed, so a condition may come true
                // later. The crossing is then put no earlier than this frame's start.
                crossing = std::max(p.previous, e);
            }
        }
        if (!ConditionsHold(t)) return false;
        taken = &t;
        at = crossing;
        return true;
    };
    for (const int index : data.anyStateTransitions)
        if (consider(index)) break;
    if (!taken)
        for (const int index : state.transitions)
            if (consider(index)) break;

    // Switching at once, the source stops where the transition went; cross-fading, it plays on.
    const bool switching = taken && taken->duration <= 0.0f;
    // On a switch at 0.9 in a frame that reaches 1.0, an event at 0.95 is not called, because the
    // state never got there.
    if (events) CollectEvents(layer, p, p.previous, switching ? at : p.time, fresh);
    if (!taken) return;
    ConsumeTriggers(*taken);
    const float speedNow = StateSpeed(state);
    float leftover = 0.0f;
    // Turns the part after the crossing back into seconds: from 0.9 to 1.0 in a 2 s state at speed
    // 1 is 0.2 s. Without an exit time the transition goes at the end of the frame and nothing is
    // left over. The speed test guards the division.
    if (taken->hasExitTime && speedNow > 0.0f)
        leftover = float((p.time - at) * double(StateLength(state)) / double(speedNow));
    // The minimum keeps rounding from handing on more time than the frame had.
    StartTransition(layer, taken->toIndex, taken->duration, taken->offset, std::min(leftover, dt));
}

void Animator::CollectEvents(size_t layer, const Playback& p, double from, double to, bool includeStart) {
    // Playing backwards calls no events, and standing still calls them only on the state's first
    // update.
    if (to < from || (to == from && !includeStart)) return;
    const AnimatorState& s = StateOf(layer, p.state);
    const int* slots = &slotClips_[size_t(stateSlots_[size_t(layerSlots_[layer] + p.state)])];
    int slot = slots[0];
    if (s.isBlendTree()) {
        size_t first = 0;
        float blend = 0.0f;
        BlendSegment(s, first, blend);
        // Only the child with the larger share calls its events, so a walk blended with a run does
        // not make two footsteps. At 0.5 or more there is always a next child.
        slot = slots[blend < 0.5f ? first : first + 1];
    }
    const AnimationClip& clip = *clips_[size_t(slot)].clip;
    const double length = std::max(clip.length, kMinLength);
    for (const AnimationEvent& e : clip.events) {
        // Passes at + k (k = 0, 1, ... for a looping clip, k = 0 otherwise) within (from, to], or
        // within [from, to] on the state's first update.
        const double at = std::clamp(double(e.time) / length, 0.0, 1.0);
        // The first pass not before from. For an event at 0.5 and playback from 1.4 to 2.6, k
        // starts at 1 and the passes at 1.5 and 2.5 are queued.
        double k = clip.loop ? std::max(0.0, std::ceil(from - at)) : 0.0;
        if (at + k < from || (at + k == from && !includeStart)) {
            if (!clip.loop) continue;
            // The pass at exactly from belonged to the previous update.
            k += 1.0;
        }
        // Passes beyond the limit are dropped. The queue is ordered by event first: over two
        // loops, events A and B are queued as A, A, B, B.
        for (int pass = 0; pass < kMaxEventPasses && at + k <= to; ++pass, k += 1.0) {
            pending_.push_back(PendingEvent{&e, &clip});
            if (!clip.loop) break;
        }
    }
}

void Animator::EvaluateLayer(size_t layer) {
    // The scratch arrays are shared, so Update must use them before the next layer is evaluated.
    std::fill(accumulated_.begin(), accumulated_.end(), 0.0f);
    std::fill(weights_.begin(), weights_.end(), 0.0f);
    LayerRuntime& rt = layers_[layer];
    if (rt.current.state >= 0) {
        if (rt.inTransition) {
            // The share of the incoming state, rising from 0 to 1 over the fade.
            const float f = rt.duration > 0.0f ? Clamp01(rt.elapsed / rt.duration) : 1.0f;
            if (rt.fromPose) {
                const float w = 1.0f - f;
                for (size_t c = 0; c < channels_.size(); ++c)
                    if (rt.frozenHas[c] && w > 0.0f) {
                        accumulated_[c] += w * rt.frozen[c];
                        weights_[c] += w;
                    }
            } else {
                Accumulate(layer, rt.current, 1.0f - f);
            }
            Accumulate(layer, rt.next, f);
            // The pose now shows this cross-fade, so StartTransition may freeze it if it is
            // interrupted.
            rt.evaluatedInTransition = true;
        } else {
            Accumulate(layer, rt.current, 1.0f);
        }
    }
    for (size_t c = 0; c < channels_.size(); ++c) {
        const bool motion =
            channels_[c].kind == ClipProperty::MotionX || channels_[c].kind == ClipProperty::MotionY;
        // Motion is the change of this frame, not a pose: a frozen pose never replays it.
        rt.poseHas[c] = weights_[c] > 0.0f && !motion;
        // Dividing by the weight keeps a channel that only one state animates at full value: an
        // angle of 40 at weight 0.25 sums to 10, and 10 / 0.25 is 40 again.
        rt.pose[c] = weights_[c] > 0.0f ? accumulated_[c] / weights_[c] : 0.0f;
    }
}

void Animator::Accumulate(size_t layer, const Playback& p, float weight) {
    if (!(weight > 0.0f)) return;
    const AnimatorState& s = StateOf(layer, p.state);
    const int* slots = &slotClips_[size_t(stateSlots_[size_t(layerSlots_[layer] + p.state)])];
    if (!s.isBlendTree()) {
        SampleClip(slots[0], p, weight);
        return;
    }
    size_t first = 0;
    float blend = 0.0f;
    BlendSegment(s, first, blend);
    // The children split the state's weight: 0.5 at blend 0.25 becomes 0.375 and 0.125. Both are
    // sampled at the same normalized time, so clips of different lengths stay in step.
    SampleClip(slots[first], p, weight * (1.0f - blend));
    // At blend 0 there may be no next child to look up.
    if (blend > 0.0f) SampleClip(slots[first + 1], p, weight * blend);
}

void Animator::SampleClip(int slot, const Playback& p, float weight) {
    if (!(weight > 0.0f)) return;
    const BoundClip& bound = clips_[size_t(slot)];
    const AnimationClip& clip = *bound.clip;
    const float t = ClipTime(clip, p.time);
    for (size_t i = 0; i < clip.curves.size(); ++i) {
        const int c = bound.channels[i];
        // ChannelFor found no target for this curve and has already warned.
        if (c < 0) continue;
        const ClipCurve& curve = clip.curves[i];
        // Motion sums to the weighted change over the frame; everything else to a weighted pose.
        const float v = IsMotion(curve.property) ? CurveChange(curve.curve, clip, p.previous, p.time)
                                                 : curve.curve.Evaluate(t);
        accumulated_[size_t(c)] += weight * v;
        weights_[size_t(c)] += weight;
    }
}

float Animator::ReadChannel(const Channel& ch) const {
    // Tested before the pointers below are used, as they dangle once the target is gone.
    if (!ch.token->alive) return 0.0f;
    switch (ch.kind) {
    case ClipProperty::Angle:
        return ch.transform->localAngle();
    case ClipProperty::PositionX:
        return ch.transform->localPosition().x;
    case ClipProperty::PositionY:
        return ch.transform->localPosition().y;
    case ClipProperty::ScaleX:
        return ch.transform->localScale().x;
    case ClipProperty::ScaleY:
        return ch.transform->localScale().y;
    // Motion is an offset added to the position, so its rest value is no offset.
    case ClipProperty::MotionX:
    case ClipProperty::MotionY:
        return 0.0f;
    case ClipProperty::Float:
        return *ch.value;
    }
    return 0.0f;
}

void Animator::WriteChannel(const Channel& ch, float v) const {
    if (!ch.token->alive) return;
    Transform* t = ch.transform;
    switch (ch.kind) {
    case ClipProperty::Angle:
        t->SetLocalAngle(v);
        break;
    case ClipProperty::PositionX: {
        // Reads the whole vector back and changes one axis, so channels for the other axes keep
        // what they wrote.
        Vec3 p = t->localPosition();
        p.x = v;
        t->SetLocalPosition(p);
        break;
    }
    case ClipProperty::PositionY: {
        Vec3 p = t->localPosition();
        p.y = v;
        t->SetLocalPosition(p);
        break;
    }
    case ClipProperty::ScaleX: {
        Vec3 s = t->localScale();
        s.x = v;
        t->SetLocalScale(s);
        break;
    }
    case ClipProperty::ScaleY: {
        Vec3 s = t->localScale();
        s.y = v;
        t->SetLocalScale(s);
        break;
    }
    case ClipProperty::MotionX:
        // Added to the present position, so the object moves on from wherever other code has put
        // it.
        t->SetLocalPosition(t->localPosition() + Vec3{v, 0.0f, 0.0f});
        break;
    case ClipProperty::MotionY:
        t->SetLocalPosition(t->localPosition() + Vec3{0.0f, v, 0.0f});
        break;
    case ClipProperty::Float:
        *ch.value = v;
        break;
    }
}

// Calls the queued events on this object's components. A call made from within an operation
// returns at once, and the outer loop goes on to whatever was queued meanwhile.
void Animator::DispatchEvents() {
    if (dispatching_ || pending_.empty()) return;
    dispatching_ = true;
    // Operations may replace the controller or destroy this object: keep the clips alive, look the
    // components up afresh for every call and stop once this Animator is gone.
    const std::shared_ptr<const AnimatorController> keep = controller_;
    for (size_t i = 0; i < pending_.size() && IsAlive(); ++i) {
        // A copy, because an operation that calls Update can grow pending_ and move its elements.
        const PendingEvent pe = pending_[i];
        bool received = false;
        // The count is read again each time, as an operation may add or remove components.
        for (size_t c = 0; c < sceneObject().components().size() && IsAlive(); ++c) {
            Component& component = *sceneObject().components()[c];
            if (!component.IsAlive()) continue;
            // The search does not stop at the first match; several components may answer the same
            // event.
            if (const OperationInfo* op = component.Type().FindOperation(pe.event->function)) {
                received = true;
                op->invoke(component, pe.event->argument);
            }
        }
        if (!received)
            Log::Warning(Who() + ": animation event '" + pe.event->function + "' of clip '" + pe.clip->name +
                         "' has no receiver");
    }
    pending_.clear();
    dispatching_ = false;
}

} // namespace eng
