/*
 * Turns the program's arguments into a CommandLine in one pass from left to right, and supplies
 * the help text. The first mistake ends the parse with a message and no result; an option given
 * twice keeps its last value. Only the numbers are checked here: whether a scene exists or which
 * options go together is left to the caller, apart from the frame count that --screenshot lowers
 * once the pass is over.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>

namespace {

// Succeeds only when the whole text is one number that fits T: "12x" stops at the x and "" never
// starts, so both fail. std::from_chars skips no leading space and takes a minus only for signed
// types, which is what refuses "--seed -1".
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

std::string UsageText() {
    // The defaults quoted here are typed by hand: they must change together with CommandLine.h and
    // the screenshot rule at the end of ParseCommandLine.
    return "Flipfall, a physics stunt game.\n"
           "\n"
           "usage: flipfall [options]\n"
           "  --scene NAME|PATH   start in this scene (a name from assets/Scenes or a scene file)\n"
           "  --data-dir DIR      keep saved progress and logs in DIR instead of the user's data folder\n"
           "  --report FILE       write a JSON report of the run when it ends (window or headless)\n"
           "  --headless          run without a window, with a fixed frame time, and exit\n"
           "    --frames N        frames to run (default 600; 60 with --screenshot)\n"
           "    --dt S            real seconds per frame (default 1/60)\n"
           "    --seed N          random seed (default 1)\n"
           "    --online          let the run reach the network (headless runs are offline otherwise)\n"
           "  --screenshot FILE   render offscreen (no display needed) after the frames and write a PNG\n"
           "  --input FILE        play pointer and key events from a JSON input file (in a window at\n"
           "                      real speed, to watch a winning file or a saved run)\n"
           "  --ads SETTINGS      how the house adverts behave: a settings file, or pairs such as\n"
           "                      fill=0.5,latency=0.3,fail=show (fail: none|init|load|show;\n"
           "                      also rewarded=S, the rewarded video's length, retry=S, seed=N)\n"
           "  --services LIST     other service hosts: promo=URL,geo=URL,collector=URL (https only),\n"
           "                      and ca=FILE, a certificate authority to trust as well (test servers)\n"
           "  --validate          load every scene and template and report every problem\n"
           "  --help              show this text\n";
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    CommandLine cl;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Steps i onto the option's value, so that the loop's own ++i then goes past it. The next
        // argument is taken whatever it looks like: "--scene --headless" asks for a scene called
        // "--headless".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            cl.help = true;
        } else if (arg == "--headless") {
            cl.headless = true;
        } else if (arg == "--validate") {
            cl.validate = true;
        } else if (arg == "--scene") {
            if (!value(cl.scene)) return std::nullopt;
        } else if (arg == "--input") {
            if (!value(cl.inputFile)) return std::nullopt;
        } else if (arg == "--screenshot") {
            if (!value(cl.screenshot)) return std::nullopt;
        } else if (arg == "--report") {
            if (!value(cl.reportFile)) return std::nullopt;
        } else if (arg == "--data-dir") {
            if (!value(cl.dataDir)) return std::nullopt;
        } else if (arg == "--ads") {
            if (!value(cl.ads)) return std::nullopt;
        } else if (arg == "--services") {
            if (!value(cl.services)) return std::nullopt;
        } else if (arg == "--online") {
            cl.online = true;
        } else if (arg == "--frames") {
            if (!value(v)) return std::nullopt;
            cl.framesGiven = true;
            // 0 is accepted: a headless run then loads the scene and runs no frame.
            if (!ParseNumber(v, cl.frames) || cl.frames < 0) {
                error = "--frames takes a whole number of frames, not '" + v + "'";
                return std::nullopt;
            }
        } else if (arg == "--dt") {
            if (!value(v)) return std::nullopt;
            // std::from_chars also reads "nan", which would pass both comparisons, hence the
            // isfinite test. "1/60" is refused, as parsing stops at the slash.
            if (!ParseNumber(v, cl.dt) || !std::isfinite(cl.dt) || cl.dt <= 0.0 || cl.dt > 1.0) {
                error = "--dt takes seconds per frame above 0 and at most 1, not '" + v + "'";
                return std::nullopt;
            }
        } else if (arg == "--seed") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, cl.seed)) {
                error = "--seed takes a whole non-negative number, not '" + v + "'";
                return std::nullopt;
            }
        } else {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
    }
    // Waits until all arguments are read, so that --frames wins on either side of --screenshot.
    // framesGiven is needed because an explicit 600 looks just like the default.
    if (!cl.screenshot.empty() && !cl.framesGiven) cl.frames = 60;
    return cl;
}
