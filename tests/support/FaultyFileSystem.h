#pragma once

#include "engine/io/VirtualFileSystem.h"

#include <cstdint>

namespace tov {
namespace test {

// How the faulty disk fails a write.
enum class EWriteFault { None, OpenFails, WriteFallsShort, CloseLosesBytes, RenameFails };

// The disk as the file system has it, failing written files as fault says: no open, writes
// that pass only the first budget bytes of a file and then report the shortfall or (as a failed
// flush at close) pretend the bytes went through, or no rename.
class CFaultyFileSystem : public io::CVirtualFileSystem {
public:
    CFaultyFileSystem() : CVirtualFileSystem(nullptr) {}

    io::IOutputFile* openWriteFile(const core::CStringW& path, bool append) override;
    bool renameFile(const core::CStringW& oldPath, const core::CStringW& newPath) override;

    EWriteFault fault = EWriteFault::None;
    int32_t budget = 0;
};

} // namespace test
} // namespace tov
