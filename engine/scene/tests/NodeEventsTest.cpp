/*
 * Checks how events travel through scene nodes: from an event's id, through the handler map of the
 * node's class, to a virtual handler, and from a node to its children or its parent. A recording
 * control logs each handler it is called on and gives a preset answer, so tests can compare both
 * the path taken and the result. One table of event factories supplies the events for the map and
 * handler tests and for the input test. Events are made with new and released by the test after
 * dispatch. Each log is declared before the nodes that write to it, so it outlives them.
 */
#include "engine/core/ReferenceCounted.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using tov::CEvent;
using tov::EventHandlerMap;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::scene::CBaseNode;
using tov::scene::CControlNode;
using tov::scene::CSceneNode;

// Collects the keys in iteration order. Comparing the result with a sorted list therefore checks
// the order of the rows as well as their number.
std::vector<int32_t> idsOf(EventHandlerMap& map) {
    std::vector<int32_t> ids;
    for (EventHandlerMap::CIterator row = map.begin(); row != map.end(); ++row) {
        ids.push_back(row.getNode()->getKey());
    }
    return ids;
}

// Gives null for an id without a row. Two maps that both lack an id would compare equal here, so
// the rows themselves have to be checked separately through idsOf.
tov::EventInvoker invokerOf(EventHandlerMap& map, int32_t id) {
    EventHandlerMap::CIterator row = map.find(id);
    return row == map.end() ? nullptr : row.getNode()->getValue();
}

// A control whose every handler records its name (and the node's name) into a shared log and
// answers consume.
class CRecordingControl : public CSceneNode {
public:
    // The parent goes straight to the base constructor, which links the new node into the parent's
    // children. The creator still holds its own reference afterwards and has to release it.
    CRecordingControl(const char* name, std::vector<std::string>* log, CBaseNode* parent)
        : CSceneNode(CCreationParams(), parent, nullptr), m_log(log) {
        setName(CName(name));
    }

    // None of these overrides calls the base class, so a control's usual reactions do not run and
    // the answer depends on consume alone.
    bool OnEventSceneManagerAttach(tov::CEventSceneManagerAttach*) override { return note("ManagerAttach"); }
    bool OnEventSceneTemplatesChanged(tov::CEventSceneTemplatesChanged*) override {
        return note("TemplatesChanged");
    }
    bool OnEventSceneTemplateForward(CEvent*) override { return note("TemplateForward"); }
    bool OnEventType74(CEvent*) override { return note("Type74"); }
    bool OnEventSceneActionFinished(tov::CEventSceneActionFinished*) override {
        return note("ActionFinished");
    }
    bool OnEventSceneAnimatorStarted(tov::CEventSceneAnimatorStarted*) override {
        return note("AnimatorStarted");
    }
    bool OnEventSceneAnimatorFinished(tov::CEventSceneAnimatorFinished*) override {
        return note("AnimatorFinished");
    }
    bool OnEventSceneNotifyStateFinished(tov::CEventSceneNotifyStateFinished*) override {
        return note("NotifyStateFinished");
    }
    bool OnEventSceneStateFinished(tov::CEventSceneStateFinished*) override { return note("StateFinished"); }
    bool OnEventSceneHoverSet(tov::CEventSceneHoverSet*) override { return note("HoverSet"); }
    bool OnEventSceneHoverKill(tov::CEventSceneHoverKill*) override { return note("HoverKill"); }
    bool OnEventSceneFocusSet(tov::CEventSceneFocusSet*) override { return note("FocusSet"); }
    bool OnEventSceneFocusKill(tov::CEventSceneFocusKill*) override { return note("FocusKill"); }
    bool OnEventScenePressedSet(tov::CEventScenePressedSet*) override { return note("PressedSet"); }
    bool OnEventScenePressedKill(tov::CEventScenePressedKill*) override { return note("PressedKill"); }
    bool OnEventScenePress(tov::CEventScenePress*) override { return note("Press"); }
    bool OnEventMouseMove(tov::CEventMouseMove*) override { return note("MouseMove"); }
    bool OnEventMouseLeftDown(tov::CEventMouseLeftButtonDown*) override { return note("MouseLeftDown"); }
    bool OnEventMouseLeftUp(tov::CEventMouseLeftButtonUp*) override { return note("MouseLeftUp"); }
    bool OnEventKeyDown(tov::CEventKeyDown*) override { return note("KeyDown"); }
    bool OnEventKeyUp(tov::CEventKeyUp*) override { return note("KeyUp"); }

