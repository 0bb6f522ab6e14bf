/*
 * Writes a minidump of the calling process to an open file descriptor and registers the writer
 * under a DLL name so that it can be looked up. A dump starts by reading /proc/self/maps into a
 * static table; the module list, the stack lookup and the memory ranges are derived from that
 * table, so it has to be filled first. The streams are then written one after another behind a
 * zeroed placeholder, and the real header and directory replace the placeholder at the end.
 * Positions are computed before the bytes they point at are written, so the order and size of each
 * write matter. The tables and buffers are shared by the whole process, so only one dump can be in
 * progress at a time.
 */
#include "engine/platform/host/HostMiniDump.h"

#include "engine/core/ByteOrder.h"
#include "engine/platform/host/HostModules.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <cpuid.h>
#endif

// Everything here may run inside a fault handler: no allocation, no locks, no buffered files;
// only system calls and work in the static buffers below.

namespace tov {
namespace host {

namespace {

constexpr uint32_t kSignature = 0x504D444Du; // "MDMP"
constexpr uint32_t kVersion = 0xA793u;
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kDirectoryEntrySize = 12;
constexpr uint32_t kSystemInfoSize = 56;
// 8 bytes of thread id and padding, a 152-byte exception record, and the 8-byte size and position
// of the context at offset 160.
constexpr uint32_t kExceptionStreamSize = 168;
constexpr uint32_t kContextSize = 1232;
constexpr uint32_t kThreadSize = 48;
constexpr uint32_t kModuleSize = 108;
constexpr uint32_t kMemoryDescriptor64Size = 16;

enum EStreamType : uint32_t {
    STREAM_THREAD_LIST = 3,
    STREAM_MODULE_LIST = 4,
    STREAM_EXCEPTION = 6,
    STREAM_SYSTEM_INFO = 7,
    STREAM_MEMORY64_LIST = 9,
};

constexpr uint16_t kArchitectureAmd64 = 9;
constexpr uint32_t kPlatformLinux = 0x8201;
// An AMD64 context with its control, integer, segment and floating-point registers.
constexpr uint32_t kContextFlagsAmd64 = 0x0010000Fu;

// Sizes both the directory entries and the final header block. Adding a stream means raising this
// and the stream count in CDumpWriter::write.
constexpr size_t kMaxStreams = 5;
constexpr size_t kMaxMappings = 8192;
constexpr size_t kMaxModules = 2048;
constexpr size_t kNamePoolSize = 512 * 1024;
constexpr size_t kMaxLine = 4352;
constexpr size_t kMaxRanges = 32768;
constexpr size_t kPageMapBatch = 512;
// The leaf functions' scratch area below the stack pointer holds live data too.
constexpr uint64_t kRedZone = 128;
constexpr uint64_t kMaxStackBytes = 128 * 1024;
// Larger mappings are address-space reservations (a memory checker's shadow, a reserved arena),
// too large to look through page by page.
constexpr uint64_t kMaxFullMemoryMapping = 64ull << 30;
constexpr uint64_t kPage = 4096;
// Directory entries, names, contexts and the stack are located by 32-bit file positions. Only the
// full memory data, located by a 64-bit one, may lie beyond this.
constexpr uint64_t kMaxRva = 0xFFFFFFFFull;

// The names in here point into g_namePool and hold until the next readMappings.
SMemoryMapping g_mappings[kMaxMappings];
size_t g_mappingCount = 0;
char g_namePool[kNamePoolSize];
size_t g_namePoolUsed = 0;
char g_readBuffer[16384];
char g_line[kMaxLine];
// Room for the four utsname fields of 65 bytes each, the three spaces between them and the
// terminator.
char g_systemText[4 * 65 + 8];

// Indexes into g_mappings; last is inclusive, so a module with a single mapping has first equal to
// last.
struct SModuleSpan {
    size_t first = 0;
    size_t last = 0;
};
SModuleSpan g_modules[kMaxModules];
size_t g_moduleCount = 0;

// Half-open: end is the first address after the range.
struct SAddressRange {
    uint64_t start = 0;
    uint64_t end = 0;
};
SAddressRange g_ranges[kMaxRanges];
size_t g_rangeCount = 0;
uint64_t g_pageMapEntries[kPageMapBatch];

// Source for padding, for unreadable pages and for the header placeholder, which takes at most 32
// + 5 * 12 = 92 bytes.
const uint8_t g_zeros[kPage] = {};

constexpr auto put16 = core::writeLittleEndian16;
constexpr auto put32 = core::writeLittleEndian32;
constexpr auto put64 = core::writeLittleEndian64;

// Mapping names carry no terminating 0, so the lengths are compared before the bytes.
bool nameIs(const SMemoryMapping& mapping, const char* text) {
    const size_t length = std::strlen(text);
    return mapping.nameLength == length && std::memcmp(mapping.name, text, length) == 0;
}

bool nameStartsWith(const SMemoryMapping& mapping, const char* text) {
    const size_t length = std::strlen(text);
    return mapping.nameLength >= length && std::memcmp(mapping.name, text, length) == 0;
}

bool sameName(const SMemoryMapping& a, const SMemoryMapping& b) {
    return a.nameLength == b.nameLength && std::memcmp(a.name, b.name, a.nameLength) == 0;
}

// The file being written: a position and the first error met.
class CDumpFile {
public:
    explicit CDumpFile(int file) : m_file(file) {}

