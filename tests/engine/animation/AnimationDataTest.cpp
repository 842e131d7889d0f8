/*
 * Checks animation clips and controllers written as JSON files, from reading them to playing them
 * on an object. The fixture gives a test a resource folder of its own, and the tests then go one
 * of three ways: running engine frames on an animated object, calling the validators, or asking
 * the engine's AnimationLibrary for clips and controllers. Error messages begin with the file's
 * path and name the field, so tests keep the path that Write returns and compare against it. The
 * log is shared state, cleared at the end of SetUp.
 */
#include "engine/animation/AnimationLibrary.h"
#include "engine/animation/Animator.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace eng {
namespace {

namespace fs = std::filesystem;

// The target of float curves in these clips. It has one float field and one string field, so that
// a curve on "spring" is accepted and one on "label" is refused as not a float field.
class AnimDataLimb : public Component {
    FLIPFALL_COMPONENT(AnimDataLimb, Component)
public:
    float spring = 200.0f;
    std::string label;
    // Clips name fields by these strings, so renaming one here breaks the JSON that uses it.
    static void Describe(TypeBuilder<AnimDataLimb>& t) {
        t.Field("spring", &AnimDataLimb::spring).Field("label", &AnimDataLimb::label);
    }
};
FLIPFALL_REGISTER_COMPONENT(AnimDataLimb);

// Stands on the same object as the Animator and keeps the arguments of the "Waved" events that
// reach it, in the order they come.
class AnimDataReceiver : public Component {
    FLIPFALL_COMPONENT(AnimDataReceiver, Component)
public:
    std::vector<std::string> said;
    void Waved(const std::string& s) { said.push_back(s); }
    static void Describe(TypeBuilder<AnimDataReceiver>& t) { t.Operation("Waved", &AnimDataReceiver::Waved); }
};
FLIPFALL_REGISTER_COMPONENT(AnimDataReceiver);

/// Clips and controllers written into a resource folder of their own.
class AnimationDataTest : public ::testing::Test {
protected:
    // The old roots are read before they are replaced, since TearDown has to put them back for
    // tests that run later in this process.
    void SetUp() override {
        saved_ = Assets::Roots();
        // Process id and test name together keep the folders apart when several test processes run
        // at the same time.
        root_ = fs::temp_directory_path() / ("flipfall-anim-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An ofstream does not create folders, so this one must exist before the first Write.
        fs::create_directories(root_ / "Resources" / "Anim");
        // From here on a resource name such as "Anim/ok" means Resources/Anim/ok.json below this
        // root.
        Assets::SetRoots({root_});
        Write(
            "Anim/ok",
            R"({"kind": "clip", "length": 1, "curves": [{"path": "arm", "property": "angle", "keys": [[0, 5]]}]})");
        // Comes last, so that tests which count or list log lines see just what they caused
        // themselves.
        Log::Clear();
    }
    void TearDown() override {
        Assets::SetRoots(saved_);
        fs::remove_all(root_);
    }
    // Writes one resource, replacing an earlier one of the same name, and returns the full path
    // because error messages start with it. The path is given as resources are named, without
    // ".json".
    std::string Write(const std::string& path, const std::string& text) {
        const fs::path file = root_ / "Resources" / (path + ".json");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(file) << text;
        return file.string();
    }

    fs::path root_;
    std::vector<fs::path> saved_;
};

// Plays a controller with a trigger, an exit time, a blend tree and a second layer, all from data,
// on an object that is itself built from JSON.
TEST_F(AnimationDataTest, AnimatorPlaysAControllerFromData) {
    // At 0.25 s the angle is halfway from the key at 10 to the key at 20, which gives the 15
    // expected below.
    Write("Anim/idle", R"({"kind": "clip", "length": 1, "loop": true,
        "curves": [{"path": "arm", "property": "angle", "keys": [[0, 10], [0.5, 20], [1, 10]]}]})");
    // The event sits exactly at the end of the clip, so it is lost if the state is left before its
    // end is dispatched.
    Write("Anim/wave", R"({"kind": "clip", "length": 0.5,
        "curves": [{"path": "arm", "property": "angle", "keys": [[0, -30]]}],
        "events": [{"time": 0.5, "function": "Waved", "argument": "bye"}]})");
    // "wave" is listed first but defaultState names "idle", so the first frame shows that the
    // default wins over list order. "Dir" starts at 0.5, halfway between the blend children at 0
    // and 1.
    Write("Anim/figure", R"({"kind": "animator",
        "parameters": [{"name": "Wave", "type": "Trigger"}, {"name": "Dir", "type": "Float", "default": 0.5}],
        "layers": [
          {"name": "Base", "defaultState": "idle",
           "states": [
             {"name": "wave", "clip": "Anim/wave"},
             {"name": "idle", "clip": "Anim/idle"},
             {"name": "jump", "blendTree": {"parameter": "Dir", "children": [
               {"threshold": 0, "clip": {"length": 1, "curves": [{"path": "arm", "property": "angle", "keys": [[0, 0]]}]}},
               {"threshold": 1, "clip": {"length": 1, "curves": [{"path": "arm", "property": "angle", "keys": [[0, 90]]}]}}]}}],
           "transitions": [
             {"from": "Any State", "to": "wave", "conditions": [{"parameter": "Wave", "mode": "If"}]},
             {"from": "wave", "to": "jump", "exitTime": 1}]},
          {"name": "Stiffness", "states": [{"name": "strong", "clip": {"length": 1,
             "curves": [{"path": "arm", "component": "AnimDataLimb", "field": "spring", "keys": [[0, 900]]}]}}]}]})");
    Engine engine;
    std::vector<std::string> errors;
    SceneObject* figure = BuildObject(engine, Json::parse(R"({"name": "figure",
        "components": [{"type": "Animator", "controller": "Anim/figure"}, {"type": "AnimDataReceiver"}],
        "children": [{"name": "arm", "components": [{"type": "AnimDataLimb"}]}]})"),
                                      "figure.json", errors);
    ASSERT_TRUE(figure) << (errors.empty() ? "" : errors.front());
    auto* animator = figure->GetComponent<Animator>();
    const Transform& arm = *figure->transform().Find("arm");

    engine.RunFrame(0.25f);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("idle"));
    EXPECT_NEAR(arm.localAngle(), 15.0f, 1e-3f);
    // The second layer plays beside the first: its clip sets the spring to 900 in place of the
    // component's 200, while the first layer turns the arm.
    EXPECT_FLOAT_EQ(figure->transform().Find("arm")->sceneObject().GetComponent<AnimDataLimb>()->spring,
                    900.0f);

    // The transition starts from Any State, so it needs no exit time and is taken in the next
    // frame.
    animator->SetTrigger("Wave");
    engine.RunFrame(0.25f);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("wave"));
    EXPECT_NEAR(arm.localAngle(), -30.0f, 1e-4f);
    engine.RunFrame(0.25f);
    engine.RunFrame(0.25f); // the wave ends: its last event fires, then the jump blend plays
    EXPECT_EQ(figure->GetComponent<AnimDataReceiver>()->said, (std::vector<std::string>{"bye"}));
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("jump"));
    // No test code sets "Dir", so its default of 0.5 mixes the angles 0 and 90 to 45.
    EXPECT_NEAR(arm.localAngle(), 45.0f, 1e-4f);

    // A copy plays the same controller on its own.
    SceneObject* copy = engine.Instantiate(*figure);
    engine.RunFrame(0.25f);
    // The copy begins at the default state although the source had already reached "jump";
    // playback belongs to the Animator, not to the controller they have in common.
    EXPECT_TRUE(copy->GetComponent<Animator>()->GetCurrentStateInfo(0).IsName("idle"));
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("jump"));
    // A problem while loading or playing shows up in the log rather than as a failed call, so the
    // log is searched for errors at the end.
    for (const LogLine& line : Log::Lines())
        EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