    // Read at each call, so a test can set it after construction and before dispatch. False means
    // the event is seen and logged but declined.
    bool consume = false;

private:
    // Logs before answering, so a declined event leaves a line too. A node named "a" that gets a
    // mouse move adds "a MouseMove".
    bool note(const char* handler) {
        m_log->push_back(std::string(getName().getString().c_str()) + " " + handler);
        return consume;
    }

    // Not owned; it must stay valid for as long as events can reach the node.
    std::vector<std::string>* m_log;
};

// One event of each routed id, and one the maps do not route.
struct SEventCase {
    // Must equal what getTypeId returns for the event that make builds; HandlerMapsHoldTheirRows
    // checks this for the whole table.
    int32_t id;
    // The name the recording control logs for this event, or null when no handler is to be
    // reached.
    const char* handler;
    // Builds a new event on each call. The caller owns it and has to release it.
    std::function<CEvent*()> make;
};

// A plain event of a bare id in the scene category.
class CEventBareScene : public tov::CEventScene {
public:
    // The id comes from the constructor and not from the class, so this one type can stand for 44,
    // 74 and 82 in the table.
    explicit CEventBareScene(int32_t id) : m_id(id) {}
    int32_t getTypeId() const override { return m_id; }

protected:
    // Protected, so code outside the class hierarchy can neither delete an event nor put one on
    // the stack; its life ends through release.
    ~CEventBareScene() override = default;

private:
    int32_t m_id;
};

// Built on first use and then shared by the tests. The entries hold factories instead of events,
// so one test cannot leave a used event behind for the next.
const std::vector<SEventCase>& eventCases() {
    static const std::vector<SEventCase> s_cases = {
        {42, "ManagerAttach", [] { return new tov::CEventSceneManagerAttach(nullptr); }},
        {43, "TemplatesChanged", [] { return new tov::CEventSceneTemplatesChanged(nullptr); }},
        {44, "TemplateForward", [] { return new CEventBareScene(44); }},
        {74, "Type74", [] { return new CEventBareScene(74); }},
        {75, "ActionFinished", [] { return new tov::CEventSceneActionFinished(nullptr, 0.0f, false); }},
        {76, "AnimatorStarted", [] { return new tov::CEventSceneAnimatorStarted(nullptr, CName()); }},
        {77, "AnimatorFinished", [] { return new tov::CEventSceneAnimatorFinished(nullptr, CName(), 0); }},
        {80, "NotifyStateFinished", [] { return new tov::CEventSceneNotifyStateFinished(nullptr, CName()); }},
        {84, "StateFinished", [] { return new tov::CEventSceneStateFinished(nullptr, CName()); }},
        {56, "HoverSet", [] { return new tov::CEventSceneHoverSet(nullptr, nullptr); }},
        {58, "HoverKill", [] { return new tov::CEventSceneHoverKill(nullptr, nullptr); }},
        {60, "FocusSet", [] { return new tov::CEventSceneFocusSet(nullptr, nullptr); }},
        {62, "FocusKill", [] { return new tov::CEventSceneFocusKill(nullptr, nullptr); }},
        {52, "PressedSet", [] { return new tov::CEventScenePressedSet(nullptr, nullptr); }},
        {54, "PressedKill", [] { return new tov::CEventScenePressedKill(nullptr, nullptr); }},
        {66, "Press", [] { return new tov::CEventScenePress(nullptr); }},
        {26, "MouseMove", [] { return new tov::CEventMouseMove(1, 2); }},
        {27, "MouseLeftDown", [] { return new tov::CEventMouseLeftButtonDown(1, 2); }},
        {30, "MouseLeftUp", [] { return new tov::CEventMouseLeftButtonUp(1, 2); }},
        {37, "KeyDown", [] { return new tov::CEventKeyDown(u'a', 65, false, false, false); }},
        {38, "KeyUp", [] { return new tov::CEventKeyUp(u'a', 65, false, false, false); }},
        {57, nullptr, [] { return new tov::CEventSceneNotifyHoverSet(nullptr, nullptr); }},
        {28, nullptr, [] { return new tov::CEventMouseRightButtonDown(1, 2); }},
        {82, nullptr, [] { return new CEventBareScene(82); }},
    };
    return s_cases;
}

