/*
 * Parses a minidump held in memory into a plain structure, so that tests can check what was
 * stored. The header leads to a directory of 12-byte entries, and the type in each entry selects
 * how its stream is decoded; other types are only listed. Offsets count from the start of the file
 * and are checked against its size before use, and the first failure ends the parse with a reason.
 * The memory ranges collected on the way let readDumpMemory turn an address of the dumped process
 * into a place in the file.
 */
#include "tests/support/MiniDumpReader.h"

#include "engine/core/ByteOrder.h"

namespace tov {
namespace test {

namespace {

// Little-endian reads at file offsets. The get functions for numbers check nothing, so has() must
// have covered the bytes first. The byte vector is borrowed and must outlive the reader.
class CReader {
public:
    explicit CReader(const std::vector<unsigned char>& bytes) : m_bytes(bytes) {}

    bool has(uint64_t offset, uint64_t size) const {
        // Subtracting instead of adding offset and size avoids a 64-bit wrap. In a file of 100
        // bytes, offset 90 passes with size 10 and fails with 11.
        return offset <= m_bytes.size() && size <= m_bytes.size() - offset;
    }
    uint32_t get16(uint64_t at) const { return core::readLittleEndian16(m_bytes.data() + at); }
    uint32_t get32(uint64_t at) const { return core::readLittleEndian32(m_bytes.data() + at); }
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    uint64_t get64(uint64_t at) const { return get32(at) | static_cast<uint64_t>(get32(at + 4)) << 32; }

