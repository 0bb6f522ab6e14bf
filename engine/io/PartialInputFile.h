#pragma once

#include "engine/io/Files.h"

#include <cstdint>

namespace tov {
namespace io {

// A read-only view of length bytes of another file from start (a stored archive entry, the
// colour or alpha half of an image container). Every read seeks the parent first, so views over one parent
// stay independent when used one at a time; the view and its parent count as one file.
class CPartialInputFile : public IInputFile {
public:
    // Takes a reference to parent (may be null: the view reads nothing). A negative length
    // gives an empty view; a range past the largest 32-bit position is cut there.
    CPartialInputFile(IInputFile* parent, int32_t start, int32_t length, const core::CStringW& name);

    // Bytes read from the parent, at most to the view's end; 0 when the parent cannot be
    // positioned at the view's position.
    int32_t read(void* buffer, int32_t count) override;
    // Moves to the target clamped to [0, size]; always true.
    bool seek(int32_t offset, bool relative) override;
    // The view's length.
    int32_t getSize() const override { return m_end - m_start; }
    // The position inside the view.
    int32_t getPosition() const override { return m_position; }
    const core::CStringW& getPath() const override { return m_name; }

protected:
    ~CPartialInputFile() override;

private:
    core::CStringW m_name;
    int32_t m_start;
    int32_t m_end;
    int32_t m_position = 0;
    IInputFile* m_parent;
};

} // namespace io
} // namespace tov