TEST(NodeEventsTest, HandlerMapsHoldTheirRows) {
    const std::vector<int32_t> baseIds = {42, 43, 44, 74, 75, 76, 77, 80, 84};
    // These are the nine base rows plus twelve of the control's own: the mouse and key ids 26 to
    // 38, and 52 to 66 for pressed, hover, focus and press. Both lists are ascending, because they
    // are compared with the maps in iteration order.
    const std::vector<int32_t> controlIds = {26, 27, 30, 37, 38, 42, 43, 44, 52, 54, 56,
                                             58, 60, 62, 66, 74, 75, 76, 77, 80, 84};
    EXPECT_EQ(idsOf(CBaseNode::getEventHandlerMap()), baseIds);
    EXPECT_EQ(idsOf(CControlNode::getEventHandlerMap()), controlIds);
    // The control's map starts from the base node's invokers; the scene node uses the control's.
    for (int32_t id : baseIds) {
        EXPECT_EQ(invokerOf(CControlNode::getEventHandlerMap(), id),
                  invokerOf(CBaseNode::getEventHandlerMap(), id))
            << id;
    }
    // Compares addresses, not contents: the scene node must hand out the very same map object, so
    // a row added to the control's map is there for both.
    EXPECT_EQ(&CSceneNode::getEventHandlerMap(), &CControlNode::getEventHandlerMap());
    // The event classes carry the ids their rows are keyed by.
    for (const SEventCase& c : eventCases()) {
        CEvent* event = c.make();
        EXPECT_EQ(event->getTypeId(), c.id) << c.id;
        EXPECT_TRUE(event->isKindOf(0)) << c.id;
        event->release();
    }
}

// Sends every event of the table to a fresh node with its own log. Exactly one line may appear for
// a routed id, and none for 57, 28 and 82, although 57 and 28 lie right next to routed ids.
TEST(NodeEventsTest, EachRowReachesItsHandlerByExactId) {
    for (const SEventCase& c : eventCases()) {
        std::vector<std::string> log;
        CRefHolder<CRecordingControl> node(new CRecordingControl("n", &log, nullptr));
        CEvent* event = c.make();
        // With consume set, a false result can only mean that no handler was reached. Left at
        // false, a declined event and an unrouted one would look the same.
        node->consume = true;
        EXPECT_EQ(node->handleEvent(event), c.handler != nullptr) << c.id;
        const std::vector<std::string> expected =
            c.handler != nullptr ? std::vector<std::string>{std::string("n ") + c.handler}
                                 : std::vector<std::string>{};
        EXPECT_EQ(log, expected) << c.id;
        event->release();
    }
}

TEST(NodeEventsTest, TheBaseNodeDeclinesAndAControlTakesOnlyItsOwnEvents) {
    // A control takes the hover and focus sets, the press and an animator's start; the pointer
    // at (1, 2) hits nothing of a control without parts.
    const std::vector<int32_t> taken = {56, 60, 66, 76};
    // These two nodes get the whole table one event after another, so anything an event changes in
    // the control is still in place for the next.
    CRefHolder<CBaseNode> base(new CBaseNode(CCreationParams(), nullptr, nullptr));
    CRefHolder<CSceneNode> scene(new CSceneNode(CCreationParams(), nullptr, nullptr));
    for (const SEventCase& c : eventCases()) {
        CEvent* event = c.make();
        EXPECT_FALSE(base->handleEvent(event)) << c.id;
        // A row in the map does not mean that the event is taken: 26 is routed for a control, yet
        // the answer expected here is false.
        const bool takes = std::find(taken.begin(), taken.end(), c.id) != taken.end();
        EXPECT_EQ(scene->handleEvent(event), takes) << c.id;
        event->release();
    }
}

