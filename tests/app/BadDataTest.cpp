// Nothing a player can put in a scene, a template, an input file or the store crashes the game. Each
// case once ended the release build with an abort or a segmentation fault. Each is played in a child
// process the way the executable plays a headless run (command line, data folder, store, input file,
// run, report), so that a crash fails its case instead of ending the suite.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/CommandLine.h"
#include "app/HeadlessRun.h"
#include "app/Report.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Prefs.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

/// What the executable does with a headless command line, with its messages on stderr.
int PlayHeadless(const std::vector<std::string>& args) {
    std::string error;
    const auto cl = ParseCommandLine(args, error);
    if (!cl) {
        std::cerr << "flipfall: " << error << '\n';
        return 2;
    }
    eng::Log::SetEcho(true, eng::LogLevel::Error); // as the executable's headless runs do
    eng::DataFolder::SetOverride(cl->dataDir);
    eng::Prefs prefs(eng::DataFolder::Ensure() / eng::Prefs::kFileName);
    HeadlessRun run;
    run.scene = cl->scene;
    run.frames = cl->frames;
    if (!cl->inputFile.empty()) {
        run.script = InputScript::Load(cl->inputFile, error);
        if (!run.script) {
            std::cerr << "flipfall: " << error << '\n';
            return 2;
        }
    }
    const HeadlessOutcome outcome = RunHeadless(run, prefs);
    if (!WriteReport(cl->reportFile, outcome.report, error)) std::cerr << "flipfall: " << error << '\n';
    return outcome.status;
}

struct Played {
    bool exited = false; // on its own, not by a signal
    int status = -1;
    std::string stderrText;
    std::string reportText;
};

/// Plays `args` in a child process. Files under `dir`/assets come before the game's own data.
Played PlayInChild(const fs::path& dir, const std::vector<std::string>& args) {
    const std::vector<fs::path> roots = eng::Assets::Roots();
    std::vector<fs::path> withMods = {dir / "assets"};
    withMods.insert(withMods.end(), roots.begin(), roots.end());
    const pid_t child = fork();
    if (child == 0) {
        const int err = open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        eng::Assets::SetRoots(withMods);
        // An exception that leaves the run ends the executable in std::terminate: here as there.
        try {
            _exit(PlayHeadless(args));
        } catch (...) {
            std::abort();
        }
    }
    Played played;
    int raw = 0;
    waitpid(child, &raw, 0);
    played.exited = WIFEXITED(raw);
    played.status = played.exited ? WEXITSTATUS(raw) : -1;
    if (WIFSIGNALED(raw)) played.stderrText = "killed by signal " + std::to_string(WTERMSIG(raw)) + "\n";
    played.stderrText += Read(dir / "stderr");
    played.reportText = Read(dir / "report.json");
    return played;
}

std::string Repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

std::string OneObjectScene(const std::string& object) { return R"({"objects": [)" + object + "]}"; }

std::string Crate(const std::string& position, const std::string& rotation, const std::string& size) {
    return OneObjectScene(R"({"name": "Crate", "position": )" + position + R"(, "rotation": )" + rotation +
                          R"(, "components": [{"type": "RigidBody"}, {"type": "BoxCollider", "size": )" + size +
                          "}]}");
}

