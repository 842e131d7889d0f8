// The game's start and resident memory, measured from outside as a player's shell sees them: each
// iteration starts a bare `flipfall --help`, then a headless Parkour_0 up to its first frame, then a
// headless Parkour_0 of 600 frames (ten seconds of play), and reads each process's wall time and its
// peak resident set (VmHWM, from wait4). Counters: the times in ms, their ratio (the level's start
// against the bare process), and the peak resident sets in MiB.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Finished {
    double seconds = 0.0; // wall time from the start to the exit
    double peakMiB = 0.0; // the process's peak resident set
    bool ok = false;
};

/// Starts the game with `args`, its output dropped, and waits for it.
Finished Run(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(FLIPFALL_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    Finished done;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, FLIPFALL_BINARY, &files, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            done.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            done.peakMiB = double(usage.ru_maxrss) / 1024.0; // KiB
            done.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    posix_spawn_file_actions_destroy(&files);
    return done;
}

void BM_StartAndPeakMemory(benchmark::State& state) {
    char folder[] = "/tmp/flipfall-start-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no data folder");
        return;
    }
    const std::vector<std::string> help{"--help"};
    const std::vector<std::string> first{"--headless", "--scene", "Parkour_0", "--frames", "1", "--data-dir", folder};
    const std::vector<std::string> level{"--headless", "--scene", "Parkour_0", "--frames", "600", "--data-dir", folder};
    double helpTime = 0, firstTime = 0, helpPeak = 0, firstPeak = 0, levelPeak = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const Finished h = Run(help), f = Run(first), l = Run(level);
        if (!h.ok || !f.ok || !l.ok) {
            state.SkipWithError("the game did not run");
            break;
        }
        state.SetIterationTime(f.seconds);
        helpTime += h.seconds;
        firstTime += f.seconds;
        helpPeak = std::max(helpPeak, h.peakMiB);
        firstPeak = std::max(firstPeak, f.peakMiB);
        levelPeak = std::max(levelPeak, l.peakMiB);
        ++n;
    }
    std::filesystem::remove_all(folder);
    if (n == 0) return;
    state.counters["help_ms"] = helpTime / double(n) * 1000.0;
    state.counters["first_frame_ms"] = firstTime / double(n) * 1000.0;
    state.counters["start_ratio"] = firstTime / helpTime;
    state.counters["help_peak_MiB"] = helpPeak;
    state.counters["first_frame_peak_MiB"] = firstPeak;
    state.counters["level_peak_MiB"] = levelPeak;
}

} // namespace

BENCHMARK(BM_StartAndPeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
