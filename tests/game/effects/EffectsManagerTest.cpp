/*
 * Drives the effects manager through a running engine and checks its loaded tables, the least
 * interval between summons of a type, the pooling of effects and sound players, and the seeded
 * choice of sound names. The usual path is to summon or play something, step scaled time to just
 * before and just after its return is due, and ask the pool for its group at both moments. A
 * second summon must then yield the same object. Intervals and holds count in scaled time, so the
 * frame step sets how closely a test can bracket them.
 */
#include "EffectsFixture.h"
#include "engine/animation/Animator.h"
#include "engine/core/SceneObject.h"
#include "game/core/RoutineManager.h"

#include <map>
#include <set>

namespace {

using EffectsManagerTest = EffectsFixture;

TEST_F(EffectsManagerTest, CreationLoadsSoundsIconsPlayerAndTheEffectTable) {
    EffectsManager& fx = Effects();

    // Every sound the game names is a clip, with a delay base of 0.
    for (const char* name :
         {"background-music", "swoosh", "explosion", "gun-shot", "rifle-shot-2", "bone-crack", "death-splat",
          "SlowmotionIn", "SlowmotionOut", "scream_0", "scream_2", "scream_3", "impact_4", "impact_5",
          "impact_3", "impact_1", kTwoSeconds}) {
        ASSERT_TRUE(fx.sounds.contains(name)) << name;
        EXPECT_EQ(fx.sounds.at(name)->name(), name);
        ASSERT_TRUE(fx.soundsPlayDelays.contains(name)) << name;
        EXPECT_EQ(fx.soundsPlayDelays.at(name), 0.0f) << name;
    }
    // The loop looks up only the names it lists; equal sizes also catch an entry that sits in just
    // one of the two maps.
    EXPECT_EQ(fx.sounds.size(), fx.soundsPlayDelays.size());
    EXPECT_FLOAT_EQ(fx.sounds.at(kTwoSeconds)->length(), 2.0f);

    ASSERT_TRUE(fx.soundPlayerTemplate);
    EXPECT_EQ(fx.soundPlayerTemplate->sceneObject().name(), "SoundInstance");
    for (const char* icon : {"EnemyDeathIcon", "WeaponLoseIcon"}) {
        ASSERT_TRUE(fx.floatingIcons.contains(icon)) << icon;
        EXPECT_NE(fx.floatingIcons.at(icon)->GetComponent<FloatingInGameNotification>(), nullptr) << icon;
    }

    struct Row {
        const eng::TypeInfo* type;
        const char* path;
        float delay;
    };
    // The rows are compared by index, so they have to stand in the order in which the manager
    // fills its list.
    const std::vector<Row> table{
        {&BloodParticle::StaticType(), "Particles/Blood", 0.5f},
        {&DustParticle::StaticType(), "Particles/Dust", 0.1f},
        {&BulletImpactParticle::StaticType(), "Particles/BulletImpactParticle", 0.01f},
        {&ExplosionParticle::StaticType(), "Particles/ExplosionParticle", 0.0f}};
    ASSERT_EQ(fx.particleEffects.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const ParticleEffect& effect = fx.particleEffects[i];
        SCOPED_TRACE(table[i].path);
        EXPECT_EQ(effect.particleType, table[i].type);
        EXPECT_EQ(effect.resourcePath, table[i].path);
        EXPECT_FLOAT_EQ(effect.summonDelay, table[i].delay);
        // The lowest float puts the last summon endlessly far back, so the first summon of a run
        // is not held back by its interval.
        EXPECT_EQ(effect.lastSummonTime, std::numeric_limits<float>::lowest());
        ASSERT_TRUE(effect.templateObject);
        bool carriesIt = false;
        // Type objects are compared by address, so the template has to carry exactly this type; a
        // component of a derived type would not count.
        for (const auto& component : effect.templateObject->components())
            carriesIt = carriesIt || &component->Type() == table[i].type;
        EXPECT_TRUE(carriesIt);
    }
    ExpectNoErrors();
}

/// How many summons of T, `gap` seconds of scaled time apart, actually place an effect.
template <class T> int PlacedOfTwo(EffectsFixture& f, EffectsManager& fx, float gap) {
    int placed = 0;
    // The callback runs before SummonParticle returns, and not at all for a summon that is held
    // back, so the counter can be read right after the second call.
    const std::function<void(T&)> count = [&placed](T&) { ++placed; };
    fx.SummonParticle<T>({1, 2, 0}, eng::Rotation{30}, count);
    // Four equal frames make up the gap, for example 0.12 s as four of 0.03 s. With a gap of 0 no
    // frame runs and both summons fall on the same moment.
    if (gap > 0.0f) f.Run(gap, gap / 4.0f);
    fx.SummonParticle<T>({3, 2, 0}, eng::Rotation{30}, count);
    return placed;
}

TEST_F(EffectsManagerTest, EachEffectTypeKeepsItsOwnLeastInterval) {
    EffectsManager& fx = Effects();
    engine->RunFrame(1.0f / 60.0f);
    struct Case {
        const char* what;
        // A pointer to an instance of the template lets a plain table pick the effect type at run
        // time.
        int (*placed)(EffectsFixture&, EffectsManager&, float);
        float gap;
        int expected;
    };
    const std::vector<Case> cases{
        {"dust within 0.1 s", &PlacedOfTwo<DustParticle>, 0.05f, 1},
        {"dust 0.12 s apart", &PlacedOfTwo<DustParticle>, 0.12f, 2},
        {"blood within 0.5 s", &PlacedOfTwo<BloodParticle>, 0.3f, 1},
        {"blood 0.6 s apart", &PlacedOfTwo<BloodParticle>, 0.6f, 2},
        {"impacts in one frame", &PlacedOfTwo<BulletImpactParticle>, 0.0f, 1},
        {"impacts 0.02 s apart", &PlacedOfTwo<BulletImpactParticle>, 0.02f, 2},
        {"explosions in one frame", &PlacedOfTwo<ExplosionParticle>, 0.0f, 2},
    };
    // The cases share one manager, so the last summon times carry over from one to the next. The
    // two frames below add up to 0.6 s, which is more than the longest interval, blood's 0.5 s;
    // with less, a case could lose its first summon to the case before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine->RunFrame(0.3f); // every earlier summon is past its interval
        engine->RunFrame(0.3f);
        EXPECT_EQ(c.placed(*this, fx, c.gap), c.expected);
    }

