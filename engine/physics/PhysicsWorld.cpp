#include "engine/physics/PhysicsWorld.h"

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/physics/Box2DSupport.h"
#include "engine/physics/Joint.h"
#include "engine/physics/RigidBody.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

using physics::AngularCross;
using physics::FromB2;
using physics::ToB2;

namespace {

// Inertia of a body without any shape, per kg: a disc of 0.1 m radius.
constexpr float kShapelessInertiaPerKg = 0.005f; // m²
constexpr float kLightestMass = 1e-6f;           // kg

Collider* ColliderOf(const b2Fixture* fixture) {
    return reinterpret_cast<Collider*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

/// b's velocity at `at` minus a's, before the step (m/s); a static body stands still.
Vec2 RelativeVelocityAt(const PhysicsBody& a, const PhysicsBody& b, Vec2 at) {
    auto velocityAt = [&](const PhysicsBody& r) {
        if (!r.rigidBody) return Vec2{};
        return r.preVelocity + AngularCross(r.preAngularVelocity, at - r.preCenter);
    };
    return velocityAt(b) - velocityAt(a);
}

int DepthOf(const SceneObject& object) {
    int depth = 0;
    for (const Transform* t = object.transform().parent(); t; t = t->parent())
        ++depth;
    return depth;
}

float SignedArea(const Vec2* p, int n) {
    float area = 0.0f;
    for (int i = 0; i < n; ++i)
        area += Cross(p[i], p[(i + 1) % n]);
    return 0.5f * area;
}

/// The convex polygon moved inwards by `r` on every edge, or false when it is too small for that.
bool ShrinkConvex(const Vec2* in, int n, float r, Vec2* out) {
    std::array<Vec2, ColliderPiece::kMaxPoints> normals;
    std::array<float, ColliderPiece::kMaxPoints> offsets;
    for (int i = 0; i < n; ++i) {
        const Vec2 e = in[(i + 1) % n] - in[i];
        const float len = e.Length();
        if (len < 1e-6f) return false;
        normals[size_t(i)] = Vec2{e.y, -e.x} / len; // outward for a counter-clockwise polygon
        offsets[size_t(i)] = Dot(normals[size_t(i)], in[i]) - r;
    }
    for (int i = 0; i < n; ++i) {
        const int prev = (i + n - 1) % n;
        const Vec2 n1 = normals[size_t(prev)], n2 = normals[size_t(i)];
        const float det = Cross(n1, n2);
        if (std::abs(det) < 1e-6f) return false;
        const float c1 = offsets[size_t(prev)], c2 = offsets[size_t(i)];
        out[i] = {(c1 * n2.y - c2 * n1.y) / det, (n1.x * c2 - n2.x * c1) / det};
    }
    for (int i = 0; i < n; ++i) {
        const Vec2 before = in[(i + 1) % n] - in[i];
        const Vec2 after = out[(i + 1) % n] - out[i];
        if (Dot(before, after) <= 0.0f || after.Length() < 2.0f * b2_linearSlop) return false;
    }
    return SignedArea(out, n) > 1e-6f;
}

/// A Box2D polygon for a convex counter-clockwise piece. Box2D rounds polygons by b2_polygonRadius;
/// the core is shrunk by that skin so that the collision surface is the described one. False for a
/// piece too thin to build.
bool MakePolygon(const Vec2* points, int n, b2PolygonShape& shape) {
    if (n < 3 || n > b2_maxPolygonVertices) return false;
    std::array<Vec2, ColliderPiece::kMaxPoints> ccw;
    for (int i = 0; i < n; ++i)
        ccw[size_t(i)] = points[i];
    if (SignedArea(ccw.data(), n) < 0.0f) std::reverse(ccw.begin(), ccw.begin() + n);
    if (SignedArea(ccw.data(), n) < 1e-6f) return false;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if ((ccw[size_t(i)] - ccw[size_t(j)]).Length() < b2_linearSlop) return false;
    std::array<Vec2, ColliderPiece::kMaxPoints> core;
    const Vec2* use = ShrinkConvex(ccw.data(), n, b2_polygonRadius, core.data()) ? core.data() : ccw.data();
    std::array<b2Vec2, b2_maxPolygonVertices> v;
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = ToB2(use[i]);
    shape.Set(v.data(), n);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Box2D's callbacks. None of them runs game code: they only filter pairs and record impulses.

struct PhysicsWorld::Callbacks final : public b2ContactFilter,
                                       public b2ContactListener,
                                       public b2DestructionListener {
    explicit Callbacks(PhysicsWorld& w) : world(w) {}

    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        return world.ShouldCollide(*ColliderOf(a), *ColliderOf(b));
    }
    void BeginContact(b2Contact* contact) override { world.OnTouchBegin(*contact); }
    void EndContact(b2Contact* contact) override { world.OnTouchEnd(*contact); }
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override {
        float sum = 0.0f;
        for (int i = 0; i < impulse->count; ++i)
            sum += impulse->normalImpulses[i];
        world.impulses_.push_back({contact, sum});
    }
    // A body going takes its joints with it; the joint component waits to be built again.
    void SayGoodbye(b2Joint* joint) override {
        if (auto* j = reinterpret_cast<Joint*>(joint->GetUserData().pointer)) world.OnJointGone(*j);
    }
    // Fixtures are always taken off before their body is destroyed.
    void SayGoodbye(b2Fixture*) override {}

    PhysicsWorld& world;
};

// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {
    world_ = std::make_unique<b2World>(ToB2(CurrentSceneSettings().gravity));
    callbacks_ = std::make_unique<Callbacks>(*this);
    world_->SetContactFilter(callbacks_.get());
    world_->SetContactListener(callbacks_.get());
    world_->SetDestructionListener(callbacks_.get());
    b2BodyDef def;
    ground_ = world_->CreateBody(&def);
    layerMasks_.fill(0xFFFFFFFFu);
}

PhysicsWorld::~PhysicsWorld() {
    // The engine destroys its objects before its systems, so nothing should be left; if something is,
    // it must not keep pointers into the world.
    for (auto& record : bodies_)
        if (record->rigidBody) record->rigidBody->body_ = nullptr;
    for (Collider* c : colliders_) {
        c->attached_ = nullptr;
        c->fixtures_.clear();
    }
    for (Joint* j : joints_)
        j->joint_ = nullptr;
    world_->SetDestructionListener(nullptr);
    world_.reset();
}

PhysicsWorld& PhysicsWorld::Of(Engine& engine) {
    if (PhysicsWorld* world = Find(engine)) return *world;
    return *static_cast<PhysicsWorld*>(engine.AddSystem(std::make_unique<PhysicsWorld>(engine)));
}

PhysicsWorld* PhysicsWorld::Find(const Engine& engine) {
    return engine.GetSystem<PhysicsWorld>();
}

Vec2 PhysicsWorld::gravity() const {
    return FromB2(world_->GetGravity());
}

void PhysicsWorld::SetGravity(Vec2 g) {
    if (g == gravity()) return;
    world_->SetGravity(ToB2(g));
    for (auto& record : bodies_)
        if (record->body->GetType() == b2_dynamicBody) record->body->SetAwake(true);
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        Log::Warning("Layer collision " + std::to_string(a) + "/" + std::to_string(b) +
                     " is outside layers 0-31");
        return;
    }
    if (GetLayerCollision(a, b) == collide) return;
    const uint32_t bitA = 1u << uint32_t(a), bitB = 1u << uint32_t(b);
    if (collide) {
        layerMasks_[size_t(a)] |= bitB;
        layerMasks_[size_t(b)] |= bitA;
    } else {
        layerMasks_[size_t(a)] &= ~bitB;
        layerMasks_[size_t(b)] &= ~bitA;
    }
    RefilterAll();
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    return ((layerMasks_[size_t(a)] >> uint32_t(b)) & 1u) != 0;
}

uint64_t PhysicsWorld::PairKey(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
}

