#pragma once

#include "engine/core/Array.h"
#include "engine/core/Strings.h"

#include <initializer_list>

namespace tov {
namespace test {

// The texts as a list of wide strings, in order.
core::CArray<core::CStringW> wideList(std::initializer_list<const char16_t*> texts);

} // namespace test
} // namespace tov
