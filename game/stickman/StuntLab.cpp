/*
 * Measures how closely a ragdoll follows its stunt animations, one stunt after another, and writes
 * the figures to a JSON report. On start a routine is launched that, for each stunt, replaces the
 * figure with a fresh one, makes it run and jump, plays the stunt and samples the ragdoll's hinges
 * every frame until the stunt's time is up. Each stunt adds one entry to the results, which the
 * report reads; they are complete only once the routine has ended.
 */
#include "game/stickman/StuntLab.h"

#include "engine/animation/Animator.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/HingeJoint.h"
#include "game/core/GameData.h"

#include <algorithm>
#include <cmath>

FLIPFALL_REGISTER_COMPONENT(StuntLab);

namespace {

/// Stunt states may be long; one is never measured past this, s.
constexpr float kLongestStunt = 3.0f;

/// Seconds of one pass of a motion-layer state at its own speed (its speed parameter left out), or 0.
float StateSeconds(const eng::Animator& animator, const std::string& state) {
    // A missing controller, layer or state gives 0, as does a speed that is not positive; the
    // measuring loop then takes no samples. A 1.2 s clip at speed 2 gives 0.6 s, and a blend tree
    // is timed by its first child alone.
    const eng::AnimatorController* controller = animator.controllerData();
    if (!controller || controller->layers.empty()) return 0.0f;
    const eng::AnimatorLayer& motion = controller->layers[0];
    const int index = motion.FindState(std::string_view(state));
    if (index < 0) return 0.0f;
    const eng::AnimatorState& s = motion.states[size_t(index)];
    const float length = s.isBlendTree() ? s.blendTree.children.front().clip->length : s.clip->length;
    return s.speed > 0.0f ? length / s.speed : 0.0f;
}

// Keeps two decimals for the report: 12.346 becomes 1234.6, then 1235, then 12.35.
float Round(float v) {
    return std::round(v * 100.0f) / 100.0f;
}

} // namespace

void StuntLab::Describe(eng::TypeBuilder<StuntLab>& t) {
    t.Field("figureTemplate", &StuntLab::figureTemplate)
        .Field("figureStart", &StuntLab::figureStart)
        .Field("stunts", &StuntLab::stunts)
        .Field("runSpeed", &StuntLab::runSpeed)
        .Field("runSeconds", &StuntLab::runSeconds)
        .Field("jumpDirection", &StuntLab::jumpDirection)
        .Field("jumpForce", &StuntLab::jumpForce)
        .Field("stuntDelay", &StuntLab::stuntDelay);
}

void StuntLab::OnStart() {
    // A list set in the data wins; only an empty one is filled with the game's stunts. This comes
    // before the routine starts, because Perform walks `stunts` by reference across its waits and
    // the list must not change meanwhile.
    if (stunts.empty())
        for (const StuntInfo& stunt : GameData::GetStuntsInfo())
            if (!stunt.technicalStuntName.empty()) stunts.push_back(stunt.technicalStuntName);
    StartRoutine(Perform());
}

StickmanPhysicsAnimation* StuntLab::Place() {
    // The previous figure goes first, so each stunt starts from a new one, and a failed placement
    // leaves figure_ empty.
    if (StickmanPhysicsAnimation* old = figure_.Get()) engine().Destroy(old->sceneObject());
    figure_.Reset();
    const eng::SceneObject* source = eng::Resources::Load(figureTemplate);
    eng::SceneObject* object = source ? engine().Instantiate(*source, figureStart, eng::Rotation{}) : nullptr;
    StickmanPhysicsAnimation* performer = object ? object->GetComponent<StickmanPhysicsAnimation>() : nullptr;
    if (!performer) {
        eng::Log::Error(sceneObject().Path() + ": StuntLab: '" + figureTemplate +
                        "' is not a figure with a StickmanPhysicsAnimation");
        return nullptr;
    }
    figure_ = performer;
    // What the figure's owner does on creation: both halves initialized, the ragdoll hidden and
    // kinematic under the visible twin.
    performer->Initialize();
    if (StickmanPhysicsController* ragdoll = performer->physicsController.Get()) {
        ragdoll->OnCheckpointReset();
        ragdoll->ShowAllGraphics(false);
    }
    return performer;
}