uint32_t PhysicsWorld::IdOf(Collider& c) {
    if (!c.world_) c.world_ = this;
    if (c.id_ == 0) c.id_ = nextColliderId_++;
    return c.id_;
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a == &b) return;
    const uint64_t key = PairKey(IdOf(a), IdOf(b));
    if (ignore) {
        if (!ignoredPairs_.insert(key).second) return;
        ++a.ignoreCount_;
        ++b.ignoreCount_;
    } else {
        if (ignoredPairs_.erase(key) == 0) return;
        --a.ignoreCount_;
        --b.ignoreCount_;
    }
    Refilter(a);
}

bool PhysicsWorld::IsIgnoringCollision(const Collider& a, const Collider& b) const {
    if (a.id_ == 0 || b.id_ == 0) return false;
    return ignoredPairs_.count(PairKey(a.id_, b.id_)) != 0;
}

bool PhysicsWorld::ShouldCollide(const Collider& a, const Collider& b) const {
    if (((layerMasks_[size_t(a.builtLayer_ & 31)] >> uint32_t(b.builtLayer_ & 31)) & 1u) == 0) return false;
    const RigidBody* ra = a.attached_ ? a.attached_->rigidBody : nullptr;
    const RigidBody* rb = b.attached_ ? b.attached_->rigidBody : nullptr;
    if ((ra && !ra->applied_.detectCollisions) || (rb && !rb->applied_.detectCollisions)) return false;
    if (a.ignoreCount_ > 0 && b.ignoreCount_ > 0 && ignoredPairs_.count(PairKey(a.id_, b.id_))) return false;
    return true;
}

void PhysicsWorld::Refilter(Collider& c) {
    for (b2Fixture* f : c.fixtures_)
        f->Refilter();
}

void PhysicsWorld::RefilterAll() {
    for (Collider* c : colliders_)
        Refilter(*c);
}

int PhysicsWorld::jointCount() const {
    return int(
        std::count_if(joints_.begin(), joints_.end(), [](const Joint* j) { return j->joint_ != nullptr; }));
}

float PhysicsWorld::interpolationAlpha() const {
    const Time& time = engine_.time();
    const double owed = time.time() - time.fixedTime();
    return std::clamp(float(owed / double(time.fixedDeltaTime())), 0.0f, 1.0f);
}

void PhysicsWorld::OnSceneUnloaded() {
    reloadGravity_ = true;
}

// ---------------------------------------------------------------------------------------------
// Components report in and out.

void PhysicsWorld::AddBody(RigidBody& rb) {
    if (std::find(pendingBodies_.begin(), pendingBodies_.end(), &rb) == pendingBodies_.end())
        pendingBodies_.push_back(&rb);
}

void PhysicsWorld::RemoveBody(RigidBody& rb) {
    std::erase(pendingBodies_, &rb);
    if (rb.body_) DestroyBody(*rb.body_);
}

void PhysicsWorld::AddCollider(Collider& c) {
    const uint32_t id = IdOf(c);
    if (collidersById_.size() <= id) collidersById_.resize(id + 1, nullptr);
    collidersById_[id] = &c;
    if (std::find(pendingColliders_.begin(), pendingColliders_.end(), &c) == pendingColliders_.end())
        pendingColliders_.push_back(&c);
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    if (c.id_ < collidersById_.size() && collidersById_[c.id_] == &c) collidersById_[c.id_] = nullptr;
    std::erase(pendingColliders_, &c);
    if (c.attached_) Detach(c);
}

void PhysicsWorld::ForgetCollider(Collider& c) {
    RemoveCollider(c);
    if (c.ignoreCount_ > 0 && c.id_ != 0)
        std::erase_if(ignoredPairs_,
                      [&](uint64_t key) { return uint32_t(key >> 32) == c.id_ || uint32_t(key) == c.id_; });
    c.ignoreCount_ = 0;
}

void PhysicsWorld::AddJoint(Joint& j) {
    if (std::find(joints_.begin(), joints_.end(), &j) == joints_.end()) joints_.push_back(&j);
}

void PhysicsWorld::RemoveJoint(Joint& j) {
    j.DestroyJoint();
    std::erase(joints_, &j);
}

void PhysicsWorld::OnJointGone(Joint& joint) {
    joint.joint_ = nullptr;
    JointGraphChanged();
}

JointSide PhysicsWorld::FindSide(b2Body& start, const b2Joint& cut, const b2Body& farSide) {
    JointSide side;
    ++walkStamp_;
    walk_.clear();
    walk_.push_back(&start);
    while (!walk_.empty()) {
        b2Body* body = walk_.back();
        walk_.pop_back();
        if (body->GetType() != b2_dynamicBody) return {JointSide::Kind::Held, {}};
        side.bodies.push_back(body);
        for (b2JointEdge* e = body->GetJointList(); e; e = e->next) {
            if (e->joint == &cut) continue;
            b2Body* other = e->other;
            if (other == &farSide) return {JointSide::Kind::Loop, {}};
            auto* record = reinterpret_cast<PhysicsBody*>(other->GetUserData().pointer);
            if (!record) return {JointSide::Kind::Held, {}}; // the world's own ground
            if (record->visit == walkStamp_) continue;
            record->visit = walkStamp_;
            walk_.push_back(other);
        }
        if (auto* record = reinterpret_cast<PhysicsBody*>(body->GetUserData().pointer))
            record->visit = walkStamp_;
    }
    return side;
}

float PhysicsWorld::SideInertia(const JointSide& side, Vec2 pivot, bool linear) {
    if (side.kind == JointSide::Kind::Held) return std::numeric_limits<float>::infinity();
    float sum = 0.0f;
    for (const b2Body* body : side.bodies) {
        const float m = body->GetMass();
        if (linear) {
            sum += m;
        } else {
            const b2Vec2 lc = body->GetLocalCenter();
            const b2Vec2 r = body->GetWorldCenter() - ToB2(pivot);
            sum += body->GetInertia() - m * b2Dot(lc, lc) + m * b2Dot(r, r);
        }
    }
    return sum;
}

