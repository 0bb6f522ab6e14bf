/*
 * Creates the shared registries and random generator in one object, and hands out the process's
 * instance through a pointer kept apart from it. The first getEngineServices call builds the
 * instance and then sets the pointer. The destructor clears it, so calls made later during process
 * exit get null instead of a destroyed object.
 */
#include "engine/platform/EngineServices.h"

#include "engine/audio/SoundLoaderRegistry.h"
#include "engine/core/PropertyData.h"
#include "engine/core/Random.h"
#include "engine/gui/EmitterFactory.h"
#include "engine/io/Dictionary.h"
#include "engine/io/NamedObjectRegistry.h"
#include "engine/scene/NodeFactory.h"
#include "engine/video/ImageCodecRegistry.h"

namespace tov {

namespace {
CEngineServices* s_current = nullptr;
} // namespace

// For the process's instance this runs while a function-local static is being initialized; calling
// getEngineServices from here would re-enter that initialization, which is undefined behaviour.
CEngineServices::CEngineServices() {
    m_propertyDataFactory = new CPropertyDataFactory();
    m_soundLoaders = new audio::CSoundLoaderRegistry();
    m_dictionary = new CDictionary();
    m_namedObjects = new CNamedObjectRegistry();
    m_imageCodecs = new video::CImageCodecRegistry();
    m_nodeFactory = new scene::CNodeFactory();
    m_emitterFactory = new scene::CEmitterFactory();
    m_random = new core::CRandom();
}

CEngineServices::~CEngineServices() {
    // Cleared before the releases, so a destructor they run already gets null from
    // getEngineServices.
    if (s_current == this) {
        s_current = nullptr;
    }
    releaseAndClear(m_propertyDataFactory);
    releaseAndClear(m_soundLoaders);
    releaseAndClear(m_dictionary);
    releaseAndClear(m_namedObjects);
    releaseAndClear(m_imageCodecs);
    releaseAndClear(m_nodeFactory);
    releaseAndClear(m_emitterFactory);
    releaseAndClear(m_random);
}

CEngineServices* getEngineServices() {
    static CEngineServices s_instance;
    // Made current once: after the exit-time destruction the current pointer stays null.
    static const bool s_madeCurrent = (s_current = &s_instance, true);
    (void)s_madeCurrent;
    return s_current;
}

} // namespace tov