    // Repeats after short writes and interruptions until everything is out. A write that accepts
    // nothing counts as EIO, since retrying it could loop forever. The position advances only by
    // what was really written.
    bool write(const void* data, size_t size) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        while (size > 0) {
            const ssize_t written = ::write(m_file, bytes, size);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return fail(written < 0 ? errno : EIO);
            }
            bytes += written;
            size -= static_cast<size_t>(written);
            m_position += static_cast<uint64_t>(written);
        }
        return true;
    }

    bool writeZeros(uint64_t size) {
        while (size > 0) {
            const uint64_t part = size < kPage ? size : kPage;
            if (!write(g_zeros, static_cast<size_t>(part))) {
                return false;
            }
            size -= part;
        }
        return true;
    }

    // The process's own memory, handed to the kernel directly: an unreadable page makes the
    // write fail with EFAULT instead of faulting here, and is written as zeros.
    bool writeMemory(uint64_t address, uint64_t size) {
        while (size > 0) {
            const uint64_t part = size < 65536 ? size : 65536;
            // The system call itself: a memory checker watching the library's write would take the
            // stack's guard bytes for an overflow.
            const ssize_t written = static_cast<ssize_t>(syscall(
                SYS_write, m_file, reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), part));
            if (written > 0) {
                // The kernel can stop short at an unreadable page; the next turn then starts
                // exactly on that page and gets the EFAULT handled below.
                address += static_cast<uint64_t>(written);
                size -= static_cast<uint64_t>(written);
                m_position += static_cast<uint64_t>(written);
                continue;
            }
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0 && errno == EFAULT) {
                // Only the rest of the current page is given up: at address 0x1F80 that is 0x80
                // bytes, after which the address is page aligned. The zeros keep the output at
                // exactly size bytes, which the positions of everything after it depend on.
                uint64_t page = kPage - address % kPage;
                page = page < size ? page : size;
                if (!writeZeros(page)) {
                    return false;
                }
                address += page;
                size -= page;
                continue;
            }
            return fail(written < 0 ? errno : EIO);
        }
        return true;
    }

    // A MINIDUMP_STRING: the byte length, the UTF-16 units and a terminating 0, of UTF-8 text.
    bool writeString(const char* text, size_t length);

    bool writeAt(uint64_t position, const void* data, size_t size) {
        if (lseek(m_file, static_cast<off_t>(position), SEEK_SET) < 0) {
            return fail(errno);
        }
        // After this the position follows the rewritten part, not the end of the file, so streams
        // cannot be appended after the final header write.
        m_position = position;
        return write(data, size);
    }

    // At position 10 this writes 2 zeros; at 12 it writes nothing.
    bool align4() { return m_position % 4 == 0 || writeZeros(4 - m_position % 4); }

    uint64_t getPosition() const { return m_position; }
    int getError() const { return m_error; }

private:
    // Later errors do not replace the first one, which is the one reported to the caller.
    bool fail(int error) {
        if (m_error == 0) {
            m_error = error;
        }
        return false;
    }

    // Borrowed from the caller; nothing here closes it.
    int m_file;
    uint64_t m_position = 0;
    int m_error = 0;
};

