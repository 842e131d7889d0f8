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
    const __m128i full = _mm_set1_epi16(255);
    const __m128i colour = _mm_set_epi16(0, 255, 255, 255, 0, 255, 255, 255);
    const __m128i opaque = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    // Two pixels' channels: the colour by the source's alpha, the alpha as if the source's were full.
    const auto over = [&](__m128i s, __m128i t) {
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
        if (fade != 255) a = Div255(_mm_mullo_epi16(a, fadeBy));
        s = _mm_or_si128(_mm_and_si128(s, colour), opaque);
        return Over(_mm_mullo_epi16(s, a), t, _mm_sub_epi16(full, a));
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = LoadPixels(in + i), t = LoadPixels(out + i);
        const __m128i low = over(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(t, zero));
        const __m128i high = over(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(t, zero));
        StorePixels(out + i, _mm_packus_epi16(low, high));
    }
    for (; i < n; ++i)
        out[i] = BlendPixel(fade == 255 ? in[i] : Faded(in[i], fade), out[i]);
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

#endif

} // namespace eng
