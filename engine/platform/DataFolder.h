#pragma once

#include <filesystem>

namespace eng {

/// The user's data folder: saved progress, logs and screenshots live here.
class DataFolder {
public:
    /// The override if one was set (`--data-dir`), else $XDG_DATA_HOME/flipfall, else
    /// $HOME/.local/share/flipfall. The folder may not exist yet; see Ensure().
    static std::filesystem::path Path();
    /// Uses `folder` in place of the user's data folder; an empty path clears the override. A relative
    /// folder is made absolute against the current directory now, so a later change of directory does
    /// not move the data.
    static void SetOverride(std::filesystem::path folder);
    /// Path(), created (with its parents) when missing. A folder that cannot be created is logged as an
    /// error and its path returned anyway: whoever writes there reports its own failure.
    static std::filesystem::path Ensure();
};

} // namespace eng
