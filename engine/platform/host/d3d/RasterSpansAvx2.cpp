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

} // namespace d3d
} // namespace host
} // namespace tov
