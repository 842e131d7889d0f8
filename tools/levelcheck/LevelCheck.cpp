/*
 * Plays a level headless with scripted plans, judges each run and turns the search's chosen plan
 * into an input file. The command line becomes options; CheckLevel then probes how the scene
 * starts and gives the search a callback that plays one plan through PlayLevel. During such a run
 * a RunWatch samples the engine after each frame, and the anchors, progress and result it gathers
 * go back to the search, which times later plans by them. Runs share the process-wide log and
 * event registry, so PlayLevel clears both before a game starts.
 */
#include "tools/levelcheck/LevelCheck.h"

#include "tools/levelcheck/KillerWatch.h"
#include "tools/levelcheck/LevelStats.h"

#include "app/HeadlessRun.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameEvents.h"
#include "game/player/StickmanPlayer.h"
#include "game/stickman/GameLayers.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>

namespace {

// The whole text must be the number: "12x", an empty text, a leading space and an out-of-range
// value all fail, as does "-1" for an unsigned type. After a failure `out` may already have been
// changed, as "12x" stores 12.
template <class T> bool ParseNumber(const std::string& text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

/// The first active object named `name` on `layer`, depth first in hierarchy order.
const eng::SceneObject* FindOnLayer(const eng::Engine& engine, std::string_view name, int layer) {
    // A lambda cannot name itself, so it is passed to itself as `self` to recurse.
    auto search = [&](auto& self, const eng::SceneObject& o) -> const eng::SceneObject* {
        // An inactive object ends the search of its whole branch.
        if (!o.activeInHierarchy()) return nullptr;
        if (o.layer() == layer && o.name() == name) return &o;
        for (const eng::Transform* child : o.transform().children())
            if (const eng::SceneObject* found = self(self, child->sceneObject())) return found;
        return nullptr;
    };
    for (const eng::SceneObject* root : engine.RootObjects())
        if (const eng::SceneObject* found = search(search, *root)) return found;
    return nullptr;
}

/// The lowest placed ground piece, m: a figure far below it has fallen out of the level.
std::optional<double> LowestGround(const eng::Engine& engine) {
    // Stays empty when the level has no ground piece, and then no fall limit is set.
    std::optional<double> lowest;
    auto visit = [&](auto& self, const eng::SceneObject& o) -> void {
        if (o.layer() == GameLayers::ground) {
            // This is the height of the object's position, not of its lower edge, and inactive
            // pieces are not skipped.
            const double y = o.transform().position().y;
            if (!lowest || y < *lowest) lowest = y;
        }
        for (const eng::Transform* child : o.transform().children())
            self(self, child->sceneObject());
    };
    for (const eng::SceneObject* root : engine.RootObjects())
        visit(visit, *root);
    return lowest;
}

constexpr double kSlowmotionSlack = 60.0; // s of real time a run may go on to end its slow motion

/// What the stop callback watches during one run.
struct RunWatch {
    double dt = 1.0 / 60.0;
    double maxSeconds = 30.0;
    double startAt = 0.5; // s: the run start was pressed
    int64_t frame = 0;    // frames played
    // Each moment is set once, at its first occurrence, and later frames leave it alone.
    RunAnchors anchors;
    std::optional<double> resultAt;
    double closest = std::numeric_limits<double>::infinity(); // m to the finish
    double furthestX = -std::numeric_limits<double>::infinity();
    bool hasFinish = false;
    std::optional<double> fallLimit; // m of y
    eng::Vec3 restCheckPosition{};   // of the figure at the last rest check
    // Negative until the first rest check opens a window.
    double restCheckAt = -1.0;       // s
    KillerWatch killer;              // the enemies, in a Killer level

    static constexpr double kAfterResult = 1.0;   // s of real time played after the result is set
    static constexpr double kRestWindow = 1.0;    // s without movement that count as at rest
    static constexpr double kRestDistance = 0.05; // m
    static constexpr double kFallDepth = 10.0;    // m below the lowest ground piece

    /// After each frame; true ends the run.
    bool Step(const eng::Engine& engine) {
        // Counted before the clock is read, so after the 30th frame at 1/60 s `now` is 0.5.
        ++frame;
        // Scene time at which the next frame's inputs play (the input script's clock).
        const double now = frame * dt;
        // The ground is measured once, after the first frame: a lowest piece at y = -3 puts the
        // limit at -13.
        if (frame == 1)
            if (const std::optional<double> lowest = LowestGround(engine)) fallLimit = *lowest - kFallDepth;

        GameControllerBase* gc = GameControllerBase::instance();
        if (gc) {
            // The zone is recognised by its effect, the first drop of the time scale after the
            // start press; a slowdown before the press does not count.
            if (!anchors.zoneAt && now > startAt && engine.time().timeScale() < 0.999f) anchors.zoneAt = now;
            // States are compared by order, so a later state also marks the take-off if gameplay
            // itself was never seen at the end of a frame.
            if (!anchors.takeoffAt && int(gc->GetGameState()) >= int(GameState::gameplay))
                anchors.takeoffAt = now;
            if (!resultAt && gc->GetGameResult() != GameResult::none) resultAt = now;
        }

        const eng::SceneObject* spine = FindOnLayer(engine, "spine0", GameLayers::playerLimbs);
        const eng::SceneObject* finish = engine.FindObject("Finish");
        // Overwritten on each frame, so PlayLevel sees whether the finish existed at the last one.
        hasFinish = finish != nullptr;
        // 30 frames are half a second at the default step of 1/60 s.
        if (trace && frame % 30 == 0) {
            const eng::Vec3 p = spine ? spine->transform().position() : eng::Vec3{};
            char line[160];
            std::snprintf(line, sizeof line,
                          "    %6.2f s real, %6.2f s game, time scale %.2f, %s, figure (%.2f, %.2f)\n", now,
                          engine.time().time(), engine.time().timeScale(),
                          gc ? eng::EnumName(gc->GetGameState()).data() : "no controller", p.x, p.y);
            *trace << line;
        }
        if (spine) {
            const eng::Vec3 p = spine->transform().position();
            furthestX = std::max(furthestX, double(p.x));
            killer.Step(engine, p.xy());
            if (finish) {
                const eng::Vec3 f = finish->transform().position();
                // The nearest approach of the whole run is kept, so a figure that flies past the
                // finish is still credited with how close it came.
                closest = std::min(closest, double(std::hypot(p.x - f.x, p.y - f.y)));
            }
            if (fallLimit && p.y < *fallLimit) return true;
            // At rest after the take-off: nothing more can happen to a figure that lies still.
            if (anchors.takeoffAt && now > *anchors.takeoffAt + 1.5 && engine.time().timeScale() > 0.99f) {
                // The first check only opens a window; the figure is compared once the window is a
                // second old. With a take-off at 2.0 s, the window opens just after 3.5 s and is
                // first judged about a second later.
                if (restCheckAt < 0.0) {
                    restCheckAt = now;
                    restCheckPosition = p;
                } else if (now - restCheckAt >= kRestWindow) {
                    const double moved = std::hypot(p.x - restCheckPosition.x, p.y - restCheckPosition.y);
                    // Once a result is set, lying still no longer ends the run, which then plays
                    // out its second after the result.
                    if (moved < kRestDistance && !resultAt) return true;
                    // The figure moved too far to be at rest, so the next window is measured from
                    // here.
                    restCheckAt = now;
                    restCheckPosition = p;
                }
            }
        }
        if (resultAt && now >= *resultAt + kAfterResult) return true;
        return now >= maxSeconds;
    }

    /// Ends a run only outside slow motion: the last frames of a run are never spent mid-aim, and the
    /// engine is not torn down while a slow motion still waits on its end condition. A slow motion
    /// always ends (the run carries the feet out of the zone), so the wait is short.
    bool StepAndStop(const eng::Engine& engine) {
        // The wish to stop is latched, because the condition behind it may not hold on a later
        // frame. Step is still called while waiting, so the frame count and the measurements cover
        // the extra frames: a run that reaches its 30 s in slow motion plays on until the time
        // scale is back above 0.999.
        if (Step(engine)) stopping = true;
        return stopping && engine.time().timeScale() > 0.999f;
    }
    bool stopping = false;
    std::ostream* trace = nullptr; // a line every half second, when set
};

} // namespace

std::string LevelCheckUsage() {
    return "levelcheck: proves that a level can be won, by playing it headless with a search over the run\n"
           "charge (or, in a level that starts standing, the charge that aims the jump), the take-off aim\n"
           "and jump, and rotation and stunt inputs in the air; in Killer levels that allow it, also when\n"
           "to enter the weapon mode and how to turn the gun.\n"
           "\n"
           "usage: levelcheck SCENE --out FILE [options]\n"
           "  SCENE          a scene name from assets/Scenes (e.g. Parkour_0, Killer_5) or a scene file\n"
           "  --out FILE     where the winning input file is written\n"
           "  --seed N       seed of the runs and of the search (default 1; replay with the same --seed)\n"
           "  --budget N     runs at most (default 200)\n"
           "  --max-seconds S  real seconds a run may last (default 30)\n"
           "  --verbose      one line per run\n"
           "  --trace        and every half second of each run: times, time scale, state, figure\n"
           "  --help         show this text\n"
           "Exit status: 0 a win was found and written, 1 none was found, 2 a bad command line.\n"
           "\n"
           "usage: levelcheck --stats [SCENE...] [--json FILE] [--wins DIR] [--budget N] [--seed N] [--jobs N]\n"
           "                 [--verbose]\n"
           "  plays every level (or the ones named) with the whole budget and prints, per level, the share\n"
           "  of tried plans that win and the plans the first win needed; --json writes the same table,\n"
           "  --wins DIR each level's winning input file as DIR/SCENE.json, --jobs N plays N levels at once,\n"
           "  --verbose lists every level's runs. Under the table, per level, how many of the plans that went\n"
           "  without each control won: a level none of whose plans without the aim won asks for the aim.\n"
           "  Exit status 1 when a level has no win.\n";
}

std::optional<LevelCheckOptions> ParseLevelCheckArgs(const std::vector<std::string>& args,
                                                     std::string& error) {
    // Options start from their defaults and a repeated option overrides the earlier one. "--stats"
    // and "--help" are handled by LevelCheckMain before this is called; here they would be unknown
    // options.
    LevelCheckOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Steps `i` past the value so that the loop does not read it as an argument of its own.
        // The next argument is taken as it stands, even if it begins with '-'.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--out") {
            if (!value(options.out)) return std::nullopt;
        } else if (arg == "--seed") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, options.seed)) {
                error = "--seed takes a whole non-negative number, not '" + v + "'";
                return std::nullopt;
            }
        } else if (arg == "--budget") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, options.budget) || options.budget < 1) {
                error = "--budget takes a number of runs of at least 1, not '" + v + "'";
                return std::nullopt;
            }
        } else if (arg == "--max-seconds") {
            if (!value(v)) return std::nullopt;
            // std::from_chars also reads "inf" and "nan" as numbers; they have to be refused
            // because PlayLevel computes a frame count from this value.
            if (!ParseNumber(v, options.maxSeconds) || !std::isfinite(options.maxSeconds) ||
                options.maxSeconds <= 0) {
                error = "--max-seconds takes seconds above 0, not '" + v + "'";
                return std::nullopt;
            }
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--trace") {
            options.verbose = true;
            options.traceRuns = true;
        } else if (arg.starts_with("-")) {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        } else if (options.scene.empty()) {
            options.scene = arg;
        } else {
            error = "one scene only ('" + options.scene + "' and '" + arg + "')";
            return std::nullopt;
        }
    }
    if (options.scene.empty()) {
        error = "which scene? (e.g. levelcheck Parkour_0 --out win.json)";
        return std::nullopt;
    }
    if (options.out.empty()) {
        error = "--out FILE is needed: where the winning inputs go";
        return std::nullopt;
    }
    return options;
}

