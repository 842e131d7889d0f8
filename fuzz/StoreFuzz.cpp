// The store's reader: whatever file lies where the saved progress should be, it is opened (or moved
// aside), every value is read, and it is saved again.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "fuzz/FuzzTarget.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A folder of this process's own, in memory where the machine has one: a store per input.
    static const fs::path folder = [] {
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        return base / ("flipfall-fuzz-store-" + std::to_string(getpid()));
    }();
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    const fs::path file = folder / eng::Prefs::kFileName;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    eng::Log::Clear();
    {
        eng::Prefs prefs(file);
        for (const auto& [key, kind] : prefs.Entries()) {
            switch (kind) {
            case eng::Prefs::Kind::Int: prefs.SetInt(key, prefs.GetInt(key) ^ 1); break;
            case eng::Prefs::Kind::Float: prefs.SetFloat(key, prefs.GetFloat(key) * 2.0f); break;
            case eng::Prefs::Kind::String: prefs.SetString(key, prefs.GetString(key) + "x"); break;
            }
        }
        prefs.SetInt("money", 1000);
        prefs.Save();
        (void)prefs.TakePlayerNotice();
    }
    fs::remove_all(folder, ec);
    return 0;
}
