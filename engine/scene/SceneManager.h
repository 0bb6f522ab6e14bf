#pragma once

#include "engine/core/Task.h"
#include "engine/scene/BaseNode.h"

#include <deque>

namespace tov {
namespace scene {

class CTemplateCollectionNode;

// The root node of one node tree ("SceneManager", type id 23) and a task of the task manager it
// is bound to, which delivers the tree's deferred events. Its kind test holds for 23 and 0 only.
// The scenes it holds, their navigation and the drawing of the tree come with the scene graph.
class CSceneManager : public CBaseNode, public core::ITask {
    TOV_NODE_TYPE(CSceneManager, CBaseNode, 23)

public:
    // Adds the keyboard, mouse and scene categories to the node's mask; the task period is 0, so
    // the manager runs at every update of its task manager. Count 1 for the caller.
    CSceneManager(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    using CBaseNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "SceneManager". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;

    // Makes collection (counted; null for none) the templates of the tree's controls and message
    // boxes. A collection is announced to the manager's children in phase 2 (templates changed,
    // 43), so that every control of the tree applies its template again.
    void setTemplateCollection(CTemplateCollectionNode* collection);
    // The tree's templates, borrowed; null when none.
    CTemplateCollectionNode* getTemplateCollection() const { return m_templateCollection; }

    // Whether the tree's render lists are sorted by (depth, texture) before drawing; off at first.
    void setDepthSorting(bool sorting) { m_depthSorting = sorting; }
    bool isDepthSorting() const { return m_depthSorting; }

    // Queues event for handler's dispatch in phase at the next run, taking a reference to both
    // (none to this manager itself). Queued outside a run, events go in first-queued first order;
    // queued by a handler during a run, right after the event being delivered, the last first.
    void queueEvent(IEventHandler* handler, int32_t phase, CEvent* event);
    // Deferred events waiting for the next run.
    uint32_t getQueuedEventCount() const { return static_cast<uint32_t>(m_eventQueue.size()); }

    // Delivers the queued events, those queued meanwhile included, then releases them and their
    // receivers; stays scheduled (true).
    bool run(uint32_t elapsed) override;

protected:
    // Releases the events still queued, undelivered, and the template collection.
    ~CSceneManager() override;

private:
    struct SQueuedEvent {
        IEventHandler* handler;
        int32_t phase;
        CEvent* event;
    };

    // Releases what a record holds.
    void releaseRecord(const SQueuedEvent& record);

    // Delivered from the front.
    std::deque<SQueuedEvent> m_eventQueue;
    bool m_delivering = false;
    // One reference.
    CTemplateCollectionNode* m_templateCollection = nullptr;
    bool m_depthSorting = false;
};

} // namespace scene
} // namespace tov
