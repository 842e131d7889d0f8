/*
 * Gives physics tests an engine of their own, quick ways to fill it with bodies, and a component
 * that records contacts. Setup fixes the step length and gravity; a test then builds objects,
 * advances time in whole steps and reads the results from the bodies, the world or a recorder. The
 * frame time and the fixed step share one constant, which is what ties the number of frames to the
 * number of steps.
 */
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace eng::testing {

/// Counts and keeps the contact and trigger reports its object receives; optional hooks run inside.
class ContactRecorder : public Component {
    FLIPFALL_COMPONENT(ContactRecorder, Component)
public:
    int begins = 0, stays = 0, ends = 0;
    int enters = 0, staysInTrigger = 0, exits = 0;
    // Reports are stored by value and so can be read after the callback returns, while
    // `triggerOthers` holds bare pointers, good only as long as those colliders live.
    std::vector<Collision> beginReports;
    std::vector<Collision> endReports;
    std::vector<Collider*> triggerOthers;
    std::function<void(const Collision&)> onBegin;
    std::function<void(Collider&)> onEnter;

    void OnContactBegin(const Collision& c) override {
        ++begins;
        beginReports.push_back(c);
        // Runs after the count and the report are stored, so a hook already sees its own contact
        // in them. The check matters because calling an empty std::function throws.
        if (onBegin) onBegin(c);
    }
    void OnContactStay(const Collision&) override { ++stays; }
    void OnContactEnd(const Collision& c) override {
        ++ends;
        endReports.push_back(c);
    }
    void OnTriggerEnter(Collider& other) override {
        ++enters;
        triggerOthers.push_back(&other);
        if (onEnter) onEnter(other);
    }
    void OnTriggerStay(Collider&) override { ++staysInTrigger; }
    void OnTriggerExit(Collider&) override { ++exits; }
};

/// An engine stepping at 50 Hz with one frame per step, standard gravity and a few builders.
class PhysicsTest : public ::testing::Test {
protected:
    static constexpr float kStep = 0.02f; // s

    void SetUp() override {
        Log::Clear();
        // Must match the time passed to RunFrame in Steps, or a frame would no longer mean one
        // step.
        engine.time().SetFixedDeltaTime(kStep);
        world().SetGravity({0.0f, -9.81f});
    }

    PhysicsWorld& world() { return PhysicsWorld::Of(engine); }

    /// Runs frames of one fixed step each.
    void Steps(int count) {
        for (int i = 0; i < count; ++i)
            engine.RunFrame(kStep);
    }

    SceneObject& Object(const std::string& name, Vec2 position, float angle = 0.0f,
                        SceneObject* parent = nullptr) {
        SceneObject& o = engine.CreateObject(name, parent);
        o.transform().SetPosition(Vec3{position});
        o.transform().SetAngle(angle);
        return o;
    }

    /// A static box: its top at `top` when centred on `x`.
    BoxCollider& Ground(float top = 0.0f, float width = 100.0f) {
        // The box is 1 high, so its centre lies half a unit below `top`: with top = 0 it spans y
        // from -1 to 0.
        SceneObject& o = Object("ground", {0.0f, top - 0.5f});
        auto* box = o.AddComponent<BoxCollider>();
        box->size = {width, 1.0f};
        return *box;
    }

    // `size` is the full width and height, so a box of height 1 at y = 3 has its underside at 2.5.
    RigidBody& DynamicBox(const std::string& name, Vec2 position, Vec2 size = {1.0f, 1.0f},
                          float mass = 1.0f) {
        SceneObject& o = Object(name, position);
        auto* rb = o.AddComponent<RigidBody>();
        rb->mass = mass;
        o.AddComponent<BoxCollider>()->size = size;
        return *rb;
    }

    RigidBody& DynamicCircle(const std::string& name, Vec2 position, float radius = 0.5f, float mass = 1.0f) {
        SceneObject& o = Object(name, position);
        auto* rb = o.AddComponent<RigidBody>();
        rb->mass = mass;
        o.AddComponent<CircleCollider>()->radius = radius;
        return *rb;
    }

    // GoogleTest builds a new fixture for each test, so objects don't carry over, and references
    // from the builders end with the test.
    Engine engine;
};

} // namespace eng::testing
