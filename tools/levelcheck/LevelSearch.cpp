#include "tools/levelcheck/LevelSearch.h"

#include <algorithm>
#include <cmath>

namespace {

using Aim = RunPlan::Aim;
using AirKind = RunPlan::AirKind;

RunPlan ChargeOnly(int chargeFrames) {
    RunPlan plan;
    plan.chargeFrames = chargeFrames;
    return plan;
}

/// s after the zone's slow motion begins at which the aim is pressed (as the plan's events place it).
constexpr double kAimDelay = RunPlan::kAimDelay;

bool HasTakeoffInputs(const RunPlan& plan) {
    return plan.aim != Aim::none || plan.tapAfterZone.has_value();
}

/// s rounded to a frame at 60 Hz, so that near-equal random times name the same plan.
double Frames60(double seconds) {
    return std::round(seconds * 60.0) / 60.0;
}

/// The plan as the zone lets it be played: the zone's controls leave with the take-off, so a jump tap due
/// after a plain run's take-off is dropped (the run takes off by itself, as without it) and an aim held
/// past it is let go just before. `zoneLength` is s of real time from the zone to that take-off.
RunPlan FitToZone(RunPlan plan, double zoneLength) {
    const double latest = zoneLength - 3.0 / 60.0; // s after the zone: the last moment a control is there
    if (plan.tapAfterZone && *plan.tapAfterZone > latest) plan.tapAfterZone.reset();
    if (plan.aim != Aim::none) {
        plan.aimHold = std::min(plan.aimHold, std::floor((latest - kAimDelay) * 60.0) / 60.0);
        if (plan.aimHold <= 0.0) plan.aim = Aim::none;
    }
    if (plan.aim == Aim::none) plan.aimHold = 0.0;
    return plan;
}

} // namespace

LevelSearch::LevelSearch(Runner runner, SearchSettings settings)
    : runner_(std::move(runner)), settings_(settings), random_(settings.seed) {}

const std::vector<int>& LevelSearch::GridCharges() {
    static const std::vector<int> charges{16, 14, 12, 10, 8, 5, 3, 1};
    return charges;
}

std::vector<RunPlan> LevelSearch::GridTakeoffs(int chargeFrames) {
    struct AimChoice {
        Aim aim;
        double hold; // s
    };
    static constexpr AimChoice aims[] = {
        {Aim::none, 0.0}, {Aim::right, 1.0}, {Aim::left, 1.0}, {Aim::left, 3.0}};
    static constexpr double taps[] = {-1.0, 0.25, 0.6, 1.2}; // s after the zone; -1: no tap
    std::vector<RunPlan> plans;
    for (const AimChoice& aim : aims) {
        for (const double tap : taps) {
            RunPlan plan = ChargeOnly(chargeFrames);
            plan.aim = aim.aim;
            plan.aimHold = aim.hold;
            if (tap >= 0.0) {
                plan.tapAfterZone = tap;
                // The aim is let go before the jump is sent: the controls leave with the take-off.
                if (plan.aim != Aim::none) plan.aimHold = std::min(plan.aimHold, tap - 0.1);
                if (plan.aimHold <= 0.0) continue;
            }
            if (plan.aim == Aim::none) plan.aimHold = 0.0;
            plans.push_back(plan);
        }
    }
    return plans;
}

std::vector<std::vector<RunPlan::AirInput>> LevelSearch::GridAirInputs(bool weapon) {
    std::vector<std::vector<RunPlan::AirInput>> grid{
        {{AirKind::key_d, 0.2, 0.5}}, {{AirKind::key_d, 0.2, 1.2}},  {{AirKind::key_a, 0.2, 0.5}},
        {{AirKind::key_a, 0.2, 1.2}}, {{AirKind::stunt0, 0.3, 0.0}}, {{AirKind::stunt1, 0.3, 0.0}},
    };
    if (weapon) {
        // The gun starts pointing ahead; a rotate button turns it 490 degrees a real second, so holds of
        // one, two, four and seven frames aim it about 8, 16, 33 and 57 degrees up (left) or down (right).
        for (const double at : {0.3, 0.8}) {
            grid.push_back({{AirKind::weapon, at, 0.0}});
            for (const double hold : {1.0 / 60.0, 2.0 / 60.0, 4.0 / 60.0, 7.0 / 60.0}) {
                grid.push_back({{AirKind::weapon_left, at, hold}});
                grid.push_back({{AirKind::weapon_right, at, hold}});
            }
        }
    }
    return grid;
}

const LevelSearch::Tried* LevelSearch::Find(const RunPlan& plan) const {
    for (const auto& t : tried_)
        if (t->plan == plan) return t.get();
    return nullptr;
}

bool LevelSearch::UsesDisabledControl(const RunPlan& plan) const {
    if (jumpOff_ && plan.tapAfterZone) return true;
    if (aimOff_ && plan.aim != Aim::none) return true;
    if (stuntsOff_)
        for (const RunPlan::AirInput& input : plan.air)
            if (input.kind == AirKind::stunt0 || input.kind == AirKind::stunt1) return true;
    return false;
}

