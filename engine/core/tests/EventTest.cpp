/*
 * Tests how events report their kind, how a handler class routes them to its operations through a
 * map per class, and how listeners and dispatch phases surround that routing. An event answers to
 * the ids of its whole base chain, but a map row is found by the event's exact id alone. The test
 * handlers append to the shared list g_calls, so the cases compare the order of calls as well as
 * the answer. That list has to be cleared before the calls a case wants to read. Events and
 * handlers are reference counted and kept in CRefHolder.
 */
#include "engine/core/Event.h"
#include "engine/core/EventHandler.h"

#include "tests/support/Joined.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using tov::CEvent;
using tov::core::CRefHolder;
using tov::test::joined;

// Test events on the chains of the real families: a key event (37 -> 4 -> 3 -> 0), scene events of
// the first level (56, 74) and of the second (57 derives from 56; 50 and 51 from 49).
class TestKeyDown : public tov::CEventKey {
    // The macro takes the class, its direct base and its id. The constructor below it is called
    // from outside the class, so the macro has to leave the access public.
    TOV_EVENT_TYPE(TestKeyDown, tov::CEventKey, 37)
    TestKeyDown() : CEventKey(u'k', 75, false, false, false) {}
};

class TestMouseMove : public tov::CEventMouse {
    TOV_EVENT_TYPE(TestMouseMove, tov::CEventMouse, 26)
    TestMouseMove() : CEventMouse(1, 2) {}
};

class TestHoverSet : public tov::CEventScene {
    TOV_EVENT_TYPE(TestHoverSet, tov::CEventScene, 56)
    TestHoverSet() = default;
};

class TestHoverSetChild : public TestHoverSet {
    // Naming TestHoverSet as the base puts 56 into the chain, so this event is of kinds 57, 56, 8
    // and 0.
    TOV_EVENT_TYPE(TestHoverSetChild, TestHoverSet, 57)
    TestHoverSetChild() = default;
};

class TestType74 : public tov::CEventScene {
    // The control's map reaches this event by the bare number 74 and not by its class, so the two
    // numbers must stay equal.
    TOV_EVENT_TYPE(TestType74, tov::CEventScene, 74)
    TestType74() = default;
};

class TestScene49 : public tov::CEventScene {
    TOV_EVENT_TYPE(TestScene49, tov::CEventScene, 49)
    TestScene49() = default;
};

class TestScene51 : public TestScene49 {
    TOV_EVENT_TYPE(TestScene51, TestScene49, 51)
    TestScene51() = default;
};

class TestSoundEvent : public tov::CEventSound {
    TOV_EVENT_TYPE(TestSoundEvent, tov::CEventSound, 88)
    TestSoundEvent() = default;
};

// Shared by all handlers and listeners below and never emptied on its own; a case that forgets to
// clear it sees the calls of the one before.
std::vector<std::string> g_calls;

// A control-shaped handler: rows for 56 (the operation takes the scene base), 37 (takes the key
// family base) and the bare id 74. Each operation logs and answers with the handler's result.
class TestControl : public tov::IEventHandler {
    // Declares the class's own map; the rows follow outside the class. As with the event macro,
    // the members after it must come out public.
    TOV_DECLARE_EVENT_HANDLER_MAP()
    explicit TestControl(bool result = false) : m_result(result) {}

    virtual bool onHoverSet(tov::CEventScene*) { return log("control.hover"); }
    // Logging the key code shows that the operation received the real event through its family
    // base: TestKeyDown carries 75, so the entry reads "control.key 75".
    virtual bool onKeyDown(tov::CEventKey* event) {
        return log("control.key " + std::to_string(event->getKeyCode()));
    }
    virtual bool onType74(CEvent*) { return log("control.74"); }

protected:
    // Returning m_result lets an operation log and answer in one expression, so the handler's
    // constructor argument decides whether a row consumes the event.
    bool log(const std::string& call) {
        g_calls.push_back(call);
        return m_result;
    }

private:
    bool m_result;
};

