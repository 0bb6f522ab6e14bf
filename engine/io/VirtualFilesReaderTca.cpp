#include "engine/io/VirtualFilesReaderTca.h"

#include "engine/core/ByteOrder.h"
#include "engine/io/MemoryFiles.h"

#include <cstring>
#include <new>

namespace tov {
namespace io {

namespace {

constexpr uint32_t kHeaderSize = 16;
constexpr uint8_t kMagic[4] = {'T', 'C', 'A', 0};
// The longest directory entry after its name length: the name, then offset and size.
constexpr uint32_t kLongestEntryRest = 0xFFFF + 8;

bool hasMagic(const uint8_t* header) {
    return std::memcmp(header, kMagic, sizeof(kMagic)) == 0;
}

// Each name byte is one code unit of the same value: no code page, no sign extension.
core::CStringW widenName(const uint8_t* bytes, uint32_t count) {
    core::CStringW name;
    for (uint32_t i = 0; i < count; ++i) {
        name.appendChar(static_cast<char16_t>(bytes[i]));
    }
    return name;
}

// data[i] ^= key[i] for count bytes, a word at a time where it can.
void xorBytes(uint8_t* data, const uint8_t* key, uint32_t count) {
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        uint64_t mask;
        std::memcpy(&word, data + i, 8);
        std::memcpy(&mask, key + i, 8);
        word ^= mask;
        std::memcpy(data + i, &word, 8);
    }
    for (; i < count; ++i) {
        data[i] ^= key[i];
    }
}

// Bytes of the key stream: at least this many, in whole passwords.
constexpr uint32_t kKeyStreamBytes = 4096;

} // namespace

CVirtualFilesReaderTca::CVirtualFilesReaderTca(IInputFile* file, const char* password)
    : CSortedFilesReader(u"tca", file ? withForwardSlashes(file->getPath()) : core::CStringW()),
      m_password(password), m_file(IReferenceCounted::addRefIfNotNull(file)) {
    const uint32_t length = m_password.length();
    if (length > 0) {
        const uint32_t repeats = (kKeyStreamBytes + length - 1) / length;
        m_keyStream.setCount(repeats * length);
        for (uint32_t i = 0; i < m_keyStream.size(); ++i) {
            m_keyStream[i] = static_cast<uint8_t>(m_password.c_str()[i % length]);
        }
    }
    if (!m_file) {
        return;
    }
    if (!readDirectory(m_entries)) {
        m_entries.clear();
    }
    sortEntries();
}

CVirtualFilesReaderTca::~CVirtualFilesReaderTca() {
    releaseContent(m_file);
}

uint32_t CVirtualFilesReaderTca::keyIndexAt(uint32_t position) const {
    const uint32_t length = m_password.length();
    return length == 0 ? 0 : (position - kHeaderSize) % length;
}

uint32_t CVirtualFilesReaderTca::unmask(uint8_t* data, uint32_t count, uint32_t key) const {
    const uint32_t length = m_password.length();
    if (length == 0) {
        return key;
    }
    // The key stream is the password repeated a whole number of times, so that long runs XOR
    // without wrapping at every password length.
    const uint32_t streamLength = m_keyStream.size();
    uint32_t at = key % length;
    while (count > 0) {
        const uint32_t run = count < streamLength - at ? count : streamLength - at;
        xorBytes(data, m_keyStream.data() + at, run);
        data += run;
        count -= run;
        at += run;
        if (at == streamLength) {
            at = 0;
        }
    }
    return at % length;
}

bool CVirtualFilesReaderTca::readDirectory(core::CArray<STcaFileEntry>& entries) {
    uint8_t header[kHeaderSize];
    if (!m_file->seek(0, false) || m_file->read(header, kHeaderSize) != static_cast<int32_t>(kHeaderSize)) {
        m_problem = "it is shorter than its 16-byte header";
        return false;
    }
    if (!hasMagic(header)) {
        m_problem = "its header is not that of a packed archive";
        return false;
    }
    const uint32_t directoryOffset = core::readLittleEndian32(header + 4);
    const uint32_t entryCount = core::readLittleEndian32(header + 8);
    if (entryCount == 0) {
        return true;
    }
    // Said of every fault below: the reader cannot tell these causes apart.
    const char* const kCauses = " (the file is cut short or damaged, or was packed with another password)";
    // Offsets and sizes come from the file: each is held against the archive's size before use.
    const uint64_t archiveSize = static_cast<uint64_t>(m_file->getSize());
    if (directoryOffset > archiveSize || !m_file->seek(static_cast<int32_t>(directoryOffset), false)) {
        m_problem = core::CString("its directory lies past its end") + kCauses;
        return false;
    }
    uint8_t* rest = new (std::nothrow) uint8_t[kLongestEntryRest];
    if (!rest) {
        m_problem = "there is no memory for its directory";
        return false;
    }
    bool complete = true;
    uint32_t read = 0;
    uint32_t pastEnd = 0;
    bool noise = false;
    uint32_t key = keyIndexAt(directoryOffset);
    for (uint32_t i = 0; i < entryCount; ++i) {
        uint8_t lengthBytes[2];
        if (m_file->read(lengthBytes, 2) != 2) {
            complete = false;
            break;
        }
        key = unmask(lengthBytes, 2, key);
        const uint32_t nameLength = core::readLittleEndian16(lengthBytes);
        const int32_t restLength = static_cast<int32_t>(nameLength + 8);
        if (m_file->read(rest, restLength) != restLength) {
            complete = false;
            break;
        }
        key = unmask(rest, static_cast<uint32_t>(restLength), key);
        ++read;
        for (uint32_t k = 0; k < nameLength; ++k) {
            noise = noise || rest[k] < 0x20 || rest[k] == 0x7F;
        }
        STcaFileEntry entry;
        entry.name = widenName(rest, nameLength);
        entry.dataOffset = core::readLittleEndian32(rest + nameLength);
        entry.dataSize = core::readLittleEndian32(rest + nameLength + 4);
        // Data running past the end cannot be served: that entry alone is left out.
        if (static_cast<uint64_t>(entry.dataOffset) + entry.dataSize <= archiveSize) {
            entries.push_back(entry);
        } else {
            ++pastEnd;
        }
    }
    delete[] rest;
    const auto number = [](uint32_t value) {
        core::CString text;
        text.appendUInt(value);
        return text;
    };
    if (!complete) {
        m_problem = "its directory breaks off after " + number(read) + " of " + number(entryCount) +
                    " entries" + kCauses;
    } else if (noise) {
        m_problem = core::CString("its directory's names are not text") + kCauses;
    } else if (pastEnd > 0) {
        m_problem = number(pastEnd) + " of its " + number(entryCount) + " entries run past its end" + kCauses;
    }
    return complete;
}

IInputFile* CVirtualFilesReaderTca::openFileAt(uint32_t index) {
    if (index >= m_entries.size() || m_entries[index].dataSize == 0) {
        return nullptr;
    }
    const STcaFileEntry& entry = m_entries[index];
    // The directory held offset and size within the archive, so both fit a 32-bit position.
    const int32_t size = static_cast<int32_t>(entry.dataSize);
    uint8_t* data = new (std::nothrow) uint8_t[entry.dataSize];
    if (!data) {
        return nullptr;
    }
    if (!m_file->seek(static_cast<int32_t>(entry.dataOffset), false) || m_file->read(data, size) != size) {
        delete[] data;
        return nullptr;
    }
    unmask(data, entry.dataSize, keyIndexAt(entry.dataOffset));
    return new CMemoryFile(data, size, entry.name, true);
}

bool CVirtualFilesReaderLoaderTca::acceptsFile(IInputFile* file) {
    if (!file) {
        return false;
    }
    uint8_t header[kHeaderSize] = {};
    file->seek(0, false);
    const int32_t got = file->read(header, kHeaderSize);
    file->seek(0, false);
    return got >= static_cast<int32_t>(sizeof(kMagic)) && hasMagic(header);
}

bool CVirtualFilesReaderLoaderTca::acceptsPath(const core::CStringW& path) const {
    return hasExtension(path, u"tca");
}

IVirtualFilesReader* CVirtualFilesReaderLoaderTca::createReader(IInputFile* file, const char* password) {
    if (!file) {
        return nullptr;
    }
    file->seek(0, false);
    return new CVirtualFilesReaderTca(file, password);
}

} // namespace io
} // namespace tov