void LevelSearch::NoteFailure(const RunPlan& plan, const RunOutcome& outcome) {
    if (!outcome.failed) return;
    // A plain run presses only the run start: when that fails, no plan can be played.
    if (!HasTakeoffInputs(plan) && plan.air.empty()) unplayable_ = true;
    const std::string& e = outcome.error;
    if (e.find("StuntButton") != std::string::npos) stuntsOff_ = true;
    if (e.find("JumpLeftButton") != std::string::npos || e.find("JumpRightButton") != std::string::npos)
        aimOff_ = true;
    else if (e.find("JumpButton") != std::string::npos)
        jumpOff_ = true;
}

const LevelSearch::Tried* LevelSearch::Try(const RunPlan& plan) {
    if (const Tried* known = Find(plan)) return known;
    if (done() || UsesDisabledControl(plan)) return nullptr;

    RunAnchors anchors;
    if (HasTakeoffInputs(plan) || !plan.air.empty()) {
        const Tried* probe = Try(ChargeOnly(plan.chargeFrames));
        if (!probe || probe->outcome.failed || done()) return nullptr;
        // A run that never reaches the zone plays the same with or without take-off inputs.
        if (!probe->outcome.anchors.zoneAt && HasTakeoffInputs(plan)) return nullptr;
        anchors.zoneAt = probe->outcome.anchors.zoneAt;
        if (probe->outcome.anchors.takeoffAt) {
            const RunPlan fitted =
                FitToZone(plan, *probe->outcome.anchors.takeoffAt - *probe->outcome.anchors.zoneAt);
            if (!(fitted == plan)) return Try(fitted);
        }
    }
    if (!plan.air.empty()) {
        const Tried* prefix = Try(plan.WithoutAir());
        if (!prefix || prefix->outcome.failed || done() || !prefix->outcome.anchors.takeoffAt) return nullptr;
        anchors.takeoffAt = prefix->outcome.anchors.takeoffAt;
    }

    auto record = std::make_unique<Tried>(Tried{plan, anchors, runner_(plan, anchors)});
    const Tried* played = record.get();
    tried_.push_back(std::move(record));
    if (played->outcome.weaponAllowed) weaponOn_ = true;
    NoteFailure(played->plan, played->outcome);
    for (size_t skill = 0; skill < without_.size(); ++skill) {
        if (played->plan.Uses(RunPlan::Skill(skill))) continue;
        ++without_[skill].plans;
        if (played->outcome.won) ++without_[skill].wins;
    }
    if (played->outcome.won) {
        ++wins_;
        if (!won_) {
            won_ = played;
            firstWin_ = int(tried_.size());
        }
    }
    if (observer_) observer_(int(tried_.size()), played->plan, played->outcome);
    return played;
}

std::vector<const LevelSearch::Tried*> LevelSearch::Ranked(bool chargeOnly, bool withTakeoff) const {
    std::vector<const Tried*> list;
    for (const auto& t : tried_) {
        if (t->outcome.failed || !t->plan.air.empty()) continue;
        if (chargeOnly && HasTakeoffInputs(t->plan)) continue;
        if (withTakeoff && !t->outcome.anchors.takeoffAt) continue;
        list.push_back(t.get());
    }
    std::stable_sort(list.begin(), list.end(), [](const Tried* a, const Tried* b) {
        return a->outcome.progress > b->outcome.progress;
    });
    return list;
}

const LevelSearch::Tried* LevelSearch::Best() const {
    const Tried* best = nullptr;
    for (const auto& t : tried_)
        if (!t->outcome.failed && (!best || t->outcome.progress > best->outcome.progress)) best = t.get();
    return best;
}

RunPlan::AirInput LevelSearch::RandomAirInput() {
    RunPlan::AirInput input;
    if (weaponOn_ && random_.Value() < 0.35f) {
        // The weapon mode, with the gun turned a little either way (or not at all).
        input.kind = AirKind(int(AirKind::weapon) + random_.Range(0, 3));
        input.at = Frames60(random_.Range(0.1f, 1.5f));
        if (input.kind != AirKind::weapon) input.length = Frames60(random_.Range(0.02f, 0.35f));
        return input;
    }
    const int kinds = stuntsOff_ ? 2 : 4;
    input.kind = AirKind(random_.Range(0, kinds));
    input.at = Frames60(random_.Range(0.0f, 1.5f));
    if (input.kind == AirKind::key_a || input.kind == AirKind::key_d)
        input.length = Frames60(random_.Range(0.1f, 2.0f));
    return input;
}