// The next code point of UTF-8 text at index; a malformed sequence gives U+FFFD for its first byte.
uint32_t decodeUtf8(const char* text, size_t length, size_t& index) {
    const uint8_t first = static_cast<uint8_t>(text[index]);
    size_t extra = 0;
    uint32_t code = first;
    uint32_t minimum = 0;
    // The branches accept only possible lead bytes. Stray continuation bytes, 0xC0, 0xC1 and 0xF5
    // upwards end in the last branch, while plain ASCII passes through with extra at 0.
    if (first >= 0xF0 && first < 0xF5) {
        extra = 3;
        code = first & 0x07u;
        minimum = 0x10000;
    } else if (first >= 0xE0 && first < 0xF0) {
        extra = 2;
        code = first & 0x0Fu;
        minimum = 0x800;
    } else if (first >= 0xC2 && first < 0xE0) {
        extra = 1;
        code = first & 0x1Fu;
        minimum = 0x80;
    } else if (first >= 0x80) {
        ++index;
        return 0xFFFD;
    }
    // The last continuation byte must lie inside the text: with length 5, index 3 and extra 2 it
    // would be text[5], so the sequence is rejected.
    if (extra > 0 && index + extra >= length) {
        ++index;
        return 0xFFFD;
    }
    for (size_t i = 1; i <= extra; ++i) {
        const uint8_t next = static_cast<uint8_t>(text[index + i]);
        if ((next & 0xC0u) != 0x80u) {
            // Skipping just the lead byte lets decoding pick up again at the very next byte, which
            // may start a good character.
            ++index;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    // Rejects overlong forms, values past Unicode's end and surrogates: E0 80 80 gives 0, below
    // the minimum 0x800, and ED A0 80 gives 0xD800. A valid E2 82 AC gives 0x20AC.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++index;
        return 0xFFFD;
    }
    index += extra + 1;
    return code;
}

// Uses the same decoder as writeString, so malformed text is counted exactly as it will be
// written.
size_t countUtf16Units(const char* text, size_t length) {
    size_t units = 0;
    for (size_t index = 0; index < length;) {
        units += decodeUtf8(text, length, index) >= 0x10000 ? 2 : 1;
    }
    return units;
}

bool CDumpFile::writeString(const char* text, size_t length) {
    uint8_t head[4];
    // The length is in bytes and leaves out the terminator: "ab" gives 4.
    put32(head, static_cast<uint32_t>(countUtf16Units(text, length) * 2));
    if (!write(head, sizeof(head))) {
        return false;
    }
    uint8_t units[256];
    size_t used = 0;
    for (size_t index = 0; index < length;) {
        uint32_t code = decodeUtf8(text, length, index);
        if (code >= 0x10000) {
            code -= 0x10000;
            // A code point above 0xFFFF becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
            // giving 0xD83D and 0xDE00.
            put16(units + used, 0xD800u + (code >> 10));
            put16(units + used + 2, 0xDC00u + (code & 0x3FFu));
            used += 4;
        } else {
            put16(units + used, code);
            used += 2;
        }
        // Flushing as soon as fewer than 4 bytes are free leaves room for a whole pair on the next
        // turn, and for the terminator after the loop.
        if (used + 4 > sizeof(units)) {
            if (!write(units, used)) {
                return false;
            }
            used = 0;
        }
    }
    put16(units + used, 0);
    return write(units, used + 2);
}

// The bytes a MINIDUMP_STRING of the text takes, padded to 4.
uint64_t getStringSize(const char* text, size_t length) {
    // "ab" takes 4 + 4 + 2 = 10 bytes, padded to 12. This must agree with writeString followed by
    // align4 from an aligned position, because writeModules computes name positions from it before
    // writing the names.
    const uint64_t size = 4 + countUtf16Units(text, length) * 2 + 2;
    return (size + 3) & ~3ull;
}

// Stops at the first character that is not a hex digit and leaves at on it. Fails without any
// digit, and on a 17th digit, which would no longer fit 64 bits.
bool parseHex(const char*& at, const char* end, uint64_t& value) {
    value = 0;
    int digits = 0;
    while (at < end) {
        const char c = *at;
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            break;
        }
        if (++digits > 16) {
            return false;
        }
        value = (value << 4) | digit;
        ++at;
    }
    return digits > 0;
}

// Moves past the character only when it matches.
bool expect(const char*& at, const char* end, char c) {
    if (at >= end || *at != c) {
        return false;
    }
    ++at;
    return true;
}

// Keeps the parsed line, its name copied into the pool; false when the table is full.
bool keepMapping(const SMemoryMapping& parsed) {
    if (g_mappingCount >= kMaxMappings) {
        return false;
    }
    SMemoryMapping& mapping = g_mappings[g_mappingCount++];
    mapping = parsed;
    mapping.name = g_namePool + g_namePoolUsed;
    mapping.nameLength = 0;
    // When the pool has no room for the name, the mapping is kept without one: its memory can
    // still be dumped, but findModules will not take it for a module.
    if (parsed.nameLength <= kNamePoolSize - g_namePoolUsed) {
        std::memcpy(g_namePool + g_namePoolUsed, parsed.name, parsed.nameLength);
        g_namePoolUsed += parsed.nameLength;
        mapping.nameLength = parsed.nameLength;
    }
    return true;
}

// Reads /proc/self/maps into the mapping table; an unreadable file leaves it empty.
void readMappings() {
    g_mappingCount = 0;
    g_namePoolUsed = 0;
    const int file = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return;
    }
    // Kept across reads, because a line may begin in one buffer and end in the next.
    size_t lineLength = 0;
    bool full = false;
    while (!full) {
        const ssize_t count = read(file, g_readBuffer, sizeof(g_readBuffer));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // An error ends the loop just like the end of the file; the mappings read so far are used.
        if (count <= 0) {
            break;
        }
        for (ssize_t i = 0; i < count && !full; ++i) {
            const char c = g_readBuffer[i];
            if (c != '\n') {
                // An overlong line keeps its start: the name is cut, the addresses stay.
                if (lineLength < kMaxLine) {
                    g_line[lineLength++] = c;
                }
                continue;
            }
            SMemoryMapping mapping;
            if (parseMemoryMapLine(g_line, lineLength, mapping)) {
                // Lines that do not parse are skipped; only a full table stops the reading.
                full = !keepMapping(mapping);
            }
            lineLength = 0;
        }
    }
    SMemoryMapping mapping;
    // Handles a last line that has no newline.
    if (!full && lineLength > 0 && parseMemoryMapLine(g_line, lineLength, mapping)) {
        keepMapping(mapping);
    }
    close(file);
}

