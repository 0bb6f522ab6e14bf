// Compiled with AVX2 enabled (see engine/CMakeLists.txt): called only where the processor has it.

#include "engine/platform/host/d3d/RasterSpanKernel.h"
#include "engine/platform/host/d3d/RasterSpans.h"

namespace tov {
namespace host {
namespace d3d {

void drawSpanRowAvx2(const SSpanRow& row, const SSpanShade& shade) {
#if defined(__AVX2__)
    spans::drawRow<8>(row, shade);
#else
    // A build without AVX2 never picks this path; the four-word loop stands in.
    spans::drawRow<4>(row, shade);
#endif
}

} // namespace d3d
} // namespace host
} // namespace tov
