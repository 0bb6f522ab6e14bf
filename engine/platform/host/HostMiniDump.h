#pragma once

#include "engine/platform/host/HostFaults.h"

#include <cstddef>
#include <cstdint>

namespace tov {
namespace host {

// Kinds of dump.
enum EMiniDumpType : int32_t {
    // The system, the fault, the faulting thread with its stack and the loaded modules.
    MINIDUMP_NORMAL = 0,
    // The same and the process's memory: the pages of its readable mappings that hold data.
    MINIDUMP_WITH_FULL_MEMORY = 2,
};

// The fault a dump records: the faulting thread and its exception.
struct SMiniDumpException {
    int32_t threadId = 0;
    const SExceptionPointers* pointers = nullptr;
};

// The dump library's writer, as the crash handler finds it in the module registry under
// "DBGHELP.DLL" / "MiniDumpWriteDump". Writes a dump of the process processId (only the calling
// process can be written) into the open file at its start, with the fault when exception is not
// null. True on success; false with errno set otherwise. Async-signal-safe; one call at a time
// (it works in static buffers).
using MiniDumpWriteDumpFunction = bool (*)(int32_t processId, int32_t file, int32_t dumpType,
                                           const SMiniDumpException* exception);

// The writer: the standard minidump layout (header, stream directory, system information, the
// exception with the faulting thread's registers, the thread list with that thread's stack
// memory, the module list from /proc/self/maps and, for full dumps, the memory list).
bool writeMiniDumpFile(int32_t processId, int32_t file, int32_t dumpType,
                       const SMiniDumpException* exception);

// Registers the writer as "MiniDumpWriteDump" of the module "DBGHELP.DLL" in the module
// registry; false when that module is registered already.
bool registerMiniDumpWriter();

// One line of /proc/self/maps.
struct SMemoryMapping {
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t offset = 0;
    bool readable = false;
    bool writable = false;
    bool executable = false;
    bool shared = false;
    // The mapped file or the kernel's label ("[stack]"); points into the parsed line, not
    // terminated; empty for an anonymous mapping.
    const char* name = nullptr;
    size_t nameLength = 0;
};

// Reads one line of /proc/self/maps (length characters, without its line feed); false when it
// is not one (then mapping is undefined). Async-signal-safe.
bool parseMemoryMapLine(const char* line, size_t length, SMemoryMapping& mapping);

} // namespace host
} // namespace tov
