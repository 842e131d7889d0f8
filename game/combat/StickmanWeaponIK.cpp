/*
 * Spawns an enemy's firearm from a catalogue, chooses which limb of the player to aim at, and
 * turns the hand anchors toward it. InitializeWeapon comes first: it selects the hand pose and
 * sets currentWeapon, without which ResolveTargetTransform picks no target. From then on UpdateIK
 * drives the work, refreshing the target at a limited rate, rotating anchorsHolder and ending in
 * ApplyPose, which puts the anchors in place and solves the arms. currentIKTarget links the steps:
 * its rotation offset comes from the weapon and its target from the ray tests.
 */
#include "game/combat/StickmanWeaponIK.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/combat/EnemyWeapon.h"
#include "game/core/GameControllerBase.h"
#include "game/player/StickmanPlayer.h"
#include "game/stickman/StickmanAnimationController.h"
#include "game/stickman/StickmanPhysicsAnimation.h"
#include "game/stickman/StickmanSkeletonUtils.h"

#include <limits>

FLIPFALL_REGISTER_COMPONENT(StickmanWeaponIK);

using namespace Moonfold::WeaponIK;

void StickmanWeaponIK::Describe(eng::TypeBuilder<StickmanWeaponIK>& t) {
    using W = StickmanWeaponIK;
    // weaponTemplateID, currentWeapon, targetPlayer and lastTargetResolutionTime are not
    // registered here; InitializeWeapon and ResolveTargetTransform fill them while the game runs.
    t.Field("currentIKTarget", &W::currentIKTarget)
        .Field("animationController", &W::animationController)
        .Field("anchors", &W::anchors)
        .Field("poses", &W::poses)
        .Field("anchorsHolder", &W::anchorsHolder)
        .Field("directionStartPoint", &W::directionStartPoint)
        .Field("currentEditorPoseID", &W::currentEditorPoseID)
        .Field("doUpdateIK", &W::doUpdateIK)
        .Field("weaponUnits", &W::weaponUnits)
        .Field("shotBlockMask", &W::shotBlockMask)
        .Field("targetResolveDelay", &W::targetResolveDelay)
        .Operation("ResolveTargetTransform", &W::ResolveTargetTransform)
        .Operation("UpdateIK", &W::UpdateIK);
}

int StickmanWeaponIK::GetWeaponID(std::string_view weaponName) const {
    for (size_t i = 0; i < weaponUnits.size(); ++i)
        if (weaponUnits[i].weaponName == weaponName) return int(i);
    return -1;
}

void StickmanWeaponIK::SetPose(std::string_view poseName) {
    for (size_t i = 0; i < poses.size(); ++i)
        if (poses[i].poseName == poseName) {
            currentEditorPoseID = int(i);
            return;
        }
}

void StickmanWeaponIK::ApplyPose() {
    if (currentEditorPoseID < 0 || size_t(currentEditorPoseID) >= poses.size()) return;
    const IKAnchorsPose& pose = poses[size_t(currentEditorPoseID)];
    // Anchors and placements are paired by index, so both lists must keep the same order. With 2
    // anchors and 1 placement, only the first anchor moves.
    for (size_t k = 0; k < anchors.size() && k < pose.configuration.size(); ++k) {
        const IKAnchorConfiguration& placement = pose.configuration[k];
        if (eng::Transform* anchor = anchors[k].transform.Get()) {
            anchor->SetLocalPosition(placement.localPosition);
            anchor->SetLocalRotation(placement.localRotation);
        }
        // The solver comes from the pose's own anchor entry, not from the component's list, and
        // runs after the anchor has moved so that the arm reaches the new place.
        if (eng::IKSolver* limb = placement.anchor.ikLimb2D.Get()) limb->EnableAndSolve();
    }
}

EnemyWeapon* StickmanWeaponIK::InitializeWeapon(StickmanEnemyWeaponType weaponType,
                                                const EnemyWeaponCustomSettings* customSettings) {
    const std::string name = eng::EnumName(weaponType);
    const int i = GetWeaponID(name);
    if (i < 0) {
        eng::Log::Warning(sceneObject().Path() + ": no weapon named " + name + " in the catalogue");
        return nullptr;
    }
    SetPose(weaponUnits[size_t(i)].weaponName);
    weaponTemplateID = i;

    StickmanAnimationController* twin = animationController.Get();
    StickmanPhysicsAnimation* driver = twin ? twin->animationPhysicsController.Get() : nullptr;
    StickmanPhysicsController* ragdoll = driver ? driver->physicsController.Get() : nullptr;
    eng::SceneObject* source = eng::Resources::Load(weaponUnits[size_t(i)].weaponTemplate);
    // Tested before anything is spawned, so a missing piece leaves no stray weapon in the scene.
    // The active pose and weaponTemplateID have already changed by then.
    if (!driver || !ragdoll || !source || !anchorsHolder) return nullptr;
    eng::SceneObject* copy = engine().Instantiate(*source, &driver->sceneObject());
    EnemyWeapon* weapon = copy ? copy->GetComponent<EnemyWeapon>() : nullptr;
    if (!weapon) {
        // The copy is already in the scene, so it has to be destroyed when it cannot serve as a
        // weapon.
        if (copy) engine().Destroy(*copy);
        eng::Log::Warning(sceneObject().Path() + ": the template of " + name + " carries no EnemyWeapon");
        return nullptr;
    }
    currentWeapon = weapon;
    weapon->weaponIK = this;

    // The hands take the weapon's grip before it is joined to them, so that the joints hold the hands
    // where they close round it.
    ApplyPose();
    // Runs between solving the arms and placing the weapon: the physical limbs first take over the
    // twin's new hand pose, and the weapon is then set against them.
    ragdoll->CloneLimbsToAnimationLimbs();
    weapon->EmployWeaponSpawnSettings(*anchorsHolder, *ragdoll);
    currentIKTarget.rotationOffset = eng::Vec3{0.0f, 0.0f, weapon->weaponIKFollowRotation};

    GameControllerBase* gc = GameControllerBase::instance();
    // Without a game controller the player is looked up directly among the components. The result
    // may be none, and ResolveTargetTransform then tries again.
    targetPlayer = gc ? gc->stickmanPlayer() : engine().FindComponent<StickmanPlayer>();
    if (customSettings) weapon->EmployCustomWeaponSettings(*customSettings);
    return weapon;
}

