/*
 * Puts events into the scene manager's queue, directly with queueEvent or through a node's
 * postEvent and postEventToParent, and shows that no listener hears of them until run is called.
 * Log listeners attached to the nodes write one line for a delivery, such as "node 100", into one
 * shared log, so the order of its lines is the order of delivery. Reference counts and the flags
 * raised by the two noting destructors tell who still holds an event or a receiver. The tests give
 * back their own reference to an event after handing it over, which leaves the queue to keep it
 * alive.
 */
#include "engine/core/ReferenceCounted.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tov::CEvent;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::scene::CBaseNode;
using tov::scene::CSceneManager;
using tov::test::CEventLog;

using Log = std::vector<std::string>;

// A scene event of a given id that notes its end.
class CNotedEvent : public tov::CEventScene {
public:
    // The flag may be null when a test doesn't follow the end of the event; otherwise it must
    // outlive the event, since the destructor writes through it.
    CNotedEvent(int32_t id, bool* ended) : m_id(id), m_ended(ended) {}
    int32_t getTypeId() const override { return m_id; }

protected:
    ~CNotedEvent() override {
        if (m_ended != nullptr) {
            *m_ended = true;
        }
    }

private:
    int32_t m_id;
    bool* m_ended;
};

// A node that notes its end.
class CNotedNode : public CBaseNode {
public:
    CNotedNode(CBaseNode* parent, CSceneManager* manager, bool* ended)
        : CBaseNode(CCreationParams(), parent, manager), m_ended(ended) {}

protected:
    // There is no null check here, unlike in the event above, so a node of this class needs a real
    // flag that outlives it.
    ~CNotedNode() override { *m_ended = true; }

private:
    bool* m_ended;
};

// Gives up the creator's reference once the event is queued, so that the event ends as soon as the
// queue lets it go.
void queue(CSceneManager* manager, tov::IEventHandler* handler, int32_t phase, int32_t id) {
    CEvent* event = new CNotedEvent(id, nullptr);
    manager->queueEvent(handler, phase, event);
    event->release();
}

class EventQueueTest : public ::testing::Test {
protected:
    // The holder takes over the reference that came with new, so the bare pointer returned stays
    // usable for the whole test, whatever happens to the node.
    CEventLog* listen(CBaseNode* node, const char* who) {
        CEventLog* listener = new CEventLog(&log, who);
        m_listeners.push_back(CRefHolder<CEventLog>(listener));
        node->addPreListener(listener);
        return listener;
    }

    CRefHolder<CSceneManager> manager{new CSceneManager(CCreationParams(), nullptr, nullptr)};
    Log log;

private:
    std::vector<CRefHolder<CEventLog>> m_listeners;
};

TEST_F(EventQueueTest, EventsQueuedDuringARunComeRightAfterTheOneBeingDelivered) {
    CRefHolder<CBaseNode> node(new CBaseNode(CCreationParams(), nullptr, manager.get()));
    CEventLog* listener = listen(node.get(), "node");
    // The first event's handler queues X (101), then Y (102).
    listener->onEventId = 100;
    listener->onEvent = [&](CEvent*) {
        queue(manager.get(), node.get(), 0, 101);
        queue(manager.get(), node.get(), 0, 102);
    };
    queue(manager.get(), node.get(), 0, 100);
    queue(manager.get(), node.get(), 0, 200);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager->getQueuedEventCount(), 2u);
    EXPECT_TRUE(manager->run(15));
    // Both new events go in directly behind 100, the one being delivered. 101 is put there first,
    // then 102 takes the same place and pushes it back, so the later one comes out earlier. 200
    // was waiting before the run and still comes last.
    EXPECT_EQ(log, (Log{"node 100", "node 102", "node 101", "node 200"}));
    EXPECT_EQ(manager->getQueuedEventCount(), 0u);
    EXPECT_EQ(node->getReferenceCount(), 1) << "the records let the receiver go";
}

TEST_F(EventQueueTest, PostsArriveAtTheNextRunInTheirPhase) {
    CRefHolder<CBaseNode> grandparent(new CBaseNode(CCreationParams(), nullptr, manager.get()));
    CBaseNode* parent = new CBaseNode(CCreationParams(), grandparent.get(), nullptr);
    // The parent node holds its child from construction on, so the test returns its own reference
    // and goes on with a borrowed pointer.
    parent->release();
    CBaseNode* child = new CBaseNode(CCreationParams(), parent, nullptr);
    child->release();
    listen(grandparent.get(), "grandparent")->consumed.insert(67);
    listen(parent, "parent");
    listen(child, "child");
    // Neither lower node was given a manager; they find it through their parents. Without one
    // their posts would be dropped.
    ASSERT_EQ(child->getSceneManager(), manager.get());

    CEvent* press = new tov::CEventSceneNotifyPress(child);
    // The child is the poster, not a receiver: 67 starts at its parent and climbs to the
    // grandparent, so the child's log shows only the 65 that it posts to itself below.
    child->postEventToParent(tov::EVENT_PHASE_HANDLER_THEN_PARENT, press);
    CEvent* click = new tov::CEventSceneNotifyClick(child);
    child->postEvent(child, tov::EVENT_PHASE_HANDLER_ONLY, click);
    EXPECT_EQ(press->getReferenceCount(), 2) << "the queue holds one";
    press->release();
    click->release();
    EXPECT_TRUE(log.empty()) << "nothing is delivered while posting";
    manager->run(0);
    EXPECT_EQ(log, (Log{"parent 67", "grandparent 67", "child 65"}));
    log.clear();
    manager->run(0);
    EXPECT_TRUE(log.empty()) << "each post is delivered once";
}

