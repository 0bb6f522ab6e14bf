#pragma once

#include <string>
#include <vector>

namespace tov {
namespace test {

// The items in order with separator between them, for comparing call and event records; an empty
// first item gets no separator after it.
std::string joined(const std::vector<std::string>& items, const char* separator = ", ");

} // namespace test
} // namespace tov
