// flipfall_sounds: synthesises every sound of the game into 16-bit mono 44.1 kHz WAV files.
//   flipfall_sounds OUTPUT_FOLDER    writes OUTPUT_FOLDER/<name>.wav for every sound
//   flipfall_sounds --list           prints the names, one a line

#include "engine/audio/Wav.h"
#include "tools/sounds/Sounds.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: flipfall_sounds OUTPUT_FOLDER | --list\n");
        return 2;
    }
    const std::string arg = argv[1];
    if (arg == "--list") {
        for (const auto& sound : sounds::AllSounds())
            std::printf("%.*s\n", int(sound.name.size()), sound.name.data());
        return 0;
    }
    const std::filesystem::path folder = arg;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "flipfall_sounds: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    for (const auto& sound : sounds::AllSounds()) {
        const sounds::Buffer samples = sound.make();
        const std::filesystem::path file = folder / (std::string(sound.name) + ".wav");
        // Written beside the target and renamed, so an interrupted build never leaves half a file.
        const std::filesystem::path partial = folder / (std::string(sound.name) + ".wav.part");
        std::string error;
        if (!eng::WriteWavFile(partial, eng::PcmFromFloats(samples, sounds::kRate), error)) {
            std::fprintf(stderr, "flipfall_sounds: %s\n", error.c_str());
            return 1;
        }
        std::filesystem::rename(partial, file, ec);
        if (ec) {
            std::fprintf(stderr, "flipfall_sounds: cannot write %s: %s\n", file.c_str(),
                         ec.message().c_str());
            return 1;
        }
    }
    return 0;
}
