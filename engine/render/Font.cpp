/*
 * Finds the DejaVu Sans files through fontconfig and keeps one open SDL_ttf font for each pair of
 * pixel size and weight. The first Get starts SDL_ttf and looks up both files; later calls are
 * served from the map or open a new size. The library closes the fonts itself, so callers must
 * not. Any failure sets a flag that makes every later Get return null, even for sizes already
 * open.
 */
#include "engine/render/Font.h"

#include "engine/core/Log.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

namespace eng {

FontLibrary::~FontLibrary() {
    // Fonts have to be closed while SDL_ttf is still running, so this comes before TTF_Quit.
    for (auto& [key, font] : fonts_)
        TTF_CloseFont(font);
    if (initialised_) TTF_Quit();
}

std::filesystem::path FontLibrary::FindFontFile(bool bold) {
    std::filesystem::path found;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return found;
    FcPattern* pattern =
        FcNameParse(reinterpret_cast<const FcChar8*>(bold ? "DejaVu Sans:bold" : "DejaVu Sans"));
    if (pattern) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* file = nullptr;
            FcChar8* family = nullptr;
            // Only accept the family we asked for: a substitute would change every text's metrics.
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                std::string_view(reinterpret_cast<const char*>(family)) == "DejaVu Sans")
                found = reinterpret_cast<const char*>(file);
            // `file` and `family` point into the match and die with it; `found` already holds its
            // own copy.
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return found;
}

TTF_Font* FontLibrary::Get(int pixelSize, bool bold) {
    if (failed_) return nullptr;
    // Clamped before the lookup, so sizes 0 and -3 share the entry of size 1.
    pixelSize = std::max(pixelSize, 1);
    if (auto it = fonts_.find({pixelSize, bold}); it != fonts_.end()) return it->second;
    if (!initialised_) {
        if (TTF_Init() != 0) {
            Log::Error(std::string("Text is unavailable: ") + TTF_GetError());
            failed_ = true;
            return nullptr;
        }
        // Set before the file search, so the destructor still calls TTF_Quit when no font is
        // found.
        initialised_ = true;
        files_[0] = FindFontFile(false);
        files_[1] = FindFontFile(true);
        if (files_[1].empty()) files_[1] = files_[0];
        if (files_[0].empty()) {
            Log::Error("Text is unavailable: fontconfig finds no DejaVu Sans (install fonts-dejavu-core)");
            failed_ = true;
            return nullptr;
        }
    }
    TTF_Font* font = TTF_OpenFont(files_[bold ? 1 : 0].string().c_str(), pixelSize);
    if (!font) {
        Log::Error("Cannot open " + files_[bold ? 1 : 0].string() + ": " + TTF_GetError());
        failed_ = true;
        return nullptr;
    }
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    fonts_[{pixelSize, bold}] = font;
    return font;
}

} // namespace eng