    // A summon of one type does not hold back another.
    engine->RunFrame(0.3f);
    int placed = 0;
    fx.SummonParticle<DustParticle>({}, {}, [&](DustParticle&) { ++placed; });
    fx.SummonParticle<BloodParticle>({}, {}, [&](BloodParticle&) { ++placed; });
    fx.SummonParticle<BulletImpactParticle>({}, {});
    // Three effects were summoned, but the impact was given no callback, so the count is 2.
    EXPECT_EQ(placed, 2);
    ExpectNoErrors();
}

// ---------------------------------------------------------------------------------------------
// Pooled effects: placed, given back after their delay, reused.

template <class T> class PooledEffectTest : public EffectsFixture {};

using EffectTypes = ::testing::Types<BloodParticle, DustParticle, BulletImpactParticle, ExplosionParticle>;
// Each TYPED_TEST below runs once for each of the four types, with TypeParam standing for the
// type.
TYPED_TEST_SUITE(PooledEffectTest, EffectTypes);

// Summons one effect and returns it, or null when the interval holds it back. The pointer is set
// inside the callback, which has already run when SummonParticle returns.
template <class T> T* Summon(EffectsManager& fx, eng::Vec3 at, eng::Rotation rotation) {
    T* placed = nullptr;
    fx.SummonParticle<T>(at, rotation, [&placed](T& effect) { placed = &effect; });
    return placed;
}