float PhysicsWorld::DriveInertia(const Joint& joint, bool linear) {
    b2Joint& j = *joint.joint_;
    b2Body& a = *j.GetBodyA();
    b2Body& b = *j.GetBodyB();
    // Which bodies turn with each side changes only with the joints and with bodies becoming or ceasing
    // to be dynamic; the inertia they add up to changes with the pose, every step.
    JointSides& sides = joint.sides_;
    if (sides.stamp != jointGraphStamp_) {
        sides.stamp = jointGraphStamp_;
        sides.a = FindSide(a, j, b);
        sides.b =
            sides.a.kind == JointSide::Kind::Loop ? JointSide{JointSide::Kind::Loop, {}} : FindSide(b, j, a);
    }
    const Vec2 pivot = FromB2(j.GetAnchorB());
    float ia, ib;
    if (sides.a.kind == JointSide::Kind::Loop || sides.b.kind == JointSide::Kind::Loop) {
        // Jointed round in a loop: the two bodies alone.
        auto own = [&](b2Body& body) {
            if (body.GetType() != b2_dynamicBody) return std::numeric_limits<float>::infinity();
            if (linear) return body.GetMass();
            const b2Vec2 lc = body.GetLocalCenter();
            const b2Vec2 r = body.GetWorldCenter() - ToB2(pivot);
            return body.GetInertia() - body.GetMass() * b2Dot(lc, lc) + body.GetMass() * b2Dot(r, r);
        };
        ia = own(a);
        ib = own(b);
    } else {
        ia = SideInertia(sides.a, pivot, linear);
        ib = SideInertia(sides.b, pivot, linear);
    }
    const float inverse = (std::isinf(ia) ? 0.0f : 1.0f / ia) + (std::isinf(ib) ? 0.0f : 1.0f / ib);
    return inverse > 0.0f ? 1.0f / inverse : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Building bodies and fixtures.

void PhysicsWorld::SyncTransforms() {
    Flush(false);
}

void PhysicsWorld::Flush(bool full) {
    if (flushing_ || world_->IsLocked()) return;
    flushing_ = true;
    // Settings, shapes, layers and the hierarchy are looked at again only after one of them changed.
    const bool check = full && settingsChanged_;
    if (check) {
        settingsChanged_ = false;
        for (auto& record : bodies_) {
            const int depth = DepthOf(*record->object);
            if (depth != record->depth) {
                record->depth = depth;
                orderDirty_ = true;
            }
            if (record->rigidBody) {
                WatchHierarchy(record->object->transform());
                ApplySettings(*record->rigidBody);
                CopyStepSettings(*record);
            }
        }
    }
    PushMovedTransforms(check);
    for (size_t i = 0; i < pendingBodies_.size(); ++i) {
        RigidBody* rb = pendingBodies_[i];
        if (!rb->body_ && rb->IsAlive() && rb->isActiveAndEnabled()) CreateBody(*rb);
    }
    pendingBodies_.clear();
    if (check) CheckColliders();
    for (size_t i = 0; i < pendingColliders_.size(); ++i) {
        Collider* c = pendingColliders_[i];
        if (c->attached_ || !c->IsAlive() || !c->isActiveAndEnabled()) continue;
        if (PhysicsBody* owner = OwnerFor(*c)) Attach(*c, *owner);
    }
    pendingColliders_.clear();
    for (auto& record : bodies_)
        if (record->massDirty) ApplyMass(*record);
    for (size_t i = 0; i < joints_.size(); ++i) {
        PrefetchJointAhead(i);
        Joint* j = joints_[i];
        if (j->joint_ && j->NeedsRebuild()) j->DestroyJoint();
        if (!j->joint_) j->TryCreate();
    }
    if (orderDirty_) RefreshOrder();
    flushing_ = false;
}

void PhysicsWorld::WatchHierarchy(Transform& from) {
    for (Transform* t = &from; t; t = t->parent())
        t->Watch(Transform::kWatchHierarchy | Transform::kWatchPose);
}

void PhysicsWorld::WatchShape(const Collider& c, const PhysicsBody& owner) {
    // The shape is built from the collider's scale (its ancestors' too) and, on an object below its
    // body's, from how the objects between them sit in each other.
    WatchHierarchy(c.transform());
    for (Transform* t = &c.transform(); t && t != &owner.object->transform(); t = t->parent())
        t->Watch(Transform::kWatchPlacement);
}

void PhysicsWorld::OnObjectChanged(SceneObject& object) {
    (void)object;
    settingsChanged_ = true;
}

void NotePhysicsSettingChanged(PhysicsWorld* world) {
    if (world) world->settingsChanged_ = true;
}

bool PhysicsWorld::TeleportIfMoved(PhysicsBody& record) {
    const Transform& t = *record.transform;
    const Vec3 p = t.position();
    const float angle = t.angle();
    record.shownZ = p.z;
    if (p.x == record.shownPosition.x && p.y == record.shownPosition.y && angle == record.shownAngle)
        return false;
    // Moved by code since the world last wrote or read it: the body follows.
    record.body->SetTransform({p.x, p.y}, angle * kDeg2Rad);
    if (record.body->GetType() == b2_dynamicBody) record.body->SetAwake(true);
    record.shownPosition = p.xy();
    record.shownAngle = angle;
    if (record.rigidBody) {
        record.previousPose = record.currentPose = Pose{p.xy(), angle};
        record.showsInterpolated = false;
    }
    return true;
}

void PhysicsWorld::PushMovedTransforms(bool hierarchyChecked) {
    // Only a transform that holds a body, or one above it, moves a body; while none of them was moved
    // since the world last wrote or read them all, no body needs to be looked at. A hierarchy changed
    // since the last check may hold transforms not watched yet: then every body is looked at.
    if (!hierarchyChecked && !settingsChanged_ && Transform::poseChanges() == posesSeen_) return;
    movedScratch_.clear();
    for (size_t i = 0; i < bodies_.size(); ++i) {
        PrefetchAhead(i);
        if (TeleportIfMoved(*bodies_[i])) movedScratch_.push_back(bodies_[i]->body);
    }
    posesSeen_ = Transform::poseChanges();
    // A body's angle is continuous while it turns, but a placement from a transform gives the angle
    // within one turn. Two jointed bodies placed that way can come out a whole turn apart, which the
    // joint would read as a limb twisted round once and tear back. Each joint of a placed body gets
    // its reference moved by whole turns so that the relative angle is the one within half a turn.
    for (b2Body* body : movedScratch_)
        for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next)
            physics::WrapReferenceAngle(*edge->joint);
}

void PhysicsWorld::PrefetchAhead(size_t index) const {
    // A walk over the bodies reads each record, its Box2D body and its transform:
    // places far apart on the heap, so that with thousands of bodies every one is a wait on the memory.
    // Asked for a few records ahead, the waits overlap.
    // Each of the three spans a few lines, and a step reads (or writes) most of them.
    constexpr size_t kAhead = 4, kLine = 64;
    auto whole = [](const void* object, size_t size) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(object);
        for (uintptr_t line = start & ~uintptr_t(kLine - 1); line < start + size; line += kLine)
            __builtin_prefetch(reinterpret_cast<const void*>(line));
    };
    if (index + 2 * kAhead < bodies_.size()) whole(bodies_[index + 2 * kAhead].get(), sizeof(PhysicsBody));
    if (index + kAhead >= bodies_.size()) return;
    const PhysicsBody& record = *bodies_[index + kAhead];
    whole(record.body, sizeof(b2Body));
    whole(record.transform, sizeof(Transform));
}

void PhysicsWorld::PrefetchJointAhead(size_t index) const {
    // A joint component and its Box2D joint; the component's own numbers fill its first few lines.
    constexpr size_t kAhead = 4, kLine = 64, kComponentLines = 6;
    if (index + 2 * kAhead < joints_.size()) {
        const char* joint = reinterpret_cast<const char*>(joints_[index + 2 * kAhead]);
        for (size_t line = 0; line < kComponentLines; ++line)
            __builtin_prefetch(joint + line * kLine);
    }
    if (index + kAhead < joints_.size()) __builtin_prefetch(joints_[index + kAhead]->joint_);
}

void PhysicsWorld::InsertSorted(std::unique_ptr<PhysicsBody> record) {
    const int depth = record->depth;
    const auto at = std::find_if(bodies_.begin(), bodies_.end(),
                                 [depth](const std::unique_ptr<PhysicsBody>& r) { return r->depth > depth; });
    bodies_.insert(at, std::move(record));
    orderDirty_ = true;
}

void PhysicsWorld::RefreshOrder() {
    orderDirty_ = false;
    std::stable_sort(bodies_.begin(), bodies_.end(),
                     [](const std::unique_ptr<PhysicsBody>& a, const std::unique_ptr<PhysicsBody>& b) {
                         return a->depth < b->depth;
                     });
    // Each body marks the bodies above it in the hierarchy: a walk up from every body, not a scan of all
    // the others for each (which grew with the square of the bodies, at every body built).
    std::unordered_map<const Transform*, PhysicsBody*> byTransform;
    byTransform.reserve(bodies_.size());
    for (auto& record : bodies_) {
        record->hasBodyDescendants = false;
        // A body's own record over a static one of the same object, should both be there for a moment.
        if (auto [it, added] = byTransform.emplace(record->transform, record.get());
            !added && record->rigidBody)
            it->second = record.get();
    }
    for (auto& record : bodies_)
        for (const Transform* t = record->transform->parent(); t; t = t->parent())
            if (const auto it = byTransform.find(t); it != byTransform.end() && it->second->rigidBody)
                it->second->hasBodyDescendants = true;
}

void PhysicsWorld::MarkDescendants(size_t index) {
    const PhysicsBody& parent = *bodies_[index];
    if (!parent.hasBodyDescendants) return;
    for (size_t j = index + 1; j < bodies_.size(); ++j)
        if (bodies_[j]->rigidBody && bodies_[j]->object->transform().IsChildOf(parent.object->transform()))
            bodies_[j]->forceWrite = true;
}

