#include "engine/scene/Animator.h"

#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneEvents.h"

namespace tov {
namespace scene {

namespace {

const char16_t* const kStateElement = u"State";

bool buildAnimatorList(PropertyList& list) {
    appendPropertyList(list, IObjectWithProperties::getStaticPropertyList());
    list.push_back(
        makePropertyDescriptor<CAnimator, &CAnimator::getStateNameId, &CAnimator::setStateName>("Name"));
    return true;
}

} // namespace

TOV_BEGIN_EVENT_HANDLER_MAP(CAnimator, IEventHandler)
TOV_EVENT_HANDLER(CEventSceneActionFinished, OnEventSceneActionFinished)
TOV_END_EVENT_HANDLER_MAP()

CAnimator::CAnimator(core::CName stateName) : m_stateName(stateName) {
    setEventCategoryMask(EVENT_CATEGORY_SCENE | 0x1000u);
}

const PropertyList& CAnimator::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CAnimator::getStaticPropertyList() {
    static PropertyList s_list;
    static const bool s_built = buildAnimatorList(s_list);
    (void)s_built;
    return s_list;
}

bool CAnimator::passToParent(int32_t phase, CEvent* event) {
    if (m_owner == nullptr || (m_owner->getEventCategoryMask() & event->getCategory()) == 0) {
        return false;
    }
    return m_owner->dispatch(phase, event);
}

void CAnimator::reportFinished(int32_t stopped) {
    CEventSceneAnimatorFinished* finished = new CEventSceneAnimatorFinished(this, m_playingState, stopped);
    passToParent(EVENT_PHASE_HANDLER_ONLY, finished);
    finished->release();
}

void CAnimator::play(core::ITaskManager* taskManager, core::CName state) {
    // Held while the owner reacts: its handlers may drop the node's states.
    addRef();
    m_playingState = state.empty() ? m_stateName : state;
    CEventSceneAnimatorStarted* started = new CEventSceneAnimatorStarted(this, m_playingState);
    passToParent(EVENT_PHASE_HANDLER_ONLY, started);
    started->release();
    m_ended = false;
    // Nothing of the state runs over time, so outside a scene the play simply stays unreported and
    // inside one it is over at once.
    m_running = 0;
    if (taskManager != nullptr) {
        reportFinished(0);
    }
    release();
}

void CAnimator::stop(bool) {
    addRef();
    m_ended = true;
    if (m_running != 0) {
        m_running = 0;
        reportFinished(1);
    }
    release();
}

bool CAnimator::OnEventSceneActionFinished(CEventSceneActionFinished* event) {
    addRef();
    passToParent(EVENT_PHASE_HANDLER_ONLY, event);
    if (m_running != 0 && --m_running == 0) {
        // A looping part reports its first wrap and runs on: the play counts as finished, but it
        // has not ended.
        if (!event->isWrapped()) {
            m_ended = true;
        }
        reportFinished(0);
    }
    release();
    return false;
}

CAnimator* CAnimator::clone() const {
    CAnimator* copy = new CAnimator(m_stateName);
    copy->m_nextState = m_nextState;
    copy->m_content = m_content;
    return copy;
}

bool CAnimator::loadFromXml(io::IXmlReader* reader, CSceneManager*, CBaseNode*, content::CContentManager*) {
    if (reader == nullptr) {
        return false;
    }
    m_content.clear();
    if (reader->isEmptyElement()) {
        return true;
    }
    // Depth of the open elements inside the state; its own end tag comes at depth 0.
    uint32_t depth = 0;
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        if (type == io::XML_NODE_ELEMENT_END) {
            if (depth == 0) {
                return true;
            }
            --depth;
            SXmlTag tag;
            tag.isEnd = true;
            tag.name = reader->getNodeName();
            m_content.push_back(tag);
        } else if (type == io::XML_NODE_ELEMENT) {
            SXmlTag tag;
            tag.isEmpty = reader->isEmptyElement();
            tag.name = reader->getNodeName();
            for (int32_t i = 0; i < reader->getAttributeCount(); ++i) {
                tag.attributeNames.push_back(reader->getAttributeName(i));
                tag.attributeValues.push_back(reader->getAttributeValueAt(i));
            }
            m_content.push_back(tag);
            if (!tag.isEmpty) {
                ++depth;
            }
        }
    }
    return false;
}

void CAnimator::saveToXml(io::IXmlWriter* writer) const {
    if (writer == nullptr) {
        return;
    }
    const core::CStringW name(m_stateName.getString().c_str());
    const core::CStringW next(m_nextState.getString().c_str());
    // A pair whose value is null is left out: no "NextState" without a next state.
    writer->writeElement(kStateElement, false, u"Name", name.c_str(), u"NextState",
                         m_nextState.empty() ? nullptr : next.c_str());
    writer->writeLineBreak();
    for (const SXmlTag& tag : m_content) {
        if (tag.isEnd) {
            writer->writeClosingTag(tag.name.c_str());
        } else {
            writer->writeElement(tag.name.c_str(), tag.isEmpty, tag.attributeNames, tag.attributeValues);
        }
        writer->writeLineBreak();
    }
    writer->writeClosingTag(kStateElement);
    writer->writeLineBreak();
}

} // namespace scene
} // namespace tov
