/*
 * Builds an engine list of wide strings from a braced list; an empty one gives an empty list.
 */
#include "tests/support/PropertySupport.h"

namespace tov {
namespace test {

core::CArray<core::CStringW> wideList(std::initializer_list<const char16_t*> texts) {
    core::CArray<core::CStringW> list;
    for (const char16_t* text : texts) {
        list.push_back(core::CStringW(text));
    }
    return list;
}

} // namespace test
} // namespace tov
