#pragma once

// The sprite span loop written once over vectors of L pixels, for the span sources to compile
// for one instruction set each. Everything here is a template on L or static, so the builds for
// different instruction sets never share a symbol. No standard templates either, for the same
// reason.

#include "engine/platform/host/d3d/D3DTypes.h"
#include "engine/platform/host/d3d/RasterSpans.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tov {
namespace host {
namespace d3d {
namespace spans {

// L pixels as 32-bit words, the same words as 16-bit lanes (two channels of 0x00XX00YY each),
// and comparison masks.
template <int L> struct SLanes {
    typedef uint32_t P __attribute__((vector_size(4 * L)));
    typedef uint16_t H __attribute__((vector_size(4 * L)));
    typedef int32_t M __attribute__((vector_size(4 * L)));
};

template <int L> using TPixels = typename SLanes<L>::P;

template <int L> inline TPixels<L> splat(uint32_t value) {
    TPixels<L> v;
    for (int i = 0; i < L; ++i) {
        v[i] = value;
    }
    return v;
}

// The 16-bit lanes of a times those of b (no product above 65535).
template <int L> inline TPixels<L> mulLanes(TPixels<L> a, TPixels<L> b) {
    typedef typename SLanes<L>::H H;
    return (TPixels<L>)((H)a * (H)b);
}

// div255Lanes of the scalar loop: (y + (y >> 8)) >> 8 with y = x + 128 in each 16-bit lane is
// (y x 257) >> 16 while y stays below 65536, one high multiply.
template <int L> inline TPixels<L> div255Lanes(TPixels<L> x) {
#if defined(__AVX2__)
    if constexpr (L == 8) {
        const __m256i y = _mm256_add_epi16((__m256i)x, _mm256_set1_epi16(0x80));
        return (TPixels<L>)_mm256_mulhi_epu16(y, _mm256_set1_epi16(0x0101));
    }
#endif
#if defined(__SSE2__)
    if constexpr (L == 4) {
        const __m128i y = _mm_add_epi16((__m128i)x, _mm_set1_epi16(0x80));
        return (TPixels<L>)_mm_mulhi_epu16(y, _mm_set1_epi16(0x0101));
    }
#endif
    x += 0x00800080u;
    return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// A per-pixel weight 0..256 in both lanes of its word.
template <int L> inline TPixels<L> bothLanes(TPixels<L> f) {
    return f | (f << 16);
}

// Each pixel's alpha in both lanes of its word.
template <int L> inline TPixels<L> alphaLanes(TPixels<L> color) {
#if defined(__AVX2__)
    if constexpr (L == 8) {
        // Bytes 0 and 2 of each word from its byte 3, bytes 1 and 3 cleared.
        const __m256i pick =
            _mm256_setr_epi8(3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128, 3,
                             -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128);
        return (TPixels<L>)_mm256_shuffle_epi8((__m256i)color, pick);
    }
#endif
    return bothLanes<L>(color >> 24);
}

// lerpTexels: (a x (256 - f) + b x f) / 256 per channel; f2 is f in both lanes.
template <int L> inline TPixels<L> lerpTexels(TPixels<L> a, TPixels<L> b, TPixels<L> f2) {
    const TPixels<L> g2 = 0x01000100u - f2;
    const TPixels<L> rb =
        ((mulLanes<L>(a & 0x00FF00FFu, g2) + mulLanes<L>(b & 0x00FF00FFu, f2)) >> 8) & 0x00FF00FFu;
    const TPixels<L> ag =
        ((mulLanes<L>((a >> 8) & 0x00FF00FFu, g2) + mulLanes<L>((b >> 8) & 0x00FF00FFu, f2)) >> 8) &
        0x00FF00FFu;
    return rb | (ag << 8);
}

// lerpColor: (a x f + b x (255 - f)) / 255 per channel; f2 is f in both lanes.
template <int L> inline TPixels<L> lerpColor(TPixels<L> a, TPixels<L> b, TPixels<L> f2) {
    const TPixels<L> g2 = 0x00FF00FFu - f2;
    const TPixels<L> rb = div255Lanes<L>(mulLanes<L>(a & 0x00FF00FFu, f2) + mulLanes<L>(b & 0x00FF00FFu, g2));
    const TPixels<L> ag =
        div255Lanes<L>(mulLanes<L>((a >> 8) & 0x00FF00FFu, f2) + mulLanes<L>((b >> 8) & 0x00FF00FFu, g2));
    return rb | (ag << 8);
}

// modulateColor with one colour whose channels are given as rb and ag lanes.
template <int L> inline TPixels<L> modulate(TPixels<L> t, TPixels<L> rb, TPixels<L> ag) {
    return div255Lanes<L>(mulLanes<L>(t & 0x00FF00FFu, rb)) |
           (div255Lanes<L>(mulLanes<L>((t >> 8) & 0x00FF00FFu, ag)) << 8);
}

// The pixels of the alpha test's comparison that pass, as all-ones words.
template <int L> inline TPixels<L> alphaPasses(TPixels<L> color, uint32_t func, uint32_t reference) {
    typedef typename SLanes<L>::M M;
    // Alpha and reference are at most 255: signed comparisons of the words are exact.
    const M a = (M)(color >> 24);
    const M r = (M)splat<L>(reference);
    switch (func) {
    case D3DCMP_NEVER:
        return splat<L>(0);
    case D3DCMP_LESS:
        return (TPixels<L>)(a < r);
    case D3DCMP_EQUAL:
        return (TPixels<L>)(a == r);
    case D3DCMP_LESSEQUAL:
        return (TPixels<L>)(a <= r);
    case D3DCMP_GREATER:
        return (TPixels<L>)(a > r);
    case D3DCMP_NOTEQUAL:
        return (TPixels<L>)(a != r);
    case D3DCMP_GREATEREQUAL:
        return (TPixels<L>)(a >= r);
    default:
        return splat<L>(0xFFFFFFFFu);
    }
}

// True when every word of v is 0.
template <int L> inline bool isZero(TPixels<L> v) {
#if defined(__AVX2__)
    if constexpr (L == 8) {
        const __m256i x = (__m256i)v;
        return _mm256_testz_si256(x, x) != 0;
    }
#endif
#if defined(__SSE2__)
    if constexpr (L == 4) {
        return _mm_movemask_epi8(_mm_cmpeq_epi8((__m128i)v, _mm_setzero_si128())) == 0xFFFF;
    }
#endif
    uint32_t any = 0;
    for (int i = 0; i < L; ++i) {
        any |= v[i];
    }
    return any == 0;
}

// count (at most L) words from p; the rest read 0.
template <int L> inline TPixels<L> loadRun(const uint8_t* p, int count) {
    TPixels<L> v = splat<L>(0);
    std::memcpy(&v, p, size_t(count) * 4);
    return v;
}

template <int L> inline TPixels<L> loadAll(const uint8_t* p) {
    TPixels<L> v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The texels at row + offsets[i] for the first count pixels; the rest read 0.
template <int L> inline TPixels<L> gather(const uint8_t* row, const int32_t* offsets, int count) {
    TPixels<L> v = splat<L>(0);
    for (int i = 0; i < count; ++i) {
        uint32_t texel;
        std::memcpy(&texel, row + offsets[i], 4);
        v[i] = texel;
    }
    return v;
}

// The texel pairs at row + offsets[i] (a texel and the one after it) of L pixels: the first
// texels in a, the second in b. The tables are padded, so every lane reads a texel of the row.
template <int L>
inline void gatherPairs(const uint8_t* row, const int32_t* offsets, TPixels<L>& a, TPixels<L>& b) {
    auto pair = [&](int i) {
        uint64_t v;
        std::memcpy(&v, row + offsets[i], 8);
        return v;
    };
#if defined(__AVX2__)
    if constexpr (L == 8) {
        // [a0 b0 a1 b1 | a4 b4 a5 b5] and [a2 b2 a3 b3 | a6 b6 a7 b7], then the a and b lanes apart.
        const __m256i low =
            _mm256_set_epi64x(int64_t(pair(5)), int64_t(pair(4)), int64_t(pair(1)), int64_t(pair(0)));
        const __m256i high =
            _mm256_set_epi64x(int64_t(pair(7)), int64_t(pair(6)), int64_t(pair(3)), int64_t(pair(2)));
        a = (TPixels<L>)_mm256_castps_si256(
            _mm256_shuffle_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high), 0x88));
        b = (TPixels<L>)_mm256_castps_si256(
            _mm256_shuffle_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high), 0xDD));
        return;
    }
#endif
#if defined(__SSE2__)
    if constexpr (L == 4) {
        const __m128i low = _mm_set_epi64x(int64_t(pair(1)), int64_t(pair(0)));
        const __m128i high = _mm_set_epi64x(int64_t(pair(3)), int64_t(pair(2)));
        a = (TPixels<L>)_mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(low), _mm_castsi128_ps(high), 0x88));
        b = (TPixels<L>)_mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(low), _mm_castsi128_ps(high), 0xDD));
        return;
    }
