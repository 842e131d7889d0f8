/*
 * Turns shapes given as signed distance functions into an anti-aliased picture held in a float
 * buffer. The Sdf functions measure the distance from a point to a shape, and Cover turns that
 * distance into a coverage per pixel for the fills and for Erase. Painting composites onto what is
 * already there, so the order of calls decides what ends up on top. The buffer stays premultiplied
 * until Pixel divides the alpha out, which ToSurface relies on when it builds the 8-bit surface.
 */
#include "engine/render/ArtCanvas.h"

#include <SDL.h>
#include <cstdint>

namespace eng {

namespace Sdf {

float Circle(Vec2 p, Vec2 center, float radius) {
    return (p - center).Length() - radius;
}

float RoundBox(Vec2 p, Vec2 center, Vec2 half, float radius) {
    const Vec2 d = p - center;
    // The box is shrunk by the radius here and grown back by the final subtraction, which rounds
    // the corners without enlarging it. With half.x 30 and radius 6, a point 30 px right of the
    // centre gives q.x = 6 and a distance of 0.
    const Vec2 q{std::abs(d.x) - half.x + radius, std::abs(d.y) - half.y + radius};
    const Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return outside.Length() + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

float Capsule(Vec2 p, Vec2 a, Vec2 b, float radius) {
    const Vec2 pa = p - a, ba = b - a;
    const float len2 = Dot(ba, ba);
    // When a and b coincide there is no direction to project on, so h stays 0 and the capsule
    // becomes a circle around a.
    const float h = len2 > 0.0f ? Clamp01(Dot(pa, ba) / len2) : 0.0f;
    return (pa - ba * h).Length() - radius;
}

float Polygon(Vec2 p, std::span<const Vec2> v) {
    const size_t n = v.size();
    // Returning early also keeps v[0] and n - 1 valid for an empty span; the huge distance gives
    // no coverage.
    if (n < 3) return 1e9f;
    float d = Dot(p - v[0], p - v[0]);
    float sign = 1.0f;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const Vec2 e = v[j] - v[i];
        const Vec2 w = p - v[i];
        const Vec2 b = w - e * Clamp01(Dot(w, e) / Dot(e, e));
        // Distances stay squared through the loop, so one square root at the end is enough.
        d = std::min(d, Dot(b, b));
        // Crossings of a ray towards +x decide inside or outside (even-odd).
        const bool c0 = p.y >= v[i].y, c1 = p.y<v[j].y, c2 = e.x * w.y> e.y * w.x;
        // One comparison includes the corner's y and the other excludes it, so a corner shared by
        // two edges is not counted twice.
        if ((c0 && c1 && c2) || (!c0 && !c1 && !c2)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

float Arc(Vec2 p, Vec2 center, float radius, float from, float to, float halfWidth) {
    const Vec2 v = p - center;
    float angle = std::atan2(v.y, v.x) * kRad2Deg;
    const float span = to - from;
    // Angles are compared relative to the start, so arcs may cross the ±180 degree jump of atan2.
    // For an arc from 200 to 250, a point at -135 gives -335, then 25 after the wrap, which lies
    // within the span of 50.
    float rel = std::fmod(angle - from, 360.0f);
    if (rel < 0.0f) rel += 360.0f;
    if (rel <= span) return std::abs(v.Length() - radius) - halfWidth;
    const Vec2 a = center + Vec2{std::cos(from * kDeg2Rad), std::sin(from * kDeg2Rad)} * radius;
    const Vec2 b = center + Vec2{std::cos(to * kDeg2Rad), std::sin(to * kDeg2Rad)} * radius;
    // Outside the sweep the nearest part of the arc is one of its two ends, which makes the ends
    // round.
    return std::min((p - a).Length(), (p - b).Length()) - halfWidth;
}

} // namespace Sdf

ArtCanvas::ArtCanvas(int width, int height)
    : width_(width), height_(height), pixels_(size_t(width) * size_t(height) * 4, 0.0f) {}

template <class Paint> void ArtCanvas::Cover(const Shape& shape, Paint paint) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Vec2 p{float(x) + 0.5f, float(y) + 0.5f};
            // A distance of -0.5 or less covers the pixel fully, 0 covers half of it and 0.5 or
            // more leaves it untouched.
            const float coverage = Clamp01(0.5f - shape(p));
            if (coverage <= 0.0f) continue;
            paint(&pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4], p, coverage);
        }
}

void ArtCanvas::Fill(const Shape& shape, Color color) {
    FillVertical(shape, color, color, 0.0f, 1.0f);
}

void ArtCanvas::FillVertical(const Shape& shape, Color top, Color bottom, float y0, float y1) {
    // A range of almost no height would divide by zero; a negative span is kept, so y0 may lie
    // below y1.
    const float span = std::abs(y1 - y0) > 1e-6f ? y1 - y0 : 1.0f;
    Cover(shape, [&](float* px, Vec2 p, float coverage) {
        const Color c = Lerp(top, bottom, Clamp01((p.y - y0) / span));
        const float a = c.a * coverage;
        px[0] = c.r * a + px[0] * (1.0f - a);
        px[1] = c.g * a + px[1] * (1.0f - a);
        px[2] = c.b * a + px[2] * (1.0f - a);
        px[3] = a + px[3] * (1.0f - a);
    });
}

void ArtCanvas::Erase(const Shape& shape) {
    // Scaling all four channels alike keeps the pixel premultiplied, so its straight colour does
    // not shift as it fades.
    Cover(shape, [](float* px, Vec2, float coverage) {
        for (int i = 0; i < 4; ++i)
            px[i] *= 1.0f - coverage;
    });
}

Color ArtCanvas::Pixel(int x, int y) const {
    const float* px = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
    if (px[3] <= 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
    return {px[0] / px[3], px[1] / px[3], px[2] / px[3], px[3]};
}

SDL_Surface* ArtCanvas::ToSurface() const {
    const size_t count = size_t(width_) * size_t(height_);
    std::vector<Color> straight(count);
    std::vector<bool> known(count);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const size_t i = size_t(y) * size_t(width_) + size_t(x);
            straight[i] = Pixel(x, y);
            // At or below this alpha a pixel rounds to 0 in the 8-bit output, so its colour is
            // replaced by that of its neighbours.
            known[i] = straight[i].a > 1.0f / 512.0f;
        }
    // Bleed colours a few pixels outwards into the transparent area (alpha stays 0).
    for (int pass = 0; pass < 3; ++pass) {
        // Pixels filled in this pass are marked only in the copy, so each pass grows the colour by
        // exactly one pixel, whatever the scan order.
        std::vector<bool> next = known;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const size_t i = size_t(y) * size_t(width_) + size_t(x);
                if (known[i]) continue;
                float r = 0, g = 0, b = 0;
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
                        const size_t j = size_t(ny) * size_t(width_) + size_t(nx);
                        if (!known[j]) continue;
                        r += straight[j].r;
                        g += straight[j].g;
                        b += straight[j].b;
                        ++n;
                    }
                if (n == 0) continue;
                straight[i] = {r / float(n), g / float(n), b / float(n), straight[i].a};
                next[i] = true;
            }
        known = std::move(next);
    }

    // The caller owns the returned surface and must free it; null means SDL could not create it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    const auto byte = [](float v) { return uint8_t(std::lround(Clamp01(v) * 255.0f)); };
    for (int y = 0; y < height_; ++y) {
        // Rows are stepped by pitch because SDL may pad them beyond width * 4 bytes.
        auto* row = static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
        for (int x = 0; x < width_; ++x) {
            const Color& c = straight[size_t(y) * size_t(width_) + size_t(x)];
            row[x * 4 + 0] = byte(c.r);
            row[x * 4 + 1] = byte(c.g);
            row[x * 4 + 2] = byte(c.b);
            row[x * 4 + 3] = byte(c.a);
        }
    }
    return surface;
}

} // namespace eng
