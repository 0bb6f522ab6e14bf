/*
 * Runs an interactive node of the scene: mouse and keyboard events become hover, focus and press
 * conditions, which are shown as named visual states. A condition is stored first, then told to
 * the parents and to the notification queue, and last turned into a state played on the children
 * and on the parts copied from a template. Those parts hang under an unlisted template root, so
 * drawing, transforms, colours and states are forwarded to it separately. A press runs from click
 * through the Press state to the end of that state, and m_pressPending marks the time between.
 * Sending an event can reach handlers that drop the node, so code that goes on using it afterwards
 * holds a reference.
 */
#include "engine/scene/ControlNode.h"

#include "engine/core/Logger.h"
#include "engine/core/Properties.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"

namespace tov {
namespace scene {

namespace {

// The base class's properties come first, then the control's own. The result is always true; it
// lets a static variable be initialised by the call, so that the list is filled once.
bool buildControlNodeList(PropertyList& list,
                          void (*setHoverTrack)(IObjectWithProperties*, const CPropertyDataPtr&)) {
    appendPropertyList(list, CBaseNode::getStaticPropertyList());
    list.push_back(makePropertyDescriptor<CControlNode, &CControlNode::getDefaultFocusObject,
                                          &CControlNode::setDefaultFocusObject>("DefaultFocusObject"));
    list.push_back(makePropertyDescriptor<CControlNode, &CControlNode::getNavLeftObjectName,
                                          &CControlNode::setNavLeftObjectName>("NavLeftObjectName"));
    list.push_back(makePropertyDescriptor<CControlNode, &CControlNode::getNavRightObjectName,
                                          &CControlNode::setNavRightObjectName>("NavRightObjectName"));
    list.push_back(makePropertyDescriptor<CControlNode, &CControlNode::getNavDownObjectName,
                                          &CControlNode::setNavDownObjectName>("NavDownObjectName"));
    list.push_back(makePropertyDescriptor<CControlNode, &CControlNode::getNavUpObjectName,
                                          &CControlNode::setNavUpObjectName>("NavUpObjectName"));
    list.push_back(
        makePropertyDescriptor<CControlNode, &CControlNode::getTemplateName, &CControlNode::setTemplateName>(
            "TemplateName"));
    list.push_back(
        makePropertyDescriptor<CControlNode, &CControlNode::isEnabled, &CControlNode::setEnabled>("Enabled"));
    list.push_back(
        makePropertyDescriptor<CControlNode, &CControlNode::getPressMode, &CControlNode::setPressMode>(
            "PressMode"));
    list.push_back(
        makePropertyDescriptor<CControlNode, &CControlNode::isWantFocus, &CControlNode::setWantFocus>(
            "WantFocus"));
    list.push_back(
        makePropertyDescriptor<CControlNode, &CControlNode::isFocusOnHover, &CControlNode::setFocusOnHover>(
            "IsFocusOnHover"));
    list.push_back(
        CPropertyDescriptor(core::CString("HoverTrack"), setHoverTrack,
                            &detail::getPropertyThrough<CControlNode, &CControlNode::isHoverTrack>));
    return true;
}

// A name key's value: its text interned.
void readName(CProperties* properties, const char* key, core::CName& name) {
    // A missing key leaves the name as it was, so loading does not clear names that the properties
    // leave out.
    if (properties->hasProperty(key)) {
        name = getPropertyName(properties->get(key));
    }
}

void writeName(CProperties* properties, const char* key, core::CName name) {
    // An empty name is not written, which matches readName: the missing key then leaves the name
    // of the loaded control alone.
    if (!name.empty()) {
        properties->setString(key, name.getString());
    }
}

// The templates whose application is under way, outermost first: a template met again inside
// its own application would copy itself for ever. Main thread only.
core::CArray<int32_t> s_templatesApplying;

void logTemplateIncludesItself(core::CName name) {
    core::getLogger()->log(core::CString("Template includes itself: ") + name.getString(), core::LOG_ERROR);
}

// Keeps a node alive across calls that reach handlers, which may drop it.
class CNodeHold {
public:
    // The node must not be null. The reference is given back when the scope ends, on early returns
    // too, so the node may be freed at that point and must not be used later.
    explicit CNodeHold(CBaseNode* node) : m_node(node) { m_node->addRef(); }
    ~CNodeHold() { m_node->release(); }
    CNodeHold(const CNodeHold&) = delete;
    CNodeHold& operator=(const CNodeHold&) = delete;

private:
    CBaseNode* m_node;
};

// Creates an event, hands it to deliver and releases it; returns deliver's result.
template <class Event, class Deliver, class... Args> bool sendEvent(Deliver deliver, Args... args) {
    // The new event carries its creator's reference, which is given back after delivery. A
    // receiver that wants the event for longer needs a reference of its own.
    Event* event = new Event(args...);
    const bool consumed = deliver(event);
    event->release();
    return consumed;
}

// Tells the children of control at once (phase 0) that spared alone keeps a condition.
template <class Kill> void sendKillToChildren(CControlNode* control, CBaseNode* spared) {
    sendEvent<Kill>(
        [control](CEvent* kill) { return control->passToChildren(EVENT_PHASE_HANDLER_ONLY, kill); }, nullptr,
        spared);
}

// Whether a kill event is for node: node is not the one spared, and is the one named or none is.
bool isKillFor(const detail::CEventSceneNodeChange* kill, const CBaseNode* node) {
    // With old null and new B, the kill is for every node except B. With old A and new null, it is
    // for A alone.
    return kill->getNewNode() != node && (kill->getOldNode() == node || kill->getOldNode() == nullptr);
}

// Posts a notification from control: at the next run of the queue the control is offered it
// first, then its parents up to the first that takes it.
template <class Event, class... Args> void postNotification(CControlNode* control, Args... args) {
    // Unlike sendEvent, this returns before handlers have run. The creator's reference is dropped
    // right after posting, so the waiting event lives on the reference held by the queue.
    Event* event = new Event(args...);
    control->postEvent(control, EVENT_PHASE_HANDLER_THEN_PARENT, event);
    event->release();
}

// The twelve visual states, interned once in this order.
enum EControlState : uint32_t {
    // These values index both the text table and the interned names in stateName, so a new state
    // needs its text at the same position there, ahead of STATE_COUNT.
    STATE_NORMAL,
    STATE_FOCUS,
    STATE_KILL_FOCUS,
    STATE_NORMAL_DISABLE,
    STATE_FOCUS_DISABLE,
    STATE_PRESSED,
    STATE_KILL_PRESSED,
    STATE_PRESS,
    STATE_NORMAL_HOVER,
    STATE_NORMAL_KILL_HOVER,
    STATE_FOCUS_HOVER,
    STATE_FOCUS_KILL_HOVER,
    STATE_COUNT
};

core::CName stateName(EControlState state) {
    // The texts must follow the order of EControlState. A list that is too short still compiles,
    // because the array is sized by STATE_COUNT, but leaves a null pointer that would be handed to
    // CName.
    static const char* const kNames[STATE_COUNT] = {
        "Normal",      "Focus", "KillFocus",   "NormalDisable",   "FocusDisable", "Pressed",
        "KillPressed", "Press", "NormalHover", "NormalKillHover", "FocusHover",   "FocusKillHover"};
    static const struct SNames {
        core::CName names[STATE_COUNT];
        SNames() {
            for (uint32_t i = 0; i < STATE_COUNT; ++i) {
                names[i] = core::CName(kNames[i]);
            }
        }
    } s_names;
    return s_names.names[state];
}

} // namespace

TOV_BEGIN_EVENT_HANDLER_MAP(CControlNode, CBaseNode)
TOV_EVENT_HANDLER(CEventSceneHoverSet, OnEventSceneHoverSet)
TOV_EVENT_HANDLER(CEventSceneHoverKill, OnEventSceneHoverKill)
TOV_EVENT_HANDLER(CEventSceneFocusSet, OnEventSceneFocusSet)
TOV_EVENT_HANDLER(CEventSceneFocusKill, OnEventSceneFocusKill)
TOV_EVENT_HANDLER(CEventScenePressedSet, OnEventScenePressedSet)
TOV_EVENT_HANDLER(CEventScenePressedKill, OnEventScenePressedKill)
TOV_EVENT_HANDLER(CEventScenePress, OnEventScenePress)
TOV_EVENT_HANDLER(CEventMouseMove, OnEventMouseMove)
TOV_EVENT_HANDLER(CEventMouseLeftButtonDown, OnEventMouseLeftDown)
TOV_EVENT_HANDLER(CEventMouseLeftButtonUp, OnEventMouseLeftUp)
TOV_EVENT_HANDLER(CEventKeyDown, OnEventKeyDown)
TOV_EVENT_HANDLER(CEventKeyUp, OnEventKeyUp)
TOV_END_EVENT_HANDLER_MAP()

CControlNode::CControlNode(const content::CCreationParams& params, CBaseNode* parent,
                           CSceneManager* sceneManager)
    : CBaseNode(params, parent, sceneManager) {
    // Keyboard events are not asked for here: setFocus adds that category when the control gains
    // focus and removes it when focus is lost.
    setEventCategoryMask(getEventCategoryMask() | EVENT_CATEGORY_MOUSE | EVENT_CATEGORY_SCENE);
}

CControlNode::~CControlNode() {
    releaseTemplateRoot();
    releaseAndClear(m_focusedChild);
}

core::CName CControlNode::getNormalStateId() {
    return stateName(STATE_NORMAL);
}

core::CName CControlNode::getFocusStateId() {
    return stateName(STATE_FOCUS);
}

core::CName CControlNode::getKillFocusStateId() {
    return stateName(STATE_KILL_FOCUS);
}

core::CName CControlNode::getNormalDisableStateId() {
    return stateName(STATE_NORMAL_DISABLE);
}

core::CName CControlNode::getFocusDisableStateId() {
    return stateName(STATE_FOCUS_DISABLE);
}

core::CName CControlNode::getPressedStateId() {
    return stateName(STATE_PRESSED);
}

core::CName CControlNode::getKillPressedStateId() {
    return stateName(STATE_KILL_PRESSED);
}

core::CName CControlNode::getPressStateId() {
    return stateName(STATE_PRESS);
}

core::CName CControlNode::getNormalHoverStateId() {
    return stateName(STATE_NORMAL_HOVER);
}

core::CName CControlNode::getNormalKillHoverStateId() {
    return stateName(STATE_NORMAL_KILL_HOVER);
}

core::CName CControlNode::getFocusHoverStateId() {
    return stateName(STATE_FOCUS_HOVER);
}

core::CName CControlNode::getFocusKillHoverStateId() {
    return stateName(STATE_FOCUS_KILL_HOVER);
}

core::CName CControlNode::getFallbackState(core::CName state) {
    static const EControlState kFallbacks[][2] = {
        {STATE_FOCUS, STATE_NORMAL},
        {STATE_KILL_FOCUS, STATE_NORMAL},
        {STATE_NORMAL_DISABLE, STATE_NORMAL},
        {STATE_FOCUS_DISABLE, STATE_NORMAL_DISABLE},
        {STATE_PRESSED, STATE_FOCUS},
        {STATE_KILL_PRESSED, STATE_FOCUS},
        {STATE_PRESS, STATE_FOCUS},
        {STATE_NORMAL_KILL_HOVER, STATE_NORMAL},
        {STATE_FOCUS_HOVER, STATE_NORMAL_HOVER},
        {STATE_FOCUS_KILL_HOVER, STATE_FOCUS},
    };
    // Gives one step of the fallback, so a caller can walk on from the result: FocusKillHover
    // gives Focus, Focus gives Normal, and Normal gives an empty name. FocusHover leads to
    // NormalHover, which has no row either and ends its chain there.
    for (const EControlState* pair : kFallbacks) {
        if (stateName(pair[0]) == state) {
            return stateName(pair[1]);
        }
    }
    return core::CName();
}

const PropertyList& CControlNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CControlNode::getStaticPropertyList() {
    static PropertyList s_list;
    // Initialising this static fills the list on the first call only; later calls skip it, so the
    // descriptors are not appended twice.
    static const bool s_built = buildControlNodeList(s_list, &setHoverTrackProperty);
    (void)s_built;
    return s_list;
}

void CControlNode::setHoverTrackProperty(IObjectWithProperties* object, const CPropertyDataPtr& value) {
    // The cast is unchecked, so the descriptor may be used only with objects that really are
    // CControlNode.
    static_cast<CControlNode*>(object)->m_hoverTrack = getPropertyBool(value);
}

CBaseNode* CControlNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CControlNode::getClassName() const {
    static const core::CStringW s_name(u"ControlNode");
    return s_name;
}

const core::CStringW& CControlNode::getTypeName() const {
    return getClassName();
}

void CControlNode::copyFrom(const CBaseNode* source, CSceneManager* sceneManager) {
    // The base part is copied for any source; the rest needs a control other than this one.
    // Copying from itself would release the very template root it is about to read.
    CBaseNode::copyFrom(source, sceneManager);
    const CControlNode* control = castTo<const CControlNode>(source);
    if (control == nullptr || control == this) {
        return;
    }
    // The fields are set directly and not through the setters, so copying neither plays a state
    // nor applies a template. Focus, hover and press conditions are not taken over here.
    m_enabled = control->m_enabled;
    m_pressMode = control->m_pressMode;
    m_wantFocus = control->m_wantFocus;
    m_hoverTrack = control->m_hoverTrack;
    m_focusOnHover = control->m_focusOnHover;
    m_defaultFocusObject = control->m_defaultFocusObject;
    m_navLeftObjectName = control->m_navLeftObjectName;
    m_navRightObjectName = control->m_navRightObjectName;
    m_navDownObjectName = control->m_navDownObjectName;
    m_navUpObjectName = control->m_navUpObjectName;
    m_templateName = control->m_templateName;
    // The copy shows the source's parts at once; the template's Bounds come with its next
    // application.
    releaseTemplateRoot();
    if (control->m_templateRoot == nullptr) {
        return;
    }
    // The new root must be attached before the check below, which follows its parents to see
    // whether this copy lies inside the source's own template root.
    createTemplateRoot();
    // A copy made among the source's own parts would copy itself for ever.
    if (control->m_templateRoot->isAncestorOf(m_templateRoot)) {
        logTemplateIncludesItself(m_templateName);
        return;
    }
    control->m_templateRoot->cloneChildrenAndStatesTo(m_templateRoot);
}

void CControlNode::serialize(CProperties* properties) const {
    CBaseNode::serialize(properties);
    if (properties == nullptr) {
        return;
    }
    // The default focus object is saved under a key of its own.
    writeName(properties, "DefaultFocusObjectName", m_defaultFocusObject);
    writeName(properties, "NavLeftObjectName", m_navLeftObjectName);
    writeName(properties, "NavRightObjectName", m_navRightObjectName);
    writeName(properties, "NavDownObjectName", m_navDownObjectName);
    writeName(properties, "NavUpObjectName", m_navUpObjectName);
    writeName(properties, "TemplateName", m_templateName);
    // From here on a value is written only when it differs from the one assumed for a missing key:
    // enabled, mode 0, wanting focus, no focus on hover, hover tracking on. These must agree with
    // the values a new control starts with, or a save and load would change the control.
    if (!m_enabled) {
        properties->setBool("Enabled", false);
    }
    if (m_pressMode != 0) {
        properties->setInt("PressMode", m_pressMode);
    }
    if (!m_wantFocus) {
        properties->setBool("WantFocus", false);
    }
    if (m_focusOnHover) {
        properties->setBool("IsFocusOnHover", true);
    }
    if (!m_hoverTrack) {
        properties->setBool("HoverTrack", false);
    }
}

void CControlNode::deserialize(CProperties* properties) {
    CBaseNode::deserialize(properties);
    if (properties == nullptr) {
        return;
    }
    readName(properties, "DefaultFocusObjectName", m_defaultFocusObject);
    readName(properties, "NavLeftObjectName", m_navLeftObjectName);
    readName(properties, "NavRightObjectName", m_navRightObjectName);
    readName(properties, "NavDownObjectName", m_navDownObjectName);
    readName(properties, "NavUpObjectName", m_navUpObjectName);
    if (properties->hasProperty("WantFocus")) {
        m_wantFocus = getPropertyBool(properties->get("WantFocus"));
    }
    if (properties->hasProperty("IsFocusOnHover")) {
        m_focusOnHover = getPropertyBool(properties->get("IsFocusOnHover"));
    }
    if (properties->hasProperty("HoverTrack")) {
        m_hoverTrack = getPropertyBool(properties->get("HoverTrack"));
    }
    if (properties->hasProperty("Enabled")) {
        setEnabled(getPropertyBool(properties->get("Enabled")));
    }
    if (properties->hasProperty("PressMode")) {
        const CPropertyDataPtr mode = properties->get("PressMode");
        // An int out of range leaves the mode; a value of another kind stores 0.
        if (mode.empty() || !mode->isKindOf(PROPERTY_DATA_INT)) {
            m_pressMode = 0;
        } else {
            setPressMode(getPropertyInt(mode));
        }
    }
    // Read last because setTemplateName may apply the template at once. The enabled flag is then
    // already loaded when updateEnabledState picks the state for the new parts.
    if (properties->hasProperty("TemplateName")) {
        setTemplateName(getPropertyName(properties->get("TemplateName")));
    }
}

bool CControlNode::withholdsInput(const CEvent* event) const {
    // Only input events are held back from a disabled or hidden control's children. Scene events,
    // such as focus and hover kills or template changes, still get through.
    return (!m_enabled || !isVisible()) && event->isKindOf(CEventInput::getStaticTypeId());
}

bool CControlNode::passToChildren(int32_t phase, CEvent* event) {
    return !withholdsInput(event) && CBaseNode::passToChildren(phase, event);
}

void CControlNode::setTemplateName(core::CName name) {
    // Without a scene manager or a template collection only the name is stored; the template is
    // then applied on attachment to a manager or when the templates change.
    m_templateName = name;
    applyTemplate();
}

void CControlNode::setPressMode(int32_t mode) {
    // The cast lets one comparison reject negative modes too: -1 becomes 4294967295, which is
    // above 3. Mode 0 clicks on release after a press on the control, 1 on the button going down,
    // 2 on release, and 3 at both moments. A rejected mode leaves the old one.
    if (static_cast<uint32_t>(mode) <= 3u) {
        m_pressMode = mode;
    }
}

CBaseNode* CControlNode::getFocusedChild() {
    // Held with a reference, so a child that left is never freed under us; it no longer counts.
    if (m_focusedChild != nullptr && !isAncestorOf(m_focusedChild)) {
        releaseAndClear(m_focusedChild);
    }
    return m_focusedChild;
}

bool CControlNode::isDirectChild(const CBaseNode* node) const {
    // Looks at listed children only, so neither a deeper descendant nor the template root counts.
    // Null gives false as long as no child is null.
    for (uint32_t i = 0; i < getChildCount(); ++i) {
        if (getChild(i) == node) {
            return true;
        }
    }
    return false;
}

bool CControlNode::isHitBy(const CEventMouse* event) {
    // Finding any node at the point counts as a hit, not just this control, so the pointer over a
    // child also hovers and presses the control.
    const core::CVector3d point(static_cast<float>(event->getX()), static_cast<float>(event->getY()), 0.0f);
    return findNodeAtPoint(point) != nullptr;
}

void CControlNode::showState(core::CName state) {
    setState(state, &CControlNode::getFallbackState);
}

// Templates.

void CControlNode::createTemplateRoot() {
    // An old root goes first, so a control never has two. The new root is marked unlisted before
    // addChild, since that flag decides how it is attached.
    releaseTemplateRoot();
    const content::CCreationParams params(getCreationParams().getOwner(), core::CStringW(u"TemplateRoot"));
    CControlNode* root = new CControlNode(params, nullptr, getSceneManager());
    root->setUnlisted(true);
    // Attached unlisted: its parent is this control, yet it is none of the children.
    addChild(root);
    // After this the parent's reference alone keeps the root alive. m_templateRoot holds no
    // reference of its own, so it must be cleared whenever the root is dropped.
    root->release();
    m_templateRoot = root;
    noteWatchedChange();
}

void CControlNode::releaseTemplateRoot() {
    // The field is cleared before the root is dropped, so code reached during the drop finds no
    // root instead of one that is going away.
    CControlNode* root = m_templateRoot;
    m_templateRoot = nullptr;
    dropUnlistedChild(root);
    noteWatchedChange();
}

CControlNode* CControlNode::getTemplateRootWithParts() const {
    // A root without children counts as none here. Otherwise setState would start a state where
    // nothing can play it, instead of reporting it completed.
    return m_templateRoot != nullptr && m_templateRoot->getChildCount() != 0 ? m_templateRoot : nullptr;
}

void CControlNode::applyTemplate() {
    CSceneManager* manager = getSceneManager();
    CTemplateCollectionNode* collection = manager != nullptr ? manager->getTemplateCollection() : nullptr;
    if (collection == nullptr) {
        return;
    }
    // Held across the copies and the nested applications, which reach handlers.
    CNodeHold hold(this);
    CNodeHold holdCollection(collection);
    if (m_templateRoot == nullptr) {
        createTemplateRoot();
    }
    // The local pointer and the hold keep this root usable to the end, even if a handler replaces
    // or clears m_templateRoot during the copies.
    CNodeHold holdRoot(m_templateRoot);
    CControlNode* root = m_templateRoot;
    // A control among the parts of its own template (the collection in the tree) is met again
    // inside every copy it makes.
    const CBaseNode* design = m_templateName.empty() ? nullptr : collection->findTemplate(m_templateName);
    // Catches two kinds of recursion: this control sitting inside the template's design, and a
    // template met again while it is being applied. If A holds a control using B, and B holds one
    // using A, the list is A, B when A comes up again at index 0, and the nesting stops there.
    if ((design != nullptr && design->isAncestorOf(this)) ||
        (!m_templateName.empty() && s_templatesApplying.indexOf(m_templateName.getId()) >= 0)) {
        logTemplateIncludesItself(m_templateName);
        collection->applyTemplateTo(core::CName(), root);
    } else {
        // An empty name is pushed as well, but the check above ignores empty names, so nested
        // controls without a template are not mistaken for recursion.
        s_templatesApplying.push_back(m_templateName.getId());
        collection->applyTemplateTo(m_templateName, root);
        root->updateWorldTransform();
        root->updateWorldColor();
        // Makes controls among the new parts apply their own templates through
        // OnEventSceneTemplatesChanged. This must happen while the name is still on the list, as
        // the nested calls check against it.
        sendEvent<CEventSceneTemplatesChanged>(
            [root](CEvent* event) { return root->passToChildren(EVENT_PHASE_HANDLER_THEN_CHILDREN, event); },
            collection);
        // Nested applications have removed their own entries by now, so the last entry is the one
        // pushed above.
        s_templatesApplying.erase(s_templatesApplying.size() - 1);
    }
    // The parts are new and have not been told of any state, so the state that fits the present
    // conditions is shown again.
    updateEnabledState();
}

bool CControlNode::OnEventSceneManagerAttach(CEventSceneManagerAttach*) {
    applyTemplate();
    return false;
}

bool CControlNode::OnEventSceneTemplatesChanged(CEventSceneTemplatesChanged*) {
    applyTemplate();
    return false;
}

void CControlNode::setUnlistedSceneManager(CSceneManager* sceneManager, CSceneNode* owningScene) {
    if (m_templateRoot != nullptr) {
        m_templateRoot->setSceneManager(sceneManager, owningScene);
    }
}

bool CControlNode::hasRenderChildren() const {
    return m_templateRoot != nullptr || CBaseNode::hasRenderChildren();
}

void CControlNode::collectChildRenderEntries(CRenderList& list) {
    // The template's parts are collected ahead of the listed children, so they come earlier in the
    // render list.
    if (m_templateRoot != nullptr) {
        m_templateRoot->collectRenderEntries(list);
    }
    CBaseNode::collectChildRenderEntries(list);
}

void CControlNode::updateWorldTransform() {
    // The control's own transform is brought up to date first, because the root takes its parent's
    // transform as its base.
    CBaseNode::updateWorldTransform();
    if (m_templateRoot != nullptr) {
        m_templateRoot->updateWorldTransform();
    }
}

void CControlNode::updateWorldColor() {
    CBaseNode::updateWorldColor();
    if (m_templateRoot != nullptr) {
        m_templateRoot->updateWorldColor();
    }
}

bool CControlNode::hitTest(const core::CVector3d& point) {
    // The control has no area of its own: its shape is that of its template parts, and without a
    // template root this test fails everywhere.
    return isVisible() && getCanBeHit() && m_templateRoot != nullptr &&
           m_templateRoot->findNodeAtPoint(point) != nullptr;
}

// States.

void CControlNode::setState(core::CName state, StateFallbackFunction fallback) {
    // With nothing to play the state on, it is reported completed at once, from inside this call.
    // Otherwise a click on a control without children or parts would wait for the end of its Press
    // state for ever.
    CControlNode* root = getTemplateRootWithParts();
    if (getChildCount() == 0 && root == nullptr) {
        reportStateCompleted(state, true);
        return;
    }
    startStateOnChildren(state, fallback, root);
}

void CControlNode::stopChildStateAnimators(int32_t mode) {
    if (CControlNode* root = getTemplateRootWithParts()) {
        root->stopCurrentStateAnimator(mode);
    }
    CBaseNode::stopChildStateAnimators(mode);
}

bool CControlNode::OnEventSceneAnimatorStarted(CEventSceneAnimatorStarted*) {
    return true;
}

bool CControlNode::OnEventSceneStateFinished(CEventSceneStateFinished* event) {
    // The root's finished state is this control's inner matter: it is turned into a notification
    // for the control's own handlers and consumed, so parents do not take it for a state of one of
    // their children.
    if (m_templateRoot != nullptr && event->getNode() == m_templateRoot) {
        sendEvent<CEventSceneNotifyStateFinished>([this](CEvent* report) { return handleEvent(report); },
                                                  m_templateRoot, event->getState());
        return true;
    }
    // Of the other states, only the end of Press during a pending click matters. That is when the
    // press takes effect, not when the button is clicked.
    if (event->getState() != getPressStateId() || !m_pressPending) {
        return false;
    }
    CNodeHold hold(this);
    // Cleared before any handler runs, so that a press handler can start another click; click
    // refuses while this is set.
    m_pressPending = false;
    updateStateAfterPress();
    sendEvent<CEventScenePress>(
        [this](CEvent* press) {
            return handleEvent(press) || passToParent(EVENT_PHASE_HANDLER_THEN_PARENT, press);
        },
        this);
    return true;
}

void CControlNode::updateFocusState() {
    // While a press is under way, an enabled control shows no focus state, which would cut the
    // press short. updateStateAfterPress catches up later. Being disabled overrides this and shows
    // at once.
    const bool busy = m_pressPending || m_pressedDown;
    if (m_focused) {
        if (!m_enabled) {
            showState(getFocusDisableStateId());
        } else if (!busy) {
            showState(m_hovered ? getFocusHoverStateId() : getFocusStateId());
        }
    } else if (!m_enabled) {
        showState(getNormalDisableStateId());
    } else if (!busy) {
        // Without focus or hover the control shows KillFocus, which can play a transition and
        // falls back to Normal where it is not defined.
        showState(m_hovered ? getNormalHoverStateId() : getKillFocusStateId());
    }
}

void CControlNode::updateHoverState() {
    if (!m_enabled || m_pressPending) {
        return;
    }
    if (m_hovered) {
        // The pressed condition outranks focus: a held button shows Pressed with the pointer over
        // the control and KillPressed once it leaves, whether or not the control has focus.
        showState(m_pressedDown ? getPressedStateId()
                  : m_focused   ? getFocusHoverStateId()
                                : getNormalHoverStateId());
    } else {
        showState(m_pressedDown ? getKillPressedStateId()
                  : m_focused   ? getFocusKillHoverStateId()
                                : getNormalKillHoverStateId());
    }
}

void CControlNode::updatePressedState() {
    // Acts only on the button going down. A release shows nothing here, and during a pending press
    // the Press state is left to finish.
    if (m_pressedDown && !m_pressPending) {
        showState(getPressedStateId());
    }
}

void CControlNode::updateStateAfterPress() {
    if (m_pressedDown) {
        showState(getPressedStateId());
    } else if (m_hovered) {
        showState(m_focused ? getFocusHoverStateId() : getNormalHoverStateId());
    } else {
        showState(m_focused ? getFocusKillHoverStateId() : getNormalKillHoverStateId());
    }
}

void CControlNode::updateEnabledState() {
    updateFocusState();
}

void CControlNode::playPressState() {
    showState(getPressStateId());
}

// Conditions.

void CControlNode::setEnabled(bool enabled) {
    m_enabled = enabled;
    updateEnabledState();
}

void CControlNode::setHoverTrack(bool hoverTrack) {
    m_hoverTrack = hoverTrack;
}

void CControlNode::setHovered(bool hovered) {
    // Stops repeats, since mouse moves call this again and again. It also ends the loop when a
    // parent's answer to the event below comes back to this control.
    if (m_hovered == hovered) {
        return;
    }
    CNodeHold hold(this);
    m_hovered = hovered;
    if (hovered) {
        // Each parent that becomes hovered sends an event naming itself. With C inside B inside A,
        // C's event makes B hovered, B's own event makes A hovered, and then A and B each clear
        // their other children.
        sendEvent<CEventSceneHoverSet>(
            [this](CEvent* event) { return passToParent(EVENT_PHASE_HANDLER_THEN_PARENT, event); }, nullptr,
            this);
        postNotification<CEventSceneNotifyHoverSet>(this, nullptr, this);
        if (m_focusOnHover) {
            setFocus(true);
        }
    } else {
        postNotification<CEventSceneNotifyHoverKill>(this, this, nullptr);
    }
    updateHoverState();
}

void CControlNode::setFocus(bool focus) {
    // wantFocus blocks gaining focus but not losing it, so a control whose flag was switched off
    // while focused can still give focus up.
    if (m_focused == focus || (focus && !m_wantFocus)) {
        return;
    }
    CNodeHold hold(this);
    // Set before the events go out: a child focused below reports back to this control, and the
    // check above then ends the call instead of starting over.
    m_focused = focus;
    if (focus) {
        setEventCategoryMask(getEventCategoryMask() | EVENT_CATEGORY_KEYBOARD);
        sendEvent<CEventSceneFocusSet>(
            [this](CEvent* event) { return passToParent(EVENT_PHASE_HANDLER_THEN_PARENT, event); }, nullptr,
            this);
        postNotification<CEventSceneNotifyFocusSet>(this, nullptr, this);
        // A listed child that already has focus is kept. Otherwise focus moves on to a default
        // child, and through that child's own setFocus possibly deeper still.
        if (!isDirectChild(getFocusedChild())) {
            focusDefaultChild();
        }
    } else {
        setEventCategoryMask(getEventCategoryMask() & ~static_cast<uint32_t>(EVENT_CATEGORY_KEYBOARD));
        postNotification<CEventSceneNotifyFocusKill>(this, this, nullptr);
    }
    updateFocusState();
}

void CControlNode::focusDefaultChild() {
    CNodeHold hold(this);
    // Both nodes are null, which OnEventSceneFocusSet reads as a request to take focus itself. The
    // named default is asked first; if it is missing or declines, the children are offered the
    // event.
    sendEvent<CEventSceneFocusSet>(
        [this](CEvent* event) {
            CBaseNode* named =
                m_defaultFocusObject.empty() ? nullptr : findChildByName(m_defaultFocusObject, 1);
            return (named != nullptr && named->handleEvent(event)) ||
                   passToChildren(EVENT_PHASE_HANDLER_ONLY, event);
        },
        nullptr, nullptr);
}

void CControlNode::setPressedDown(bool pressedDown) {
    if (m_pressedDown == pressedDown) {
        return;
    }
    m_pressedDown = pressedDown;
    if (pressedDown) {
        postNotification<CEventSceneNotifyPressedSet>(this, nullptr, this);
    } else {
        postNotification<CEventSceneNotifyPressedKill>(this, this, nullptr);
    }
    updatePressedState();
}

bool CControlNode::click() {
    // One press at a time: a click during the Press state is refused, and the caller is told so by
    // false.
    if (m_pressPending) {
        return false;
    }
    CNodeHold hold(this);
    // Must be set before playPressState, which can report the state completed before it returns;
    // OnEventSceneStateFinished would ignore that report without the flag.
    m_pressPending = true;
    // Cleared directly and not through setPressedDown, so a click posts no PressedKill
    // notification.
    m_pressedDown = false;
    postNotification<CEventSceneNotifyClick>(this, this);
    playPressState();
    return true;
}

// Handlers.

bool CControlNode::OnEventSceneHoverSet(CEventSceneHoverSet* event) {
    CBaseNode* hovered = event->getNewNode();
    if (hovered == this) {
        setHovered(true);
    } else if (isAncestorOf(hovered)) {
        CNodeHold hold(this);
        setHovered(true);
        // The other children lose hover while the one named keeps it. This runs even if this
        // control was hovered already, as when the pointer moves from one child to another.
        sendKillToChildren<CEventSceneHoverKill>(this, hovered);
    }
    return true;
}

bool CControlNode::OnEventSceneHoverKill(CEventSceneHoverKill* event) {
    // False is returned either way, so the kill is not consumed here and goes on to the siblings
    // that it may also concern.
    if (isKillFor(event, this)) {
        setHovered(false);
    }
    return false;
}

bool CControlNode::OnEventSceneFocusSet(CEventSceneFocusSet* event) {
    CBaseNode* focused = event->getNewNode();
    if (focused == this || focused == nullptr) {
        setFocus(true);
    } else if (isAncestorOf(focused)) {
        CNodeHold hold(this);
        // Stored before setFocus, which looks at the focused child: it finds this one and does not
        // hand focus to the default child instead.
        assignReference(m_focusedChild, focused);
        setFocus(true);
        sendKillToChildren<CEventSceneFocusKill>(this, focused);
    }
    return true;
}

bool CControlNode::OnEventSceneFocusKill(CEventSceneFocusKill* event) {
    if (isKillFor(event, this)) {
        setFocus(false);
    }
    return false;
}

bool CControlNode::OnEventScenePressedSet(CEventScenePressedSet*) {
    return false;
}

bool CControlNode::OnEventScenePressedKill(CEventScenePressedKill*) {
    return false;
}

bool CControlNode::OnEventScenePress(CEventScenePress*) {
    // The press is consumed here, so parents do not get it as their own press; they can still
    // learn of it through the posted notification.
    postNotification<CEventSceneNotifyPress>(this, this);
    return true;
}

bool CControlNode::OnEventMouseMove(CEventMouseMove* event) {
    if (!m_hoverTrack) {
        return false;
    }
    const bool hit = isHitBy(event);
    // A move outside also counts, as it ends the hover; there is no separate leave event here.
    setHovered(hit);
    return hit;
}

bool CControlNode::OnEventMouseLeftDown(CEventMouseLeftButtonDown* event) {
    if (!m_enabled || !isHitBy(event)) {
        return false;
    }
    if (m_pressMode == 2) {
        // The press starts on the button's release.
        return true;
    }
    CNodeHold hold(this);
    // While a press is pending, the button going down again does not set the pressed condition,
    // though focus is still taken.
    if (!m_pressPending) {
        setPressedDown(true);
    }
    setFocus(true);
    if (m_pressMode == 1 || m_pressMode == 3) {
        click();
    }
    return true;
}

bool CControlNode::OnEventMouseLeftUp(CEventMouseLeftButtonUp* event) {
    if (!m_enabled || !isHitBy(event)) {
        // A release outside cancels the press without a state of its own.
        if (m_pressMode != 1) {
            setPressedDown(false);
        }
        return false;
    }
    // Needs an earlier button down on this control, so dragging in from elsewhere and letting go
    // does not click. Modes 2 and 3 go on below without that condition.
    if (m_pressMode == 0) {
        if (m_pressedDown) {
            click();
        }
        return false;
    }
    if (m_pressMode == 1) {
        return false;
    }
    CNodeHold hold(this);
    setPressedDown(true);
    setFocus(true);
    click();
    return true;
}

bool CControlNode::OnEventKeyDown(CEventKeyDown* event) {
    // Points to the getter for the arrow key's direction, to be called on the focused child. Other
    // keys are left unconsumed.
    core::CName (CControlNode::*navName)() const = nullptr;
    switch (event->getKeyCode()) {
    case 37:
        navName = &CControlNode::getNavLeftObjectName;
        break;
    case 38:
        navName = &CControlNode::getNavUpObjectName;
        break;
    case 39:
        navName = &CControlNode::getNavRightObjectName;
        break;
    case 40:
        navName = &CControlNode::getNavDownObjectName;
        break;
    default:
        return false;
    }
    // The control acts as the container: the neighbour's name comes from its focused child, but is
    // looked up below this control. If A has focus and names B as its right neighbour, key 39
    // moves focus to B.
    const CControlNode* from = castTo<CControlNode>(getFocusedChild());
    if (from == nullptr) {
        return false;
    }
    const core::CName name = (from->*navName)();
    CControlNode* to = name.empty() ? nullptr : castTo<CControlNode>(findChildByName(name, 1));
    if (to == nullptr || !to->isWantFocus()) {
        return false;
    }
    // The new control reports to its parents, and OnEventSceneFocusSet there records it as the
    // focused child and takes focus from the previous one, so neither is done here.
    to->setFocus(true);
    return true;
}

bool CControlNode::OnEventKeyUp(CEventKeyUp*) {
    return false;
}

} // namespace scene
} // namespace tov