#endif
    for (int i = 0; i < L; ++i) {
        const uint64_t v = pair(i);
        a[i] = uint32_t(v);
        b[i] = uint32_t(v >> 32);
    }
}

// Stores value into count words from p, whole vectors on their own boundaries, four at a time.
template <int L> inline void fillWords(uint32_t* p, size_t count, uint32_t value) {
    for (; count > 0 && (reinterpret_cast<uintptr_t>(p) & (4 * L - 1)) != 0; --count) {
        *p++ = value;
    }
    const TPixels<L> v = splat<L>(value);
    for (; count >= 4 * L; count -= 4 * L, p += 4 * L) {
        std::memcpy(p, &v, sizeof v);
        std::memcpy(p + L, &v, sizeof v);
        std::memcpy(p + 2 * L, &v, sizeof v);
        std::memcpy(p + 3 * L, &v, sizeof v);
    }
    for (; count >= L; count -= L, p += L) {
        std::memcpy(p, &v, sizeof v);
    }
    for (; count > 0; --count) {
        *p++ = value;
    }
}

// Copies count words, each with the bits of set set, four vectors at a time.
template <int L>
inline void copyWordsSetting(uint32_t* to, const uint32_t* from, size_t count, uint32_t set) {
    const TPixels<L> bits = splat<L>(set);
    for (; count >= 4 * L; count -= 4 * L, to += 4 * L, from += 4 * L) {
        for (int k = 0; k < 4; ++k) {
            TPixels<L> v;
            std::memcpy(&v, from + k * L, sizeof v);
            v |= bits;
            std::memcpy(to + k * L, &v, sizeof v);
        }
    }
    for (; count > 0; --count) {
        *to++ = *from++ | set;
    }
}

