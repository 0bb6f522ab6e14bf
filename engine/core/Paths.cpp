/*
 * Splits, joins and rewrites paths as text, and creates folders through the host layer.
 * flattenPath and makeRelativePath ask getPathRoot first, because a path with another root cannot
 * be expressed through the base, and then work from separator to separator. makeFullPath puts a
 * path behind the working folder where needed and rebuilds it from a stack of components. The
 * string functions return new strings and use an empty one for a missing part or a failure.
 */
#include "engine/core/Paths.h"

#include "engine/platform/OsFolders.h"
#include "engine/platform/host/HostFolders.h"
#include "engine/platform/host/HostText.h"

#include <string>
#include <vector>

namespace tov {
namespace core {

namespace {

// The buffer the full-path conversion writes into, terminator included.
constexpr size_t kFullPathCapacity = 260;

bool isSeparator(char16_t ch) {
    return ch == u'/' || ch == u'\\';
}

bool isSeparatorOrDrive(char16_t ch) {
    return isSeparator(ch) || ch == u':';
}

// Index of the last '/' or '\' of the first count characters; -1 when none.
int32_t findLastSeparator(const char16_t* text, int32_t count) {
    for (int32_t i = count - 1; i >= 0; --i) {
        if (isSeparator(text[i])) {
            return i;
        }
    }
    return -1;
}

// A text shorter than the prefix fails at its own terminator, so nothing is read beyond its end.
bool startsWith(const char16_t* text, const char16_t* prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (*text != *prefix) {
            return false;
        }
    }
    return true;
}

// The separator is part of the match, so a name such as "..data" and a bare ".." are not taken for
// a step up.
bool startsWithParent(const char16_t* text) {
    return startsWith(text, u"../") || startsWith(text, u"..\\");
}

bool startsWithCurrent(const char16_t* text) {
    return startsWith(text, u"./") || startsWith(text, u".\\");
}

} // namespace

CStringW getPathRoot(const CStringW& path) {
    const char16_t* text = path.c_str();
    const uint32_t length = path.length();
    // Both of the first two characters are read below.
    if (length < 2) {
        return CStringW();
    }
    if (text[1] == u':') {
        return path.slice(0, 1);
    }
    if (!isSeparator(text[0]) || !isSeparator(text[1])) {
        return CStringW();
    }
    // A network path: the server's name, then the share's; the separator after the share ends it.
    uint32_t end = 2;
    // In "\\server\share\dir" end stops at 8, steps over that separator and stops again at 14,
    // which gives "\\server\share". Without a share, the server's name alone ends the root.
    for (int names = 0; names < 2 && end < length; ++names) {
        if (names > 0) {
            ++end;
        }
        while (end < length && !isSeparator(text[end])) {
            ++end;
        }
    }
    return path.slice(0, static_cast<int32_t>(end));
}

CStringW getPathFolder(const CStringW& path) {
    const char16_t* text = path.c_str();
    // Index 0 is left out, so "/file" has no folder. The drive colon counts as an end: "C:file"
    // gives "C:".
    for (int32_t i = static_cast<int32_t>(path.length()) - 1; i > 0; --i) {
        if (isSeparatorOrDrive(text[i])) {
            return path.slice(0, i + 1);
        }
    }
    return CStringW();
}

CStringW getFileExtension(const CStringW& path) {
    const int32_t length = static_cast<int32_t>(path.length());
    const int32_t dot = path.findLast(u'.');
    const int32_t separator = findLastSeparator(path.c_str(), length);
    // A dot in a folder's name does not count: in "a.b/c" the separator at 3 lies behind the dot
    // at 1.
    if (dot < 0 || separator > dot) {
        return CStringW();
    }
    return path.slice(static_cast<uint32_t>(dot + 1), length - dot - 1);
}

// With the base "a/b/c.txt" the folder is "a/b"; the path "../d.png" takes it up to "a", and the
// result is "a/d.png".
CStringW flattenPath(const CStringW& base, const CStringW& path) {
    if (base.empty() || !getPathRoot(path).empty()) {
        return path;
    }
    const int32_t baseSeparator = findLastSeparator(base.c_str(), static_cast<int32_t>(base.length()));
    if (baseSeparator < 0) {
        return path;
    }
    // Whatever follows the last separator is taken for a file name, so a base that names a folder
    // must end with a separator.
    CStringW folder = base.slice(0, baseSeparator);
    const char16_t* rest = path.c_str();
    // rest moves through path's own text by two or three characters a turn, so the loop ends at
    // the first component that is neither form.
    for (;;) {
        if (startsWithParent(rest)) {
            rest += 3;
            const int32_t up = findLastSeparator(folder.c_str(), static_cast<int32_t>(folder.length()));
            // Once the folder is used up it stays empty and further steps up are consumed without
            // effect: "../../../d.png" against "a/b/c.txt" gives "d.png".
            folder = up < 0 ? CStringW() : folder.slice(0, up);
        } else if (startsWithCurrent(rest)) {
            rest += 2;
        } else {
            break;
        }
    }
    // Dot components further in stay as they are: only leading ones name the base's folders.
    if (folder.empty()) {
        return CStringW(rest);
    }
    folder += u"/";
    folder += rest;
    return folder;
}

CStringW makeRelativePath(const CStringW& base, const CStringW& path) {
    // No number of "../" steps leads from one root to another.
    if (base.empty() || getPathRoot(base) != getPathRoot(path)) {
        return path;
    }
    const char16_t* from = base.c_str();
    const char16_t* to = path.c_str();
    const uint32_t fromLength = base.length();
    const uint32_t toLength = path.length();
    int32_t lastCommon = -1;
    // Only a shared separator moves lastCommon, so "a/bc/x" and "a/bd/y" have just "a/" in common
    // although the b matches too. '/' and '\' count as equal here, while letters must match in
    // case.
    for (uint32_t i = 0; i < fromLength && i < toLength; ++i) {
        if (isSeparator(from[i]) && isSeparator(to[i])) {
            lastCommon = static_cast<int32_t>(i);
        } else if (from[i] != to[i]) {
            break;
        }
    }
    const uint32_t common = static_cast<uint32_t>(lastCommon + 1);
    CStringW result;
    // Each separator left in base is one folder to climb out of. From "a/b/c.txt" to "a/d/e.png"
    // common is 2, "b/c.txt" holds one separator, and the result is "../d/e.png".
    for (uint32_t i = common; i < fromLength; ++i) {
        if (isSeparator(from[i])) {
            result += u"../";
        }
    }
    result += path.slice(common, static_cast<int32_t>(toLength - common));
    CStringW slashed;
    for (const char16_t* ch = result.c_str(); *ch; ++ch) {
        slashed.appendChar(*ch == u'\\' ? u'/' : *ch);
    }
    return slashed;
}

} // namespace core

