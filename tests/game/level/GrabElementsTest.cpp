// The pieces the hands hold, from their level templates, held by the real figure's hands: the rod
// that falls once grabbed, the rope freed by its call, the swing, and the zipline that carries the
// figure to its end; and the soft restart that puts rods and ziplines back.

#include "engine/assets/Resources.h"
#include "game/core/ParkourGC.h"
#include "game/level/Grab.h"
#include "game/level/MapEvent.h"
#include "game/level/Rope.h"
#include "game/level/Swings.h"
#include "game/level/Zipline.h"
#include "tests/game/stickman/StickmanFixture.h"

#include <cmath>

namespace stickman_testing {
namespace {

using Moonfold::Map::Zipline;

// Puts a physical figure in the air with one hand able to grab. The tests place a piece at that
// hand, or well away from it, and step until it is caught or touched.
class GrabElementsTest : public StickmanTest {
protected:
    void SetUp() override {
        StickmanTest::SetUp();
        s = MakeStickman({0.0f, 8.0f});
        ASSERT_NE(s.ragdoll, nullptr);
        s.ragdoll->InitializePhysics(); // physical, as after the take-off
        // Index 0 is then the only grabbing limb, which HandTip and Holding rely on, and no other
        // hand can catch the piece.
        s.ragdoll->grabLimbs.resize(1); // the right hand only
    }
    eng::Vec2 HandTip() const { return s.ragdoll->grabLimbs[0].grabPoint->position().xy(); }
    bool Holding() const { return bool(s.ragdoll->grabLimbs[0].connectionHJ); }
    /// Every limb of the figure set moving at `velocity`.
    void Push(eng::Vec2 velocity) {
        for (const auto& limb : s.ragdoll->physicsLimbs)
            if (auto* body = limb->sceneObject().GetComponent<eng::RigidBody>()) body->SetVelocity(velocity);
    }
    eng::SceneObject& Piece(const std::string& path, eng::Vec2 position) {
        eng::SceneObject* source = eng::Resources::Load(path);
        EXPECT_NE(source, nullptr) << path;
        return *engine.Instantiate(*source, eng::Vec3{position}, eng::Rotation{});
    }
    /// The level's soft restart, as the Parkour controller runs it with lives to spare.
    void SoftRestart() {
        if (!controller) controller = engine.CreateObject("GameController").AddComponent<ParkourGC>();
        controller->playerLifesCount = controller->maxPlayerLifesCount;
        controller->RestartLevel();
    }

