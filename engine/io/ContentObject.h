#pragma once

#include "engine/core/CreationParams.h"
#include "engine/core/EventHandler.h"

#include <cstdint>

namespace tov {

namespace video {
class CSoftwareImage;
} // namespace video

namespace content {

// A content type code from its four letters: the first letter is the least significant byte, so
// the code's bytes in memory spell the letters ('snod' is 0x646F6E73).
constexpr uint32_t makeContentType(const char (&letters)[5]) {
    return uint32_t(uint8_t(letters[0])) | (uint32_t(uint8_t(letters[1])) << 8) |
           (uint32_t(uint8_t(letters[2])) << 16) | (uint32_t(uint8_t(letters[3])) << 24);
}

// The content type codes of the engine's content classes.
enum EContentType : uint32_t {
    CONTENT_TYPE_SCENE_NODE = makeContentType("snod"),    // a node tree of a scene or template file
    CONTENT_TYPE_IMAGE = makeContentType("imag"),         // a software image
    CONTENT_TYPE_TEXTURE = makeContentType("itex"),       // a driver texture made from an image
    CONTENT_TYPE_ATLAS_TEXTURE = makeContentType("atex"), // one named frame of an atlas
    CONTENT_TYPE_ATLAS_TEXTURE_COLLECTION = makeContentType("atxc"), // an atlas texture collection
    CONTENT_TYPE_FONT = makeContentType("font"),                     // a font
    CONTENT_TYPE_SOUND = makeContentType("isnd"),                    // a playable sound
    CONTENT_TYPE_SOUND_PACK = makeContentType("sndp"),               // a sound pack
    CONTENT_TYPE_PARTICLE_EMITTER = makeContentType("pemt"),         // one particle emitter
    CONTENT_TYPE_PARTICLE_COLLECTION = makeContentType("prtc"),      // a particle collection
};

// The type code that typed requests (CContentManager::createContent) use for T: T's static
// CONTENT_TYPE, which a content class declares (derived classes inherit their base's).
template <class T> struct SContentTypeOf { static constexpr uint32_t value = T::CONTENT_TYPE; };
// The image class carries no CONTENT_TYPE of its own.
template <> struct SContentTypeOf<video::CSoftwareImage> {
    static constexpr uint32_t value = CONTENT_TYPE_IMAGE;
};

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
    // The owning content manager (not owned) and the content name; a clone carries the same.
    const CCreationParams& getCreationParams() const { return m_creationParams; }

protected:
    ~IContentObject() override = default;

    // For classes whose objects are handed out otherwise than their base's (EContentFlags bits).
    void setContentFlags(uint32_t contentFlags) { m_contentFlags = contentFlags; }

private:
    uint32_t m_contentFlags;
    CCreationParams m_creationParams;
};

} // namespace content
} // namespace tov
