#include "engine/render/PictureCopier.h"

#include "engine/render/PixelSpans.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace eng {
namespace {

/// Copies not drawn for this many frames are dropped, and all but this frame's beyond kMostBytes.
constexpr int64_t kKeepFrames = 60;
constexpr size_t kMostBytes = size_t(64) << 20;
/// Copies of more pixels than this are always drawn straight.
constexpr size_t kLargestKept = 512 * 512;

/// x / 255, rounded, for x up to 255 * 255.
inline uint32_t Div255(uint32_t x) {
    return ((x + 128) * 257) >> 16;
}

template <class T>
void Put(std::string& key, const T& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

/// The picture's texel (`u`, `v`) filtered between its four neighbours, the picture's edge repeated.
struct Axis {
    int a = 0, b = 0;   // the two texels
    uint32_t w = 0;     // weight of b, 0-256
};

Axis Sample(float t, float step, int i, int size) {
    float at = t + (float(i) + 0.5f) * step - 0.5f;
    at = std::clamp(at, 0.0f, float(size - 1));
    Axis axis;
    axis.a = int(at);
    axis.b = std::min(axis.a + 1, size - 1);
    // Rounded half up, as lround rounds a weight that is never negative: exact in double.
    axis.w = uint32_t(double((at - float(axis.a)) * 256.0f) + 0.5);
    return axis;
}

uint32_t Mix(uint32_t p, uint32_t q, uint32_t w) {
    // Per channel (p (256 - w) + q w + 128) / 256, two channels at a time.
    const uint32_t keep = 256 - w;
    const uint32_t rb = (((p & 0x00ff00ffu) * keep + (q & 0x00ff00ffu) * w + 0x00800080u) >> 8) & 0x00ff00ffu;
    const uint32_t ag = (((p >> 8) & 0x00ff00ffu) * keep + ((q >> 8) & 0x00ff00ffu) * w + 0x00800080u) & 0xff00ff00u;
    return rb | ag;
}

void StretchPiece(const PixelImage& image, const PictureCopier::Piece& piece, uint32_t* copy, int copyWidth) {
    const int w = piece.x1 - piece.x0, h = piece.y1 - piece.y0;
    if (w <= 0 || h <= 0) return;
    if (piece.plain) {
        for (int y = piece.y0; y < piece.y1; ++y)
            std::fill_n(copy + size_t(y) * size_t(copyWidth) + size_t(piece.x0), size_t(w), piece.color);
        return;
    }
    const float stepU = (piece.u1 - piece.u0) / float(w), stepV = (piece.v1 - piece.v0) / float(h);
    std::vector<Axis> columns(static_cast<size_t>(w));
    for (int i = 0; i < w; ++i)
        columns[size_t(i)] = Sample(piece.u0, stepU, i, image.width);
    for (int j = 0; j < h; ++j) {
        const Axis row = Sample(piece.v0, stepV, j, image.height);
        const uint32_t* top = image.argb.data() + size_t(row.a) * size_t(image.width);
        const uint32_t* bottom = image.argb.data() + size_t(row.b) * size_t(image.width);
        uint32_t* out = copy + size_t(piece.y0 + j) * size_t(copyWidth) + size_t(piece.x0);
        for (int i = 0; i < w; ++i) {
            const Axis& c = columns[size_t(i)];
            out[i] = Mix(Mix(top[c.a], bottom[c.a], row.w), Mix(top[c.b], bottom[c.b], row.w), c.w);
        }
    }
}

inline uint32_t TintPixel(uint32_t p, SDL_Color tint) {
    return (Div255((p >> 24) * tint.a) << 24) | (Div255(((p >> 16) & 0xff) * tint.r) << 16) |
           (Div255(((p >> 8) & 0xff) * tint.g) << 8) | Div255((p & 0xff) * tint.b);
}

inline bool White(SDL_Color tint) {
    return tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
}

/// `pixel` (already tinted) into `out`: copied when opaque, blended when translucent, skipped when clear.
inline void Paint(uint32_t* out, uint32_t pixel) {
    const uint32_t a = pixel >> 24;
    if (a == 255) *out = pixel;
    else if (a != 0) *out = BlendPixel(pixel, *out);
}

} // namespace

/// One piece stretched straight into the target, for a copy drawn at a new size every frame (a
/// camera that zooms): nothing is kept. Each row of the copy filters between two rows of the picture;
/// along that pair, runs of clear texels are skipped and runs of one colour filled, so that a sky
/// or a far silhouette costs little more than its edge; only the rest is filtered texel by texel.
void PictureCopier::StretchInto(SDL_Surface& target, const PixelImage& image, const Piece& piece, int x, int y,
                                SDL_Color tint, int cx0, int cy0, int cx1, int cy1) {
    const int w = piece.x1 - piece.x0, h = piece.y1 - piece.y0;
    const int left = x + piece.x0, top = y + piece.y0;
    const int from = std::max(left, cx0), to = std::min(left + w, cx1);
    const int rowFrom = std::max(top, cy0), rowTo = std::min(top + h, cy1);
    if (w <= 0 || h <= 0 || from >= to || rowFrom >= rowTo) return;
    auto row = [&](int r) {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target.pixels) + size_t(r) * size_t(target.pitch));
    };
    if (piece.plain) {
        const uint32_t color = TintPixel(piece.color, tint);
        if (color >> 24 == 0) return;
        for (int r = rowFrom; r < rowTo; ++r) {
            owed_.Settle(r);
            if (color >> 24 == 255) FillSpan(row(r) + from, to - from, color);
            else BlendSpan(row(r) + from, to - from, color);
        }
        return;
    }
    const float stepU = (piece.u1 - piece.u0) / float(w), stepV = (piece.v1 - piece.v0) / float(h);
    std::vector<Axis> columns(static_cast<size_t>(to - from));
    for (int i = from; i < to; ++i)
        columns[size_t(i - from)] = Sample(piece.u0, stepU, i - left, image.width);
    const bool increasing = stepU > 0.0f;
    // For the pair of picture rows a copy row filters between: where each texel's run of texels ends
    // (one past its last), a run being texels clear in both rows or alike in each row, so that the
    // filtered colour is the same all along it at any weight between the rows.
    if (image.sameUntil.size() != image.argb.size()) {
        // Runs along each row of the picture, found once for all its copies.
        image.sameUntil.resize(image.argb.size());
        image.clearUntil.resize(image.argb.size());
        image.FindRuns(0, image.height);
    }
    const bool white = White(tint);
    for (int r = rowFrom; r < rowTo; ++r) {
        const Axis v = Sample(piece.v0, stepV, r - top, image.height);
        const size_t upperRow = size_t(v.a) * size_t(image.width), lowerRow = size_t(v.b) * size_t(image.width);
        const uint32_t* upper = image.argb.data() + upperRow;
        const uint32_t* lower = image.argb.data() + lowerRow;
        // Where the run of texels starting at `c` ends in both rows: texels alike in each row, or
        // clear in both, filter to one colour at any weight between the rows.
        auto runEndAt = [&](int c) {
            const int same = std::min(image.sameUntil[upperRow + size_t(c)], image.sameUntil[lowerRow + size_t(c)]);
            const int clear = std::min(image.clearUntil[upperRow + size_t(c)], image.clearUntil[lowerRow + size_t(c)]);
            return std::max(same, clear);
        };
        uint32_t* out = row(r);
        if (from == 0 && to == target.w) {
            // A copy row across the whole target in one colour (a sky's) changes the row's one
            // colour, if it has one, or gives it one if it is opaque: worked out here, written later.
            const Axis& c = columns.front();
            if (increasing && columns.back().b < runEndAt(c.a)) {
                const uint32_t pixel = Mix(upper[c.a], lower[c.a], v.w);
                const uint32_t color = white ? pixel : TintPixel(pixel, tint);
                if (color >> 24 == 255 || owed_.Owes(r)) {
                    if (owed_.count == 0) {
                        owed_.target = &target;
                        owed_.color.assign(size_t(target.h), 0u);
                        owed_.owed.assign(size_t(target.h), 0);
                    }
                    uint32_t& one = owed_.color[size_t(r)];
                    one = color >> 24 == 255 ? color : BlendPixel(color, one);
                    if (!owed_.owed[size_t(r)]) {
                        owed_.owed[size_t(r)] = 1;
                        ++owed_.count;
                    }
                    continue;
                }
            }
        }
        owed_.Settle(r);
        int lastTexel = -1, lastEnd = 0; // a stretched picture reads each texel for a few pixels in turn
        for (int i = from; i < to;) {
            const Axis& c = columns[size_t(i - from)];
            if (c.a != lastTexel) {
                lastTexel = c.a;
                lastEnd = runEndAt(c.a);
            }
            const int end = lastEnd;
            if (increasing && c.b < end) {
                // This pixel and the next ones read texels of one run: one colour, found once. The
                // run's last pixel is where the sampling reaches its last texel, then made sure of.
                const int n = to - from;
                int j = n;
                if (end < image.width) {
                    const float reach = (float(end - 1) + 0.5f - piece.u0) / stepU - 0.5f - float(from - left);
                    j = std::clamp(int(std::ceil(reach)), i - from + 1, n);
                    while (j < n && columns[size_t(j)].b < end)
                        ++j;
                    while (j > i - from + 1 && columns[size_t(j - 1)].b >= end)
                        --j;
                }
                j += from;
                const uint32_t pixel = Mix(upper[c.a], lower[c.a], v.w);
                const uint32_t color = white ? pixel : TintPixel(pixel, tint);
                const uint32_t alpha = color >> 24;
                if (alpha == 255) FillSpan(out + i, j - i, color);
                else if (alpha != 0) BlendSpan(out + i, j - i, color);
                i = j;
                continue;
            }
            const uint32_t pixel = Mix(Mix(upper[c.a], lower[c.a], v.w), Mix(upper[c.b], lower[c.b], v.w), c.w);
            Paint(out + i, white ? pixel : TintPixel(pixel, tint));
            ++i;
        }
    }
}

