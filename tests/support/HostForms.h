#pragma once

#include "engine/core/Strings.h"

#include <string>
#include <sys/types.h>

namespace tov {
namespace test {

// The UTF-8 form of a wide engine text, for comparisons and failure messages.
std::string utf8(const core::CStringW& text);
std::string utf8(const char16_t* text);
// The wide engine text of a UTF-8 text.
core::CStringW wide(const std::string& text);

// True when path names an existing folder.
bool isFolder(const std::string& path);
// The permission bits of path; 0 when it does not exist.
mode_t getMode(const std::string& path);

} // namespace test
} // namespace tov
