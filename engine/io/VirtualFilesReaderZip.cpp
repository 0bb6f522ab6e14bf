/*
 * Builds the entry list of a zip archive by walking its local headers one after another, then
 * opens single entries by index. The constructor keeps a reference to the archive and runs the
 * walk. The central directory is consulted only once an entry defers its sizes to a descriptor
 * behind its data. Opening gives either a range view of the archive or a block inflated into
 * memory. The walk, the block reads and the views share one archive file, so code here seeks
 * before it reads a block and puts the position back where the walk depends on it.
 */
#include "engine/io/VirtualFilesReaderZip.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Logger.h"
#include "engine/io/MemoryFiles.h"
#include "engine/io/PartialInputFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>
#include <zlib.h>

namespace tov {
namespace io {

namespace {

// Signatures are compared after a little-endian read: the bytes 50 4B 03 04 ("PK", 3, 4) in the
// file give 0x04034B50.
constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndOfCentralSignature = 0x06054B50;
constexpr uint32_t kDescriptorSignature = 0x08074B50;
constexpr uint32_t kLocalHeaderSize = 30;
constexpr uint32_t kCentralHeaderSize = 46;
constexpr uint32_t kEndOfCentralSize = 22;
constexpr uint32_t kLongestComment = 0xFFFF;
constexpr uint16_t kEncrypted = 0x0001;
constexpr uint16_t kSizesDeferred = 0x0008;
// A 32-bit size field holding all ones says that the real size is in a Zip64 extra field, which is
// not parsed here.
constexpr uint32_t kZip64Size = 0xFFFFFFFF;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;

// The best deflate achieves is about 1032 to 1; anything claiming more is a lie from the file.
constexpr uint64_t kMostInflation = 1032;
// Keeps the ratio test from refusing tiny entries: 2 compressed bytes may still claim 2 * 1032 +
// 65536 = 67600 bytes.
constexpr uint64_t kInflationSlack = 64 * 1024;

// Takes each field from its fixed offset, so struct padding and alignment do not matter. raw must
// hold kLocalHeaderSize bytes.
SZipFileHeader parseLocalHeader(const uint8_t* raw) {
    SZipFileHeader header;
    header.signature = core::readLittleEndian32(raw);
    header.versionNeeded = core::readLittleEndian16(raw + 4);
    header.flags = core::readLittleEndian16(raw + 6);
    header.compressionMethod = core::readLittleEndian16(raw + 8);
    header.time = core::readLittleEndian16(raw + 10);
    header.date = core::readLittleEndian16(raw + 12);
    header.crc32 = core::readLittleEndian32(raw + 14);
    header.compressedSize = core::readLittleEndian32(raw + 18);
    header.uncompressedSize = core::readLittleEndian32(raw + 22);
    header.nameLength = core::readLittleEndian16(raw + 26);
    header.extraLength = core::readLittleEndian16(raw + 28);
    return header;
}

// What the central directory says of the entry whose local header starts at localOffset.
struct SCentralRecord {
    uint32_t localOffset;
    uint32_t crc32;
    uint32_t compressedSize;
    uint32_t uncompressedSize;