// A module is a file mapped from its start, with the mappings of the same file that follow.
void findModules() {
    g_moduleCount = 0;
    for (size_t i = 0; i < g_mappingCount && g_moduleCount < kMaxModules;) {
        const SMemoryMapping& first = g_mappings[i];
        size_t last = i;
        // Only neighbouring entries are joined, so an unnamed mapping ends a module's run. Entries
        // 4 to 7 of one library followed by an unnamed entry 8 give first 4 and last 7, and the
        // search goes on at 8.
        while (last + 1 < g_mappingCount && sameName(g_mappings[last + 1], first)) {
            ++last;
        }
        // Tested on the first entry of the run alone: a file mapped only from a later offset is
        // passed over whole, as are unnamed runs and special ones such as [heap].
        if (first.offset == 0 && first.nameLength > 0 && first.name[0] == '/' &&
            !nameStartsWith(first, "/dev/")) {
            g_modules[g_moduleCount].first = i;
            g_modules[g_moduleCount].last = last;
            ++g_moduleCount;
        }
        i = last + 1;
    }
}

// Write permission plays no part, so code and constants are included along with changing data.
bool isDumpedInFull(const SMemoryMapping& mapping) {
    // The kernel's clock page and devices' memory are not the program's data, and reading a
    // device's mapping may not be harmless.
    return mapping.readable && mapping.end > mapping.start &&
           mapping.end - mapping.start <= kMaxFullMemoryMapping && !nameIs(mapping, "[vvar]") &&
           !nameIs(mapping, "[vsyscall]") && !nameStartsWith(mapping, "/dev/");
}

// Appends the pages from start to end to the range list, joining a range they continue; when
// the list is full its last range reaches out to end. False once the list is full.
bool addRange(uint64_t start, uint64_t end) {
    // Comparing with the last range is enough because /proc/self/maps lists mappings in ascending
    // order. 0x1000-0x2000 followed by 0x2000-0x3000 becomes one range, even across two mappings.
    if (g_rangeCount > 0 && g_ranges[g_rangeCount - 1].end == start) {
        g_ranges[g_rangeCount - 1].end = end;
        return true;
    }
    if (g_rangeCount == kMaxRanges) {
        g_ranges[g_rangeCount - 1].end = end;
        return false;
    }
    g_ranges[g_rangeCount].start = start;
    g_ranges[g_rangeCount].end = end;
    ++g_rangeCount;
    return true;
}

// The pages of the mapping that hold data (in memory or swapped out), from the page map; the
// whole mapping when the page map cannot be read. Pages never touched read as zeros and are left
// out, which keeps reservations such as a memory checker's shadow out of the dump.
bool addMappingRanges(int pageMap, const SMemoryMapping& mapping) {
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    // The alignment test also guarantees that the loop below finds at least one whole page each
    // time, so it always moves forward.
    if (pageMap < 0 || page == 0 || mapping.start % page != 0 || mapping.end % page != 0) {
        return addRange(mapping.start, mapping.end);
    }
    constexpr uint64_t kPresent = 1ull << 63;
    constexpr uint64_t kSwapped = 1ull << 62;
    for (uint64_t address = mapping.start; address < mapping.end;) {
        const uint64_t pages = (mapping.end - address) / page;
        // 512 entries cover 2 MiB of 4 KiB pages per read.
        const size_t batch = static_cast<size_t>(pages < kPageMapBatch ? pages : kPageMapBatch);
        // The page map holds one 8-byte entry per virtual page: with 4 KiB pages, address 0x400000
        // is page 1024, whose entry starts at byte 8192.
        const off_t at = static_cast<off_t>(address / page * 8);
        ssize_t count = -1;
        if (lseek(pageMap, at, SEEK_SET) == at) {
            do {
                count = read(pageMap, g_pageMapEntries, batch * 8);
            } while (count < 0 && errno == EINTR);
        }
        if (count <= 0 || count % 8 != 0) {
            // Pages already looked at keep their result; the rest of the mapping is taken
            // unfiltered.
            return addRange(address, mapping.end);
        }
        const size_t entries = static_cast<size_t>(count) / 8;
        // The address advances by the entries actually received, so a short read simply continues
        // from there on the next turn.
        for (size_t i = 0; i < entries; ++i, address += page) {
            if ((g_pageMapEntries[i] & (kPresent | kSwapped)) != 0 && !addRange(address, address + page)) {
                // The list is full, so this second call stretches its last range over the
                // remainder of the mapping and passes the false on to findMemoryRanges, which then
                // stops.
                return addRange(address, mapping.end);
            }
        }
    }
    return true;
}

