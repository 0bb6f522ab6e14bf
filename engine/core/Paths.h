#pragma once

#include "engine/core/Strings.h"

namespace tov {
namespace core {

// The path helpers take '/' and '\' alike as separators and ':' as the drive separator. Only
// tov::os::makeFullPath and tov::io::makeDirectories touch the file system.

// The root of path: the drive letter (without ':'), the network prefix up to its share
// ("\\server\share"), or empty. A single leading separator makes no root.
CStringW getPathRoot(const CStringW& path);
// path up to and including its last '/', '\' or ':'; empty when there is none or it is the
// first character.
CStringW getPathFolder(const CStringW& path);
// The text after the last '.' when that dot follows the last separator, without the dot and in
// its own case; else empty.
CStringW getFileExtension(const CStringW& path);
// path resolved against the folder of base: leading "../" and "./" are consumed against that
// folder. A rooted path, an empty base or a base without separators gives path unchanged.
CStringW flattenPath(const CStringW& base, const CStringW& path);
// path expressed relative to base (a folder ending with a separator, or a file), with '/' only;
// unchanged when base is empty or the roots differ.
CStringW makeRelativePath(const CStringW& base, const CStringW& path);

} // namespace core

namespace os {

// The absolute form of path against the working folder, whether or not it exists: "." and ".."
// resolved, separators made '/'. At most 259 characters; empty when longer or when the working
// folder is unknown.
core::CStringW makeFullPath(const core::CStringW& path);

} // namespace os

namespace io {

// Creates the folder path (default mode). Without levelByLevel, one creation of path itself;
// with it, every level from the first is attempted in order, failures included. True when the
// last creation succeeded, so false when the deepest folder already existed.
bool makeDirectories(const core::CStringW& path, bool levelByLevel);

} // namespace io
} // namespace tov
