/*
 * Maps class names to creator functions, so that an emitter's "Type" text can be turned into a new
 * object of that kind.
 */
#include "engine/gui/EmitterFactory.h"

#include "engine/gui/Emitter.h"

namespace tov {
namespace scene {

namespace {

template <class Kind> CBaseEmitter* createKind(const content::CCreationParams& params) {
    return new Kind(params);
}

} // namespace

CEmitterFactory::CEmitterFactory() {
    // Each name must match the kind's registered class name, which saveToXml writes as "Type";
    // "BaseEmitter" gets no entry here.
    registerClass(core::CStringW(u"PointEmitter"), createKind<CPointEmitter>);
    registerClass(core::CStringW(u"RectangleEmitter"), createKind<CRectangleEmitter>);
}

void CEmitterFactory::registerClass(const core::CStringW& name, EmitterCreator creator) {
    // A null creator is dropped because createEmitter calls whatever it finds unchecked.
    if (creator) {
        m_creators.insert(name, creator);
    }
}

void CEmitterFactory::unregisterClass(const core::CStringW& name) {
    auto found = m_creators.find(name);
    if (found != m_creators.end()) {
        m_creators.erase(found);
    }
}

CBaseEmitter* CEmitterFactory::createEmitter(const core::CStringW& name,
                                             const content::CCreationParams& params) {
    auto found = m_creators.find(name);
    // Null for an unregistered name; otherwise the caller owns the new emitter's single reference.
    return found == m_creators.end() ? nullptr : found.getNode()->getValue()(params);
}

} // namespace scene
} // namespace tov
