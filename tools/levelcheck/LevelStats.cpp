/*
 * Measures how hard levels are by searching each scene for winning runs, then reports the share of
 * runs that win, the controls a win depends on and whether that share falls from level to level.
 * LevelStatsMain reads the arguments, checks that the scenes exist and passes them to MeasureAll,
 * which fills one LevelStat per scene through MeasureLevel. With more than one job, the measuring
 * happens in forked children and each LevelStat comes back over a pipe as JSON, so ToJson and
 * FromJson must agree on their keys. Results keep the order of the scene list, which SharesFall
 * depends on.
 */
#include "tools/levelcheck/LevelStats.h"

#include "engine/assets/Resources.h"
#include "game/core/GameControllerBase.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <ostream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct StatsOptions {
    std::vector<std::string> scenes; // none: every level scene
    std::string json;                // where the table goes as JSON
    std::string wins;                // folder for the winning input files
    // Budget and seed go unchanged to the search of each level, so the budget counts per level:
    // ten levels at 200 mean up to 2000 runs.
    int budget = 200;
    uint64_t seed = 1;
    int jobs = 1;
    bool verbose = false; // each level's runs, one line each, after the table
};

// Succeeds only if the number takes up the whole text: "12x" stops early, an empty text has no
// digits, and a value too large for T sets ec. An unsigned T also refuses "-1". `out` may have
// changed even when this returns false.
template <class T> bool ParseWhole(const std::string& text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Returns nullopt with `error` set at the first bad argument; anything without a leading dash is
// taken as a scene.
std::optional<StatsOptions> ParseStatsArgs(const std::vector<std::string>& args, std::string& error) {
    StatsOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Steps `i` onto the value, so the loop does not read it again as an argument of its own.
        // Whatever follows is taken as it stands: "--json --verbose" names a file "--verbose".
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (arg == "--stats") continue;
        if (arg == "--verbose") {
            options.verbose = true;
            continue;
        }
        if (arg == "--json" || arg == "--wins") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            (arg == "--json" ? options.json : options.wins) = *v;
        } else if (arg == "--budget" || arg == "--jobs") {
            const std::string* v = value();
            int n = 0;
            if (!v) return std::nullopt;
            if (!ParseWhole(*v, n) || n < 1) {
                error = arg + " takes a whole number of at least 1, not '" + *v + "'";
                return std::nullopt;
            }
            (arg == "--budget" ? options.budget : options.jobs) = n;
        } else if (arg == "--seed") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            if (!ParseWhole(*v, options.seed)) {
                error = "--seed takes a whole non-negative number, not '" + *v + "'";
                return std::nullopt;
            }
        } else if (arg.starts_with("-")) {
            error = "unknown option '" + arg + "' with --stats";
            return std::nullopt;
        } else {
            options.scenes.push_back(arg);
        }
    }
    return options;
}

// Tells a path from a bare scene name: "levels/A" and "A.json" are paths, "A" is looked up among
// the assets.
bool IsSceneFile(const std::string& scene) {
    return scene.find('/') != std::string::npos || scene.ends_with(".json");
}

/// The scene file of a name from assets/Scenes, or of a path.
std::optional<std::filesystem::path> SceneFile(const std::string& scene) {
    if (!IsSceneFile(scene)) return eng::Assets::FindScene(scene);
    if (std::filesystem::is_regular_file(scene)) return std::filesystem::path(scene);
    return std::nullopt;
}

/// "Parkour_3" for "Parkour_3" and for ".../Parkour_3.json".
std::string LevelName(const std::string& scene) {
    return IsSceneFile(scene) ? std::filesystem::path(scene).stem().string() : scene;
}

std::string Description(const std::string& scene) {
    const std::optional<std::filesystem::path> file = SceneFile(scene);
    if (!file) return {};
    std::ifstream in(*file);
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so ends as an empty description.
    const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    return json.is_object() ? json.value("description", "") : "";
}

/// {"aim": {"plans": 171, "wins": 0}, ...} for the controls some plan used.
nlohmann::ordered_json WithoutJson(const LevelStat& s) {
    // Starting from an explicit object makes a level without entries print {} and not null. A
    // control is listed when some run used it: with 200 runs and 171 plans without the aim, 29
    // runs used the aim.
    nlohmann::ordered_json without = nlohmann::ordered_json::object();
    for (size_t skill = 0; skill < s.without.size(); ++skill)
        if (s.without[skill].plans < s.runs)
            without[RunPlan::SkillName(RunPlan::Skill(skill))] = {{"plans", s.without[skill].plans},
                                                                 {"wins", s.without[skill].wins}};
    return without;
}

