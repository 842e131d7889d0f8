#pragma once

#include <cstdint>

namespace eng {

// Runs of ARGB8888 pixels along a row of the offscreen target, written the way SDL's blend mode
// writes them: the colour by the source's alpha, the alpha added to what the target keeps of its own,
// each channel divided by 255 and rounded. The fast forms (several pixels at a time where the
// processor has the instructions) give exactly the pixels BlendPixel gives one at a time.

/// Two 8-bit products per 32 bits (at bits 0 and 16), each divided by 255 and rounded.
inline uint32_t Div255Pair(uint32_t x) {
    x += 0x00800080u;
    return ((x + ((x >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
}

/// `source` over `target`, two channels at a time.
inline uint32_t BlendPixel(uint32_t source, uint32_t target) {
    const uint32_t a = source >> 24, keep = 255 - a;
    const uint32_t rb = Div255Pair((source & 0x00ff00ffu) * a + (target & 0x00ff00ffu) * keep);
    const uint32_t ag = Div255Pair((((source >> 8) & 0xffu) | 0x00ff0000u) * a + ((target >> 8) & 0x00ff00ffu) * keep);
    return rb | (ag << 8);
}

/// `pixel`'s alpha scaled by `fade` (0-255), rounded.
inline uint32_t Faded(uint32_t pixel, uint32_t fade) {
    return (pixel & 0xffffffu) | ((((pixel >> 24) * fade + 128) * 257 >> 16) << 24);
}

/// `n` pixels set to `color`.
void FillSpan(uint32_t* out, int n, uint32_t color);
/// One translucent `color` over `n` pixels.
void BlendSpan(uint32_t* out, int n, uint32_t color);
/// Each of `n` pixels of `in` over the pixel of `out` under it, its alpha first scaled by `fade`
/// (0-255: 255 keeps it).
void BlendPixels(uint32_t* out, const uint32_t* in, int n, uint32_t fade = 255);

} // namespace eng
