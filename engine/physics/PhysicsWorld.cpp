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
    IdOf(c);
    if (std::find(pendingColliders_.begin(), pendingColliders_.end(), &c) == pendingColliders_.end())
        pendingColliders_.push_back(&c);
}

void PhysicsWorld::RemoveCollider(Collider& c) {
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
}

float PhysicsWorld::SideInertia(b2Body& start, const b2Joint& cut, const b2Body& farSide, Vec2 pivot,
                                bool linear) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    ++walkStamp_;
    walk_.clear();
    walk_.push_back(&start);
    float sum = 0.0f;
    while (!walk_.empty()) {
        b2Body* body = walk_.back();
        walk_.pop_back();
        if (body->GetType() != b2_dynamicBody) return inf;
        const float m = body->GetMass();
        if (linear) {
            sum += m;
        } else {
            const b2Vec2 lc = body->GetLocalCenter();
            const b2Vec2 r = body->GetWorldCenter() - ToB2(pivot);
            sum += body->GetInertia() - m * b2Dot(lc, lc) + m * b2Dot(r, r);
        }
        for (b2JointEdge* e = body->GetJointList(); e; e = e->next) {
            if (e->joint == &cut) continue;
            b2Body* other = e->other;
            if (other == &farSide) return -1.0f; // a loop: both sides are one piece
            auto* record = reinterpret_cast<PhysicsBody*>(other->GetUserData().pointer);
            if (!record) return inf; // the world's own ground
            if (record->visit == walkStamp_) continue;
            record->visit = walkStamp_;
            walk_.push_back(other);
        }
        if (auto* record = reinterpret_cast<PhysicsBody*>(body->GetUserData().pointer))
            record->visit = walkStamp_;
    }
    return sum;
}