void PhysicsWorld::CreateBody(RigidBody& rb) {
    const Transform& t = rb.transform();
    const Vec3 p = t.position();
    const float angle = t.angle();
    b2BodyDef def;
    def.type = rb.isKinematic ? b2_kinematicBody : b2_dynamicBody;
    def.position = {p.x, p.y};
    def.angle = angle * kDeg2Rad;
    if (!rb.isKinematic) {
        def.linearVelocity = ToB2(rb.heldVelocity_);
        def.angularVelocity = rb.heldAngularVelocity_;
    }
    def.linearDamping = std::max(0.0f, rb.drag.get());
    def.angularDamping = std::max(0.0f, rb.angularDrag.get());
    def.gravityScale = rb.useGravity ? 1.0f : 0.0f;
    def.fixedRotation = rb.freezeRotation;
    def.bullet = rb.continuousCollision;

    auto record = std::make_unique<PhysicsBody>();
    record->object = &rb.sceneObject();
    record->transform = &rb.transform();
    record->rigidBody = &rb;
    record->depth = DepthOf(rb.sceneObject());
    record->shownPosition = p.xy();
    record->shownAngle = angle;
    record->shownZ = p.z;
    record->body = world_->CreateBody(&def);
    record->body->GetUserData().pointer = reinterpret_cast<uintptr_t>(record.get());
    PhysicsBody* raw = record.get();
    InsertSorted(std::move(record));
    WatchHierarchy(rb.transform()); // bodies are kept parents first

    rb.body_ = raw;
    rb.applied_ = {rb.mass,           rb.useAutoMass,      rb.drag,
                   rb.angularDrag,    rb.useGravity,       rb.isKinematic,
                   rb.freezeRotation, rb.detectCollisions, rb.continuousCollision};
    raw->previousPose = raw->currentPose = Pose{p.xy(), angle};
    CopyStepSettings(*raw);

    // Colliders below this body that were attached elsewhere (static, or to a body above) move to it.
    auto visit = [&](auto& self, SceneObject& o) -> void {
        if (&o != raw->object)
            if (const RigidBody* other = o.GetComponent<RigidBody>(); other && other->isActiveAndEnabled())
                return;
        for (const auto& component : o.components())
            if (auto* c = dynamic_cast<Collider*>(component.get());
                c && c->attached_ && c->attached_ != raw) {
                Detach(*c);
                pendingColliders_.push_back(c);
            }
        for (Transform* child : o.transform().children())
            self(self, child->sceneObject());
    };
    visit(visit, rb.sceneObject());
}

void PhysicsWorld::DestroyBody(PhysicsBody& record) {
    RigidBody* rb = record.rigidBody;
    if (rb && record.body->GetType() == b2_dynamicBody) {
        rb->heldVelocity_ = FromB2(record.body->GetLinearVelocity());
        rb->heldAngularVelocity_ = record.body->GetAngularVelocity();
    }
    colliderScratch_.clear();
    for (Collider* c : colliders_)
        if (c->attached_ == &record) colliderScratch_.push_back(c);
    for (Collider* c : colliderScratch_) {
        for (b2Fixture* f : c->fixtures_)
            record.body->DestroyFixture(f);
        c->fixtures_.clear();
        c->attached_ = nullptr;
        std::erase(colliders_, c);
        // It may belong to another body, or become static, at the next build.
        if (c->IsAlive() && c->isActiveAndEnabled()) AddCollider(*c);
    }
    world_->DestroyBody(record.body);
    if (rb) {
        rb->previousPose_ = record.previousPose;
        rb->currentPose_ = record.currentPose;
        rb->body_ = nullptr;
    } else
        staticBodies_.erase(record.object);
    std::erase_if(bodies_, [&](const std::unique_ptr<PhysicsBody>& r) { return r.get() == &record; });
    orderDirty_ = true;
}

PhysicsBody* PhysicsWorld::OwnerFor(Collider& c) {
    for (SceneObject* o = &c.sceneObject(); o; o = o->parentObject()) {
        RigidBody* rb = o->GetComponent<RigidBody>();
        if (!rb || !rb->isActiveAndEnabled()) continue;
        if (!rb->body_) CreateBody(*rb);
        return rb->body_;
    }
    return &StaticBodyFor(c.sceneObject());
}

PhysicsBody& PhysicsWorld::StaticBodyFor(SceneObject& object) {
    if (const auto it = staticBodies_.find(&object); it != staticBodies_.end()) return *it->second;
    const Vec3 p = object.transform().position();
    const float angle = object.transform().angle();
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = {p.x, p.y};
    def.angle = angle * kDeg2Rad;
    auto record = std::make_unique<PhysicsBody>();
    record->object = &object;
    record->transform = &object.transform();
    record->depth = DepthOf(object);
    record->shownPosition = p.xy();
    record->shownAngle = angle;
    record->shownZ = p.z;
    record->body = world_->CreateBody(&def);
    record->body->GetUserData().pointer = reinterpret_cast<uintptr_t>(record.get());
    PhysicsBody* raw = record.get();
    staticBodies_[&object] = raw;
    InsertSorted(std::move(record));
    return *raw;
}

void PhysicsWorld::Attach(Collider& c, PhysicsBody& owner) {
    c.attached_ = &owner;
    ++owner.colliderCount;
    colliders_.push_back(&c);
    BuildFixtures(c, owner);
}

void PhysicsWorld::Detach(Collider& c) {
    PhysicsBody* owner = c.attached_;
    if (!owner) return;
    for (b2Fixture* f : c.fixtures_)
        owner->body->DestroyFixture(f);
    c.fixtures_.clear();
    c.attached_ = nullptr;
    std::erase(colliders_, &c);
    --owner->colliderCount;
    owner->massDirty = true;
    if (!owner->rigidBody && owner->colliderCount <= 0) DestroyBody(*owner);
}

void PhysicsWorld::ShapeKeyOf(const Collider& c, const PhysicsBody& owner, std::vector<float>& key) const {
    key.clear();
    c.AppendShapeKey(key);
    key.insert(key.end(), {c.offset->x, c.offset->y, c.isTrigger ? 1.0f : 0.0f, c.density});
    const Vec3 scale = c.transform().lossyScale();
    key.insert(key.end(), {scale.x, scale.y});
    if (&c.sceneObject() == owner.object) return;
    // Placement of the collider's object in its body's object, composed from the local transforms so
    // that it does not drift with the body's world pose.
    Vec2 p{};
    float angle = 0.0f;
    for (const Transform* t = &c.transform(); t && t != &owner.object->transform(); t = t->parent()) {
        const Vec3 s = t->localScale();
        p = t->localRotation() * Vec2{p.x * s.x, p.y * s.y} + t->localPosition().xy();
        angle += t->localAngle();
    }
    const Vec3 ownerScale = owner.object->transform().lossyScale();
    key.insert(key.end(), {p.x * ownerScale.x, p.y * ownerScale.y, angle});
}

void PhysicsWorld::BuildFixtures(Collider& c, PhysicsBody& owner) {
    pieces_.clear();
    c.WorldPieces(pieces_);
    // The pieces come from the transforms, so they are placed relative to the transform of the body's
    // object (which may show an interpolated pose), not to the body's simulated pose.
    const b2Transform frame(ToB2(owner.shownPosition), b2Rot(owner.shownAngle * kDeg2Rad));
    auto local = [&](Vec2 world) { return FromB2(b2MulT(frame, ToB2(world))); };
    c.builtLayer_ = c.layer();
    c.builtFriction_ = c.friction;
    c.builtBounciness_ = c.bounciness;
    for (const ColliderPiece& piece : pieces_) {
        b2CircleShape circle;
        b2PolygonShape polygon;
        b2FixtureDef def;
        if (piece.isCircle) {
            if (!(piece.radius > 1e-5f)) continue;
            circle.m_p = ToB2(local(piece.center));
            circle.m_radius = piece.radius;
            def.shape = &circle;
        } else {
            std::array<Vec2, ColliderPiece::kMaxPoints> points;
            for (int i = 0; i < piece.pointCount; ++i)
                points[size_t(i)] = local(piece.points[size_t(i)]);
            if (!MakePolygon(points.data(), piece.pointCount, polygon)) continue;
            def.shape = &polygon;
        }
        def.density = c.isTrigger ? 0.0f : std::max(0.0f, c.density.get()) * piece.densityScale;
        def.friction = std::max(0.0f, c.friction.get());
        def.restitution = std::clamp(c.bounciness.get(), 0.0f, 1.0f);
        def.isSensor = c.isTrigger;
        def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
        c.fixtures_.push_back(owner.body->CreateFixture(&def));
    }
    ShapeKeyOf(c, owner, c.builtKey_);
    WatchShape(c, owner);
    owner.massDirty = true;
}

