#pragma once

#include "engine/core/ReferenceCounted.h"
#include "engine/scene/BaseNode.h"

#include <string>
#include <vector>

namespace tov {

namespace core {
class CTaskManager;
} // namespace core

namespace scene {
class CSceneManager;
class CSceneNode;
class CTemplateCollectionNode;
} // namespace scene

namespace test {

class CEventLog;

// A node standing for a visual part of a control: it notes the states asked of it, can hold one
// state that then takes time (its finish is reported to the parent only when the test says so),
// adds one render entry and is hit inside its box. Copies hold the same state; their notes are
// their own.
class CStateProbe : public scene::CBaseNode {
public:
    CStateProbe(const content::CCreationParams& params, scene::CBaseNode* parent,
                scene::CSceneManager* sceneManager);
    // A probe named name under parent, which holds its only reference; borrowed.
    static CStateProbe* create(scene::CBaseNode* parent, const char* name);

    using scene::CBaseNode::clone;
    scene::CBaseNode* clone(scene::CBaseNode* parent, scene::CSceneManager* sceneManager) const override;
    void copyFrom(const scene::CBaseNode* source, scene::CSceneManager* sceneManager) override;
    // Notes the state, then holds it when it is the held one; otherwise the base node's.
    void applyState(core::CName state, scene::StateFallbackFunction fallback, core::CName reported) override;
    void collectRenderEntries(scene::CRenderList& list) override;
    bool hitTest(const core::CVector3d& point) override { return containsPoint(point); }

    // Reports the state being held finished to the parent, as a state that ends; false when none
    // is being held.
    bool finishHeldState();

    // The states asked of the probe, in order, without the fallbacks tried for them.
    std::vector<std::string> shown;
    // Every state tried, the fallbacks included.
    std::vector<std::string> tried;
    // The state that takes time; the empty name for none.
    core::CName held;

protected:
    ~CStateProbe() override = default;

private:
    bool m_holding = false;
    core::CName m_heldReport;
};

// A scene manager holding one scene as a navigation enters it (the scene's subtree belongs to the
// manager and the scene), with a task manager for the scene when asked; under the scene a plain
// node, the panel, logs the deferred events that reach it. Controls under test go under the panel.
class CControlWorld {
public:
    explicit CControlWorld(bool withTaskManager);
    ~CControlWorld();
    CControlWorld(const CControlWorld&) = delete;
    CControlWorld& operator=(const CControlWorld&) = delete;

    // Runs the manager's queue once; the type ids of the events offered to the panel meanwhile,
    // separated by spaces.
    std::string runQueue();

    scene::CSceneManager* manager() const { return m_manager.get(); }
    scene::CSceneNode* scene() const { return m_scene; }
    scene::CBaseNode* panel() const { return m_panel; }
    // The manager's template collection, made and given to the manager on first use; borrowed.
    scene::CTemplateCollectionNode* templates();

private:
    // Declared so that the tree goes first, before the task manager and the panel's log.
    std::vector<std::string> m_log;
    core::CRefHolder<CEventLog> m_panelLog;
    core::CRefHolder<core::CTaskManager> m_tasks;
    core::CRefHolder<scene::CSceneManager> m_manager;
    scene::CSceneNode* m_scene = nullptr;
    scene::CBaseNode* m_panel = nullptr;
};

// A node of class T named name under parent (which holds its only reference; null: the caller
// holds it), at position with bounds. Borrowed.
template <class T>
T* addNode(scene::CBaseNode* parent, const char* name, const core::CVector3d& position = core::CVector3d(),
           const core::CVector3d& bounds = core::CVector3d(100, 100, 0)) {
    T* node = new T(content::CCreationParams(), parent, nullptr);
    node->setName(core::CName(name));
    node->setPosition(position);
    node->setBounds(bounds);
    if (parent != nullptr) {
        node->release();
    }
    return node;
}

// An empty template named name (Bounds 40 x 20) registered in collection, which holds it; its
// parts are added by the caller. Borrowed.
scene::CBaseNode* addTemplate(scene::CTemplateCollectionNode* collection, const char* name);

// Delivers event to node as the scene manager delivers input (children first, phase 2), then
// releases it; whether it was consumed.
bool deliverInput(scene::CBaseNode* node, CEvent* event);

} // namespace test
} // namespace tov
