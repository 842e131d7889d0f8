#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// What the command line asked for.
struct CommandLine {
    bool help = false;
    bool headless = false;
    bool validate = false;
    std::string scene;        // a scene name from assets/Scenes, or a path to a scene file
    int64_t frames = 600;     // headless frames to run
    double dt = 1.0 / 60.0;   // s of real time per headless frame
    uint64_t seed = 1;
    std::string reportFile;   // where the headless report goes ("" = none)
    std::string inputFile;    // scripted pointer and key events, headless or in a window
    std::string screenshot;   // render offscreen after the frames and write this PNG
    bool framesGiven = false;
    std::string dataDir;      // overrides the user's data folder
    std::string ads;          // the house adverts' settings: a file, or key=value pairs
    std::string services;     // service addresses and an extra trusted CA: key=value pairs
    bool online = false;      // headless runs reach the network
};

/// Parses argv; on a mistake returns nothing and sets `error` to a message for the user.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

/// The text of --help.
std::string UsageText();