// Runs a table of faulty clips and controllers through the validators and looks for the message
// with the exact path to the field, for instance curves[0].keys[1] for the second key of the first
// curve.
TEST_F(AnimationDataTest, BrokenClipsAndControllersNameFileAndField) {
    // A valid controller that one case names where a clip belongs, to get the "is not a clip"
    // message.
    Write("Anim/machine",
          R"({"kind": "animator", "layers": [{"states": [{"name": "a", "clip": "Anim/ok"}]}]})");
    // One faulty resource: the validator to use, the text, and a part of the message that must
    // come out.
    struct Broken {
        const char* kind;
        const char* json;
        const char* fragment;
    };
    const std::vector<Broken> cases = {
        {"clip", R"({"kind": "clip", "length": 0})", "field 'length': must be a positive number of seconds"},
        {"clip", R"({"kind": "clip"})", "field 'length': missing"},
        {"clip", R"({"kind": "clip", "lenght": 1, "length": 1})", "field 'lenght': unknown field"},
        {"clip",
         R"({"kind": "clip", "length": 1, "curves": [{"path": "arm", "property": "angle", "keys": [[0, 0], [2, 1]]}]})",
         "field 'curves[0].keys[1]': key time 2 lies outside the clip (0 to 1 s)"},
        {"clip",
         R"({"kind": "clip", "length": 1, "curves": [{"path": "arm", "property": "rotation", "keys": [[0, 0]]}]})",
         "field 'curves[0].property': unknown value \"rotation\""},
        {"clip",
         R"({"kind": "clip", "length": 1, "curves": [{"path": "arm", "component": "Nope", "field": "x", "keys": [[0, 0]]}]})",
         "field 'curves[0].component': unknown component type 'Nope'"},
        {"clip",
         R"({"kind": "clip", "length": 1, "curves": [{"path": "arm", "component": "AnimDataLimb", "field": "label", "keys": [[0, 0]]}]})",
         "field 'curves[0].field': 'label' of AnimDataLimb is not a float field"},
        {"clip",
         R"({"kind": "clip", "length": 1, "curves": [{"path": "arm", "component": "AnimDataLimb", "keys": [[0, 0]]}]})",
         "field 'curves[0].field': missing"},
        {"clip", R"({"kind": "clip", "length": 1, "curves": [
            {"path": "arm", "property": "angle", "keys": [[0, 0]]}, {"path": "arm", "property": "angle", "keys": [[0, 1]]}]})",
         "field 'curves[1]': animates the same value as curves[0]"},
        {"clip", R"({"kind": "clip", "length": 1, "events": [{"time": 3, "function": "Go"}]})",
         "field 'events[0].time': event time 3 lies outside the clip"},
        {"clip", R"({"kind": "clip", "length": 1, "events": [{"time": 0.5}]})",
         "field 'events[0].function': missing"},
        {"animator", R"({"kind": "animator", "layers": [{"states": [{"name": "a", "clip": "Anim/ok"}],
            "transitions": [{"from": "a", "to": "b", "exitTime": 1}]}]})",
         "field 'layers[0].transitions[0].to': unknown state 'b'"},
        {"animator", R"({"kind": "animator", "parameters": [{"name": "f", "type": "Float"}],
            "layers": [{"states": [{"name": "a", "clip": "Anim/ok"}, {"name": "b", "clip": "Anim/ok"}],
            "transitions": [{"from": "a", "to": "b", "conditions": [{"parameter": "f", "mode": "If"}]}]}]})",
         "field 'layers[0].transitions[0].conditions[0].parameter': parameter 'f' is a Float, expected a "
         "Bool or Trigger"},
        {"animator", R"({"kind": "animator", "layers": [{"states": [{"name": "a", "clip": "Anim/ok"}],
            "transitions": [{"from": "a", "to": "a", "conditions": [{"parameter": "g", "mode": "Greatr"}]}]}]})",
         "field 'layers[0].transitions[0].conditions[0].mode': unknown value \"Greatr\""},
        {"animator", R"({"kind": "animator", "layers": [{"states": [{"name": "a", "clip": "Anim/nope"}]}]})",
         "field 'layers[0].states[0].clip': unknown clip 'Anim/nope'"},
        {"animator",
         R"({"kind": "animator", "layers": [{"states": [{"name": "a", "clip": "Anim/machine"}]}]})",
         "field 'layers[0].states[0].clip': 'Anim/machine' is not a clip"},
        {"animator",
         R"({"kind": "animator", "layers": [{"states": [{"name": "a", "clip": {"length": -1}}]}]})",
         "field 'layers[0].states[0].clip.length': must be a positive number of seconds"},
        {"animator", R"({"kind": "animator", "layers": [{"states": [{"name": "a", "clip": "Anim/ok"}],
            "transitions": [{"from": "a", "to": "a"}]}]})",
         "field 'layers[0].transitions[0]': a transition needs an exit time or a condition"},
        {"animator",
         R"({"kind": "animator", "layers": [{"defaultState": "x", "states": [{"name": "a", "clip": "Anim/ok"}]}]})",
         "field 'layers[0].defaultState': unknown state 'x'"},
        {"animator", R"({"kind": "animator", "parameters": [{"name": "d", "type": "Float"}],
            "layers": [{"states": [{"name": "a", "blendTree": {"parameter": "d", "children": [
              {"threshold": 1, "clip": "Anim/ok"}, {"threshold": 0, "clip": "Anim/ok"}]}}]}]})",
         "field 'layers[0].states[0].blendTree.children[1].threshold': thresholds must increase"},
        {"animator", R"({"kind": "animator", "layers": [{"states": [{"name": "a"}]}]})",
         "field 'layers[0].states[0]': state 'a' has no motion"},
        {"animator", R"({"kind": "animator", "parameters": [{"name": "s", "type": "Bool"}],
            "layers": [{"states": [{"name": "a", "clip": "Anim/ok", "speedParameter": "s"}]}]})",
         "field 'layers[0].states[0].speedParameter': parameter 's' is a Bool, expected a Float"},
    };
    for (const Broken& b : cases) {
        // The cases take turns in one file, which is overwritten. The validator gets the parsed
        // text directly, and the path goes along for use in the messages.
        const std::string file = Write("Anim/broken", b.json);
        std::vector<std::string> errors;
        // Validators are found by the same word that the JSON gives as its "kind".
        const auto* validate = Assets::FindDataKind(b.kind);
        ASSERT_TRUE(validate) << b.kind;
        (*validate)(Json::parse(b.json), file, errors);
        // Stops here on an empty list, because the failure text further down reads errors.front().
        ASSERT_FALSE(errors.empty()) << b.json;
        // A case may give more than one error, so the wanted one may stand anywhere in the list,
        // but a single entry must have both the file and the fragment.
        const bool found = std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
            return e.starts_with(file + ": ") && e.find(b.fragment) != std::string::npos;
        });
        EXPECT_TRUE(found) << "wanted \"" << b.fragment << "\", got \"" << errors.front() << "\"";
    }
}

