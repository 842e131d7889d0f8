/*
 * Steps a following camera frame by frame and checks its position, its orthographic size and the
 * state of its temporary moves. SetCameraTarget() starts the normal smoothed follow, while
 * TempFollow() runs a move that goes in, holds and goes out before the normal follow resumes.
 * Moves advance only inside RunFrame(), so the loops alternate a frame with a look at
 * TempRoutineStoped(). Further cases cover the default shots, slow motion on the player's death
 * and the parallax layers.
 */
#include "game/player/CameraFollow.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "game/player/SlowmotionManager.h"
#include "game/player/StickmanPlayer.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60.0f; // s per frame

/// A camera at (0, 0, -10) with an orthographic size of 5 and a follow on it, and two targets.
class CameraFollowTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Prefs::SetCurrent(&prefs);
        eng::Log::Clear();
        // No sound output is needed here, so the tests do not depend on an audio device.
        eng::AudioSystem::Of(engine).SetOutput(eng::AudioOutput::None);
        // The object is held under construction until its position, size and camera link are set.
        // The follow records its resting position and size on creation, so finishing earlier would
        // record other values than (0, 0, -10) and 5.
        eng::SceneObject& camObject = engine.CreateObjectUnderConstruction("Camera");
        camObject.transform().SetPosition({0, 0, -10});
        camera = camObject.AddComponent<eng::Camera>();
        camera->orthographicSize = 5.0f;
        follow = camObject.AddComponent<CameraFollow>();
        follow->cam = camera;
        engine.FinishConstruction(camObject);
        a = &engine.CreateObject("a").transform();
        b = &engine.CreateObject("b").transform();
        engine.RunFrame(kDt);
    }
    void TearDown() override { eng::Prefs::SetCurrent(nullptr); }

    eng::Vec3 Position() const { return follow->transform().position(); }
    void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i)
            engine.RunFrame(dt);
    }
    /// Frames until the temporary move has ended (at most `limit`).
    int UntilMoveEnds(int limit = 2000) {
        int n = 0;
        // The limit keeps a move that does not end from hanging the test; the caller then gets the
        // limit back as the count.
        while (!follow->TempRoutineStoped() && n < limit) {
            engine.RunFrame(kDt);
            ++n;
        }
        return n;
    }
    // Times are in seconds. The offset and the delay before the move keep their defaults unless
    // the caller sets them afterwards.
    static TempFollowSettings Shot(eng::Transform* target, float size, float in, float hold, float out) {
        TempFollowSettings s;
        s.target = target;
        s.targetCamSize = size;
        s.inTransitionTime = in;
        s.followTime = hold;
        s.outTransitionTime = out;
        return s;
    }

    eng::Prefs prefs;
    eng::Engine engine;
    eng::Camera* camera = nullptr;
    CameraFollow* follow = nullptr;
    eng::Transform* a = nullptr;
    eng::Transform* b = nullptr;
};

TEST_F(CameraFollowTest, CreationRecordsTheRestingPositionAndSize) {
    EXPECT_EQ(CameraFollow::instance.Get(), follow);
    EXPECT_EQ(follow->startCamPosition, (eng::Vec3{0, 0, -10}));
    EXPECT_FLOAT_EQ(follow->startCamSize, 5.0f);
    EXPECT_TRUE(follow->TempRoutineStoped());
}

