#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/IReportSection.h"
#include "game/stickman/StickmanPhysicsAnimation.h"

#include <string>
#include <vector>

/// How the ragdoll carried out one stunt in the air.
struct StuntLabResult {
    std::string name;              // the stunt's technical name
    float seconds = 0.0f;          // s measured: the stunt state's length at its speed
    float maxTrackingError = 0.0f; // degrees, worst driven hinge against the angle the twin asks for
    float rmsTrackingError = 0.0f; // degrees, over every driven hinge and frame
    float maxShapeChange = 0.0f;   // degrees, largest turn of a driven hinge from the stretch pose
    bool landed = false;           // a limb touched the ground before the stunt was over
};

/// A test bench for the stunts: a figure runs, run-jumps, holds the stretch for a moment and performs
/// one stunt in the air; then a fresh figure is placed at the start for the next stunt, so that every
/// stunt begins from the same run jump. Each stunt is measured on the ragdoll against its twin; the
/// headless report gets them under "stunts".
class StuntLab : public eng::Component, public IReportSection {
    FLIPFALL_COMPONENT(StuntLab, eng::Component)
public:
    std::string figureTemplate = "Stickman/PlayerStickman"; // the performer, made anew for each stunt
    eng::Vec3 figureStart{0.0f, 0.9f, 0.0f};                // where each one starts, standing
    std::vector<std::string> stunts;     // technical names; empty: the whole stunt table in order
    float runSpeed = 1.0f;               // "RunSpeed" of the twin's run
    float runSeconds = 1.0f;             // s of running before the jump
    eng::Vec2 jumpDirection{0.6f, 1.0f}; // of the run jump (any length)
    float jumpForce = 1.0f;              // the run jump's 0-1 force, times 500 N per limb
    float stuntDelay = 0.25f;            // s in the stretch between take-off and the stunt
    std::vector<StuntLabResult> results; // one per stunt performed, in order

    static void Describe(eng::TypeBuilder<StuntLab>& t);

    void OnStart() override;
    void WriteReport(nlohmann::ordered_json& report) const override;

    /// True once every stunt has been performed and measured.
    bool finished() const { return finished_; }
    /// The figure performing now, or none.
    StickmanPhysicsAnimation* figure() const { return figure_.Get(); }

private:
    eng::Routine Perform();
    /// A new figure at the start, initialized and standing: twin shown, ragdoll hidden and kinematic.
    StickmanPhysicsAnimation* Place();

    eng::Ref<StickmanPhysicsAnimation> figure_;
    bool finished_ = false;
};
