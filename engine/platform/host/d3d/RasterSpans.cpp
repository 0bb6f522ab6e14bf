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