// The form in which a child hands its result to the parent; a field added here has to be read in
// FromJson too, or it is lost when jobs run in parallel.
nlohmann::ordered_json ToJson(const LevelStat& s) {
    return {{"scene", s.scene},
            {"won", s.won},
            {"share", s.share},
            {"plans", s.plans},
            {"runs", s.runs},
            {"wins", s.wins},
            {"winningPlan", s.winningPlan},
            {"winningInputs", s.winningInputs},
            {"replayFrames", s.replayFrames},
            {"without", WithoutJson(s)},
            {"runLog", s.runLog}};
}

LevelStat FromJson(const nlohmann::json& j) {
    LevelStat s;
    s.scene = j.value("scene", "");
    s.won = j.value("won", false);
    s.share = j.value("share", 0.0);
    s.plans = j.value("plans", 0);
    s.runs = j.value("runs", 0);
    s.wins = j.value("wins", 0);
    s.winningPlan = j.value("winningPlan", "");
    // The key is checked first because operator[] on a const object must not be given a missing
    // key.
    if (j.contains("winningInputs")) s.winningInputs = j["winningInputs"];
    s.replayFrames = j.value("replayFrames", int64_t(0));
    s.runLog = j.value("runLog", "");
    // A control no plan used went without in every plan.
    for (size_t skill = 0; skill < s.without.size(); ++skill) {
        const char* name = RunPlan::SkillName(RunPlan::Skill(skill));
        // Undoes the omission in WithoutJson: a control absent from the JSON gets the totals, say
        // 200 plans and 30 wins, so Needs and Tallies give the same answer as without the trip
        // through JSON.
        s.without[skill] = {s.runs, s.wins};
        if (j.contains("without") && j["without"].contains(name))
            s.without[skill] = {j["without"][name].value("plans", 0), j["without"][name].value("wins", 0)};
    }
    return s;
}

LevelCheckOptions SearchOptions(const StatsOptions& stats, const std::string& scene) {
    LevelCheckOptions options;
    options.scene = scene;
    options.budget = stats.budget;
    options.seed = stats.seed;
    options.measure = true;
    options.verbose = stats.verbose;
    return options;
}

/// Measures every scene, `jobs` at a time in child processes (each run of the game owns the process's
/// saved progress, log and event bus, so parallel levels need processes of their own).
std::vector<LevelStat> MeasureAll(const StatsOptions& stats, const std::vector<std::string>& scenes) {
    // Sized up front so that each result lands at its scene's index, whichever child finishes
    // first.
    std::vector<LevelStat> results(scenes.size());
    if (stats.jobs <= 1) {
        for (size_t i = 0; i < scenes.size(); ++i)
            results[i] = MeasureLevel(SearchOptions(stats, scenes[i]));
        return results;
    }
    struct Child {
        pid_t pid;
        size_t index;
        int pipe;
        std::string text; // the answer so far
    };
    std::vector<Child> running;
    size_t next = 0;
    // Each round tops the children up to `jobs`, then waits for output. It ends once no scene is
    // left to start and no child is still running.
    while (next < scenes.size() || !running.empty()) {
        while (next < scenes.size() && int(running.size()) < stats.jobs) {
            int fds[2];
            const pid_t pid = ::pipe(fds) == 0 ? ::fork() : -1;
            if (pid == 0) {
                ::close(fds[0]);
                const std::string text = ToJson(MeasureLevel(SearchOptions(stats, scenes[next]))).dump();
                // A write to a pipe may take only part of the text, so this goes on from where the
                // last one stopped. The child then leaves through _exit, which skips the exit
                // handlers and stdio buffers it inherited from the parent.
                for (size_t done = 0; done < text.size();) {
                    const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
                    if (n <= 0) break;
                    done += size_t(n);
                }
                ::_exit(0);
            }
            // Reached when either the pipe or the fork failed. The parent is busy until this level
            // is done, and the answers of running children wait in their pipes meanwhile.
            if (pid < 0) { // no process to spare: measure it here
                results[next] = MeasureLevel(SearchOptions(stats, scenes[next]));
            } else {
                ::close(fds[1]);
                // The parent's copy of the write end is closed by now, before the next fork, so no
                // later child inherits it. Otherwise the read below would not see the end of the
                // answer when this child exits.
                running.push_back({pid, next, fds[0], {}});
            }
            ++next;
        }
        // Empty when the last scenes were measured in this process; a poll on no descriptors
        // without a time limit would then never return.
        if (running.empty()) continue;
        // The answers are read as they come: one longer than a pipe holds (a verbose run log) would
        // otherwise keep its child from ending.
        std::vector<pollfd> fds;
        for (const Child& child : running)
            fds.push_back({child.pipe, POLLIN, 0});
        // An interrupted poll leaves nothing to read in `fds`, so the round starts over.
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        // Goes backwards because finished children are erased: that shifts only the entries after
        // `i`, which are already handled, so running[i] and fds[i] still match for the rest.
        for (size_t i = running.size(); i-- > 0;) {
            // Tests for any event and not just POLLIN, since a child that has closed its end may
            // be reported by a hang-up alone.
            if (fds[i].revents == 0) continue;
            Child& child = running[i];
            char buffer[65536];
            const ssize_t n = ::read(child.pipe, buffer, sizeof buffer);
            if (n > 0) {
                child.text.append(buffer, size_t(n));
                continue;
            }
            ::close(child.pipe);
            // Collecting the child keeps it from staying behind as a zombie. Its status is not
            // used; whether the answer parses decides the result.
            int status = 0;
            ::waitpid(child.pid, &status, 0);
            const nlohmann::json j = nlohmann::json::parse(child.text, nullptr, false);
            results[child.index] = j.is_object() ? FromJson(j) : LevelStat{};
            // Set from the list because the default LevelStat of a failed child does not know its
            // scene.
            results[child.index].scene = scenes[child.index];
            running.erase(running.begin() + std::ptrdiff_t(i));
        }
    }
    return results;
}

} // namespace

