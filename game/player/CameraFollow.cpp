/*
 * Moves the scene camera after a target, and lends it for a while to scripted shots that move and
 * zoom. In normal play OnLateUpdate eases towards _target; while temporaryFollowRoutine runs it
 * stands back and TempFollowRoutine alone drives position and size. The level's opening shots and
 * the death close-ups all enter through TempFollow, which accepts one move at a time. The parallax
 * layers are separate from this: they only read how far the camera has moved since their last
 * update.
 */
#include "game/player/CameraFollow.h"

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "game/player/SlowmotionManager.h"
#include "game/player/StickmanPlayer.h"

#include <algorithm>
#include <limits>

FLIPFALL_REGISTER_COMPONENT(CameraFollow);

void CameraFollow::Describe(eng::TypeBuilder<CameraFollow>& t) {
    t.Field("followOffset", &CameraFollow::followOffset)
        .Field("lockX", &CameraFollow::lockX)
        .Field("lockY", &CameraFollow::lockY)
        .Field("followSpeed", &CameraFollow::followSpeed)
        .Field("cam", &CameraFollow::cam)
        .Field("tempFollowCurve", &CameraFollow::tempFollowCurve)
        .Field("defaultTempFollows", &CameraFollow::defaultTempFollows)
        .Field("paralaxItemTemplate", &CameraFollow::paralaxItemTemplate)
        .Field("paralaxItemsHolder", &CameraFollow::paralaxItemsHolder)
        .Field("paralaxLayers", &CameraFollow::paralaxLayers)
        .Field("paralaxItemsGradient", &CameraFollow::paralaxItemsGradient)
        .Field("paralaxItemsSizeCurve", &CameraFollow::paralaxItemsSizeCurve)
        .Field("minMaxLocalXYPosition", &CameraFollow::minMaxLocalXYPosition)
        .Field("offset", &CameraFollow::offset)
        .Operation("OnStartRunning", &CameraFollow::OnStartRunning)
        .Operation("AddDefaultTempCameraFollow", &CameraFollow::AddDefaultTempCameraFollow)
        .Operation("GenerateParalax", &CameraFollow::GenerateParalax)
        .Operation("UpdateParalax", &CameraFollow::UpdateParalax);
}

// The values taken here are the rest state for everything later: the size shots return to, the
// fixed z, and the coordinates of locked axes. lastPosition starts at the camera, so the first
// UpdateParalax sees no false jump.
void CameraFollow::OnCreate() {
    instance = this;
    if (const eng::Camera* camera = Cam()) startCamSize = camera->orthographicSize;
    startCamPosition = transform().position();
    targetPosition = startCamPosition;
    lastPosition = startCamPosition.xy();
}

void CameraFollow::OnDestroy() {
    // A camera created later may already have taken over instance, and that one must not be
    // cleared.
    if (instance.Get() == this) instance.Reset();
}

eng::Camera* CameraFollow::Cam() const {
    if (eng::Camera* camera = cam.Get()) return camera;
    return sceneObject().GetComponent<eng::Camera>();
}

void CameraFollow::SetCamSize(float size) {
    if (eng::Camera* camera = Cam()) camera->orthographicSize = size;
}

// A move in progress is turned to the new target as well, even if it was showing something else,
// such as a dying enemy.
void CameraFollow::SetCameraTarget(eng::Transform* newTarget) {
    _target = newTarget;
    if (temporaryFollowRoutine.IsRunning()) currentRunningSettings.target = newTarget;
}

// A locked axis ignores both the target and the offset: with lockY and a starting y of 2, y stays
// 2. The z is always the starting one, so following never changes the camera's depth.
eng::Vec3 CameraFollow::FollowPoint(const eng::Transform& followed, eng::Vec3 pointOffset) const {
    const eng::Vec3 p = followed.position();
    return {lockX ? startCamPosition.x : p.x + pointOffset.x,
            lockY ? startCamPosition.y : p.y + pointOffset.y, startCamPosition.z};
}

void CameraFollow::SmoothTowards(eng::Vec3 point) {
    // The share of the remaining gap covered this frame: 0.02 s at speed 5 gives 0.1, a tenth of
    // the way. The upper clamp makes a long frame land on the point instead of passing it.
    const float k = std::clamp(engine().time().deltaTime() * followSpeed, 0.0f, 1.0f);
    const eng::Vec3 position = transform().position();
    transform().SetPosition(position + (point - position) * k);
}

