#pragma once

#include "tools/levelcheck/LevelSearch.h"

#include <cstdint>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

/// What `levelcheck` was asked to do.
struct LevelCheckOptions {
    std::string scene;             // a scene name from assets/Scenes, or a path to a scene file
    std::string out;               // where the winning input file goes
    uint64_t seed = 1;             // of the game runs and of the search's refinement
    int budget = 200;              // runs at most
    double maxSeconds = 30.0;      // s of real time a run may last
    double dt = 1.0 / 60.0;        // s of real time per frame, as in the game's headless runs
    bool verbose = false;          // one line per run
    bool traceRuns = false;        // and a line every half second of each run
    std::ostream* trace = nullptr; // where those lines go (set by CheckLevel)
    bool measure = false;          // search the whole budget (see SearchSettings::measure)
};

/// Parses the arguments after the program name; on a mistake returns nothing and says why in `error`.
std::optional<LevelCheckOptions> ParseLevelCheckArgs(const std::vector<std::string>& args,
                                                     std::string& error);
std::string LevelCheckUsage();

/// Plays one plan of a level headless, in this process, on fresh saved progress, and watches it:
/// the zone's slow motion, the take-off, the figure's approach to the finish, the result. The run ends a
/// second after the result is set, when the figure has come to rest after the take-off, when it has
/// fallen far below the level, or after `maxSeconds`.
RunOutcome PlayLevel(const LevelCheckOptions& options, const RunPlan& plan, const RunAnchors& anchors);

struct LevelCheckResult {
    SearchResult search;
    nlohmann::ordered_json inputFile; // the plan's events (design's input file form)
    int64_t replayFrames = 0;         // frames a replay needs to reach the same result
    double seconds = 0.0;             // s of wall time the search took
};

/// The whole check: search, and the input file of the winning (or best) run.
LevelCheckResult CheckLevel(const LevelCheckOptions& options, std::ostream* log);

/// Writes an input file with one event a line, as such files are written by hand; false when it could
/// not be written.
bool WriteInputFile(const std::string& path, const nlohmann::ordered_json& inputFile);

/// The program: 0 a win was found and written, 1 none was found (or it could not be written),
/// 2 a bad command line.
int LevelCheckMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
