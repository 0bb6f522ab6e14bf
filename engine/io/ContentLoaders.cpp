/*
 * Turns files into engine objects such as textures, images, scene nodes, fonts and sounds, and
 * writes some of them back. One processor serves one content type: the base class refuses loads
 * and saves and ignores events, and subclasses override what their type supports. XML types get a
 * reader from the virtual file system and let a new object read itself while the manager's base
 * folder is set to the file's path. Textures are built from images requested through the same
 * manager, so they can be rebuilt when the video driver changes. Driver events replace the stored
 * drivers and also reach the cached objects through onContentEvent. References are counted by
 * hand, so every early return has to leave nothing unreleased.
 */
#include "engine/io/ContentLoaders.h"

#include "engine/audio/AudioDriver.h"
#include "engine/audio/Sound.h"
#include "engine/audio/SoundPack.h"
#include "engine/core/Logger.h"
#include "engine/gui/Emitter.h"
#include "engine/gui/EmitterFactory.h"
#include "engine/gui/ParticleCollection.h"
#include "engine/io/ContentManager.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/NodeFactory.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/AtlasTextureCollection.h"
#include "engine/video/DeviceTexture.h"
#include "engine/video/Driver.h"
#include "engine/video/Font.h"
#include "engine/video/ImageCodecRegistry.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/TextureContent.h"
#include "engine/video/VideoTypes.h"