PictureCopier::Kept& PictureCopier::Make(const std::string& key, const std::shared_ptr<const PixelImage>& image,
                                         const std::vector<Piece>& pieces, int width, int height, SDL_Color tint) {
    Kept kept;
    kept.image = image;
    kept.width = width;
    kept.height = height;
    kept.argb.assign(size_t(width) * size_t(height), 0u);
    for (const Piece& piece : pieces)
        StretchPiece(*image, piece, kept.argb.data(), width);
    if (!White(tint))
        for (uint32_t& p : kept.argb)
            p = TintPixel(p, tint);
    kept.rowRuns.reserve(size_t(height) + 1);
    for (int y = 0; y < height; ++y) {
        kept.rowRuns.push_back(uint32_t(kept.runs.size()));
        const uint32_t* row = kept.argb.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width;) {
            const uint32_t a = row[x] >> 24;
            int end = x + 1;
            if (a == 0) {
                while (end < width && (row[end] >> 24) == 0) ++end;
            } else {
                const bool opaque = a == 255;
                while (end < width && (row[end] >> 24) != 0 && ((row[end] >> 24) == 255) == opaque) ++end;
                kept.runs.push_back({x, end - x, opaque});
            }
            x = end;
        }
    }
    kept.rowRuns.push_back(uint32_t(kept.runs.size()));
    bytes_ += kept.bytes();
    return copies_.emplace(key, std::move(kept)).first->second;
}