// Checks the pass over all resources: a faulty clip is reported under its own file, and a
// controller that uses it gets a line of its own that points at the clip.
TEST_F(AnimationDataTest, ValidationCoversEveryClipAndController) {
    Write("Anim/machine",
          R"({"kind": "animator", "layers": [{"states": [{"name": "a", "clip": "Anim/ok"}]}]})");
    const std::string badClip = Write("Anim/bad_clip", R"({"kind": "clip", "length": 1, "loop": "yes"})");
    const std::string badMachine =
        Write("Anim/bad_machine",
              R"({"kind": "animator", "layers": [{"states": [{"name": "a", "clip": "Anim/bad_clip"}]}]})");
    // Finds the files by itself in the roots that SetUp installed; nothing here hands it a name.
    const std::vector<std::string> errors = ValidateAllAssets();
    // True if one error both starts with the file and holds the fragment, so a fitting message
    // under the wrong file does not count.
    auto mentions = [&](const std::string& file, const std::string& fragment) {
        return std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
            return e.starts_with(file) && e.find(fragment) != std::string::npos;
        });
    };
    EXPECT_TRUE(mentions(badClip, "field 'loop': expected true or false"));
    EXPECT_TRUE(mentions(badMachine, "field 'layers[0].states[0].clip': clip 'Anim/bad_clip' has errors"));
    // Two and no more: "Anim/ok" and "Anim/machine" add nothing, and the clip's fault is not told
    // a second time in full by the controller.
    EXPECT_EQ(errors.size(), 2u) << errors.front();
}