RunPlan LevelSearch::RandomPlan() {
    RunPlan plan = ChargeOnly(random_.Range(1, kMaxChargeFrames + 1));
    if (!jumpOff_ && random_.Value() < 0.5f) plan.tapAfterZone = Frames60(random_.Range(0.2f, 3.0f));
    if (!aimOff_ && random_.Value() < 0.4f) {
        plan.aim = random_.Value() < 0.5f ? Aim::left : Aim::right;
        plan.aimHold = Frames60(random_.Range(0.2f, 5.0f));
        if (plan.tapAfterZone) plan.aimHold = std::min(plan.aimHold, Frames60(*plan.tapAfterZone - 0.1));
        if (plan.aimHold <= 0.0) plan.aim = Aim::none, plan.aimHold = 0.0;
    }
    const int airCount = random_.Range(0, 3);
    for (int i = 0; i < airCount; ++i)
        plan.air.push_back(RandomAirInput());
    std::stable_sort(plan.air.begin(), plan.air.end(),
                     [](const RunPlan::AirInput& a, const RunPlan::AirInput& b) { return a.at < b.at; });
    return plan;
}

RunPlan LevelSearch::Mutate(const RunPlan& base) {
    RunPlan plan = base;
    switch (random_.Range(0, 4)) {
    case 0: // charge
        plan.chargeFrames = std::clamp(plan.chargeFrames + random_.Range(-3, 4), 1, kMaxChargeFrames);
        plan.aim = Aim::none; // the zone moment changes with the charge: start the take-off afresh
        plan.aimHold = 0.0;
        plan.tapAfterZone.reset();
        plan.air.clear();
        break;
    case 1: // jump tap
        if (jumpOff_) break;
        if (plan.tapAfterZone && random_.Value() < 0.3f)
            plan.tapAfterZone.reset();
        else
            plan.tapAfterZone =
                Frames60(std::max(0.2, plan.tapAfterZone.value_or(1.0) + random_.Range(-0.5f, 0.5f)));
        plan.air.clear();
        break;
    case 2: // aim
        if (aimOff_) break;
        plan.aim = random_.Value() < 0.5f ? Aim::left : Aim::right;
        plan.aimHold = Frames60(std::max(0.1, plan.aimHold + random_.Range(-1.0f, 2.0f)));
        plan.air.clear();
        break;
    default: // air
        if (!plan.air.empty() && random_.Value() < 0.5f) {
            RunPlan::AirInput& input = plan.air[size_t(random_.Range(0, int(plan.air.size())))];
            input.at = Frames60(std::max(0.0, input.at + random_.Range(-0.3f, 0.3f)));
            if (input.length > 0.0)
                input.length = Frames60(std::max(0.05, input.length + random_.Range(-0.4f, 0.4f)));
        } else if (plan.air.size() < 3) {
            plan.air.push_back(RandomAirInput());
        } else {
            plan.air.erase(plan.air.begin() + random_.Range(0, int(plan.air.size())));
        }
        std::stable_sort(plan.air.begin(), plan.air.end(),
                         [](const RunPlan::AirInput& a, const RunPlan::AirInput& b) { return a.at < b.at; });
        break;
    }
    if (plan.tapAfterZone && plan.aim != Aim::none) {
        plan.aimHold = std::min(plan.aimHold, Frames60(*plan.tapAfterZone - 0.1));
        if (plan.aimHold <= 0.0) plan.aim = Aim::none;
    }
    if (plan.aim == Aim::none) plan.aimHold = 0.0;
    return plan;
}

SearchResult LevelSearch::Run() {
    // The grid: the plain runs first (a gentle level is won by a full charge alone).
    for (const int charge : GridCharges())
        Try(ChargeOnly(charge));
    std::vector<const Tried*> charges = Ranked(true, false);
    charges.resize(std::min<size_t>(charges.size(), kPromising));
    for (const Tried* probe : charges)
        for (const RunPlan& plan : GridTakeoffs(probe->plan.chargeFrames))
            Try(plan);
    std::vector<const Tried*> takeoffs = Ranked(false, true);
    takeoffs.resize(std::min<size_t>(takeoffs.size(), kPromising));
    for (const Tried* prefix : takeoffs) {
        for (const auto& air : GridAirInputs(weaponOn_)) {
            RunPlan plan = prefix->plan;
            plan.air = air;
            Try(plan);
        }
    }

    // The refinement: mostly small changes of the best run so far, sometimes a fresh random plan.
    int idle = 0; // draws that named a plan already played
    while (!done() && idle < 1000) {
        const Tried* best = Best();
        const RunPlan plan = best && random_.Value() < 0.7f ? Mutate(best->plan) : RandomPlan();
        const size_t before = tried_.size();
        Try(plan);
        idle = tried_.size() == before ? idle + 1 : 0;
    }

    SearchResult result;
    result.runs = int(tried_.size());
    result.wins = wins_;
    result.firstWin = firstWin_;
    result.without = without_;
    const Tried* chosen = won_ ? won_ : Best();
    if (chosen) {
        result.won = won_ != nullptr;
        result.plan = chosen->plan;
        result.anchors = chosen->anchors;
        result.outcome = chosen->outcome;
    }
    return result;
}