void PixelImage::FindRuns(int y0, int y1) const {
    if (sameUntil.size() != argb.size() || clearUntil.size() != argb.size()) return;
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
        const size_t base = size_t(y) * size_t(width);
        const uint32_t* px = argb.data() + base;
        int same = width, clear = width;
        for (int x = width - 1; x >= 0; --x) {
            if (x + 1 < width && px[x] != px[x + 1]) same = x + 1;
            if (px[x] >> 24 != 0) clear = x;
            sameUntil[base + size_t(x)] = same;
            clearUntil[base + size_t(x)] = clear;
        }
    }
}

void PictureCopier::OwedRows::Settle(int row) {
    if (!Owes(row)) return;
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) + size_t(row) * size_t(target->pitch));
    FillSpan(out, target->w, color[size_t(row)]);
    owed[size_t(row)] = 0;
    --count;
}

void PictureCopier::ClearTarget(SDL_Surface& target, uint32_t color) {
    if (owed_.target != &target) Settle();
    owed_.target = &target;
    owed_.color.assign(size_t(target.h), color);
    owed_.owed.assign(size_t(target.h), 1);
    owed_.count = target.h;
}

void PictureCopier::Settle() {
    for (int row = 0; owed_.count > 0 && row < int(owed_.owed.size()); ++row)
        owed_.Settle(row);
}