// A controller that cannot be read must leave the Animator idle without filling the log on each
// frame.
TEST_F(AnimationDataTest, BrokenControllerIsReportedOnceAndPlaysNothing) {
    const std::string file =
        Write("Anim/broken",
              R"({"kind": "animator", "layers": [{"states": [{"name": "a", "clip": "Anim/missing"}]}]})");
    Engine engine;
    SceneObject& o = engine.CreateObject("figure");
    auto* animator = o.AddComponent<Animator>();
    animator->controller = "Anim/broken";
    // Two frames and a Play each give the Animator a chance to load the controller again; the
    // count of 1 below shows that the failure is remembered.
    engine.RunFrame(0.1f);
    engine.RunFrame(0.1f);
    animator->Play("a");
    EXPECT_EQ(Log::Count(file + ": field 'layers[0].states[0].clip': unknown clip 'Anim/missing'"), 1);
    EXPECT_FALSE(animator->controllerData());
    // With no controller there is no current state, and the state info is returned with an empty
    // state instead of failing.
    EXPECT_FALSE(animator->GetCurrentStateInfo(0).state);

    // Changing the name is enough to have the new controller looked up: HasState asks for it
    // without a frame in between.
    animator->controller = "Anim/none";
    EXPECT_FALSE(animator->HasState("a"));
    EXPECT_TRUE(Log::Contains("Animator controller 'Anim/none' not found"));

    // Clips load on their own, too, shared within the engine.
    const auto clip = AnimationLibrary::Of(engine).Clip("Anim/ok");
    ASSERT_TRUE(clip);
    // Equal pointers, not just equal contents: the second request returns the clip that is already
    // loaded.
    EXPECT_EQ(clip, AnimationLibrary::Of(engine).Clip("Anim/ok"));
    EXPECT_EQ(clip->name, "Anim/ok");
}

