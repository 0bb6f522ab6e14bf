#pragma once

#include "engine/core/CreationParams.h"
#include "engine/core/EventHandler.h"

#include <cstdint>

namespace tov {
namespace content {

// A content type code from its four letters: the first letter is the least significant byte, so
// the code's bytes in memory spell the letters ('snod' is 0x646F6E73).
constexpr uint32_t makeContentType(const char (&letters)[5]) {
    return uint32_t(uint8_t(letters[0])) | (uint32_t(uint8_t(letters[1])) << 8) |
           (uint32_t(uint8_t(letters[2])) << 16) | (uint32_t(uint8_t(letters[3])) << 24);
}

// What a content request hands out for an object that is already loaded: with neither flag, a clone.
enum EContentFlags : uint32_t {
    // The object itself, with one more reference.
    CONTENT_FLAG_SHARE = 1,
    // Never cached: every request loads it again.
    CONTENT_FLAG_UNCACHED = 2,
};

// Anything the content manager hands out: an event handler (reference counted through the handler's
// virtual base) that carries its content flags and creation parameters, reports its type code and
// may clone itself.
class IContentObject : public IEventHandler {
public:
    // Stores the creation parameters (owner and content name) and the class's content flags.
    IContentObject(const CCreationParams& params, uint32_t contentFlags)
        : m_contentFlags(contentFlags), m_creationParams(params) {}

    // A new object with its own first reference for the caller; null when the class cannot clone.
    virtual IContentObject* clone() const { return nullptr; }
    // The content type code (makeContentType).
    virtual uint32_t getContentType() const = 0;

    // EContentFlags bits.
    uint32_t getContentFlags() const { return m_contentFlags; }
    // The owning content manager (not owned) and the content name.
    const CCreationParams& getCreationParams() const { return m_creationParams; }

protected:
    ~IContentObject() override = default;

private:
    uint32_t m_contentFlags;
    CCreationParams m_creationParams;
};

} // namespace content
} // namespace tov
