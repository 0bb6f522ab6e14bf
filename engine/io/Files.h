#pragma once

#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"

#include <cstdint>

namespace tov {
namespace io {

// A readable, seekable, sized file. Positions, sizes and counts are signed 32-bit byte counts.
// Reference counted (count 1 at creation); a class that is also an output file shares the count.
class IInputFile : public virtual IReferenceCounted {
public:
    // Copies up to count bytes into buffer; returns the bytes copied (0 at the end or on failure).
    virtual int32_t read(void* buffer, int32_t count) = 0;
    // Moves to offset (relative false) or by offset (relative true); false when refused.
    virtual bool seek(int32_t offset, bool relative) = 0;
    // Size in bytes.
    virtual int32_t getSize() const = 0;
    // Current position in bytes from the start.
    virtual int32_t getPosition() const = 0;
    // The file's name, held by the file.
    virtual const core::CStringW& getPath() const = 0;

protected:
    ~IInputFile() override = default;
};

// A writable, seekable file; reference counted as the input file.
class IOutputFile : public virtual IReferenceCounted {
public:
    // Writes count bytes from buffer; returns the bytes written.
    virtual int32_t write(const void* buffer, int32_t count) = 0;
    // Moves to offset (relative false) or by offset (relative true); false when refused.
    virtual bool seek(int32_t offset, bool relative) = 0;
    // Current position in bytes from the start.
    virtual int32_t getPosition() const = 0;
    // The file's name, held by the file.
    virtual const core::CStringW& getPath() const = 0;
    // Hands what was written through to the storage device (fsync), so that a power loss cannot
    // take it back; false when that failed. A file that keeps nothing on a disk has nothing to
    // hand on: true.
    virtual bool flushToDisk() { return true; }

protected:
    ~IOutputFile() override = default;
};

} // namespace io
} // namespace tov
