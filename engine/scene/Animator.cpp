/*
 * Plays one state of a node: start actions are applied, then timed actions are applied and started
 * on a task manager, and end actions follow when the last timed one completes or stop cuts the
 * play short. play sets m_running to the number of timed actions, OnEventSceneActionFinished
 * counts it down and stop clears it. m_serial shows a play that its own handlers began or ended
 * another, and m_ended keeps stop from repeating end actions. Events to the owner can lead back
 * into the animator, so these three methods hold a reference to it while they work. The remaining
 * code edits, clones, loads and saves the lists.
 */
#include "engine/scene/Animator.h"

#include "engine/core/CreationParams.h"
#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/BaseAction.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneFileReading.h"

namespace tov {
namespace scene {

namespace {

// Shared by loadFromXml and saveToXml, so a saved state reads back; changing a name makes existing
// files lose those elements.
const char16_t* const kStateElement = u"State";
const char16_t* const kActionElement = u"Animator";
const char16_t* const kStartActionElement = u"StartAnimator";
const char16_t* const kEndActionElement = u"EndAnimator";

// The action of list at index, or null past the end.
CBaseAction* actionAt(const core::CArray<CBaseAction*>& list, uint32_t index) {
    return index < list.size() ? list[index] : nullptr;
}

// The first action of list named name, or null.
CBaseAction* findNamed(const core::CArray<CBaseAction*>& list, core::CName name) {
    for (CBaseAction* action : list) {
        if (action->getName() == name) {
            return action;
        }
    }
    return nullptr;
}

// Unlinks each action of list from its animator and target and drops the list's references.
void releaseActions(const core::CArray<CBaseAction*>& list) {
    for (CBaseAction* action : list) {
        // Unlinked before the release, because the action may live on through someone else's
        // reference and must not keep pointing at this animator.
        action->setAnimator(nullptr);
        action->setTarget(nullptr);
        action->release();
    }
}

// Writes each action of list as an element named elementName.
void saveActions(const core::CArray<CBaseAction*>& list, io::IXmlWriter* writer,
                 const char16_t* elementName) {
    const core::CStringW name(elementName);
    for (const CBaseAction* action : list) {
        action->saveToXml(writer, name);
    }
}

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
    // The initialiser of this static runs on the first call only, so the list is filled once and
    // later calls return the same object.
    static const bool s_built = buildAnimatorList(s_list);
    (void)s_built;
    return s_list;
}

// play and reportFinished send their events through here, so an animator without an owner plays
// without reporting anything.
bool CAnimator::passToParent(int32_t phase, CEvent* event) {
    if (m_owner == nullptr || (m_owner->getEventCategoryMask() & event->getCategory()) == 0) {
        return false;
    }
    return m_owner->dispatch(phase, event);
}

CAnimator::~CAnimator() {
    // The stop inside is silent, so no event carrying this animator goes out while it is being
    // destroyed.
    clearActions();
}

void CAnimator::setOwner(CBaseNode* owner) {
    m_owner = owner;
    // Covers the actions already held; those added later take the owner from m_owner in
    // appendAction.
    for (const ActionList* list : {&m_actions, &m_startActions, &m_endActions}) {
        for (CBaseAction* action : *list) {
            action->setTarget(owner);
        }
    }
}

// The list takes a reference of its own and the caller keeps its one, which is why clone and
// loadFromXml release theirs after calling this.
void CAnimator::appendAction(ActionList& list, CBaseAction* action) {
    if (action == nullptr) {
        return;
    }
    action->addRef();
    action->setAnimator(this);
    action->setTarget(m_owner);
    list.push_back(action);
}

void CAnimator::addAction(CBaseAction* action) {
    appendAction(m_actions, action);
}

void CAnimator::addStartAction(CBaseAction* action) {
    appendAction(m_startActions, action);
}

void CAnimator::addEndAction(CBaseAction* action) {
    appendAction(m_endActions, action);
}

void CAnimator::removeAction(CBaseAction* action) {
    for (ActionList* list : {&m_actions, &m_startActions, &m_endActions}) {
        // A null action gets -1 for each list, so the call falls through without effect.
        const int32_t index = action != nullptr ? list->indexOf(action) : -1;
        if (index < 0) {
            continue;
        }
        // Out of the list before its report, whose handlers may play or change the state.
        list->erase(static_cast<uint32_t>(index));
        // Only timed actions run on a task manager, so only they need stopping. The links are cut
        // after the stop, so that its report can still find this animator.
        if (list == &m_actions) {
            action->stop(false, true);
        }
        action->setAnimator(nullptr);
        action->setTarget(nullptr);
        action->release();
        return;
    }
}

void CAnimator::clearActions() {
    // The copies take over the lists' references without adding any. The members are emptied
    // before the first stop, so code reached from it finds no action that is about to be released.
    const ActionList actions = m_actions;
    const ActionList startActions = m_startActions;
    const ActionList endActions = m_endActions;
    m_actions.clear();
    m_startActions.clear();
    m_endActions.clear();
    for (CBaseAction* action : actions) {
        action->stop(false, false);
    }
    releaseActions(actions);
    releaseActions(startActions);
    releaseActions(endActions);
}

CBaseAction* CAnimator::getAction(uint32_t index) const {
    return actionAt(m_actions, index);
}

CBaseAction* CAnimator::getStartAction(uint32_t index) const {
    return actionAt(m_startActions, index);
}

CBaseAction* CAnimator::getEndAction(uint32_t index) const {
    return actionAt(m_endActions, index);
}

CBaseAction* CAnimator::findAction(core::CName name) const {
    return findNamed(m_actions, name);
}

CBaseAction* CAnimator::findStartAction(core::CName name) const {
    return findNamed(m_startActions, name);
}

CBaseAction* CAnimator::findEndAction(core::CName name) const {
    return findNamed(m_endActions, name);
}

void CAnimator::applyAll(const ActionList& list) {
    // Held and walked as they were: applying reaches handlers that may change the lists.
    const ActionList actions = list;
    // Every reference is taken before the first apply: with actions A and B, a handler reached
    // from A may remove B, and B must still exist when its turn comes.
    for (CBaseAction* action : actions) {
        action->addRef();
    }
    for (CBaseAction* action : actions) {
        action->apply(0.0f, true);
    }
    for (CBaseAction* action : actions) {
        action->release();
    }
}

// stopped is 1 from stop and 0 when the play finished by itself. The state reported is the one
// given to play, which may differ from m_stateName.
void CAnimator::reportFinished(int32_t stopped) {
    CEventSceneAnimatorFinished* finished = new CEventSceneAnimatorFinished(this, m_playingState, stopped);
    passToParent(EVENT_PHASE_HANDLER_ONLY, finished);
    finished->release();
}

void CAnimator::play(core::ITaskManager* taskManager, core::CName state) {
    // Held while the owner reacts: its handlers may drop the node's states.
    addRef();
    // If this play gets 5 and a handler of the started event calls stop, m_serial becomes 6; the
    // checks below then all fail and the older play does nothing more.
    const uint32_t serial = ++m_serial;
    m_playingState = state.empty() ? m_stateName : state;
    CEventSceneAnimatorStarted* started = new CEventSceneAnimatorStarted(this, m_playingState);
    passToParent(EVENT_PHASE_HANDLER_ONLY, started);
    started->release();
    m_ended = false;
    // A play or stop reached from the handlers of these steps supersedes this play.
    if (serial == m_serial) {
        applyAll(m_startActions);
    }
    if (serial == m_serial) {
        applyAll(m_actions);
    }
    if (serial == m_serial) {
        // Outside a scene nothing runs: the play stays unreported.
        m_running = taskManager != nullptr ? m_actions.size() : 0;
        if (taskManager != nullptr) {
            for (CBaseAction* action : m_actions) {
                action->start(taskManager);
            }
            // With no timed action no completion would ever arrive, so the report is sent here.
            // The end actions are not applied: m_ended stays false and a later stop applies them,
            // without a second report because m_running is 0.
            if (m_actions.empty()) {
                reportFinished(0);
            }
        }
    }
    // May destroy the animator, so no member may be touched after it.
    release();
}

void CAnimator::stop(bool jumpToEnd) {
    addRef();
    // Makes a play that is still in its own steps further up the call stack give up the remaining
    // ones.
    ++m_serial;
    const ActionList actions = m_actions;
    for (CBaseAction* action : actions) {
        action->addRef();
    }
    for (CBaseAction* action : actions) {
        // Stops without a report, so m_running is not counted down by the actions and still tells
        // below whether the play was running.
        action->stop(jumpToEnd, false);
        action->release();
    }
    // The flag is set before applying, so a stop reached from the end actions does not apply them
    // again. It also starts out false, so stopping an animator that never played applies them too.
    if (!m_ended) {
        m_ended = true;
        applyAll(m_endActions);
    }
    if (m_running != 0) {
        // Cleared before the report, so a stop called by the owner's handler does not report a
        // second time.
        m_running = 0;
        reportFinished(1);
    }
    release();
}

bool CAnimator::OnEventSceneActionFinished(CEventSceneActionFinished* event) {
    addRef();
    passToParent(EVENT_PHASE_HANDLER_ONLY, event);
    // With three timed actions the count goes 3, 2, 1, 0 and the third event finishes the play.
    // The test for 0 ignores completions that come after a stop or a finish, which would otherwise
    // wrap the unsigned count.
    if (m_running != 0 && --m_running == 0) {
        // A looping action reports its first wrap and runs on: the play counts as finished, but it
        // has not ended.
        if (!event->isWrapped()) {
            m_ended = true;
            applyAll(m_endActions);
        }
        reportFinished(0);
    }
    release();
    return false;
}

CAnimator* CAnimator::clone() const {
    CAnimator* copy = new CAnimator(m_stateName);
    copy->m_nextState = m_nextState;
    // The two arrays are parallel: index i names the same list in the source and in the copy.
    // Running state and owner are not copied, so the actions have no target until setOwner.
    const ActionList* sources[] = {&m_actions, &m_startActions, &m_endActions};
    ActionList* targets[] = {&copy->m_actions, &copy->m_startActions, &copy->m_endActions};
    for (uint32_t i = 0; i < 3; ++i) {
        for (const CBaseAction* action : *sources[i]) {
            CBaseAction* actionCopy = action->clone();
            copy->appendAction(*targets[i], actionCopy);
            // Drops the reference clone gave its caller, leaving the list's as the only one taken
            // here.
            actionCopy->release();
        }
    }
    return copy;
}

bool CAnimator::loadFromXml(io::IXmlReader* reader, CSceneManager*, CBaseNode*,
                            content::CContentManager* contentManager, CNodeFactory* factory) {
    if (reader == nullptr) {
        return false;
    }
    // Happens before anything is read, so a load that fails does not bring the previous actions
    // back.
    clearActions();
    if (factory == nullptr) {
        CEngineServices* services = getEngineServices();
        // May still be null; then each action element is skipped and the state loads without
        // actions.
        factory = services != nullptr ? services->getNodeFactory() : nullptr;
    }
    return readSceneElementContent(reader, kStateElement, [&]() {
        const core::CStringW element(reader->getNodeName());
        ActionList* list = element == kActionElement        ? &m_actions
                           : element == kStartActionElement ? &m_startActions
                           : element == kEndActionElement   ? &m_endActions
                                                            : nullptr;
        if (list == nullptr) {
            // Not interpreted; what it holds is read as the state's.
            return true;
        }
        CBaseAction* action =
            factory != nullptr
                ? factory->createAction(
                      core::CStringW(reader->getAttributeValue(getTypeAttributeName().c_str())),
                      content::CCreationParams(contentManager, core::CStringW()))
                : nullptr;
        if (action == nullptr) {
            // An action of no known type: what it holds is not the state's.
            return skipSceneElement(reader);
        }
        // The attributes are taken while the reader still stands on the start tag, before the
        // action reads its content.
        action->setName(core::CName(core::CString(reader->getAttributeValue(u"Name"))));
        const bool loaded = action->loadFromXml(reader, contentManager, element);
        // An action that failed to load is never linked or listed; the release below drops the
        // creator's reference either way.
        if (loaded) {
            appendAction(*list, action);
        }
        action->release();
        return loaded;
    });
}

void CAnimator::saveToXml(io::IXmlWriter* writer) const {
    if (writer == nullptr) {
        return;
    }
    // These locals own the wide text whose pointers are handed to the writer, so they must last
    // until the element is written.
    const core::CStringW name(m_stateName.getString().c_str());
    const core::CStringW next(m_nextState.getString().c_str());
    // A pair whose value is null is left out: no "NextState" without a next state.
    writer->writeElement(kStateElement, false, u"Name", name.c_str(), u"NextState",
                         m_nextState.empty() ? nullptr : next.c_str());
    writer->writeLineBreak();
    // The element name decides the list on loading, so the order of the three groups is free, but
    // the order within each is the order in which actions are applied.
    saveActions(m_actions, writer, kActionElement);
    saveActions(m_startActions, writer, kStartActionElement);
    saveActions(m_endActions, writer, kEndActionElement);
    // Closes the "State" element opened above, which had to stay open for the actions inside it.
    writer->writeClosingTag(kStateElement);
    writer->writeLineBreak();
}

} // namespace scene
} // namespace tov