// The follow point is the target plus the offset in x and y: 10 + 1 = 11 and -4 + 2 = -2, with the
// camera's own z of -10. At time scale 1 a frame closes 7/60, about 0.117, of the gap, so x goes
// from 0 to about 1.28. At 0.1 it reaches about 0.128, and at 0 the camera stays put.
TEST_F(CameraFollowTest, SmoothingStepIsFrameDeltaTimesSpeedOnScaledTime) {
    struct Case {
        float timeScale;
        float share; // of the gap closed in one frame
    };
    for (const Case c : {Case{1.0f, kDt * 7.0f}, Case{0.1f, kDt * 0.1f * 7.0f}, Case{0.0f, 0.0f}}) {
        SCOPED_TRACE("time scale " + std::to_string(c.timeScale));
        // Puts the camera back so that each case starts with the same gap of 11 and -2.
        follow->transform().SetPosition({0, 0, -10});
        a->SetPosition({10, -4, 3});
        follow->followOffset = {1, 2, 50}; // z of an offset is never used
        follow->SetCameraTarget(a);
        engine.time().SetTimeScale(c.timeScale);
        engine.RunFrame(kDt);
        EXPECT_NEAR(Position().x, 11.0f * c.share, 1e-5f);
        EXPECT_NEAR(Position().y, -2.0f * c.share, 1e-5f);
        EXPECT_FLOAT_EQ(Position().z, -10.0f);
        // Holds at time scale 0 too: the follow point is still worked out while the camera stands
        // still.
        EXPECT_EQ(follow->targetPosition, (eng::Vec3{11, -2, -10}));
    }
    // A frame long enough to overshoot is held at the follow point.
    engine.time().SetTimeScale(1.0f);
    // 0.25 s times 7 is 1.75, more than the whole gap. Starting from x = 0, where the time scale 0
    // case left the camera, an unlimited step would end at 19.25 instead of 11.
    engine.RunFrame(0.25f);
    EXPECT_NEAR(Position().x, 11.0f, 1e-5f);
}

TEST_F(CameraFollowTest, LockedHeightHoldsInNormalFollowAndTemporaryMoves) {
    // The height to hold is the camera's resting y of 0. The targets at 9 and -7 and the shot's
    // offset of 4 would each pull it away if the lock were ignored.
    follow->lockY = true;
    a->SetPosition({6, 9, 0});
    b->SetPosition({-3, -7, 0});
    follow->SetCameraTarget(a);
    // After 60 frames about 0.06 % of the gap is left, roughly 0.0035 of 6 units, which is inside
    // the tolerance below.
    Frames(60);
    EXPECT_NEAR(Position().x, 6.0f, 0.01f);
    EXPECT_FLOAT_EQ(Position().y, 0.0f);

    TempFollowSettings shot = Shot(b, 8.0f, 0.3f, 0.3f, 0.3f);
    shot.offset = {0, 4, 0};
    follow->TempFollow(shot);
    float lowestX = Position().x;
    while (!follow->TempRoutineStoped()) {
        engine.RunFrame(kDt);
        a->SetPosition(a->position() + eng::Vec3{0, 0.5f, 0}); // the target climbs on
        // An ASSERT stops at the first frame that leaves the height, instead of reporting every
        // later one.
        ASSERT_FLOAT_EQ(Position().y, 0.0f);
        // Tracked because the height checks alone would also pass if the camera never went to b.
        lowestX = std::min(lowestX, Position().x);
    }
    EXPECT_NEAR(lowestX, -3.0f, 0.05f); // the move did go to b's x
    EXPECT_FLOAT_EQ(camera->orthographicSize, 5.0f);
}

TEST_F(CameraFollowTest, MoveZoomsInHoldsAndReturnsToTheRestingSize) {
    b->SetPosition({10, 2, 0});
    follow->SetCameraTarget(a);
    follow->TempFollow(Shot(b, 2.0f, 0.25f, 0.25f, 0.25f));
    EXPECT_FALSE(follow->TempRoutineStoped());
    // The lowest size seen must equal 2 exactly, which shows both that the zoom arrives and that
    // it does not go past its goal.
    float smallest = camera->orthographicSize;
    bool reached = false;
    while (!follow->TempRoutineStoped()) {
        engine.RunFrame(kDt);
        smallest = std::min(smallest, camera->orthographicSize);
        // Stays true once set, since the camera leaves the point again on the way out. Ordinary
        // smoothing would not pass: after the 30 frames of moving in and holding it would still be
        // about 0.24 short of 10.
        reached =
            reached || (std::abs(Position().x - 10.0f) < 1e-4f && std::abs(Position().y - 2.0f) < 1e-4f);
    }
    EXPECT_FLOAT_EQ(smallest, 2.0f);
    EXPECT_TRUE(reached); // the eased move in ends exactly on the aim point
    EXPECT_FLOAT_EQ(camera->orthographicSize, 5.0f);
    EXPECT_FALSE(follow->temporaryFollowRoutine.IsRunning());
    // The normal follow goes on afterwards.
    const float before = Position().x;
    engine.RunFrame(kDt);
    // Target a is at x = 0, so a resumed follow must lower x.
    EXPECT_LT(Position().x, before);
}

