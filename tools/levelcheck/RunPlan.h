#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

/// One way of playing a Parkour level, as the checker tries it: how long the run charge is held, how
/// the take-off is aimed and sent, and what is pressed in the air. Times of the later inputs are
/// relative to moments of the run itself (the slow motion at the take-off zone, the take-off), which a
/// first run of the same prefix measures: the game is deterministic, so the same inputs up to a
/// moment reach it at the same frame again.
struct RunPlan {
    enum class Aim { none, left, right };
    enum class AirKind { key_a, key_d, stunt0, stunt1, weapon, weapon_left, weapon_right };
    /// A rotation key held, or a stunt button tapped, after the take-off; or the weapon mode entered
    /// (in Killer levels that allow it), its gun then turned by a rotate button held from just after.
    /// The controls a plan may use beyond the run start: which of them a level's wins need tells what
    /// the level asks of a player.
    enum class Skill { aim, jump, rotate, stunt, weapon, count };
    struct AirInput {
        AirKind kind = AirKind::key_d;
        double at = 0.0;     // s of real time after the take-off
        double length = 0.0; // s held (keys and the gun's rotate buttons)

        bool operator==(const AirInput&) const = default;
    };

    /// s after the zone's slow motion begins that the aim is pressed: the zone has by then set its own
    /// angle of 30 degrees.
    static constexpr double kAimDelay = 0.05;

    double startAt = 0.5;               // s: the run start button goes down
    int chargeFrames = 16;              // frames it is held (at least 1); ~16 at 60 Hz reach full charge
    Aim aim = Aim::none;                // jump-direction button held in the slow motion
    double aimHold = 0.0;               // s of real time it is held, from just after the zone is entered
    std::optional<double> tapAfterZone; // s after the zone is entered; none: the run takes off by itself
    std::vector<AirInput> air;          // in the order they are pressed

    bool operator==(const RunPlan&) const = default;

    /// Whether the plan uses that control: the jump-direction buttons, the jump button, the rotation
    /// keys, a stunt button, the weapon mode.
    bool Uses(Skill skill) const;
    /// "aim", "jump", "rotate", "stunt", "weapon".
    static const char* SkillName(Skill skill);

    /// The same plan without the air inputs: what must be played to learn the take-off moment.
    RunPlan WithoutAir() const;
    /// A short description for logs, e.g. "charge 16, right 1.0 s, tap +0.60, D@0.20+0.40, gun>@0.30+0.05".
    std::string Describe() const;
};

/// The moments of a run that later inputs are placed after, in s of real time since the scene started.
struct RunAnchors {
    std::optional<double> zoneAt;    // the slow motion of the take-off zone began
    std::optional<double> takeoffAt; // the figure took off (gameplay began)
};

/// The on-screen controls the inputs use, by element name, and the rotation keys.
struct RunControls {
    static constexpr const char* runStart = "ui:RunStartButton";
    static constexpr const char* jumpStart = "ui:JumpStartButton"; // of a level that starts standing
    static constexpr const char* jump = "ui:JumpButton";
    static constexpr const char* jumpLeft = "ui:JumpLeftButton";
    static constexpr const char* jumpRight = "ui:JumpRightButton";
    static constexpr const char* stunt0 = "ui:StuntButton0";
    static constexpr const char* stunt1 = "ui:StuntButton1";
    static constexpr const char* weapon = "ui:WeaponButton";
    static constexpr const char* weaponLeft = "ui:WeaponRotateLeftButton";
    static constexpr const char* weaponRight = "ui:WeaponRotateRightButton";
};

/// The plan's events at real seconds since the scene started, in the input file's form
/// ({"events": [...]}, sorted by time). Each time sits in the middle of its frame of length `dt`, so a
/// replay at the same frame rate plays it on the same frame: the first frame whose clock reaches it. Inputs
/// whose anchor is unknown (the zone was never reached, the figure never took off) are left out. The
/// charge is held on `startControl`: the run start, or the jump start of a level that starts standing
/// (whose charge aims the jump).
nlohmann::ordered_json PlanEvents(const RunPlan& plan, const RunAnchors& anchors, double dt,
                                  const char* startControl = RunControls::runStart);
