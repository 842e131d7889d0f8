#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace eng {

/// Pixels of a picture kept in memory: ARGB8888, rows top to bottom without padding.
struct PixelImage {
    int width = 0;  // px
    int height = 0; // px
    std::vector<uint32_t> argb;
    // For each pixel, one past the last pixel of its row that is the same as it, and one past the last
    // clear one from it on (itself if it is not clear): made when first needed; whoever changes the
    // pixels of some rows finds them again for those rows.
    mutable std::vector<int> sameUntil, clearUntil;

    /// Finds sameUntil and clearUntil for rows `y0` to `y1` (one past the last), if they are kept.
    void FindRuns(int y0, int y1) const;
};

/// The offscreen target's copies of pictures square to the pixels, done by the game instead of SDL's
/// software renderer, which makes two scratch surfaces the size of the copy for every stretched,
/// tinted copy and blends it in three passes. Here a picture is stretched (filtered) and tinted once,
/// at the size it is drawn, and kept while it is drawn: each frame then copies its opaque runs of
/// pixels whole, blends the translucent ones and skips the clear ones. A nine-sliced panel is kept
/// as one picture of its nine pieces.
class PictureCopier {
public:
    /// Part of a picture stretched over part of the copy.
    struct Piece {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0; // texels of the picture; u1 < u0 mirrors it
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // px of the copy
        bool plain = false;                   // one colour (`color`) instead of the picture
        uint32_t color = 0;                   // ARGB, when plain
    };

    /// Draws `pieces` of `image` tinted by `tint` (RGBA, 255 leaves a channel as it is) into the
    /// `width` x `height` px copy whose top-left corner lies at (`x`, `y`) px of `target`, within
    /// `clip`. Returns false when the copy lies wholly outside the clip.
    bool Copy(SDL_Surface& target, const std::shared_ptr<const PixelImage>& image, const std::vector<Piece>& pieces,
              int x, int y, int width, int height, SDL_Color tint, const SDL_Rect& clip);
    /// The whole of `target` is `color` (ARGB) from now on. Its rows are written when a copy covers
    /// part of one, or by Settle: a row that copies cover whole, each in one colour (a sky's), is
    /// worked out once and written once, however many of them lie over it.
    void ClearTarget(SDL_Surface& target, uint32_t color);
    /// Writes the rows still owed to the target; before anything else draws into it or reads it.
    void Settle();
    /// Forgets the copies not drawn for a while; called once per frame drawn.
    void EndFrame();
    /// Forgets every copy, once the rows owed are written.
    void Clear() {
        Settle();
        copies_.clear();
        askedThisFrame_.clear();
        askedLastFrame_.clear();
        bytes_ = 0;
    }
    size_t keptCopies() const { return copies_.size(); }

private:
    /// A run of pixels along a row of a kept copy.
    struct Run {
        int start = 0, length = 0;
        bool opaque = false; // copied whole; else blended (clear runs are not kept)
    };
    struct Kept {
        std::weak_ptr<const PixelImage> image; // the picture it was made from, to see it is the same
        int width = 0, height = 0;
        std::vector<uint32_t> argb;
        std::vector<Run> runs;
        std::vector<uint32_t> rowRuns; // first run of each row, and one past the last row's
        int64_t lastDrawn = 0;
        size_t bytes() const { return argb.size() * 4 + runs.size() * sizeof(Run); }
    };

    /// Rows of the target known to be one colour each and not yet written.
    struct OwedRows {
        SDL_Surface* target = nullptr;
        std::vector<uint32_t> color; // ARGB, for each row
        std::vector<uint8_t> owed;   // for each row
        int count = 0;
        bool Owes(int row) const { return count > 0 && owed[size_t(row)] != 0; }
        /// Writes the row's colour into it, if it is owed.
        void Settle(int row);
    };

    /// One piece stretched straight into the target (see Copy).
    void StretchInto(SDL_Surface& target, const PixelImage& image, const Piece& piece, int x, int y,
                     SDL_Color tint, int cx0, int cy0, int cx1, int cy1);
    Kept& Make(const std::string& key, const std::shared_ptr<const PixelImage>& image,
               const std::vector<Piece>& pieces, int width, int height, SDL_Color tint);

    std::unordered_map<std::string, Kept> copies_;
    std::unordered_set<std::string> askedThisFrame_, askedLastFrame_; // copies drawn straight
    size_t bytes_ = 0;
    int64_t frame_ = 0;
    OwedRows owed_;
};

} // namespace eng
