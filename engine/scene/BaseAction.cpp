/*
 * Gives scene actions their common life cycle: start puts the action on a task manager and marks
 * it running, stop takes it off, and notifyFinished clears the mark and sends the completion to
 * the animator as an event. For actions that set properties, bindProperties turns names into
 * indices once, and setBoundProperty then sets values by index. The tag writers frame an action's
 * XML element.
 */
#include "engine/scene/BaseAction.h"

#include "engine/core/Properties.h"
#include "engine/io/XmlWriter.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneEvents.h"

namespace tov {
namespace scene {

CBaseAction::CBaseAction() {
    setPeriod(DEFAULT_ACTION_PERIOD);
}

CBaseAction::CBaseAction(const CBaseAction& other)
    : IReferenceCounted(), IEventHandler(), io::ISerializableObject(), IObjectWithProperties(), ITask(other),
      m_name(other.m_name) {}

const core::CStringW& CBaseAction::getClassName() const {
    static const core::CStringW s_name(u"Base");
    return s_name;
}

const core::CStringW& CBaseAction::getTypeName() const {
    return getClassName();
}

bool CBaseAction::start(core::ITaskManager* taskManager) {
    setTaskManager(taskManager);
    m_running = true;
    return true;
}

bool CBaseAction::stop(bool, bool notify) {
    setTaskManager(nullptr);
    if (notify) {
        notifyFinished(0.0f, false);
    }
    return true;
}

bool CBaseAction::run(uint32_t) {
    return false;
}

bool CBaseAction::notifyFinished(float time, bool wrapped) {
    // Cleared before the event goes out, so a handler that starts this action again leaves it
    // running.
    m_running = false;
    if (m_animator == nullptr || (m_animator->getEventCategoryMask() & EVENT_CATEGORY_SCENE) == 0) {
        return false;
    }
    CEventSceneActionFinished* finished = new CEventSceneActionFinished(this, time, wrapped);
    const bool consumed = m_animator->handleEvent(finished);
    finished->release();
    return consumed;
}

void CBaseAction::bindProperties(const CProperties* properties, CBaseNode* target,
                                 core::CArray<int32_t>& bindings) {
    bindings.clear();
    if (properties == nullptr || target == nullptr) {
        return;
    }
    const PropertyList& list = target->getPropertyList();
    for (uint32_t i = 0; i < properties->getCount(); ++i) {
        // A name the target lacks still gets its slot, as -1, so that bindings[i] stays matched
        // with entry i of the property set.
        bindings.push_back(findPropertyIndex(list, properties->getNameAt(i)));
    }
}

void CBaseAction::setBoundProperty(const core::CArray<int32_t>& bindings, uint32_t entry,
                                   const CPropertyDataPtr& value) {
    // The indices belong to the node that was given to bindProperties; after a change of target
    // they must be bound anew.
    if (m_target == nullptr || entry >= bindings.size() || bindings[entry] < 0) {
        return;
    }
    m_target->getPropertyList()[static_cast<uint32_t>(bindings[entry])].set(m_target, value);
}

void CBaseAction::writeStartTag(io::IXmlWriter* writer, const core::CStringW& elementName,
                                core::CArray<core::CStringW> attributeNames,
                                core::CArray<core::CStringW> attributeValues) const {
    // Pushed to the front in reverse, so the tag reads Type, Name, then the caller's pairs. Names
    // and values must grow in step.
    if (!m_name.empty()) {
        attributeNames.push_front(core::CStringW(u"Name"));
        attributeValues.push_front(core::CStringW(m_name.getString()));
    }
    attributeNames.push_front(core::CStringW(u"Type"));
    attributeValues.push_front(getClassName());
    writer->writeElement(elementName.c_str(), false, attributeNames, attributeValues);
    writer->writeLineBreak();
}

void CBaseAction::writeEndTag(io::IXmlWriter* writer, const core::CStringW& elementName) {
    writer->writeClosingTag(elementName.c_str());
    writer->writeLineBreak();
}

} // namespace scene
} // namespace tov