// Names the controls without which plans were tried and none won, joined by "+": 171 plans without
// the aim and 0 wins give "aim". A control with no plan without it proves nothing and is left out.
// An unwon level returns an empty text, as its zero wins would otherwise name each control tried
// this way.
std::string LevelStat::Needs() const {
    std::string needs;
    if (!won) return needs;
    for (size_t skill = 0; skill < without.size(); ++skill)
        if (without[skill].plans > 0 && without[skill].wins == 0)
            needs += (needs.empty() ? "" : "+") + std::string(RunPlan::SkillName(RunPlan::Skill(skill)));
    return needs;
}

// Lists wins before plans, as in "aim 0/171". The result is empty when no plan used a control,
// which LevelStatsMain prints as "every plan only ran".
std::string LevelStat::Tallies() const {
    std::string text;
    for (size_t skill = 0; skill < without.size(); ++skill) {
        if (without[skill].plans >= runs) continue; // no plan used it
        text += (text.empty() ? "" : ", ") + std::string(RunPlan::SkillName(RunPlan::Skill(skill))) + " " +
                std::to_string(without[skill].wins) + "/" + std::to_string(without[skill].plans);
    }
    return text;
}

std::vector<std::string> LevelScenes() {
    std::vector<std::pair<GameControllerBase::ParsedName, std::string>> levels;
    for (const std::string& name : eng::Assets::SceneNames()) {
        const GameControllerBase::ParsedName parsed = GameControllerBase::ParseSceneName(name);
        if (parsed.levelType >= 0) levels.push_back({parsed, name});
    }
    // Sorted by type and then by ID, so SharesFall compares the levels of a kind in their order of
    // play.
    std::sort(levels.begin(), levels.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.levelType, a.first.levelID) < std::pair(b.first.levelType, b.first.levelID);
    });
    std::vector<std::string> names;
    for (const auto& level : levels)
        names.push_back(level.second);
    return names;
}

LevelStat MeasureLevel(const LevelCheckOptions& options) {
    LevelCheckOptions measured = options;
    // Forced on whatever the caller asked for: a search that stops at its first win, say on run
    // 40, would always give 1/40 and say little about the level.
    measured.measure = true;
    std::ostringstream log;
    const LevelCheckResult result = CheckLevel(measured, &log);
    const SearchResult& search = result.search;
    LevelStat stat;
    stat.scene = options.scene;
    stat.won = search.won;
    stat.runs = search.runs;
    stat.wins = search.wins;
    // For example, 30 wins in 200 runs give 0.15; a search without runs gives 0 and avoids
    // dividing by zero.
    stat.share = search.runs > 0 ? double(search.wins) / double(search.runs) : 0.0;
    // The runs it took to win: 40 if the 40th run was the first to win, or all the runs played if
    // none did.
    stat.plans = search.won ? search.firstWin : search.runs;
    stat.without = search.without;
    stat.runLog = log.str();
    if (search.won) {
        stat.winningPlan = search.plan.Describe();
        stat.winningInputs = result.inputFile;
        stat.replayFrames = result.replayFrames;
    }
    return stat;
}

