// One frame of a Killer level with the figure in flight and eight armed enemies aiming and firing at
// it: the physics steps, the figures' following, the enemies' aim and shots, the display and the
// camera, without drawing. Every 90 frames the level is loaded again and played up to the flight,
// outside the timing.

#include "bench/LevelFlight.h"
#include "game/combat/StickmanEnemy.h"

namespace {

constexpr int kEnemies = 8;

/// Eight armed enemies along the first Killer level's floor, beyond its own unarmed one.
bool ArmEight(eng::Engine& engine) {
    static constexpr const char* kinds[] = {"Enemies/PistolEnemy", "Enemies/RifleEnemy", "Enemies/ShotgunEnemy"};
    for (int i = 0; i < kEnemies; ++i) {
        const eng::SceneObject* source = eng::Resources::Load(kinds[i % 3]);
        if (!source) return false;
        engine.Instantiate(*source, eng::Vec3{30.0f + 1.6f * float(i), 0.95f, 0.0f}, eng::Rotation{});
    }
    return true;
}

void BM_KillerFlightFrameEightArmedEnemies(benchmark::State& state) {
    bench_levels::LevelFlight level;
    level.scene = "Killer_0";
    level.furnish = ArmEight;
    level.Time(state);
    int armed = 0;
    if (level.engine)
        for (const StickmanEnemy* enemy : level.engine->FindComponents<StickmanEnemy>())
            armed += enemy->weaponType != StickmanEnemyWeaponType::None;
    state.counters["armed"] = armed;
}

} // namespace

BENCHMARK(BM_KillerFlightFrameEightArmedEnemies)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