// The begin line names the class and the base whose rows it inherits. A row takes its id from the
// event class, while the operation may accept that class or a base of it. The id form has no class
// to go by, and its operation takes a plain CEvent.
TOV_BEGIN_EVENT_HANDLER_MAP(TestControl, tov::IEventHandler)
TOV_EVENT_HANDLER(TestHoverSet, onHoverSet)
TOV_EVENT_HANDLER(TestKeyDown, onKeyDown)
TOV_EVENT_HANDLER_ID(74, onType74)
TOV_END_EVENT_HANDLER_MAP()

// Replaces the base's row for 56 with its own and adds one for 57.
class TestDerivedControl : public TestControl {
    TOV_DECLARE_EVENT_HANDLER_MAP()
    explicit TestDerivedControl(bool result = false) : TestControl(result) {}
    // Takes TestHoverSet itself where the base's operation takes the scene base; the row for 56 is
    // replaced as a whole, so the two signatures need not match.
    bool onDerivedHover(TestHoverSet*) { return log("derived.hover"); }
    bool onHoverChild(TestHoverSetChild*) { return log("derived.child"); }
};

// Two rows are listed here; those for 37 and 74 come from TestControl's map.
TOV_BEGIN_EVENT_HANDLER_MAP(TestDerivedControl, TestControl)
TOV_EVENT_HANDLER(TestHoverSet, onDerivedHover)
TOV_EVENT_HANDLER(TestHoverSetChild, onHoverChild)
TOV_END_EVENT_HANDLER_MAP()

// Has no map of its own: only overrides the key operation.
class TestOverridingControl : public TestControl {
public:
    explicit TestOverridingControl(bool result = false) : TestControl(result) {}
    // Reached through the row in TestControl's map, because that row makes a virtual call. An
    // override therefore needs no row of its own.
    bool onKeyDown(tov::CEventKey*) override { return log("override.key"); }
};

// A listener: logs its name, runs an optional action, answers with its result.
class TestListener : public tov::IEventHandler {
public:
    TestListener(std::string name, bool result) : m_name(std::move(name)), m_result(result) {}
    // Replaces handleEvent entirely, so a listener consults no map. The name is logged before the
    // action runs, which keeps g_calls in the order the listeners were asked.
    bool handleEvent(CEvent*) override {
        g_calls.push_back(m_name);
        // Calling an empty std::function throws, so listeners without an action skip it.
        if (action) {
            action();
        }
        return m_result;
    }
    std::function<void()> action;

private:
    std::string m_name;
    bool m_result;
};

template <class T> CRefHolder<T> make(T* object) {
    return CRefHolder<T>(object);
}

} // namespace

TEST(Event, KindsAndCategoriesFollowTheFamilyChains) {
    struct Case {
        const char* name;
        // A function and not an object, so that each case creates its own event when its turn
        // comes.
        std::function<CEvent*()> create;
        int32_t typeId;
        std::set<int32_t> kinds;
        uint32_t category;
    };
    // The plain event takes its category from the constructor, hence 16 with id 0. The others get
    // theirs from the family: 4 for the key event, 8 for the mouse, 32 for scene events and 64 for
    // sound. Each kinds set is the full chain down to 0.
    const Case cases[] = {
        {"plain event", [] { return new CEvent(16); }, 0, {0}, 16},
        {"key down", [] { return new TestKeyDown; }, 37, {37, 4, 3, 0}, 4},
        {"mouse move", [] { return new TestMouseMove; }, 26, {26, 5, 3, 0}, 8},
        {"hover set", [] { return new TestHoverSet; }, 56, {56, 8, 0}, 32},
        {"second level 57", [] { return new TestHoverSetChild; }, 57, {57, 56, 8, 0}, 32},
        {"second level 51", [] { return new TestScene51; }, 51, {51, 49, 8, 0}, 32},
        {"sound", [] { return new TestSoundEvent; }, 88, {88, 9, 0}, 64},
    };
    for (const Case& c : cases) {
        CRefHolder<CEvent> event(c.create());
        EXPECT_EQ(event->getTypeId(), c.typeId) << c.name;
        EXPECT_EQ(event->getCategory(), c.category) << c.name;
        EXPECT_EQ(event->getReferenceCount(), 1) << c.name;
        // The range goes beyond the ids in use on both sides, so negative and unknown ids have to
        // be refused too.
        for (int32_t id = -2; id <= 100; ++id) {
            EXPECT_EQ(event->isKindOf(id), c.kinds.count(id) == 1) << c.name << ", kind " << id;
        }
        // The expected name is this literal text for every class, so it cannot be used to tell
        // events apart.
        EXPECT_EQ(std::u16string(event->getClassName()), u"#thisClassName") << c.name;
    }
    EXPECT_EQ(TestHoverSetChild::getStaticTypeId(), 57);
    EXPECT_EQ(tov::CEventScene::getStaticTypeId(), 8);
}