float PhysicsWorld::DriveInertia(b2Joint& joint, bool linear) {
    b2Body& a = *joint.GetBodyA();
    b2Body& b = *joint.GetBodyB();
    const Vec2 pivot = FromB2(joint.GetAnchorB());
    float ia = SideInertia(a, joint, b, pivot, linear);
    float ib = ia < 0.0f ? -1.0f : SideInertia(b, joint, a, pivot, linear);
    if (ia < 0.0f || ib < 0.0f) {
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
    if (full) {
        for (auto& record : bodies_) {
            const int depth = DepthOf(*record->object);
            if (depth != record->depth) {
                record->depth = depth;
                orderDirty_ = true;
            }
            if (record->rigidBody) ApplySettings(*record->rigidBody);
        }
    }
    PushMovedTransforms();
    for (size_t i = 0; i < pendingBodies_.size(); ++i) {
        RigidBody* rb = pendingBodies_[i];
        if (!rb->body_ && rb->IsAlive() && rb->isActiveAndEnabled()) CreateBody(*rb);
    }
    pendingBodies_.clear();
    if (full) CheckColliders();
    for (size_t i = 0; i < pendingColliders_.size(); ++i) {
        Collider* c = pendingColliders_[i];
        if (c->attached_ || !c->IsAlive() || !c->isActiveAndEnabled()) continue;
        if (PhysicsBody* owner = OwnerFor(*c)) Attach(*c, *owner);
    }
    pendingColliders_.clear();
    for (auto& record : bodies_)
        if (record->massDirty) ApplyMass(*record);
    for (size_t i = 0; i < joints_.size(); ++i) {
        Joint* j = joints_[i];
        if (j->joint_ && j->NeedsRebuild()) j->DestroyJoint();
        if (!j->joint_) j->TryCreate();
    }
    if (orderDirty_) RefreshOrder();
    flushing_ = false;
}

bool PhysicsWorld::TeleportIfMoved(PhysicsBody& record) {
    const Transform& t = record.object->transform();
    const Vec3 p = t.position();
    const float angle = t.angle();
    record.shownZ = p.z;
    if (p.x == record.shownPosition.x && p.y == record.shownPosition.y && angle == record.shownAngle) return false;
    // Moved by code since the world last wrote or read it: the body follows.
    record.body->SetTransform({p.x, p.y}, angle * kDeg2Rad);
    if (record.body->GetType() == b2_dynamicBody) record.body->SetAwake(true);
    record.shownPosition = p.xy();
    record.shownAngle = angle;
    if (RigidBody* rb = record.rigidBody) {
        rb->previousPose_ = rb->currentPose_ = Pose{p.xy(), angle};
        rb->showsInterpolated_ = false;
    }
    return true;
}

void PhysicsWorld::PushMovedTransforms() {
    movedScratch_.clear();
    for (auto& record : bodies_)
        if (TeleportIfMoved(*record)) movedScratch_.push_back(record->body);
    // A body's angle is continuous while it turns, but a placement from a transform gives the angle
    // within one turn. Two jointed bodies placed that way can come out a whole turn apart, which the
    // joint would read as a limb twisted round once and tear back. Each joint of a placed body gets
    // its reference moved by whole turns so that the relative angle is the one within half a turn.
    for (b2Body* body : movedScratch_)
        for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next)
            physics::WrapReferenceAngle(*edge->joint);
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
    for (size_t i = 0; i < bodies_.size(); ++i) {
        PhysicsBody& parent = *bodies_[i];
        parent.hasBodyDescendants = false;
        if (!parent.rigidBody) continue;
        for (size_t j = i + 1; j < bodies_.size() && !parent.hasBodyDescendants; ++j)
            if (bodies_[j]->depth > parent.depth &&
                bodies_[j]->object->transform().IsChildOf(parent.object->transform()))
                parent.hasBodyDescendants = true;
    }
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
    def.linearDamping = std::max(0.0f, rb.drag);
    def.angularDamping = std::max(0.0f, rb.angularDrag);
    def.gravityScale = rb.useGravity ? 1.0f : 0.0f;
    def.fixedRotation = rb.freezeRotation;
    def.bullet = rb.continuousCollision;

    auto record = std::make_unique<PhysicsBody>();
    record->object = &rb.sceneObject();
    record->rigidBody = &rb;
    record->depth = DepthOf(rb.sceneObject());
    record->shownPosition = p.xy();
    record->shownAngle = angle;
    record->shownZ = p.z;
    record->body = world_->CreateBody(&def);
    record->body->GetUserData().pointer = reinterpret_cast<uintptr_t>(record.get());
    PhysicsBody* raw = record.get();
    InsertSorted(std::move(record));

    rb.body_ = raw;
    rb.applied_ = {rb.mass,           rb.useAutoMass,      rb.drag,
                   rb.angularDrag,    rb.useGravity,       rb.isKinematic,
                   rb.freezeRotation, rb.detectCollisions, rb.continuousCollision};
    rb.previousPose_ = rb.currentPose_ = Pose{p.xy(), angle};
    rb.showsInterpolated_ = false;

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
    if (rb)
        rb->body_ = nullptr;
    else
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
    key.insert(key.end(), {c.offset.x, c.offset.y, c.isTrigger ? 1.0f : 0.0f, c.density});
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
        def.density = c.isTrigger ? 0.0f : std::max(0.0f, c.density) * piece.densityScale;
        def.friction = std::max(0.0f, c.friction);
        def.restitution = std::clamp(c.bounciness, 0.0f, 1.0f);
        def.isSensor = c.isTrigger;
        def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
        c.fixtures_.push_back(owner.body->CreateFixture(&def));
    }
    ShapeKeyOf(c, owner, c.builtKey_);
    owner.massDirty = true;
}