bool PictureCopier::Copy(SDL_Surface& target, const std::shared_ptr<const PixelImage>& image,
                         const std::vector<Piece>& pieces, int x, int y, int width, int height, SDL_Color tint,
                         const SDL_Rect& clip) {
    const int cx0 = std::max({x, clip.x, 0}), cy0 = std::max({y, clip.y, 0});
    const int cx1 = std::min({x + width, clip.x + clip.w, target.w});
    const int cy1 = std::min({y + height, clip.y + clip.h, target.h});
    if (!image || width <= 0 || height <= 0 || cx0 >= cx1 || cy0 >= cy1) return false;
    if (owed_.count > 0 && owed_.target != &target) Settle();

    // A fade changes only the copy's alpha: the kept picture is tinted by the colour alone, and
    // the alpha is applied as it is copied.
    const uint32_t alpha = tint.a;
    tint.a = 255;
    std::string key;
    key.reserve(32 + pieces.size() * 40);
    Put(key, image.get());
    Put(key, width);
    Put(key, height);
    Put(key, tint);
    for (const Piece& p : pieces) {
        Put(key, p.u0), Put(key, p.v0), Put(key, p.u1), Put(key, p.v1);
        Put(key, p.x0), Put(key, p.y0), Put(key, p.x1), Put(key, p.y1);
        Put(key, p.plain ? p.color : 0u), Put(key, p.plain);
    }
    auto it = copies_.find(key);
    if (it != copies_.end() && it->second.image.lock() != image) {
        // Another picture now lives where the kept one's did.
        bytes_ -= it->second.bytes();
        copies_.erase(it);
        it = copies_.end();
    }
    if (it == copies_.end() && (size_t(width) * size_t(height) > kLargestKept || !askedLastFrame_.contains(key))) {
        // Not asked for in the frame before (a zooming camera draws it at a new size each frame), or
        // larger than is worth keeping (a sky far wider than the screen): drawn straight, and kept
        // only if the next frame asks for it again.
        SDL_Color full = tint;
        full.a = uint8_t(alpha);
        for (const Piece& piece : pieces)
            StretchInto(target, *image, piece, x, y, full, cx0, cy0, cx1, cy1);
        askedThisFrame_.insert(std::move(key));
        return true;
    }
    Kept& kept = it != copies_.end() ? it->second : Make(key, image, pieces, width, height, tint);
    kept.lastDrawn = frame_;

    for (int row = cy0; row < cy1; ++row) {
        owed_.Settle(row);
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target.pixels) + size_t(row) * size_t(target.pitch)) + x;
        const uint32_t* in = kept.argb.data() + size_t(row - y) * size_t(width);
        const int from = cx0 - x, to = cx1 - x;
        for (uint32_t r = kept.rowRuns[size_t(row - y)]; r < kept.rowRuns[size_t(row - y) + 1]; ++r) {
            const Run& run = kept.runs[r];
            const int s = std::max(run.start, from), e = std::min(run.start + run.length, to);
            if (s >= e) continue;
            if (run.opaque && alpha == 255) std::memcpy(out + s, in + s, size_t(e - s) * 4);
            else BlendPixels(out + s, in + s, e - s, alpha);
        }
    }
    return true;
}

void PictureCopier::EndFrame() {
    ++frame_;
    askedLastFrame_.swap(askedThisFrame_);
    askedThisFrame_.clear();
    const bool full = bytes_ > kMostBytes;
    for (auto it = copies_.begin(); it != copies_.end();) {
        const bool stale = it->second.lastDrawn < frame_ - kKeepFrames || (full && it->second.lastDrawn < frame_ - 1);
        if (stale) {
            bytes_ -= it->second.bytes();
            it = copies_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace eng
