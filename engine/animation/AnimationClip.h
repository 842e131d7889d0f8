#pragma once

#include "engine/animation/Curve.h"

#include <memory>
#include <string>
#include <vector>

namespace eng {

/// What a clip curve drives on its target object.
enum class ClipProperty {
    Angle,     // local z rotation, degrees
    PositionX, // local position x, m
    PositionY, // local position y, m
    ScaleX,    // local scale x
    ScaleY,    // local scale y
    MotionX,   // moves local position x by the curve's change over each frame (m), so a looping clip
    MotionY,   //   keeps carrying the object instead of snapping back: a run that walks forward
    Float,     // a float field of a component (see ClipCurve::component and ::field)
};

template <> struct EnumNames<ClipProperty> {
    static constexpr std::array<std::pair<ClipProperty, const char*>, 8> entries{
        {{ClipProperty::Angle, "angle"},
         {ClipProperty::PositionX, "position.x"},
         {ClipProperty::PositionY, "position.y"},
         {ClipProperty::ScaleX, "scale.x"},
         {ClipProperty::ScaleY, "scale.y"},
         {ClipProperty::MotionX, "motion.x"},
         {ClipProperty::MotionY, "motion.y"},
         {ClipProperty::Float, "field"}}};
};

/// One animated value of a clip.
struct ClipCurve {
    std::string path; // child path below the animated object ("spine0/rarm1"); "" is the object itself
    ClipProperty property = ClipProperty::Angle;
    std::string component; // for Float: the component type's name ("StickmanAnimationLimb")
    std::string field;     // for Float: the name of the float field ("spring")
    Curve curve;           // clip time (s) -> degrees, m, or the field's own unit
};

/// A call made when playback passes `time`: the operation `function` on every component of the
/// animated object that has one by that name.
struct AnimationEvent {
    float time = 0.0f;    // s into the clip
    std::string function; // operation name (reflection)
    Json argument;        // null, a number or a string, handed to the operation as data
};

/// Keyframed motion as data: curves over transform properties and component float fields, and
/// events at times. Read from a data resource {"kind": "clip", ...} or built in code.
class AnimationClip {
public:
    std::string name;                   // resource path, or a name given in code; used in messages
    float length = 1.0f;                // s
    bool loop = false;                  // wraps at `length` when played by a state
    std::vector<ClipCurve> curves;      // at most one per target path and property
    std::vector<AnimationEvent> events; // sorted by time

    ClipCurve& AddCurve(std::string path, ClipProperty property, Curve curve);
    ClipCurve& AddFloatCurve(std::string path, std::string component, std::string field, Curve curve);
    void AddEvent(float time, std::string function, Json argument = nullptr);

    /// Checks what data must hold: a positive length, keys and events within it, known properties,
    /// float fields that exist on registered component types, no value animated twice. Every problem
    /// goes to `ctx` (file and field named).
    bool Check(const ReadContext& ctx) const;

    /// Reads a clip from its data form:
    ///   {"kind": "clip", "length": 1.2, "loop": false,
    ///    "curves": [
    ///      {"path": "spine0/rarm1", "property": "angle", "keys": [[0, 10], [0.6, 45], [1.2, 10]]},
    ///      {"path": "rarm1", "component": "StickmanAnimationLimb", "field": "spring", "keys": [[0, 400]]}],
    ///    "events": [{"time": 1.2, "function": "JumpFinalAnimationEvent", "argument": 1}]}
    /// (curve options as ReadCurve; "kind" may be left out where a clip is written inline). Returns none
    /// and records every problem in `errors` as "<file>: field '<field>': <problem>".
    static std::shared_ptr<AnimationClip> FromJson(const Json& data, const std::string& file,
                                                   std::vector<std::string>& errors,
                                                   const std::string& field = {});
};

} // namespace eng