// The point-sampled texels of count pixels (at most L) starting with pixel `first` of the row.
template <int L, bool kUnit>
__attribute__((always_inline)) inline TPixels<L> pointTexels(const SSpanRow& r, int first, int count) {
    if (kUnit) {
        const uint8_t* p = r.row0 + r.firstOffset0 + 4 * first;
        return count == L ? loadAll<L>(p) : loadRun<L>(p, count);
    }
    return gather<L>(r.row0, r.offsets0 + first, count);
}

// The texture row `row` filtered along the columns of r, each pixel's two texels weighed
// (lerpTexels), into out (whole steps of L words).
template <int L, bool kUnit, bool kPairs>
void filterColumns(const SSpanRow& r, const uint8_t* row, uint32_t* out) {
    for (int first = 0; first < r.count; first += L) {
        const int count = r.count - first < L ? r.count - first : L;
        TPixels<L> a;
        TPixels<L> b;
        TPixels<L> f2;
        if (kUnit) {
            const uint8_t* p0 = row + r.firstOffset0 + 4 * first;
            const uint8_t* p1 = row + r.firstOffset1 + 4 * first;
            a = count == L ? loadAll<L>(p0) : loadRun<L>(p0, count);
            b = count == L ? loadAll<L>(p1) : loadRun<L>(p1, count);
            f2 = splat<L>(r.columnWeight * 0x00010001u);
        } else {
            if (kPairs) {
                gatherPairs<L>(row, r.offsets0 + first, a, b);
            } else {
                a = gather<L>(row, r.offsets0 + first, count);
                b = gather<L>(row, r.offsets1 + first, count);
            }
            f2 = bothLanes<L>(loadAll<L>(reinterpret_cast<const uint8_t*>(r.weights + first)));
        }
        const TPixels<L> filtered = lerpTexels<L>(a, b, f2);
        std::memcpy(out + first, &filtered, sizeof filtered);
    }
}

