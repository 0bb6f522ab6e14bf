/*
 * Implements the byte buffer over a vector filled once at construction, with the reference
 * counting inherited from CCountedObject.
 */
#include "engine/platform/host/d3d/D3DXBuffer.h"

#include <cstring>
#include <vector>

namespace tov {
namespace host {
namespace d3d {

namespace {

class CD3DXBuffer final : public CCountedObject<ID3DXBuffer> {
public:
    CD3DXBuffer(const void* data, uint32_t size) : m_bytes(size, 0) {
        // The vector is already zeroed, so null data leaves size zero bytes, and memcpy is not
        // reached with a null source.
        if (data && size > 0) {
            std::memcpy(m_bytes.data(), data, size);
        }
    }

    const void* getBufferPointer() override { return m_bytes.data(); }
    uint32_t getBufferSize() override { return uint32_t(m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace

ID3DXBuffer* createD3DXBuffer(const void* data, uint32_t size) {
    return new CD3DXBuffer(data, size);
}

} // namespace d3d
} // namespace host
} // namespace tov
