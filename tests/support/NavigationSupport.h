#pragma once

#include "engine/core/Name.h"
#include "engine/platform/DeviceWin32.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "tests/support/DeviceSupport.h"

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace tov {
namespace test {

// What scenes and their children saw, in order.
using Trace = std::vector<std::string>;

// A device of a test world whose receiver list a test can read; the process-wide device while it
// lives.
class CInspectableDevice : public CDeviceWin32 {
public:
    explicit CInspectableDevice(SDeviceHost host);

    // Whether handler is a receiver, and at which priority.
    bool findReceiver(const IEventHandler* handler, int32_t& priority) const;
    // Makes cursor (its reference taken over; null: none) the window's cursor control, releasing
    // the one before.
    void replaceCursor(os::CCursorControl* cursor);

protected:
    // Clears the process-wide device when it is this one.
    ~CInspectableDevice() override = default;
};

// The test world with its inspectable device on a recording driver, which brings the fake window
// and its cursor, at (12, 34).
struct SSceneDeviceWorld {
    SSceneDeviceWorld();
    ~SSceneDeviceWorld();
    SSceneDeviceWorld(const SSceneDeviceWorld&) = delete;
    SSceneDeviceWorld& operator=(const SSceneDeviceWorld&) = delete;

    CDeviceTestWorld world;
    core::CRefHolder<CInspectableDevice> device;
};

// A scene that writes into a shared trace what navigation shows it: the events 42, 45 to 48 and
// input as "<name> <id>" (45 to 47 with " <from>><to>", "-" for none, " back" when not forward
// and " keep" for a 46 that keeps the scene left visible; 48 with the result; mouse events with
// " <x>,<y>"), its focus requests as
// "<name> focus on" or "off" and the states set on it as "<name> state <state>". It consumes the
// ids in consumed. The states its own focus change sets (a control's visual states) are not
// traced. Its type id is 6 unless given, and it is a kind of that id too.
class CTraceScene : public scene::CSceneNode {
public:
    CTraceScene(Trace* trace, const char* name, int32_t typeId = 6);

    bool handleEvent(CEvent* event) override;
    void setFocus(bool focus) override;
    void setState(core::CName state, scene::StateFallbackFunction fallback) override;
    int32_t getTypeId() const override { return m_typeId; }
    bool isKindOf(int32_t typeId) const override {
        return typeId == m_typeId || CSceneNode::isKindOf(typeId);
    }

    std::set<int32_t> consumed;

protected:
    ~CTraceScene() override = default;

private:
    Trace* m_trace;
    int32_t m_typeId;
    bool m_changingFocus = false;
};

// A node that holds the transition states applied to it until the test finishes them, as an
// animation taking time would; it has no other state, so it reports any other at once. It accepts
// the mouse and the keyboard and traces its events as a CTraceScene does, under its name.
class CHeldNode : public scene::CBaseNode {
public:
    // Attached to parent, which holds it.
    CHeldNode(scene::CBaseNode* parent, Trace* trace, const char* name);

    void applyState(core::CName state, scene::StateFallbackFunction fallback, core::CName reported) override;
    bool handleEvent(CEvent* event) override;

    // Reports the oldest state held as finished to the parent; false when none is held.
    bool finish();
    // The states it holds: the four default transition states unless changed.
    std::vector<core::CName> holds;
    // The states held, oldest first.
    const std::vector<core::CName>& getHeld() const { return m_held; }

protected:
    ~CHeldNode() override = default;

private:
    Trace* m_trace;
    std::vector<core::CName> m_held;
};

// A scene manager with trace scenes made for it, tracing into one trace. Scenes made "held" have
// one child, a CHeldNode named "<name>.c", so that their transitions wait for the test.
struct SNavigationStage {
    SNavigationStage();

    // A new scene, held by the stage.
    CTraceScene* scene(const char* name, bool held = true, int32_t typeId = 6);
    // The held child of a scene made held.
    static CHeldNode* child(const scene::CSceneNode* scene);
    // The held child of scene finishes its oldest state; false when it holds none.
    static bool finish(const scene::CSceneNode* scene) { return child(scene)->finish(); }
    // Switches to the first scene, then navigates forward to each next one, finishing every
    // transition; the manager has run and the trace is empty afterwards.
    void enterChain(std::initializer_list<scene::CSceneNode*> chain);
    // Finishes every state the held nodes among the scenes' children hold, runs the manager and
    // empties the trace.
    void settle();
    // One run of the manager's task.
    void run() { manager->run(0); }
    // The trace so far, which then starts again.
    Trace take();

    Trace trace;
    std::vector<core::CRefHolder<CTraceScene>> scenes;
    // Released first: it holds references to the scenes.
    core::CRefHolder<scene::CSceneManager> manager;
};

// Writes the line CTraceScene writes for event under who; nothing for the events it leaves out.
void traceNavigationEvent(Trace* trace, const std::string& who, CEvent* event);

} // namespace test
} // namespace tov
