/*
 * Reads an installation's two secrets from a small text file, falling back on built-in defaults.
 * The result starts out with the defaults, so each early return and each refused value still
 * leaves it complete. Lines are first gathered into raw values by key and judged only after the
 * last line, so a bad value that a later line replaces is neither reported nor used.
 */
#include "game/shell/GameSecrets.h"

#include "engine/core/Logger.h"
#include "engine/io/DiskFiles.h"

#include <string>

namespace game {

using namespace tov;

const char* const kDefaultProfilesCryptKey = "%c2W6)52kB56({+5Bk_jY>r/3&XP=>OWSsD>";
const char* const kDefaultArchivePassword = "@Zq{m+*;R5>6U'/j^z@>]T<OyAd)FPJOpWdyzM@0L:nvl~J/:<'sT0}XILz";
const char16_t* const kGameConfigFileName = u"game.cfg";

namespace {

// A settings file is a few short lines; anything larger is not one.
constexpr int32_t kMaxFileSize = 64 * 1024;

// Ties a setting's name to the length it must have and to the member that receives it. The reader
// works from these rows alone, so another secret needs a row and a member but no new parsing.
struct SSecretKey {
    const char* name;
    uint32_t length;
    core::CString SGameSecrets::*field;
};

const SSecretKey kKeys[] = {
    {"ProfilesCryptKey", PROFILES_CRYPT_KEY_LENGTH, &SGameSecrets::profilesCryptKey},
    {"ArchivePassword", ARCHIVE_PASSWORD_LENGTH, &SGameSecrets::archivePassword},
};

// '\r' counts as a blank so that lines ending in "\r\n" lose it when trimmed; '\n' never gets
// here, as the lines are split at it.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Text made only of blanks gives an empty string, because first then meets last.
std::string trimmed(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isBlank(text[first])) {
        ++first;
    }
    while (last > first && isBlank(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

// Bytes above 127 fail whether char is signed or not: they are either negative or greater than
// '~'. Empty text passes, so the length needs its own test.
bool isPrintableAscii(const std::string& text) {
    for (char c : text) {
        if (c < ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

// The whole file; false when it cannot be read whole or is larger than kMaxFileSize.
bool readWholeFile(io::CDiskInputFile* file, std::string& bytes) {
    const int32_t size = file->getSize();
    if (size > kMaxFileSize) {
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    // An empty file counts as read; asking for its first byte is avoided.
    return size == 0 || file->read(&bytes[0], size) == size;
}

} // namespace

SGameSecrets readGameSecrets(const core::CStringW& path) {
    SGameSecrets secrets;
    core::CRefHolder<io::CDiskInputFile> file(new io::CDiskInputFile(path));
    if (!file->isOpen()) {
        return secrets;
    }
    std::string bytes;
    if (!readWholeFile(file.get(), bytes)) {
        core::getLogger()->log(core::CStringW(u"Could not read the settings file ") + path +
                                   u"; the default secrets are used",
                               core::LOG_ERROR);
        return secrets;
    }
    // The values as found, by key; a key given twice keeps its last value.
    std::string values[sizeof(kKeys) / sizeof(kKeys[0])];
    // Tells a key that is missing, which is silent, from one given with an empty value, which
    // fails the length test and is logged.
    bool present[sizeof(kKeys) / sizeof(kKeys[0])] = {};
    // Editors that save UTF-8 may put a byte-order mark first: it belongs to no key.
    size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // A last line without '\n' puts end at the size and start one past it, which ends the loop.
    while (start <= bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        const std::string line = trimmed(bytes.substr(start, end - start));
        start = end + 1;
        // Only the first '=' splits the line, so a value may hold more of them: "key = a=b" gives
        // "a=b".
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || line[0] == ';' || equals == std::string::npos) {
            continue;
        }
        const std::string key = trimmed(line.substr(0, equals));
        for (size_t i = 0; i < sizeof(kKeys) / sizeof(kKeys[0]); ++i) {
            if (key == kKeys[i].name) {
                values[i] = trimmed(line.substr(equals + 1));
                present[i] = true;
            }
        }
    }
    for (size_t i = 0; i < sizeof(kKeys) / sizeof(kKeys[0]); ++i) {
        if (!present[i]) {
            continue;
        }
        const SSecretKey& key = kKeys[i];
        // A wrong length refuses the whole value: 35 characters where 36 are due are not padded,
        // and 37 are not cut.
        if (values[i].size() != key.length || !isPrintableAscii(values[i])) {
            core::CString line{core::CStringW(path)};
            line += ": ";
            line += key.name;
            line += " is not ";
            line.appendUInt(key.length);
            line += " printable ASCII characters; the default is used";
            core::getLogger()->log(line, core::LOG_ERROR);
            continue;
        }
        (secrets.*key.field).assign(values[i].c_str(), static_cast<int32_t>(values[i].size()));
    }
    return secrets;
}

} // namespace game