TYPED_TEST(PooledEffectTest, ReturnsToThePoolAfterItsDelayAndIsReused) {
    // The fixture is a dependent base here, so its members are found only through this->, and a
    // member template called on the engine needs the template keyword.
    EffectsManager& fx = this->Effects();
    this->engine->RunFrame(1.0f / 60.0f);
    TypeParam* first = Summon<TypeParam>(fx, {2, 1, 0}, eng::Rotation{45});
    ASSERT_NE(first, nullptr);
    // The group is the key under which the pool keeps free objects, and it equals the name of the
    // effect's template object.
    const std::string group = first->Group();
    EXPECT_EQ(group, fx.FindEffect(TypeParam::StaticType())->templateObject->name());
    EXPECT_TRUE(first->sceneObject().survivesSceneLoads());
    EXPECT_NEAR(first->transform().position().x, 2.0f, 1e-5f);
    EXPECT_NEAR(first->transform().angle(), 45.0f, 1e-4f);
    const float delay = first->destroyDelay;
    EXPECT_FLOAT_EQ(delay, 5.0f);

    // The return is bracketed: at 4.9 s the effect is still out, at 5.1 s it is back.
    this->Run(delay - 0.1);
    EXPECT_TRUE(first->sceneObject().activeSelf());
    // Contains tells whether a free object is waiting, so it is false while the one object of the
    // group is in use.
    EXPECT_FALSE(this->Pool().Contains(group));
    this->Run(0.2);
    EXPECT_FALSE(first->sceneObject().activeSelf());
    EXPECT_TRUE(this->Pool().Contains(group));

    // The free one is taken again, moved, and given back on its own timer once more.
    TypeParam* second = Summon<TypeParam>(fx, {-4, 3, 0}, eng::Rotation{-90});
    // More than 5 s have passed since the first summon, beyond the interval of any type in the
    // list, so this one goes through and finds the free object.
    EXPECT_EQ(second, first);
    EXPECT_TRUE(first->sceneObject().activeSelf());
    EXPECT_FALSE(this->Pool().Contains(group));
    EXPECT_NEAR(first->transform().position().x, -4.0f, 1e-5f);
    EXPECT_NEAR(first->transform().position().y, 3.0f, 1e-5f);
    EXPECT_NEAR(first->transform().angle(), -90.0f, 1e-4f);
    this->Run(delay + 0.1);
    EXPECT_FALSE(first->sceneObject().activeSelf());
    EXPECT_TRUE(this->Pool().Contains(group));
    // The effect is inactive by now and is still counted, so true takes in inactive objects. A
    // count of 1 shows that the second summon made no new copy and that the template is not among
    // the results.
    EXPECT_EQ(this->engine->template FindComponents<TypeParam>(true).size(), 1u);
    this->ExpectNoErrors();
}

TYPED_TEST(PooledEffectTest, StoppedRoutinesLeaveTheEffectOutOfThePool) {
    EffectsManager& fx = this->Effects();
    this->engine->RunFrame(1.0f / 60.0f);
    TypeParam* first = Summon<TypeParam>(fx, {}, {});
    ASSERT_NE(first, nullptr);
    // The timed return runs as a routine. Once it is stopped nothing hands the effect back, so it
    // is still active after 8 s although its delay is 5 s.
    RoutineManager::instance()->StopAllRoutines();
    this->Run(8.0);
    EXPECT_TRUE(first->sceneObject().activeSelf());
    EXPECT_FALSE(this->Pool().Contains(first->Group()));

    TypeParam* next = Summon<TypeParam>(fx, {}, {});
    ASSERT_NE(next, nullptr);
    // With no free object in the pool the manager has to make a second one, while the first stays
    // where it is.
    EXPECT_NE(next, first);
    EXPECT_EQ(this->engine->template FindComponents<TypeParam>(true).size(), 2u);
}

