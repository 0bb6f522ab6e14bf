// Compiled with AVX2 enabled (see engine/CMakeLists.txt): called only where the processor has it.

#include "engine/platform/host/d3d/RasterSpanKernel.h"
#include "engine/platform/host/d3d/RasterSpans.h"

namespace tov {
namespace host {
namespace d3d {

void drawSpanRowsAvx2(const SSpanRows& rows, const SSpanShade& shade) {
#if defined(__AVX2__)
    spans::drawRows<8>(rows, shade);
#else
    // A build without AVX2 never picks this path; the four-word loop stands in.
    spans::drawRows<4>(rows, shade);
#endif
}

void fillWordsAvx2(uint32_t* p, size_t count, uint32_t value) {
#if defined(__AVX2__)
    spans::fillWords<8>(p, count, value);
#else
    spans::fillWords<4>(p, count, value);
#endif
}

void copyWordsSettingAvx2(uint32_t* to, const uint32_t* from, size_t count, uint32_t set) {
#if defined(__AVX2__)
    spans::copyWordsSetting<8>(to, from, count, set);
#else
    spans::copyWordsSetting<4>(to, from, count, set);
#endif
}

} // namespace d3d
} // namespace host
} // namespace tov
