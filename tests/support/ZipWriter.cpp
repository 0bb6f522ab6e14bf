/*
 * Writes zip archives in memory, byte by byte, so that tests can state sizes or data that do not
 * match. writeZipArchive walks the entries once, filling two strings together: one with local
 * headers and data, one with the central directory, which is appended at the end if asked for. The
 * put helpers fix the byte order and encode picks the data bytes.
 */
#include "tests/support/ZipWriter.h"

#include <zlib.h>

namespace tov {
namespace test {

namespace {

// Low byte first, as zip requires whatever the host's byte order: 0x1234 is stored as 34 12. Bits
// above the sixteenth are dropped.
void putU16(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void putU32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// The fields local and central headers share, from the flags to the sizes.
void putEntryFields(std::string& out, uint16_t flags, bool deferred, uint16_t method, uint32_t crc,
                    uint32_t compressed, uint32_t uncompressed) {
    putU16(out, static_cast<uint16_t>(flags | (deferred ? 0x0008 : 0)));
    putU16(out, method);
    // The time and date words are constants, so the same entries give the same bytes on each run.
    putU16(out, 0);
    putU16(out, 0x21);
    putU32(out, crc);
    putU32(out, compressed);
    putU32(out, uncompressed);
}

std::string encode(const SZipEntry& entry) {
    // Given bytes win over the method, so an entry can claim deflate and hold something else.
    if (entry.encoded) {
        return *entry.encoded;
    }
    return entry.method == 8 ? deflateRaw(entry.data) : entry.data;
}

} // namespace

std::string deflateRaw(const std::string& data, int level) {
    z_stream stream{};
    // Negative window bits ask zlib for a raw stream without its header and checksum, the form
    // zip's method 8 holds. The zeroed stream selects zlib's own allocators.
    deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the stream's settings, so it is asked for after the init. A buffer of
    // that size lets one deflate call with Z_FINISH complete; the string is then cut to total_out.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string writeZipArchive(const std::vector<SZipEntry>& entries, bool withCentralDirectory) {
    std::string out;
    std::string central;
    for (const SZipEntry& entry : entries) {
        const std::string encoded = encode(entry);
        // Taken over the plain data even when encoded replaces the stored bytes, since zip checks
        // the contents after unpacking.
        const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                                         static_cast<uInt>(entry.data.size())));
        const uint32_t compressed =
            entry.statedCompressedSize.value_or(static_cast<uint32_t>(encoded.size()));
        const uint32_t uncompressed =
            entry.statedUncompressedSize.value_or(static_cast<uint32_t>(entry.data.size()));
        const bool deferred = entry.descriptor != EZipDescriptor::None;
        // Noted before the local header is written, as the central directory must point at its
        // first byte. The header is 30 bytes without name and extra, so after a first entry with a
        // 5-byte name and 3 stored bytes the next offset is 38.
        const uint32_t offset = static_cast<uint32_t>(out.size());

        putU32(out, 0x04034B50);
        putU16(out, 20);
        // Deferred sizes are zero here; the descriptor after the data holds them.
        putEntryFields(out, entry.flags, deferred, entry.method, deferred ? 0 : crc,
                       deferred ? 0 : compressed, deferred ? 0 : uncompressed);
        putU16(out, static_cast<uint32_t>(entry.name.size()));
        putU16(out, static_cast<uint32_t>(entry.extra.size()));
        out += entry.name;
        out += entry.extra;
        out += encoded;
        if (deferred) {
            if (entry.descriptor == EZipDescriptor::WithSignature) {
                putU32(out, 0x08074B50);
            }
            putU32(out, crc);
            putU32(out, compressed);
            putU32(out, uncompressed);
        }

        putU32(central, 0x02014B50);
        putU16(central, 20);
        putU16(central, 20);
        // The central header gets the real checksum and sizes even when the local one has zeros.
        putEntryFields(central, entry.flags, deferred, entry.method, crc, compressed, uncompressed);
        putU16(central, static_cast<uint32_t>(entry.name.size()));
        // The central extra length is 0 although the local header may have an extra field, so the
        // data's start has to be worked out from the local lengths.
        putU16(central, 0);
        putU16(central, 0);
        putU16(central, 0);
        putU16(central, 0);
        putU32(central, 0);
        putU32(central, offset);
        central += entry.name;
    }
    if (withCentralDirectory) {
        // Read before central is appended, which makes it the directory's own start. With no
        // entries the archive is just the 22-byte end record.
        const uint32_t centralOffset = static_cast<uint32_t>(out.size());
        out += central;
        putU32(out, 0x06054B50);
        putU16(out, 0);
        putU16(out, 0);
        putU16(out, static_cast<uint32_t>(entries.size()));
        putU16(out, static_cast<uint32_t>(entries.size()));
        putU32(out, static_cast<uint32_t>(central.size()));
        putU32(out, centralOffset);
        putU16(out, 0);
    }
    return out;
}

} // namespace test
} // namespace tov