void findMemoryRanges() {
    g_rangeCount = 0;
    // A failed open is not an error here: addMappingRanges sees the negative descriptor and takes
    // whole mappings.
    const int pageMap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    for (size_t i = 0; i < g_mappingCount; ++i) {
        if (isDumpedInFull(g_mappings[i]) && !addMappingRanges(pageMap, g_mappings[i])) {
            break;
        }
    }
    if (pageMap >= 0) {
        close(pageMap);
    }
}

// The readable stretch of the stack from the stack pointer up; size 0 when it lies in no
// readable mapping (a stack overflow).
void findStack(uint64_t stackPointer, uint64_t& start, uint64_t& size) {
    start = stackPointer;
    size = 0;
    for (size_t i = 0; i < g_mappingCount; ++i) {
        const SMemoryMapping& mapping = g_mappings[i];
        if (stackPointer >= mapping.start && stackPointer < mapping.end && mapping.readable) {
            // Clamped to the mapping so the stretch never starts in a neighbour: with a mapping at
            // 0x7000, a stack pointer of 0x7100 gives 0x7080, but 0x7040 gives 0x7000.
            start = stackPointer >= mapping.start + kRedZone ? stackPointer - kRedZone : mapping.start;
            const uint64_t available = mapping.end - start;
            // The limit counts from start, so it includes the red zone.
            size = available < kMaxStackBytes ? available : kMaxStackBytes;
            return;
        }
    }
}

// Reads one number and the dot after it. On "6.1.0-13" three calls give 6, 1 and 0; at text that
// is not a digit it returns 0 without moving past it.
uint32_t parseVersionPart(const char*& at) {
    uint32_t value = 0;
    while (*at >= '0' && *at <= '9') {
        value = value * 10 + static_cast<uint32_t>(*at - '0');
        ++at;
    }
    if (*at == '.') {
        ++at;
    }
    return value;
}

// Cuts the text to fit and always terminates it. used excludes the terminator and must be below
// capacity on entry.
void appendText(char* target, size_t capacity, size_t& used, const char* text) {
    for (; *text && used + 1 < capacity; ++text) {
        target[used++] = *text;
    }
    target[used] = '\0';
}

bool writeSystemInfo(CDumpFile& file) {
    uint8_t block[kSystemInfoSize] = {};
#if defined(__x86_64__)
    put16(block, kArchitectureAmd64);
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx)) {
        // CPUID leaf 0 spells the vendor name in the order EBX, EDX, ECX.
        put32(block + 32, ebx);
        put32(block + 36, edx);
        put32(block + 40, ecx);
    }
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        uint32_t family = (eax >> 8) & 0xFu;
        uint32_t model = (eax >> 4) & 0xFu;
        // The extended fields count only for certain base families. An eax of 0x906EA gives family
        // 6, model 0xE + 0x90 = 0x9E and stepping 0xA, so the revision stored is 0x9E0A.
        if (family == 0xF) {
            family += (eax >> 20) & 0xFFu;
        }
        if (family >= 0x6) {
            model += ((eax >> 16) & 0xFu) << 4;
        }
        put16(block + 2, family);
        put16(block + 4, (model << 8) | (eax & 0xFu));
        put32(block + 44, eax);
        put32(block + 48, edx);
    }
    if (__get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx)) {
        put32(block + 52, ecx);
    }
#else
    constexpr uint16_t kArchitectureUnknown = 0xFFFF;
    put16(block, kArchitectureUnknown);
#endif
    cpu_set_t processors;
    CPU_ZERO(&processors);
    int count = 1;
    if (sched_getaffinity(0, sizeof(processors), &processors) == 0) {
        // Counts the processors this thread may run on, which can be fewer than the machine has; 1
        // stands if the call fails.
        count = CPU_COUNT(&processors);
    }
    block[6] = static_cast<uint8_t>(count > 255 ? 255 : count);
    put32(block + 20, kPlatformLinux);

    size_t used = 0;
    g_systemText[0] = '\0';
    struct utsname system;
    if (uname(&system) == 0) {
        const char* release = system.release;
        // Each call moves release forward, so these three have to stay in this order.
        put32(block + 8, parseVersionPart(release));
        put32(block + 12, parseVersionPart(release));
        put32(block + 16, parseVersionPart(release));
        const char* parts[] = {system.sysname, " ", system.release, " ", system.version, " ", system.machine};
        for (const char* part : parts) {
            appendText(g_systemText, sizeof(g_systemText), used, part);
        }
    }
    // The system's description follows the block.
    put32(block + 24, static_cast<uint32_t>(file.getPosition() + kSystemInfoSize));
    return file.write(block, sizeof(block)) && file.writeString(g_systemText, used) && file.align4();
}

