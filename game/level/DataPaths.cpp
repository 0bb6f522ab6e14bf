/*
 * Checks names and paths taken from data before they are used for loading. Both checks first
 * refuse the characters neither may hold, then apply their own rule on slashes and "..", and each
 * refusal logs the text and answers false through one helper.
 */
#include "game/level/DataPaths.h"

#include "engine/core/Logger.h"

namespace game {

using namespace tov;

namespace {

bool refuse(const char* what, const core::CStringW& text) {
    core::getLogger()->log(core::CStringW(what) + text, core::LOG_ERROR);
    return false;
}

// Whether text holds a backslash, a colon or NUL, which no name or path of the data may hold.
bool holdsForbiddenCharacter(const core::CStringW& text) {
    for (uint32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.c_str()[i];
        if (c == u'\\' || c == u':' || c == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

bool isSafeDataName(const core::CStringW& name) {
    // Stricter than the path check: ".." is refused anywhere, so "a..b" fails here but passes as a
    // path.
    if (holdsForbiddenCharacter(name) || name.find("/") >= 0 || name.find("..") >= 0) {
        return refuse("Refused a name from data: ", name);
    }
    return true;
}

bool isSafeDataPath(const core::CStringW& path) {
    if (holdsForbiddenCharacter(path) || (path.length() > 0 && path.c_str()[0] == u'/')) {
        return refuse("Refused a path from data: ", path);
    }
    // Walks the segments between slashes; in "a/../b" the slash at i = 4 closes the segment from
    // start = 2, whose two dots refuse it. Running i up to the length itself closes the last
    // segment too, so "a/.." is caught.
    uint32_t start = 0;
    for (uint32_t i = 0; i <= path.length(); ++i) {
        if (i == path.length() || path.c_str()[i] == u'/') {
            if (i - start == 2 && path.c_str()[start] == u'.' && path.c_str()[start + 1] == u'.') {
                return refuse("Refused a path from data: ", path);
            }
            start = i + 1;
        }
    }
    return true;
}

} // namespace game
