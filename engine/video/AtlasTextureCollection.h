#pragma once

#include "engine/core/Array.h"
#include "engine/core/Strings.h"
#include "engine/io/ContentObject.h"

#include <cstdint>

namespace tov {

namespace io {
class IXmlReader;
class IXmlWriter;
} // namespace io
namespace video {
class CTextureContent;
} // namespace video

namespace scene {

class SAtlasTexture;

// One frame to be written by CAtlasTextureCollection::save: a rectangle of an image, in pixels.
struct SAtlasFrameRecord {
    core::CString name;
    // Index into the collection's image names.
    int32_t imageIndex = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    // By image, then by name.
    bool operator<(const SAtlasFrameRecord& other) const {
        if (imageIndex != other.imageIndex) {
            return imageIndex < other.imageIndex;
        }
        return name < other.name;
    }
};

// The content object of type 'atxc': named frames cut out of a few images. Loading enters each
// frame into the content cache under its own name and keeps the frames and the images' textures
// alive while the collection lives. Never cached: every request reads the file again. The
// default clone (null).
class CAtlasTextureCollection : public content::IContentObject {
public:
    static constexpr uint32_t CONTENT_TYPE = content::CONTENT_TYPE_ATLAS_TEXTURE_COLLECTION;

    // An empty collection; its content manager is the owner in params.
    explicit CAtlasTextureCollection(const content::CCreationParams& params);

    // 'atxc'.
    uint32_t getContentType() const override { return CONTENT_TYPE; }

    // Reads an "AtlasTextureCollection" file: "a" elements name images ("f", beside the file being
    // read), "t" elements cut frames ("n", "i", "r", "b", "a") that are offered to the content
    // cache under their names. Frames without a name, on an unknown image or on an image that
    // does not load are skipped; an inverted rectangle means the whole image. Nothing without a
    // content manager or a reader. Meant for a new collection.
    void load(io::IXmlReader* reader);
    // Writes the images ("a" with "Index" and "Filename") and the frame records ("t" with "Name",
    // "i" and "r"), records sorted by image, then name. Nothing for a null writer.
    void save(io::IXmlWriter* writer);
    // Adds imagePath to the image names unless it is there (searched from the last) and appends
    // record with that image's index.
    void addFrame(const core::CStringW& imagePath, const SAtlasFrameRecord& record);

    const core::CArray<core::CStringW>& getImageNames() const { return m_imageNames; }
    // The images' texture contents, not referenced for the caller; null entries for images that
    // failed to load.
    const core::CArray<video::CTextureContent*>& getTextures() const { return m_textures; }
    // The frames load made, not referenced for the caller.
    const core::CArray<SAtlasTexture*>& getAtlasTextures() const { return m_atlasTextures; }
    const core::CArray<SAtlasFrameRecord>& getFrameRecords() const { return m_frameRecords; }

protected:
    // Releases the frames and the texture contents.
    ~CAtlasTextureCollection() override;

private:
    // The frame of the "t" element the reader stands on; null when it is skipped.
    SAtlasTexture* readFrame(io::IXmlReader* reader);

    core::CArray<SAtlasFrameRecord> m_frameRecords;
    core::CArray<core::CStringW> m_imageNames;
    core::CArray<video::CTextureContent*> m_textures;
    core::CArray<SAtlasTexture*> m_atlasTextures;
};

} // namespace scene
} // namespace tov
