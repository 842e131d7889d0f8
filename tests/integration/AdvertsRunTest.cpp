// A Parkour level lost and skipped through the lose screen's "SkipButton", headless and through the
// same taps a player makes: with every advert filled the rewarded video plays, pays and moves on; with
// none filled nothing is skipped and the dialog says so. The report lists the adverts asked for and
// the analytics events sent.

#include <gtest/gtest.h>

#include "app/HeadlessRun.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameData.h"
#include "sdk/ads/MediatorAds.h"

namespace {

/// Into the chasm: a short charge and the steepest jump; the figure dies in the fall, and the finger
/// leaves the screen long before the lose screen comes up.
constexpr const char* kIntoTheChasm = R"({"events": [
  {"at": 0.5, "down": "ui:RunStartButton"},
  {"at": 0.56, "up": "ui:RunStartButton"},
  {"at": 3.0, "down": "ui:JumpRightButton"},
  {"at": 12.0, "up": [100, 100]}
]})";

struct Skip {
    nlohmann::ordered_json report;
    bool dialogSaidSo = false; // the dialog's text told the player why nothing happened
    bool videoShown = false;
};

/// Plays into the chasm, then as a player does: taps SKIP once the lose screen is fully up, and
/// closes the rewarded video `watch` s after it appeared.
Skip LoseAndSkip(const std::string& ads, float watch) {
    const mediator::Settings before = mediator::Settings::Defaults();
    std::string error;
    EXPECT_TRUE(mediator::Settings::Configure(ads, error)) << error;
    eng::Prefs prefs;
    HeadlessRun run;
    run.scene = FLIPFALL_TEST_FIXTURES "/scenes/Parkour_1.json";
    run.frames = 60 * 50;
    run.script = InputScript::Parse(kIntoTheChasm, "chasm", error);
    EXPECT_TRUE(run.script) << error;
    Skip skip;
    bool skipped = false, closed = false;
    double videoAt = -1.0, finishedAt = -1.0;
    std::optional<eng::Vec2> held;
    run.beforeFrame = [&](eng::Engine& engine, const InputScript::Player& player) {
        const double now = engine.time().realtime();
        if (held) { // the second half of a tap
            player.pointerUp(*held);
            held.reset();
            return;
        }
        auto tap = [&](const char* name) {
            if ((held = player.findElement(name))) player.pointerDown(*held);
            return bool(held);
        };
        auto shown = [&](const char* name) {
            for (const eng::Graphic* g : engine.FindComponents<eng::Graphic>())
                if (g->sceneObject().name() == name && g->sceneObject().activeInHierarchy() && g->EffectiveAlpha() > 0.99f)
                    return true;
            return false;
        };
        if (!skipped && shown("SkipButton")) skipped = tap("SkipButton");
        if (skipped && videoAt < 0.0 && shown("AdCloseButton")) videoAt = now;
        if (videoAt >= 0.0 && !closed && now >= videoAt + watch) closed = tap("AdCloseButton");
        if (skipped && finishedAt < 0.0 && (closed || ads.find("fill=0") != std::string::npos)) finishedAt = now;
    };
    run.stop = [&](const eng::Engine& engine) {
        for (const eng::Text* t : engine.FindComponents<eng::Text>())
            skip.dialogSaidSo = skip.dialogSaidSo ||
                                (t->text == GameControllerBase::kNoSkipText && t->EffectiveAlpha() > 0.99f);
        return finishedAt >= 0.0 && engine.time().realtime() > finishedAt + 3.0;
    };
    HeadlessOutcome outcome = RunHeadless(std::move(run), prefs);
    mediator::Settings::Defaults() = before;
    EXPECT_EQ(outcome.status, 0) << outcome.error;
    EXPECT_TRUE(skipped) << "the lose screen never came up\n" << outcome.report.dump(1);
    skip.videoShown = videoAt >= 0.0;
    skip.report = std::move(outcome.report);
    return skip;
}

nlohmann::ordered_json Ad(const char* type, const char* placement, const char* result) {
    return {{"type", type}, {"placement", placement}, {"result", result}};
}

TEST(AdvertsRun, ASkipWithAFilledVideoPaysAndMovesOn) {
    const Skip skip = LoseAndSkip("fill=1,rewarded=2", 2.5f);
    const auto& r = skip.report;
    EXPECT_TRUE(skip.videoShown);
    EXPECT_EQ(r["scene"], "Parkour_2") << "the next level is on";
    EXPECT_EQ(r["prefs"]["parkour_level_1"], 2);
    EXPECT_EQ(r["prefs"]["parkour_level_2"], 1);
    EXPECT_GT(r["money"].get<int>(), GameData::kDefaultMoney);
    EXPECT_FALSE(skip.dialogSaidSo);
    // Asked for: the rewarded skip (tapped as soon as the lose screen is up), the interstitial a
    // second after the lose screen and the scene change's, both held back by their cooldown.
    EXPECT_EQ(r["ads"], nlohmann::ordered_json::array({Ad("Rewarded", "skip-level", "Success"),
                                                      Ad("Interstitial", "default", "cooldown"),
                                                      Ad("Interstitial", "default", "cooldown")}))
        << r.dump(1);
    EXPECT_EQ(r["analytics"], nlohmann::ordered_json::array({{{"event", "levelFinish"}, {"levelName", "Parkour_1"}}}));
}

TEST(AdvertsRun, AVideoClosedEarlySkipsNothing) {
    const Skip skip = LoseAndSkip("fill=1,rewarded=4", 1.0f);
    EXPECT_TRUE(skip.videoShown);
    EXPECT_EQ(skip.report["scene"], "Parkour_1");
    EXPECT_EQ(skip.report["money"], GameData::kDefaultMoney);
    EXPECT_TRUE(skip.dialogSaidSo);
}

TEST(AdvertsRun, ASkipWithoutAVideoDoesNothingAndSaysSo) {
    const Skip skip = LoseAndSkip("fill=0", 0.0f);
    const auto& r = skip.report;
    EXPECT_FALSE(skip.videoShown);
    EXPECT_EQ(r["scene"], "Parkour_1");
    EXPECT_EQ(r["gameResult"], "lose");
    EXPECT_EQ(r["money"], GameData::kDefaultMoney);
    EXPECT_TRUE(skip.dialogSaidSo) << "the player was not told why nothing happened";
    EXPECT_EQ(r["ads"], nlohmann::ordered_json::array({Ad("Rewarded", "skip-level", "AdIsNotReady"),
                                                      Ad("Interstitial", "default", "cooldown")}));
    EXPECT_EQ(r["analytics"], nlohmann::ordered_json::array({{{"event", "Ad_IsNotReady"},
                                                             {"MessageParam", "Ad type 'Rewarded' is not loaded!"}}}));
}

} // namespace
