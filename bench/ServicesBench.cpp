// What the services cost: a promotion video decoded and scaled for the window, and a headless run of a
// level with and without its service root (the level checker plays hundreds of such runs).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/HeadlessRun.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/VideoDecoder.h"
#include "tests/support/TestMedia.h"

namespace {

namespace fs = std::filesystem;

/// Frames of a looping 640x360 video decoded and scaled to the window's 960x540 at most, taken as fast
/// as the decoder gives them. The decoding runs on the decoder's own thread, so the time that counts is
/// the wall clock's.
void BM_VideoFrames(benchmark::State& state) {
    const auto video = std::make_shared<const std::string>(testsupport::MakeTestVideo(48, 640, 360, 24));
    eng::VideoDecoder decoder(video, {});
    double t = 0.0;
    for (auto _ : state) {
        std::optional<eng::VideoFrame> frame;
        while (!(frame = decoder.TakeFrame(t, true))) t += 1.0 / 24.0;
        t = frame->time + 1.0 / 24.0;
        benchmark::DoNotOptimize(frame->rgba.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VideoFrames)->UseRealTime()->Unit(benchmark::kMicrosecond);

/// The first Parkour level with its service root, or a copy without it, for two seconds of play:
/// the services start (adverts, analytics, geolocation offline) and the banner loads.
void BM_HeadlessRun(benchmark::State& state) {
    const bool services = state.range(0) != 0;
    std::string scene = "Parkour_0";
    if (!services) {
        std::vector<std::string> errors;
        eng::Json level = *eng::ReadJsonFile(*eng::Assets::FindScene("Parkour_0"), errors);
        eng::Json kept = eng::Json::array();
        for (const eng::Json& o : level["objects"])
            if (o.value("template", "") != "Tavrin/TavrinPlugin") kept.push_back(o);
        level["objects"] = kept;
        scene = (fs::temp_directory_path() / "flipfall-bench-Parkour_0.json").string();
        std::ofstream(scene) << level.dump();
    }
    eng::Prefs prefs;
    for (auto _ : state) {
        eng::Log::Clear();
        HeadlessRun run;
        run.scene = scene;
        run.frames = 120;
        benchmark::DoNotOptimize(RunHeadless(std::move(run), prefs).status);
    }
    state.SetLabel(services ? "with services" : "without services");
}
BENCHMARK(BM_HeadlessRun)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