    // Only the offset orders the records, so a search key needs no other field filled in.
    bool operator<(const SCentralRecord& other) const { return localOffset < other.localOffset; }
};

// Reads count bytes at position into a buffer of its own (null when it cannot be allocated or
// read). The caller frees it with array delete.
uint8_t* readBlock(IInputFile* file, uint32_t position, uint32_t count) {
    // One byte is allocated even for a count of zero, so that null means failure and not an empty
    // block.
    uint8_t* block = new (std::nothrow) uint8_t[count ? count : 1];
    if (!block) {
        return nullptr;
    }
    // A short read is a failure too; callers may rely on the full count being there.
    if (!file->seek(static_cast<int32_t>(position), false) ||
        file->read(block, static_cast<int32_t>(count)) != static_cast<int32_t>(count)) {
        delete[] block;
        return nullptr;
    }
    return block;
}

// The central directory's records sorted by local header offset; empty when the archive has
// none that lies inside it. Leaves the file's position where it was.
std::vector<SCentralRecord> readCentralDirectory(IInputFile* file) {
    std::vector<SCentralRecord> records;
    const int32_t resume = file->getPosition();
    const uint32_t archiveSize = static_cast<uint32_t>(file->getSize());
    // The end record is 22 bytes followed by a comment of at most 65535, so the last 65557 bytes,
    // or the whole of a smaller archive, must contain it.
    const uint32_t tailSize = std::min(archiveSize, kEndOfCentralSize + kLongestComment);
    const uint32_t tailStart = archiveSize - tailSize;
    uint8_t* tail = tailSize >= kEndOfCentralSize ? readBlock(file, tailStart, tailSize) : nullptr;
    uint32_t directoryOffset = 0;
    uint32_t directorySize = 0;
    bool found = false;
    // Searches backwards from the last place where a whole record fits: with a tail of 100 bytes
    // the first i is 78. For a tail under 22 bytes the start value wraps, but tail is null then
    // and the body is not entered.
    for (uint32_t i = tailSize - kEndOfCentralSize + 1; tail && i-- > 0;) {
        if (core::readLittleEndian32(tail + i) != kEndOfCentralSignature) {
            continue;
        }
        directorySize = core::readLittleEndian32(tail + i + 12);
        directoryOffset = core::readLittleEndian32(tail + i + 16);
        // Signature bytes can also occur inside the comment. A candidate counts only if its
        // directory ends at or before the record itself; otherwise the search goes on. The 64-bit
        // sum keeps large values from wrapping past the test.
        if (static_cast<uint64_t>(directoryOffset) + directorySize <= tailStart + i) {
            found = true;
            break;
        }
    }
    delete[] tail;
    uint8_t* directory = found ? readBlock(file, directoryOffset, directorySize) : nullptr;
    for (uint32_t p = 0; directory && p + kCentralHeaderSize <= directorySize;) {
        const uint8_t* record = directory + p;
        if (core::readLittleEndian32(record) != kCentralHeaderSignature) {
            break;
        }
        // The values follow the field order of SCentralRecord: local offset (42), CRC-32 (16),
        // compressed size (20), uncompressed size (24).
        records.push_back({core::readLittleEndian32(record + 42), core::readLittleEndian32(record + 16),
                           core::readLittleEndian32(record + 20), core::readLittleEndian32(record + 24)});
        // Name, extra field and comment follow the fixed part: a 9-byte name without the other two
        // puts the next record 55 bytes on.
        p += kCentralHeaderSize + core::readLittleEndian16(record + 28) +
             core::readLittleEndian16(record + 30) + core::readLittleEndian16(record + 32);
    }
    delete[] directory;
    std::sort(records.begin(), records.end());
    // The walk in readDirectory takes the data position from the file right after this call, so
    // the position must be restored.
    file->seek(resume, false);
    return records;
}

// "maps/a/b.tga" gives "maps/a/", and "b.tga" gives an empty string.
core::CStringW getNameFolder(const core::CStringW& name) {
    const int32_t slash = name.findLast(u'/');
    return slash < 0 ? core::CStringW() : name.slice(0, slash + 1);
}

} // namespace

CVirtualFilesReaderZip::CVirtualFilesReaderZip(IInputFile* file)
    : CVirtualFilesReaderZip(file, u"zip", file ? withForwardSlashes(file->getPath()) : core::CStringW()) {}

CVirtualFilesReaderZip::CVirtualFilesReaderZip(IInputFile* file, const char16_t* type,
                                               const core::CStringW& name)
    : CSortedFilesReader(type, name), m_file(IReferenceCounted::addRefIfNotNull(file)) {
    if (m_file) {
        readDirectory();
    }
}

CVirtualFilesReaderZip::~CVirtualFilesReaderZip() {
    releaseContent(m_file);
}

// Starts at the file's current position and ends at the first thing that is not a usable local
// header, normally the start of the central directory. Entries collected before an early end stay
// available.
void CVirtualFilesReaderZip::readDirectory() {
    const uint64_t archiveSize = static_cast<uint64_t>(m_file->getSize());
    std::vector<SCentralRecord> central;
    bool centralRead = false;
    // One buffer serves for the names of the whole walk. It has the largest length a 16-bit field
    // can state, so no name needs a size check. Without it the loop does not run and the reader
    // stays empty.
    uint8_t* nameBytes = new (std::nothrow) uint8_t[0xFFFF];
    while (nameBytes) {
        const uint32_t headerPosition = static_cast<uint32_t>(m_file->getPosition());
        // Zeroed so that a read delivering nothing leaves a signature of zero, which ends the
        // walk.
        uint8_t raw[kLocalHeaderSize] = {};
        m_file->read(raw, kLocalHeaderSize);
        SZipFileEntry entry;
        entry.header = parseLocalHeader(raw);
        SZipFileHeader& header = entry.header;
        if (header.signature != kLocalHeaderSignature) {
            break;
        }
        if (m_file->read(nameBytes, header.nameLength) != header.nameLength) {
            break;
        }
        entry.name.assign(reinterpret_cast<const char*>(nameBytes), header.nameLength);
        entry.directory = getNameFolder(entry.name);
        if (header.extraLength != 0 && !m_file->seek(header.extraLength, true)) {
            break;
        }
        const bool deferred = (header.flags & kSizesDeferred) != 0;
        if (deferred) {
            // The local sizes are zero and the descriptor follows data of unknown length: only
            // the central directory can say where this entry ends.
            if (!centralRead) {
                // Read at most once per archive. The flag, not an empty vector, records that, so
                // an archive without a usable directory is not searched again.
                central = readCentralDirectory(m_file);
                centralRead = true;
            }
            const SCentralRecord key{headerPosition, 0, 0, 0};
            const auto found = std::lower_bound(central.begin(), central.end(), key);
            if (found == central.end() || found->localOffset != headerPosition) {
                break;
            }
            header.crc32 = found->crc32;
            header.compressedSize = found->compressedSize;
            header.uncompressedSize = found->uncompressedSize;
        }
        entry.dataPosition = static_cast<uint32_t>(m_file->getPosition());
        // Without trustworthy sizes the next header cannot be found, so the walk ends here.
        if (header.compressedSize == kZip64Size || header.uncompressedSize == kZip64Size ||
            entry.dataPosition > archiveSize || header.compressedSize > archiveSize - entry.dataPosition) {
            break;
        }
        // Cannot wrap: the compressed size was just held against what remains after dataPosition.
        uint32_t next = entry.dataPosition + header.compressedSize;
        if (deferred) {
            // The descriptor is a CRC-32 and two sizes, 12 bytes, with an optional signature of 4
            // in front. Data at 100 with 50 compressed bytes puts the next header at 166 with the
            // signature and at 162 without.
            uint8_t signature[4] = {};
            m_file->seek(static_cast<int32_t>(next), false);
            m_file->read(signature, sizeof(signature));
            next += core::readLittleEndian32(signature) == kDescriptorSignature ? 16 : 12;
        }
        // 100 compressed bytes may claim up to 103200 + 65536 = 168736. An entry above the limit
        // is left out, but the walk continues, since its compressed size still leads to the next
        // header.
        const uint64_t inflationLimit = kMostInflation * header.compressedSize + kInflationSlack;
        // Memory files are 32-bit: a larger entry could never be served.
        if (header.uncompressedSize <= inflationLimit && header.uncompressedSize <= INT32_MAX) {
            m_entries.push_back(entry);
        }
        if (next > archiveSize || !m_file->seek(static_cast<int32_t>(next), false)) {
            break;
        }
    }
    delete[] nameBytes;
    // Runs after an early end as well, because the entries were collected in archive order.
    sortEntries();
}

IInputFile* CVirtualFilesReaderZip::openFileAt(uint32_t index) {
    if (index >= m_entries.size()) {
        return nullptr;
    }
    const SZipFileEntry& entry = m_entries[index];
    // Enciphered data would inflate or read as garbage: refused like a method we lack.
    const uint16_t method = (entry.header.flags & kEncrypted) != 0 ? 0xFFFF : entry.header.compressionMethod;
    switch (method) {
    case kStored:
        // Stored data is its own content, so the compressed size is the length of the view.
        return new CPartialInputFile(m_file, static_cast<int32_t>(entry.dataPosition),
                                     static_cast<int32_t>(entry.header.compressedSize), entry.name);
    case kDeflated:
        return inflateEntry(entry);
    default:
        core::getLogger()->log(core::CString("File has unsupported compression method: ") +
                                   core::CString(entry.name),
                               core::LOG_ERROR);
        return nullptr;
    }
}

IInputFile* CVirtualFilesReaderZip::inflateEntry(const SZipFileEntry& entry) {
    const uint32_t size = entry.header.uncompressedSize;
    // The extra byte for size zero gives zlib a valid output pointer even when nothing is to be
    // written.
    uint8_t* output = new (std::nothrow) uint8_t[size ? size : 1];
    if (!output) {
        return nullptr;
    }
    uint8_t* input = readBlock(m_file, entry.dataPosition, entry.header.compressedSize);
    if (!input) {
        delete[] output;
        return nullptr;
    }
    z_stream stream;
    // Null allocator fields make zlib use its own allocation functions; they must be set before
    // inflateInit2.
    std::memset(&stream, 0, sizeof(stream));
    stream.next_in = input;
    stream.avail_in = entry.header.compressedSize;
    stream.next_out = output;
    stream.avail_out = size;
    bool complete = false;
    // Negative window bits select raw deflate: zip entries carry no zlib header or checksum around
    // the stream.
    if (inflateInit2(&stream, -MAX_WBITS) == Z_OK) {
        // A damaged stream or a stated size that is not the real one leaves undefined bytes:
        // only a stream that ends exactly at the stated size is served.
        complete = inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.total_out == size;
        inflateEnd(&stream);
    }
    delete[] input;
    if (!complete) {
        delete[] output;
        return nullptr;
    }
    // The output buffer goes into the memory file and is therefore not freed on this path.
    return new CMemoryFile(output, static_cast<int32_t>(size), entry.name, true);
}

// Leaves the position behind the signature it read; createReader rewinds for that reason.
bool CVirtualFilesReaderLoaderZip::acceptsFile(IInputFile* file) {
    uint8_t signature[4] = {};
    return file && file->read(signature, sizeof(signature)) == 4 &&
           core::readLittleEndian32(signature) == kLocalHeaderSignature;
}

bool CVirtualFilesReaderLoaderZip::acceptsPath(const core::CStringW& path) const {
    return hasExtension(path, u"zip") || hasExtension(path, u"pk3");
}

IVirtualFilesReader* CVirtualFilesReaderLoaderZip::createReader(IInputFile* file, const char*) {
    if (!file) {
        return nullptr;
    }
    // The constructor walks from the current position, so the file has to stand on the first local
    // header.
    file->seek(0, false);
    return new CVirtualFilesReaderZip(file);
}

} // namespace io
} // namespace tov
