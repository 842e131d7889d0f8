// Every level scene there is, played by a random player: touches on the buttons that are there and
// anywhere else, held, dragged and let go, and the keys a desktop player has, for many seeds. No run
// may crash or hang, and none may end in an error other than a clear "not found" for a scene that
// does not exist (a level after the last, a menu not yet made). Under ./test --sanitize it runs with
// AddressSanitizer and UndefinedBehaviorSanitizer.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "app/HeadlessRun.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIRect.h"

namespace {

constexpr int kSeeds = 12;
constexpr int64_t kFrames = 60 * 30; // 30 s of play a seed

/// Every scene named as a level is named, found in the game's data when the test starts.
std::vector<std::string> LevelScenes() {
    static const std::regex level("(Parkour|Killer)_[0-9]+");
    std::vector<std::string> levels;
    for (const std::string& scene : eng::Assets::SceneNames())
        if (std::regex_match(scene, level)) levels.push_back(scene);
    return levels;
}

/// Presses, drags and releases at random, mostly on the buttons on screen, and taps keys.
class RandomPlayer {
public:
    explicit RandomPlayer(uint64_t seed) : random_(seed) {}

    void Act(eng::Engine& engine) {
        eng::Input& input = eng::Input::Of(engine);
        if (held_ && --holdFrames_ <= 0) {
            input.InjectPointerUp(at_);
            held_ = false;
        } else if (held_ && Chance(0.3)) {
            at_ = Clamp({at_.x + Uniform(-60.0f, 60.0f), at_.y + Uniform(-60.0f, 60.0f)});
            input.InjectPointerMove(at_);
        } else if (!held_ && Chance(0.08)) {
            at_ = Target(engine);
            input.InjectPointerDown(at_);
            held_ = true;
            holdFrames_ = std::uniform_int_distribution<int>(1, 90)(random_);
        }
        if (Chance(0.03)) {
            static const char* const keys[] = {"A", "D", "Space", "Escape"};
            const size_t k = std::uniform_int_distribution<size_t>(0, 3)(random_);
            keysDown_[k] = !keysDown_[k];
            if (keysDown_[k]) input.InjectKeyDown(keys[k]);
            else input.InjectKeyUp(keys[k]);
        }
    }

private:
    bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(random_); }
    static eng::Vec2 Clamp(eng::Vec2 p) { return {std::clamp(p.x, 0.0f, 1919.0f), std::clamp(p.y, 0.0f, 1079.0f)}; }

    /// The centre of a button on screen, or anywhere at all.
    eng::Vec2 Target(eng::Engine& engine) {
        std::vector<eng::Vec2> buttons;
        for (eng::Button* button : engine.FindComponents<eng::Button>())
            if (button->sceneObject().activeInHierarchy())
                buttons.push_back(eng::UIRect::PlacementOf(button->sceneObject()).ScreenCenter());
        if (!buttons.empty() && Chance(0.75))
            return Clamp(buttons[std::uniform_int_distribution<size_t>(0, buttons.size() - 1)(random_)]);
        return {Uniform(0.0f, 1919.0f), Uniform(0.0f, 1079.0f)};
    }

    std::mt19937_64 random_;
    bool held_ = false;
    int holdFrames_ = 0;
    eng::Vec2 at_;
    bool keysDown_[4] = {};
};

class LevelSoakTest : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelSoakTest, RandomPlayNeitherCrashesNorEndsInAnUnclearError) {
    const std::vector<std::string> scenes = eng::Assets::SceneNames();
    for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        eng::Log::Clear();
        eng::Prefs prefs; // a new player each time, in memory
        RandomPlayer player(seed);
        HeadlessRun run;
        run.scene = GetParam();
        run.frames = kFrames;
        run.seed = seed;
        run.beforeFrame = [&player](eng::Engine& engine, const InputScript::Player&) { player.Act(engine); };
        const HeadlessOutcome outcome = RunHeadless(std::move(run), prefs);

        // The one way a run may end early: a scene change to a scene the game does not have yet.
        static const std::regex notLoaded("the scene '(.*)' could not be loaded");
        std::smatch match;
        std::string missing;
        if (std::regex_match(outcome.error, match, notLoaded)) missing = match[1].str();
        if (!outcome.error.empty()) {
            ASSERT_FALSE(missing.empty()) << outcome.error;
            EXPECT_EQ(std::count(scenes.begin(), scenes.end(), missing), 0) << outcome.error;
        }
        for (const eng::LogLine& line : eng::Log::Lines()) {
            if (line.level == eng::LogLevel::Error) {
                EXPECT_EQ(line.text, "Scene '" + missing + "' not found") << "an error the run should not meet";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelSoakTest, ::testing::ValuesIn(LevelScenes()),
                         [](const auto& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LevelSoakTest);

} // namespace