TEST(Event, TypeTestedCastsFollowTheKinds) {
    // Both events are held as plain CEvent, so the casts below have only the run-time type to go
    // by.
    CRefHolder<CEvent> child(new TestHoverSetChild);
    CRefHolder<CEvent> key(new TestKeyDown);
    EXPECT_EQ(tov::castTo<TestHoverSet>(child.get()), child.get());
    EXPECT_NE(tov::castTo<tov::CEventScene>(child.get()), nullptr);
    // A scene event has no input class in its chain, so the cast gives null instead of a wrongly
    // typed pointer.
    EXPECT_EQ(tov::castTo<tov::CEventInput>(child.get()), nullptr);
    tov::CEventKey* asKey = tov::castTo<tov::CEventKey>(key.get());
    // Stops the test here on null, since the next line reads through the pointer.
    ASSERT_NE(asKey, nullptr);
    EXPECT_EQ(asKey->getChar(), u'k');
    EXPECT_EQ(tov::castTo<tov::CEventMouse>(key.get()), nullptr);
}

TEST(EventHandler, ClassMapsRouteByExactId) {
    struct Case {
        const char* name;
        std::function<tov::IEventHandler*()> handler;
        std::function<CEvent*()> event;
        std::string calls;
        bool result;
    };
    // An empty calls string means that no operation ran. The lookup does not climb the event's
    // kinds: 57 finds nothing in TestControl although the map has a row for 56, so a derived event
    // needs a row of its own. Class inheritance works differently, as TestDerivedControl still
    // answers 37 through the row it inherited.
    const Case cases[] = {
        {"row for 56", [] { return new TestControl(true); }, [] { return new TestHoverSet; }, "control.hover",
         true},
        {"a declining row gives false", [] { return new TestControl(false); },
         [] { return new TestHoverSet; }, "control.hover", false},
        {"57 is of kind 56 but has no row", [] { return new TestControl(true); },
         [] { return new TestHoverSetChild; }, "", false},
        {"no row for a plain event", [] { return new TestControl(true); }, [] { return new CEvent(32); }, "",
         false},
        {"row by bare id", [] { return new TestControl(true); }, [] { return new TestType74; }, "control.74",
         true},
        {"row taking the family base", [] { return new TestControl(true); }, [] { return new TestKeyDown; },
         "control.key 75", true},
        {"derived row replaces 56", [] { return new TestDerivedControl(true); },
         [] { return new TestHoverSet; }, "derived.hover", true},
        {"derived row for 57", [] { return new TestDerivedControl(true); },
         [] { return new TestHoverSetChild; }, "derived.child", true},
        {"derived keeps the inherited 37", [] { return new TestDerivedControl(true); },
         [] { return new TestKeyDown; }, "control.key 75", true},
        {"an override alone gets the base row's event", [] { return new TestOverridingControl(true); },
         [] { return new TestKeyDown; }, "override.key", true},
        {"the interface itself handles nothing", [] { return new tov::IEventHandler; },
         [] { return new TestHoverSet; }, "", false},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        CRefHolder<tov::IEventHandler> handler(c.handler());
        CRefHolder<CEvent> event(c.event());
        EXPECT_EQ(handler->handleEvent(event.get()), c.result) << c.name;
        EXPECT_EQ(joined(g_calls), c.calls) << c.name;
    }
}

