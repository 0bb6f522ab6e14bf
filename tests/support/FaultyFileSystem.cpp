/*
 * Puts a chosen failure into the writing of files and notes the order of the steps taken.
 * openWriteFile wraps the real file and copies fault and budget at that moment, so both must be
 * set before the open; a later change reaches only files opened afterwards and renames. The
 * wrappers add their notes to the file system's own steps, so it must outlive each file it opened.
 */
#include "tests/support/FaultyFileSystem.h"

#include "tests/support/HostForms.h"

namespace tov {
namespace test {

namespace {

// A written file that passes the first budget bytes to the disk file when told to fail its
// writes, fails its flush when told so, and notes its flush and its close.
class CFaultyOutputFile : public io::IOutputFile {
public:
    CFaultyOutputFile(io::IOutputFile* file, EWriteFault fault, int32_t budget,
                      std::vector<std::string>* steps)
        : m_file(file), m_fault(fault), m_budget(budget), m_steps(steps) {}

    int32_t write(const void* buffer, int32_t count) override {
        if (m_fault != EWriteFault::WriteFallsShort && m_fault != EWriteFault::CloseLosesBytes) {
            return m_file->write(buffer, count);
        }
        // With a budget of 10, writes of 6 and 8 bytes pass 6 and then 4. WriteFallsShort reports
        // 6 and 4, CloseLosesBytes 6 and 8.
        const int32_t passed = count < m_budget ? count : m_budget;
        m_budget -= passed;
        const int32_t written = passed > 0 ? m_file->write(buffer, passed) : 0;
        return m_fault == EWriteFault::CloseLosesBytes ? count : written;
    }
    bool seek(int32_t offset, bool relative) override { return m_file->seek(offset, relative); }
    int32_t getPosition() const override { return m_file->getPosition(); }
    const core::CStringW& getPath() const override { return m_file->getPath(); }
    bool flushToDisk() override {
        m_steps->push_back("flush " + utf8(getPath()));
        return m_fault != EWriteFault::FlushFails && m_file->flushToDisk();
    }

protected:
    ~CFaultyOutputFile() override {
        m_steps->push_back("close " + utf8(getPath()));
        // Gives back the reference openWriteFile got, which the wrapper held for its whole life.
        m_file->release();
    }

private:
    io::IOutputFile* m_file;
    EWriteFault m_fault;
    int32_t m_budget;
    std::vector<std::string>* m_steps;
};

} // namespace

io::IOutputFile* CFaultyFileSystem::openWriteFile(const core::CStringW& path, bool append) {
    // Noted before the fault is looked at, so a refused open shows in steps too.
    steps.push_back("open " + utf8(path));
    if (fault == EWriteFault::OpenFails) {
        return nullptr;
    }
    io::IOutputFile* file = CVirtualFileSystem::openWriteFile(path, append);
    return file != nullptr ? new CFaultyOutputFile(file, fault, budget, &steps) : nullptr;
}

bool CFaultyFileSystem::renameFile(const core::CStringW& oldPath, const core::CStringW& newPath) {
    steps.push_back("rename " + utf8(oldPath) + " " + utf8(newPath));
    return fault != EWriteFault::RenameFails && CVirtualFileSystem::renameFile(oldPath, newPath);
}

bool CFaultyFileSystem::flushFolderToDisk(const core::CStringW& folder) {
    steps.push_back("flush folder " + utf8(folder));
    return CVirtualFileSystem::flushFolderToDisk(folder);
}

} // namespace test
} // namespace tov
