#pragma once

#include "engine/core/Array.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"

#include <cstdint>

namespace tov {
namespace io {

// One entry of a folder listing.
struct SFileListEntry {
    core::CStringW name;
    core::CStringW fullName; // built on first request
    uint32_t size = 0;       // bytes (the low 32 bits)
    bool isDirectory = false;

    // Folders before files; then by name, ASCII letters compared without case, 16-bit code
    // unit by code unit, a prefix before the longer name.
    bool operator<(const SFileListEntry& other) const;
};

// A sorted listing of the working folder as it was at construction, "." and ".." included.
// Reference counted (count 1 at construction).
class CFileList : public IReferenceCounted {
public:
    // Lists the working folder; nothing when it cannot be read.
    CFileList();

    // Number of entries.
    virtual uint32_t getFileCount() const { return m_entries.size(); }
    // The entry's name (held by the list); null when out of range.
    virtual const char16_t* getFileName(uint32_t index) const;
    // The folder's path, "/" unless that ends in a separator, and the entry's name (held by the
    // list); null when out of range.
    virtual const char16_t* getFullFileName(uint32_t index);
    // True when the entry is a folder; false when out of range.
    virtual bool isDirectory(uint32_t index) const;

protected:
    ~CFileList() override = default;

private:
    core::CStringW m_path;
    core::CArray<SFileListEntry> m_entries;
};

} // namespace io
} // namespace tov