TEST(EventHandler, DerivedMapLeavesTheBaseMapUnchanged) {
    // Asked for first (as in a fresh process), the derived map builds the base map on its way.
    tov::EventHandlerMap& derived = TestDerivedControl::getEventHandlerMap();
    tov::EventHandlerMap& base = TestControl::getEventHandlerMap();
    ASSERT_NE(&derived, &base);
    EXPECT_EQ(tov::IEventHandler::getEventHandlerMap().size(), 0u);
    EXPECT_EQ(base.size(), 3u);
    // The base's three rows are 56, 37 and 74. Replacing 56 adds none and 57 adds one, which makes
    // four.
    EXPECT_EQ(derived.size(), 4u);
    // A row added by the derived class must not leak into the base, or plain TestControl objects
    // would receive events they have no operation for.
    EXPECT_EQ(base.find(57), base.end());
    ASSERT_NE(base.find(56), base.end());
    // The replaced row has a different invoker, while the inherited row for 37 carries the very
    // same one.
    EXPECT_NE(base.find(56).getNode()->getValue(), derived.find(56).getNode()->getValue());
    EXPECT_EQ(base.find(37).getNode()->getValue(), derived.find(37).getNode()->getValue());

    g_calls.clear();
    CRefHolder<TestControl> control(new TestControl(true));
    CRefHolder<CEvent> hover(new TestHoverSet);
    EXPECT_TRUE(control->handleEvent(hover.get()));
    EXPECT_EQ(joined(g_calls), "control.hover");
    // The map is built once: asking again gives the same object with the same rows.
    EXPECT_EQ(&TestControl::getEventHandlerMap(), &base);
    EXPECT_EQ(base.size(), 3u);
}

TEST(EventHandler, MergeKeepsRowsAlreadyPresent) {
    // The two invokers give different answers and are compared by value below, so the check on id
    // 5 can tell which one survived.
    tov::EventInvoker first = [](tov::IEventHandler*, CEvent*) { return true; };
    tov::EventInvoker second = [](tov::IEventHandler*, CEvent*) { return false; };
    tov::EventHandlerMap base;
    base.insert(1, first);
    base.insert(5, first);
    base.insert(9, first);
    tov::EventHandlerMap map;
    map.insert(5, second);
    // The target's own row for 5 stays and only 1 and 9 are taken over. A derived map relies on
    // this: its own rows are present first, and merging the base cannot overwrite them.
    EXPECT_TRUE(tov::mergeEventHandlerMaps(map, base));
    const std::pair<int32_t, tov::EventInvoker> expected[] = {{1, first}, {5, second}, {9, first}};
    ASSERT_EQ(map.size(), 3u);
    // The map is walked in ascending id order, so 1, 5, 9 comes out although 5 was inserted first.
    tov::EventHandlerMap::CIterator entry = map.begin();
    for (const auto& row : expected) {
        EXPECT_EQ(entry.getNode()->getKey(), row.first);
        EXPECT_EQ(entry.getNode()->getValue(), row.second) << "id " << row.first;
        ++entry;
    }
    EXPECT_EQ(base.size(), 3u);
}

TEST(EventHandler, ListenersAroundTheClassRow) {
    struct Case {
        const char* name;
        bool rowResult;
        std::vector<std::pair<const char*, bool>> pre;
        std::vector<std::pair<const char*, bool>> post;
        std::string calls;
        bool result;
    };
    // The order is pre-listeners, class row, post-listeners, and the first true ends the walk. In
    // the second case pre1 consumes the event, so neither pre2 nor the row nor post1 is asked.
    // Where everyone declines, the answer is false.
    const Case cases[] = {
        {"pre-listeners first, in order",
         false,
         {{"pre1", false}, {"pre2", false}},
         {},
         "pre1, pre2, control.hover",
         false},
        {"a consuming pre-listener ends it",
         true,
         {{"pre1", true}, {"pre2", true}},
         {{"post1", true}},
         "pre1",
         true},
        {"post-listeners when nothing took it",
         false,
         {{"pre1", false}},
         {{"post1", false}, {"post2", true}},
         "pre1, control.hover, post1, post2",
         true},
        {"no post-listeners once the row took it", true, {}, {{"post1", true}}, "control.hover", true},
        {"all decline", false, {}, {{"post1", false}}, "control.hover, post1", false},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        CRefHolder<TestControl> control(new TestControl(c.rowResult));
        // Holds a reference to each listener, so the raw pointers given to the control stay valid
        // while the event is handled.
        std::vector<CRefHolder<TestListener>> listeners;
        for (const auto& [name, result] : c.pre) {
            listeners.emplace_back(new TestListener(name, result));
            control->addPreListener(listeners.back().get());
        }
        for (const auto& [name, result] : c.post) {
            listeners.emplace_back(new TestListener(name, result));
            control->addPostListener(listeners.back().get());
        }
        CRefHolder<CEvent> event(new TestHoverSet);
        EXPECT_EQ(control->handleEvent(event.get()), c.result) << c.name;
        EXPECT_EQ(joined(g_calls), c.calls) << c.name;
    }
}

