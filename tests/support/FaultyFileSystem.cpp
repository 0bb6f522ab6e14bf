/*
 * Opens files through the ordinary virtual file system and, when the fault concerns written bytes,
 * wraps the opened file so that writes stop reaching it once a byte budget is spent. A refused
 * open or rename is answered by the file system itself, without a wrapper.
 */
#include "tests/support/FaultyFileSystem.h"

namespace tov {
namespace test {

namespace {

// A written file that passes the first budget bytes to the disk file, then fails as told.
class CFaultyOutputFile : public io::IOutputFile {
public:
    CFaultyOutputFile(io::IOutputFile* file, EWriteFault fault, int32_t budget)
        : m_file(file), m_fault(fault), m_budget(budget) {}

    int32_t write(const void* buffer, int32_t count) override {
        // With a budget of 10, two writes of 6 bytes pass 6 and then 4; later writes pass none.
        const int32_t passed = count < m_budget ? count : m_budget;
        m_budget -= passed;
        const int32_t written = passed > 0 ? m_file->write(buffer, passed) : 0;
        // CloseLosesBytes claims the full count even for dropped bytes, so the second write above
        // returns 6 instead of 4.
        return m_fault == EWriteFault::CloseLosesBytes ? count : written;
    }
    bool seek(int32_t offset, bool relative) override { return m_file->seek(offset, relative); }
    int32_t getPosition() const override { return m_file->getPosition(); }
    const core::CStringW& getPath() const override { return m_file->getPath(); }

protected:
    ~CFaultyOutputFile() override { m_file->release(); }

private:
    io::IOutputFile* m_file;
    EWriteFault m_fault;
    int32_t m_budget;
};

} // namespace

io::IOutputFile* CFaultyFileSystem::openWriteFile(const core::CStringW& path, bool append) {
    if (fault == EWriteFault::OpenFails) {
        return nullptr;
    }
    io::IOutputFile* file = CVirtualFileSystem::openWriteFile(path, append);
    if (file == nullptr || fault == EWriteFault::None || fault == EWriteFault::RenameFails) {
        return file;
    }
    // The wrapper takes over the caller's reference to file and starts from its own copy of
    // budget, so each opened file may pass that many bytes.
    return new CFaultyOutputFile(file, fault, budget);
}

bool CFaultyFileSystem::renameFile(const core::CStringW& oldPath, const core::CStringW& newPath) {
    return fault != EWriteFault::RenameFails && CVirtualFileSystem::renameFile(oldPath, newPath);
}

} // namespace test
} // namespace tov