    // A MINIDUMP_STRING at rva, its units below 0x80 kept and others as "?".
    bool getString(uint64_t rva, std::string& text) const {
        if (!has(rva, 4)) {
            return false;
        }
        const uint32_t length = get32(rva);
        // The length counts bytes without the terminator, so it must be even, and 2 more bytes
        // must follow. "AB" has length 4 and takes 4 + 4 + 2 = 10 bytes.
        if (length % 2 != 0 || !has(rva + 4, length + 2ull)) {
            return false;
        }
        text.clear();
        for (uint32_t i = 0; i < length; i += 2) {
            const uint32_t unit = get16(rva + 4 + i);
            text += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        // A string without its zero terminator is refused, though text has been filled by then.
        return get16(rva + 4 + length) == 0;
    }

private:
    const std::vector<unsigned char>& m_bytes;
};

// The registers the tests look at, from a thread context of contextSize bytes at context; false
// when it is too small or outside the file.
bool readContext(const CReader& reader, uint32_t contextSize, uint32_t context, uint32_t& flags,
                 uint64_t& rsp, uint64_t& rip) {
    // 1232 bytes is the size of the x64 CONTEXT structure, which the offsets below belong to.
    if (contextSize < 1232 || !reader.has(context, contextSize)) {
        return false;
    }
    flags = reader.get32(context + 0x30);
    rsp = reader.get64(context + 0x98);
    rip = reader.get64(context + 0xF8);
    return true;
}

// Returns false, so a caller can set the reason and leave in one statement.
bool fail(std::string& error, const std::string& reason) {
    error = reason;
    return false;
}

} // namespace

bool readMiniDump(const std::vector<unsigned char>& bytes, SMiniDump& dump, std::string& error) {
    // Clears results of an earlier read; after a failure dump holds what was parsed up to that
    // point.
    dump = SMiniDump();
    const CReader reader(bytes);
    // The signature is the bytes "MDMP" read as a little-endian number.
    if (!reader.has(0, 32) || reader.get32(0) != 0x504D444Du) {
        return fail(error, "no header");
    }
    dump.version = reader.get32(4);
    // Only the low 16 bits are fixed by the format; the high ones vary with the writer.
    if ((dump.version & 0xFFFFu) != 0xA793u) {
        return fail(error, "wrong version");
    }
    const uint32_t streams = reader.get32(8);
    const uint32_t directory = reader.get32(12);
    dump.flags = reader.get64(24);
    // Widened first, so that a huge stream count cannot wrap the product and pass the check.
    if (!reader.has(directory, static_cast<uint64_t>(streams) * 12)) {
        return fail(error, "directory outside the file");
    }
    for (uint32_t s = 0; s < streams; ++s) {
        const uint64_t entry = directory + s * 12ull;
        const uint32_t type = reader.get32(entry);
        const uint32_t size = reader.get32(entry + 4);
        const uint32_t rva = reader.get32(entry + 8);
        // Noted before the range check, so a stream that fails it is still listed.
        dump.streamTypes.push_back(type);
        // Covers the whole stream, so the branches below need only compare size with what they
        // read.
        if (!reader.has(rva, size)) {
            return fail(error, "stream " + std::to_string(type) + " outside the file");
        }
        if (type == 7) {
            // A second stream of this type is an error as well.
            if (size < 56 || dump.hasSystemInfo) {
                return fail(error, "bad system information");
            }
            dump.hasSystemInfo = true;
            dump.architecture = static_cast<uint16_t>(reader.get16(rva));
            dump.processors = bytes[rva + 6];
            dump.platformId = reader.get32(rva + 20);
            // The text lies elsewhere in the file, outside this stream, so getString checks its
            // range itself.
            if (!reader.getString(reader.get32(rva + 24), dump.systemText)) {
                return fail(error, "bad system text");
            }
        } else if (type == 6) {
            if (size < 168 || dump.hasException) {
                return fail(error, "bad exception stream");
            }
            dump.hasException = true;
            dump.exceptionThreadId = reader.get32(rva);
            dump.exceptionCode = reader.get32(rva + 8);
            dump.exceptionFlags = reader.get32(rva + 12);
            // The exception record starts at 8, after the thread id and its padding, which puts
            // its address field at 8 + 16 = 24.
            dump.exceptionAddress = reader.get64(rva + 24);
            if (!readContext(reader, reader.get32(rva + 160), reader.get32(rva + 164), dump.contextFlags,
                             dump.contextRsp, dump.contextRip)) {
                return fail(error, "bad exception context");
            }
        } else if (type == 3) {
            const uint32_t count = size >= 4 ? reader.get32(rva) : 0;
            // The 48ull keeps the sum in 64 bits. Two threads need 4 + 2 * 48 = 100 bytes.
            if (size < 4 || size < 4 + count * 48ull) {
                return fail(error, "bad thread list");
            }
            for (uint32_t t = 0; t < count; ++t) {
                const uint64_t at = rva + 4 + t * 48ull;
                SMiniDumpThread thread;
                thread.id = reader.get32(at);
                thread.stackStart = reader.get64(at + 24);
                const uint32_t stackSize = reader.get32(at + 32);
                const uint32_t stackRva = reader.get32(at + 36);
                // Stack and context are stored outside the list, so each needs its own check
                // before the copy.
                if (!reader.has(stackRva, stackSize) ||
                    !readContext(reader, reader.get32(at + 40), reader.get32(at + 44), thread.contextFlags,
                                 thread.rsp, thread.rip)) {
                    return fail(error, "thread data outside the file");
                }
                thread.stack.assign(bytes.begin() + stackRva, bytes.begin() + stackRva + stackSize);
                dump.threads.push_back(thread);
            }
        } else if (type == 4) {
            const uint32_t count = size >= 4 ? reader.get32(rva) : 0;
            // Entries are 108 bytes and follow the count without padding: module 1 starts at 4 +
            // 108 = 112.
            if (size < 4 || size < 4 + count * 108ull) {
                return fail(error, "bad module list");
            }
            for (uint32_t m = 0; m < count; ++m) {
                const uint64_t at = rva + 4 + m * 108ull;
                SMiniDumpModule module;
                module.base = reader.get64(at);
                module.size = reader.get32(at + 8);
                if (!reader.getString(reader.get32(at + 20), module.name)) {
                    return fail(error, "bad module name");
                }
                dump.modules.push_back(module);
            }
        } else if (type == 9) {
            if (size < 16) {
                return fail(error, "bad memory list");
            }
            const uint64_t count = reader.get64(rva);
            uint64_t data = reader.get64(rva + 8);
            // Dividing avoids overflow from a 64-bit count. A stream of 48 bytes has room for (48
            // - 16) / 16 = 2 ranges.
            if (count > (size - 16) / 16) {
                return fail(error, "bad memory list");
            }
            for (uint64_t r = 0; r < count; ++r) {
                SMiniDumpRange range;
                range.start = reader.get64(rva + 16 + r * 16);
                range.size = reader.get64(rva + 24 + r * 16);
                range.fileOffset = data;
                if (!reader.has(data, range.size)) {
                    return fail(error, "memory outside the file");
                }
                // Ranges carry no offset of their own; their bytes lie back to back. From 1000,
                // sizes 16 and 32 give offsets 1000 and 1016. The check above keeps this sum
                // within the file.
                data += range.size;
                dump.memory.push_back(range);
            }
        }
    }
    return true;
}

bool readDumpMemory(const std::vector<unsigned char>& bytes, const SMiniDump& dump, uint64_t address,
                    size_t count, std::vector<unsigned char>& out) {
    for (const SMiniDumpRange& range : dump.memory) {
        // The whole request must fit in one range; neighbouring ranges are not joined. With start
        // 0x1000 and size 0x100, address 0x1010 allows up to 0xF0 bytes.
        if (address >= range.start && address - range.start <= range.size &&
            count <= range.size - (address - range.start)) {
            // Not checked again, so bytes must be the file that dump was read from.
            const uint64_t at = range.fileOffset + (address - range.start);
            out.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
            return true;
        }
    }
    // out keeps its old content when no range fits.
    return false;
}

} // namespace test
} // namespace tov