// The shading of a row, copied out of SSpanShade: stores to the target could alias its fields.
template <int L> struct SShading {
    TPixels<L> diffuseRb;
    TPixels<L> diffuseAg;
    // As whole vectors, so that no step broadcasts them anew.
    TPixels<L> texelFill;
    TPixels<L> modulateMask;
    TPixels<L> targetFill;
    uint32_t alphaFunc;
    uint32_t alphaRef;
    bool swapRedBlue;
    bool modulate;
    bool blend;
    bool test;
};

// Shades the sampled color of count pixels (L, or fewer at the end of the row) into out; kModulate
// and kBlend are shade.modulate and shade.blend, kPlain that neither the red and blue swap nor the
// alpha test applies.
template <int L, bool kModulate, bool kBlend, bool kPlain>
__attribute__((always_inline)) inline void shadePixels(TPixels<L> color, uint8_t* out, const SShading<L>& s,
                                                       int count) {
    const bool test = !kPlain && s.test;
    if (!kPlain && s.swapRedBlue) {
        // Filtering works channel by channel, so the swap may follow it.
        color = (color & 0xFF00FF00u) | ((color >> 16) & 0xFFu) | ((color & 0xFFu) << 16);
    }
    color |= s.texelFill;
    if (kModulate) {
        const TPixels<L> modulated = modulate<L>(color, s.diffuseRb, s.diffuseAg);
        color = (modulated & s.modulateMask) | (color & ~s.modulateMask);
    }
    if (!kBlend && !test) {
        color |= s.targetFill;
        std::memcpy(out, &color, size_t(count) * 4);
        return;
    }
    if (kBlend && !test) {
        if (isZero<L>(~color & 0xFF000000u)) {
            // Opaque throughout: the colour replaces the target, as a weight of 255 gives.
            color |= s.targetFill;
            std::memcpy(out, &color, size_t(count) * 4);
            return;
        }
        if (isZero<L>(color & 0xFF000000u)) {
            // Clear throughout: a weight of 0 gives the target back (a target without alpha keeps
            // the bits it does not store as they were).
            return;
        }
    }
    const TPixels<L> stored = count == L ? loadAll<L>(out) : loadRun<L>(out, count);
    TPixels<L> result = color | s.targetFill;
    if (kBlend) {
        // Weights 0 and 255 give the target and the colour back exactly.
        result = lerpColor<L>(color, stored | s.targetFill, alphaLanes<L>(color)) | s.targetFill;
    }
    if (test) {
        // Failing pixels keep what they held.
        const TPixels<L> pass = alphaPasses<L>(color, s.alphaFunc, s.alphaRef);
        result = (result & pass) | (stored & ~pass);
    }
    std::memcpy(out, &result, size_t(count) * 4);
}