RunOutcome PlayLevel(const LevelCheckOptions& options, const RunPlan& plan, const RunAnchors& anchors) {
    RunOutcome outcome;
    // The plan goes through the same event form that CheckLevel puts in the result, so what was
    // played and what is written come from one source.
    const std::string text = PlanEvents(plan, anchors, options.dt, options.startControl).dump();
    HeadlessRun run;
    run.scene = options.scene;
    run.dt = options.dt;
    // The slack lets a run that is due to end finish its slow motion first (see RunWatch).
    run.frames = int64_t(std::ceil((options.maxSeconds + kSlowmotionSlack) / options.dt)) + 1;
    run.seed = options.seed;
    run.script = InputScript::Parse(text, "levelcheck", outcome.error);
    // A script that does not parse counts as a failed run, with the parser's message as its error,
    // and no game is started.
    if (!run.script) {
        outcome.failed = true;
        return outcome;
    }
    RunWatch watch;
    watch.dt = options.dt;
    watch.maxSeconds = options.maxSeconds;
    watch.startAt = plan.startAt;
    watch.trace = options.trace;
    // The callback holds a reference to `watch`, which therefore has to stay alive until
    // RunHeadless returns.
    run.stop = [&watch](const eng::Engine& engine) { return watch.StepAndStop(engine); };

    // Every run starts as a fresh process would: no saved progress, no log, no subscribers left over.
    eng::Prefs prefs;
    // Because each run clears the log, after a search it holds lines from the last run only.
    eng::Log::Clear();
    GameEvents::UnregisterAllEvents();
    const HeadlessOutcome played = RunHeadless(std::move(run), prefs);
    // Cleared again afterwards so that subscribers from the finished run do not stay registered
    // until the next one.
    GameEvents::UnregisterAllEvents();

    outcome.frames = watch.frame;
    outcome.anchors = watch.anchors;
    outcome.failed = played.status != 0;
    outcome.error = played.error;
    // A report without a "gameResult" reads as an empty text and so is not a win.
    outcome.won = !outcome.failed && played.report.value("gameResult", "") == "win";
    // Three scales, comparable only between runs of one level. With 2 of 3 enemies down and a
    // nearest approach of 4 m a Killer run scores 100 * 2 - 4 = 196; a run that ended with a
    // finish in the scene scores minus its closest distance, so 1.5 m gives -1.5; otherwise the
    // furthest x counts.
    outcome.progress = watch.killer.isKiller ? watch.killer.Progress()
                       : watch.hasFinish     ? -watch.closest
                                             : watch.furthestX;
    outcome.weaponAllowed = watch.killer.weaponAllowed;
    // Puts a win above any run with a finite score, whatever distance it had measured.
    if (outcome.won) outcome.progress = std::numeric_limits<double>::infinity();
    return outcome;
}

