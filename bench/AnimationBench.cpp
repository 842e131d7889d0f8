// One frame of the figures' animation: ten Animators, each posing fourteen limbs on its base layer
// and animating every limb's spring and damper on a stiffness layer (28 float bindings). The time
// of one iteration is one frame of all ten.

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"

#include <array>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

using namespace eng;

class BenchLimb : public Component {
    FLIPFALL_COMPONENT(BenchLimb, Component)
public:
    float spring = 200.0f; // N·m/rad
    float damper = 0.0f;   // N·m·s/rad
    static void Describe(TypeBuilder<BenchLimb>& t) {
        t.Field("spring", &BenchLimb::spring).Field("damper", &BenchLimb::damper);
    }
};
FLIPFALL_REGISTER_COMPONENT(BenchLimb);

constexpr int kFigures = 10;

/// The fourteen limbs of a figure and where each hangs (-1: the figure's root).
constexpr std::array<std::pair<const char*, int>, 14> kLimbs{{{"spine0", -1},
                                                              {"spine1", 0},
                                                              {"spine2", 1},
                                                              {"head", 2},
                                                              {"rarm1", 2},
                                                              {"rarm2", 4},
                                                              {"larm1", 2},
                                                              {"larm2", 6},
                                                              {"rleg1", 0},
                                                              {"rleg2", 8},
                                                              {"rleg3", 9},
                                                              {"lleg1", 0},
                                                              {"lleg2", 11},
                                                              {"lleg3", 12}}};

std::array<std::string, 14> LimbPaths() {
    std::array<std::string, 14> paths;
    for (size_t i = 0; i < kLimbs.size(); ++i) {
        const int parent = kLimbs[i].second;
        paths[i] = (parent < 0 ? std::string() : paths[size_t(parent)] + "/") + kLimbs[i].first;
    }
    return paths;
}

/// A motion clip: every limb swings through five keys; `run` also walks the figure forward.
std::shared_ptr<AnimationClip> MotionClip(float amplitude, bool run) {
    auto clip = std::make_shared<AnimationClip>();
    clip->length = run ? 0.8f : 1.2f;
    clip->loop = run;
    const auto paths = LimbPaths();
    for (size_t i = 0; i < paths.size(); ++i) {
        Curve c;
        for (int k = 0; k <= 4; ++k)
            c.AddKey(clip->length * float(k) / 4.0f, amplitude * float((k + int(i)) % 3 - 1));
        c.SetTangents(TangentMode::Smooth);
        clip->AddCurve(paths[i], ClipProperty::Angle, std::move(c));
    }
    if (run) clip->AddCurve("", ClipProperty::MotionX, Curve::Linear(0.0f, 0.0f, clip->length, 2.4f));
    return clip;
}

/// A stiffness clip: spring and damper of every limb.
std::shared_ptr<AnimationClip> StiffnessClip(float spring, float damper) {
    auto clip = std::make_shared<AnimationClip>();
    clip->length = 1.0f;
    clip->loop = true;
    for (const std::string& path : LimbPaths()) {
        clip->AddFloatCurve(path, "BenchLimb", "spring", Curve::Linear(0.0f, spring, 1.0f, spring * 1.1f));
        clip->AddFloatCurve(path, "BenchLimb", "damper", Curve::Linear(0.0f, damper, 1.0f, damper * 1.1f));
    }
    return clip;
}

std::shared_ptr<const AnimatorController> FigureController() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "bench";
    c->AddLayer("Base");
    c->AddState(0, "run", MotionClip(35.0f, true));
    c->AddState(0, "stunt", MotionClip(80.0f, false));
    c->AddLayer("Stiffness");
    c->AddState(1, "default_joint", StiffnessClip(400.0f, 5.0f));
    c->AddState(1, "strong_2_joint", StiffnessClip(1500.0f, 30.0f));
    ReadContext ctx;
    c->Link(ctx);
    return c;
}

struct Figures {
    Engine engine;
    std::array<Animator*, kFigures> animators{};

    Figures() {
        const auto controller = FigureController();
        for (int f = 0; f < kFigures; ++f) {
            SceneObject& root = engine.CreateObject("figure" + std::to_string(f));
            std::array<SceneObject*, 14> limbs{};
            for (size_t i = 0; i < kLimbs.size(); ++i) {
                const int parent = kLimbs[i].second;
                limbs[i] = &engine.CreateObject(kLimbs[i].first, parent < 0 ? &root : limbs[size_t(parent)]);
                limbs[i]->transform().SetLocalPosition({0.3f, 0.0f, 0.0f});
                limbs[i]->AddComponent<BenchLimb>();
            }
            animators[size_t(f)] = root.AddComponent<Animator>();
            animators[size_t(f)]->SetController(controller);
            animators[size_t(f)]->Update(0.0f); // binds
        }
    }
};

constexpr float kFrame = 1.0f / 60.0f; // s

/// Every figure running, stiffness steady.
void BM_TenFiguresSteady(benchmark::State& state) {
    Figures figures;
    for (auto _ : state)
        for (Animator* a : figures.animators)
            a->Update(kFrame);
}
BENCHMARK(BM_TenFiguresSteady);

/// Every figure in the middle of a cross-fade on both layers (the most costly frame).
void BM_TenFiguresCrossFading(benchmark::State& state) {
    Figures figures;
    for (Animator* a : figures.animators) {
        a->CrossFadeInFixedTime("stunt", 1e6f, 0);
        a->CrossFadeInFixedTime("strong_2_joint", 1e6f, 1);
        a->Update(kFrame);
    }
    for (auto _ : state)
        for (Animator* a : figures.animators)
            a->Update(kFrame);
}
BENCHMARK(BM_TenFiguresCrossFading);

/// The same through the engine's frame (the Animators' own per-frame routine).
void BM_TenFiguresEngineFrame(benchmark::State& state) {
    Figures figures;
    for (auto _ : state)
        figures.engine.RunFrame(kFrame);
}
BENCHMARK(BM_TenFiguresEngineFrame);

} // namespace

BENCHMARK_MAIN();
