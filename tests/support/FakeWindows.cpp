#include "tests/support/FakeWindows.h"

namespace tov {
namespace test {

host::HostWindow makeFakeWindow(host::CFakeWindowSystem& system, const host::SRect& rect, uint32_t style) {
    host::SWindowClass windowClass;
    windowClass.name = "TOV Title";
    windowClass.procedure = [](const host::SMessage&) -> intptr_t { return 0; };
    // A second window finds the class registered.
    system.registerWindowClass(windowClass);
    host::SWindowDesc desc;
    desc.className = windowClass.name;
    desc.style = style;
    desc.rect = rect;
    return system.createWindow(desc);
}

} // namespace test
} // namespace tov
