#include "engine/scene/ControlNode.h"

#include "engine/core/Properties.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneEvents.h"

namespace tov {
namespace scene {

namespace {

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
    if (properties->hasProperty(key)) {
        name = getPropertyName(properties->get(key));
    }
}

void writeName(CProperties* properties, const char* key, core::CName name) {
    if (!name.empty()) {
        properties->setString(key, name.getString());
    }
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
    setEventCategoryMask(getEventCategoryMask() | EVENT_CATEGORY_MOUSE | EVENT_CATEGORY_SCENE);
}

const PropertyList& CControlNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CControlNode::getStaticPropertyList() {
    static PropertyList s_list;
    static const bool s_built = buildControlNodeList(s_list, &setHoverTrackProperty);
    (void)s_built;
    return s_list;
}

void CControlNode::setHoverTrackProperty(IObjectWithProperties* object, const CPropertyDataPtr& value) {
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
    CBaseNode::copyFrom(source, sceneManager);
    const CControlNode* control = castTo<const CControlNode>(source);
    if (control == nullptr || control == this) {
        return;
    }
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
    if (properties->hasProperty("TemplateName")) {
        setTemplateName(getPropertyName(properties->get("TemplateName")));
    }
}

bool CControlNode::passToChildren(int32_t phase, CEvent* event) {
    if ((!m_enabled || !isVisible()) && event->isKindOf(CEventInput::getStaticTypeId())) {
        return false;
    }
    return CBaseNode::passToChildren(phase, event);
}

void CControlNode::setFocus(bool focus) {
    if (focus == m_focused || (focus && !m_wantFocus)) {
        return;
    }
    m_focused = focus;
    const uint32_t mask = getEventCategoryMask();
    setEventCategoryMask(focus ? mask | EVENT_CATEGORY_KEYBOARD : mask & ~uint32_t(EVENT_CATEGORY_KEYBOARD));
}

void CControlNode::setEnabled(bool enabled) {
    m_enabled = enabled;
    updateEnabledState();
}

void CControlNode::applyTemplate() {}

void CControlNode::updateEnabledState() {}

void CControlNode::setTemplateName(core::CName name) {
    m_templateName = name;
    applyTemplate();
}

void CControlNode::setPressMode(int32_t mode) {
    if (static_cast<uint32_t>(mode) <= 3u) {
        m_pressMode = mode;
    }
}

bool CControlNode::OnEventSceneHoverSet(CEventSceneHoverSet*) {
    return false;
}

bool CControlNode::OnEventSceneHoverKill(CEventSceneHoverKill*) {
    return false;
}

bool CControlNode::OnEventSceneFocusSet(CEventSceneFocusSet*) {
    return false;
}

bool CControlNode::OnEventSceneFocusKill(CEventSceneFocusKill*) {
    return false;
}

bool CControlNode::OnEventScenePressedSet(CEventScenePressedSet*) {
    return false;
}

bool CControlNode::OnEventScenePressedKill(CEventScenePressedKill*) {
    return false;
}

bool CControlNode::OnEventScenePress(CEventScenePress*) {
    return false;
}

bool CControlNode::OnEventMouseMove(CEventMouseMove*) {
    return false;
}

bool CControlNode::OnEventMouseLeftDown(CEventMouseLeftButtonDown*) {
    return false;
}

bool CControlNode::OnEventMouseLeftUp(CEventMouseLeftButtonUp*) {
    return false;
}

bool CControlNode::OnEventKeyDown(CEventKeyDown*) {
    return false;
}

bool CControlNode::OnEventKeyUp(CEventKeyUp*) {
    return false;
}

} // namespace scene
} // namespace tov
