#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tov {
namespace test {

// A thread of a dump, with the registers the tests look at.
struct SMiniDumpThread {
    uint32_t id = 0;
    uint64_t stackStart = 0;
    std::vector<unsigned char> stack;
    uint32_t contextFlags = 0;
    uint64_t rip = 0;
    uint64_t rsp = 0;
};

// A loaded module of a dump.
struct SMiniDumpModule {
    uint64_t base = 0;
    uint32_t size = 0;
    std::string name;
};

// A memory range of a full dump and where its bytes lie in the file.
struct SMiniDumpRange {
    uint64_t start = 0;
    uint64_t size = 0;
    uint64_t fileOffset = 0;
};

// What the tests read back from a minidump file.
struct SMiniDump {
    uint32_t version = 0;
    uint64_t flags = 0;
    std::vector<uint32_t> streamTypes;

    bool hasSystemInfo = false;
    uint16_t architecture = 0;
    uint32_t platformId = 0;
    uint32_t processors = 0;
    std::string systemText;

    bool hasException = false;
    uint32_t exceptionThreadId = 0;
    uint32_t exceptionCode = 0;
    uint32_t exceptionFlags = 0;
    uint64_t exceptionAddress = 0;
    uint32_t contextFlags = 0;
    uint64_t contextRip = 0;
    uint64_t contextRsp = 0;

    std::vector<SMiniDumpThread> threads;
    std::vector<SMiniDumpModule> modules;
    std::vector<SMiniDumpRange> memory;
};

// Reads a dump's bytes, checking every size and offset against the file; false with the reason
// in error when it is no well-formed dump.
bool readMiniDump(const std::vector<unsigned char>& bytes, SMiniDump& dump, std::string& error);

// The bytes of a full dump's memory at address, count of them; false when the dump does not hold
// them all.
bool readDumpMemory(const std::vector<unsigned char>& bytes, const SMiniDump& dump, uint64_t address,
                    size_t count, std::vector<unsigned char>& out);

} // namespace test
} // namespace tov
