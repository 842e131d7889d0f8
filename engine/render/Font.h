#pragma once

#include <filesystem>
#include <map>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace eng {

/// The game's typeface, DejaVu Sans, found through fontconfig and opened at each pixel size asked for.
class FontLibrary {
public:
    FontLibrary() = default;
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    /// The font file fontconfig picks for DejaVu Sans (bold or regular); empty when none is installed.
    static std::filesystem::path FindFontFile(bool bold);
    /// The font at `pixelSize` px per em, opened on first use; none (logged once) when no font exists.
    TTF_Font* Get(int pixelSize, bool bold);

private:
    bool initialised_ = false;
    bool failed_ = false;
    std::filesystem::path files_[2]; // regular, bold
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
};

} // namespace eng