void PhysicsWorld::CheckColliders() {
    colliderScratch_.clear();
    for (Collider* c : colliders_) {
        WatchShape(*c, *c->attached_);
        ShapeKeyOf(*c, *c->attached_, key_);
        if (key_ != c->builtKey_) {
            colliderScratch_.push_back(c);
            continue;
        }
        if (c->layer() != c->builtLayer_) {
            c->builtLayer_ = c->layer();
            Refilter(*c);
        }
        if (c->friction != c->builtFriction_ || c->bounciness != c->builtBounciness_) {
            c->builtFriction_ = c->friction;
            c->builtBounciness_ = c->bounciness;
            for (b2Fixture* f : c->fixtures_) {
                f->SetFriction(std::max(0.0f, c->friction.get()));
                f->SetRestitution(std::clamp(c->bounciness.get(), 0.0f, 1.0f));
            }
            b2Body* body = c->attached_->body;
            for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) {
                const Collider* ca = ColliderOf(e->contact->GetFixtureA());
                const Collider* cb = ColliderOf(e->contact->GetFixtureB());
                if (ca == c || cb == c) {
                    e->contact->ResetFriction();
                    e->contact->ResetRestitution();
                }
            }
        }
    }
    for (Collider* c : colliderScratch_) {
        PhysicsBody& owner = *c->attached_;
        for (b2Fixture* f : c->fixtures_)
            owner.body->DestroyFixture(f);
        c->fixtures_.clear();
        BuildFixtures(*c, owner);
    }
}

void PhysicsWorld::ApplySettings(RigidBody& rb) {
    b2Body* body = rb.body_->body;
    RigidBody::Applied& ap = rb.applied_;
    if (rb.isKinematic != ap.isKinematic) {
        ap.isKinematic = rb.isKinematic;
        JointGraphChanged();
        if (rb.isKinematic) {
            body->SetType(b2_kinematicBody);
            body->SetLinearVelocity({0.0f, 0.0f});
            body->SetAngularVelocity(0.0f);
            rb.heldVelocity_ = {};
            rb.heldAngularVelocity_ = 0.0f;
        } else {
            body->SetType(b2_dynamicBody);
            body->SetLinearVelocity(ToB2(rb.heldVelocity_));
            body->SetAngularVelocity(rb.heldAngularVelocity_);
            body->SetAwake(true);
        }
        rb.body_->massDirty = true;
    }
    if (rb.drag != ap.drag) body->SetLinearDamping(std::max(0.0f, ap.drag = rb.drag));
    if (rb.angularDrag != ap.angularDrag)
        body->SetAngularDamping(std::max(0.0f, ap.angularDrag = rb.angularDrag));
    if (rb.useGravity != ap.useGravity) {
        ap.useGravity = rb.useGravity;
        body->SetGravityScale(rb.useGravity ? 1.0f : 0.0f);
        body->SetAwake(true);
    }
    if (rb.freezeRotation != ap.freezeRotation) {
        ap.freezeRotation = rb.freezeRotation;
        body->SetFixedRotation(rb.freezeRotation);
        rb.body_->massDirty = true;
    }
    if (rb.continuousCollision != ap.continuousCollision)
        body->SetBullet(ap.continuousCollision = rb.continuousCollision);
    if (rb.mass != ap.mass || rb.useAutoMass != ap.useAutoMass) {
        ap.mass = rb.mass;
        ap.useAutoMass = rb.useAutoMass;
        rb.body_->massDirty = true;
    }
    if (rb.detectCollisions != ap.detectCollisions) {
        ap.detectCollisions = rb.detectCollisions;
        for (Collider* c : colliders_)
            if (c->attached_ == rb.body_) Refilter(*c);
    }
}

void PhysicsWorld::CopyStepSettings(PhysicsBody& record) {
    const RigidBody& rb = *record.rigidBody;
    record.maxSpin = std::max(0.0f, rb.maxAngularVelocity.get()) * kDeg2Rad;
    record.interpolate = rb.interpolation == RigidBodyInterpolation::Interpolate;
    interpolationInUse_ = interpolationInUse_ || record.interpolate;
}

void PhysicsWorld::ApplyMass(PhysicsBody& record) {
    record.massDirty = false;
    RigidBody* rb = record.rigidBody;
    b2Body* body = record.body;
    if (!rb || body->GetType() != b2_dynamicBody) return;
    body->ResetMassData();
    bool shaped = false;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        shaped = shaped || f->GetDensity() > 0.0f;
    b2MassData md;
    body->GetMassData(&md);
    float centralInertia = md.I - md.mass * b2Dot(md.center, md.center);
    if (!shaped) {
        md.mass = std::max(kLightestMass, rb->mass.get());
        md.center.SetZero();
        centralInertia = md.mass * kShapelessInertiaPerKg;
    } else if (!rb->useAutoMass) {
        const float target = std::max(kLightestMass, rb->mass.get());
        centralInertia *= target / md.mass;
        md.mass = target;
    }
    if (rb->hasCustomCenterOfMass_) md.center = ToB2(rb->customCenterOfMass_);
    md.I = centralInertia + md.mass * b2Dot(md.center, md.center);
    body->SetMassData(&md);
}

// ---------------------------------------------------------------------------------------------
// The step.

void PhysicsWorld::PhysicsStep(float dt) {
    if (!(dt > 0.0f)) return;
    if (reloadGravity_) {
        reloadGravity_ = false;
        SetGravity(CurrentSceneSettings().gravity);
    }
    Flush(true);
    PrepareBodies(dt);
    // The joints that may break are noted on the way: no code runs before the step's reactions are read.
    breakable_.clear();
    for (size_t i = 0; i < joints_.size(); ++i) {
        PrefetchJointAhead(i);
        Joint* j = joints_[i];
        if (!j->joint_) continue;
        j->BeforeStep(dt);
        if (!(std::isinf(j->breakForce) && std::isinf(j->breakTorque))) breakable_.push_back(j);
    }
    impulses_.clear();
    impulsesSorted_ = false;
    world_->Step(dt, velocityIterations, positionIterations);
    invDt_ = 1.0f / dt;
    FinishBodies(dt);
    CollectJointBreaks(dt);
    CollectContacts();
}

void PhysicsWorld::PrepareBodies(float dt) {
    bool spinning = false; // a torque too strong for a body alone turns its piece
    for (size_t i = 0; i < bodies_.size(); ++i) {
        PrefetchAhead(i);
        PhysicsBody* record = bodies_[i].get();
        RigidBody* rb = record->rigidBody;
        if (!rb) continue;
        b2Body* body = record->body;
        if (body->GetType() == b2_dynamicBody) {
            record->spinImpulse = 0.0f;
            // Most bodies have nothing added for a step: the spin limit is all there is to apply.
            if (record->pending) {
                ApplyAdded(*rb, *record, dt);
                spinning = spinning || record->spinImpulse != 0.0f;
            }
            const float maxW = record->maxSpin;
            if (std::abs(body->GetAngularVelocity()) > maxW)
                body->SetAngularVelocity(std::copysign(maxW, body->GetAngularVelocity()));
        } else {
            // A kinematic body travels to its target within the step, so it pushes what is in the way.
            b2Vec2 v{0.0f, 0.0f};
            float w = 0.0f;
            if (rb->hasMovePosition_) v = (1.0f / dt) * (ToB2(rb->movePosition_) - body->GetPosition());
            if (rb->hasMoveRotation_)
                w = DeltaAngle(body->GetAngle() * kRad2Deg, rb->moveRotation_) * kDeg2Rad / dt;
            rb->moving_ = rb->hasMovePosition_ || rb->hasMoveRotation_;
            body->SetLinearVelocity(v);
            body->SetAngularVelocity(w);
        }
        if (record->pending) {
            record->pending = false;
            rb->force_ = rb->acceleration_ = rb->impulse_ = rb->velocityChange_ = {};
            rb->torque_ = rb->angularAcceleration_ = rb->angularImpulse_ = rb->angularVelocityChange_ = 0.0f;
            rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
        }
        record->preVelocity = FromB2(body->GetLinearVelocity());
        record->preAngularVelocity = body->GetAngularVelocity();
        record->preCenter = FromB2(body->GetWorldCenter());
    }
    if (spinning) TurnPieces(dt);
}

