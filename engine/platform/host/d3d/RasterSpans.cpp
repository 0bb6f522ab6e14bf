#include "engine/platform/host/d3d/RasterSpans.h"

#include "engine/platform/host/d3d/RasterSpanKernel.h"

namespace tov {
namespace host {
namespace d3d {

EPixelPath getWidestPixelPath() {
    return isPixelPathAvailable(PIXEL_PATH_AVX2) ? PIXEL_PATH_AVX2 : PIXEL_PATH_SSE2;
}

bool isPixelPathAvailable(EPixelPath path) {
    switch (path) {
    case PIXEL_PATH_AVX2:
#if defined(__x86_64__) || defined(__i386__)
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    default:
        return true;
    }
}

namespace {
// Decided once: the processor does not change.
bool hasWideStores() {
    static const bool wide = isPixelPathAvailable(PIXEL_PATH_AVX2);
    return wide;
}
} // namespace

void fillWords(uint32_t* p, size_t count, uint32_t value) {
    if (hasWideStores()) {
        fillWordsAvx2(p, count, value);
        return;
    }
    spans::fillWords<4>(p, count, value);
}

void copyWordsSetting(uint32_t* to, const uint32_t* from, size_t count, uint32_t set) {
    if (hasWideStores()) {
        copyWordsSettingAvx2(to, from, count, set);
        return;
    }
    spans::copyWordsSetting<4>(to, from, count, set);
}

void drawSpanRows(EPixelPath path, const SSpanRows& rows, const SSpanShade& shade) {
    if (path == PIXEL_PATH_AVX2) {
        drawSpanRowsAvx2(rows, shade);
        return;
    }
    // Four words to a vector: SSE2 on x86-64, the compiler's own lanes elsewhere.
    spans::drawRows<4>(rows, shade);
}

} // namespace d3d
} // namespace host
} // namespace tov
