/*
 * Replaces a file by writing the text to a sibling named with ".tmp" and renaming that over the
 * target once its stream has closed.
 */
#include "game/services/JSONManager.h"

FLIPFALL_REGISTER_COMPONENT(JSONManager);

bool JSONManager::WriteWhole(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing first lets the check below see write errors that buffering would otherwise hide
        // until closing.
        out.flush();
        if (!out) {
            eng::Log::Error("Cannot write " + temporary.string());
            return false;
        }
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        eng::Log::Error("Cannot replace " + path.string() + ": " + ec.message());
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}