TYPED_TEST(PooledEffectTest, PlaysAgainEachTimeItIsPlaced) {
    EffectsManager& fx = this->Effects();
    this->engine->RunFrame(1.0f / 60.0f);
    TypeParam* effect = Summon<TypeParam>(fx, {}, {});
    ASSERT_NE(effect, nullptr);
    // This is longer than the 5 s delay, so the effect is free again and the next summon has to
    // return the same object.
    this->Run(6.0);
    ASSERT_EQ(Summon<TypeParam>(fx, {5, 0, 0}, {}), effect);
    this->engine->RunFrame(1.0f / 60.0f);
    // The branch not taken is not instantiated for the type at hand, so each branch may use
    // members that the other types need not have.
    if constexpr (std::is_same_v<TypeParam, ExplosionParticle>) {
        EXPECT_TRUE(effect->isActive);
        ASSERT_TRUE(effect->animator);
        const eng::AnimatorStateInfo state = effect->animator->GetCurrentStateInfo(0);
        EXPECT_TRUE(state.IsName("explode"));
        // A value near 0 shows that the animation began anew; one that had simply run on since the
        // first showing would be further along.
        EXPECT_LT(state.normalizedTime, 0.1);
    } else {
        ASSERT_TRUE(effect->ps);
        EXPECT_GT(effect->originalSize, 0.0f);
        EXPECT_GT(effect->originalSpeed, 0.0f);
        // One frame after being placed the system has to be emitting already. Particles left over
        // from the first showing at the origin would lie about 5 units from the new place and fail
        // the distance check below.
        EXPECT_GT(effect->ps->particleCount(), 0);
        // New particles start where the effect now is.
        for (const eng::Particle& p : effect->ps->particles())
            EXPECT_LT((p.position - eng::Vec2{5, 0}).Length(), 1.0f);
    }
}

TEST_F(EffectsManagerTest, ExplosionHandsItsAnimatorTheFrameRate) {
    EffectsManager& fx = Effects();
    engine->RunFrame(0.02f);
    ExplosionParticle* explosion = Summon<ExplosionParticle>(fx, {}, {});
    ASSERT_NE(explosion, nullptr);
    engine->RunFrame(0.02f);
    // The value is one over the frame's delta: 1 / 0.02 = 50 here and 1 / 0.04 = 25 after the next
    // frame.
    EXPECT_FLOAT_EQ(explosion->animator->GetFloat("speed"), 50.0f);
    engine->RunFrame(0.04f);
    EXPECT_FLOAT_EQ(explosion->animator->GetFloat("speed"), 25.0f);
    // A paused frame has no rate: the last one stays.
    engine->time().SetTimeScale(0.0f);
    engine->RunFrame(0.02f);
    EXPECT_FLOAT_EQ(explosion->animator->GetFloat("speed"), 25.0f);
    // Run waits for scaled time, which stands still at a scale of 0, so the scale has to be back
    // at 1 before the call below.
    engine->time().SetTimeScale(1.0f);

    Run(5.1);
    EXPECT_FALSE(explosion->isActive);
    EXPECT_FALSE(explosion->sceneObject().activeSelf());
    ExpectNoErrors();
}

TEST_F(EffectsManagerTest, PooledEffectsAndPlayersOutliveASceneLoad) {
    // The loader reports success and builds nothing, so whatever is still there after the load has
    // survived it and was not made by the new scene.
    engine->SetSceneLoader([](eng::Engine& e, const std::string& name) {
        e.SetActiveSceneName(name);
        return true;
    });
    EffectsManager& fx = Effects();
    engine->RunFrame(0.05f);
    DustParticle* dust = Summon<DustParticle>(fx, {}, {});
    SoundPlayerInstance* player = fx.PlaySoundOnce("swoosh", {}, 0.0f);
    ASSERT_NE(dust, nullptr);
    ASSERT_NE(player, nullptr);
    // Dust goes back after 5 s, so it is already waiting in the pool when the scene changes. The
    // load has to leave pooled, inactive objects alone as well.
    Run(6.0, 0.05f);
    ASSERT_TRUE(Pool().Contains("Dust"));

    ASSERT_TRUE(engine->LoadSceneNow("Elsewhere"));
    EXPECT_EQ(EffectsManager::instance(), &fx);
    EXPECT_EQ(Summon<DustParticle>(fx, {}, {}), dust);
    EXPECT_EQ(fx.PlaySoundOnce("swoosh", {}, 0.0f), player);
    ExpectNoErrors();
}