namespace os {

core::CStringW makeFullPath(const core::CStringW& path) {
    std::u16string joined;
    // A leading separator makes path absolute; anything else, the empty path included, is put
    // behind the working folder.
    if (path.empty() || !core::isSeparator(path.c_str()[0])) {
        const core::CStringW current = getCurrentDirectory();
        if (current.empty()) {
            return core::CStringW();
        }
        joined.assign(current.c_str(), current.length());
        joined += u'/';
    }
    joined.append(path.c_str(), path.length());

    // Resolved by text alone, so a path that does not exist yet converts as well.
    std::vector<std::u16string> components;
    size_t start = 0;
    // After a trailing separator start equals the size, which substr accepts and answers with an
    // empty component. The step after that passes the size and ends the loop.
    while (start <= joined.size()) {
        size_t end = start;
        while (end < joined.size() && !core::isSeparator(joined[end])) {
            ++end;
        }
        const std::u16string component = joined.substr(start, end - start);
        if (component == u"..") {
            // At the top there is nothing to remove, so "/../a" becomes "/a".
            if (!components.empty()) {
                components.pop_back();
            }
        } else if (!component.empty() && component != u".") {
            components.push_back(component);
        }
        start = end + 1;
    }
    // With the working folder "/w/x" and the path "../c/./d/" the components are w, c and d, and
    // the result is "/w/c/d/".
    std::u16string full;
    for (const std::u16string& component : components) {
        full += u'/';
        full += component;
    }
    // No components means the root itself. Otherwise a separator at the end of path is kept; the
    // test for an empty path must come before its last character is read.
    if (full.empty() || (!path.empty() && core::isSeparator(path.c_str()[path.length() - 1]))) {
        full += u'/';
    }
    // The terminator takes the last place, so 259 characters fit and 260 do not.
    if (full.size() >= core::kFullPathCapacity) {
        return core::CStringW();
    }
    core::CStringW result;
    result.assign(full.c_str(), static_cast<int32_t>(full.size()));
    return result;
}

} // namespace os

namespace io {

bool makeDirectories(const core::CStringW& path, bool levelByLevel) {
    if (!levelByLevel) {
        return host::makeFolder(host::toHostPath(path));
    }
    const char16_t* text = path.c_str();
    const uint32_t length = path.length();
    // Grows by one level a turn: "a/b" attempts "a/" and then "a/b/".
    core::CStringW reached;
    // Stays false for an empty path, where no level is attempted.
    bool made = false;
    uint32_t start = 0;
    while (start < length) {
        uint32_t end = start;
        while (end < length && !core::isSeparator(text[end])) {
            ++end;
        }
        reached += path.slice(start, static_cast<int32_t>(end - start));
        reached += u"/";
        // A level that exists, or cannot be made (the root), does not end the walk.
        made = host::makeFolder(host::toHostPath(reached));
        // A single trailing separator leaves start at length, so no extra level is attempted and
        // made still tells of the deepest folder.
        start = end < length ? end + 1 : length;
    }
    return made;
}

} // namespace io
} // namespace tov
