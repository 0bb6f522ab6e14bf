/*
 * Turns an XML list of images and rectangles into shared atlas frames, and writes an XML list of
 * images and frame records gathered in memory. Loading walks the elements in file order: an image
 * element adds a name and a texture, and a frame element refers to them by index, so an image has
 * to come before its frames. Saving works from the records that addFrame collects; the two paths
 * share just the image names. Textures and frames stay referenced until the destructor releases
 * them.
 */
#include "engine/video/AtlasTextureCollection.h"

#include "engine/core/MathTypes.h"
#include "engine/io/ContentManager.h"
#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/TextureContent.h"

namespace tov {
namespace scene {

namespace {

const char16_t* const kRootElement = u"AtlasTextureCollection";

} // namespace

CAtlasTextureCollection::CAtlasTextureCollection(const content::CCreationParams& params)
    : IContentObject(params, content::CONTENT_FLAG_UNCACHED) {}

CAtlasTextureCollection::~CAtlasTextureCollection() {
    for (SAtlasTexture*& frame : m_atlasTextures) {
        releaseAndClear(frame);
    }
    for (video::CTextureContent*& texture : m_textures) {
        releaseAndClear(texture);
    }
}

void CAtlasTextureCollection::load(io::IXmlReader* reader) {
    m_frameRecords.clear();
    m_imageNames.clear();
    content::CContentManager* manager = getCreationParams().getOwner();
    if (!manager || !reader || !reader->read()) {
        return;
    }
    // The first node was read above, so the loop tests afterwards; continue jumps to that test and
    // so still moves the reader on.
    do {
        const int32_t type = reader->getNodeType();
        if (type == io::XML_NODE_ELEMENT_END && reader->getNodeName() == kRootElement) {
            return;
        }
        if (type != io::XML_NODE_ELEMENT) {
            continue;
        }
        if (reader->getNodeName() == u"a") {
            const core::CStringW path = reader->getAttributeValue(u"f");
            m_imageNames.push_back(path);
            // Pushed even when it is null, so that one index serves both m_imageNames and
            // m_textures in readFrame.
            m_textures.push_back(manager->createContent<video::CTextureContent>(path, true));
        } else if (reader->getNodeName() == u"t") {
            if (SAtlasTexture* frame = readFrame(reader)) {
                manager->addContentWithOwnKey(frame);
                // The reference that came with new is kept here and released in the destructor.
                m_atlasTextures.push_back(frame);
            }
        }
    } while (reader->read());
}

SAtlasTexture* CAtlasTextureCollection::readFrame(io::IXmlReader* reader) {
    content::CContentManager* manager = getCreationParams().getOwner();
    const core::CStringW name = reader->getAttributeValue(u"n");
    const int32_t image = reader->getIntAttribute(u"i", 0);
    float numbers[4];
    core::readFloatComponents(reader->getAttributeValue(u"r").c_str(), numbers, 4);
    core::CRect<float> pixels(static_cast<float>(core::truncateToInt(numbers[0])),
                              static_cast<float>(core::truncateToInt(numbers[1])),
                              static_cast<float>(core::truncateToInt(numbers[2])),
                              static_cast<float>(core::truncateToInt(numbers[3])));
    const core::CVector2d before = core::CVector2d::fromString(reader->getAttributeValue(u"b"));
    const core::CVector2d after = core::CVector2d::fromString(reader->getAttributeValue(u"a"));
    // The cast also turns away negative indices: -1 becomes 4294967295, which is past the end of
    // the array.
    if (name.empty() || static_cast<uint32_t>(image) >= m_textures.size()) {
        return nullptr;
    }
    const uint32_t index = static_cast<uint32_t>(image);
    video::CTextureContent* texture = IReferenceCounted::addRefIfNotNull(m_textures[index]);
    if (!texture) {
        // Used for this frame only: the entry stays null, so later frames try again too.
        texture = manager->createContent<video::CTextureContent>(m_imageNames[index], true);
    }
    core::CSize sourceSize;
    core::CSize textureSize;
    if (!texture || !texture->getSizes(sourceSize, textureSize)) {
        releaseAndClear(texture);
        return nullptr;
    }
    // Equal sides are not inverted: 0,0,0,0 stays an empty frame, while 10,0,5,8 takes the whole
    // source image.
    if (pixels.x2 < pixels.x1 || pixels.y2 < pixels.y1) {
        pixels = core::CRect<float>(0.0f, 0.0f, static_cast<float>(sourceSize.width),
                                    static_cast<float>(sourceSize.height));
    }
    // The rectangle is divided by the source size, not the texture size, so pixel 50 of a 200
    // pixel wide source is 0.25 even when the texture itself is 256 wide.
    SAtlasTexture* frame = new SAtlasTexture(content::CCreationParams(manager, name), texture,
                                             SAtlasTexture::toUnitFrame(pixels, sourceSize), before, after);
    // The frame holds its own reference by now; this one came from addRefIfNotNull or
    // createContent above.
    texture->release();
    return frame;
}

void CAtlasTextureCollection::save(io::IXmlWriter* writer) {
    if (!writer) {
        return;
    }
    // Sorts the member itself, so getFrameRecords gives the new order afterwards.
    m_frameRecords.sort();
    writer->writeElement(kRootElement, false);
    writer->writeLineBreak();
    for (uint32_t i = 0; i < m_imageNames.size(); ++i) {
        // Kept in a local, since writeElement gets a pointer into its text.
        const core::CStringW index(i);
        writer->writeElement(u"a", true, u"Index", index.c_str(), u"Filename", m_imageNames[i].c_str());
        writer->writeLineBreak();
    }
    writer->writeLineBreak();
    for (const SAtlasFrameRecord& record : m_frameRecords) {
        const core::CStringW name(record.name);
        const core::CStringW image(record.imageIndex);
        core::CStringW rect(record.left);
        for (int32_t side : {record.top, record.right, record.bottom}) {
            rect += u",";
            rect += core::CStringW(side);
        }
        writer->writeElement(u"t", true, u"Name", name.c_str(), u"i", image.c_str(), u"r", rect.c_str());
        writer->writeLineBreak();
    }
    writer->writeClosingTag(kRootElement);
    writer->writeLineBreak();
}

void CAtlasTextureCollection::addFrame(const core::CStringW& imagePath, const SAtlasFrameRecord& record) {
    int32_t index = static_cast<int32_t>(m_imageNames.size()) - 1;
    while (index >= 0 && !(m_imageNames[static_cast<uint32_t>(index)] == imagePath)) {
        --index;
    }
    if (index < 0) {
        index = static_cast<int32_t>(m_imageNames.size());
        m_imageNames.push_back(imagePath);
    }
    // The caller's imageIndex is replaced in a copy: a third new path gets index 2, whatever the
    // record said.
    SAtlasFrameRecord added = record;
    added.imageIndex = index;
    m_frameRecords.push_back(added);
}

} // namespace scene
} // namespace tov