void PhysicsWorld::ApplyAdded(RigidBody& rb, PhysicsBody& record, float dt) {
    b2Body* body = record.body;
    const float m = body->GetMass();
    const b2Vec2 lc = body->GetLocalCenter();
    const float inertia = body->GetInertia() - m * b2Dot(lc, lc);
    const Vec2 dv = rb.velocityChange_ + (m > 0.0f ? rb.impulse_ / m : Vec2{});
    const float dw = rb.angularVelocityChange_ + (inertia > 0.0f ? rb.angularImpulse_ / inertia : 0.0f);
    if (dv != Vec2{}) body->SetLinearVelocity(body->GetLinearVelocity() + ToB2(dv));
    if (dw != 0.0f) body->SetAngularVelocity(body->GetAngularVelocity() + dw);
    const Vec2 force = rb.force_ + rb.acceleration_ * m;
    const float torque = rb.torque_ + rb.angularAcceleration_ * inertia;
    if (force != Vec2{}) body->ApplyForceToCenter(ToB2(force), true);
    // A torque that would spin the body past its limit within the step is more than its joints could pass
    // on to the bodies they hold: handed to the solver it pulls them off their anchors. Such a torque turns
    // the body's whole jointed piece instead (TurnPieces).
    if (torque != 0.0f && inertia > 0.0f &&
        std::abs(body->GetAngularVelocity() + dt * torque / inertia) > record.maxSpin)
        record.spinImpulse = dt * torque;
    else if (torque != 0.0f)
        body->ApplyTorque(torque, true);
    if (rb.hasMovePosition_ || rb.hasMoveRotation_) {
        const b2Vec2 p = rb.hasMovePosition_ ? ToB2(rb.movePosition_) : body->GetPosition();
        const float a = rb.hasMoveRotation_ ? rb.moveRotation_ * kDeg2Rad : body->GetAngle();
        body->SetTransform(p, a);
        body->SetAwake(true);
    }
}

void PhysicsWorld::TurnPieces(float dt) {
    for (auto& start : bodies_) {
        if (start->spinImpulse == 0.0f) continue;
        // The dynamic bodies jointed to this one, however far. A piece held to the world or to a
        // static body turns about that hold, which is the solver's to do.
        ++walkStamp_;
        walk_.clear();
        piece_.clear();
        walk_.push_back(start->body);
        start->visit = walkStamp_;
        bool held = false;
        while (!walk_.empty()) {
            b2Body* body = walk_.back();
            walk_.pop_back();
            if (body->GetType() != b2_dynamicBody) {
                held = true;
                continue;
            }
            piece_.push_back(body);
            for (b2JointEdge* e = body->GetJointList(); e; e = e->next) {
                auto* record = reinterpret_cast<PhysicsBody*>(e->other->GetUserData().pointer);
                if (!record) {
                    held = true;
                    continue;
                }
                if (record->visit == walkStamp_) continue;
                record->visit = walkStamp_;
                walk_.push_back(e->other);
            }
        }
        float impulse = 0.0f; // N·m·s, of every body of the piece whose torque it takes
        float lowestLimit = std::numeric_limits<float>::infinity(); // rad/s
        float mass = 0.0f;
        b2Vec2 centre{0.0f, 0.0f}, momentum{0.0f, 0.0f};
        for (b2Body* body : piece_) {
            auto* record = reinterpret_cast<PhysicsBody*>(body->GetUserData().pointer);
            // Held, each body keeps its own torque and the solver turns the piece about the hold.
            if (held && record->spinImpulse != 0.0f) body->ApplyTorque(record->spinImpulse / dt, true);
            impulse += record->spinImpulse;
            record->spinImpulse = 0.0f;
            if (record->rigidBody) lowestLimit = std::min(lowestLimit, record->maxSpin);
            mass += body->GetMass();
            centre += body->GetMass() * body->GetWorldCenter();
            momentum += body->GetMass() * body->GetLinearVelocity();
        }
        if (held || mass <= 0.0f) continue;
        centre *= 1.0f / mass;
        const b2Vec2 drift = (1.0f / mass) * momentum;
        // The piece's spin now: its angular momentum about its centre over its inertia there.
        float inertia = 0.0f, spin = 0.0f;
        for (b2Body* body : piece_) {
            const float m = body->GetMass();
            const b2Vec2 lc = body->GetLocalCenter();
            const b2Vec2 r = body->GetWorldCenter() - centre;
            inertia += body->GetInertia() - m * b2Dot(lc, lc) + m * b2Dot(r, r);
            spin += (body->GetInertia() - m * b2Dot(lc, lc)) * body->GetAngularVelocity() +
                    m * b2Cross(r, body->GetLinearVelocity() - drift);
        }
        if (inertia <= 0.0f) continue;
        spin /= inertia;
        // Turned as one, up to the lowest spin limit among its bodies, never against the torque.
        float turn = impulse / inertia;
        const float room = std::max(0.0f, lowestLimit - std::copysign(1.0f, turn) * spin);
        turn = std::copysign(std::min(std::abs(turn), room), turn);
        for (b2Body* body : piece_) {
            const b2Vec2 r = body->GetWorldCenter() - centre;
            body->SetAngularVelocity(body->GetAngularVelocity() + turn);
            body->SetLinearVelocity(body->GetLinearVelocity() + turn * b2Vec2{-r.y, r.x});
            body->SetAwake(true);
        }
    }
}

void PhysicsWorld::FinishBodies(float dt) {
    (void)dt;
    const bool inStep = Transform::poseChanges() == posesSeen_; // no one moved a body since the flush
    for (size_t i = 0; i < bodies_.size(); ++i) {
        PrefetchAhead(i);
        PhysicsBody& record = *bodies_[i];
        RigidBody* rb = record.rigidBody;
        if (!rb) continue;
        b2Body* body = record.body;
        if (body->GetType() == b2_dynamicBody) {
            const float maxW = record.maxSpin;
            if (std::abs(body->GetAngularVelocity()) > maxW)
                body->SetAngularVelocity(std::copysign(maxW, body->GetAngularVelocity()));
        } else if (rb->moving_) {
            rb->moving_ = false;
            body->SetLinearVelocity({0.0f, 0.0f});
            body->SetAngularVelocity(0.0f);
        }
        record.previousPose = record.currentPose;
        record.currentPose = Pose{FromB2(body->GetPosition()), body->GetAngle() * kRad2Deg};
        const bool moved = record.currentPose.position != record.previousPose.position ||
                           record.currentPose.angle != record.previousPose.angle;
        if (moved || record.showsInterpolated || record.forceWrite) {
            WritePose(record, record.currentPose);
            record.showsInterpolated = false;
            MarkDescendants(i);
        }
        record.forceWrite = false;
    }
    // What it wrote is where the bodies are.
    if (inStep) posesSeen_ = Transform::poseChanges();
}

void PhysicsWorld::WritePose(PhysicsBody& record, Pose pose) {
    Transform& t = *record.transform;
    t.SetPosition(Vec3{pose.position, record.shownZ});
    t.SetRotation(Rotation{pose.angle});
    const Vec3 shown = t.position();
    record.shownPosition = shown.xy();
    record.shownAngle = t.angle();
    record.shownZ = shown.z;
}