namespace tov {
namespace content {

namespace {

// Nested requests made while an object reads itself resolve beside the file it reads.
class CBaseFolderScope {
public:
    // The manager must not be null and must outlive the scope, which holds a plain pointer and
    // takes no reference.
    CBaseFolderScope(CContentManager* manager, const core::CStringW& path) : m_manager(manager) {
        m_manager->pushBaseFolder(path);
    }
    // Popping in the destructor keeps pushes and pops paired on every way out of the block. Scopes
    // have to nest, because the pop doesn't say which folder it removes.
    ~CBaseFolderScope() { m_manager->popBaseFolder(); }
    // A copy would pop a second time for a single push.
    CBaseFolderScope(const CBaseFolderScope&) = delete;
    CBaseFolderScope& operator=(const CBaseFolderScope&) = delete;

private:
    CContentManager* m_manager;
};

// A new T made with params that reads reader through read between a push and a pop of the
// file's path; reader is released. Null for a null reader.
template <class T, class Read>
IContentObject* readNewContent(CContentManager* manager, io::IInputFile* file, io::IXmlReader* reader,
                               const CCreationParams& params, Read read) {
    // Callers pass the result of createXmlReader straight in, so a missing file system ends here
    // with nothing to release. The manager and file are used unchecked below, which is why callers
    // test them first.
    if (!reader) {
        return nullptr;
    }
    // Once a reader exists the result is never null, since the outcome of read isn't looked at. A
    // non-null result therefore doesn't prove that the file held usable data.
    T* object = new T(params);
    {
        CBaseFolderScope folder(manager, file->getPath());
        read(object, reader);
    }
    reader->release();
    return object;
}

// A texture the driver makes from image; null when either is missing or image is not a software
// image.
video::IDeviceTexture* createTextureFromImage(video::IDriver* driver, IContentObject* image) {
    // dynamic_cast gives null for a null pointer as well as for another type, so callers can pass
    // a failed image request without testing it.
    video::CSoftwareImage* typed = dynamic_cast<video::CSoftwareImage*>(image);
    return driver && typed ? driver->createDeviceTexture(typed) : nullptr;
}

// Reads on to the next opening tag of an element called name; false at the end of the text or at
// the closing tag of such an element.
bool readToElement(io::IXmlReader* reader, const core::CStringW& name) {
    // Elements and other nodes with different names are skipped at any depth. On true the reader
    // stands on the opening tag, so its attributes can be read at once.
    while (reader->read()) {
        if (reader->getNodeName() != name) {
            continue;
        }
        const int32_t type = reader->getNodeType();
        // The closing tag ends the search, which keeps a looping caller from running past the
        // element it has just entered, unless that element's own reading already consumed the tag.
        if (type == io::XML_NODE_ELEMENT_END) {
            return false;
        }
        if (type == io::XML_NODE_ELEMENT) {
            return true;
        }
    }
    return false;
}

} // namespace

// Takes a reference on each service that isn't null, and the destructor gives it back. Either may
// be null when the content type has no use for it; the XML helpers then return null.
CBuiltInContentProcessor::CBuiltInContentProcessor(uint32_t contentType, int32_t eventPriority,
                                                   io::IVirtualFileSystem* fileSystem,
                                                   scene::CNodeFactory* nodeFactory)
    : m_contentType(contentType), m_eventPriority(eventPriority),
      m_fileSystem(IReferenceCounted::addRefIfNotNull(fileSystem)),
      m_nodeFactory(IReferenceCounted::addRefIfNotNull(nodeFactory)) {}

CBuiltInContentProcessor::~CBuiltInContentProcessor() {
    releaseAndClear(m_fileSystem);
    releaseAndClear(m_nodeFactory);
}

// Default for types that can't be loaded; null is also how the overrides report failure.
IContentObject* CBuiltInContentProcessor::loadContent(CContentManager*, io::IInputFile*,
                                                      const CCreationParams&) {
    return nullptr;
}

// Default for types without a save format, such as textures and sounds here.
bool CBuiltInContentProcessor::saveContent(CContentManager*, IContentObject*, io::IOutputFile*, uintptr_t) {
    return false;
}

void CBuiltInContentProcessor::onContentEvent(CEvent*, ContentCacheMap&) {}

// The caller owns the returned reader and must release it. Null covers both a missing file system
// and a missing file, so callers need only one test.
io::IXmlReader* CBuiltInContentProcessor::createXmlReader(io::IInputFile* file) const {
    return m_fileSystem && file ? m_fileSystem->createXmlReader(file) : nullptr;
}

io::IXmlWriter* CBuiltInContentProcessor::createXmlWriter(io::IOutputFile* file) const {
    return m_fileSystem && file ? m_fileSystem->createXmlWriter(file) : nullptr;
}

// Always returns false, so a saveContent can return it directly. The file is only used for its
// path in the warning and may be null.
bool CBuiltInContentProcessor::refuseParticleSave(io::IOutputFile* file) {
    core::CStringW line(u"Particle collection can't be saved: ");
    if (file) {
        line += file->getPath();
    }
    core::getLogger()->log(line, core::LOG_WARNING);
    return false;
}

CVideoDriverContentProcessor::CVideoDriverContentProcessor(uint32_t contentType, int32_t eventPriority,
                                                           video::IDriver* videoDriver,
                                                           io::IVirtualFileSystem* fileSystem)
    : CBuiltInContentProcessor(contentType, eventPriority, fileSystem, nullptr),
      m_videoDriver(IReferenceCounted::addRefIfNotNull(videoDriver)) {
    // Sets the device category, the one the driver events handled below are meant to arrive under.
    setEventCategoryMask(EVENT_CATEGORY_DEVICE);
}

CVideoDriverContentProcessor::~CVideoDriverContentProcessor() {
    releaseAndClear(m_videoDriver);
}

// Gives up the reference so this processor doesn't keep a released driver alive. Until another
// driver arrives, texture loads fail with null.
bool CVideoDriverContentProcessor::onVideoDriverReleased(CEventVideoDriverReleased*) {
    releaseAndClear(m_videoDriver);
    return false;
}

// Swaps the held reference to the event's driver, which later loads and the texture rebuild then
// use.
bool CVideoDriverContentProcessor::onVideoDriverCreated(CEventVideoDriverCreated* event) {
    assignReference(m_videoDriver, event->getDriver());
    return false;
}

CTextureProcessor::CTextureProcessor(video::IDriver* videoDriver)
    : CVideoDriverContentProcessor(CONTENT_TYPE_TEXTURE, 1, videoDriver, nullptr) {}

// Works in two steps: the image comes from the manager as content of its own, then the driver
// makes a texture from it. Without a driver the image is still requested, but the result is null.
IContentObject* CTextureProcessor::loadContent(CContentManager* manager, io::IInputFile* file,
                                               const CCreationParams& params) {
    if (!manager || !file) {
        return nullptr;
    }
    IContentObject* image = manager->requestContentFromFile(CONTENT_TYPE_IMAGE, file);
    if (!image) {
        return nullptr;
    }
    video::IDeviceTexture* texture = createTextureFromImage(getVideoDriver(), image);
    // The cache keeps the image for the next driver's texture.
    image->release();
    if (!texture) {
        return nullptr;
    }
    video::CTextureContent* content = new video::CTextureContent(params, file->getPath(), texture);
    // The content holds its own reference by now, so only the local one is dropped.
    texture->release();
    return content;
}

// Keeps the cached objects alive across a driver change, so pointers to them stay valid. On
// release they lose their device texture; on creation they get a new one made from the image at
// their stored path.
void CTextureProcessor::onContentEvent(CEvent* event, ContentCacheMap& cache) {
    const int32_t type = event->getTypeId();
    if (type == CEventVideoDriverReleased::getStaticTypeId()) {
        for (auto entry = cache.begin(); entry != cache.end(); ++entry) {
            // The cast skips null entries and values of another type.
            if (auto* content = dynamic_cast<video::CTextureContent*>(entry.getNode()->getValue())) {
                content->setTexture(nullptr);
            }
        }
        return;
    }
    if (type != CEventVideoDriverCreated::getStaticTypeId()) {
        return;
    }
    video::IDriver* created = static_cast<CEventVideoDriverCreated*>(event)->getDriver();
    // The null driver is left out, so contents stay without a texture while it is in use.
    if (!created || created->getDriverType() == video::DRIVER_NULL) {
        return;
    }
    for (auto entry = cache.begin(); entry != cache.end(); ++entry) {
        auto* content = dynamic_cast<video::CTextureContent*>(entry.getNode()->getValue());
        // The image has to be requested from the manager that created the content. Content without
        // an owner can't be rebuilt and is skipped.
        CContentManager* owner = content ? content->getCreationParams().getOwner() : nullptr;
        if (!owner) {
            continue;
        }
        IContentObject* image = owner->requestContent(CONTENT_TYPE_IMAGE, content->getImagePath(), false);
        // Uses the stored driver, not the event's, so onVideoDriverCreated must have run before
        // this for the new driver to be used. A missing image or driver gives null, and the
        // content is then left as it was.
        video::IDeviceTexture* texture = createTextureFromImage(getVideoDriver(), image);
        releaseAndClear(image);
        if (texture) {
            content->setTexture(texture);
            texture->release();
        }
    }
}

CAtlasTextureProcessor::CAtlasTextureProcessor(video::IDriver* videoDriver)
    : CVideoDriverContentProcessor(CONTENT_TYPE_ATLAS_TEXTURE, 0, videoDriver, nullptr) {}

// Treats a plain image file as an atlas with a single frame that covers the whole image.
IContentObject* CAtlasTextureProcessor::loadContent(CContentManager* manager, io::IInputFile* file,
                                                    const CCreationParams& params) {
    if (!manager || !file) {
        return nullptr;
    }
    video::CTextureContent* texture = manager->createContentFromFile<video::CTextureContent>(file);
    core::CSize sourceSize;
    core::CSize textureSize;
    // Both sizes are needed for the frame, so a texture that can't report them is given up. The
    // texture may be null here, which releaseAndClear has to accept.
    if (!texture || !texture->getSizes(sourceSize, textureSize)) {
        releaseAndClear(texture);
        return nullptr;
    }
    // The rectangle spans the source image, while toUnitFrame also gets the size of the texture,
    // which can differ. A 100 by 60 image in a 128 by 64 texture gives pixels from 0,0 to 100,60,
    // set against 128 by 64.
    const core::CRect<float> pixels(0.0f, 0.0f, static_cast<float>(sourceSize.width),
                                    static_cast<float>(sourceSize.height));
    scene::SAtlasTexture* frame =
        new scene::SAtlasTexture(params, texture, scene::SAtlasTexture::toUnitFrame(pixels, textureSize),
                                 core::CVector2d(), core::CVector2d());
    texture->release();
    return frame;
}

CAtlasTextureCollectionProcessor::CAtlasTextureCollectionProcessor(io::IVirtualFileSystem* fileSystem)
    : CBuiltInContentProcessor(CONTENT_TYPE_ATLAS_TEXTURE_COLLECTION, 0, fileSystem, nullptr) {}

IContentObject* CAtlasTextureCollectionProcessor::loadContent(CContentManager* manager, io::IInputFile* file,
                                                              const CCreationParams& params) {
    // Both are tested here because readNewContent pushes the file's path on the manager without
    // checking either.
    if (!manager || !file) {
        return nullptr;
    }
    return readNewContent<scene::CAtlasTextureCollection>(
        manager, file, createXmlReader(file), params,
        [](scene::CAtlasTextureCollection* collection, io::IXmlReader* reader) { collection->load(reader); });
}

bool CAtlasTextureCollectionProcessor::saveContent(CContentManager*, IContentObject* object,
                                                   io::IOutputFile* file, uintptr_t) {
    // The type is checked before a writer is made, so a wrong object leaves the output untouched.
    auto* collection = dynamic_cast<scene::CAtlasTextureCollection*>(object);
    if (!collection) {
        return false;
    }
    io::IXmlWriter* writer = createXmlWriter(file);
    if (!writer) {
        return false;
    }
    writer->writeXmlHeader();
    collection->save(writer);
    writer->release();
    return true;
}

// Needs no file system or driver, because the codecs are looked up in the engine services at every
// call.
CImageProcessor::CImageProcessor() : CBuiltInContentProcessor(CONTENT_TYPE_IMAGE, 0, nullptr, nullptr) {}

IContentObject* CImageProcessor::loadContent(CContentManager*, io::IInputFile* file,
                                             const CCreationParams& params) {
    if (!file) {
        return nullptr;
    }
    CEngineServices* services = getEngineServices();
    video::CImageCodecRegistry* codecs = services ? services->getImageCodecs() : nullptr;
    video::CSoftwareImage* image = codecs ? codecs->loadImage(file, params) : nullptr;
    if (!image) {
        // Missing services, a missing codec registry and a failed decode all end in this one
        // warning and a null result.
        core::getLogger()->log(core::CStringW(u"Can't load image: ") + file->getPath(), core::LOG_WARNING);
    }
    return image;
}

bool CImageProcessor::saveContent(CContentManager*, IContentObject* object, io::IOutputFile* file,
                                  uintptr_t parameter) {
    auto* image = dynamic_cast<video::CSoftwareImage*>(object);
    CEngineServices* services = getEngineServices();
    video::CImageCodecRegistry* codecs = services ? services->getImageCodecs() : nullptr;
    if (!image || !file || !codecs) {
        return false;
    }
    // The parameter is the address of an int32_t, not the quality itself, and it must stay valid
    // during the call. A pointer to 75 saves with 75; a parameter of 0 becomes a null pointer and
    // saves with 100.
    const int32_t* quality = reinterpret_cast<const int32_t*>(parameter);
    return codecs->saveImage(image, file, quality ? *quality : 100);
}

CSceneNodeProcessor::CSceneNodeProcessor(io::IVirtualFileSystem* fileSystem, scene::CNodeFactory* nodeFactory)
    : CBuiltInContentProcessor(CONTENT_TYPE_SCENE_NODE, 0, fileSystem, nodeFactory) {}

IContentObject* CSceneNodeProcessor::loadContent(CContentManager* manager, io::IInputFile* file,
                                                 const CCreationParams& params) {
    scene::CNodeFactory* factory = getNodeFactory();
    // The reader is only created when the manager and factory exist, so the single test below
    // covers every missing piece and no early return has a reader to release.
    io::IXmlReader* reader = manager && factory ? createXmlReader(file) : nullptr;
    if (!reader) {
        return nullptr;
    }
    scene::CBaseNode* root = scene::loadSceneFileRoot(reader, factory, manager, params);
    reader->release();
    return root;
}

bool CSceneNodeProcessor::saveContent(CContentManager* manager, IContentObject* object, io::IOutputFile* file,
                                      uintptr_t) {
    auto* node = dynamic_cast<scene::CBaseNode*>(object);
    io::IXmlWriter* writer = manager && node ? createXmlWriter(file) : nullptr;
    if (!writer) {
        return false;
    }
    writer->writeXmlHeader();
    {
        // The file can't be null here, since createXmlWriter gives no writer without one. The
        // block ends the scope before the writer is released.
        CBaseFolderScope folder(manager, file->getPath());
        node->saveToXml(writer);
    }
    writer->release();
    return true;
}

CFontProcessor::CFontProcessor(io::IVirtualFileSystem* fileSystem, video::IDriver* videoDriver)
    : CVideoDriverContentProcessor(CONTENT_TYPE_FONT, 0, videoDriver, fileSystem) {}

IContentObject* CFontProcessor::loadContent(CContentManager* manager, io::IInputFile* file,
                                            const CCreationParams& params) {
    io::IXmlReader* reader = manager ? createXmlReader(file) : nullptr;
    if (!reader) {
        return nullptr;
    }
    video::CBitmapFont* font = nullptr;
    const core::CStringW element(u"Font");
    // Whether a second font is reached depends on where loadFromXml leaves the reader: if it
    // consumed the closing tag the search goes on, otherwise that tag ends the loop.
    while (readToElement(reader, element)) {
        if (reader->getAttributeValue(u"Type") != u"Bitmap") {
            continue;
        }
        // A font file holds one font; a later one would replace it.
        releaseAndClear(font);
        font = new video::CBitmapFont(params);
        // Lives for one pass of the loop, so the folder is popped before the next element is
        // sought. If no bitmap font is found, nothing is pushed and the result is null.
        CBaseFolderScope folder(manager, file->getPath());
        font->loadFromXml(reader);
    }
    reader->release();
    return font;
}

CParticleCollectionProcessor::CParticleCollectionProcessor(io::IVirtualFileSystem* fileSystem)
    : CBuiltInContentProcessor(CONTENT_TYPE_PARTICLE_COLLECTION, 0, fileSystem, nullptr) {}

IContentObject* CParticleCollectionProcessor::loadContent(CContentManager* manager, io::IInputFile* file,
                                                          const CCreationParams& params) {
    if (!manager || !file) {
        return nullptr;
    }
    return readNewContent<scene::CParticleCollection>(
        manager, file, createXmlReader(file), params,
        [](scene::CParticleCollection* collection, io::IXmlReader* reader) {
            collection->loadFromXml(reader);
        });
}

bool CParticleCollectionProcessor::saveContent(CContentManager*, IContentObject*, io::IOutputFile* file,
                                               uintptr_t) {
    return refuseParticleSave(file);
}

CParticleEmitterProcessor::CParticleEmitterProcessor(io::IVirtualFileSystem* fileSystem)
    : CBuiltInContentProcessor(CONTENT_TYPE_PARTICLE_EMITTER, 0, fileSystem, nullptr) {}

// The Type attribute picks the emitter class through the factory, then the emitter reads the rest
// itself. The reader is released on every path, even when no factory or element is found.
IContentObject* CParticleEmitterProcessor::loadContent(CContentManager* manager, io::IInputFile* file,
                                                       const CCreationParams& params) {
    io::IXmlReader* reader = manager ? createXmlReader(file) : nullptr;
    if (!reader) {
        return nullptr;
    }
    CEngineServices* services = getEngineServices();
    scene::CEmitterFactory* factory = services ? services->getEmitterFactory() : nullptr;
    scene::CBaseEmitter* result = nullptr;
    // An emitter file holds one emitter: the first element counts.
    if (factory && readToElement(reader, scene::getParticleEmitterElementName())) {
        result =
            factory->createEmitter(reader->getAttributeValue(scene::getTypeAttributeName().c_str()), params);
    }
    if (result) {
        // Declared outside the block so the result outlives the folder scope; the base folder is
        // already popped when addContent runs.
        scene::EEmitterRead read;
        {
            CBaseFolderScope folder(manager, file->getPath());
            read = result->loadFromXml(reader);
        }
        // Only a broken read discards the emitter and makes the load return null; other outcomes
        // keep it.
        if (read == scene::EMITTER_READ_BROKEN) {
            releaseAndClear(result);
        } else if (!result->getName().empty()) {
            // A named emitter is also registered under its own name, so it can be found by that
            // name and not just by its file. An unnamed one is only returned.
            manager->addContent(CCreationParams(manager, core::CStringW(result->getName())), result);
        }
    }
    reader->release();
    return result;
}

bool CParticleEmitterProcessor::saveContent(CContentManager*, IContentObject*, io::IOutputFile* file,
                                            uintptr_t) {
    return refuseParticleSave(file);
}

CSoundProcessor::CSoundProcessor(audio::IAudioDriver* audioDriver)
    : CBuiltInContentProcessor(CONTENT_TYPE_SOUND, 1, nullptr, nullptr),
      m_audioDriver(IReferenceCounted::addRefIfNotNull(audioDriver)) {
    setEventCategoryMask(EVENT_CATEGORY_DEVICE);
}

CSoundProcessor::~CSoundProcessor() {
    releaseAndClear(m_audioDriver);
}

// Needs no manager, because a sound requests no other content. Null when there is no audio driver
// or file.
IContentObject* CSoundProcessor::loadContent(CContentManager*, io::IInputFile* file,
                                             const CCreationParams& params) {
    return m_audioDriver && file ? m_audioDriver->createSound(file, params) : nullptr;
}

// Cached sounds are released along with the driver that made them. Unlike textures they aren't
// rebuilt for the next driver; sounds have to be loaded again.
void CSoundProcessor::onContentEvent(CEvent* event, ContentCacheMap& cache) {
    if (event->getTypeId() != CEventAudioDriverReleased::getStaticTypeId()) {
        return;
    }
    core::releaseAllValues(cache);
}

bool CSoundProcessor::onAudioDriverReleased(CEventAudioDriverReleased*) {
    releaseAndClear(m_audioDriver);
    return false;
}

// Sounds loaded from now on are made by the new driver; nothing in the cache is touched.
bool CSoundProcessor::onAudioDriverCreated(CEventAudioDriverCreated* event) {
    assignReference(m_audioDriver, event->getDriver());
    return false;
}

CSoundPackProcessor::CSoundPackProcessor(io::IVirtualFileSystem* fileSystem)
    : CBuiltInContentProcessor(CONTENT_TYPE_SOUND_PACK, 0, fileSystem, nullptr) {}

IContentObject* CSoundPackProcessor::loadContent(CContentManager* manager, io::IInputFile* file,
                                                 const CCreationParams& params) {
    if (!manager || !file) {
        return nullptr;
    }
    // The reader may be null here, in which case no pack is made and null is returned.
    return readNewContent<audio::CSoundPack>(
        manager, file, createXmlReader(file), params,
        [](audio::CSoundPack* pack, io::IXmlReader* reader) { pack->load(reader); });
}

} // namespace content
} // namespace tov
