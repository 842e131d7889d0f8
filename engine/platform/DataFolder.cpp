#include "engine/platform/DataFolder.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace eng {
namespace {

std::filesystem::path& Override() {
    static std::filesystem::path folder;
    return folder;
}

// An environment variable as an absolute folder, or empty. Relative values are ignored, as the
// base-directory convention asks: they would depend on wherever the game was started from.
std::filesystem::path AbsoluteFromEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return {};
    std::filesystem::path path(value);
    return path.is_absolute() ? path : std::filesystem::path();
}

std::filesystem::path HomeFolder() {
    if (auto home = AbsoluteFromEnv("HOME"); !home.empty()) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return entry->pw_dir;
    return {};
}

} // namespace

std::filesystem::path DataFolder::Path() {
    if (!Override().empty()) return Override();
    if (auto xdg = AbsoluteFromEnv("XDG_DATA_HOME"); !xdg.empty()) return xdg / "flipfall";
    if (auto home = HomeFolder(); !home.empty()) return home / ".local" / "share" / "flipfall";
    // No home at all (a bare service account): the current directory is the only place left.
    return std::filesystem::current_path() / "flipfall-data";
}

void DataFolder::SetOverride(std::filesystem::path folder) {
    if (!folder.empty() && folder.is_relative()) {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(folder, ec);
        if (!ec) folder = absolute;
    }
    Override() = std::move(folder);
}

std::filesystem::path DataFolder::Ensure() {
    auto folder = Path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) Log::Error("DataFolder: cannot create " + folder.string() + ": " + ec.message());
    return folder;
}

} // namespace eng