void CameraFollow::OnLateUpdate() {
    const eng::Transform* followed = _target.Get();
    if (!followed || temporaryFollowRoutine.IsRunning()) return;
    targetPosition = FollowPoint(*followed, followOffset);
    SmoothTowards(targetPosition);
}

// A request during a running move is dropped, not queued. The settings are stored before the
// routine starts, because it reads them from the member.
void CameraFollow::TempFollow(const TempFollowSettings& settings) {
    if (temporaryFollowRoutine.IsRunning()) return;
    currentRunningSettings = settings;
    temporaryFollowRoutine = StartRoutine(TempFollowRoutine());
}

eng::Routine CameraFollow::TempFollowRoutine() {
    // Reads `currentRunningSettings` every frame rather than a copy: a new camera target retargets
    // the move in progress.
    const TempFollowSettings& s = currentRunningSettings;
    const eng::Vec3 p0 = transform().position();
    // A move without a target zooms where the camera stands.
    auto aim = [&] {
        const eng::Transform* t = s.target.Get();
        return t ? FollowPoint(*t, s.offset) : eng::Vec3{p0.x, p0.y, startCamPosition.z};
    };
    // A zero duration makes its phase a single frame.
    auto step = [this](float duration) {
        return duration > 0.0f ? engine().time().deltaTime() / duration
                               : std::numeric_limits<float>::infinity();
    };
    // The curve is read no further than 1 and its result is held within 0 to 1, so a curve that
    // overshoots cannot carry the camera or the zoom past their ends.
    auto ease = [this](float t) {
        return std::clamp(tempFollowCurve.Evaluate(std::min(t, 1.0f)), 0.0f, 1.0f);
    };

    // The camera stands still during the delay, since OnLateUpdate already counts the routine as
    // running.
    co_await eng::WaitSeconds{s.delayBeforeFollow};

    // The step is added before use and the loop runs while t is at most 1, so the last pass is
    // past 1 and eases at the curve's end. With half-second frames and a one-second phase, t is
    // 0.5, 1.0 and 1.5.
    for (float t = 0.0f; t <= 1.0f;) {
        t += step(s.inTransitionTime);
        const float e = ease(t);
        // Blends from the fixed start p0 instead of the current position, so the curve alone sets
        // the pace. From size 5 to 3, an eased value of 0.5 gives size 4.
        transform().SetPosition(p0 + (aim() - p0) * e);
        SetCamSize(startCamSize + (s.targetCamSize - startCamSize) * e);
        co_await eng::NextFrame{};
    }

    for (float t = 0.0f; t <= 1.0f;) {
        t += step(s.followTime);
        SmoothTowards(aim());
        co_await eng::NextFrame{};
    }

    for (float t = 0.0f; t <= 1.0f;) {
        t += step(s.outTransitionTime);
        if (const eng::Transform* followed = _target.Get()) {
            targetPosition = FollowPoint(*followed, followOffset);
            // The way back uses the ordinary follow step, not the curve, so the camera may still
            // be short of its target when the phase ends; OnLateUpdate then carries on from there
            // with the same step.
            SmoothTowards(targetPosition);
        }
        SetCamSize(s.targetCamSize + (startCamSize - s.targetCamSize) * ease(t));
        co_await eng::NextFrame{};
    }

    // The curve need not end at exactly 1, so the starting size is set outright. Clearing the
    // handle afterwards hands the camera back to OnLateUpdate.
    SetCamSize(startCamSize);
    temporaryFollowRoutine = {};
}

void CameraFollow::OnStartRunning() {
    StartRoutine(DefaultShotsRoutine());
}

eng::Routine CameraFollow::DefaultShotsRoutine() {
    for (size_t i = 0; i < defaultTempFollows.size(); ++i) {
        // A copy, so the stored shot is not tied to a target; each shot takes the one current when
        // its turn comes.
        TempFollowSettings shot = defaultTempFollows[i];
        shot.target = _target;
        TempFollow(shot);
        // Without this wait the next shot would meet a running move and TempFollow would drop it.
        co_await eng::WaitUntil{[this] { return TempRoutineStoped(); }};
    }
}

