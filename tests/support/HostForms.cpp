/*
 * Converts between the engine's wide strings and UTF-8 through the host's converters, and answers
 * questions about paths with stat, which follows symbolic links.
 */
#include "tests/support/HostForms.h"

#include "engine/platform/host/HostText.h"

#include <sys/stat.h>

namespace tov {
namespace test {

std::string utf8(const core::CStringW& text) {
    return host::toUtf8(text.c_str(), text.length());
}

std::string utf8(const char16_t* text) {
    return host::toUtf8(text);
}

core::CStringW wide(const std::string& text) {
    return host::fromUtf8(text.c_str(), text.size());
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

mode_t getMode(const std::string& path) {
    struct stat info {};
    // The mask drops the file type: a folder with mode 040700 gives 0700.
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace test
} // namespace tov