void PhysicsWorld::CheckColliders() {
    colliderScratch_.clear();
    for (Collider* c : colliders_) {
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
                f->SetFriction(std::max(0.0f, c->friction));
                f->SetRestitution(std::clamp(c->bounciness, 0.0f, 1.0f));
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
        md.mass = std::max(kLightestMass, rb->mass);
        md.center.SetZero();
        centralInertia = md.mass * kShapelessInertiaPerKg;
    } else if (!rb->useAutoMass) {
        const float target = std::max(kLightestMass, rb->mass);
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
    for (Joint* j : joints_)
        if (j->joint_) j->BeforeStep(dt);
    impulses_.clear();
    world_->Step(dt, velocityIterations, positionIterations);
    invDt_ = 1.0f / dt;
    FinishBodies(dt);
    CollectJointBreaks(dt);
    CollectContacts();
}

void PhysicsWorld::PrepareBodies(float dt) {
    for (auto& record : bodies_) {
        RigidBody* rb = record->rigidBody;
        if (!rb) continue;
        b2Body* body = record->body;
        if (body->GetType() == b2_dynamicBody) {
            const float m = body->GetMass();
            const b2Vec2 lc = body->GetLocalCenter();
            const float inertia = body->GetInertia() - m * b2Dot(lc, lc);
            const Vec2 dv = rb->velocityChange_ + (m > 0.0f ? rb->impulse_ / m : Vec2{});
            const float dw =
                rb->angularVelocityChange_ + (inertia > 0.0f ? rb->angularImpulse_ / inertia : 0.0f);
            if (dv != Vec2{}) body->SetLinearVelocity(body->GetLinearVelocity() + ToB2(dv));
            if (dw != 0.0f) body->SetAngularVelocity(body->GetAngularVelocity() + dw);
            const Vec2 force = rb->force_ + rb->acceleration_ * m;
            const float torque = rb->torque_ + rb->angularAcceleration_ * inertia;
            if (force != Vec2{}) body->ApplyForceToCenter(ToB2(force), true);
            // The step's torque turns into spin here rather than inside the solver, so that the spin
            // limit below caps it before the joints share it out: a torque far beyond what a light
            // body's joints can pass on would otherwise pull its neighbours off their anchors.
            if (torque != 0.0f && inertia > 0.0f) {
                body->SetAngularVelocity(body->GetAngularVelocity() + dt * torque / inertia);
                body->SetAwake(true);
            }
            if (rb->hasMovePosition_ || rb->hasMoveRotation_) {
                const b2Vec2 p = rb->hasMovePosition_ ? ToB2(rb->movePosition_) : body->GetPosition();
                const float a = rb->hasMoveRotation_ ? rb->moveRotation_ * kDeg2Rad : body->GetAngle();
                body->SetTransform(p, a);
                body->SetAwake(true);
            }
            const float maxW = std::max(0.0f, rb->maxAngularVelocity) * kDeg2Rad;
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
        rb->force_ = rb->acceleration_ = rb->impulse_ = rb->velocityChange_ = {};
        rb->torque_ = rb->angularAcceleration_ = rb->angularImpulse_ = rb->angularVelocityChange_ = 0.0f;
        rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
        record->preVelocity = FromB2(body->GetLinearVelocity());
        record->preAngularVelocity = body->GetAngularVelocity();
        record->preCenter = FromB2(body->GetWorldCenter());
    }
}

void PhysicsWorld::FinishBodies(float dt) {
    (void)dt;
    for (size_t i = 0; i < bodies_.size(); ++i) {
        PhysicsBody& record = *bodies_[i];
        RigidBody* rb = record.rigidBody;
        if (!rb) continue;
        b2Body* body = record.body;
        if (body->GetType() == b2_dynamicBody) {
            const float maxW = std::max(0.0f, rb->maxAngularVelocity) * kDeg2Rad;
            if (std::abs(body->GetAngularVelocity()) > maxW)
                body->SetAngularVelocity(std::copysign(maxW, body->GetAngularVelocity()));
        } else if (rb->moving_) {
            rb->moving_ = false;
            body->SetLinearVelocity({0.0f, 0.0f});
            body->SetAngularVelocity(0.0f);
        }
        rb->previousPose_ = rb->currentPose_;
        rb->currentPose_ = Pose{FromB2(body->GetPosition()), body->GetAngle() * kRad2Deg};
        const bool moved = rb->currentPose_.position != rb->previousPose_.position ||
                           rb->currentPose_.angle != rb->previousPose_.angle;
        if (moved || rb->showsInterpolated_ || record.forceWrite) {
            WritePose(record, rb->currentPose_);
            rb->showsInterpolated_ = false;
            MarkDescendants(i);
        }
        record.forceWrite = false;
    }
}

void PhysicsWorld::WritePose(PhysicsBody& record, Pose pose) {
    Transform& t = record.object->transform();
    t.SetPosition(Vec3{pose.position, record.shownZ});
    t.SetRotation(Rotation{pose.angle});
    const Vec3 shown = t.position();
    record.shownPosition = shown.xy();
    record.shownAngle = t.angle();
    record.shownZ = shown.z;
}

void PhysicsWorld::ShowInterpolated(bool stepsOwed, float alpha) {
    bool any = false;
    for (const auto& record : bodies_)
        if (const RigidBody* rb = record->rigidBody)
            any = any || rb->interpolation == RigidBodyInterpolation::Interpolate || rb->showsInterpolated_;
    if (!any) return;
    PushMovedTransforms();
    for (size_t i = 0; i < bodies_.size(); ++i) {
        PhysicsBody& record = *bodies_[i];
        RigidBody* rb = record.rigidBody;
        if (!rb) continue;
        const bool interpolate = rb->interpolation == RigidBodyInterpolation::Interpolate && !stepsOwed;
        if (interpolate) {
            WritePose(record, rb->InterpolatedPose(alpha));
            rb->showsInterpolated_ = true;
            MarkDescendants(i);
        } else if (rb->showsInterpolated_ || record.forceWrite) {
            WritePose(record, rb->currentPose_);
            rb->showsInterpolated_ = false;
            MarkDescendants(i);
        }
        record.forceWrite = false;
    }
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
    for (Joint* j : joints_) {
        if (!j->joint_ || (std::isinf(j->breakForce) && std::isinf(j->breakTorque))) continue;
        const float force = j->joint_->GetReactionForce(invDt).Length();
        const float torque = std::abs(j->joint_->GetReactionTorque(invDt));
        if (force > j->breakForce)
            breaks_.push_back({Ref<Joint>(j), force});
        else if (torque > j->breakTorque)
            breaks_.push_back({Ref<Joint>(j), torque});
    }
}

void PhysicsWorld::DeliverJointBreaks() {
    for (size_t i = 0; i < breaks_.size(); ++i) {
        Joint* j = breaks_[i].joint.Get();
        if (!j) continue;
        receivers_.clear();
        for (const auto& c : j->sceneObject().components())
            receivers_.push_back(c.get());
        for (Component* c : receivers_)
            if (c->IsAlive() && c->isActiveAndEnabled()) c->OnJointBreak(breaks_[i].amount);
        if (breaks_[i].joint) engine_.Destroy(*j);
    }
    breaks_.clear();
}

void PhysicsWorld::CollectContacts() {
    std::sort(impulses_.begin(), impulses_.end(),
              [](const ImpulseRecord& a, const ImpulseRecord& b) { return a.contact < b.contact; });
    auto impulseOf = [&](const b2Contact* contact) {
        float sum = 0.0f;
        auto it = std::lower_bound(impulses_.begin(), impulses_.end(), contact,
                                   [](const ImpulseRecord& r, const b2Contact* c) { return r.contact < c; });
        for (; it != impulses_.end() && it->contact == contact; ++it)
            sum += it->normalImpulse;
        return sum;
    };

    scratchPairs_.clear();
    for (b2Contact* contact = world_->GetContactList(); contact; contact = contact->GetNext()) {
        if (!contact->IsTouching()) continue;
        Collider* ca = ColliderOf(contact->GetFixtureA());
        Collider* cb = ColliderOf(contact->GetFixtureB());
        const bool flip = ca->id_ > cb->id_;
        ContactPair& p = scratchPairs_.emplace_back();
        p.key = PairKey(ca->id_, cb->id_);
        p.a = Ref<Collider>(flip ? cb : ca);
        p.b = Ref<Collider>(flip ? ca : cb);
        p.trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
        if (p.trigger) continue;
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        const Vec2 normal = flip ? -FromB2(wm.normal) : FromB2(wm.normal);
        p.normal = normal;
        const int count = contact->GetManifold()->pointCount;
        for (int i = 0; i < count && p.pointCount < Collision::kMaxContacts; ++i)
            p.points[size_t(p.pointCount++)] = {FromB2(wm.points[i]), normal, wm.separations[i]};
        p.impulse = normal * impulseOf(contact);
    }
    std::sort(scratchPairs_.begin(), scratchPairs_.end(),
              [](const ContactPair& a, const ContactPair& b) { return a.key < b.key; });

    // A compound collider (a capsule is three fixtures) makes one report per pair of colliders.
    size_t out = 0;
    for (size_t i = 0; i < scratchPairs_.size();) {
        size_t j = i + 1;
        ContactPair& base = scratchPairs_[i];
        for (; j < scratchPairs_.size() && scratchPairs_[j].key == base.key; ++j) {
            const ContactPair& more = scratchPairs_[j];
            base.trigger = base.trigger || more.trigger;
            base.impulse += more.impulse;
            for (int k = 0; k < more.pointCount && base.pointCount < Collision::kMaxContacts; ++k)
                base.points[size_t(base.pointCount++)] = more.points[size_t(k)];
        }
        const PhysicsBody* ra = base.a->attached_;
        const PhysicsBody* rb = base.b->attached_;
        Vec2 at;
        if (base.pointCount > 0) {
            for (int k = 0; k < base.pointCount; ++k)
                at += base.points[size_t(k)].point;
            at = at / float(base.pointCount);
        } else {
            at = (ra->preCenter + rb->preCenter) * 0.5f;
        }
        auto velocityAt = [&](const PhysicsBody* r) {
            if (!r->rigidBody) return Vec2{};
            return r->preVelocity + AngularCross(r->preAngularVelocity, at - r->preCenter);
        };
        base.relativeVelocity = velocityAt(rb) - velocityAt(ra);
        if (out != i) scratchPairs_[out] = std::move(base);
        ++out;
        i = j;
    }
    scratchPairs_.resize(out, ContactPair{});

    events_.clear();
    ended_.clear();
    size_t i = 0, j = 0;
    while (i < pairs_.size() || j < scratchPairs_.size()) {
        if (j == scratchPairs_.size() || (i < pairs_.size() && pairs_[i].key < scratchPairs_[j].key)) {
            events_.push_back({EventKind::End, true, uint32_t(ended_.size())});
            ended_.push_back(std::move(pairs_[i++]));
        } else if (i == pairs_.size() || scratchPairs_[j].key < pairs_[i].key) {
            events_.push_back({EventKind::Begin, false, uint32_t(j++)});
        } else {
            if (pairs_[i].trigger == scratchPairs_[j].trigger) {
                events_.push_back({EventKind::Stay, false, uint32_t(j)});
            } else {
                events_.push_back({EventKind::End, true, uint32_t(ended_.size())});
                ended_.push_back(std::move(pairs_[i]));
                events_.push_back({EventKind::Begin, false, uint32_t(j)});
            }
            ++i;
            ++j;
        }
    }
    pairs_.swap(scratchPairs_);
}

void PhysicsWorld::DeliverContacts() {
    for (const ContactEvent& e : events_)
        Deliver(e.ended ? ended_[e.index] : pairs_[e.index], e.kind);
    events_.clear();
    ended_.clear();
}

void PhysicsWorld::Deliver(const ContactPair& pair, EventKind kind) {
    if (!pair.a || !pair.b) return;
    // A collider switched off or deactivated leaves without a report, like one destroyed.
    if (kind == EventKind::End && (!pair.a->isActiveAndEnabled() || !pair.b->isActiveAndEnabled())) return;
    for (int side = 0; side < 2; ++side) {
        if (!pair.a || !pair.b) return; // a handler destroyed one of them
        Collider& self = side == 0 ? *pair.a : *pair.b;
        Collider& other = side == 0 ? *pair.b : *pair.a;
        receivers_.clear();
        for (const auto& c : self.sceneObject().components())
            receivers_.push_back(c.get());
        if (const RigidBody* body = self.attached_ ? self.attached_->rigidBody : nullptr;
            body && &body->sceneObject() != &self.sceneObject())
            for (const auto& c : body->sceneObject().components())
                receivers_.push_back(c.get());

        if (pair.trigger) {
            for (Component* c : receivers_) {
                if (!c->IsAlive() || !c->isActiveAndEnabled() || !other.IsAlive()) continue;
                switch (kind) {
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
        Collision collision;
        collision.collider = Ref<Collider>(&other);
        if (RigidBody* body = other.attached_ ? other.attached_->rigidBody : nullptr)
            collision.rigidbody = Ref<RigidBody>(body);
        collision.sceneObject = Ref<SceneObject>(&other.sceneObject());
        collision.thisCollider = Ref<Collider>(&self);
        const float sign = side == 0 ? -1.0f : 1.0f; // pair data points from a to b
        collision.relativeVelocity = pair.relativeVelocity * -sign;
        collision.impulse = pair.impulse * sign;
        collision.contactCount = pair.pointCount;
        for (int k = 0; k < pair.pointCount; ++k) {
            ContactPoint point = pair.points[size_t(k)];
            point.normal = point.normal * sign;
            collision.contacts[size_t(k)] = point;
        }
        for (Component* c : receivers_) {
            if (!c->IsAlive() || !c->isActiveAndEnabled() || !other.IsAlive()) continue;
            switch (kind) {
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