void fillContext(uint8_t* context, const SExceptionPointers* pointers) {
#if defined(__x86_64__)
    // The context stays zeroed, and its zero flags tell a reader that no register in it is valid.
    if (!pointers || !pointers->context) {
        return;
    }
    const mcontext_t& machine = pointers->context->uc_mcontext;
    const greg_t* registers = machine.gregs;
    put32(context + 0x30, kContextFlagsAmd64);
    // One slot packs CS, GS, FS and SS in 16-bit pieces from the low end. The dump's context puts
    // FS before GS, hence the crossed offsets 0x40 and 0x3E.
    const uint64_t segments = static_cast<uint64_t>(registers[REG_CSGSFS]);
    put16(context + 0x38, static_cast<uint32_t>(segments & 0xFFFFu));
    put16(context + 0x40, static_cast<uint32_t>((segments >> 16) & 0xFFFFu));
    put16(context + 0x3E, static_cast<uint32_t>((segments >> 32) & 0xFFFFu));
    put16(context + 0x42, static_cast<uint32_t>((segments >> 48) & 0xFFFFu));
    put32(context + 0x44, static_cast<uint32_t>(registers[REG_EFL]));
    // The order is that of the dump's context, not of gregs. Slot i lies at 0x78 + 8 * i, so RSP
    // (4) lands at 0x98 and RIP (16) at 0xF8, right before the floating-point area at 0x100.
    const int order[] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI, REG_R8,
                         REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP};
    for (size_t i = 0; i < sizeof(order) / sizeof(order[0]); ++i) {
        put64(context + 0x78 + 8 * i, static_cast<uint64_t>(registers[order[i]]));
    }
    if (machine.fpregs) {
        put32(context + 0x34, machine.fpregs->mxcsr);
        // The floating-point save area has the same 512-byte layout on both sides.
        std::memcpy(context + 0x100, machine.fpregs, 512);
    }
#else
    (void)context;
    (void)pointers;
#endif
}

uint64_t getStackPointer(const SExceptionPointers* pointers) {
#if defined(__x86_64__)
    if (pointers && pointers->context) {
        return static_cast<uint64_t>(pointers->context->uc_mcontext.gregs[REG_RSP]);
    }
#endif
    (void)pointers;
    // With 0, findStack normally finds no mapping and the thread is written with an empty stack.
    return 0;
}

// The faulting address for a fault the kernel raised; 0 for a signal sent by a process.
uint64_t getFaultAddress(const SExceptionPointers* pointers) {
    // For a signal sent by a process, the bytes of si_addr hold other data such as the sender's
    // id, so they must not be read as an address.
    if (!pointers || !pointers->info || pointers->info->si_code <= 0 || pointers->signal == SIGABRT) {
        return 0;
    }
    return reinterpret_cast<uintptr_t>(pointers->info->si_addr);
}

struct SDirectoryEntry {
    uint32_t type = 0;
    uint32_t size = 0;
    uint32_t rva = 0;
};

class CDumpWriter {
public:
    CDumpWriter(int file, int32_t dumpType, const SMiniDumpException* exception)
        : m_file(file), m_dumpType(dumpType), m_exception(exception) {}

    bool write();
    int getError() const { return m_file.getError(); }

private:
    // Must come before the stream's first byte, since it records the current position. Its refusal
    // sets no error code, which writeMiniDumpFile later reports as EFBIG.
    bool begin(uint32_t type) {
        if (m_file.getPosition() > kMaxRva) {
            return false;
        }
        m_entries[m_count].type = type;
        m_entries[m_count].rva = static_cast<uint32_t>(m_file.getPosition());
        return true;
    }
    // The entry counts only from here on. The size covers the stream's own structure, not the
    // text, stack or memory that follows and is reached by position.
    void end(uint32_t size) { m_entries[m_count++].size = size; }

    bool writeException(uint32_t& contextRva);
    bool writeThreads(uint32_t contextRva);
    bool writeModules();
    bool writeFullMemory();

    CDumpFile m_file;
    int32_t m_dumpType;
    // May be null; the dump then has no exception stream and an empty thread list.
    const SMiniDumpException* m_exception;
    SDirectoryEntry m_entries[kMaxStreams];
    uint32_t m_count = 0;
};

bool CDumpWriter::writeException(uint32_t& contextRva) {
    const SExceptionPointers* pointers = m_exception->pointers;
    uint8_t block[kExceptionStreamSize] = {};
    put32(block, static_cast<uint32_t>(m_exception->threadId));
    if (pointers) {
        // The signal number serves as the exception code and si_code as its flags.
        put32(block + 8, static_cast<uint32_t>(pointers->signal));
        put32(block + 12, pointers->info ? static_cast<uint32_t>(pointers->info->si_code) : 0);
        put64(block + 24, getFaultAddress(pointers));
    }
    // The context goes directly behind this block. The position is handed back because
    // writeThreads points the thread at the same context, so this must run first.
    contextRva = static_cast<uint32_t>(m_file.getPosition() + kExceptionStreamSize);
    put32(block + 160, kContextSize);
    put32(block + 164, contextRva);
    uint8_t context[kContextSize] = {};
    fillContext(context, pointers);
    if (!begin(STREAM_EXCEPTION) || !m_file.write(block, sizeof(block)) ||
        !m_file.write(context, sizeof(context))) {
        return false;
    }
    end(kExceptionStreamSize);
    return true;
}