// The slow motion is optional and independent of the shot. With a null spine1 the shot still runs
// and zooms where the camera stands.
void CameraFollow::DeathCloseUp(eng::Transform* spine1) {
    if (SlowmotionManager* slowmotion = SlowmotionManager::instance())
        slowmotion->CreateSlowmotion(SlowmotionParams(kDeathSlowmotionScale, kDeathSlowmotionIn,
                                                      kDeathSlowmotionHold, kDeathSlowmotionOut, nullptr));
    TempFollowSettings shot;
    shot.target = spine1;
    shot.targetCamSize = kDeathCamSize;
    shot.offset = {};
    shot.delayBeforeFollow = 0.0f;
    shot.inTransitionTime = kDeathIn;
    shot.followTime = kDeathFollow;
    shot.outTransitionTime = kDeathOut;
    TempFollow(shot);
}

void CameraFollow::TempFollowPlayerDeath(StickmanPlayer* player) {
    if (!player) return;
    DeathCloseUp(player->GetRagdollLimb("spine1"));
}

void CameraFollow::TempFollowEnemyDeath(eng::Transform* enemySpine1) {
    const StickmanPlayer* player = StickmanPlayer::instance.Get();
    const eng::Transform* playerSpine1 = player ? player->GetRagdollLimb("spine1") : nullptr;
    if (!enemySpine1 || !playerSpine1) return;
    // The limit itself is excluded: an enemy exactly kEnemyCloseUpDistance away gets no close-up.
    if ((enemySpine1->position() - playerSpine1->position()).Length() >= kEnemyCloseUpDistance) return;
    DeathCloseUp(enemySpine1);
}

void CameraFollow::AddDefaultTempCameraFollow() {
    TempFollowSettings shot;
    shot.target.Reset();
    shot.delayBeforeFollow = 0.0f;
    shot.targetCamSize = 10.0f;
    shot.offset = {5.73f, 0.0f, 0.0f};
    shot.inTransitionTime = 1.5f;
    shot.followTime = 2.0f;
    shot.outTransitionTime = 1.0f;
    // Put at the front, so it plays before the shots already listed. Its target can stay empty
    // because DefaultShotsRoutine fills it in.
    defaultTempFollows.insert(defaultTempFollows.begin(), shot);
}

void CameraFollow::GenerateParalax() {
    const eng::SpriteRenderer* source = paralaxItemTemplate.Get();
    eng::Transform* holder = paralaxItemsHolder.Get();
    const float n = float(paralaxLayers.size());
    eng::Random& random = eng::Random::Global();
    const auto& [xMin, xMax, yMin, yMax] = minMaxLocalXYPosition;
    for (size_t i = 0; i < paralaxLayers.size(); ++i) {
        ParalaxLayer& layer = paralaxLayers[i];
        layer.layer = int(i);
        layer.items.clear();
        if (!source) continue;
        // Places the layer on the size curve and the gradient. Four layers give 0, 0.25, 0.5 and
        // 0.75, so the value at 1 is never reached.
        const float share = float(i) / n;
        for (int k = 0; k < layer.itemsCount; ++k) {
            eng::SceneObject* copy =
                engine().Instantiate(source->sceneObject(), holder ? &holder->sceneObject() : nullptr);
            if (!copy) continue;
            eng::Transform& item = copy->transform();
            item.SetLocalScale(item.localScale() * paralaxItemsSizeCurve.Evaluate(share));
            // The offset shifts the whole range: limits of -10 and 10 with an offset of 3 spread
            // items from -7 to 13, measured in the holder's space.
            const float x = random.Range(xMin, xMax) + offset.x;
            const float y = random.Range(yMin, yMax) + offset.y;
            item.SetLocalPosition({x, y, 100.0f});
            if (eng::SpriteRenderer* sprite = copy->GetComponent<eng::SpriteRenderer>())
                sprite->color = paralaxItemsGradient.Evaluate(share);
            layer.items.emplace_back(&item);
        }
    }
}

void CameraFollow::UpdateParalax() {
    const eng::Vec2 camera = transform().position().xy();
    // Points against the camera's movement. If the camera goes 2 to the right, a layer with motion
    // 0.5 shifts 1 to the left, and one with motion 0 is not moved.
    const eng::Vec2 moved = lastPosition - camera;
    for (const ParalaxLayer& layer : paralaxLayers)
        for (const eng::Ref<eng::Transform>& ref : layer.items)
            if (eng::Transform* item = ref.Get())
                item->SetPosition(item->position() + eng::Vec3{moved * layer.motion, 0.0f});
    // Stored only after the items have moved; camera movement between two calls adds up and is
    // applied in one step.
    lastPosition = camera;
}