    Stickman s;
    ParkourGC* controller = nullptr;
};

TEST_F(GrabElementsTest, AGrabbedRodFallsWithTheHandAndASoftRestartHangsItBack) {
    Grab* grab = Piece("Level/Grab", HandTip() + eng::Vec2{0.3f, 0.0f}).GetComponent<Grab>();
    ASSERT_NE(grab, nullptr);
    eng::RigidBody& rod = *grab->rodRb;
    const eng::Vec3 start = rod.transform().position();
    Steps(2);
    ASSERT_TRUE(Holding()) << "the hand catches the rod";
    EXPECT_FALSE(rod.isKinematic) << "a grab sets it free";

    Steps(30); // 0.6 s of falling together: about 1.8 m
    EXPECT_LT(rod.position().y, start.y - 1.2f);
    EXPECT_LT((HandTip() - rod.position()).Length(), 1.0f) << "the hand is still on it";

    // Let go first, or the hand would still be joined to the rod that is being put back.
    s.ragdoll->Ungrab(true);
    SoftRestart();
    Steps(1);
    EXPECT_TRUE(rod.isKinematic);
    EXPECT_NEAR(rod.position().x, start.x, 1e-3f);
    EXPECT_NEAR(rod.position().y, start.y, 1e-3f);
    // In this second a free rod would fall nearly 5 m, so staying within 1 mm shows that it is
    // held.
    Steps(50);
    EXPECT_NEAR(rod.position().y, start.y, 1e-3f) << "it hangs still again until touched or grabbed";
}

TEST_F(GrabElementsTest, AWaitingRodHangsStillUntilThePlayerTouchesIt) {
    Grab* grab = Piece("Level/Grab", {5.0f, 3.0f}).GetComponent<Grab>();
    eng::RigidBody& rod = *grab->rodRb;
    // A ball of another layer hits it first, then one of the player's limbs.
    auto ball = [&](const std::string& name, int layer) {
        // Both start 1 m above the rod but 0.9 m apart, so the limb meets the rod itself even if
        // the prop is still lying on it.
        eng::SceneObject& o = Object(name, {layer == GameLayers::props ? 4.6f : 5.5f, 4.0f}, layer);
        o.AddComponent<eng::RigidBody>()->mass = 0.5f;
        o.AddComponent<eng::CircleCollider>()->radius = 0.2f;
    };
    ball("prop", GameLayers::props);
    Steps(60);
    EXPECT_TRUE(rod.isKinematic);
    EXPECT_NEAR(rod.position().y, 3.0f, 1e-3f);
    ball("limb", GameLayers::playerLimbs);
    Steps(60);
    EXPECT_FALSE(rod.isKinematic);
    EXPECT_LT(rod.position().y, 2.0f) << "touched, it falls";
}

TEST_F(GrabElementsTest, ARopeHeldKinematicSwingsOnlyAfterItsReleaseCall) {
    // The rope's hook 4.5 m above the hand, so that its last piece is at the hand.
    eng::SceneObject& root = Piece("Level/Rope", HandTip() + eng::Vec2{0.0f, 4.0f - 0.06f});
    Rope* rope = root.GetComponent<Rope>();
    // Its own trigger would free it as the figure comes near; here only the call does.
    root.GetComponent<MapEvent>()->triggerEnterEvent.currentEventState = EventState::none;
    Steps(1);
    ASSERT_EQ(rope->ropePieces.size(), 8u);
    eng::RigidBody& bottom = *rope->ropePieces.back();
    const eng::Vec2 start = bottom.position();
    const eng::Vec2 hook = root.transform().position().xy();
    Steps(2);
    ASSERT_TRUE(Holding());
    // A free rope would be carried along by this push during the second that follows.
    Push({4.0f, 0.0f});
    Steps(50);
    EXPECT_LT((bottom.position() - start).Length(), 1e-3f) << "held still with the figure on it";

    // Released by component and operation name, as a configured call in a level does it.
    eng::PersistentCall release;
    release.target = &root;
    release.component = "Rope";
    release.operation = "ActivateRope";
    ASSERT_TRUE(release.Invoke());
    // A new push, since the figure has had a second to lose the first one against the held rope.
    Push({4.0f, 0.0f});
    float furthest = 0.0f;
    // 1.5 s of swinging. The largest offset is kept, because the rope swings back and could be
    // near its start when the loop ends.
    for (int i = 0; i < 75; ++i) {
        Steps(1);
        furthest = std::max(furthest, std::abs(bottom.position().x - start.x));
    }
    EXPECT_GT(furthest, 0.5f) << "free, it swings with the figure";
    EXPECT_LT((rope->ropePieces.front()->position() - hook).Length(), 0.6f) << "still on its hook";

    // The hand lets go before the reset, so the figure does not drag on the pieces being put back.
    s.ragdoll->Ungrab(true);
    rope->LevelReset();
    Steps(1);
    EXPECT_TRUE(bottom.isKinematic);
    EXPECT_LT((bottom.position() - start).Length(), 1e-3f);
}

TEST_F(GrabElementsTest, RopePieceMassesFollowTheCurveFromTheTop) {
    eng::SceneObject& root = Object("rope", {0.0f, 0.0f});
    // The hook has no body and is not counted as a piece: six children, but five masses expected
    // below.
    Object("hook", {0.0f, 0.0f}).transform().SetParent(&root.transform());
    for (int i = 0; i < 5; ++i) {
        eng::SceneObject& piece = Object("p" + std::to_string(i), {0.0f, -0.5f * float(i + 1)});
        piece.transform().SetParent(&root.transform());
        piece.AddComponent<eng::RigidBody>()->isKinematic = true;
    }
    Rope* rope = root.AddComponent<Rope>();
    // Piece i of n weighs 1 + 2 * i / n here: the fourth of five, i = 3, gets 1 + 2 * 3 / 5 = 2.2.
    // The division is by n and not n - 1, so the lowest piece stays at 2.6, short of the upper
    // limit 3.
    rope->minMaxPiecesMass = {1.0f, 3.0f};
    Steps(1);
    std::vector<float> masses;
    // Rounded to two decimals so that the whole list can be compared exactly.
    for (const auto& piece : rope->ropePieces)
        masses.push_back(std::round(piece->mass * 100.0f) / 100.0f);
    EXPECT_EQ(masses, (std::vector<float>{1.0f, 1.4f, 1.8f, 2.2f, 2.6f}));
}

TEST_F(GrabElementsTest, SwingsAreFreedAndHeldAgainAndRunTheirCallOncePerPiece) {
    eng::SceneObject& root = Piece("Level/Swings", {10.0f, 6.0f});
    Swings* swings = root.GetComponent<Swings>();
    root.GetComponent<MapEvent>()->triggerEnterEvent.currentEventState = EventState::none;
    // Copies the whole first swing by way of the arm's parent, so the second arm does not hang
    // from the first one's pivot.
    eng::SceneObject& second = *engine.Instantiate(*swings->swingsPieces[0]->sceneObject().parentObject());
    second.transform().SetPosition({14.0f, 6.0f, 0.0f});
    // Added by hand before the first step, because the template lists only its own arm.
    swings->swingsPieces.emplace_back(
        second.transform().Find("arm")->sceneObject().GetComponent<eng::RigidBody>());
    int calls = 0;
    swings->onActivateEvent.AddListener([&] { ++calls; });
    Steps(1);
    eng::RigidBody& arm = *swings->swingsPieces[0];
    const eng::Vec2 start = arm.position();

    arm.SetVelocity({3.0f, 0.0f});
    Steps(20);
    EXPECT_LT((arm.position() - start).Length(), 1e-3f) << "held still";
    swings->ActivateSwings(true);
    EXPECT_EQ(calls, 2) << "once for each piece";
    arm.SetVelocity({3.0f, 0.0f});
    Steps(20);
    EXPECT_GT((arm.position() - start).Length(), 0.3f) << "free, it swings about its pivot";
    swings->ActivateSwings(false);
    // Holding them again runs the call for both pieces too: 2 + 2 = 4.
    EXPECT_EQ(calls, 4);
    swings->LevelReset();
    Steps(1);
    EXPECT_TRUE(arm.isKinematic);
    EXPECT_LT((arm.position() - start).Length(), 1e-3f);
}

class ZiplineTest : public GrabElementsTest {
protected:
    /// A zipline through `points` (relative to its first) placed so that the middle of its handle
    /// lies at the hand.
    Zipline& Line(std::vector<eng::Vec2> points) {
        // The first segment's direction, then that direction turned a quarter clockwise: for a
        // cable going right, (1, 0) becomes (0, -1), below it. On a slope the offset tilts with
        // the cable.
        const eng::Vec2 along = (points[1] - points[0]).Normalized();
        const eng::Vec2 down{along.y, -along.x};
        // Solved backwards from the hand: the handle's middle is kHandleStart along the cable and
        // 0.65 m below it, so taking both off the hand's position gives the first anchor.
        const eng::Vec2 origin = HandTip() - along * Zipline::kHandleStart - down * 0.65f;
        eng::SceneObject& root = Piece("Level/Zipline", origin);
        Zipline* zipline = root.GetComponent<Zipline>();
        eng::Transform& anchors = *zipline->anchorsHolder;
        // The template brings two anchors; each further point gets a copy of the second, and all
        // are moved to their places afterwards.
        for (size_t i = 2; i < points.size(); ++i)
            engine.Instantiate(anchors.GetChild(1)->sceneObject(), &anchors.sceneObject());
        for (size_t i = 0; i < points.size(); ++i)
            anchors.GetChild(int(i))->SetPosition(eng::Vec3{origin + points[i]});
        // Only after the anchors have moved: the tests read the anchors list and the handle's
        // position straight after this, before any step.
        zipline->Rebuild();
        return *zipline;
    }
};

TEST_F(ZiplineTest, CarriesAHangingFigureToItsEndAndAResetPutsItBackAtTheTop) {
    Zipline& zipline = Line({{0, 0}, {14, -4}});
    const eng::Vec2 end = Zipline::Position(zipline.anchors.back());
    const eng::Vec2 handleStart = zipline.ziplineGrab->position();
    Steps(2);
    ASSERT_TRUE(Holding());
    EXPECT_FALSE(zipline.ziplineWalker->isKinematic) << "a grab sets the walker free";

    float maxSpeed = 0.0f;
    // The peak is taken along the way because the walker stands still at the end.
    for (int i = 0; i < 400; ++i) { // 8 s
        Steps(1);
        maxSpeed = std::max(maxSpeed, zipline.ziplineWalker->velocity().Length());
    }
    EXPECT_GT(maxSpeed, 3.0f) << "it slid down";
    EXPECT_LT((zipline.ziplineWalker->position() - end).Length(), 0.1f) << "the walker waits at the end";
    // The number is the index of the last anchor reached: two anchors make one segment, 0, and 1
    // means the end.
    EXPECT_EQ(zipline.currentWalkerConnection, 1);
    EXPECT_TRUE(Holding()) << "the figure rode it all the way";
    EXPECT_LT(std::abs(s.Limb("spine0").transform().position().x - end.x), 2.5f);

    s.ragdoll->Ungrab(true);
    // A stray velocity for the reset to clear; without it the check below for a resting handle
    // would prove little.
    zipline.ziplineGrab->SetVelocity({2.0f, 1.0f});
    SoftRestart();
    // Checked before any step: the restart itself puts the handle back and stills it.
    EXPECT_EQ(zipline.currentWalkerConnection, 0);
    EXPECT_NEAR((zipline.ziplineGrab->position() - handleStart).Length(), 0.0f, 1e-3f)
        << "1.5 m down the cable";
    EXPECT_LT(zipline.ziplineGrab->velocity().Length(), 1e-4f);
    Steps(1);
    EXPECT_TRUE(zipline.ziplineWalker->isKinematic);
    EXPECT_TRUE(zipline.ziplineGrab->isKinematic) << "waiting for the next grab";
}

TEST_F(ZiplineTest, SwitchesSegmentsOnceAtEachCornerAndStopsCheckingAtTheEnd) {
    Zipline& zipline = Line({{0, 0}, {6, -2.5f}, {11, -3.5f}});
    ASSERT_EQ(zipline.anchors.size(), 3u);
    Steps(2);
    ASSERT_TRUE(Holding());
    // Only changes are recorded, so a walker flickering at the corner would show as 0, 1, 0, 1, 2
    // instead of 0, 1, 2.
    std::vector<int> connections{zipline.currentWalkerConnection};
    for (int i = 0; i < 600; ++i) {
        Steps(1);
        if (zipline.currentWalkerConnection != connections.back())
            connections.push_back(zipline.currentWalkerConnection);
    }
    EXPECT_EQ(connections, (std::vector<int>{0, 1, 2}))
        << "one switch at the middle anchor, one onto the end";
    EXPECT_LT((zipline.ziplineWalker->position() - Zipline::Position(zipline.anchors[2])).Length(), 0.1f);
    // A zipline that went on checking at its end would write the line again on later steps.
    int endLines = 0;
    for (const eng::LogLine& line : eng::Log::Lines())
        if (line.text.starts_with("Zipline Exception: ")) ++endLines;
    EXPECT_EQ(endLines, 1) << "the end of the cable is told once";
}

} // namespace
} // namespace stickman_testing
