#pragma once

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameEvents.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

/// A game controller alone in a scene of a given name, with a fresh store; scene loads are recorded
/// instead of performed, and every scene exists except those listed in `missing`.
class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Prefs::SetCurrent(&prefs);
        GameEvents::UnregisterAllEvents();
        engine.SetSceneLoader(
            [this](eng::Engine& e, const std::string& name) {
                e.SetActiveSceneName(name);
                loads.push_back(name);
                return true;
            },
            [this](const std::string& name) { return !missing.contains(name); });
    }
    void TearDown() override { eng::Prefs::SetCurrent(nullptr); }

    template <class GC> GC* MakeController(const std::string& scene, int lives = 3) {
        engine.SetActiveSceneName(scene);
        eng::SceneObject& o = engine.CreateObjectUnderConstruction("controller");
        GC* gc = o.AddComponent<GC>();
        gc->maxPlayerLifesCount = lives;
        engine.FinishConstruction(o);
        return gc;
    }

    eng::Prefs prefs;
    eng::Engine engine;
    std::vector<std::string> loads;
    std::set<std::string> missing;
};
