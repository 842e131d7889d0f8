/*
 * Builds a cable from the children of anchorsHolder and carries a walker body along it one segment
 * at a time. Rebuild fills the anchor list, lays out the segment copies and ties the walker to the
 * first segment. OnGrab then releases the bodies, and OnUpdate checks at intervals whether the
 * walker has come near the next anchor. If so, SwitchToNextAnchor moves it onto the following
 * segment and JoinWalker sets its joints anew. currentWalkerConnection is the index of the anchor
 * where the current segment starts, and these steps depend on it.
 */
#include "game/level/Zipline.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "game/core/RoutineManager.h"

#include <string>

namespace Moonfold::Map {

FLIPFALL_REGISTER_COMPONENT(Zipline);

namespace {

/// The rotation turning +x from `from` towards `to`; none when they (nearly) meet.
eng::Rotation Towards(eng::Vec2 from, eng::Vec2 to) {
    const eng::Vec2 gap = to - from;
    // Points this close give no usable direction to normalize, so the result is the default
    // rotation.
    if (gap.Length() <= 1e-5f) return eng::Rotation{};
    return eng::Rotation::FromToRotation({1.0f, 0.0f}, gap.Normalized());
}

} // namespace

void Zipline::Describe(eng::TypeBuilder<Zipline>& t) {
    t.Field("anchorsHolder", &Zipline::anchorsHolder)
        .Field("connectionsHolder", &Zipline::connectionsHolder)
        .Field("ziplineWalker", &Zipline::ziplineWalker)
        .Field("ziplineWalkerT", &Zipline::ziplineWalkerT)
        .Field("ziplineGrab", &Zipline::ziplineGrab)
        .Field("segmentTemplate", &Zipline::segmentTemplate)
        .Field("restartZipline", &Zipline::restartZipline)
        .Field("ziplineGrabRebuildRotationOffset", &Zipline::ziplineGrabRebuildRotationOffset)
        .Field("ziplineSwitchDstThreshold", &Zipline::ziplineSwitchDstThreshold)
        .Field("updateRate", &Zipline::updateRate)
        .Field("activateOnGrab", &Zipline::activateOnGrab)
        .Field("walker", &Zipline::walker)
        .Operation("Rebuild", &Zipline::Rebuild)
        .Operation("OnLevelRestart", &Zipline::OnLevelRestart);
}

eng::Vec2 Zipline::Position(const ZiplineAnchor& anchor) {
    return anchor.t ? anchor.t->position().xy() : eng::Vec2{};
}

void Zipline::OnCreate() {
    // The cable is made from its anchor points when the level starts, as a designer's rebuild would.
    Rebuild();
    // This has to follow Rebuild, which fills the anchors whose colliders the handle is told to
    // ignore.
    eng::RigidBody* handle = ziplineGrab.Get();
    if (!handle) return;
    std::vector<eng::Collider*> handleColliders;
    handle->sceneObject().GetComponents(handleColliders);
    for (eng::Collider* own : handleColliders)
        for (const ZiplineAnchor& anchor : anchors)
            if (eng::Collider* post = anchor.col.Get()) eng::Physics::IgnoreCollision(*own, *post);
}

void Zipline::OnUpdate() {
    const float now = float(engine().time().time());
    // updateRate is a wait in seconds, not a frequency: 0.1 means at most about ten checks a
    // second, and a larger value means fewer.
    if (now <= lastUpdateTime + updateRate) return;
    CheckWalker();
    lastUpdateTime = now;
}

void Zipline::CheckWalker() {
    const int count = int(anchors.size());
    // Also covers an empty cable, where both the index and the count are 0.
    if (currentWalkerConnection >= count) return;
    const eng::Transform* walkerT =
        ziplineWalkerT ? ziplineWalkerT.Get() : (ziplineWalker ? &ziplineWalker->transform() : nullptr);
    if (!walkerT) return;
    if (currentWalkerConnection + 1 >= count) {
        // The walker is at the end of the cable: there is nothing further to check.
        if (!reportedEnd_)
            eng::Log::Warning("Zipline Exception: the walker is at the last anchor (" +
                              std::to_string(currentWalkerConnection) + " of " + std::to_string(count) +
                              "), which has no next anchor");
        // Keeps the warning to one per build, since the walker may rest at the end for many
        // checks; Rebuild clears it.
        reportedEnd_ = true;
        return;
    }
    const eng::Vec2 position = walkerT->position().xy();
    const ZiplineAnchor& current = anchors[size_t(currentWalkerConnection)];
    const ZiplineAnchor& next = anchors[size_t(currentWalkerConnection + 1)];
    // Squared to match the squared distances below: a threshold of 2 becomes 4, so a walker 1.5
    // away (2.25) counts as near.
    const float threshold = ziplineSwitchDstThreshold * ziplineSwitchDstThreshold;
    const float toNext = (Position(next) - position).SqrLength();
    bool near = false;
    // The current anchor is tested first, so a walker near both anchors does not switch. Right
    // after a switch the new current anchor is the one it stands on.
    if ((Position(current) - position).SqrLength() < threshold) {
        near = true;
    } else if (toNext < threshold) {
        // leftSwitchZone is true when the previous check found the walker near either anchor. A
        // switch therefore needs an earlier check that found it near neither, which calls for
        // anchors at least two thresholds apart.
        if (currentWalkerConnection < count - 1 && !leftSwitchZone) SwitchToNextAnchor();
        near = true;
    }
    leftSwitchZone = near;
    lastWalkerSqrDistance = toNext;
}

// Ties the walker's joints to the anchor at index, which must be valid. walkerPosition must be
// where the body already stands, because the limits are measured from there.
void Zipline::JoinWalker(int index, eng::Vec2 walkerPosition) {
    eng::RigidBody* body = ziplineWalker.Get();
    const ZiplineAnchor& anchor = anchors[size_t(index)];
    if (!body) return;
    // The slider runs along the walker's +x, turned onto this segment; its travel ends at the
    // segment's two anchors, so the walker stops at the next corner for the check to find it there.
    const eng::Vec2 direction = anchor.nextAnchorRotation * eng::Vec2{1.0f, 0.0f};
    const float along = eng::Dot(walkerPosition - Position(anchor), direction);
    // The last anchor has no next one, so the length is 0 and a walker standing on it gets no
    // travel either way.
    const float length = anchor.next ? (Position(*anchor.next) - Position(anchor)).Length() : 0.0f;
    std::vector<eng::ConfigurableJoint*> joints;
    body->sceneObject().GetComponents(joints);
    for (eng::ConfigurableJoint* joint : joints) {
        joint->connectedBody = anchor.rb;
        joint->axis = {1.0f, 0.0f};
        joint->useLimits = true;
        // The limits are relative to the walker: 2 m into a 10 m segment they run from -2 to 8,
        // which are the segment's two ends.
        joint->limits.min = -along;
        joint->limits.max = length - along;
        // Built anew from where the walker stands now: its travel is counted from there.
        joint->SetEnabled(false);
        joint->SetEnabled(true);
    }
}

// Moves the walker onto the next segment; the caller has made sure that there is a next anchor, as
// the index is raised without a check.
void Zipline::SwitchToNextAnchor() {
    const int k = ++currentWalkerConnection;
    ZiplineAnchor& anchor = anchors[size_t(k)];
    eng::RigidBody* body = ziplineWalker.Get();
    if (anchor.t) anchor.t->SetRotation(anchor.nextAnchorRotation);
    if (body) {
        // Only the size of the velocity is kept and then turned onto the new segment: (6, -8)
        // leaves the corner at 10 along the cable, so the bend costs no speed.
        const float speed = body->velocity().Length();
        body->SetPosition(Position(anchor));
        body->SetRotation(anchor.nextAnchorRotation.degrees);
        body->SetVelocity(anchor.nextAnchorRotation * eng::Vec2{speed, 0.0f});
    }
    // Comes after the body has been placed on the anchor, since the joints are rebuilt from its
    // position at that moment.
    JoinWalker(k, Position(anchor));

    // The action runs later, when this component may be gone, so it holds a reference it can test
    // and not a bare pointer.
    eng::Ref<Zipline> self = this;
    RoutineManager::instance()->RunAction(
        [self] {
            Zipline* zipline = self.Get();
            // The index is read when the action runs, not when it was queued. A restart in between
            // may have reset it or left a shorter list, hence the range check.
            if (!zipline || zipline->currentWalkerConnection >= int(zipline->anchors.size())) return;
            if (eng::Collider* post = zipline->anchors[size_t(zipline->currentWalkerConnection)].col.Get())
                post->SetEnabled(true);
        },
        kColliderEnableDelay);
}

void Zipline::OnGrab(GrabLimb& grabLimb, eng::RigidBody& connectionRb) {
    (void)grabLimb;
    (void)connectionRb;
    // Rebuild leaves the walker kinematic, so it stays put until this call.
    if (eng::RigidBody* body = ziplineWalker.Get()) body->isKinematic = false;
    if (eng::RigidBody* handle = ziplineGrab.Get()) handle->isKinematic = false;
}

void Zipline::OnLevelRestart() {
    if (!restartZipline) return;
    // Reset here as well as in Rebuild, which returns before its own reset when the holder is
    // missing or has fewer than two points.
    currentWalkerConnection = 0;
    Rebuild();
    if (eng::RigidBody* handle = ziplineGrab.Get()) {
        // Rebuild sets the handle's position and rotation but not its motion, which would
        // otherwise carry over into the new run.
        handle->SetVelocity({});
        handle->SetAngularVelocity(0.0f);
    }
}

void Zipline::Rebuild() {
    anchors.clear();
    reportedEnd_ = false;
    leftSwitchZone = false;
    const eng::Transform* holder = anchorsHolder.Get();
    if (!holder) return;
    const std::vector<eng::Transform*>& points = holder->children();
    anchors.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        ZiplineAnchor anchor;
        anchor.t = points[i];
        anchor.isLast = i + 1 == points.size();
        anchor.localPosition = points[i]->localPosition();
        anchor.rb = points[i]->sceneObject().GetComponent<eng::RigidBody>();
        anchor.col = points[i]->sceneObject().GetComponent<eng::Collider>();
        // The current anchor is not in the list yet, so back() in the second branch is the one
        // before it. A lone anchor keeps the default rotation.
        if (!anchor.isLast) {
            anchor.nextAnchorRotation = Towards(points[i]->position().xy(), points[i + 1]->position().xy());
        } else if (i > 0) {
            // The end of the cable carries on its last segment's line: a walker that reaches it stays.
            anchor.nextAnchorRotation = anchors.back().nextAnchorRotation;
        }
        points[i]->SetRotation(anchor.nextAnchorRotation);
        anchors.push_back(anchor);
    }
    // Linked in a second pass because the pointers lead into the vector itself: adding an anchor
    // later could move the elements and leave them dangling.
    for (size_t i = 0; i < anchors.size(); ++i) {
        anchors[i].previous = i > 0 ? &anchors[i - 1] : nullptr;
        anchors[i].next = i + 1 < anchors.size() ? &anchors[i + 1] : nullptr;
    }
    // Returning here leaves the walker, the handle and the existing segments untouched; the code
    // below relies on a first segment being there.
    if (anchors.size() < 2) {
        eng::Log::Warning("Zipline '" + sceneObject().name() + "' needs two anchors or more");
        return;
    }