// A control whose hover row runs a test action before declining.
class TestActingControl : public TestControl {
public:
    // Overrides the virtual operation behind the inherited row for 56. It logs first, then lets
    // the action change the listener lists in the middle of handleEvent, and always declines so
    // that post-listeners would get their turn.
    bool onHoverSet(tov::CEventScene* event) override {
        TestControl::onHoverSet(event);
        if (action) {
            action();
        }
        return false;
    }
    std::function<void()> action;
};

TEST(EventHandler, PostListenersCountOnlyWhenListedBeforeClassCode) {
    CRefHolder<TestActingControl> control(new TestActingControl);
    CRefHolder<TestListener> post(new TestListener("post", true));
    CRefHolder<CEvent> event(new TestHoverSet);

    // Added by the row itself: the list was empty when it was looked at.
    g_calls.clear();
    control->action = [&] { control->addPostListener(post.get()); };
    // The post-listener would answer true, so a false here proves that it was not asked.
    EXPECT_FALSE(control->handleEvent(event.get()));
    EXPECT_EQ(joined(g_calls), "control.hover");

    // Added by a pre-listener: already listed when class code starts.
    ASSERT_TRUE(control->removePostListener(post.get()));
    control->action = nullptr;
    CRefHolder<TestListener> pre(new TestListener("pre", false));
    // The action runs while the pre-listeners are being asked, which is before the row and
    // therefore before the post list is looked at.
    pre->action = [&] { control->addPostListener(post.get()); };
    control->addPreListener(pre.get());
    g_calls.clear();
    EXPECT_TRUE(control->handleEvent(event.get()));
    EXPECT_EQ(joined(g_calls), "pre, control.hover, post");

    // Listed before, removed by the row: nothing is left to ask.
    ASSERT_TRUE(control->removePreListener(pre.get()));
    // The pre-listener has to go first, or it would add the post-listener once more. The list then
    // holds exactly one entry, left from the step above, and the row removes it.
    control->action = [&] { control->removePostListener(post.get()); };
    g_calls.clear();
    EXPECT_FALSE(control->handleEvent(event.get()));
    EXPECT_EQ(joined(g_calls), "control.hover");
}

TEST(EventHandler, ListenerListsAddAndRemove) {
    CRefHolder<TestControl> control(new TestControl(false));
    CRefHolder<TestListener> a(new TestListener("a", false));
    CRefHolder<TestListener> b(new TestListener("b", false));
    CRefHolder<CEvent> event(new TestHoverSet);

    control->addPreListener(a.get());
    control->addPreListener(b.get());
    // The same listener may be listed twice and is then asked twice; adding null leaves no trace
    // in the walk below.
    control->addPreListener(a.get());
    control->addPreListener(nullptr);
    g_calls.clear();
    EXPECT_TRUE(control->removePreListener(a.get())); // the first a only
    control->notifyPreListeners(event.get());
    EXPECT_EQ(joined(g_calls), "b, a");
    // The two lists are separate: a is still a pre-listener, yet removing it from the post list
    // reports false.
    EXPECT_FALSE(control->removePostListener(a.get()));

    // A listener appended while the list is walked is asked in the same walk.
    CRefHolder<TestListener> late(new TestListener("late", true));
    // The list is b, a at this point. While b is being asked, a is removed and late is appended,
    // so the walk finds late in second place and never reaches a.
    b->action = [&] {
        if (control->removePreListener(a.get())) {
            control->addPreListener(late.get());
        }
    };
    g_calls.clear();
    EXPECT_TRUE(control->notifyPreListeners(event.get()));
    EXPECT_EQ(joined(g_calls), "b, late");
    b->action = nullptr;

    // The interface's own handleEvent gives false whatever its listeners would say.
    CRefHolder<tov::IEventHandler> plain(new tov::IEventHandler);
    plain->addPreListener(late.get());
    g_calls.clear();
    EXPECT_FALSE(plain->handleEvent(event.get()));
    EXPECT_EQ(joined(g_calls), "");
    // The same listener does answer when the list is asked directly, so the false above came from
    // handleEvent and not from an empty list.
    EXPECT_TRUE(plain->notifyPreListeners(event.get()));
    EXPECT_EQ(plain->getEventCategoryMask(), 0u);
    plain->setEventCategoryMask(34);
    EXPECT_EQ(plain->getEventCategoryMask(), 34u);
}

