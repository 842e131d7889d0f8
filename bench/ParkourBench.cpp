// One frame of a Parkour level with the figure in flight: the physics steps, the figure's following,
// the display, the camera and the offscreen drawing at 1280x720 (what --screenshot uses), or the
// same without drawing. Every 90 frames the level is loaded again and played up to the flight, outside
// the timing.

#include "bench/LevelFlight.h"

namespace {

void ParkourFlight(benchmark::State& state, bool draw) {
    bench_levels::LevelFlight level;
    level.scene = "Parkour_0";
    level.draw = draw;
    level.Time(state);
}

void BM_ParkourFlightFrame(benchmark::State& state) { ParkourFlight(state, true); }
void BM_ParkourFlightFrameNoDrawing(benchmark::State& state) { ParkourFlight(state, false); }

} // namespace

BENCHMARK(BM_ParkourFlightFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParkourFlightFrameNoDrawing)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