// Loads the scene for a single frame and reads the player's start type from it. Without a player
// the run start is assumed.
const char* StartControlOf(const LevelCheckOptions& options) {
    HeadlessRun run;
    run.scene = options.scene;
    run.dt = options.dt;
    run.frames = 1;
    run.seed = options.seed;
    bool standing = false;
    run.stop = [&standing](const eng::Engine& engine) {
        const auto* player = engine.FindComponent<StickmanPlayer>();
        standing = player && player->motionStartType == StickmanMotionStartType::jump_from_position;
        // Stops after the first frame, since the start type is all that is wanted.
        return true;
    };
    eng::Prefs prefs;
    GameEvents::UnregisterAllEvents();
    RunHeadless(std::move(run), prefs);
    GameEvents::UnregisterAllEvents();
    return standing ? RunControls::jumpStart : RunControls::runStart;
}

LevelCheckResult CheckLevel(const LevelCheckOptions& options, std::ostream* log) {
    const auto begin = std::chrono::steady_clock::now();
    // The options are copied so that the trace stream and the start control can be filled in
    // without touching the caller's.
    LevelCheckOptions traced = options;
    if (options.traceRuns) traced.trace = log;
    traced.startControl = StartControlOf(options);
    SearchSettings settings;
    settings.budget = options.budget;
    settings.seed = options.seed;
    settings.measure = options.measure;
    // The search keeps this callback and calls it from Run, so `traced`, captured by reference,
    // must outlive the search.
    LevelSearch search(
        [&](const RunPlan& plan, const RunAnchors& anchors) { return PlayLevel(traced, plan, anchors); },
        settings);
    if (log && options.verbose) {
        search.SetObserver([log](int run, const RunPlan& plan, const RunOutcome& outcome) {
            *log << "  run " << run << ": " << plan.Describe() << " -> "
                 << (outcome.won      ? "win"
                     : outcome.failed ? "failed: " + outcome.error
                                      : "progress " + std::to_string(outcome.progress))
                 << " (" << outcome.frames << " frames)\n";
        });
    }
    LevelCheckResult result;
    result.search = search.Run();
    // Built even when nothing won, then from the best run; LevelCheckMain writes it only after a
    // win. It needs the anchors and start control of the chosen run, or its events would fall at
    // other times than those played.
    result.inputFile = PlanEvents(result.search.plan, result.search.anchors, options.dt, traced.startControl);
    result.replayFrames = result.search.outcome.frames;
    // The clock started before StartControlOf, so its probe run is included.
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return result;
}