namespace {

// Logs each of the three operations with its phase and answers as configured.
class TestPhasedHandler : public tov::IEventHandler {
public:
    // Only the three operations are replaced; dispatch stays the interface's own and is what the
    // cases exercise. Each argument fixes the answer of one operation.
    TestPhasedHandler(bool handle, bool parent, bool children)
        : m_handle(handle), m_parent(parent), m_children(children) {}
    bool handleEvent(CEvent*) override {
        g_calls.push_back("handle");
        return m_handle;
    }
    bool passToParent(int32_t phase, CEvent*) override {
        // Logging the phase shows that dispatch hands on the number it was given.
        g_calls.push_back("parent " + std::to_string(phase));
        return m_parent;
    }
    bool passToChildren(int32_t phase, CEvent*) override {
        g_calls.push_back("children " + std::to_string(phase));
        return m_children;
    }

private:
    bool m_handle;
    bool m_parent;
    bool m_children;
};

} // namespace

TEST(EventHandler, DispatchPhases) {
    struct Case {
        int32_t phase;
        bool handle, parent, children;
        std::string calls;
        bool result;
    };
    // Phase 0 asks the handler alone. Phase 1 asks the handler and then the children, phase 2 the
    // reverse; phase 3 asks the handler and then the parent, phase 4 the reverse. The first true
    // ends the phase, so {2, true, true, true} stops after the children. A phase outside 0 to 4
    // calls nothing and gives false.
    const Case cases[] = {
        {0, false, true, true, "handle", false},
        {0, true, false, false, "handle", true},
        {1, true, true, true, "handle", true},
        {1, false, false, true, "handle, children 1", true},
        {1, false, true, false, "handle, children 1", false},
        {2, true, true, true, "children 2", true},
        {2, true, false, false, "children 2, handle", true},
        {2, false, true, false, "children 2, handle", false},
        {3, true, true, true, "handle", true},
        {3, false, true, false, "handle, parent 3", true},
        {3, false, false, true, "handle, parent 3", false},
        {4, true, true, false, "parent 4", true},
        {4, true, false, true, "parent 4, handle", true},
        {4, false, false, true, "parent 4, handle", false},
        {5, true, true, true, "", false},
        {-1, true, true, true, "", false},
    };
    CRefHolder<CEvent> event(new TestHoverSet);
    for (const Case& c : cases) {
        g_calls.clear();
        CRefHolder<TestPhasedHandler> handler(new TestPhasedHandler(c.handle, c.parent, c.children));
        // The cases carry no label, so their inputs are spelled out to identify a failing row.
        const std::string name = "phase " + std::to_string(c.phase) + " handle " + std::to_string(c.handle) +
                                 " parent " + std::to_string(c.parent) + " children " +
                                 std::to_string(c.children);
        EXPECT_EQ(handler->dispatch(c.phase, event.get()), c.result) << name;
        EXPECT_EQ(joined(g_calls), c.calls) << name;
    }
    // The interface's own parent and children operations consume nothing.
    CRefHolder<tov::IEventHandler> plain(new tov::IEventHandler);
    for (int32_t phase = 0; phase <= 4; ++phase) {
        EXPECT_FALSE(plain->dispatch(phase, event.get())) << "phase " << phase;
    }
}