TEST_F(CameraFollowTest, NewTargetDuringAMoveRetargetsTheMove) {
    b->SetPosition({10, 0, 0});
    follow->SetCameraTarget(a);
    follow->TempFollow(Shot(a, 4.0f, 0.25f, 2.0f, 0.25f));
    // Five frames are about 0.08 s, so the 0.25 s move in is still under way when the target
    // changes.
    Frames(5);
    follow->SetCameraTarget(b);
    EXPECT_EQ(follow->currentRunningSettings.target.Get(), b);
    // The change has to reach both the running move and the normal follow, or the camera would go
    // back to a when the move ends.
    EXPECT_EQ(follow->target(), b);
    // 65 frames in total are about 1.08 s, well before the hold ends at 2.25 s, so the position
    // checked is that of the move and not of the normal follow.
    Frames(60); // in and a second of the hold
    EXPECT_NEAR(Position().x, 10.0f, 0.02f);
}

TEST_F(CameraFollowTest, SecondMoveWhileOneRunsIsDropped) {
    b->SetPosition({10, 0, 0});
    // No normal target is set in this case, so only the second move could take the camera towards
    // b at x = 10.
    follow->TempFollow(Shot(a, 4.0f, 0.25f, 0.25f, 0.25f));
    Frames(3);
    follow->TempFollow(Shot(b, 9.0f, 0.25f, 0.25f, 0.25f));
    EXPECT_FLOAT_EQ(follow->currentRunningSettings.targetCamSize, 4.0f);
    EXPECT_EQ(follow->currentRunningSettings.target.Get(), a);
    float largest = 0.0f;
    while (!follow->TempRoutineStoped()) {
        engine.RunFrame(kDt);
        largest = std::max(largest, camera->orthographicSize);
        EXPECT_LT(Position().x, 1e-3f);
    }
    // The accepted move goes from 5 to 4 and back, so a largest size of 5 shows that the dropped
    // shot's 9 had no influence.
    EXPECT_FLOAT_EQ(largest, 5.0f);
    // Half a second more would reveal a move that had been kept waiting.
    Frames(30);
    EXPECT_TRUE(follow->TempRoutineStoped()); // nothing was queued
}

TEST_F(CameraFollowTest, DefaultShotsPlayInOrderOnTheTargetSkippingOneDroppedShot) {
    follow->SetCameraTarget(a);
    // These shots have no target of their own and so play on the current one. Their sizes differ
    // so that the list below can tell them apart.
    follow->defaultTempFollows = {Shot(nullptr, 7.0f, 0.1f, 0.1f, 0.1f),
                                  Shot(nullptr, 9.0f, 0.1f, 0.1f, 0.1f),
                                  Shot(nullptr, 3.0f, 0.1f, 0.1f, 0.1f)};
    // With no move running, every shot plays, each on the current target.
    follow->OnStartRunning();
    std::vector<float> sizes;
    for (int i = 0; i < 400; ++i) {
        // Notes a size only when it differs from the last one noted, so a shot that lasts many
        // frames appears once.
        if (!follow->TempRoutineStoped() &&
            (sizes.empty() || sizes.back() != follow->currentRunningSettings.targetCamSize)) {
            sizes.push_back(follow->currentRunningSettings.targetCamSize);
            EXPECT_EQ(follow->currentRunningSettings.target.Get(), a);
        }
        engine.RunFrame(kDt);
    }
    EXPECT_EQ(sizes, (std::vector<float>{7.0f, 9.0f, 3.0f}));

    // A move already running drops the first shot; the sequence goes on once that move has ended.
    follow->TempFollow(Shot(b, 2.0f, 0.2f, 0.2f, 0.2f));
    // The move on b is running, so the shot of size 7 is refused and not tried again. The sequence
    // then waits for that move and continues with 9 and 3, which gives 2, 9, 3.
    follow->OnStartRunning();
    sizes.clear();
    for (int i = 0; i < 400; ++i) {
        if (!follow->TempRoutineStoped() &&
            (sizes.empty() || sizes.back() != follow->currentRunningSettings.targetCamSize))
            sizes.push_back(follow->currentRunningSettings.targetCamSize);
        engine.RunFrame(kDt);
    }
    EXPECT_EQ(sizes, (std::vector<float>{2.0f, 9.0f, 3.0f}));
}

