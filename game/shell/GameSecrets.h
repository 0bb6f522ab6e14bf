#pragma once

// The two secrets of an installation: the key the profile files are enciphered with and the
// password of the packed archive "data.tca". Neither is built into the code beyond the project's
// defaults below; an installation sets its own in "game.cfg" of the working folder. Neither value
// is ever logged, kept in a written file or shown.

#include "engine/core/Strings.h"

#include <cstdint>

namespace game {

// The project's default profile key (PROFILES_CRYPT_KEY_LENGTH printable ASCII characters) and
// archive password (ARCHIVE_PASSWORD_LENGTH of them), for an installation without "game.cfg" and
// for whatever packs archives for it. Static storage.
extern const char* const kDefaultProfilesCryptKey;
extern const char* const kDefaultArchivePassword;
constexpr uint32_t PROFILES_CRYPT_KEY_LENGTH = 36;
constexpr uint32_t ARCHIVE_PASSWORD_LENGTH = 59;

// The file's name, looked up in the working folder only (never in an archive).
extern const char16_t* const kGameConfigFileName;

// The secrets in use.
struct SGameSecrets {
    // The "ProfilesCryptKey" setting: the profile manager's cipher key.
    tov::core::CString profilesCryptKey = kDefaultProfilesCryptKey;
    // The "ArchivePassword" setting: handed only to the mount of "data.tca".
    tov::core::CString archivePassword = kDefaultArchivePassword;
};

// Reads the key=value lines of the file at path (relative paths against the working folder).
// Blanks around keys and values are dropped; empty lines, lines starting with '#' or ';' and
// lines of other keys or without '=' are passed over; of a key given twice the last counts. A
// missing file, or a missing key, leaves the default silently. A value that is not exactly its
// length of printable ASCII characters (space to '~'), and a file over 64 KiB, keep the defaults
// with one ERR line naming the key (the file), never the value.
SGameSecrets readGameSecrets(const tov::core::CStringW& path);

} // namespace game