bool CDumpWriter::writeThreads(uint32_t contextRva) {
    // Only the thread named by the exception is listed; others appear at most through their memory
    // in a full dump.
    const uint32_t threads = m_exception ? 1 : 0;
    uint8_t block[4 + kThreadSize] = {};
    put32(block, threads);
    uint64_t stackStart = 0;
    uint64_t stackSize = 0;
    if (threads > 0) {
        findStack(getStackPointer(m_exception->pointers), stackStart, stackSize);
        uint8_t* thread = block + 4;
        put32(thread, static_cast<uint32_t>(m_exception->threadId));
        put64(thread + 24, stackStart);
        put32(thread + 32, static_cast<uint32_t>(stackSize));
        // The stack bytes follow this block directly, so nothing may be written between the two.
        put32(thread + 36, static_cast<uint32_t>(m_file.getPosition() + sizeof(block)));
        put32(thread + 40, kContextSize);
        put32(thread + 44, contextRva);
    }
    // 52 bytes with a thread, or just the 4-byte count without one.
    const size_t size = 4 + threads * kThreadSize;
    if (!begin(STREAM_THREAD_LIST) || !m_file.write(block, size)) {
        return false;
    }
    end(static_cast<uint32_t>(size));
    return m_file.writeMemory(stackStart, stackSize) && m_file.align4();
}

bool CDumpWriter::writeModules() {
    const uint64_t listSize = 4 + static_cast<uint64_t>(g_moduleCount) * kModuleSize;
    uint8_t head[4];
    put32(head, static_cast<uint32_t>(g_moduleCount));
    if (!begin(STREAM_MODULE_LIST) || !m_file.write(head, sizeof(head))) {
        return false;
    }
    // The position is already past the 4-byte count, which listSize includes. For a list at 1000
    // with two modules, 1004 - 4 + 220 puts the first name at 1220.
    uint64_t nameRva = m_file.getPosition() - 4 + listSize;
    for (size_t i = 0; i < g_moduleCount; ++i) {
        const SMemoryMapping& first = g_mappings[g_modules[i].first];
        const SMemoryMapping& last = g_mappings[g_modules[i].last];
        uint8_t module[kModuleSize] = {};
        put64(module, first.start);
        // Spans from the first mapping to the end of the last, including gaps between them; sizes
        // beyond 32 bits are capped.
        const uint64_t size = last.end - first.start;
        put32(module + 8, static_cast<uint32_t>(size > 0xFFFFFFFFull ? 0xFFFFFFFFull : size));
        if (nameRva > kMaxRva) {
            return false;
        }
        put32(module + 20, static_cast<uint32_t>(nameRva));
        nameRva += getStringSize(first.name, first.nameLength);
        if (!m_file.write(module, sizeof(module))) {
            return false;
        }
    }
    end(static_cast<uint32_t>(listSize));
    // Same order and padding as the positions handed out above, or the modules would point at the
    // wrong names.
    for (size_t i = 0; i < g_moduleCount; ++i) {
        const SMemoryMapping& first = g_mappings[g_modules[i].first];
        if (!m_file.writeString(first.name, first.nameLength) || !m_file.align4()) {
            return false;
        }
    }
    return true;
}

bool CDumpWriter::writeFullMemory() {
    findMemoryRanges();
    const uint64_t listSize = 16 + static_cast<uint64_t>(g_rangeCount) * kMemoryDescriptor64Size;
    uint8_t head[16];
    put64(head, g_rangeCount);
    // The position of the first range's data, right behind the descriptors.
    put64(head + 8, m_file.getPosition() + listSize);
    if (!begin(STREAM_MEMORY64_LIST) || !m_file.write(head, sizeof(head))) {
        return false;
    }
    // A descriptor holds only address and size. Readers find a range's data by adding up the sizes
    // before it, so every range must take exactly its size in the file.
    for (size_t i = 0; i < g_rangeCount; ++i) {
        uint8_t descriptor[kMemoryDescriptor64Size];
        put64(descriptor, g_ranges[i].start);
        put64(descriptor + 8, g_ranges[i].end - g_ranges[i].start);
        if (!m_file.write(descriptor, sizeof(descriptor))) {
            return false;
        }
    }
    end(static_cast<uint32_t>(listSize));
    for (size_t i = 0; i < g_rangeCount; ++i) {
        // Memory unmapped since the ranges were collected is filled with zeros by writeMemory, so
        // the layout holds even while other threads run.
        if (!m_file.writeMemory(g_ranges[i].start, g_ranges[i].end - g_ranges[i].start)) {
            return false;
        }
    }
    return true;
}

