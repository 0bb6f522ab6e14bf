#include "engine/scene/SceneManager.h"

#include "engine/scene/SceneEvents.h"
#include "engine/scene/TemplateCollectionNode.h"

namespace tov {
namespace scene {

CSceneManager::CSceneManager(const content::CCreationParams& params, CBaseNode* parent,
                             CSceneManager* sceneManager)
    : CBaseNode(params, parent, sceneManager) {
    setEventCategoryMask(getEventCategoryMask() | EVENT_CATEGORY_KEYBOARD | EVENT_CATEGORY_MOUSE |
                         EVENT_CATEGORY_SCENE);
    setPeriod(0);
}

CSceneManager::~CSceneManager() {
    while (!m_eventQueue.empty()) {
        const SQueuedEvent record = m_eventQueue.front();
        m_eventQueue.pop_front();
        releaseRecord(record);
    }
    releaseAndClear(m_templateCollection);
}

CBaseNode* CSceneManager::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CSceneManager::getClassName() const {
    static const core::CStringW s_name(u"SceneManager");
    return s_name;
}

const core::CStringW& CSceneManager::getTypeName() const {
    return getClassName();
}

void CSceneManager::setTemplateCollection(CTemplateCollectionNode* collection) {
    assignReference(m_templateCollection, collection);
    if (collection == nullptr) {
        return;
    }
    CEventSceneTemplatesChanged* changed = new CEventSceneTemplatesChanged(collection);
    passToChildren(EVENT_PHASE_CHILDREN_THEN_HANDLER, changed);
    changed->release();
}

void CSceneManager::queueEvent(IEventHandler* handler, int32_t phase, CEvent* event) {
    if (handler == nullptr || event == nullptr) {
        return;
    }
    event->addRef();
    // The receiver stays alive until it is called. The manager itself is not counted: it outlives
    // its queue anyway, and a count would keep it alive for ever.
    if (handler != static_cast<IEventHandler*>(this)) {
        handler->addRef();
    }
    const SQueuedEvent record = {handler, phase, event};
    if (m_delivering) {
        m_eventQueue.push_front(record);
    } else {
        m_eventQueue.push_back(record);
    }
}

void CSceneManager::releaseRecord(const SQueuedEvent& record) {
    record.event->release();
    if (record.handler != static_cast<IEventHandler*>(this)) {
        record.handler->release();
    }
}

bool CSceneManager::run(uint32_t) {
    m_delivering = true;
    while (!m_eventQueue.empty()) {
        const SQueuedEvent record = m_eventQueue.front();
        m_eventQueue.pop_front();
        record.handler->dispatch(record.phase, record.event);
        releaseRecord(record);
    }
    m_delivering = false;
    return true;
}

} // namespace scene
} // namespace tov
