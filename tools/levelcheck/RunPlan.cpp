#include "tools/levelcheck/RunPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

RunPlan RunPlan::WithoutAir() const {
    RunPlan prefix = *this;
    prefix.air.clear();
    return prefix;
}

bool RunPlan::Uses(Skill skill) const {
    auto inAir = [this](auto&& matches) { return std::any_of(air.begin(), air.end(), matches); };
    switch (skill) {
    case Skill::aim:
        return aim != Aim::none && aimHold > 0.0;
    case Skill::jump:
        return tapAfterZone.has_value();
    case Skill::rotate:
        return inAir([](const AirInput& a) { return a.kind == AirKind::key_a || a.kind == AirKind::key_d; });
    case Skill::stunt:
        return inAir([](const AirInput& a) { return a.kind == AirKind::stunt0 || a.kind == AirKind::stunt1; });
    case Skill::weapon:
        return inAir([](const AirInput& a) {
            return a.kind == AirKind::weapon || a.kind == AirKind::weapon_left || a.kind == AirKind::weapon_right;
        });
    case Skill::count:
        break;
    }
    return false;
}

const char* RunPlan::SkillName(Skill skill) {
    static constexpr const char* names[] = {"aim", "jump", "rotate", "stunt", "weapon"};
    return skill < Skill::count ? names[int(skill)] : "";
}

std::string RunPlan::Describe() const {
    char buffer[64];
    std::string text = "charge " + std::to_string(chargeFrames);
    if (aim != Aim::none) {
        std::snprintf(buffer, sizeof buffer, ", %s %.2f s", aim == Aim::left ? "left" : "right", aimHold);
        text += buffer;
    }
    if (tapAfterZone) {
        std::snprintf(buffer, sizeof buffer, ", tap +%.2f", *tapAfterZone);
        text += buffer;
    } else {
        text += ", no tap";
    }
    for (const AirInput& input : air) {
        static constexpr const char* names[] = {"A", "D", "stunt0", "stunt1", "gun", "gun<", "gun>"};
        const char* name = names[int(input.kind)];
        if (input.kind == AirKind::key_a || input.kind == AirKind::key_d || input.kind == AirKind::weapon_left ||
            input.kind == AirKind::weapon_right)
            std::snprintf(buffer, sizeof buffer, ", %s@%.2f+%.2f", name, input.at, input.length);
        else
            std::snprintf(buffer, sizeof buffer, ", %s@%.2f", name, input.at);
        text += buffer;
    }
    return text;
}

namespace {

struct TimedEvent {
    double at = 0.0; // s, already in the middle of its frame
    const char* action = "";
    std::string target;
};

/// Half a frame before the first frame whose clock reaches `t` (frame k plays the events due by k * dt),
/// so that rounding cannot move the event to a neighbouring frame.
double FrameMiddle(double t, double dt) {
    return std::max(0.0, (std::ceil(t / dt - 1e-6) - 0.5) * dt);
}

/// s from the weapon button's tap to the press of a rotate button.
constexpr double kWeaponAimDelay = 0.1;

} // namespace

nlohmann::ordered_json PlanEvents(const RunPlan& plan, const RunAnchors& anchors, double dt,
                                  const char* startControl) {
    std::vector<TimedEvent> events;
    const double down = FrameMiddle(plan.startAt, dt);
    events.push_back({down, "down", startControl});
    events.push_back({down + std::max(1, plan.chargeFrames) * dt, "up", startControl});

    if (anchors.zoneAt) {
        // The controls of the jump come in with the run; the aim starts a little after the zone so
        // that the zone's own reset of the angle to 30 degrees has been done.
        const double zone = *anchors.zoneAt;
        if (plan.aim != RunPlan::Aim::none && plan.aimHold > 0.0) {
            const char* button =
                plan.aim == RunPlan::Aim::left ? RunControls::jumpLeft : RunControls::jumpRight;
            const double aimDown = FrameMiddle(zone + RunPlan::kAimDelay, dt);
            const int frames = std::max(1, int(std::lround(plan.aimHold / dt)));
            events.push_back({aimDown, "down", button});
            events.push_back({aimDown + frames * dt, "up", button});
        }
        if (plan.tapAfterZone)
            events.push_back({FrameMiddle(zone + *plan.tapAfterZone, dt), "tap", RunControls::jump});
    }
    if (anchors.takeoffAt) {
        for (const RunPlan::AirInput& input : plan.air) {
            const double at = FrameMiddle(*anchors.takeoffAt + input.at, dt);
            switch (input.kind) {
            case RunPlan::AirKind::key_a:
            case RunPlan::AirKind::key_d: {
                const char* key = input.kind == RunPlan::AirKind::key_a ? "A" : "D";
                const int frames = std::max(1, int(std::lround(input.length / dt)));
                events.push_back({at, "key_down", key});
                events.push_back({at + frames * dt, "key_up", key});
                break;
            }
            case RunPlan::AirKind::stunt0:
                events.push_back({at, "tap", RunControls::stunt0});
                break;
            case RunPlan::AirKind::stunt1:
                events.push_back({at, "tap", RunControls::stunt1});
                break;
            case RunPlan::AirKind::weapon:
            case RunPlan::AirKind::weapon_left:
            case RunPlan::AirKind::weapon_right: {
                events.push_back({at, "tap", RunControls::weapon});
                if (input.kind == RunPlan::AirKind::weapon) break;
                // The rotate buttons come up with the weapon mode, a frame after the tap is let go.
                const char* button =
                    input.kind == RunPlan::AirKind::weapon_left ? RunControls::weaponLeft : RunControls::weaponRight;
                const int frames = std::max(1, int(std::lround(input.length / dt)));
                events.push_back({at + kWeaponAimDelay, "down", button});
                events.push_back({at + kWeaponAimDelay + frames * dt, "up", button});
                break;
            }
            }
        }
    }
    // Stable: events of one frame keep the order they were made in (a key's down before its up).
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.at < b.at; });

    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const TimedEvent& e : events) {
        nlohmann::ordered_json item;
        // 1e-5 s of rounding stays far inside a frame.
        item["at"] = std::round(e.at * 1e5) / 1e5;
        item[e.action] = e.target;
        list.push_back(std::move(item));
    }
    nlohmann::ordered_json file;
    file["events"] = std::move(list);
    return file;
}
