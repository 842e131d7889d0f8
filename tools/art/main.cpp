// flipfall_art OUTPUT_DIR [--sheet FILE [--cell PX] [--only NAME...]]
// Writes every generated picture as OUTPUT_DIR/<name>.png; with --sheet, also one contact sheet of
// them (or of the named ones) on the game's background, for looking at them together.

#include "engine/render/Art.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

/// Copies the pictures onto a light sheet in a grid of `kCell` px cells, scaled to fit.
bool WriteSheet(const std::filesystem::path& file, int kCell, const std::vector<std::string>& only) {
    std::vector<eng::ArtEntry> entries;
    for (const eng::ArtEntry& e : eng::Art::Entries())
        if (only.empty() || std::find(only.begin(), only.end(), e.name) != only.end()) entries.push_back(e);
    // Capped at eight columns, and never below one, so the divisions by kColumns here and in the
    // loop hold even when no name matched.
    const int kColumns = std::min<int>(8, std::max<int>(1, int(entries.size())));
    // Rounds up so that a part-filled last row still gets its space: 9 entries in 8 columns give
    // (9 + 7) / 8 = 2 rows.
    const int rows = int((entries.size() + kColumns - 1) / kColumns);
    SDL_Surface* sheet =
        SDL_CreateRGBSurfaceWithFormat(0, kCell * kColumns, kCell * rows, 32, SDL_PIXELFORMAT_RGBA32);
    if (!sheet) return false;
    const eng::Color bg = eng::Palette::kBackground;
    SDL_FillRect(sheet, nullptr,
                 SDL_MapRGBA(sheet->format, Uint8(bg.r * 255), Uint8(bg.g * 255), Uint8(bg.b * 255), 255));
    for (size_t i = 0; i < entries.size(); ++i) {
        SDL_Surface* picture = eng::Art::Draw(entries[i]);
        if (!picture) continue;
        // Tint-me-white pictures would vanish on the light sheet: show them on a dark tile.
        const int col = int(i % kColumns), row = int(i / kColumns);
        // The tile keeps 4 px clear on each side while the picture keeps at least 8, so a dark rim
        // shows around it.
        SDL_Rect tile{col * kCell + 4, row * kCell + 4, kCell - 8, kCell - 8};
        const std::string name = entries[i].name;
        const bool white =
            name.rfind("icon-", 0) == 0 || name == "white" || name == "box" || name == "box-rounded" ||
            name == "box-outline" || name == "circle" || name == "circle-outline" || name == "particle" ||
            name == "line" || name == "limb" || name == "triangle" || name == "spikes" || name == "saw" ||
            name == "arrow" || name == "healthbar-fill" || name == "button" || name == "button-pressed";
        if (white) SDL_FillRect(sheet, &tile, SDL_MapRGBA(sheet->format, 60, 66, 80, 255));
        // The longer side is fitted to the cell less 16 px, enlarging small pictures too: in a 160
        // px cell a 288 x 72 picture gets scale 0.5 and becomes 144 x 36.
        const float scale = float(kCell - 16) / float(std::max(picture->w, picture->h));
        // A very thin picture could round down to 0 px, so each side is held at 1 or more.
        const int w = std::max(1, int(float(picture->w) * scale)),
                  h = std::max(1, int(float(picture->h) * scale));
        SDL_Rect dst{col * kCell + (kCell - w) / 2, row * kCell + (kCell - h) / 2, w, h};
        // Blending lets the tile or background show through the picture's transparent pixels
        // instead of being overwritten by them.
        SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_BLEND);
        SDL_BlitScaled(picture, nullptr, sheet, &dst);
        SDL_FreeSurface(picture);
    }
    // The result is kept so that the sheet is freed whether or not the save worked.
    const bool ok = IMG_SavePNG(sheet, file.string().c_str()) == 0;
    SDL_FreeSurface(sheet);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: flipfall_art OUTPUT_DIR [--sheet FILE]\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    // With an error code the call reports failure here instead of throwing, and a directory that
    // already exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::cerr << "flipfall_art: cannot create " << out << ": " << ec.message() << '\n';
        return 1;
    }
    int failures = 0;
    for (const eng::ArtEntry& entry : eng::Art::Entries()) {
        SDL_Surface* picture = eng::Art::Draw(entry);
        const std::filesystem::path file = out / (std::string(entry.name) + ".png");
        // A picture that fails is reported and counted, and the loop goes on, so one failure costs
        // one file but still makes the exit status 1.
        if (!picture || IMG_SavePNG(picture, file.string().c_str()) != 0) {
            std::cerr << "flipfall_art: cannot write " << file << ": " << SDL_GetError() << '\n';
            ++failures;
        }
        // SDL_FreeSurface ignores null, so a failed draw may reach it.
        SDL_FreeSurface(picture);
    }
    std::string sheet;
    int cell = 160;
    std::vector<std::string> only;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sheet" && i + 1 < argc)
            sheet = argv[++i];
        else if (arg == "--cell" && i + 1 < argc)
            cell = std::max(32, std::atoi(argv[++i]));
        else if (arg == "--only") {
            // Names are taken up to the next argument that starts with '-': "--only saw box --cell
            // 96" collects saw and box.
            while (i + 1 < argc && argv[i + 1][0] != '-')
                only.push_back(argv[++i]);
        }
    }
    if (!sheet.empty() && !WriteSheet(sheet, cell, only)) {
        std::cerr << "flipfall_art: cannot write the sheet " << sheet << '\n';
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