// ---------------------------------------------------------------------------------------------
// Sounds

TEST_F(EffectsManagerTest, OneShotHoldsItsPlayerForItsLengthAtPitchPlusHalfASecond) {
    EffectsManager& fx = Effects();
    struct Case {
        float pitch;
        double hold; // s of scaled time
    };
    // The hold is the clip's 2 s divided by the pitch, plus 0.5 s: 2 / 0.5 + 0.5 = 4.5, 2 / 1 +
    // 0.5 = 2.5 and 2 / 2 + 0.5 = 1.5.
    for (const Case c : {Case{0.5f, 4.5}, Case{1.0f, 2.5}, Case{2.0f, 1.5}}) {
        SCOPED_TRACE("pitch " + std::to_string(c.pitch));
        engine->RunFrame(0.05f);
        SoundPlayerInstance* player = fx.PlaySoundOnce(kTwoSeconds, SoundPlaySettings{0.7f, c.pitch}, 0.0f);
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(player->audioSource);
        EXPECT_FALSE(player->audioSource->loop());
        EXPECT_FLOAT_EQ(player->audioSource->volume(), 0.7f);
        EXPECT_FLOAT_EQ(player->audioSource->pitch(), c.pitch);

        // The two runs bracket the hold by one frame on either side; at pitch 1 the checks fall at
        // about 2.45 s and 2.55 s.
        Run(c.hold - 0.05, 0.05f);
        EXPECT_TRUE(player->sceneObject().activeSelf());
        EXPECT_FALSE(Pool().Contains("SoundInstance"));
        Run(0.1, 0.05f);
        EXPECT_FALSE(player->sceneObject().activeSelf());
        EXPECT_TRUE(Pool().Contains("SoundInstance"));

        // The next sound takes the same player back out.
        SoundPlayerInstance* again = fx.PlaySoundOnce("swoosh", {}, 0.0f);
        EXPECT_EQ(again, player);
        // Gives the short sound time to end and free its player. Otherwise the next case would
        // find the pool empty and create a second player, and the count after the loop would not
        // be 1.
        Run(3.0, 0.05f);
    }
    EXPECT_EQ(engine->FindComponents<SoundPlayerInstance>(true).size(), 1u);
    ExpectNoErrors();
}

