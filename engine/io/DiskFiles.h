#pragma once

#include "engine/io/Files.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace tov {
namespace io {

// A disk file opened for binary reading. The name is an engine path (UTF-16, "\" or "/").
class CDiskInputFile : public IInputFile {
public:
    // Opens name for reading and measures its size; an empty name, a missing file or anything
    // but a regular file (a folder, a FIFO, a device) leaves it closed, refused before any open.
    explicit CDiskInputFile(const core::CStringW& name);

    // Bytes read from the current position; 0 when closed, at the end or for count < 1.
    int32_t read(void* buffer, int32_t count) override;
    // Seeks from the start or from the current position; false when closed or refused.
    bool seek(int32_t offset, bool relative) override;
    // The size measured at open (0 when closed).
    int32_t getSize() const override { return m_size; }
    // The current position (0 when closed).
    int32_t getPosition() const override;
    // The name as given.
    const core::CStringW& getPath() const override { return m_name; }
    // True when the file is open.
    virtual bool isOpen() const { return m_file != nullptr; }

protected:
    ~CDiskInputFile() override;

private:
    core::CStringW m_name;
    std::FILE* m_file = nullptr;
    int32_t m_size = 0;
};

// A file of a mounted folder: opened under its full disk path, named by the folder-relative
// path under which it was asked for.
class CFolderInputFile : public CDiskInputFile {
public:
    // Opens fullName; getPath answers relativeName.
    CFolderInputFile(const core::CStringW& fullName, const core::CStringW& relativeName);

    // The folder-relative name.
    const core::CStringW& getPath() const override { return m_relativeName; }

protected:
    ~CFolderInputFile() override = default;

private:
    core::CStringW m_relativeName;
};

// A disk file opened for binary writing: emptied first, or appended to (writes then always go
// to the end, wherever it was sought).
class CDiskOutputFile : public IOutputFile {
public:
    // Opens name, creating it; an empty name or a path that cannot be written leaves it closed.
    CDiskOutputFile(const core::CStringW& name, bool append);

    // Bytes written; 0 when closed or for count < 1.
    int32_t write(const void* buffer, int32_t count) override;
    // Seeks from the start or from the current position; false when closed or refused.
    bool seek(int32_t offset, bool relative) override;
    // The current position (0 when closed).
    int32_t getPosition() const override;
    // The name as given.
    const core::CStringW& getPath() const override { return m_name; }
    // The stream's buffer, then the system's cache of the file, written to the disk; false when
    // closed or when either fails.
    bool flushToDisk() override;
    // True when the file is open (the file system gives no file otherwise).
    bool isOpen() const { return m_file != nullptr; }

protected:
    ~CDiskOutputFile() override;

private:
    core::CStringW m_name;
    std::FILE* m_file = nullptr;
};

// Why files of bytes bytes cannot be written into folder (an engine path), as the disk answers
// now: the system's text for a folder that is missing and cannot be made (its nearest existing
// ancestor not a folder, or not writable), a folder that is no folder or not writable, or a disk
// without the room; a plain "the file could not be written whole" when none of these shows.
// For log lines after a write failed.
std::string describeWriteProblem(const core::CStringW& folder, int64_t bytes);

} // namespace io
} // namespace tov