// A dropped post must leave no trace. The event's count stays at 1, so the test's own release ends
// it, and the queue stays empty.
TEST_F(EventQueueTest, PostsNoReceiverCanTakeAreDropped) {
    CRefHolder<CBaseNode> parent(new CBaseNode(CCreationParams(), nullptr, manager.get()));
    CBaseNode* child = new CBaseNode(CCreationParams(), parent.get(), nullptr);
    child->release();
    CRefHolder<CBaseNode> outsider(new CBaseNode(CCreationParams(), nullptr, nullptr));
    CRefHolder<CBaseNode> orphan(new CBaseNode(CCreationParams(), nullptr, manager.get()));
    struct Case {
        const char* label;
        CBaseNode* poster;
        tov::IEventHandler* receiver;
        bool toParent;
        uint32_t receiverMask;
    };
    const Case cases[] = {
        {"no scene manager", outsider.get(), parent.get(), false, tov::EVENT_CATEGORY_SCENE},
        {"no receiver", child, nullptr, false, tov::EVENT_CATEGORY_SCENE},
        {"no parent", orphan.get(), nullptr, true, tov::EVENT_CATEGORY_SCENE},
        {"the receiver takes no scene events", child, parent.get(), false, tov::EVENT_CATEGORY_MOUSE},
        {"the parent takes no scene events", child, nullptr, true, tov::EVENT_CATEGORY_MOUSE},
    };
    for (const Case& c : cases) {
        // The cases share this parent, so its mask is set anew for each. With the mouse category
        // alone it refuses the scene event 57.
        parent->setEventCategoryMask(c.receiverMask);
        bool ended = false;
        CEvent* event = new CNotedEvent(57, &ended);
        if (c.toParent) {
            c.poster->postEventToParent(tov::EVENT_PHASE_HANDLER_ONLY, event);
        } else {
            c.poster->postEvent(c.receiver, tov::EVENT_PHASE_HANDLER_ONLY, event);
        }
        EXPECT_EQ(event->getReferenceCount(), 1) << c.label;
        event->release();
        EXPECT_TRUE(ended) << c.label;
        EXPECT_EQ(manager->getQueuedEventCount(), 0u) << c.label;
    }
}

TEST_F(EventQueueTest, AReceiverLetGoMeanwhileStillGetsItsEvent) {
    bool ended = false;
    CRefHolder<CBaseNode> parent(new CBaseNode(CCreationParams(), nullptr, manager.get()));
    CNotedNode* receiver = new CNotedNode(parent.get(), nullptr, &ended);
    receiver->release();
    CBaseNode* child = new CBaseNode(CCreationParams(), receiver, nullptr);
    child->release();
    listen(receiver, "receiver");
    CEvent* event = new tov::CEventSceneNotifyFocusSet(nullptr, child);
    // The receiver is worked out at the time of posting, as the child's parent of that moment, and
    // the queued record takes a reference to it. That reference is all that keeps the node alive
    // after the tree is cleared below.
    child->postEventToParent(tov::EVENT_PHASE_HANDLER_THEN_PARENT, event);
    event->release();
    // The receiver leaves the tree, and nothing else holds it.
    parent->removeAllChildren();
    EXPECT_FALSE(ended);
    manager->run(0);
    EXPECT_EQ(log, (Log{"receiver 61"}));
    EXPECT_TRUE(ended) << "released once its event was delivered";
}

TEST_F(EventQueueTest, ALeavingManagerReleasesItsQueueUndelivered) {
    bool eventEnded = false;
    bool nodeEnded = false;
    CNotedNode* node = new CNotedNode(nullptr, manager.get(), &nodeEnded);
    listen(node, "node");
    CEvent* event = new CNotedEvent(57, &eventEnded);
    node->postEvent(node, tov::EVENT_PHASE_HANDLER_ONLY, event);
    event->release();
    // An event for the manager itself keeps it no longer than its queue.
    queue(manager.get(), manager.get(), 0, 58);
    // The node has no parent, so from here on the queued record is its last holder.
    node->release();
    EXPECT_FALSE(nodeEnded);
    // This must be the last counted reference to the manager. If the record addressed to the
    // manager itself counted as well, the two would hold each other, the manager would never end
    // and neither flag would be raised.
    manager.set(nullptr);
    EXPECT_TRUE(eventEnded);
    EXPECT_TRUE(nodeEnded);
    EXPECT_TRUE(log.empty());
}

} // namespace