    const ZiplineAnchor& first = anchors.front();
    const eng::Vec2 start = Position(first);
    const eng::Vec2 along = first.nextAnchorRotation * eng::Vec2{1.0f, 0.0f};
    // The walker and the handle start kHandleStart along the first segment, not on its anchor;
    // JoinWalker gets the same point, so the travel back to the anchor is counted.
    const eng::Vec2 p = start + along * kHandleStart;
    eng::RigidBody* handle = ziplineGrab.Get();
    eng::RigidBody* body = ziplineWalker.Get();
    if (handle) {
        handle->SetPosition(p);
        handle->SetRotation(ziplineGrabRebuildRotationOffset + first.nextAnchorRotation.degrees);
    }
    if (body) {
        body->SetRotation(first.nextAnchorRotation.degrees);
        body->SetPosition(p);
    } else if (eng::Transform* walkerT = ziplineWalkerT.Get()) {
        walkerT->SetRotation(first.nextAnchorRotation);
        walkerT->SetPosition({p, walkerT->position().z});
    }

    if (eng::Transform* segments = connectionsHolder.Get()) {
        // A copy of the child list, so that destroying segments cannot disturb the loop over it.
        const std::vector<eng::Transform*> old = segments->children();
        for (eng::Transform* segment : old)
            engine().Destroy(segment->sceneObject());
        const eng::SceneObject* source = segmentTemplate.Get();
        // One segment for each pair of neighbours: four anchors give three copies. Without a
        // template the old ones are still removed.
        for (size_t i = 0; source && i + 1 < anchors.size(); ++i) {
            eng::SceneObject* copy = engine().Instantiate(*source, &segments->sceneObject());
            if (!copy) continue;
            copy->SetActive(true);
            eng::Transform& segment = copy->transform();
            segment.SetPosition({Position(anchors[i]), segment.position().z});
            segment.SetRotation(anchors[i].nextAnchorRotation);
            // The length goes into the x scale, which suits a template one unit long with its
            // origin at the left end: anchors at (0, 0) and (3, 4) give a scale of 5.
            const eng::Vec3 scale = segment.localScale();
            segment.SetLocalScale(
                {(Position(anchors[i + 1]) - Position(anchors[i])).Length(), scale.y, scale.z});
        }
    }
    // The first and last posts end up enabled and those between disabled: of four, 0 and 3 are on.
    // SwitchToNextAnchor turns on a middle one some time after the walker has moved to it.
    for (size_t i = 0; i + 1 < anchors.size(); ++i)
        if (eng::Collider* post = anchors[i].col.Get()) post->SetEnabled(i == 0);
    if (eng::Collider* post = anchors.back().col.Get()) post->SetEnabled(true);

    currentWalkerConnection = 0;
    JoinWalker(0, p);
    if (body) body->isKinematic = true;
    // With activateOnGrab the handle waits for OnGrab like the walker; without it the handle is
    // simulated at once, while the walker still waits.
    if (handle) handle->isKinematic = activateOnGrab;
}

} // namespace Moonfold::Map
