/*
 * Reads the working folder once, at construction, and afterwards answers by index from that
 * snapshot. Sorting is the constructor's last step, so an index keeps its meaning for the list's
 * whole life. Full names are left out of that pass: getFullFileName joins folder path and name on
 * first request and keeps the result in the entry.
 */
#include "engine/io/FileList.h"

#include "engine/platform/OsFolders.h"
#include "engine/platform/host/HostText.h"

#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace tov {
namespace io {

namespace {

char16_t foldAscii(char16_t ch) {
    return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch - u'A' + u'a') : ch;
}

} // namespace

// Names that differ only in ASCII case, such as "Ab" and "aB", are equal here: neither sorts
// before the other.
bool SFileListEntry::operator<(const SFileListEntry& other) const {
    if (isDirectory != other.isDirectory) {
        return isDirectory;
    }
    const char16_t* a = name.c_str();
    const char16_t* b = other.name.c_str();
    const uint32_t lengthA = name.length();
    const uint32_t lengthB = other.name.length();
    for (uint32_t i = 0; i < lengthA && i < lengthB; ++i) {
        const char16_t foldedA = foldAscii(a[i]);
        const char16_t foldedB = foldAscii(b[i]);
        if (foldedA != foldedB) {
            return foldedA < foldedB;
        }
    }
    return lengthA < lengthB;
}

CFileList::CFileList() : m_path(os::getCurrentDirectory()) {
    DIR* folder = opendir(".");
    if (!folder) {
        return;
    }
    while (const dirent* found = readdir(folder)) {
        SFileListEntry entry;
        entry.name = host::fromUtf8(found->d_name, std::strlen(found->d_name));
        struct stat info {};
        // The bare name is enough because the folder being read is the working one. Links are
        // followed, so a link to a folder counts as a folder; for a dangling link the size stays
        // 0.
        if (stat(found->d_name, &info) == 0) {
            entry.size = static_cast<uint32_t>(info.st_size);
            entry.isDirectory = S_ISDIR(info.st_mode);
        } else {
            entry.isDirectory = found->d_type == DT_DIR;
        }
        m_entries.push_back(entry);
    }
    closedir(folder);
    m_entries.sort();
}

const char16_t* CFileList::getFileName(uint32_t index) const {
    return index < m_entries.size() ? m_entries[index].name.c_str() : nullptr;
}

const char16_t* CFileList::getFullFileName(uint32_t index) {
    if (index >= m_entries.size()) {
        return nullptr;
    }
    SFileListEntry& entry = m_entries[index];
    if (entry.fullName.empty()) {
        entry.fullName = m_path;
        // A root ("/") already ends in its separator; any other folder needs one.
        const uint32_t length = m_path.length();
        // An empty path counts as ending in a separator, which leaves the bare name; "/home" and
        // "a" give "/home/a".
        const char16_t last = length ? m_path.c_str()[length - 1] : u'/';
        if (last != u'/' && last != u'\\') {
            entry.fullName += u"/";
        }
        entry.fullName += entry.name;
    }
    return entry.fullName.c_str();
}

bool CFileList::isDirectory(uint32_t index) const {
    return index < m_entries.size() && m_entries[index].isDirectory;
}

} // namespace io
} // namespace tov
