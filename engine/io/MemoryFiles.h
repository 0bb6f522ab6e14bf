#pragma once

#include "engine/core/Array.h"
#include "engine/io/Files.h"

#include <cstdint>

namespace tov {
namespace io {

// A file over a caller's block of fixed size, readable and writable through one shared
// position. It never grows: reads and writes stop at the block's end.
class CMemoryFile : public IInputFile, public IOutputFile {
public:
    // Serves size bytes at data (a null block or a negative size serve none). With
    // deleteWhenDropped the file frees the block with array delete when destroyed.
    CMemoryFile(uint8_t* data, int32_t size, const core::CStringW& name, bool deleteWhenDropped);

    // Copies up to count bytes from the position; 0 at the end or for count < 1.
    int32_t read(void* buffer, int32_t count) override;
    // Copies up to count bytes into the block at the position; what does not fit is cut off.
    int32_t write(const void* buffer, int32_t count) override;
    // Moves within [0, size]; a target outside is refused and the position stays.
    bool seek(int32_t offset, bool relative) override;
    int32_t getSize() const override { return m_size; }
    int32_t getPosition() const override { return m_position; }
    // The name given at construction.
    const core::CStringW& getPath() const override { return m_name; }

protected:
    ~CMemoryFile() override;

private:
    uint8_t* m_data;
    int32_t m_size;
    int32_t m_position = 0;
    core::CStringW m_name;
    bool m_deleteWhenDropped;
};

// The growable block memory file "virtualFile": bytes live in blocks of a fixed size that are
// added as writes need them and never moved. Readable and writable through one position.
class CVirtualFile : public IInputFile, public IOutputFile {
public:
    // An empty file; blockSize is the size of every block in bytes (below 1, nothing is written).
    CVirtualFile(const core::CStringW& name, int32_t blockSize);

    // Copies up to count bytes from the position, up to the size written so far.
    int32_t read(void* buffer, int32_t count) override;
    // Writes count bytes at the position, adding blocks first; 0 (with an ERR line) when a
    // block cannot be allocated, keeping the earlier contents. Returns count on success.
    int32_t write(const void* buffer, int32_t count) override;
    // Moves within [0, size]; a target outside is refused and the position stays.
    bool seek(int32_t offset, bool relative) override;
    // The high-water mark of writes.
    int32_t getSize() const override { return m_size; }
    int32_t getPosition() const override { return m_position; }
    const core::CStringW& getPath() const override { return m_name; }

protected:
    ~CVirtualFile() override;
    // A new block of size bytes from array new, or null when out of memory.
    virtual uint8_t* allocateBlock(int32_t size);

private:
    core::CArray<uint8_t*> m_blocks;
    int32_t m_blockSize;
    int32_t m_size = 0;
    int32_t m_position = 0;
    core::CStringW m_name;
};

} // namespace io
} // namespace tov