// The children are added as a, b, c and asked as c, b, a. A child is asked only if its mask shares
// a bit with the event's category, and the first one that consumes ends the walk.
TEST(NodeEventsTest, ChildrenAreOfferedEventsLastToFirst) {
    struct Case {
        const char* label;
        int32_t phase;
        std::vector<bool> consumes;  // per child "a", "b", "c"
        std::vector<uint32_t> masks; // per child
        bool result;
        std::vector<std::string> log;
    };
    const uint32_t scene = tov::EVENT_CATEGORY_SCENE;
    // In "masks skip children" c accepts scene events through one of its two bits but declines, b
    // would consume but has only the mouse bit, and a then consumes, so the result is true and b
    // leaves no line. The phase decides when a1 is asked: after a, before a, or not at all. In the
    // last case a is skipped, and a1 goes with it even though its own mask was never changed.
    const Case cases[] = {
        {"none consumes",
         tov::EVENT_PHASE_HANDLER_ONLY,
         {false, false, false},
         {scene, scene, scene},
         false,
         {"c StateFinished", "b StateFinished", "a StateFinished"}},
        {"the middle consumes",
         tov::EVENT_PHASE_HANDLER_ONLY,
         {false, true, false},
         {scene, scene, scene},
         true,
         {"c StateFinished", "b StateFinished"}},
        {"masks skip children",
         tov::EVENT_PHASE_HANDLER_ONLY,
         {true, true, false},
         {scene, tov::EVENT_CATEGORY_MOUSE, tov::EVENT_CATEGORY_DEVICE | scene},
         true,
         {"c StateFinished", "a StateFinished"}},
        {"phase 1 reaches the grandchild",
         tov::EVENT_PHASE_HANDLER_THEN_CHILDREN,
         {false, false, false},
         {scene, scene, scene},
         false,
         {"c StateFinished", "b StateFinished", "a StateFinished", "a1 StateFinished"}},
        {"phase 2 asks the grandchild first",
         tov::EVENT_PHASE_CHILDREN_THEN_HANDLER,
         {false, false, false},
         {scene, scene, scene},
         false,
         {"c StateFinished", "b StateFinished", "a1 StateFinished", "a StateFinished"}},
        {"a skipped child hides its subtree",
         tov::EVENT_PHASE_HANDLER_THEN_CHILDREN,
         {false, false, false},
         {tov::EVENT_CATEGORY_MOUSE, scene, scene},
         false,
         {"c StateFinished", "b StateFinished"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        CRefHolder<CRecordingControl> parent(new CRecordingControl("parent", &log, nullptr));
        const char* names[] = {"a", "b", "c"};
        CRecordingControl* children[3];
        for (int i = 0; i < 3; ++i) {
            children[i] = new CRecordingControl(names[i], &log, parent.get());
            children[i]->consume = c.consumes[i];
            children[i]->setEventCategoryMask(c.masks[i]);
            // Gives up the creator's reference. The parent's own reference keeps the child alive,
            // so the plain pointer can still be used while the parent exists.
            children[i]->release();
        }
        // Hangs below a with its default mask and consume left false, so it shows how deep the
        // walk goes without ever stopping it.
        CRecordingControl* grandchild = new CRecordingControl("a1", &log, children[0]);
        grandchild->release();
        CEvent* event = new tov::CEventSceneStateFinished(nullptr, CName());
        // The call starts at the children: the parent's own handler is not run, which is why no
        // expected log has a line from "parent".
        EXPECT_EQ(parent->passToChildren(c.phase, event), c.result) << c.label;
        EXPECT_EQ(log, c.log) << c.label;
        event->release();
    }
}

TEST(NodeEventsTest, ParentsAreAskedOnlyWhenTheyAcceptTheCategory) {
    struct Case {
        const char* label;
        bool withParent;
        uint32_t parentMask;
        bool parentConsumes;
        bool result;
        std::vector<std::string> log;
    };
    // Where the result is false although parentConsumes is true, the parent was never asked: once
    // because the child has none, and once because the mask does not match. The empty logs tell
    // these two apart from a parent that was asked and declined.
    const Case cases[] = {
        {"no parent", false, 0, true, false, {}},
        {"the parent takes it", true, tov::EVENT_CATEGORY_SCENE, true, true, {"parent StateFinished"}},
        {"the parent declines", true, tov::EVENT_CATEGORY_SCENE, false, false, {"parent StateFinished"}},
        {"the parent's mask lacks the category", true, tov::EVENT_CATEGORY_MOUSE, true, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        CRefHolder<CRecordingControl> parent(new CRecordingControl("parent", &log, nullptr));
        parent->setEventCategoryMask(c.parentMask);
        parent->consume = c.parentConsumes;
        // The parent object exists in each case, but the child is linked to it only when
        // withParent is set.
        CRefHolder<CRecordingControl> child(
            new CRecordingControl("child", &log, c.withParent ? parent.get() : nullptr));
        CEvent* event = new tov::CEventSceneStateFinished(nullptr, CName());
        // Only the parent is expected in the log; the child's own handler is not part of the
        // upward pass.
        EXPECT_EQ(child->passToParent(tov::EVENT_PHASE_HANDLER_ONLY, event), c.result) << c.label;
        EXPECT_EQ(log, c.log) << c.label;
        event->release();
    }
}

// The block covers mouse and key events only. Scene events such as 84 and 56 still pass through a
// disabled or invisible control, so its children go on receiving state and hover events.
TEST(NodeEventsTest, ADisabledOrHiddenControlWithholdsInputFromItsChildren) {
    struct Case {
        const char* label;
        bool enabled;
        bool visible;
        int32_t eventId;
        bool reachesChild;
    };
    const Case cases[] = {
        {"enabled and visible, mouse", true, true, 26, true},
        {"enabled and visible, key", true, true, 37, true},
        {"disabled, mouse", false, true, 26, false},
        {"disabled, key", false, true, 38, false},
        {"invisible, mouse", true, false, 27, false},
        {"invisible, key", true, false, 37, false},
        {"disabled, scene event", false, true, 84, true},
        {"invisible, scene event", true, false, 56, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        CRefHolder<CRecordingControl> parent(new CRecordingControl("parent", &log, nullptr));
        parent->setEnabled(c.enabled);
        parent->setVisible(c.visible);
        CRecordingControl* child = new CRecordingControl("child", &log, parent.get());
        // Keys reach only focused controls; the child accepts them here.
        child->setEventCategoryMask(child->getEventCategoryMask() | tov::EVENT_CATEGORY_KEYBOARD);
        // With the child consuming, the result of passToChildren says directly whether the event
        // got to it.
        child->consume = true;
        child->release();
        // Only what the event brings counts: the states shown by setEnabled are not.
        log.clear();
        CEvent* event = nullptr;
        // Picks the factory by id. The ids in the table have to stay unique: a second match would
        // overwrite the pointer, and the first event would never be released.
        for (const SEventCase& e : eventCases()) {
            if (e.id == c.eventId) {
                event = e.make();
            }
        }
        // Stops the test if a case names an id that is not in the table, before the null pointer
        // is used.
        ASSERT_NE(event, nullptr) << c.label;
        EXPECT_EQ(parent->passToChildren(tov::EVENT_PHASE_HANDLER_ONLY, event), c.reachesChild) << c.label;
        EXPECT_EQ(log.size(), c.reachesChild ? 1u : 0u) << c.label;
        event->release();
    }
    // A plain base node passes input on whatever its visibility.
    std::vector<std::string> log;
    CRefHolder<CBaseNode> base(new CBaseNode(CCreationParams(), nullptr, nullptr));
    base->setVisible(false);
    CRecordingControl* child = new CRecordingControl("child", &log, base.get());
    child->release();
    CEvent* move = new tov::CEventMouseMove(0, 0);
    // The result is not looked at, because this child keeps consume at false and would give false
    // either way; the log line proves the event arrived.
    base->passToChildren(tov::EVENT_PHASE_HANDLER_ONLY, move);
    move->release();
    EXPECT_EQ(log, std::vector<std::string>{"child MouseMove"});
}

TEST(NodeEventsTest, AChildRemovedDuringItsDispatchIsNotUsedAfterwards) {
    // A child that detaches itself while handling: the walk goes on with the remaining children.
    class CLeavingChild : public CRecordingControl {
    public:
        using CRecordingControl::CRecordingControl;
        bool OnEventSceneStateFinished(tov::CEventSceneStateFinished* event) override {
            // Called while the child is still attached, so that its line is in the log before it
            // leaves.
            CRecordingControl::OnEventSceneStateFinished(event);
            // The creator's reference is already released when the event arrives, so this can drop
            // the last one the test knows of. Nothing of the child may be touched after this line.
            getParent()->removeChild(this);
            // A constant rather than a member, and false so that the walk goes on; true would end
            // it at b and a would never be asked.
            return false;
        }
    };
    std::vector<std::string> log;
    CRefHolder<CRecordingControl> parent(new CRecordingControl("parent", &log, nullptr));
    CRecordingControl* first = new CRecordingControl("a", &log, parent.get());
    first->release();
    // Added after a and therefore asked before it, so the child list shrinks while one child is
    // still waiting for its turn.
    CRecordingControl* leaving = new CLeavingChild("b", &log, parent.get());
    leaving->release();
    CEvent* event = new tov::CEventSceneStateFinished(nullptr, CName());
    EXPECT_FALSE(parent->passToChildren(tov::EVENT_PHASE_HANDLER_ONLY, event));
    event->release();
    // The line from a shows that the walk survived the removal: a is asked exactly once, neither
    // skipped nor repeated.
    EXPECT_EQ(log, (std::vector<std::string>{"b StateFinished", "a StateFinished"}));
    EXPECT_EQ(parent->getChildCount(), 1u);
}

} // namespace
