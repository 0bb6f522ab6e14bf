#pragma once

#include "engine/core/Array.h"
#include "engine/core/Map.h"
#include "engine/core/Task.h"
#include "engine/scene/BaseNode.h"

#include <deque>

namespace tov {
namespace scene {

class CMessageBoxNode;
class CSceneNode;
class CTemplateCollectionNode;

// The default transition states, interned on first use: "NavTo" and "NavFrom" forward,
// "NavBackTo" and "NavBackFrom" back.
core::CName getNavToName();
core::CName getNavFromName();
core::CName getNavBackToName();
core::CName getNavBackFromName();

// One running half of a scene transition. A transition with both halves running is kept as two
// equal records; each finished half removes one. The scenes are not owned.
struct STransition {
    // The scene left; null when none.
    CSceneNode* from = nullptr;
    // The state played on from; empty when none was set.
    core::CName fromState;
    // The scene entered; null only in the record of no transition.
    CSceneNode* to = nullptr;
    core::CName toState;
    // False for a navigation back.
    bool forward = true;
    // Whether from stays drawn once its half finished.
    bool keepFromVisible = false;
};

// The root node of one node tree ("SceneManager", type id 23) and a task of the task manager it
// is bound to, which delivers the tree's deferred events and then releases the scenes left. Its
// children are scenes, one of which is current and alone receives input; each scene that entered
// runs on a task manager of its own, registered with the device. Scenes enter and leave through
// switchToScene, navigateTo and navigateBack, each a transition: a state played on the scenes
// involved, completed when the scene reports the state finished (event 84). The manager draws the
// tree through one render list. Its kind test holds for 23 and 0 only. Main thread only.
class CSceneManager : public CBaseNode, public core::ITask {
    TOV_NODE_TYPE(CSceneManager, CBaseNode, 23)

public:
    // Adds the keyboard, mouse and scene categories to the node's mask; the task period is 0, so
    // the manager runs at every update of its task manager. Count 1 for the caller.
    CSceneManager(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    using CBaseNode::clone;
    // A new manager with this one's creation parameters, node values and children, copied as the
    // base node copies them, under parent (see the base node's clone for the references); its
    // transitions, task managers and queue are not copied.
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "SceneManager". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // Nothing: a manager's own values are never kept in property sets.
    void serialize(CProperties*) const override {}
    void deserialize(CProperties*) override {}

    // When visible, one entry for the whole tree {this, no texture, its depth}, drawn by render;
    // for a manager inside another tree.
    void collectRenderEntries(CRenderList& list) override;
    // Draws the tree: collects the children's entries (the manager's own Visible is not asked),
    // sorts them by (depth, texture) when depth sorting is on, then flushes and begins the
    // driver's quad batcher, renders each entry's node in list order and ends the batch. Nothing
    // without a driver (not owned).
    void render(video::IDriver* driver) override;

    // Makes collection (counted; null for none) the templates of the tree's controls and message
    // boxes. A collection is announced to the manager's children in phase 2 (templates changed,
    // 43), so that every control of the tree applies its template again.
    void setTemplateCollection(CTemplateCollectionNode* collection);
    // The tree's templates, borrowed; null when none.
    CTemplateCollectionNode* getTemplateCollection() const { return m_templateCollection; }

    // Whether the tree's render lists are sorted by (depth, texture) before drawing; off at first.
    void setDepthSorting(bool sorting) { m_depthSorting = sorting; }
    bool isDepthSorting() const { return m_depthSorting; }

    // Input (kind 3) goes to the current scene alone, children first (phase 2), and only while it
    // is a direct child outside a transition; false otherwise. Other events go to the children
    // first to last in phase; a manager inside another one passes 42 and 43 on to none (false).
    bool passToChildren(int32_t phase, CEvent* event) override;
    // The parent's dispatch when the parent accepts the event; otherwise true, so an event
    // bubbling out of a scene ends here as consumed.
    bool passToParent(int32_t phase, CEvent* event) override;

    // Queues event for handler's dispatch in phase at the next run, taking a reference to both
    // (none to this manager itself). Queued outside a run, events go in first-queued first order;
    // queued by a handler during a run, right after the event being delivered, the last first.
    void queueEvent(IEventHandler* handler, int32_t phase, CEvent* event);
    // Deferred events waiting for the next run.
    uint32_t getQueuedEventCount() const { return static_cast<uint32_t>(m_eventQueue.size()); }

    // Delivers the queued events, those queued meanwhile included, and releases them and their
    // receivers; then detaches and releases the scenes scheduled for release, with their task
    // managers. Stays scheduled (true).
    bool run(uint32_t elapsed) override;

    // The scene that receives input, borrowed; null when none.
    CSceneNode* getCurrentScene() const { return m_currentScene; }
    // Whether a running transition half names scene as the scene left or entered; false for null.
    bool isInTransition(const CSceneNode* scene) const;
    // The halves of transitions still running, in the order they began.
    const core::CArray<STransition>& getTransitions() const { return m_transitions; }
    // The task manager the manager made for scene when it entered, borrowed; null when it has
    // none (never entered, or released).
    core::ITaskManager* getSceneTaskManager(const CBaseNode* scene) const;

    // Replaces all children by scene (not owned; the manager takes a reference): each old child
    // is released at the end of the next run, the scenes among them told 45 and 47 without an
    // exit; scene enters, becomes current and plays toState (empty: "NavTo"). Null only releases.
    // False, with nothing changed, while scene is in a transition.
    bool switchToScene(CSceneNode* scene, core::CName toState = core::CName());
    // Enters to after from (the current scene, or null): to is put right after from under from's
    // parent (after the last child without from), links back to from, becomes current and plays
    // toState (empty: "NavTo") while from plays fromState (empty: "NavFrom"). When from's half
    // finishes it is hidden with its previous-scene chain, their task managers stopped, unless
    // keepFromVisible. A transition still running on from is first finished at once. False, with
    // nothing changed, when to is null, equal to from or in a transition.
    bool navigateTo(CSceneNode* from, CSceneNode* to, core::CName fromState = core::CName(),
                    core::CName toState = core::CName(), bool keepFromVisible = false);
    // Leaves from for to, a scene on from's previous-scene chain: the scenes between them are
    // released at the end of the next run, to is shown and its task manager runs again, to
    // becomes current and plays toState (empty: "NavBackTo") while from plays fromState (empty:
    // "NavBackFrom"); from is released once its half finished. False, with nothing changed, when
    // either is null or in a transition, or to is not on the chain.
    bool navigateBack(CSceneNode* from, CSceneNode* to, core::CName fromState = core::CName(),
                      core::CName toState = core::CName());

    // Opens a message box built from the template named templateName of the collection over
    // owner: the box takes the template's Bounds, the texts (shown once its template applies),
    // owner's depth and the place centred on owner's box; it enters right after owner under
    // owner's parent, links back to owner, becomes current and plays "NavTo" while owner stays
    // drawn. Pressing one of its buttons closes it back to owner, which is told the button's index
    // (48) once the box's exit has finished. The box, held by its parent (borrowed); null, with
    // nothing changed, when owner is null or in a transition, or without such a template.
    CMessageBoxNode* showMessageBox(CSceneNode* owner, core::CName templateName,
                                    const core::CArray<core::CStringW>& buttonTexts,
                                    const core::CStringW& titleText, const core::CStringW& bodyText);

    // A scene reported a state finished: completes the transition half that played it. The
    // entered scene is told 46 at the next run, takes the focus and gets a mouse move at the
    // cursor; the scene left is told 46 (a message box's owner 48 with its result) and is hidden,
    // kept visible or released. Other reports are ignored. False, so the event goes on.
    bool OnEventSceneStateFinished(CEventSceneStateFinished* event) override;

    // Forgets node, a child on its way out of the tree (still alive): its task manager, the links
    // of the other children to it, the transitions naming it, the current scene and its place
    // among the scenes pending release. The base node's removal calls it for every child that
    // leaves the manager, so that nothing points at a scene removed past the pending list.
    void forgetScene(CBaseNode* node);

protected:
    // In this order: frees the render list, releases the queued events undelivered, unregisters
    // and releases the scenes' task managers, detaches and releases the children and forgets the
    // scenes pending release, releases the template collection; the task part then leaves its task manager.
    ~CSceneManager() override;

private:
    struct SQueuedEvent {
        IEventHandler* handler;
        int32_t phase;
        CEvent* event;
    };

    // Releases what a record holds.
    void releaseRecord(const SQueuedEvent& record);

    // Offers event to the children, first to last, that accept its category, each through its
    // dispatch in phase; true at the first that consumes it.
    bool dispatchToChildren(int32_t phase, CEvent* event);
    // Computes a dirty absolute transform and colour again, the tree's below them.
    void refreshAbsoluteValues();
    // Whether node is one of the children; node is only compared, never reached.
    bool isChild(const CBaseNode* node) const;
    // The first record naming scene, -1 when none.
    int32_t findTransition(const CSceneNode* scene) const;
    // Removes the transition records naming scene.
    void dropTransitions(const CBaseNode* scene);
    // The steps every entering scene takes: its task manager, its place in the tree after
    // sibling under parent (appended with a null sibling), focus off, this manager and the scene
    // itself as scene manager and owning scene down its tree, then 42.
    void enterScene(CSceneNode* scene, CBaseNode* parent, CBaseNode* sibling);
    // Gives scene a task manager of the device's, registered as a receiver at priority 1000 (one
    // of its own, registered nowhere, when there is no device). A scene entering again keeps its
    // own, which runs again, and is shown again.
    void createSceneTaskManager(CSceneNode* scene);
    // Unregisters and releases scene's task manager (scene is only compared, never reached).
    void releaseSceneTaskManager(const CBaseNode* scene);
    // Hides scene and its previous-scene chain and stops their task managers; shown, the scene
    // just entered, stays as it is when a cycle of links puts it on the chain.
    void hideSceneChain(CSceneNode* scene, const CSceneNode* shown);
    // Schedules node for release at the end of the next run.
    void scheduleRelease(CBaseNode* node) { m_pendingRelease.push_back(node); }
    // Detaches and releases the scenes scheduled for release.
    void releasePendingScenes();
    // The queued follow-ups of a finished entering half.
    void completeEntry(const STransition& transition);
    // The follow-ups of a finished leaving half.
    void completeExit(const STransition& transition);

    // Scene to its task manager, one reference each. Mutable: the map's search is not const.
    mutable core::CMap<const CBaseNode*, core::ITaskManager*> m_sceneTaskManagers;
    // Not owned.
    CSceneNode* m_currentScene = nullptr;
    core::CArray<STransition> m_transitions;
    // Reused every frame; empty between frames.
    CRenderList m_renderList;
    // No references: each was a child when scheduled.
    core::CArray<CBaseNode*> m_pendingRelease;
    // Delivered from the front.
    std::deque<SQueuedEvent> m_eventQueue;
    bool m_delivering = false;
    // One reference.
    CTemplateCollectionNode* m_templateCollection = nullptr;
    bool m_depthSorting = false;
};

} // namespace scene
} // namespace tov
