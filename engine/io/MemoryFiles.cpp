/*
 * Keeps file contents in memory, either in one caller-supplied buffer of fixed size or in equal
 * blocks added as writes need them. Both kinds hold a position between 0 and the size: seek
 * refuses targets outside, and reads and writes advance it by the bytes copied. Because no seek
 * passes the size, a block file has no unwritten gaps, and the unset rest of its blocks is never
 * read.
 */
#include "engine/io/MemoryFiles.h"

#include "engine/core/Logger.h"

#include <climits>
#include <cstring>
#include <new>

namespace tov {
namespace io {

namespace {

// The seek rule of both memory files: the target must lie in [0, size].
bool seekWithin(int32_t& position, int32_t size, int32_t offset, bool relative) {
    // Summed in 64 bits so that offset plus position cannot overflow. A target equal to the size
    // is the end and allowed; a refused one leaves position unchanged.
    const int64_t target = static_cast<int64_t>(offset) + (relative ? position : 0);
    if (target < 0 || target > size) {
        return false;
    }
    position = static_cast<int32_t>(target);
    return true;
}

// The result is negative for a negative count, so callers treat anything below 1 as nothing to
// copy.
int32_t bytesLeft(int32_t count, int32_t size, int32_t position) {
    const int32_t left = size - position;
    return count < left ? count : left;
}

// Byte p lives in block p / blockSize at offset p mod blockSize; visits the spans of count
// bytes from position as (address in a block, bytes before it, span length).
template <class Visit>
void walkBlocks(const core::CArray<uint8_t*>& blocks, int32_t blockSize, int32_t position, int32_t count,
                Visit visit) {
    // With blocks of 4, position 6 and count 5, the first pass visits 2 bytes at offset 2 of block
    // 1, the second 3 bytes at the start of block 2. The blocks for the whole range must already
    // exist.
    int32_t done = 0;
    while (done < count) {
        const int32_t offset = position % blockSize;
        const int32_t room = blockSize - offset;
        const int32_t n = count - done < room ? count - done : room;
        visit(blocks[static_cast<uint32_t>(position / blockSize)] + offset, done, n);
        position += n;
        done += n;
    }
}

} // namespace

// Null data or a size below 1 makes an empty file, so read and write return before touching
// m_data. A buffer handed over for deletion must come from new[].
CMemoryFile::CMemoryFile(uint8_t* data, int32_t size, const core::CStringW& name, bool deleteWhenDropped)
    : m_data(data), m_size(data && size > 0 ? size : 0), m_name(name),
      m_deleteWhenDropped(deleteWhenDropped) {}

CMemoryFile::~CMemoryFile() {
    if (m_deleteWhenDropped) {
        delete[] m_data;
    }
}

int32_t CMemoryFile::read(void* buffer, int32_t count) {
    const int32_t n = bytesLeft(count, m_size, m_position);
    if (n < 1) {
        return 0;
    }
    std::memcpy(buffer, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

// The buffer never grows: at position 8 of 10, writing 5 bytes stores 2 and returns 2.
int32_t CMemoryFile::write(const void* buffer, int32_t count) {
    const int32_t n = bytesLeft(count, m_size, m_position);
    if (n < 1) {
        return 0;
    }
    std::memcpy(m_data + m_position, buffer, static_cast<size_t>(n));
    m_position += n;
    return n;
}

bool CMemoryFile::seek(int32_t offset, bool relative) {
    return seekWithin(m_position, m_size, offset, relative);
}

CVirtualFile::CVirtualFile(const core::CStringW& name, int32_t blockSize)
    : m_blockSize(blockSize), m_name(name) {}

CVirtualFile::~CVirtualFile() {
    for (uint8_t* block : m_blocks) {
        delete[] block;
    }
}

uint8_t* CVirtualFile::allocateBlock(int32_t size) {
    // Failure must arrive as null, which write checks for, and not as an exception.
    return new (std::nothrow) uint8_t[static_cast<size_t>(size)];
}

int32_t CVirtualFile::read(void* buffer, int32_t count) {
    const int32_t n = bytesLeft(count, m_size, m_position);
    if (n < 1) {
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    walkBlocks(m_blocks, m_blockSize, m_position, n, [out](uint8_t* at, int32_t done, int32_t span) {
        std::memcpy(out + done, at, static_cast<size_t>(span));
    });
    m_position += n;
    return n;
}

int32_t CVirtualFile::write(const void* buffer, int32_t count) {
    const int64_t end = static_cast<int64_t>(m_position) + count;
    // Positions are 32-bit: a write that would pass the largest one is refused whole.
    if (count < 1 || m_blockSize < 1 || end > INT32_MAX) {
        return 0;
    }
    const int64_t blockCount = m_blocks.size();
    // Growing already when the write exactly fills the last block leaves a spare byte.
    if (end >= blockCount * m_blockSize) {
        // Adds blocks until one holds byte end: with blocks of 4 and none yet, writing 3 bytes
        // adds 1 block and writing 4 adds 2.
        const int64_t added = end / m_blockSize - blockCount + 1;
        for (int64_t i = 0; i < added; ++i) {
            uint8_t* block = allocateBlock(m_blockSize);
            if (!block) {
                core::getLogger()->log(core::CStringW(u"Not enough memory for write data in virtualFile ") +
                                           m_name,
                                       core::LOG_ERROR);
                // Position and size have not moved yet, so the contents stay as they were; blocks
                // already added remain in the list for later writes.
                return 0;
            }
            m_blocks.push_back(block);
        }
    }
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    walkBlocks(m_blocks, m_blockSize, m_position, count, [in](uint8_t* at, int32_t done, int32_t span) {
        std::memcpy(at, in + done, static_cast<size_t>(span));
    });
    m_position = static_cast<int32_t>(end);
    // Overwriting bytes before the end leaves the size alone.
    if (m_position > m_size) {
        m_size = m_position;
    }
    return count;
}

bool CVirtualFile::seek(int32_t offset, bool relative) {
    return seekWithin(m_position, m_size, offset, relative);
}

} // namespace io
} // namespace tov