// Adds to `problems` and returns whether it is empty, so the caller must pass it in empty. Levels
// are grouped by type and compared in the order of `stats`; scenes named on the command line are
// therefore compared in the order given.
bool SharesFall(const std::vector<LevelStat>& stats, std::vector<std::string>& problems) {
    std::map<int, std::vector<const LevelStat*>> kinds;
    for (const LevelStat& s : stats)
        kinds[GameControllerBase::ParseSceneName(LevelName(s.scene)).levelType].push_back(&s);
    for (const auto& [kind, levels] : kinds) {
        (void)kind;
        // Compares with the level two places back, so neighbours may swap: 0.30, 0.35, 0.25, 0.20
        // passes, as 0.25 is not above 0.30 nor 0.20 above 0.35. Equal shares pass here too.
        for (size_t i = 2; i < levels.size(); ++i)
            if (levels[i]->share > levels[i - 2]->share)
                problems.push_back(levels[i]->scene + " wins more plans than " + levels[i - 2]->scene);
        // Stricter than the check above: the last level must have a lower share than the first, so
        // a kind with the same share throughout is reported.
        if (levels.size() > 1 && levels.back()->share >= levels.front()->share)
            problems.push_back(levels.back()->scene + " is not harder than " + levels.front()->scene);
    }
    return problems.empty();
}

// Returns 2 for bad arguments or a missing scene, before anything is measured, and 1 when a level
// was not won or a file could not be written. Shares that do not fall are printed but leave the
// exit code alone.
int LevelStatsMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const std::optional<StatsOptions> options = ParseStatsArgs(args, error);
    if (!options) {
        err << "levelcheck: " << error << "\n\n" << LevelCheckUsage();
        return 2;
    }
    std::vector<std::string> scenes = options->scenes.empty() ? LevelScenes() : options->scenes;
    for (const std::string& scene : scenes)
        if (!SceneFile(scene)) {
            err << "levelcheck: the scene '" << scene << "' does not exist\n";
            return 2;
        }
    if (!options->wins.empty()) {
        // With an error code, a folder that cannot be made does not throw, and the measuring still
        // goes ahead.
        std::error_code ec;
        std::filesystem::create_directories(options->wins, ec);
    }

    const std::vector<LevelStat> stats = MeasureAll(*options, scenes);
    char line[256];
    std::snprintf(line, sizeof line, "%-12s %-4s %7s %6s  %-21s %s\n", "scene", "won", "share", "plans",
                  "needs", "what it asks");
    out << line;
    bool allWon = true;
    nlohmann::ordered_json table = nlohmann::ordered_json::array();
    for (const LevelStat& s : stats) {
        allWon = allWon && s.won;
        std::snprintf(line, sizeof line, "%-12s %-4s %7.3f %6d  %-21s %s\n", LevelName(s.scene).c_str(),
                      s.won ? "yes" : "NO", s.share, s.plans, s.Needs().empty() ? "-" : s.Needs().c_str(),
                      Description(s.scene).c_str());
        out << line;
        table.push_back({{"scene", LevelName(s.scene)},
                         {"won", s.won},
                         {"share", s.share},
                         {"plans", s.plans},
                         {"needs", s.Needs()},
                         {"without", WithoutJson(s)}});
        if (!options->wins.empty() && s.won) {
            const std::string file =
                (std::filesystem::path(options->wins) / (LevelName(s.scene) + ".json")).string();
            if (!WriteInputFile(file, s.winningInputs)) {
                err << "levelcheck: cannot write '" << file << "'\n";
                // Shares the flag of the unwon levels so that a lost input file also makes the
                // exit code 1, while the remaining levels are still reported.
                allWon = false;
            }
        }
    }
    std::vector<std::string> problems;
    out << "\nThe first win of each level:\n";
    for (const LevelStat& s : stats)
        if (s.won) out << "  " << LevelName(s.scene) << ": " << s.winningPlan << '\n';
    out << "\nThe wins of the plans without each control (wins/plans):\n";
    for (const LevelStat& s : stats)
        out << "  " << LevelName(s.scene) << ": " << s.wins << "/" << s.runs << " in all"
            << (s.Tallies().empty() ? "; every plan only ran" : "; without " + s.Tallies()) << '\n';
    if (options->verbose)
        for (const LevelStat& s : stats)
            out << "\nThe runs of " << LevelName(s.scene) << ":\n" << s.runLog;
    if (SharesFall(stats, problems)) {
        out << "The winning share falls within each kind.\n";
    } else {
        out << "The winning share does not fall everywhere:\n";
        for (const std::string& p : problems)
            out << "  " << p << '\n';
    }
    if (!options->json.empty()) {
        std::ofstream file(options->json, std::ios::binary | std::ios::trunc);
        file << table.dump(1) << '\n';
        // A file that could not be opened leaves the stream in a failed state as well, so this one
        // test covers both opening and writing.
        if (!file) {
            err << "levelcheck: cannot write '" << options->json << "'\n";
            return 1;
        }
    }
    return allWon ? 0 : 1;
}
