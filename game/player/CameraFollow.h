#pragma once

#include "engine/animation/Curve.h"
#include "engine/animation/Gradient.h"
#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"

#include <array>
#include <vector>

class StickmanPlayer;

/// One temporary camera move: wait, ease onto a target while zooming, hold on it, ease back.
struct TempFollowSettings {
    float delayBeforeFollow = 0.0f;  // s (scaled) before the move starts
    eng::Ref<eng::Transform> target; // what the move looks at
    float targetCamSize = 5.0f;      // m, orthographic half height while on the target
    eng::Vec3 offset;                // m, added to the target's x and y
    float inTransitionTime = 1.0f;   // s (scaled), easing onto the target
    float followTime = 1.0f;         // s (scaled), holding on it
    float outTransitionTime = 1.0f;  // s (scaled), easing back to the normal follow

    static void Describe(eng::StructBuilder<TempFollowSettings>& b) {
        b.Field("delayBeforeFollow", &TempFollowSettings::delayBeforeFollow)
            .Field("target", &TempFollowSettings::target)
            .Field("targetCamSize", &TempFollowSettings::targetCamSize)
            .Field("offset", &TempFollowSettings::offset)
            .Field("inTransitionTime", &TempFollowSettings::inTransitionTime)
            .Field("followTime", &TempFollowSettings::followTime)
            .Field("outTransitionTime", &TempFollowSettings::outTransitionTime);
    }
};

/// One depth of the parallax background: its items drift by `motion` times the camera's movement.
struct ParalaxLayer {
    int layer = 0;                               // its index among the layers, set when generated
    float motion = 0.0f;                         // share of the camera's movement the items drift back
    std::vector<eng::Ref<eng::Transform>> items; // made by GenerateParalax
    int itemsCount = 0;                          // how many items to make

    static void Describe(eng::StructBuilder<ParalaxLayer>& b) {
        b.Field("layer", &ParalaxLayer::layer)
            .Field("motion", &ParalaxLayer::motion)
            .Field("items", &ParalaxLayer::items)
            .Field("itemsCount", &ParalaxLayer::itemsCount, eng::FieldBound::nonNegative);
    }
};

/// The level's orthographic camera: follows one target with exponential smoothing on scaled time (so
/// it slows down with slow motion) and plays temporary moves: the establishing shots when the player
/// starts moving, death close-ups, and shots requested by level elements. One move at a time; while a
/// move runs the normal follow rests.
class CameraFollow : public eng::Component {
    FLIPFALL_COMPONENT(CameraFollow, eng::Component)
public:
    static inline eng::Ref<CameraFollow> instance; // the scene's camera, set on creation

    // Death close-ups: slow motion to 0.1 (in 0.2 s, hold 0.6 s, out 0.4 s real) and a zoom onto "spine1".
    static constexpr float kDeathSlowmotionScale = 0.1f;
    static constexpr float kDeathSlowmotionIn = 0.2f;   // s, real
    static constexpr float kDeathSlowmotionHold = 0.6f; // s, real
    static constexpr float kDeathSlowmotionOut = 0.4f;  // s, real
    static constexpr float kDeathCamSize = 4.0f;        // m
    static constexpr float kDeathIn = 0.2f;             // s, scaled
    static constexpr float kDeathFollow = 0.2f;         // s, scaled
    static constexpr float kDeathOut = 0.5f;            // s, scaled
    /// m between the enemy's and the player's "spine1" below which an enemy's death gets a close-up.
    static constexpr float kEnemyCloseUpDistance = 20.0f;

    eng::Vec3 followOffset;                    // m, added to the target's x and y
    bool lockX = false;                        // keep the start x instead of following
    bool lockY = false;                        // keep the start y instead of following
    float followSpeed = 7.0f;                  // 1/s, smoothing rate
    float startCamSize = 5.0f;                 // m, the camera's orthographic size on creation
    eng::Vec3 startCamPosition;                // m, the camera's position on creation
    eng::Vec3 targetPosition;                  // m, the last computed follow point
    TempFollowSettings currentRunningSettings; // the move in progress
    eng::RoutineHandle temporaryFollowRoutine; // the move in progress, if any
    eng::Ref<eng::Camera> cam;                 // the camera; the one on this object when unset
    eng::Curve tempFollowCurve = eng::Curve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f); // easing of moves, 0..1
    std::vector<TempFollowSettings> defaultTempFollows; // the shots played when motion starts

    // Parallax background (optional; the game flow does not use it).
    eng::Ref<eng::SpriteRenderer> paralaxItemTemplate; // copied for every item
    eng::Ref<eng::Transform> paralaxItemsHolder;       // parent of the items
    std::vector<ParalaxLayer> paralaxLayers;           // front to back
    eng::Gradient paralaxItemsGradient;                // item colour by layer share i / n
    eng::Curve paralaxItemsSizeCurve = eng::Curve::Constant(0.0f, 1.0f, 1.0f); // item scale by i / n
    std::array<float, 4> minMaxLocalXYPosition{}; // m: x min, x max, y min, y max of item spots
    eng::Vec2 offset;                             // m, added to every item spot
    eng::Vec2 lastPosition;                       // m, the camera at the last parallax update

    static void Describe(eng::TypeBuilder<CameraFollow>& t);

    eng::Transform* target() const { return _target.Get(); }
    /// Follow a new target; a move in progress turns onto it too.
    void SetCameraTarget(eng::Transform* newTarget);

    /// Plays `defaultTempFollows` one after the other, each on the current target.
    void OnStartRunning();
    /// Starts a temporary move, unless one runs (then the request is dropped).
    void TempFollow(const TempFollowSettings& settings);
    /// Slow motion and a close-up on the ragdoll's "spine1" of the dying player.
    void TempFollowPlayerDeath(StickmanPlayer* player);
    /// Slow motion and a close-up on a dying enemy's ragdoll "spine1" (given as its transform), only
    /// when it lies less than 20 m from the player's.
    void TempFollowEnemyDeath(eng::Transform* enemySpine1);
    /// True when no temporary move runs.
    bool TempRoutineStoped() const { return !temporaryFollowRoutine.IsRunning(); }
    /// Authoring: puts a 10 m, 1.5 s / 2 s / 1 s shot offset 5.73 m ahead at the front of the default shots.
    void AddDefaultTempCameraFollow();

    void GenerateParalax();
    void UpdateParalax();

    /// The normal follow point of `followed` (offset and locks applied, the start z).
    eng::Vec3 FollowPoint(const eng::Transform& followed, eng::Vec3 pointOffset) const;

    void OnCreate() override;
    void OnLateUpdate() override;
    void OnDestroy() override;

private:
    eng::Ref<eng::Transform> _target;

    eng::Camera* Cam() const;
    void SetCamSize(float size);
    /// One step of the exponential smoothing towards `point` on this frame's scaled delta.
    void SmoothTowards(eng::Vec3 point);
    void DeathCloseUp(eng::Transform* spine1);
    eng::Routine TempFollowRoutine();
    eng::Routine DefaultShotsRoutine();
};
