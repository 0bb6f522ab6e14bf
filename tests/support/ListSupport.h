#pragma once

#include "engine/core/MathTypes.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/gui/ListNode.h"
#include "tests/support/ControlSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tov {

class CEvent;

namespace test {

// How a list under test is made: its Bounds, its Element's Bounds, its orientation, whether it is
// circular and how many items it starts with (item i's text column 0 reads "i").
struct SListSetup {
    core::CVector3d listBounds{100, 90, 0};
    core::CVector3d elementBounds{100, 30, 0};
    int32_t orientation = 0;
    bool circular = true;
    int32_t items = 5;
};

// Writes the list events that reach a node as text: "68" (of the list only), "69 <index>",
// "70 <item> <name>", "71 <item> <0|1>", "72 <item>", "73 <item>", separated by spaces.
class CListEventLog : public IEventHandler {
public:
    explicit CListEventLog(const scene::CBaseNode* list) : m_list(list) {}

    bool handleEvent(CEvent* event) override;
    // What was written since the last take.
    std::string take();

protected:
    ~CListEventLog() override = default;

private:
    const scene::CBaseNode* m_list;
    std::string m_text;
};

// A list "list" at the origin of a control world's panel built from the template "List", whose
// direct children are:
// - "Element", a control of the setup's element Bounds with the children "Text" (a text node, 40
//   wide), "Image" (a sprite), "Text" again (a text node, 20 wide), "CheckBox" (a check box 20 x 20
//   at x 80, hit through a probe of its own) and a probe "face" over the whole Element; so text
//   columns 0 and 1 are its children 0 and 2, image column 0 its child 1;
// - "PrevButton" and "NextButton", buttons 20 x 20 at (400, 0) and (400, 40);
// - "Slider", a slider at (450, 0).
// The absolute transforms are up to date after construction and after each pointer helper.
struct SListWorld {
    explicit SListWorld(const SListSetup& setup = SListSetup());
    ~SListWorld();
    SListWorld(const SListWorld&) = delete;
    SListWorld& operator=(const SListWorld&) = delete;

    // Runs the manager's queue; the list events that reached the panel (CListEventLog).
    std::string run();
    // What the slots show, by slot: "-" for a hidden slot, else the text of its first text column.
    std::string shown() const;
    // A left button press and release at point (window pixels), and a pointer move there, delivered
    // to the panel as the scene manager delivers input.
    void click(const core::CVector2d& point);
    void moveTo(const core::CVector2d& point);
    // The window pixel at the middle of slot i, and at the middle of its check box.
    core::CVector2d slotCentre(int32_t slot) const;
    core::CVector2d checkBoxCentre(int32_t slot) const;
    // The middle of a part of the list's template root ("PrevButton" ...).
    core::CVector2d partCentre(const scene::CBaseNode* part) const;

    CControlWorld world{false};
    // Held by the panel.
    scene::CListNode* list = nullptr;
    core::CRefHolder<CListEventLog> events;
    // The ids of every event that reached the panel in the last run.
    std::string ids;
};

} // namespace test
} // namespace tov