template <int L> SShading<L> shadingOf(const SSpanShade& shade) {
    SShading<L> s;
    s.diffuseRb = splat<L>(shade.diffuse & 0x00FF00FFu);
    s.diffuseAg = splat<L>((shade.diffuse >> 8) & 0x00FF00FFu);
    s.texelFill = splat<L>(shade.texelFill);
    s.modulateMask = splat<L>(shade.modulateMask);
    s.targetFill = splat<L>(shade.targetFill);
    s.alphaFunc = shade.alphaFunc;
    s.alphaRef = shade.alphaRef;
    s.swapRedBlue = shade.swapRedBlue;
    s.modulate = shade.modulate;
    s.blend = shade.blend;
    s.test = shade.alphaFunc != D3DCMP_ALWAYS;
    return s;
}

// A point-sampled row. s is taken by value: the stores to the target cannot reach a copy of its own.
template <int L, bool kUnit, bool kModulate, bool kBlend, bool kPlain>
void shadePointRow(const SSpanRow r, const SShading<L> s) {
    int first = 0;
    for (; first + L <= r.count; first += L) {
        shadePixels<L, kModulate, kBlend, kPlain>(pointTexels<L, kUnit>(r, first, L), r.out + 4 * first, s,
                                                  L);
    }
    if (first < r.count) {
        const int count = r.count - first;
        shadePixels<L, kModulate, kBlend, kPlain>(pointTexels<L, kUnit>(r, first, count), r.out + 4 * first,
                                                  s, count);
    }
}

// A row between two texture rows already filtered along the columns (words from top and bottom),
// the second weighing weight; with kOne the weight is 0 and top alone is the result.
template <int L, bool kOne, bool kModulate, bool kBlend, bool kPlain>
void shadeFilteredRow(uint8_t* out, int32_t width, const uint8_t* top, const uint8_t* bottom, uint32_t weight,
                      const SShading<L> s) {
    const TPixels<L> f2 = splat<L>(weight * 0x00010001u);
    auto texels = [&](int first, int count) {
        const TPixels<L> a = count == L ? loadAll<L>(top + 4 * first) : loadRun<L>(top + 4 * first, count);
        if (kOne) {
            return a;
        }
        const TPixels<L> b =
            count == L ? loadAll<L>(bottom + 4 * first) : loadRun<L>(bottom + 4 * first, count);
        return lerpTexels<L>(a, b, f2);
    };
    int first = 0;
    for (; first + L <= width; first += L) {
        shadePixels<L, kModulate, kBlend, kPlain>(texels(first, L), out + 4 * first, s, L);
    }
    if (first < width) {
        shadePixels<L, kModulate, kBlend, kPlain>(texels(first, width - first), out + 4 * first, s,
                                                  width - first);
    }
}

// Rows ahead of the one being drawn whose texels and target pixels are asked for meanwhile: the
// texture rows of a sprite lie a pitch apart, further than the processor looks ahead by itself.
constexpr int32_t kReadAheadRows = 3;
constexpr int32_t kCacheLine = 64;

// The texture rows of a sprite filtered along its columns, two at a time: the rows a sprite's
// pixel rows share are filtered once.
template <int L, bool kUnit> class CFilteredRows {
public:
    explicit CFilteredRows(const SSpanRows& rows) : m_rows(rows) {}

    // The words of row filtered (the texture's own when the columns sit on texels); keep is the
    // other row the pixel row needs, which stays.
    const uint8_t* get(const uint8_t* row, const uint8_t* keep) {
        const SSpanRow& r = m_rows.first;
        if (kUnit && r.columnWeight == 0) {
            // A weight of 0 gives the first texels back exactly.
            return row + r.firstOffset0;
        }
        for (int slot = 0; slot < 2; ++slot) {
            if (m_keys[slot] == row) {
                return reinterpret_cast<const uint8_t*>(m_rows.filtered[slot]);
            }
        }
        const int slot = m_keys[0] == keep ? 1 : 0;
        if (kUnit) {
            filterColumns<L, true, false>(r, row, m_rows.filtered[slot]);
        } else if (r.pairs) {
            filterColumns<L, false, true>(r, row, m_rows.filtered[slot]);
        } else {
            filterColumns<L, false, false>(r, row, m_rows.filtered[slot]);
        }
        m_keys[slot] = row;
        return reinterpret_cast<const uint8_t*>(m_rows.filtered[slot]);
    }

private:
    const SSpanRows& m_rows;
    const uint8_t* m_keys[2] = {nullptr, nullptr};
};