void PhysicsWorld::ShowInterpolated(bool stepsOwed, float alpha) {
    // The step copies the bodies' settings; one changed since then is copied here.
    if (settingsChanged_)
        for (auto& record : bodies_)
            if (record->rigidBody) CopyStepSettings(*record);
    // Most worlds have no body that interpolates: they are not walked at all.
    if (!interpolationInUse_) return;
    interpolationInUse_ =
        std::any_of(bodies_.begin(), bodies_.end(), [](const std::unique_ptr<PhysicsBody>& r) {
            return r->rigidBody && (r->interpolate || r->showsInterpolated);
        });
    if (!interpolationInUse_) return;
    PushMovedTransforms(false);
    const bool inSync = Transform::poseChanges() == posesSeen_;
    for (size_t i = 0; i < bodies_.size(); ++i) {
        PrefetchAhead(i);
        PhysicsBody& record = *bodies_[i];
        const RigidBody* rb = record.rigidBody;
        if (!rb) continue;
        const bool interpolate = record.interpolate && !stepsOwed;
        if (interpolate) {
            WritePose(record, rb->InterpolatedPose(alpha));
            record.showsInterpolated = true;
            MarkDescendants(i);
        } else if (record.showsInterpolated || record.forceWrite) {
            WritePose(record, record.currentPose);
            record.showsInterpolated = false;
            MarkDescendants(i);
        }
        record.forceWrite = false;
    }
    if (inSync) posesSeen_ = Transform::poseChanges();
}

void PhysicsWorld::BeginFrame() {
    if (world_->IsLocked()) return;
    const Time& time = engine_.time();
    const double owed = time.time() - time.fixedTime();
    const float step = time.fixedDeltaTime();
    // Fixed steps see the simulated pose; a frame without a step shows the pose between the last two.
    ShowInterpolated(owed + 1e-9 >= double(step), float(std::clamp(owed / double(step), 0.0, 1.0)));
}

void PhysicsWorld::AfterPhysicsStep() {
    DeliverJointBreaks();
    DeliverContacts();
    const Time& time = engine_.time();
    const float step = time.fixedDeltaTime();
    // The clock's fixed time still reads the start of this step.
    const double remaining = time.time() - (time.fixedTime() + double(step));
    if (remaining + 1e-9 < double(step))
        ShowInterpolated(false, float(std::clamp(remaining / double(step), 0.0, 1.0)));
}

// ---------------------------------------------------------------------------------------------
// Joint breaks and contact reports.

void PhysicsWorld::CollectJointBreaks(float dt) {
    breaks_.clear();
    const float invDt = 1.0f / dt;
    for (Joint* j : breakable_) {
        const float force = j->joint_->GetReactionForce(invDt).Length();
        const float torque = std::abs(j->joint_->GetReactionTorque(invDt));
        if (force > j->breakForce)
            breaks_.push_back({Ref<Joint>(j), force});
        else if (torque > j->breakTorque)
            breaks_.push_back({Ref<Joint>(j), torque});
    }
    breakable_.clear();
}

void PhysicsWorld::DeliverJointBreaks() {
    for (size_t i = 0; i < breaks_.size(); ++i) {
        Joint* j = breaks_[i].joint.Get();
        if (!j) continue;
        receivers_.clear();
        for (const auto& c : j->sceneObject().components())
            if (c->handlers() & handler::kJointBreak) receivers_.push_back(c.get());
        for (Component* c : receivers_)
            if (c->IsAlive() && c->isActiveAndEnabled()) c->OnJointBreak(breaks_[i].amount);
        if (breaks_[i].joint) engine_.Destroy(*j);
    }
    breaks_.clear();
}

uint32_t PhysicsWorld::ListenersOf(const Collider& c) {
    uint32_t listeners = c.sceneObject().handlers();
    if (c.attached_) listeners |= c.attached_->object->handlers();
    return listeners;
}

float PhysicsWorld::ImpulseOf(const b2Contact* contact) {
    if (!impulsesSorted_) {
        std::sort(impulses_.begin(), impulses_.end(),
                  [](const ImpulseRecord& a, const ImpulseRecord& b) { return a.contact < b.contact; });
        impulsesSorted_ = true;
    }
    float sum = 0.0f;
    auto it = std::lower_bound(impulses_.begin(), impulses_.end(), contact,
                               [](const ImpulseRecord& r, const b2Contact* c) { return r.contact < c; });
    for (; it != impulses_.end() && it->contact == contact; ++it)
        sum += it->normalImpulse;
    return sum;
}

int PhysicsWorld::BuildReport(size_t first, size_t last, Collider& a, Collider& b) {
    ContactReport& report = reports_.emplace_back();
    bool any = false;
    for (size_t i = first; i < last; ++i) {
        b2Contact* contact = touching_[i].contact;
        if (touching_[i].sensor) continue;
        const bool flip = ColliderOf(contact->GetFixtureA()) != &a;
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        const Vec2 normal = flip ? -FromB2(wm.normal) : FromB2(wm.normal);
        const int count = contact->GetManifold()->pointCount;
        for (int k = 0; k < count && report.pointCount < Collision::kMaxContacts; ++k)
            report.points[size_t(report.pointCount++)] = {FromB2(wm.points[k]), normal, wm.separations[k]};
        const Vec2 impulse = normal * ImpulseOf(contact);
        report.impulse = any ? report.impulse + impulse : impulse;
        any = true;
    }
    Vec2 at;
    if (report.pointCount > 0) {
        for (int k = 0; k < report.pointCount; ++k)
            at += report.points[size_t(k)].point;
        at = at / float(report.pointCount);
    } else {
        at = (a.attached_->preCenter + b.attached_->preCenter) * 0.5f;
    }
    report.relativeVelocity = RelativeVelocityAt(*a.attached_, *b.attached_, at);
    return int(reports_.size() - 1);
}

int PhysicsWorld::BuildEndReport(Collider& a, Collider& b) {
    ContactReport& report = reports_.emplace_back();
    // The two no longer touch: no points and no impulse; the velocities meet half way between the bodies.
    if (a.attached_ && b.attached_)
        report.relativeVelocity = RelativeVelocityAt(
            *a.attached_, *b.attached_, (a.attached_->preCenter + b.attached_->preCenter) * 0.5f);
    return int(reports_.size() - 1);
}

uint32_t PhysicsWorld::HandlerOf(EventKind kind, bool trigger) {
    switch (kind) {
    case EventKind::Begin:
        return trigger ? handler::kTriggerEnter : handler::kContactBegin;
    case EventKind::Stay:
        return trigger ? handler::kTriggerStay : handler::kContactStay;
    case EventKind::End:
        break;
    }
    return trigger ? handler::kTriggerExit : handler::kContactEnd;
}

void PhysicsWorld::OnTouchBegin(b2Contact& contact) {
    int32_t index;
    if (!freeTouchNodes_.empty()) {
        index = freeTouchNodes_.back();
        freeTouchNodes_.pop_back();
    } else {
        index = int32_t(touchNodes_.size());
        touchNodes_.emplace_back();
    }
    const b2Fixture* a = contact.GetFixtureA();
    const b2Fixture* b = contact.GetFixtureB();
    TouchNode& node = touchNodes_[size_t(index)];
    node.touch = {PairKey(ColliderOf(a)->id_, ColliderOf(b)->id_), &contact, a->IsSensor() || b->IsSensor()};
    // Box2D only ever puts new contacts at the head of its list, so the contacts keep their order in it:
    // this one goes before the first touching one that follows it there.
    int32_t before = -1;
    for (const b2Contact* c = contact.GetNext(); c && before < 0; c = c->GetNext())
        if (const auto it = touchNodeOf_.find(c); it != touchNodeOf_.end()) before = it->second;
    node.next = before;
    node.prev = before >= 0 ? touchNodes_[size_t(before)].prev : touchTail_;
    (node.prev >= 0 ? touchNodes_[size_t(node.prev)].next : touchHead_) = index;
    (before >= 0 ? touchNodes_[size_t(before)].prev : touchTail_) = index;
    touchNodeOf_.emplace(&contact, index);
}

void PhysicsWorld::OnTouchEnd(b2Contact& contact) {
    const auto it = touchNodeOf_.find(&contact);
    if (it == touchNodeOf_.end()) return;
    const int32_t index = it->second;
    touchNodeOf_.erase(it);
    const TouchNode& node = touchNodes_[size_t(index)];
    (node.prev >= 0 ? touchNodes_[size_t(node.prev)].next : touchHead_) = node.next;
    (node.next >= 0 ? touchNodes_[size_t(node.next)].prev : touchTail_) = node.prev;
    freeTouchNodes_.push_back(index);
}