eng::Vec3 StickmanWeaponIK::GetTargetDirection() const {
    const eng::Transform* target = currentIKTarget.target.Get();
    const eng::Transform* start = directionStartPoint.Get();
    if (!target || !start) {
        constexpr float inf = std::numeric_limits<float>::infinity();
        return {-inf, -inf, -inf};
    }
    const eng::Vec2 d = target->position().xy() - start->position().xy();
    if (d.Length() < 0.00001f) return {};
    return eng::Vec3{d.Normalized(), 0.0f};
}

void StickmanWeaponIK::ResolveTargetTransform() {
    const float now = float(engine().time().time());
    if (now < lastTargetResolutionTime + targetResolveDelay) return;
    // Stamped before the search, so a look that finds nothing also waits out the full delay. With
    // a delay of 1 s and a look at 10.0, a call at 10.6 returns early and one at 11.0 searches
    // again.
    lastTargetResolutionTime = now;

    // A player made after this enemy is found at its first look.
    if (!targetPlayer)
        if (GameControllerBase* gc = GameControllerBase::instance()) targetPlayer = gc->stickmanPlayer();
    const StickmanPlayer* player = targetPlayer.Get();
    const StickmanPhysicsAnimation* driver = player ? player->physicsAnimationController.Get() : nullptr;
    const StickmanPhysicsController* ragdoll = driver ? driver->physicsController.Get() : nullptr;
    const eng::Transform* from = anchorsHolder.Get();
    const EnemyWeapon* weapon = currentWeapon.Get();
    if (!ragdoll || !from || !weapon) return;

    // Each ray counts for the limb it meets: a limb behind a wall, or behind another of the player's
    // limbs, is seen only through that other limb.
    const eng::Vec2 origin = from->position().xy();
    eng::Transform* best = nullptr;
    // Starting at the lowest int lets a limb win even with priority 0, the value given to limbs
    // missing from the priority table.
    int bestPriority = std::numeric_limits<int>::min();
    for (const eng::Ref<StickmanPhysicsLimb>& ref : ragdoll->physicsLimbs) {
        const StickmanPhysicsLimb* limb = ref.Get();
        if (!limb) continue;
        const eng::Vec2 direction = (limb->transform().position().xy() - origin).Normalized();
        eng::RaycastHit hit;
        if (!eng::Physics::Raycast(origin, direction, weapon->maxShootRadius, shotBlockMask, hit,
                                   eng::QueryTriggers::Ignore))
            continue;
        const StickmanPhysicsLimb* seen = StickmanSkeletonUtils::GetSkeletonPhysicsLimb(
            *ragdoll, hit.sceneObject() ? std::string_view(hit.sceneObject()->name()) : std::string_view{});
        // The lookup goes by name alone, so the identity test rejects another object, such as a
        // limb of a different figure, that merely shares the name of a player's limb.
        if (!seen || &seen->sceneObject() != hit.sceneObject()) continue;
        const int priority = StickmanSkeletonUtils::limbsWeaponIKPriority.Get(seen->GetLimbName(), 0);
        // The strict comparison keeps the first limb on a tie: priorities 2, 5, 5 select the
        // second limb.
        if (priority > bestPriority) {
            bestPriority = priority;
            best = &seen->transform();
        }
    }
    // When no limb is visible the previous target stays, so the arms keep following the limb
    // chosen last.
    if (best) currentIKTarget.target = best;
}

// Aiming runs only in the gameplay state. The target is refreshed before it is read, so a new
// choice takes effect in the same step.
void StickmanWeaponIK::UpdateIK() {
    if (!doUpdateIK) return;
    const GameControllerBase* gc = GameControllerBase::instance();
    if (!gc || gc->GetGameState() != GameState::gameplay) return;
    ResolveTargetTransform();
    const eng::Transform* target = currentIKTarget.target.Get();
    eng::Transform* holder = anchorsHolder.Get();
    const eng::Transform* start = directionStartPoint.Get();
    if (!target || !holder || !start) return;
    eng::Vec2 d = target->position().xy() - start->position().xy();
    d = d.Length() < 0.00001f ? eng::Vec2{} : d.Normalized();
    const eng::Rotation offset = eng::Rotation::Euler(currentIKTarget.rotationOffset.z);
    // The offset turns the start point's right axis first, and the holder gets the rotation from
    // that axis to the target direction. With the axis along +x and the target straight up, an
    // offset of 0 gives a quarter turn, while an offset of 90 degrees gives none.
    holder->SetLocalRotation(eng::Rotation::FromToRotation(offset * start->right(), d));
    // Turning the holder carries the anchors along, so the arms must be solved again to reach
    // them.
    ApplyPose();
}