bool WriteInputFile(const std::string& path, const nlohmann::ordered_json& inputFile) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // Only the "events" array is written, and `inputFile` must contain it: reading a missing key
    // from a const JSON object is not allowed.
    const auto& events = inputFile["events"];
    file << "{\"events\": [\n";
    for (size_t i = 0; i < events.size(); ++i)
        file << "  " << events[i].dump() << (i + 1 < events.size() ? ",\n" : "\n");
    file << "]}\n";
    // Closing flushes the buffer, so a write that fails only at the end still shows in the
    // returned state, as does a file that could not be opened.
    file.close();
    return bool(file);
}

int LevelCheckMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Checked first, so "--stats" anywhere passes the whole command line on, including a "--help"
    // beside it.
    if (std::find(args.begin(), args.end(), "--stats") != args.end()) return LevelStatsMain(args, out, err);
    // Help is looked for before parsing, so it is shown even if the other arguments are wrong.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            out << LevelCheckUsage();
            return 0;
        }
    }
    std::string error;
    const std::optional<LevelCheckOptions> options = ParseLevelCheckArgs(args, error);
    if (!options) {
        err << "levelcheck: " << error << "\n\n" << LevelCheckUsage();
        return 2;
    }
    // A '/' or a ".json" ending marks a path, which must exist on disk; anything else, such as
    // Parkour_0, is looked up as a scene name.
    const bool isFile = options->scene.find('/') != std::string::npos || options->scene.ends_with(".json");
    if (isFile ? !std::filesystem::exists(options->scene) : !eng::Assets::FindScene(options->scene)) {
        err << "levelcheck: the scene '" << options->scene << "' does not exist\n\n" << LevelCheckUsage();
        return 2;
    }

    const LevelCheckResult result = CheckLevel(*options, &out);
    const SearchResult& s = result.search;
    char timing[96];
    std::snprintf(timing, sizeof timing, "%d runs in %.1f s", s.runs, result.seconds);
    if (!s.won) {
        out << "levelcheck: " << options->scene << ": no win found (" << timing << ")";
        // A failed choice is reported by its error. Otherwise the best run is described only if
        // its progress is finite, since it stays at minus infinity when the figure was never
        // found.
        if (s.outcome.failed)
            out << "; the runs failed: " << s.outcome.error;
        else if (std::isfinite(s.outcome.progress))
            out << "; best run: " << s.plan.Describe() << ", progress " << s.outcome.progress;
        out << '\n';
        // These are the errors of the last run played, which need not be the best run described
        // above.
        for (const eng::LogLine& line : eng::Log::Lines())
            if (line.level == eng::LogLevel::Error) out << "  " << line.text << '\n';
        return 1;
    }
    if (!WriteInputFile(options->out, result.inputFile)) {
        err << "levelcheck: cannot write '" << options->out << "'\n";
        return 1;
    }
    // The replay line repeats the seed and the frame count of the winning run, because the inputs
    // alone do not fix either.
    out << "levelcheck: " << options->scene << ": won (" << timing << ") with " << s.plan.Describe() << "\n"
        << "  inputs written to " << options->out << "\n"
        << "  replay: flipfall --headless --scene " << options->scene << " --frames " << result.replayFrames
        << " --seed " << options->seed << " --input " << options->out << "\n";
    return 0;
}
