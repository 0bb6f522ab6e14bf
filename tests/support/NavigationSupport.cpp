/*
 * Gives tests a fake device and a scene manager whose transitions advance one step at a time, with
 * a text record of what the scenes see. Trace scenes and held nodes append to one Trace they share
 * by pointer, so the order of its lines is the order of the calls. A held node queues the
 * transition states applied to it, and finish() reports them one by one. settle() empties those
 * queues, runs the manager and clears the trace, which gives a test a known starting point before
 * the step it examines with take().
 */
#include "tests/support/NavigationSupport.h"

#include "engine/core/Strings.h"
#include "engine/platform/CursorControl.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneEvents.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingDriver.h"

#include <algorithm>

namespace tov {
namespace test {

namespace {

std::string nameOf(const scene::CBaseNode* node) {
    return node == nullptr ? "-" : node->getName().getString().c_str();
}

} // namespace

CInspectableDevice::CInspectableDevice(SDeviceHost host) : CDeviceWin32(SDeviceParams(), std::move(host)) {
    setDevice(this);
}

void CInspectableDevice::replaceCursor(os::CCursorControl* cursor) {
    replaceReference(m_cursor, cursor);
}

// The first entry with this handler decides the result. priority is written only on a match, so
// after false it still has the caller's value.
bool CInspectableDevice::findReceiver(const IEventHandler* handler, int32_t& priority) const {
    for (const SEventReceiver& receiver : m_receivers) {
        if (receiver.handler == handler) {
            priority = receiver.priority;
            return true;
        }
    }
    return false;
}

SSceneDeviceWorld::SSceneDeviceWorld() {
    // The device's start-up lines are no test's subject.
    CLogCapture quiet;
    // A driver of the kind that comes with a window, and with the window its cursor.
    world.drivers().registerVideoDriver(video::DRIVER_DIRECT3D9,
                                        [](const video::SVideoParams&, io::IVirtualFileSystem*) {
                                            return static_cast<video::IDriver*>(new CRecordingDriver());
                                        });
    // The driver factory is already registered here, because initVideo asks for DRIVER_DIRECT3D9
    // by type. The cursor is moved last, as it comes with the window.
    device.set(new CInspectableDevice(world.makeHost()));
    video::SVideoParams params;
    params.driverType = video::DRIVER_DIRECT3D9;
    device->initVideo(params);
    device->getCursor()->setPosition(core::CPoint2d(12, 34));
}

SSceneDeviceWorld::~SSceneDeviceWorld() {
    // Drops the reference while world, whose host the device was made with, is still whole.
    device.set(nullptr);
}

// Builds the line from the most specific cast that fits. A forward navigation 45 from no scene to
// "a", seen by "b", gives "b 45 ->a". The manager's attach event and input other than the mouse
// match no cast but still give a bare name and id, while other events return before anything is
// pushed.
void traceNavigationEvent(Trace* trace, const std::string& who, CEvent* event) {
    const int32_t id = event->getTypeId();
    std::string line = who + " " + std::to_string(id);
    if (const CEventSceneNavigate* navigate = castTo<const CEventSceneNavigate>(event)) {
        line += " " + nameOf(navigate->getFromScene()) + ">" + nameOf(navigate->getToScene());
        if (!navigate->isForward()) {
            line += " back";
        }
        // The notify event is a kind of navigate event, so it is tested inside this branch; as a
        // later branch it would not be reached.
        const CEventSceneNotifyNavigate* done = castTo<const CEventSceneNotifyNavigate>(event);
        if (done != nullptr && done->isKeepFromVisible()) {
            line += " keep";
        }
    } else if (const CEventMouse* mouse = castTo<const CEventMouse>(event)) {
        line += " " + std::to_string(mouse->getX()) + "," + std::to_string(mouse->getY());
    } else if (const CEventSceneNotifyMessageBoxResult* result =
                   castTo<const CEventSceneNotifyMessageBoxResult>(event)) {
        line += " " + std::to_string(result->getResult());
    } else if (id != CEventSceneManagerAttach::getStaticTypeId() &&
               !event->isKindOf(CEventInput::getStaticTypeId())) {
        return;
    }
    trace->push_back(line);
}

CTraceScene::CTraceScene(Trace* trace, const char* name, int32_t typeId)
    : CSceneNode(content::CCreationParams(), nullptr, nullptr), m_trace(trace), m_typeId(typeId) {
    setName(core::CName(name));
}

bool CTraceScene::handleEvent(CEvent* event) {
    // Traced before the consumed check, so an event the scene swallows still leaves its line
    // although the base class does not see it.
    traceNavigationEvent(m_trace, nameOf(this), event);
    if (consumed.count(event->getTypeId()) != 0) {
        return true;
    }
    return CSceneNode::handleEvent(event);
}

void CTraceScene::setFocus(bool focus) {
    m_trace->push_back(nameOf(this) + (focus ? " focus on" : " focus off"));
    // The flag covers just the base call, so setState can tell the states set by the focus change
    // from those set by others. They are still applied, only not written.
    m_changingFocus = true;
    CSceneNode::setFocus(focus);
    m_changingFocus = false;
}

void CTraceScene::setState(core::CName state, scene::StateFallbackFunction fallback) {
    if (!m_changingFocus) {
        m_trace->push_back(nameOf(this) + " state " + state.getString().c_str());
    }
    CSceneNode::setState(state, fallback);
}

CHeldNode::CHeldNode(scene::CBaseNode* parent, Trace* trace, const char* name)
    : CBaseNode(content::CCreationParams(), parent, nullptr), holds{scene::getNavToName(),
                                                                    scene::getNavFromName(),
                                                                    scene::getNavBackToName(),
                                                                    scene::getNavBackFromName()},
      m_trace(trace) {
    setName(core::CName(name));
    setEventCategoryMask(getEventCategoryMask() | EVENT_CATEGORY_MOUSE | EVENT_CATEGORY_KEYBOARD);
    // The base constructor has attached the node to parent, so the creation reference can go.
    // Without a parent that reference stays with the caller.
    if (parent != nullptr) {
        release();
    }
}

void CHeldNode::applyState(core::CName state, scene::StateFallbackFunction fallback, core::CName reported) {
    if (std::find(holds.begin(), holds.end(), state) == holds.end()) {
        CBaseNode::applyState(state, fallback, reported);
        return;
    }
    // The name finish() will report is queued, not necessarily the one applied: state "x" with
    // reported "y" queues "y", and with an empty reported it queues "x".
    m_held.push_back(reported.empty() ? state : reported);
}

bool CHeldNode::handleEvent(CEvent* event) {
    traceNavigationEvent(m_trace, nameOf(this), event);
    return CBaseNode::handleEvent(event);
}

bool CHeldNode::finish() {
    if (m_held.empty()) {
        return false;
    }
    // Copied and removed before the report, so a state applied in response to it queues behind the
    // others and the finished one is not met again.
    const core::CName state = m_held.front();
    m_held.erase(m_held.begin());
    reportStateCompleted(state, false);
    return true;
}

SNavigationStage::SNavigationStage()
    : manager(new scene::CSceneManager(content::CCreationParams(), nullptr, nullptr)) {}

CTraceScene* SNavigationStage::scene(const char* name, bool held, int32_t typeId) {
    CTraceScene* made = new CTraceScene(&trace, name, typeId);
    scenes.emplace_back(made);
    if (held) {
        // The pointer need not be kept: the new scene owns the node, and child() finds it again as
        // child 0.
        new CHeldNode(made, &trace, (std::string(name) + ".c").c_str());
    }
    return made;
}

CHeldNode* SNavigationStage::child(const scene::CSceneNode* scene) {
    // Gives null when the first child is of another kind. The static finish() dereferences the
    // result, so it is meant for scenes made held.
    return dynamic_cast<CHeldNode*>(scene->getChild(0));
}

// For {a, b, c} this switches to a, then navigates a to b and b to c. Settling after each step
// lets the next navigation start from a finished one. An empty chain does nothing and leaves the
// trace as it was.
void SNavigationStage::enterChain(std::initializer_list<scene::CSceneNode*> chain) {
    scene::CSceneNode* previous = nullptr;
    for (scene::CSceneNode* next : chain) {
        if (previous == nullptr) {
            manager->switchToScene(next);
        } else {
            manager->navigateTo(previous, next);
        }
        settle();
        previous = next;
    }
}

void SNavigationStage::settle() {
    for (const core::CRefHolder<CTraceScene>& scene : scenes) {
        for (uint32_t i = 0; i < scene->getChildCount(); ++i) {
            if (CHeldNode* held = dynamic_cast<CHeldNode*>(scene->getChild(i))) {
                // Loops until finish() returns false, which also covers states that become held
                // while earlier ones are reported.
                while (held->finish()) {
                }
            }
        }
    }
    run();
    trace.clear();
}

Trace SNavigationStage::take() {
    Trace taken;
    // Swapping the contents leaves the trace object at its address, so the pointers in scenes and
    // nodes stay valid.
    taken.swap(trace);
    return taken;
}

} // namespace test
} // namespace tov