eng::Routine StuntLab::Perform() {
    results.clear();
    results.reserve(stunts.size());
    std::vector<float> stretch; // hinge angles of the ragdoll holding the stretch, degrees
    for (const std::string& stunt : stunts) {
        StickmanPhysicsAnimation* performer = Place();
        StickmanAnimationController* twin = performer ? performer->animationController.Get() : nullptr;
        StickmanPhysicsController* ragdoll = performer ? performer->physicsController.Get() : nullptr;
        const eng::Animator* animator = twin ? twin->animator.Get() : nullptr;
        // An unusable figure ends the whole run, not just this stunt; finished_ is still set
        // below, with fewer results than stunts.
        if (!ragdoll || !animator) break;

        co_await eng::NextFrame{};
        twin->SetRunSpeed(runSpeed);
        performer->StartRun({1.0f});
        co_await eng::WaitSeconds{runSeconds};
        // The direction is normalized, so its length carries no force: (3, 4) is passed as (0.6,
        // 0.8) and jumpForce alone gives the strength.
        performer->RunJump({jumpDirection.Normalized(), jumpForce});
        co_await eng::WaitSeconds{stuntDelay};

        // Taken before the stunt begins, as the shape later angles are compared with. Limbs
        // without a hinge store 0 so that stretch[i] keeps matching physicsLimbs[i].
        stretch.clear();
        for (const auto& limb : ragdoll->physicsLimbs)
            stretch.push_back(limb && limb->hj ? limb->hj->angle() : 0.0f);
        performer->PlayStuntAnimation(stunt);

        StuntLabResult result;
        result.name = stunt;
        result.seconds = std::min(StateSeconds(*animator, stunt), kLongestStunt);
        const double start = engine().time().time();
        double squares = 0.0;
        int samples = 0;
        // The time is tested before the wait, so the last sample can fall slightly past the end of
        // the stunt.
        while (engine().time().time() - start < result.seconds) {
            co_await eng::NextFrame{};
            // `ragdoll` is a plain pointer taken before the wait, so figure_ is tested before the
            // limbs are read; a vanished figure drops this stunt's result and ends the routine.
            if (!figure_) co_return;
            for (size_t i = 0; i < ragdoll->physicsLimbs.size(); ++i) {
                const StickmanPhysicsLimb* limb = ragdoll->physicsLimbs[i].Get();
                const eng::HingeJoint* hj = limb ? limb->hj.Get() : nullptr;
                if (!hj || limb->physicsLimbType != PhysicsLimbType::child) continue;
                const float error = std::abs(eng::DeltaAngle(hj->angle(), hj->spring.targetPosition));
                result.maxTrackingError = std::max(result.maxTrackingError, error);
                squares += double(error) * error;
                // Counts limb readings, not frames: 10 measured limbs over 60 frames make 600
                // samples.
                ++samples;
                result.maxShapeChange =
                    std::max(result.maxShapeChange, std::abs(eng::DeltaAngle(stretch[i], hj->angle())));
            }
            // Latches: one frame with a grounded limb marks the stunt as landed, even if the
            // figure leaves the ground again.
            result.landed = result.landed || ragdoll->GetGroundedLimbsCount() > 0;
        }
        // Large misses weigh more than in a plain mean: errors of 2, 2 and 10 degrees give
        // sqrt(108 / 3) = 6, where the mean is about 4.67.
        result.rmsTrackingError = samples ? float(std::sqrt(squares / samples)) : 0.0f;
        results.push_back(result);
    }
    finished_ = true;
}

void StuntLab::WriteReport(nlohmann::ordered_json& report) const {
    // Created as an array so that a run without results reports an empty list rather than null.
    // Rounding happens only here; `results` keeps full precision.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const StuntLabResult& r : results)
        list.push_back({{"name", r.name},
                        {"seconds", Round(r.seconds)},
                        {"maxTrackingError", Round(r.maxTrackingError)},
                        {"rmsTrackingError", Round(r.rmsTrackingError)},
                        {"maxShapeChange", Round(r.maxShapeChange)},
                        {"landed", r.landed}});
    report["stunts"] = list;
}