// A figure's controller names dozens of clips, read side by side: each state still gets its own
// clip, and the problems are told in the controller's order, as if read one after the other.
TEST_F(AnimationDataTest, ManyClipsOfAControllerAreEachTheirStatesAndTellTheirProblemsInOrder) {
    // Enough clips that a mix-up in the order of reading would show in the names and lengths
    // checked below.
    constexpr int kClips = 24;
    std::string states;
    // Clip number i lasts 1 + i seconds, so its length alone tells which file it came from;
    // "Anim/c3" lasts 4 s.
    for (int i = 0; i < kClips; ++i) {
        Write("Anim/c" + std::to_string(i),
              R"({"kind": "clip", "length": )" + std::to_string(1 + i) +
                  R"(, "curves": [{"path": "arm", "property": "angle", "keys": [[0, 5]]}]})");
        // Builds the list shared by both controllers. The comma goes before each entry but the
        // first, so i = 1 adds a comma and then state "s1" with clip "Anim/c1".
        states += (i ? ", " : "") + std::string(R"({"name": "s)") + std::to_string(i) + R"(", "clip": "Anim/c)" +
                  std::to_string(i) + R"("})";
    }
    Write("Anim/many", R"({"kind": "animator", "layers": [{"states": [)" + states + "]}]}");
    const std::string badClip = Write("Anim/bad_clip", R"({"kind": "clip", "length": 1, "loop": "yes"})");
    Write("Anim/machine", R"({"kind": "animator", "layers": [{"states": [{"name": "a", "clip": "Anim/ok"}]}]})");
    // The three faulty states follow the 24 good ones and so have the indexes 24, 25 and 26, in
    // the order missing, wrong kind, broken.
    const std::string broken = Write("Anim/broken", R"({"kind": "animator", "layers": [{"states": [)" + states +
                                                        R"(, {"name": "x", "clip": "Anim/missing"},
        {"name": "y", "clip": "Anim/machine"}, {"name": "z", "clip": "Anim/bad_clip"}]}]})");
    Engine engine;
    // One bad state is enough for the whole controller to be refused, although 24 of its clips are
    // fine.
    EXPECT_FALSE(AnimationLibrary::Of(engine).Controller("Anim/broken"));
    // The texts are copied out because the log is cleared further down.
    std::vector<std::string> lines;
    for (const LogLine& line : Log::Lines()) lines.push_back(line.text);
    const std::string at = broken + ": field 'layers[0].states[";
    // The broken clip tells its own fault first, under its own file, and the controller's three
    // lines follow by state index. The comparison is of whole lines, so an extra or repeated one
    // fails too.
    const std::vector<std::string> expected = {
        badClip + ": field 'loop': expected true or false, got string",
        at + std::to_string(kClips) + "].clip': unknown clip 'Anim/missing'",
        at + std::to_string(kClips + 1) + "].clip': 'Anim/machine' is not a clip (its \"kind\" must be \"clip\")",
        at + std::to_string(kClips + 2) + "].clip': clip 'Anim/bad_clip' has errors",
    };
    EXPECT_EQ(lines, expected);

    // The good clips it read serve the next controller that names them.
    Log::Clear();
    // Names the same 24 clips as the refused controller, without the faulty states.
    const auto many = AnimationLibrary::Of(engine).Controller("Anim/many");
    ASSERT_TRUE(many);
    for (int i = 0; i < kClips; ++i) {
        const AnimatorState& state = many->layers[0].states[size_t(i)];
        ASSERT_TRUE(state.clip) << i;
        EXPECT_EQ(state.clip->name, "Anim/c" + std::to_string(i));
        EXPECT_FLOAT_EQ(state.clip->length, float(1 + i));
    }
    // The text after the macro is evaluated only when the check fails, and then there is a first
    // line to read.
    EXPECT_TRUE(Log::Lines().empty()) << Log::Lines().front().text;
    // The library and the controller's state hold the same clip object, not two copies read from
    // one file.
    EXPECT_EQ(AnimationLibrary::Of(engine).Clip("Anim/c3"), many->layers[0].states[3].clip);
}

} // namespace
} // namespace eng