TEST_F(CameraFollowTest, PlayerDeathDuringDefaultShotsStillStartsItsSlowMotion) {
    follow->SetCameraTarget(a);
    // A full second for the move in keeps this shot running when the player dies two frames later.
    follow->defaultTempFollows = {Shot(nullptr, 7.0f, 1.0f, 1.0f, 1.0f)};
    follow->OnStartRunning();
    Frames(2);
    ASSERT_FALSE(follow->TempRoutineStoped());
    StickmanPlayer* player = engine.CreateObject("player").AddComponent<StickmanPlayer>();
    // The camera can run only one move, so the close-up is refused, but the slow motion must start
    // regardless of that.
    follow->TempFollowPlayerDeath(player);
    EXPECT_FLOAT_EQ(follow->currentRunningSettings.targetCamSize, 7.0f); // the close-up was dropped
    SlowmotionManager* slowmotion = SlowmotionManager::InstanceIfExist();
    // The test creates no SlowmotionManager itself, so one found here was made by the game code.
    ASSERT_NE(slowmotion, nullptr);
    EXPECT_TRUE(slowmotion->isRunningSlowmotion);
    EXPECT_FLOAT_EQ(slowmotion->savedParams.targetTimeScaleValue, 0.1f);
    EXPECT_FLOAT_EQ(slowmotion->savedParams.transitionInDuration, 0.2f);
    EXPECT_FLOAT_EQ(slowmotion->savedParams.targetTimeScaleDuration, 0.6f);
    EXPECT_FLOAT_EQ(slowmotion->savedParams.transitionOutDuration, 0.4f);
    EXPECT_EQ(slowmotion->savedParams.type(), SlowmotionType::constant);
}

// The new shot is inserted before the existing one, which moves to index 1 and keeps its size of
// 3. It has no target, so it would play on whatever the camera follows at that time.
TEST_F(CameraFollowTest, AuthoringShotGoesToTheFront) {
    follow->defaultTempFollows = {Shot(a, 3.0f, 0.1f, 0.1f, 0.1f)};
    follow->AddDefaultTempCameraFollow();
    ASSERT_EQ(follow->defaultTempFollows.size(), 2u);
    const TempFollowSettings& s = follow->defaultTempFollows.front();
    EXPECT_FALSE(s.target);
    EXPECT_FLOAT_EQ(s.targetCamSize, 10.0f);
    EXPECT_EQ(s.offset, (eng::Vec3{5.73f, 0, 0}));
    EXPECT_FLOAT_EQ(s.delayBeforeFollow, 0.0f);
    EXPECT_FLOAT_EQ(s.inTransitionTime, 1.5f);
    EXPECT_FLOAT_EQ(s.followTime, 2.0f);
    EXPECT_FLOAT_EQ(s.outTransitionTime, 1.0f);
    EXPECT_FLOAT_EQ(follow->defaultTempFollows[1].targetCamSize, 3.0f);
}

