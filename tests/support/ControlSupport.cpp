/*
 * Builds small scene trees for control tests and watches what happens in them. CControlWorld puts
 * a scene under a manager and a panel under the scene, and a pre-listener on the panel fills the
 * log that runQueue clears, lets the manager refill and boils down to type ids. CStateProbe stands
 * in such a tree and notes the states applied to it; when one is its held state, the completion
 * report waits until finishHeldState sends it.
 */
#include "tests/support/ControlSupport.h"

#include "engine/platform/TaskManager.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/support/SceneSupport.h"

namespace tov {
namespace test {

CStateProbe::CStateProbe(const content::CCreationParams& params, scene::CBaseNode* parent,
                         scene::CSceneManager* sceneManager)
    : CBaseNode(params, parent, sceneManager) {}

CStateProbe* CStateProbe::create(scene::CBaseNode* parent, const char* name) {
    CStateProbe* probe = new CStateProbe(content::CCreationParams(), parent, nullptr);
    probe->setName(core::CName(name));
    // The parent's reference keeps the probe alive after this, so parent must not be null.
    probe->release();
    return probe;
}

scene::CBaseNode* CStateProbe::clone(scene::CBaseNode* parent, scene::CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

void CStateProbe::copyFrom(const scene::CBaseNode* source, scene::CSceneManager* sceneManager) {
    CBaseNode::copyFrom(source, sceneManager);
    // A source of another class gives only its base part and leaves held as it was.
    if (const CStateProbe* probe = dynamic_cast<const CStateProbe*>(source)) {
        held = probe->held;
    }
}

void CStateProbe::applyState(core::CName state, scene::StateFallbackFunction fallback, core::CName reported) {
    const std::string name = state.getString().c_str();
    tried.push_back(name);
    // A fallback try carries the state first asked for.
    if (reported.empty()) {
        shown.push_back(name);
    }
    // Returning here keeps the base node from acting on the state. With "normal" held and tried as
    // a fallback for "hover", tried gains "normal", shown gains nothing, and "hover" is what is
    // reported later.
    if (!held.empty() && state == held) {
        m_holding = true;
        m_heldReport = reported.empty() ? state : reported;
        return;
    }
    CBaseNode::applyState(state, fallback, reported);
}

bool CStateProbe::finishHeldState() {
    if (!m_holding) {
        return false;
    }
    // Cleared before the report, so a state held anew during it is not wiped out afterwards.
    m_holding = false;
    reportStateCompleted(m_heldReport, false);
    return true;
}

void CStateProbe::collectRenderEntries(scene::CRenderList& list) {
    if (appendOwnRenderEntry(this, list)) {
        CBaseNode::collectRenderEntries(list);
    }
}

CControlWorld::CControlWorld(bool withTaskManager)
    : m_manager(new scene::CSceneManager(content::CCreationParams(), nullptr, nullptr)) {
    m_scene = new scene::CSceneNode(content::CCreationParams(), m_manager.get(), m_manager.get());
    m_scene->setName(core::CName("scene"));
    m_scene->release();
    if (withTaskManager) {
        m_tasks.set(new core::CTaskManager());
        m_scene->setTaskManager(m_tasks.get());
    }
    m_scene->setSceneManager(m_manager.get(), m_scene);
    m_panel = new scene::CBaseNode(content::CCreationParams(), m_scene, nullptr);
    m_panel->setName(core::CName("panel"));
    m_panel->release();
    m_panelLog.set(new CEventLog(&m_log, "panel"));
    m_panel->addPreListener(m_panelLog.get());
}

CControlWorld::~CControlWorld() {
    // Runs before the members are destroyed, while the manager still keeps the panel alive.
    m_panel->removePreListener(m_panelLog.get());
}

std::string CControlWorld::runQueue() {
    // Events logged before this run must not show up in its result.
    m_log.clear();
    m_manager->run(0);
    std::string ids;
    for (const std::string& line : m_log) {
        // "panel <id> ...": the id alone.
        const size_t start = line.find(' ') + 1;
        // For "panel 12 x", start is 6 and the next space is at 8, which gives "12". Without a
        // second space the rest of the line is taken.
        ids += (ids.empty() ? "" : " ") + line.substr(start, line.find(' ', start) - start);
    }
    m_log.clear();
    return ids;
}

scene::CTemplateCollectionNode* CControlWorld::templates() {
    if (m_manager->getTemplateCollection() == nullptr) {
        scene::CTemplateCollectionNode* collection =
            new scene::CTemplateCollectionNode(content::CCreationParams(), nullptr, nullptr);
        m_manager->setTemplateCollection(collection);
        collection->release();
    }
    return m_manager->getTemplateCollection();
}

scene::CBaseNode* addTemplate(scene::CTemplateCollectionNode* collection, const char* name) {
    scene::CBaseNode* root =
        addNode<scene::CBaseNode>(collection, name, core::CVector3d(), core::CVector3d(40, 20, 0));
    collection->addTemplate(root);
    return root;
}

bool deliverInput(scene::CBaseNode* node, CEvent* event) {
    const bool consumed = node->dispatch(EVENT_PHASE_CHILDREN_THEN_HANDLER, event);
    // This gives up the caller's reference, so the event is not to be used afterwards unless
    // another one is held.
    event->release();
    return consumed;
}

} // namespace test
} // namespace tov
