#pragma once

#include "engine/platform/host/d3d/D3DUnknown.h"

#include <cstdint>

namespace tov {
namespace host {
namespace d3d {

// A block of bytes the D3DX libraries hand out: shader code (32-bit tokens) or error text (not
// necessarily zero-terminated). Counted as every object of the faces.
class ID3DXBuffer : public IUnknownObject {
public:
    virtual const void* getBufferPointer() = 0;
    // Bytes in the buffer.
    virtual uint32_t getBufferSize() = 0;
};

// A buffer holding a copy of size bytes of data (null: zeros), for what stands in for the
// libraries; the caller owns the returned reference.
ID3DXBuffer* createD3DXBuffer(const void* data, uint32_t size);

} // namespace d3d
} // namespace host
} // namespace tov