void PhysicsWorld::CollectContacts() {
    // Every touching contact by its pair of colliders. The sort is the one contacts were always grouped
    // by, over the touching contacts in the order of Box2D's list, so that a compound pair adds its points
    // and impulses up in the same order.
    touching_.clear();
    for (int32_t i = touchHead_; i >= 0; i = touchNodes_[size_t(i)].next)
        touching_.push_back(touchNodes_[size_t(i)].touch);
    std::sort(touching_.begin(), touching_.end(),
              [](const TouchingContact& a, const TouchingContact& b) { return a.key < b.key; });

    // A pair is followed from step to step only while an object on either side listens to its kind
    // (contacts or triggers); an event is kept, and its report built, only when someone listens to it.
    events_.clear();
    reports_.clear();
    newPairs_.clear();
    size_t old = 0;
    auto endOld = [&](uint64_t before) {
        for (; old < pairs_.size() && pairs_[old].key < before; ++old) {
            const TouchingPair& gone = pairs_[old];
            Collider* a = ColliderById(uint32_t(gone.key >> 32));
            Collider* b = ColliderById(uint32_t(gone.key));
            if (!a || !b) continue; // switched off or destroyed: no report
            if (!((ListenersOf(*a) | ListenersOf(*b)) & HandlerOf(EventKind::End, gone.trigger))) continue;
            events_.push_back(
                {EventKind::End, gone.trigger, gone.key, gone.trigger ? -1 : BuildEndReport(*a, *b)});
        }
    };
    // The colliders of a pair and what they report to lie apart on the heap: asked for some contacts
    // ahead, first the colliders, then (once those have come) their objects and bodies.
    auto prefetch = [&](size_t index) {
        constexpr size_t kAhead = 4;
        if (index + 2 * kAhead < touching_.size()) {
            const uint64_t key = touching_[index + 2 * kAhead].key;
            __builtin_prefetch(ColliderById(uint32_t(key >> 32)));
            __builtin_prefetch(ColliderById(uint32_t(key)));
        }
        if (index + kAhead < touching_.size()) {
            const uint64_t key = touching_[index + kAhead].key;
            for (const Collider* c : {ColliderById(uint32_t(key >> 32)), ColliderById(uint32_t(key))})
                if (c) {
                    __builtin_prefetch(&c->sceneObject());
                    __builtin_prefetch(c->attached_);
                }
        }
    };
    for (size_t i = 0; i < touching_.size();) {
        prefetch(i);
        const size_t first = i;
        const uint64_t key = touching_[i].key;
        bool trigger = false;
        for (; i < touching_.size() && touching_[i].key == key; ++i)
            trigger = trigger || touching_[i].sensor;
        Collider* a = ColliderById(uint32_t(key >> 32));
        Collider* b = ColliderById(uint32_t(key));
        const uint32_t listeners = a && b ? ListenersOf(*a) | ListenersOf(*b) : 0u;
        if (!(listeners & (trigger ? handler::kTriggers : handler::kContacts))) continue;

        endOld(key);
        bool stays = false;
        if (old < pairs_.size() && pairs_[old].key == key) {
            stays = pairs_[old].trigger == trigger;
            if (stays)
                ++old;
            else
                endOld(key + 1); // a trigger that became solid, or the other way round: out, then in
        }
        newPairs_.push_back({key, trigger});
        const EventKind kind = stays ? EventKind::Stay : EventKind::Begin;
        if (!(listeners & HandlerOf(kind, trigger))) continue;
        events_.push_back({kind, trigger, key, trigger ? -1 : BuildReport(first, i, *a, *b)});
    }
    endOld(std::numeric_limits<uint64_t>::max());
    pairs_.swap(newPairs_);
}

void PhysicsWorld::DeliverContacts() {
    for (size_t i = 0; i < events_.size(); ++i)
        Deliver(events_[i]);
    events_.clear();
}

void PhysicsWorld::Deliver(const ContactEvent& event) {
    const uint32_t bit = HandlerOf(event.kind, event.trigger);
    const uint32_t idA = uint32_t(event.key >> 32), idB = uint32_t(event.key);
    for (int side = 0; side < 2; ++side) {
        // Looked up afresh: a handler may have switched off or destroyed either of them.
        Collider* a = ColliderById(idA);
        Collider* b = ColliderById(idB);
        if (!a || !b) return;
        // A collider switched off or deactivated leaves without a report, like one destroyed.
        if (event.kind == EventKind::End && (!a->isActiveAndEnabled() || !b->isActiveAndEnabled())) return;
        Collider& self = side == 0 ? *a : *b;
        Collider& other = side == 0 ? *b : *a;
        receivers_.clear();
        for (const auto& c : self.sceneObject().components())
            if (c->handlers() & bit) receivers_.push_back(c.get());
        if (const RigidBody* body = self.attached_ ? self.attached_->rigidBody : nullptr;
            body && &body->sceneObject() != &self.sceneObject())
            for (const auto& c : body->sceneObject().components())
                if (c->handlers() & bit) receivers_.push_back(c.get());
        if (receivers_.empty()) continue;

        if (event.trigger) {
            for (Component* c : receivers_) {
                if (!c->IsAlive() || !c->isActiveAndEnabled() || !other.IsAlive()) continue;
                switch (event.kind) {
                case EventKind::Begin:
                    c->OnTriggerEnter(other);
                    break;
                case EventKind::Stay:
                    c->OnTriggerStay(other);
                    break;
                case EventKind::End:
                    c->OnTriggerExit(other);
                    break;
                }
            }
            continue;
        }
        const ContactReport& report = reports_[size_t(event.report)];
        Collision collision;
        collision.collider = Ref<Collider>(&other);
        if (RigidBody* body = other.attached_ ? other.attached_->rigidBody : nullptr)
            collision.rigidbody = Ref<RigidBody>(body);
        collision.sceneObject = Ref<SceneObject>(&other.sceneObject());
        collision.thisCollider = Ref<Collider>(&self);
        const float sign = side == 0 ? -1.0f : 1.0f; // the report points from a to b
        collision.relativeVelocity = report.relativeVelocity * -sign;
        collision.impulse = report.impulse * sign;
        collision.contactCount = report.pointCount;
        for (int k = 0; k < report.pointCount; ++k) {
            ContactPoint point = report.points[size_t(k)];
            point.normal = point.normal * sign;
            collision.contacts[size_t(k)] = point;
        }
        for (Component* c : receivers_) {
            if (!c->IsAlive() || !c->isActiveAndEnabled() || !other.IsAlive()) continue;
            switch (event.kind) {
            case EventKind::Begin:
                c->OnContactBegin(collision);
                break;
            case EventKind::Stay:
                c->OnContactStay(collision);
                break;
            case EventKind::End:
                c->OnContactEnd(collision);
                break;
            }
        }
    }
}

void PhysicsWorld::VisitColliderOutlines(const std::function<void(const ColliderOutline&)>& visit) const {
    for (const b2Body* body = world_->GetBodyList(); body; body = body->GetNext()) {
        const b2Transform& xf = body->GetTransform();
        for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            ColliderOutline outline;
            outline.trigger = f->IsSensor();
            outline.dynamic = body->GetType() == b2_dynamicBody;
            outline.awake = body->IsAwake();
            const b2Shape* shape = f->GetShape();
            if (shape->GetType() == b2Shape::e_circle) {
                const auto* circle = static_cast<const b2CircleShape*>(shape);
                const b2Vec2 c = b2Mul(xf, circle->m_p);
                outline.center = {c.x, c.y};
                outline.radius = circle->m_radius;
            } else if (shape->GetType() == b2Shape::e_polygon) {
                const auto* polygon = static_cast<const b2PolygonShape*>(shape);
                for (int i = 0; i < polygon->m_count; ++i) {
                    const b2Vec2 v = b2Mul(xf, polygon->m_vertices[i]);
                    outline.corners.push_back({v.x, v.y});
                }
            } else {
                continue;
            }
            visit(outline);
        }
    }
}

} // namespace eng