TEST_F(EffectsManagerTest, TimeDelayHoldsSoundsBackOnlyAtTheStartOfTheRun) {
    EffectsManager& fx = Effects();
    struct Case {
        double at; // s of scaled time
        float timeDelay;
        bool plays;
    };
    // A sound plays once the time since the start of the run is greater than the delay: at 0.08 s
    // a delay of 0.1 refuses it and a delay of 0 lets it through, while at exactly 0 even a delay
    // of 0 refuses. The time is not measured from the last play, since both calls at 0.15 s
    // succeed. The rows must be in rising order of time because the clock cannot go back.
    const std::vector<Case> cases{{0.0, 0.0f, false},  {0.0, 0.1f, false}, {0.05, 0.1f, false},
                                  {0.08, 0.1f, false}, {0.08, 0.0f, true}, {0.15, 0.1f, true},
                                  {0.15, 0.1f, true},  {2.0, 0.1f, true},  {2.0, 1.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("at " + std::to_string(c.at) + " delay " + std::to_string(c.timeDelay));
        // Runs only the time still missing; for a row at the same moment as the one before, that
        // is no frame at all.
        Run(c.at - Now(), 0.01f);
        EXPECT_EQ(fx.PlaySoundOnce("swoosh", {}, c.timeDelay) != nullptr, c.plays);
    }
    // Unknown names do nothing and say nothing.
    const size_t objects = engine->objectCount();
    const size_t lines = eng::Log::Lines().size();
    EXPECT_EQ(fx.PlaySoundOnce("no-such-sound", {}, 0.0f), nullptr);
    EXPECT_EQ(fx.PlaySoundLoop("no-such-sound", {}, 0.0f), nullptr);
    fx.SummonFloatingIcon("NoSuchIcon", nullptr, {}, {}, TargetRelativeOffset::world);
    EXPECT_EQ(engine->objectCount(), objects);
    EXPECT_EQ(eng::Log::Lines().size(), lines);
}

TEST_F(EffectsManagerTest, MusicStartsOnceAndLoopsWithoutGoingBack) {
    EffectsManager& fx = Effects();
    fx.PlayMusic();
    ASSERT_TRUE(fx.musicPlayer);
    SoundPlayerInstance* music = fx.musicPlayer.Get();
    // The second call must keep the running player. A restart or a second player would show as
    // another pointer or as a count of 2.
    fx.PlayMusic();
    EXPECT_EQ(fx.musicPlayer.Get(), music);
    EXPECT_EQ(engine->FindComponents<SoundPlayerInstance>(true).size(), 1u);
    ASSERT_TRUE(music->audioSource);
    EXPECT_TRUE(music->audioSource->loop());
    EXPECT_EQ(music->audioSource->clipName(), "background-music");
    EXPECT_FLOAT_EQ(music->audioSource->volume(), 0.04f);
    EXPECT_FLOAT_EQ(music->audioSource->pitch(), 1.0f);

    // A loop is never handed back by itself, whatever its clip's length.
    Run(30.0, 0.1f);
    EXPECT_TRUE(music->sceneObject().activeSelf());
    EXPECT_FALSE(Pool().Contains("SoundInstance"));
    ExpectNoErrors();
}

TEST_F(EffectsManagerTest, RandomScreamsAndImpactsAreUniformAndFollowTheSeed) {
    EffectsManager& fx = Effects();
    struct Case {
        // A pointer to a const member function lets one loop test both pickers.
        std::string (EffectsManager::*pick)() const;
        std::set<std::string> names;
    };
    const std::vector<Case> cases{
        {&EffectsManager::GetPlayerRandomScreamSoundName, {"scream_0", "scream_2", "scream_3"}},
        {&EffectsManager::GetPlayerRandomImpactSoundName, {"impact_4", "impact_5", "impact_3", "impact_1"}}};
    for (const Case& c : cases) {
        constexpr int kDraws = 1200;
        std::map<std::string, int> seen;
        eng::Random::Global().Seed(99);
        std::vector<std::string> sequence;
        for (int i = 0; i < kDraws; ++i) {
            sequence.push_back((fx.*c.pick)());
            ++seen[sequence.back()];
        }
        ASSERT_EQ(seen.size(), c.names.size());
        // An even share is 1200 / 3 = 400 for screams and 1200 / 4 = 300 for impacts. The 20%
        // margin then allows 80 or 60 draws either way, and the fixed seed makes the counts the
        // same on each run.
        const double expected = double(kDraws) / double(c.names.size());
        for (const auto& [name, count] : seen) {
            EXPECT_TRUE(c.names.contains(name)) << name;
            EXPECT_TRUE(fx.sounds.contains(name)) << name;
            EXPECT_NEAR(count, expected, expected * 0.2) << name;
        }
        // From the same seed the picks must repeat in the same order. This holds only while
        // nothing else draws from the global generator between them, as each extra draw would
        // shift the rest.
        eng::Random::Global().Seed(99);
        for (const std::string& name : sequence)
            EXPECT_EQ((fx.*c.pick)(), name);
    }
}

} // namespace