bool CDumpWriter::write() {
    readMappings();
    findModules();
    const bool full = m_dumpType == MINIDUMP_WITH_FULL_MEMORY;
    // System information, threads and modules are always present, so there are 3 to 5 streams.
    // This must match the begin and end pairs below, as it fixes where the first stream starts.
    const uint32_t streams = 3 + (m_exception ? 1 : 0) + (full ? 1 : 0);
    const uint32_t directorySize = streams * kDirectoryEntrySize;
    // Reserves the space. The signature is written only at the very end, so a dump broken off
    // midway does not begin with it.
    if (!m_file.writeAt(0, g_zeros, kHeaderSize + directorySize)) {
        return false;
    }
    if (!begin(STREAM_SYSTEM_INFO) || !writeSystemInfo(m_file)) {
        return false;
    }
    end(kSystemInfoSize);
    uint32_t contextRva = 0;
    if (m_exception && !writeException(contextRva)) {
        return false;
    }
    // Full memory comes last because it can push the position past 4 GiB, where begin would refuse
    // another stream.
    if (!writeThreads(contextRva) || !writeModules() || (full && !writeFullMemory())) {
        return false;
    }

    uint8_t head[kHeaderSize + kMaxStreams * kDirectoryEntrySize] = {};
    put32(head, kSignature);
    put32(head + 4, kVersion);
    put32(head + 8, m_count);
    put32(head + 12, kHeaderSize);
    put32(head + 20, static_cast<uint32_t>(time(nullptr)));
    // Going through uint32_t keeps a negative type from being sign-extended into the upper half of
    // the 64-bit flags.
    put64(head + 24, static_cast<uint64_t>(static_cast<uint32_t>(m_dumpType)));
    for (uint32_t i = 0; i < m_count; ++i) {
        // Entry 2, for example, goes to 32 + 2 * 12 = 56.
        uint8_t* entry = head + kHeaderSize + i * kDirectoryEntrySize;
        put32(entry, m_entries[i].type);
        put32(entry + 4, m_entries[i].size);
        put32(entry + 8, m_entries[i].rva);
    }
    return m_file.writeAt(0, head, kHeaderSize + directorySize);
}

} // namespace

// Takes a line such as "1000-3000 r-xp 00001000 08:01 42   /usr/lib/a.so" without its newline. The
// name is not copied but points into the line, so it lasts only as long as the line; keepMapping
// makes the copy. After false, mapping may be partly filled.
bool parseMemoryMapLine(const char* line, size_t length, SMemoryMapping& mapping) {
    if (!line) {
        return false;
    }
    const char* at = line;
    const char* end = line + length;
    uint64_t device = 0;
    // The check for 4 remaining characters covers the permission reads below.
    if (!parseHex(at, end, mapping.start) || !expect(at, end, '-') || !parseHex(at, end, mapping.end) ||
        !expect(at, end, ' ') || end - at < 4 || mapping.end < mapping.start) {
        return false;
    }
    mapping.readable = at[0] == 'r';
    mapping.writable = at[1] == 'w';
    mapping.executable = at[2] == 'x';
    mapping.shared = at[3] == 's';
    for (int i = 0; i < 4; ++i) {
        const char expected[] = {'r', 'w', 'x', 'p'};
        // Each position allows its own letter or a dash; the fourth may also be 's' for a shared
        // mapping.
        if (at[i] != '-' && at[i] != expected[i] && !(i == 3 && at[i] == 's')) {
            return false;
        }
    }
    at += 4;
    // The device numbers are parsed only to check the line's form; the second overwrites the first
    // and neither is kept.
    if (!expect(at, end, ' ') || !parseHex(at, end, mapping.offset) || !expect(at, end, ' ') ||
        !parseHex(at, end, device) || !expect(at, end, ':') || !parseHex(at, end, device) ||
        !expect(at, end, ' ')) {
        return false;
    }
    int digits = 0;
    while (at < end && *at >= '0' && *at <= '9') {
        ++at;
        ++digits;
    }
    // The inode needs at least one digit and must be followed by a space or the end of the line.
    if (digits == 0 || (at < end && *at != ' ')) {
        return false;
    }
    // Skips the padding before the name. Unnamed mappings end here with length 0, while spaces
    // inside a path stay part of it.
    while (at < end && *at == ' ') {
        ++at;
    }
    mapping.name = at;
    mapping.nameLength = static_cast<size_t>(end - at);
    return true;
}

bool writeMiniDumpFile(int32_t processId, int32_t file, int32_t dumpType,
                       const SMiniDumpException* exception) {
    // The dump reads /proc/self and this process's own memory, so no other process can be dumped.
    if (processId != static_cast<int32_t>(getpid()) || file < 0) {
        errno = EINVAL;
        return false;
    }
    CDumpWriter writer(file, dumpType, exception);
    if (!writer.write()) {
        // Without a recorded system error, the failure was a position too large for 32 bits.
        errno = writer.getError() != 0 ? writer.getError() : EFBIG;
        return false;
    }
    return true;
}

bool registerMiniDumpWriter() {
    // The cast drops the signature, so a caller must convert the pointer back to
    // writeMiniDumpFile's exact type before calling it.
    return getModuleRegistry().registerModule(
        "DBGHELP.DLL",
        {SModuleFunction{"MiniDumpWriteDump", reinterpret_cast<HostFunction>(&writeMiniDumpFile)}});
}

} // namespace host
} // namespace tov
