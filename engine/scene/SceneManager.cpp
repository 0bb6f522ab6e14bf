/*
 * Enters, leaves, draws and feeds events to the scenes that are the manager's children. A
 * navigation adds records to m_transitions and then starts a state on the scenes; when a scene
 * reports that state finished, OnEventSceneStateFinished erases one matching record and completes
 * that half by queueing events and by focusing, hiding or scheduling scenes. The records have to
 * be there before setState, so that a state finishing at once still finds its record. Scenes that
 * must go are scheduled, and run removes them after it has emptied the event queue. An entered
 * scene has a task manager of its own in m_sceneTaskManagers, paused while the scene is hidden and
 * released when it leaves.
 */
#include "engine/scene/SceneManager.h"

#include "engine/gui/MessageBoxNode.h"
#include "engine/platform/CursorControl.h"
#include "engine/platform/Device.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/TaskManager.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/Driver.h"
#include "engine/video/QuadBatcher.h"

#include <vector>

namespace tov {
namespace scene {

namespace {

// The scenes' task managers come after every other receiver of the device.
constexpr int32_t kSceneTaskManagerPriority = 1000;

// The four default transition states, interned once on first use in this order.
enum ENavigationName : uint32_t { NAV_TO, NAV_FROM, NAV_BACK_TO, NAV_BACK_FROM, NAV_NAME_COUNT };

// The array is indexed by ENavigationName, so a new enumerator needs its name at the same position
// here.
core::CName navigationName(ENavigationName which) {
    static const core::CName s_names[NAV_NAME_COUNT] = {core::CName("NavTo"), core::CName("NavFrom"),
                                                        core::CName("NavBackTo"), core::CName("NavBackFrom")};
    return s_names[which];
}

// Message boxes (a kind of scene) play only their own half when they close.
bool isMessageBox(const CSceneNode* scene) {
    return scene != nullptr && scene->isKindOf(CMessageBoxNode::getStaticTypeId());
}

// An empty state name means that the caller left the choice to the default.
core::CName orDefault(core::CName state, core::CName fallback) {
    return state.empty() ? fallback : state;
}

// Hands a new event to deliver, then releases it.
template <class Deliver> void sendEvent(CEvent* event, Deliver deliver) {
    // The creation count is given up after the delivery. A receiver that needs the event longer
    // adds its own: an event handed to queueEvent goes from 1 to 2, falls back to 1 here and ends
    // in releaseRecord.
    deliver(event);
    event->release();
}

// The navigation events 45 and 47 {from, to, forward}, each handed to the delivery of its own.
template <class Deliver45, class Deliver47>
void sendNavigationEvents(CSceneNode* from, CSceneNode* to, bool forward, Deliver45 deliver45,
                          Deliver47 deliver47) {
    sendEvent(new CEventSceneNavigate(from, to, forward), deliver45);
    sendEvent(new CEventSceneNotifyNavigatePreview(from, to, forward), deliver47);
}

// A null scene matches a record that has no from, such as the one switchToScene adds, so callers
// must rule out null themselves.
bool names(const STransition& transition, const CBaseNode* scene) {
    return transition.from == scene || transition.to == scene;
}

} // namespace

core::CName getNavToName() {
    return navigationName(NAV_TO);
}

core::CName getNavFromName() {
    return navigationName(NAV_FROM);
}

core::CName getNavBackToName() {
    return navigationName(NAV_BACK_TO);
}

core::CName getNavBackFromName() {
    return navigationName(NAV_BACK_FROM);
}

CSceneManager::CSceneManager(const content::CCreationParams& params, CBaseNode* parent,
                             CSceneManager* sceneManager)
    : CBaseNode(params, parent, sceneManager) {
    // The categories are added to those the base class set.
    setEventCategoryMask(getEventCategoryMask() | EVENT_CATEGORY_KEYBOARD | EVENT_CATEGORY_MOUSE |
                         EVENT_CATEGORY_SCENE);
    setPeriod(0);
}

// Undelivered events are released without being dispatched. The loops take an entry out of its
// container before or while releasing it, so each pass shortens the container and the loop ends.
CSceneManager::~CSceneManager() {
    m_renderList.clear();
    while (!m_eventQueue.empty()) {
        const SQueuedEvent record = m_eventQueue.front();
        m_eventQueue.pop_front();
        releaseRecord(record);
    }
    while (m_sceneTaskManagers.size() != 0) {
        const CBaseNode* scene = m_sceneTaskManagers.begin().getNode()->getKey();
        // Only the children are known to be alive.
        if (isChild(scene)) {
            if (CSceneNode* child = castTo<CSceneNode>(const_cast<CBaseNode*>(scene))) {
                // Cleared before the release below, so that the scene is not left pointing at a
                // released task manager.
                child->setTaskManager(nullptr);
            }
        }
        releaseSceneTaskManager(scene);
    }
    m_currentScene = nullptr;
    m_transitions.clear();
    removeAllChildren();
    m_pendingRelease.clear();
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
    // A null collection drops the old one and sends no event to the children.
    assignReference(m_templateCollection, collection);
    if (collection == nullptr) {
        return;
    }
    CEventSceneTemplatesChanged* changed = new CEventSceneTemplatesChanged(collection);
    // Straight to the children: a manager inside another one passes on no 43 it is offered.
    dispatchToChildren(EVENT_PHASE_CHILDREN_THEN_HANDLER, changed);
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
    // Events queued by a handler during run go ahead of those already waiting, and the last one
    // queued goes first. With B waiting while A is delivered, a handler that queues C and then D
    // gives the order D, C, B. Outside run the order is first in, first out.
    if (m_delivering) {
        m_eventQueue.push_front(record);
    } else {
        m_eventQueue.push_back(record);
    }
}

// Gives back exactly what queueEvent took: the event's count, and the receiver's unless it is the
// manager itself.
void CSceneManager::releaseRecord(const SQueuedEvent& record) {
    record.event->release();
    if (record.handler != static_cast<IEventHandler*>(this)) {
        record.handler->release();
    }
}

// Delivers until the queue is empty, including what the handlers queue meanwhile, so handlers that
// answer each event with another one must stop at some point.
bool CSceneManager::run(uint32_t) {
    m_delivering = true;
    while (!m_eventQueue.empty()) {
        const SQueuedEvent record = m_eventQueue.front();
        // The record is copied and popped before the dispatch, because the handler may push a new
        // front.
        m_eventQueue.pop_front();
        record.handler->dispatch(record.phase, record.event);
        releaseRecord(record);
    }
    m_delivering = false;
    // Comes after the queue, so that events waiting for a scene reach it while it is still in the
    // tree. With m_delivering false again, whatever the removals queue waits for the next run.
    releasePendingScenes();
    return true;
}

// A manager inside another one appears in the outer list as a single entry. Its children are not
// added there; they are collected and sorted when render is called on that entry, so their depths
// do not mix with those of the outer scenes.
void CSceneManager::collectRenderEntries(CRenderList& list) {
    if (!isVisible()) {
        return;
    }
    refreshAbsoluteValues();
    CRenderEntry entry;
    entry.node = this;
    entry.depth = getAbsoluteTransform()[14];
    list.push_back(entry);
}

void CSceneManager::render(video::IDriver* driver) {
    if (driver == nullptr) {
        return;
    }
    refreshAbsoluteValues();
    // Entries are appended, so the list has to be empty here; the end of this method sees to that.
    for (uint32_t i = 0; i < getChildCount(); ++i) {
        getChild(i)->collectRenderEntries(m_renderList);
    }
    // Without depth sorting the entries are drawn in collection order, which follows the order of
    // the children.
    if (m_depthSorting && m_renderList.size() >= 2) {
        m_renderList.sort();
    }
    video::IQuadBatcher* batcher = driver->getQuadBatcher();
    if (batcher != nullptr) {
        // A manager drawn as an entry of another one gets here while the outer batch is still
        // open, hence the flush before this begin.
        batcher->flush();
        batcher->begin();
    }
    for (const CRenderEntry& entry : m_renderList) {
        entry.node->render(driver);
    }
    if (batcher != nullptr) {
        batcher->end();
    }
    // The entries are plain pointers and must not outlast the frame, since nodes may be gone by
    // the next one.
    m_renderList.setCount(0);
}

void CSceneManager::refreshAbsoluteValues() {
    // The tree below follows: the updates walk the whole subtree.
    if (m_transformDirty) {
        updateWorldTransform();
    }
    if (m_colorDirty) {
        updateWorldColor();
    }
}

// Input goes to the current scene alone, children first whatever phase was asked for, and is
// reported as not consumed while there is no such scene or a transition names it. Other events are
// offered to the children in order.
bool CSceneManager::passToChildren(int32_t phase, CEvent* event) {
    if (event->isKindOf(CEventInput::getStaticTypeId())) {
        CSceneNode* scene = m_currentScene;
        if (scene == nullptr || !isChild(scene) || isInTransition(scene)) {
            return false;
        }
        // Held across the delivery, whose handlers may navigate away from it.
        scene->addRef();
        const bool consumed = scene->dispatch(EVENT_PHASE_CHILDREN_THEN_HANDLER, event);
        scene->release();
        return consumed;
    }
    // Inside another manager, the outer one's attach and template events stop here: the scenes
    // below belong to this manager, which sends them its own through enterScene and
    // setTemplateCollection.
    if (getSceneManager() != nullptr && (event->isKindOf(CEventSceneManagerAttach::getStaticTypeId()) ||
                                         event->isKindOf(CEventSceneTemplatesChanged::getStaticTypeId()))) {
        return false;
    }
    return dispatchToChildren(phase, event);
}

bool CSceneManager::dispatchToChildren(int32_t phase, CEvent* event) {
    // The first child that takes the event ends the walk. The count is read at each step because a
    // handler may change the children.
    for (uint32_t i = 0; i < getChildCount(); ++i) {
        if (offerToChild(getChild(i), phase, event)) {
            return true;
        }
    }
    return false;
}

bool CSceneManager::passToParent(int32_t phase, CEvent* event) {
    CBaseNode* parent = getParent();
    if (parent != nullptr && (parent->getEventCategoryMask() & event->getCategory()) != 0) {
        return parent->dispatch(phase, event);
    }
    // With no parent, or one whose mask lacks the event's category, the event counts as taken and
    // goes no further.
    return true;
}

// Compares addresses without touching node, so it may be asked about a pointer whose node is
// already gone.
bool CSceneManager::isChild(const CBaseNode* node) const {
    for (uint32_t i = 0; i < getChildCount(); ++i) {
        if (getChild(i) == node) {
            return true;
        }
    }
    return false;
}

bool CSceneManager::isInTransition(const CSceneNode* scene) const {
    return scene != nullptr && findTransition(scene) >= 0;
}

int32_t CSceneManager::findTransition(const CSceneNode* scene) const {
    for (uint32_t i = 0; i < m_transitions.size(); ++i) {
        if (names(m_transitions[i], scene)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void CSceneManager::dropTransitions(const CBaseNode* scene) {
    // Walks backwards, because erasing a record moves the later ones down.
    for (uint32_t i = m_transitions.size(); i > 0; --i) {
        if (names(m_transitions[i - 1], scene)) {
            m_transitions.erase(i - 1);
        }
    }
}

core::ITaskManager* CSceneManager::getSceneTaskManager(const CBaseNode* scene) const {
    const auto found = m_sceneTaskManagers.find(scene);
    return found == m_sceneTaskManagers.end() ? nullptr : found.getNode()->getValue();
}

// The count of a new task manager belongs to the map and is given back by releaseSceneTaskManager.
// A scene that is entered again while it still has a task manager gets the same one back, resumed.
void CSceneManager::createSceneTaskManager(CSceneNode* scene) {
    core::ITaskManager* taskManager = getSceneTaskManager(scene);
    if (taskManager != nullptr) {
        // Entered again from a scene of its own chain, where it was hidden.
        taskManager->setActive(true);
        scene->setVisible(true);
    } else {
        CDevice* device = findDevice();
        taskManager = device != nullptr ? device->createTaskManager() : new core::CTaskManager();
        if (device != nullptr) {
            device->addEventReceiver(taskManager, kSceneTaskManagerPriority);
        }
        m_sceneTaskManagers.insert(scene, taskManager);
    }
    scene->setTaskManager(taskManager);
}

void CSceneManager::releaseSceneTaskManager(const CBaseNode* scene) {
    const auto found = m_sceneTaskManagers.find(scene);
    if (found == m_sceneTaskManagers.end()) {
        return;
    }
    // Read before the erase, which ends the life of the map node.
    core::ITaskManager* taskManager = found.getNode()->getValue();
    m_sceneTaskManagers.erase(found);
    if (CDevice* device = findDevice()) {
        device->removeEventReceiver(taskManager);
    }
    taskManager->release();
}

// Shared by all ways of entering. The scene has its task manager before it joins the tree, and the
// attach event follows once the parent and the scene manager are set, reaching the scene's handler
// before its children.
void CSceneManager::enterScene(CSceneNode* scene, CBaseNode* parent, CBaseNode* sibling) {
    createSceneTaskManager(scene);
    // A scene entering again before the next run stays.
    for (uint32_t i = m_pendingRelease.size(); i > 0; --i) {
        if (m_pendingRelease[i - 1] == scene) {
            m_pendingRelease.erase(i - 1);
        }
    }
    if (sibling == nullptr) {
        parent->addChild(scene);
    } else {
        // Placed right after the scene being left, the new one is collected after it, and so drawn
        // over it when their depths do not decide.
        parent->insertChildAfter(scene, sibling);
    }
    // The focus comes later, in completeEntry, when the entry state has finished.
    scene->setFocus(false);
    scene->setSceneManager(this, scene);
    sendEvent(new CEventSceneManagerAttach(this),
              [scene](CEvent* event) { scene->dispatch(EVENT_PHASE_HANDLER_THEN_CHILDREN, event); });
}

// Replaces all children by scene without playing a leaving state and without a way back. A null
// scene just empties the manager. It is refused while scene is part of a running transition.
bool CSceneManager::switchToScene(CSceneNode* scene, core::CName toState) {
    if (isInTransition(scene)) {
        return false;
    }
    toState = orDefault(toState, getNavToName());
    const core::CRefHolder<CSceneNode> held(IReferenceCounted::addRefIfNotNull(scene));
    // Taken and held first: the handlers the events reach may detach their scene, or others.
    std::vector<core::CRefHolder<CBaseNode>> children;
    for (uint32_t i = 0; i < getChildCount(); ++i) {
        children.emplace_back(IReferenceCounted::addRefIfNotNull(getChild(i)));
    }
    for (const core::CRefHolder<CBaseNode>& child : children) {
        // The scene being switched to may be among these children; enterScene then takes it off
        // the release list again.
        scheduleRelease(child.get());
        if (CSceneNode* old = castTo<CSceneNode>(child.get())) {
            auto toOld = [old](CEvent* event) { old->handleEvent(event); };
            sendNavigationEvents(old, nullptr, true, toOld, toOld);
        }
    }
    // Cleared after the events, so records of navigations that their handlers started are dropped
    // as well.
    m_transitions.clear();
    m_currentScene = nullptr;
    if (scene == nullptr) {
        return true;
    }
    enterScene(scene, this, nullptr);
    sendNavigationEvents(
        nullptr, scene, true, [scene](CEvent* event) { scene->handleEvent(event); },
        [scene](CEvent* event) { scene->dispatch(EVENT_PHASE_HANDLER_THEN_PARENT, event); });
    m_currentScene = scene;
    STransition transition;
    transition.to = scene;
    transition.toState = toState;
    // One record is enough here, as no scene plays a leaving state.
    m_transitions.push_back(transition);
    scene->setState(toState, nullptr);
    return true;
}

// Here to must not be in a transition, but from may be: what it still plays is cut short first. A
// null from enters to directly under the manager with nothing to leave.
bool CSceneManager::navigateTo(CSceneNode* from, CSceneNode* to, core::CName fromState, core::CName toState,
                               bool keepFromVisible) {
    if (to == nullptr || to == from || isInTransition(to)) {
        return false;
    }
    fromState = orDefault(fromState, getNavFromName());
    toState = orDefault(toState, getNavToName());
    // Held across the handlers the navigation reaches.
    const core::CRefHolder<CSceneNode> heldTo(IReferenceCounted::addRefIfNotNull(to));
    const core::CRefHolder<CSceneNode> heldFrom(IReferenceCounted::addRefIfNotNull(from));
    const int32_t running = findTransition(from);
    if (from != nullptr && running >= 0) {
        // What is still playing on from ends now: its half completes inside the stop.
        const STransition transition = m_transitions[static_cast<uint32_t>(running)];
        // The copy is needed because the stop can erase the record. Take A to B still running when
        // B to C is asked for: B's entry state is stopped here, and if a record naming B is left,
        // it stands for A's half, so A's leaving state is stopped next.
        from->stopChildState(transition.to == from ? transition.toState : transition.fromState);
        if (isInTransition(from) && transition.to == from && transition.from != nullptr) {
            transition.from->stopChildState(transition.fromState);
        }
    }
    CBaseNode* parent = this;
    if (from != nullptr) {
        from->setFocus(false);
        sendNavigationEvents(
            from, to, true, [from](CEvent* event) { from->handleEvent(event); },
            [from](CEvent* event) { from->dispatch(EVENT_PHASE_HANDLER_THEN_PARENT, event); });
        // The new scene becomes a sibling of from. The parent is read after the events, whose
        // handlers may have moved from.
        if (from->getParent() != nullptr) {
            parent = from->getParent();
        }
    }
    // This link is what navigateBack later follows; a null from clears it.
    to->setPreviousScene(from);
    enterScene(to, parent, from);
    sendNavigationEvents(
        from, to, true, [to](CEvent* event) { to->handleEvent(event); },
        [to](CEvent* event) { to->dispatch(EVENT_PHASE_HANDLER_THEN_PARENT, event); });
    m_currentScene = to;
    STransition transition;
    transition.from = from;
    transition.fromState = fromState;
    transition.to = to;
    transition.toState = toState;
    transition.keepFromVisible = keepFromVisible;
    m_transitions.push_back(transition);
    // One equal record per half. For A to B the list holds two: when A's state finishes one goes,
    // and both scenes still count as in transition until B's state finishes and takes the other.
    // Both are added before either setState, so a half that ends at once leaves the other half's
    // record in place.
    if (from != nullptr) {
        m_transitions.push_back(transition);
        from->setState(fromState, nullptr);
    }
    to->setState(toState, nullptr);
    return true;
}

// Goes back to any scene on from's previous-scene chain, not just the nearest. Unlike navigateTo,
// it refuses a from that is still in a transition.
bool CSceneManager::navigateBack(CSceneNode* from, CSceneNode* to, core::CName fromState,
                                 core::CName toState) {
    if (from == nullptr || to == nullptr || isInTransition(from) || isInTransition(to)) {
        return false;
    }
    const core::CArray<CSceneNode*> chain = from->getPreviousSceneChain();
    const int32_t distance = chain.indexOf(to);
    if (distance < 0) {
        return false;
    }
    fromState = orDefault(fromState, getNavBackFromName());
    toState = orDefault(toState, getNavBackToName());
    const core::CRefHolder<CSceneNode> heldFrom(IReferenceCounted::addRefIfNotNull(from));
    const core::CRefHolder<CSceneNode> heldTo(IReferenceCounted::addRefIfNotNull(to));
    // The scenes between the two are skipped and released. With the chain C, B, A and B as the
    // target, the distance is 1 and only C is scheduled; from itself goes in completeExit, after
    // its leaving state.
    for (int32_t i = 0; i < distance; ++i) {
        scheduleRelease(chain[static_cast<uint32_t>(i)]);
    }
    // The link now passes over the skipped scenes. They may leave while from is still playing, and
    // forgetScene clears links to a scene that leaves.
    from->setPreviousScene(to);
    from->setFocus(false);
    to->setFocus(false);
    // Undoes hideSceneChain, so that the scene is visible and its tasks run before its state
    // starts.
    to->setVisible(true);
    if (core::ITaskManager* taskManager = getSceneTaskManager(to)) {
        taskManager->setActive(true);
    }
    const bool box = isMessageBox(from);
    if (!box) {
        sendNavigationEvents(
            from, to, false,
            [from, to](CEvent* event) {
                from->handleEvent(event);
                to->handleEvent(event);
            },
            [from, to](CEvent* event) {
                from->dispatch(EVENT_PHASE_HANDLER_THEN_PARENT, event);
                to->dispatch(EVENT_PHASE_HANDLER_THEN_PARENT, event);
            });
    }
    m_currentScene = to;
    STransition transition;
    transition.from = from;
    transition.fromState = fromState;
    transition.to = to;
    transition.toState = toState;
    transition.forward = false;
    m_transitions.push_back(transition);
    // The scene under a closing message box plays no state, so nothing would ever take away a
    // second record, and the scene would stay in transition without input.
    if (!box) {
        m_transitions.push_back(transition);
    }
    from->setState(fromState, nullptr);
    if (!box) {
        to->setState(toState, nullptr);
    }
    return true;
}

// Returns null, with nothing changed, when there is no owner, the owner is in a transition or the
// template is not found. The template supplies the size, and the owner gets neither the navigation
// events nor a leaving state.
CMessageBoxNode* CSceneManager::showMessageBox(CSceneNode* owner, core::CName templateName,
                                               const core::CArray<core::CStringW>& buttonTexts,
                                               const core::CStringW& titleText,
                                               const core::CStringW& bodyText) {
    const CBaseNode* design =
        m_templateCollection != nullptr ? m_templateCollection->findTemplate(templateName) : nullptr;
    if (owner == nullptr || isInTransition(owner) || design == nullptr) {
        return nullptr;
    }
    // Once it has entered, its parent holds it; the creation reference goes at the end.
    const core::CRefHolder<CMessageBoxNode> box(
        new CMessageBoxNode(content::CCreationParams(), nullptr, nullptr));
    const core::CVector3d& size = design->getBoundsRef();
    box->setBounds(size);
    // Without a scene manager nothing is built yet: the box keeps the texts for its template.
    box->setTemplateName(templateName);
    box->setButtonTexts(buttonTexts);
    box->setTitleText(titleText);
    box->setBodyText(bodyText);
    const core::CVector3d& place = owner->getPosition();
    const core::CVector3d& ownerSize = owner->getBoundsRef();
    // Centres the box on its owner at the owner's depth. An owner at x 100 that is 800 wide and a
    // box 300 wide give 100 + (800 - 300) * 0.5 = 350. A box larger than its owner sticks out
    // equally on both sides.
    box->setPosition(core::CVector3d(place.x + (ownerSize.x - size.x) * 0.5f,
                                     place.y + (ownerSize.y - size.y) * 0.5f, place.z));
    const core::CRefHolder<CSceneNode> heldOwner(IReferenceCounted::addRefIfNotNull(owner));
    owner->setFocus(false);
    box->setPreviousScene(owner);
    enterScene(box.get(), owner->getParent() != nullptr ? owner->getParent() : this, owner);
    // Input now goes to the box, once its entry state has finished, and no longer to the owner.
    m_currentScene = box.get();
    STransition transition;
    transition.from = owner;
    transition.to = box.get();
    transition.toState = getNavToName();
    transition.keepFromVisible = true;
    // A single record for the box's own half, since the owner plays nothing.
    m_transitions.push_back(transition);
    box->setState(getNavToName(), nullptr);
    // The caller gets no count: the pointer is good as long as the box stays in the tree or the
    // caller adds a reference.
    return box.get();
}

// Completes one half of a navigation. The return value is false in every case, so the event is
// never marked as consumed.
bool CSceneManager::OnEventSceneStateFinished(CEventSceneStateFinished* event) {
    CSceneNode* scene = castTo<CSceneNode>(event->getNode());
    if (scene == nullptr || scene->getSceneManager() != this) {
        return false;
    }
    for (uint32_t i = 0; i < m_transitions.size(); ++i) {
        const STransition transition = m_transitions[i];
        // Both the scene and the state name must match, so a scene that finishes some other state
        // during a navigation does not end it.
        const bool entering = transition.to == scene && transition.toState == event->getState();
        const bool leaving = transition.from == scene && transition.fromState == event->getState();
        if (!entering && !leaving) {
            continue;
        }
        // Erased before the follow-ups, so that handlers they reach see the transition as it now
        // stands and may start another.
        m_transitions.erase(i);
        // Held across the follow-ups, which reach handlers of the scene's.
        scene->addRef();
        if (entering) {
            completeEntry(transition);
        } else {
            completeExit(transition);
        }
        scene->release();
        // One report ends one half; the equal record of the other scene stays. The follow-ups may
        // also have changed the list, so the walk must not go on.
        break;
    }
    return false;
}

void CSceneManager::completeEntry(const STransition& transition) {
    CSceneNode* scene = transition.to;
    sendEvent(
        new CEventSceneNotifyNavigate(transition.from, scene, transition.forward, transition.keepFromVisible),
        [this, scene](CEvent* event) { queueEvent(scene, EVENT_PHASE_HANDLER_THEN_PARENT, event); });
    scene->setFocus(true);
    CDevice* device = findDevice();
    if (device != nullptr && device->getCursor() != nullptr) {
        // Controls under a pointer that stands still pick up their hover.
        const core::CPoint2d cursor = device->getCursor()->getPosition();
        // Queued for the scene directly, not by way of passToChildren, so it arrives even if the
        // other half is still playing.
        sendEvent(new CEventMouseMove(cursor.x, cursor.y), [this, scene](CEvent* event) {
            queueEvent(scene, EVENT_PHASE_CHILDREN_THEN_HANDLER, event);
        });
    }
}

void CSceneManager::completeExit(const STransition& transition) {
    CSceneNode* scene = transition.from;
    if (isMessageBox(scene)) {
        // A scene of the box's kind but not of its class has no button to report.
        const CMessageBoxNode* box = dynamic_cast<const CMessageBoxNode*>(scene);
        // A box leaves by going back, so the scene it returns to is its owner and receives the
        // result. The box itself gets no event 46.
        CSceneNode* owner = transition.to;
        sendEvent(new CEventSceneNotifyMessageBoxResult(box != nullptr ? box->getResult() : 0),
                  [this, owner](CEvent* event) { queueEvent(owner, EVENT_PHASE_HANDLER_ONLY, event); });
    } else {
        sendEvent(
            new CEventSceneNotifyNavigate(scene, transition.to, transition.forward,
                                          transition.keepFromVisible),
            [this, scene](CEvent* event) { queueEvent(scene, EVENT_PHASE_HANDLER_THEN_PARENT, event); });
    }
    // Going back drops the scene for good; run does so after delivering the event queued above. A
    // scene left forward stays in the tree as a place to return to, either drawn or hidden.
    if (!transition.forward) {
        scheduleRelease(scene);
    } else if (transition.keepFromVisible) {
        scene->setVisible(true);
    } else {
        hideSceneChain(scene, transition.to);
    }
}

// Hides the whole chain, because earlier scenes may have been kept visible. If A stayed drawn
// under B and B is then left for C without keeping it, both A and B are hidden. The scene being
// shown can be on that chain itself and is passed over.
void CSceneManager::hideSceneChain(CSceneNode* scene, const CSceneNode* shown) {
    core::CArray<CSceneNode*> chain = scene->getPreviousSceneChain();
    chain.push_front(scene);
    for (CSceneNode* hidden : chain) {
        if (hidden == shown) {
            continue;
        }
        hidden->setVisible(false);
        if (core::ITaskManager* taskManager = getSceneTaskManager(hidden)) {
            // Pauses the hidden scene's tasks without losing them; navigateBack or entering again
            // resumes them.
            taskManager->setActive(false);
        }
    }
}

void CSceneManager::releasePendingScenes() {
    // Taken out first: scenes scheduled meanwhile wait for the next run.
    core::CArray<CBaseNode*> pending(m_pendingRelease);
    m_pendingRelease.setCount(0);
    for (CBaseNode* node : pending) {
        // A scene scheduled twice may be gone already: it is only compared until it is found
        // among the children. Leaving the children forgets it.
        releaseSceneTaskManager(node);
        if (isChild(node)) {
            // May destroy the node, so it must not be used after this.
            removeChild(node);
        }
    }
}

// Clears the manager's uncounted pointers to a node that leaves, and the previous-scene links of
// the remaining children. A new member that points at a scene without a reference needs clearing
// here too. Queued events are left alone, as they hold their own counts.
void CSceneManager::forgetScene(CBaseNode* node) {
    releaseSceneTaskManager(node);
    if (CSceneNode* scene = castTo<CSceneNode>(node)) {
        scene->setTaskManager(nullptr);
    }
    for (uint32_t i = 0; i < getChildCount(); ++i) {
        CSceneNode* other = castTo<CSceneNode>(getChild(i));
        if (other != nullptr && other->getPreviousScene() == node) {
            other->setPreviousScene(nullptr);
        }
    }
    // This drops the records of both halves, so the other scene of such a navigation is no longer
    // in transition and its half is not completed later.
    dropTransitions(node);
    if (m_currentScene == node) {
        m_currentScene = nullptr;
    }
    for (uint32_t i = m_pendingRelease.size(); i > 0; --i) {
        if (m_pendingRelease[i - 1] == node) {
            m_pendingRelease.erase(i - 1);
        }
    }
}

} // namespace scene
} // namespace tov
