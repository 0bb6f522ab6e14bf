#pragma once

namespace tov {

class CPropertyDataFactory;
class CDictionary;
class CNamedObjectRegistry;

namespace audio {
class CSoundLoaderRegistry;
} // namespace audio
namespace core {
class CRandom;
} // namespace core
namespace scene {
class CEmitterFactory;
class CNodeFactory;
} // namespace scene
namespace video {
class CImageCodecRegistry;
} // namespace video

// The engine's registries and shared random generator, one reference each. The process's instance
// comes from getEngineServices; a test may make a private one, which never becomes current.
class CEngineServices {
public:
    // Makes the registries in this order: property-value factory, sound loaders, dictionary, named
    // objects, image codecs, node factory, emitter factory, random generator. Their constructors
    // must not call getEngineServices.
    CEngineServices();
    // Clears the current instance when it is this one, then releases the registries in the order
    // property-value factory, sound loaders, dictionary, named objects, image codecs, node factory,
    // emitter factory, random generator.
    ~CEngineServices();
    CEngineServices(const CEngineServices&) = delete;
    CEngineServices& operator=(const CEngineServices&) = delete;

    // The registries; no reference is added, and they live as long as these services.
    CPropertyDataFactory* getPropertyDataFactory() const { return m_propertyDataFactory; }
    CDictionary* getDictionary() const { return m_dictionary; }
    CNamedObjectRegistry* getNamedObjects() const { return m_namedObjects; }
    video::CImageCodecRegistry* getImageCodecs() const { return m_imageCodecs; }
    scene::CNodeFactory* getNodeFactory() const { return m_nodeFactory; }
    scene::CEmitterFactory* getEmitterFactory() const { return m_emitterFactory; }
    core::CRandom* getRandom() const { return m_random; }
    audio::CSoundLoaderRegistry* getSoundLoaders() const { return m_soundLoaders; }

private:
    CPropertyDataFactory* m_propertyDataFactory = nullptr;
    CDictionary* m_dictionary = nullptr;
    CNamedObjectRegistry* m_namedObjects = nullptr;
    video::CImageCodecRegistry* m_imageCodecs = nullptr;
    scene::CNodeFactory* m_nodeFactory = nullptr;
    scene::CEmitterFactory* m_emitterFactory = nullptr;
    core::CRandom* m_random = nullptr;
    audio::CSoundLoaderRegistry* m_soundLoaders = nullptr;
};

// The process's services, made on the first call and destroyed at process exit (null after that).
// Not guarded against concurrent first calls.
CEngineServices* getEngineServices();

} // namespace tov
