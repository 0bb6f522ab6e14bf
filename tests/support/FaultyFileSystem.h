#pragma once

#include "engine/io/VirtualFileSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tov {
namespace test {

// How the faulty disk fails a write.
enum class EWriteFault { None, OpenFails, WriteFallsShort, CloseLosesBytes, FlushFails, RenameFails };

// The disk as the file system has it, failing written files as fault says: no open, writes
// that pass only the first budget bytes of a file and then report the shortfall or (as a failed
// flush at close) pretend the bytes went through, a refused flush to the disk, or no rename.
// Each step taken on written files is noted in steps: "open", "flush", "close" and "flush folder"
// with their path, "rename" with both.
class CFaultyFileSystem : public io::CVirtualFileSystem {
public:
    CFaultyFileSystem() : CVirtualFileSystem(nullptr) {}

    io::IOutputFile* openWriteFile(const core::CStringW& path, bool append) override;
    bool renameFile(const core::CStringW& oldPath, const core::CStringW& newPath) override;
    bool flushFolderToDisk(const core::CStringW& folder) override;

    EWriteFault fault = EWriteFault::None;
    int32_t budget = 0;
    std::vector<std::string> steps;
};

} // namespace test
} // namespace tov