TEST(BadDataTest, NothingInADataFileAnInputFileOrTheStoreCrashesTheGame) {
    const std::string level = std::string(FLIPFALL_TEST_FIXTURES) + "/scenes/Parkour_3.json";
    const std::string longName = Repeat("x", 300);
    std::string deep = R"({"objects": [)" + Repeat(R"({"name": "c", "children": [)", 10000) + R"({"name": "leaf"})" +
                       Repeat("]}", 10000) + "]}";
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> files; // below the case's folder
        std::string scene;                                     // "{dir}" is the case's folder
        std::string input;                                     // an input file, if any
        std::function<void(const fs::path& store)> prepare;    // the store before the run
        int status;                                            // how the run ends
        std::string says;                                      // in the report, or on stderr
        bool alsoOnStderr = false;                             // what the report says, stderr says too
    };
    const std::vector<Case> cases = {
        {"a number beyond double range in a scene", {{"s.json", OneObjectScene(R"({"position": [1e999, 0]})")}},
         "{dir}/s.json", "", nullptr, 1, "number overflow parsing '1e999'"},
        {"a number beyond double range in a template",
         {{"assets/Resources/Mods/Big.json", R"({"name": "big", "scale": 1e999})"},
          {"s.json", OneObjectScene(R"({"template": "Mods/Big"})")}},
         "{dir}/s.json", "", nullptr, 1, "Big.json: not valid JSON"},
        {"a number beyond double range in an input file", {{"in.json", R"({"events": [{"at": 1e999, "tap": [1, 2]}]})"}},
         level, "{dir}/in.json", nullptr, 2, "number overflow parsing '1e999'"},
        {"a scene name that is not UTF-8", {}, "No\xff\xfeScene", "", nullptr, 1, "Scene 'No\xef\xbf\xbd\xef\xbf\xbdScene' not found"},
        {"a log line quoting a file whose name is not UTF-8", {{"bad\xff.json", "{"}}, "{dir}/bad\xff.json", "",
         nullptr, 1, "bad\xef\xbf\xbd.json: not valid JSON"},
        {"a stored string that is not UTF-8", {}, level, "",
         [](const fs::path& store) {
             eng::Prefs prefs(store);
             prefs.SetString("name", "\xc3\x28 \xff");
             prefs.Save();
         },
         0, "\"name\": \"\xef\xbf\xbd( \xef\xbf\xbd\""},
        {"a scene transition template that fails to load", {{"assets/Resources/UI/SceneTransitionCanvas.json", "{"}},
         level, "", nullptr, 0, "SceneTransitionCanvas.json: not valid JSON", true},
        {"a collider size beyond float range", {{"s.json", Crate("[0, 0]", "0", "[1e39, 1]")}}, "{dir}/s.json", "",
         nullptr, 1, "field 'size[0]': 1e+39 is out of range"},
        {"a position beyond float range", {{"s.json", Crate("[1e308, 0]", "0", "[1, 1]")}}, "{dir}/s.json", "",
         nullptr, 1, "field 'position[0]': 1e+308 is out of range"},
        {"a rotation beyond float range", {{"s.json", Crate("[0, 0]", "3.5e38", "[1, 1]")}}, "{dir}/s.json", "",
         nullptr, 1, "field 'rotation': 3.5e+38 is out of range"},
        {"a scene name longer than a file name can be", {}, longName, "", nullptr, 1, "Scene '" + longName + "' not found"},
        {"a template path longer than a file name can be",
         {{"s.json", OneObjectScene(R"({"template": ")" + longName + R"("})")}}, "{dir}/s.json", "", nullptr, 1,
         "no template '" + longName + "'"},
        {"children nested 10000 deep", {{"s.json", deep}}, "{dir}/s.json", "", nullptr, 1,
         "field 'children': objects are nested more than 64 levels deep"},
    };

    const fs::path root = fs::temp_directory_path() / ("flipfall-baddata-" + std::to_string(getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / std::to_string(&c - cases.data());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        for (const auto& [file, text] : c.files) Write(dir / file, text);
        if (c.prepare) c.prepare(dir / "data" / eng::Prefs::kFileName);
        const auto inDir = [&](std::string text) {
            if (const size_t at = text.find("{dir}"); at != std::string::npos) text.replace(at, 5, dir.string());
            return text;
        };
        std::vector<std::string> args = {"--headless", "--scene", inDir(c.scene), "--frames", "30", "--data-dir",
                                         (dir / "data").string(), "--report", (dir / "report.json").string()};
        if (!c.input.empty()) args.insert(args.end(), {"--input", inDir(c.input)});

        const Played played = PlayInChild(dir, args);
        if (!played.exited) {
            ADD_FAILURE() << "the game crashed: " << played.stderrText;
            continue;
        }
        EXPECT_EQ(played.status, c.status) << played.stderrText;
        if (c.status == 2) {
            EXPECT_NE(played.stderrText.find(c.says), std::string::npos) << played.stderrText;
            continue;
        }
        // The report is whole and readable, whatever it quotes.
        EXPECT_TRUE(nlohmann::json::accept(played.reportText)) << "report: '" << played.reportText << "'";
        EXPECT_NE(played.reportText.find(c.says), std::string::npos) << played.reportText.substr(0, 4000);
        if (c.alsoOnStderr) {
            EXPECT_NE(played.stderrText.find(c.says), std::string::npos) << played.stderrText;
        }
    }
    fs::remove_all(root);
}

} // namespace
