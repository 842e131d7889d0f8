#pragma once

#include "engine/render/Draw.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Surface;

namespace eng {

class ArtCanvas;

/// The colours of the game's one look: a light sky, dark stick figures and outlines, saturated
/// hazards. Generated art is mostly white so that sprites tint it with these.
namespace Palette {
inline constexpr Color kBackground{0.925f, 0.941f, 0.961f, 1.0f}; // light grey-blue sky
inline constexpr Color kInk{0.133f, 0.145f, 0.176f, 1.0f};        // stick figures, outlines, text
inline constexpr Color kGround{0.545f, 0.584f, 0.651f, 1.0f};     // level shapes
inline constexpr Color kGroundDark{0.349f, 0.384f, 0.443f, 1.0f}; // level shape edges
inline constexpr Color kHazardRed{0.902f, 0.161f, 0.200f, 1.0f};
inline constexpr Color kHazardOrange{0.980f, 0.451f, 0.078f, 1.0f};
inline constexpr Color kHazardYellow{1.000f, 0.776f, 0.039f, 1.0f};
inline constexpr Color kAccent{0.133f, 0.545f, 0.949f, 1.0f}; // buttons and highlights
inline constexpr Color kHealth{0.220f, 0.780f, 0.353f, 1.0f};
inline constexpr Color kGold{0.980f, 0.737f, 0.161f, 1.0f};
inline constexpr Color kBlood{0.722f, 0.055f, 0.098f, 1.0f};
inline constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
} // namespace Palette

/// One picture the art generator knows how to draw.
struct ArtEntry {
    std::string name;
    int width;     // px
    int height;    // px
    Border border; // nine-slice insets, px (zero for pictures that are only scaled)
    std::function<void(ArtCanvas& canvas)> draw;
};

/// The game's shapes, icons and interface pieces, the pictures of the levels' world (sky,
/// silhouettes, ground faces, level pieces) and the pieces of outfits a figure can wear: together
/// they are Art::Entries().
const std::vector<ArtEntry>& CoreArtEntries();
const std::vector<ArtEntry>& LevelArtEntries();
const std::vector<ArtEntry>& OutfitArtEntries();

/// Pictures drawn by code: shapes for level pieces and limbs, particles, icons, coins, bars and
/// button faces. Each is drawn the first time it is asked for and kept for the life of the program.
class Art {
public:
    /// Every built-in picture, in a fixed order.
    static const std::vector<ArtEntry>& Entries();
    /// A built-in picture or one added since; none for a name it does not know.
    static const ArtEntry* Find(std::string_view name);
    /// Adds a picture drawn by code outside the engine (a stunt's icon from the stunt's own pose), found
    /// and cached by its name like the built-in ones. A name already known keeps its first picture:
    /// false then.
    static bool Add(ArtEntry entry);
    /// Pictures named `prefix` + something, made when first asked for: `make` is handed the whole name
    /// and Adds its picture, or answers false when it has none by that name.
    static void AddFamily(std::string prefix, std::function<bool(std::string_view name)> make);
    static bool Has(std::string_view name) { return Find(name) != nullptr; }
    /// The picture as an RGBA32 surface owned by the cache (do not modify or free it); none for a
    /// name it does not know. Safe to call from any thread.
    static const SDL_Surface* Surface(std::string_view name);
    /// Draws a picture afresh (the art tool and tests); the caller frees the surface.
    static SDL_Surface* Draw(const ArtEntry& entry);
};

} // namespace eng