template <int L, bool kUnit, bool kModulate, bool kBlend, bool kPlain>
void shadeRows(const SSpanRows& rows, const SShading<L> s) {
    SSpanRow r = rows.first;
    const int32_t targetBytes = r.count * 4;
    CFilteredRows<L, kUnit> filtered(rows);
    // Evenly spaced rows come from the first row's entries.
    const ptrdiff_t stride = rows.rowStride;
    const bool even = stride != 0;
    auto row0 = [&](int32_t i) { return even ? rows.rows0[0] + i * stride : rows.rows0[i]; };
    auto row1 = [&](int32_t i) { return even ? rows.rows1[0] + i * stride : rows.rows1[i]; };
    for (int32_t i = 0; i < rows.rows; ++i) {
        const int32_t ahead = i + kReadAheadRows;
        if (ahead < rows.rows) {
            const uint8_t* texels = row1(ahead);
            for (int32_t b = rows.firstByte; b < rows.lastByte; b += kCacheLine) {
                __builtin_prefetch(texels + b);
            }
            __builtin_prefetch(texels + rows.lastByte);
            const uint8_t* target = rows.first.out + size_t(ahead) * size_t(rows.pitch);
            for (int32_t b = 0; b < targetBytes; b += kCacheLine) {
                __builtin_prefetch(target + b, 1);
            }
        }
        r.out = rows.first.out + size_t(i) * size_t(rows.pitch);
        const uint32_t weight = rows.rowWeights[even ? 0 : i];
        if (!rows.linear || (weight == 0 && rows.alignedColumns)) {
            r.row0 = row0(i);
            shadePointRow<L, kUnit, kModulate, kBlend, kPlain>(r, s);
        } else if (weight == 0) {
            const uint8_t* top = filtered.get(row0(i), nullptr);
            shadeFilteredRow<L, true, kModulate, kBlend, kPlain>(r.out, r.count, top, top, 0, s);
        } else {
            const uint8_t* top = filtered.get(row0(i), row1(i));
            const uint8_t* bottom = filtered.get(row1(i), row0(i));
            shadeFilteredRow<L, false, kModulate, kBlend, kPlain>(r.out, r.count, top, bottom, weight, s);
        }
    }
}

template <int L, bool kModulate, bool kBlend>
void drawRowsAs(const SSpanRows& rows, const SSpanShade& shade, const SShading<L>& s) {
    const bool plain = !s.swapRedBlue && !s.test;
    if (shade.unitStep) {
        plain ? shadeRows<L, true, kModulate, kBlend, true>(rows, s)
              : shadeRows<L, true, kModulate, kBlend, false>(rows, s);
    } else {
        plain ? shadeRows<L, false, kModulate, kBlend, true>(rows, s)
              : shadeRows<L, false, kModulate, kBlend, false>(rows, s);
    }
}

template <int L> void drawRows(const SSpanRows& rows, const SSpanShade& shade) {
    const SShading<L> s = shadingOf<L>(shade);
    if (shade.modulate) {
        shade.blend ? drawRowsAs<L, true, true>(rows, shade, s) : drawRowsAs<L, true, false>(rows, shade, s);
    } else {
        shade.blend ? drawRowsAs<L, false, true>(rows, shade, s)
                    : drawRowsAs<L, false, false>(rows, shade, s);
    }
}

} // namespace spans
} // namespace d3d
} // namespace host
} // namespace tov