TEST_F(CameraFollowTest, ParallaxItemsAreMadePerLayerAndDriftAgainstTheCamera) {
    eng::SceneObject& source = engine.CreateObject("item");
    // The template's scale of 2 is multiplied by the curve's value, so an item's final scale shows
    // that both were used.
    source.transform().SetLocalScale({2, 2, 1});
    auto* sprite = source.AddComponent<eng::SpriteRenderer>();
    follow->paralaxItemTemplate = sprite;
    follow->paralaxItemsHolder = &engine.CreateObject("holder").transform();
    follow->paralaxLayers.resize(2);
    follow->paralaxLayers[0].itemsCount = 3;
    follow->paralaxLayers[0].motion = 0.5f;
    follow->paralaxLayers[1].itemsCount = 2;
    follow->paralaxLayers[1].motion = 0.25f;
    follow->paralaxItemsSizeCurve = eng::Curve::Linear(0.0f, 1.0f, 1.0f, 3.0f);
    follow->paralaxItemsGradient = eng::Gradient::TwoColors({1, 0, 0, 1}, {0, 0, 1, 1});
    // The order is lowest x, highest x, lowest y, highest y. The offset of 100 is added to x,
    // which gives the range 95 to 105 checked below.
    follow->minMaxLocalXYPosition = {-5, 5, 1, 2};
    follow->offset = {100, 0};
    follow->GenerateParalax();

    for (size_t i = 0; i < 2; ++i) {
        const ParalaxLayer& layer = follow->paralaxLayers[i];
        EXPECT_EQ(layer.layer, int(i));
        ASSERT_EQ(layer.items.size(), size_t(layer.itemsCount));
        for (const auto& item : layer.items) {
            ASSERT_TRUE(item);
            EXPECT_EQ(item->parent(), follow->paralaxItemsHolder.Get());
            const eng::Vec3 p = item->localPosition();
            EXPECT_GE(p.x, 95.0f);
            EXPECT_LE(p.x, 105.0f);
            EXPECT_GE(p.y, 1.0f);
            EXPECT_LE(p.y, 2.0f);
            EXPECT_FLOAT_EQ(p.z, 100.0f);
            // Curve and gradient are read at the layer's index divided by the number of layers.
            // Layer 0 reads them at 0, for scale 2 * 1 = 2 and red 1; layer 1 reads them at 1/2,
            // for scale 2 * 2 = 4 and red 0.5. The last layer therefore does not reach the end of
            // either.
            EXPECT_FLOAT_EQ(item->localScale().x, 2.0f * (1.0f + 2.0f * float(i) / 2.0f));
            EXPECT_FLOAT_EQ(item->sceneObject().GetComponent<eng::SpriteRenderer>()->color.r,
                            1.0f - float(i) / 2.0f);
        }
    }

    // Read before the first update, so the differences below also show that taking the reference
    // shifts nothing.
    const eng::Vec3 before = follow->paralaxLayers[0].items[0]->position();
    const eng::Vec3 beforeBack = follow->paralaxLayers[1].items[0]->position();
    follow->UpdateParalax(); // takes the camera's position as its reference
    // No frame is run here, so the only item movement comes from the direct calls to
    // UpdateParalax().
    follow->transform().SetPosition({4, -2, -10});
    follow->UpdateParalax();
    // Items shift by the camera's step times the layer's motion, with the sign reversed: 4 * 0.5
    // gives -2 in x and -2 * 0.5 gives +1 in y. Layer 1 has a motion of 0.25 and so moves by only
    // -1 in x.
    EXPECT_NEAR(follow->paralaxLayers[0].items[0]->position().x, before.x - 2.0f, 1e-4f);
    EXPECT_NEAR(follow->paralaxLayers[0].items[0]->position().y, before.y + 1.0f, 1e-4f);
    EXPECT_NEAR(follow->paralaxLayers[1].items[0]->position().x, beforeBack.x - 1.0f, 1e-4f);
    // The reference moves along with each update, so the next one measures only the new step.
    EXPECT_EQ(follow->lastPosition, (eng::Vec2{4, -2}));
}

} // namespace
