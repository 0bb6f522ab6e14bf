#pragma once

// Checks on names and paths that come from data files before anything is loaded by them: a name
// from data must not climb out of the folder it is joined to, and a path from data must stay
// under the mounted folders and archives.

#include "engine/core/Strings.h"

namespace game {

// Whether name may become part of a path ("images/dialog/image/" + name + ".png"): it holds no
// "/", "\", ":", ".." or NUL. False with an ERR line naming it.
bool isSafeDataName(const tov::core::CStringW& name);

// Whether path may be loaded as it stands: it is not absolute and holds no ".." segment, "\",
// ":" or NUL. False with an ERR line naming it.
bool isSafeDataPath(const tov::core::CStringW& path);

} // namespace game
