#include "engine/render/PixelSpans.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng {

#if defined(__SSE2__)
namespace {

// Four pixels at a time, as sixteen 16-bit channels: two pixels' blue, green, red and alpha in each
// half. A channel's products stay under 255 * 255 + 255, so nothing carries between channels.

inline __m128i LoadPixels(const uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void StorePixels(uint32_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

/// Each 16-bit channel divided by 255 and rounded, as Div255Pair does.
inline __m128i Div255(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

/// Two pixels' channels: `source` (already multiplied by its alpha) plus `target` times `keep`.
inline __m128i Over(__m128i source, __m128i target, __m128i keep) {
    return Div255(_mm_add_epi16(source, _mm_mullo_epi16(target, keep)));
}

/// Two pixels' channels: `source` over `target`, the colour by the source's alpha scaled by
/// `fade` (all 255 keeps it), the alpha as if the source's were full.
inline __m128i OverPixels(__m128i source, __m128i target, uint32_t fade, __m128i fadeBy) {
    const __m128i full = _mm_set1_epi16(255);
    const __m128i colour = _mm_set_epi16(0, 255, 255, 255, 0, 255, 255, 255);
    const __m128i opaque = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, 0xff), 0xff);
    if (fade != 255) a = Div255(_mm_mullo_epi16(a, fadeBy));
    source = _mm_or_si128(_mm_and_si128(source, colour), opaque);
    return Over(_mm_mullo_epi16(source, a), target, _mm_sub_epi16(full, a));
}

/// Two pixels' channels, `q` weighed `w` of 256 against `p` in each channel.
inline __m128i Mix(__m128i p, __m128i q, __m128i w) {
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(256), w);
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(p, keep), _mm_mullo_epi16(q, w));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

/// Two weights, each for the four channels of its pixel.
inline __m128i Weights(uint32_t first, uint32_t second) {
    return _mm_set_epi16(short(second), short(second), short(second), short(second), short(first), short(first),
                         short(first), short(first));
}

} // namespace

void FillSpan(uint32_t* out, int n, uint32_t color) {
    const __m128i v = _mm_set1_epi32(int(color));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        StorePixels(out + i, v);
        StorePixels(out + i + 4, v);
    }
    for (; i + 4 <= n; i += 4)
        StorePixels(out + i, v);
    for (; i < n; ++i)
        out[i] = color;
}

void BlendSpan(uint32_t* out, int n, uint32_t color) {
    const uint32_t a = color >> 24;
    const auto channel = [a](uint32_t c) { return short(c * a); };
    const short b = channel(color & 0xffu), g = channel((color >> 8) & 0xffu), r = channel((color >> 16) & 0xffu);
    const short alpha = channel(255);
    const __m128i source = _mm_set_epi16(alpha, r, g, b, alpha, r, g, b);
    const __m128i keep = _mm_set1_epi16(short(255 - a));
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i t = LoadPixels(out + i);
        const __m128i low = Over(source, _mm_unpacklo_epi8(t, zero), keep);
        const __m128i high = Over(source, _mm_unpackhi_epi8(t, zero), keep);
        StorePixels(out + i, _mm_packus_epi16(low, high));
    }
    for (; i < n; ++i)
        out[i] = BlendPixel(color, out[i]);
}

void BlendPixels(uint32_t* out, const uint32_t* in, int n, uint32_t fade) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i fadeBy = _mm_set1_epi16(short(fade));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = LoadPixels(in + i), t = LoadPixels(out + i);
        const __m128i low = OverPixels(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(t, zero), fade, fadeBy);
        const __m128i high = OverPixels(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(t, zero), fade, fadeBy);
        StorePixels(out + i, _mm_packus_epi16(low, high));
    }
    for (; i < n; ++i)
        out[i] = BlendPixel(fade == 255 ? in[i] : Faded(in[i], fade), out[i]);
}

void FilterSpan(uint32_t* out, int n, const uint32_t* upper, const uint32_t* lower, uint32_t rowWeight,
                const TexelPair* columns, uint32_t tint) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i down = _mm_set1_epi16(short(rowWeight));
    const __m128i tintBy = _mm_unpacklo_epi8(_mm_set1_epi32(int(tint)), zero);
    const __m128i fadeBy = _mm_set1_epi16(255);
    const bool white = tint == 0xffffffffu;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const TexelPair* c = columns + i;
        const auto texels = [c](const uint32_t* row, bool second) {
            const auto at = [&](int k) { return int(row[second ? c[k].b : c[k].a]); };
            return _mm_set_epi32(at(3), at(2), at(1), at(0));
        };
        const __m128i ua = texels(upper, false), la = texels(lower, false);
        const __m128i ub = texels(upper, true), lb = texels(lower, true);
        const __m128i t = LoadPixels(out + i);
        const auto half = [&](auto unpack, __m128i across, __m128i target) {
            const __m128i left = Mix(unpack(ua, zero), unpack(la, zero), down);
            const __m128i right = Mix(unpack(ub, zero), unpack(lb, zero), down);
            __m128i pixel = Mix(left, right, across);
            if (!white) pixel = Div255(_mm_mullo_epi16(pixel, tintBy));
            return OverPixels(pixel, target, 255, fadeBy);
        };
        const __m128i low = half([](__m128i a, __m128i b) { return _mm_unpacklo_epi8(a, b); }, Weights(c[0].w, c[1].w),
                                 _mm_unpacklo_epi8(t, zero));
        const __m128i high = half([](__m128i a, __m128i b) { return _mm_unpackhi_epi8(a, b); },
                                  Weights(c[2].w, c[3].w), _mm_unpackhi_epi8(t, zero));
        StorePixels(out + i, _mm_packus_epi16(low, high));
    }
    for (; i < n; ++i) {
        const TexelPair& c = columns[i];
        const uint32_t pixel = MixPixels(MixPixels(upper[c.a], lower[c.a], rowWeight), MixPixels(upper[c.b], lower[c.b], rowWeight), c.w);
        out[i] = BlendPixel(white ? pixel : TintPixel(pixel, tint), out[i]);
    }
}

#else

void FillSpan(uint32_t* out, int n, uint32_t color) {
    for (int i = 0; i < n; ++i)
        out[i] = color;
}

void BlendSpan(uint32_t* out, int n, uint32_t color) {
    for (int i = 0; i < n; ++i)
        out[i] = BlendPixel(color, out[i]);
}

void BlendPixels(uint32_t* out, const uint32_t* in, int n, uint32_t fade) {
    for (int i = 0; i < n; ++i)
        out[i] = BlendPixel(fade == 255 ? in[i] : Faded(in[i], fade), out[i]);
}

void FilterSpan(uint32_t* out, int n, const uint32_t* upper, const uint32_t* lower, uint32_t rowWeight,
                const TexelPair* columns, uint32_t tint) {
    for (int i = 0; i < n; ++i) {
        const TexelPair& c = columns[i];
        const uint32_t pixel = MixPixels(MixPixels(upper[c.a], lower[c.a], rowWeight), MixPixels(upper[c.b], lower[c.b], rowWeight), c.w);
        out[i] = BlendPixel(tint == 0xffffffffu ? pixel : TintPixel(pixel, tint), out[i]);
    }
}

#endif

} // namespace eng
