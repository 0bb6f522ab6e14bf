/*
 * Builds a list control from a small template inside a control world, feeds it synthetic pointer
 * input and turns the list events it raises into short strings that a test can compare. The
 * constructor puts the template in place before the list names it, then hangs an event log on the
 * panel, which run() empties around each pass of the queue. Pointer positions come from absolute
 * transforms, so click() and moveTo() end by bringing those up to date for the next query.
 */
#include "tests/support/ListSupport.h"

#include "engine/core/Properties.h"
#include "engine/gui/ButtonNode.h"
#include "engine/gui/CheckBoxNode.h"
#include "engine/gui/SliderNode.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/support/XmlSupport.h"

namespace tov {
namespace test {

namespace {

void append(std::string& text, const std::string& entry) {
    // The space goes in only between entries, so the text never starts or ends with one.
    text += (text.empty() ? "" : " ") + entry;
}

// A control of class T named name under parent at position, 20 x 20, hit through a probe.
template <class T>
T* addHitControl(scene::CBaseNode* parent, const char* name, const core::CVector3d& position) {
    // Control and probe share this square, so the whole control can be hit.
    const core::CVector3d square(20, 20, 0);
    T* control = addNode<T>(parent, name, position, square);
    addNode<CStateProbe>(control, "box", core::CVector3d(), square);
    return control;
}

} // namespace

bool CListEventLog::handleEvent(CEvent* event) {
    const int32_t id = event->getTypeId();
    // Value changes are filtered by their control: one raised by a check box or slider inside the
    // list is not noted.
    if (const auto* changed = castTo<CEventSceneNotifyValueChanged>(event)) {
        if (changed->getControl() == m_list) {
            append(m_text, "68");
        }
        return false;
    }
    // The list events 69 to 73 share their payload base, which has no id of its own.
    if (id < CEventSceneNotifyListSelectionChanged::getStaticTypeId() ||
        id > CEventSceneNotifyListItemHoverKill::getStaticTypeId()) {
        return false;
    }
    // This cast is unchecked and rests on the id range tested just above; widening that range
    // needs the same payload base for the new ids.
    const auto* item = static_cast<const detail::CEventSceneListItem*>(event);
    if (item->getList() != m_list) {
        return false;
    }
    // Checking item 2 gives "71 2 1", unchecking it "71 2 0".
    std::string entry = std::to_string(id) + " " + std::to_string(item->getItem());
    if (const auto* press = castTo<CEventSceneNotifyListItemPress>(event)) {
        entry += std::string(" ") + press->getPressedName().getString().c_str();
    } else if (const auto* check = castTo<CEventSceneNotifyListItemCheck>(event)) {
        entry += check->isChecked() ? " 1" : " 0";
    }
    append(m_text, entry);
    // The result is false on every path, so the log only listens and does not claim the event.
    return false;
}

std::string CListEventLog::take() {
    std::string text;
    text.swap(m_text);
    return text;
}

SListWorld::SListWorld(const SListSetup& setup) {
    scene::CBaseNode* root = addTemplate(world.templates(), "List");
    scene::CControlNode* element =
        addNode<scene::CControlNode>(root, "Element", core::CVector3d(), setup.elementBounds);
    // Across, the columns are fixed and fill the default width of 100: text 0 to 40, image 40 to
    // 60, text 60 to 80, check box 80 to 100. Only their height follows the setup.
    const float height = setup.elementBounds.y;
    addNode<scene::CTextNode>(element, "Text", core::CVector3d(), core::CVector3d(40, height, 0));
    addNode<scene::CSpriteNode>(element, "Image", core::CVector3d(40, 0, 0), core::CVector3d(20, height, 0));
    addNode<scene::CTextNode>(element, "Text", core::CVector3d(60, 0, 0), core::CVector3d(20, height, 0));
    // Centred vertically: an Element 30 high puts the box at y 5.
    addHitControl<scene::CCheckBoxNode>(element, "CheckBox", core::CVector3d(80, (height - 20) / 2, 0));
    // Added after the columns, so that it does not shift their child indices; shown() relies on
    // child 0 being the first text.
    addNode<CStateProbe>(element, "face", core::CVector3d(), setup.elementBounds);
    // The buttons and the slider stand well to the right of the default list, 100 wide, so a click
    // on a slot does not land on them.
    addHitControl<scene::CButtonNode>(root, "PrevButton", core::CVector3d(400, 0, 0));
    addHitControl<scene::CButtonNode>(root, "NextButton", core::CVector3d(400, 40, 0));
    addNode<scene::CSliderNode>(root, "Slider", core::CVector3d(450, 0, 0), core::CVector3d(20, 100, 0));

    list = addNode<scene::CListNode>(world.panel(), "list", core::CVector3d(), setup.listBounds);
    list->setCircular(setup.circular);
    list->setOrientation(setup.orientation);
    core::CArray<core::CStringW> strings;
    for (int32_t i = 0; i < setup.items; ++i) {
        strings.push_back(core::CStringW(core::CString(i)));
    }
    list->setStrings(strings);
    list->setTemplateName(core::CName("List"));
    world.scene()->updateWorldTransform();

    // Attached last, so events sent straight to the panel during the set-up above are not written.
    events.set(new CListEventLog(list));
    world.panel()->addPreListener(events.get());
}

SListWorld::~SListWorld() {
    // Members are destroyed in reverse order, events before world, so the panel has to let go of
    // the log while both still exist.
    world.panel()->removePreListener(events.get());
}

std::string SListWorld::run() {
    // Drops entries written outside a run, such as during click(), so that the result covers this
    // pass of the queue only.
    events->take();
    ids = world.runQueue();
    return events->take();
}

std::string SListWorld::shown() const {
    std::string text;
    for (int32_t i = 0; i < list->getSlotCount(); ++i) {
        const scene::CBaseNode* slot = list->getSlot(i);
        const scene::CTextNode* first = castTo<scene::CTextNode>(slot->getChild(0));
        // A visible slot whose first child is no text node shows as "?", which keeps one entry per
        // slot.
        append(text, !slot->isVisible() ? "-" : first != nullptr ? utf8(units(first->getText())) : "?");
    }
    return text;
}

void SListWorld::click(const core::CVector2d& point) {
    // The casts drop the fraction: 52.5 becomes pixel 52.
    const int32_t x = static_cast<int32_t>(point.x);
    const int32_t y = static_cast<int32_t>(point.y);
    deliverInput(world.panel(), new CEventMouseLeftButtonDown(x, y));
    deliverInput(world.panel(), new CEventMouseLeftButtonUp(x, y));
    world.scene()->updateWorldTransform();
}

void SListWorld::moveTo(const core::CVector2d& point) {
    deliverInput(world.panel(),
                 new CEventMouseMove(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)));
    world.scene()->updateWorldTransform();
}

core::CVector2d SListWorld::slotCentre(int32_t slot) const {
    const core::CVector3d at = list->getSlot(slot)->getAbsolutePosition();
    // A slot at (0, 30) of size 100 x 30 gives (50, 45).
    const core::CVector2d size = list->getElementSize();
    return core::CVector2d(at.x + size.x / 2, at.y + size.y / 2);
}

core::CVector2d SListWorld::checkBoxCentre(int32_t slot) const {
    const core::CVector3d at = list->getSlot(slot)->getAbsolutePosition();
    // 90 is the box's left edge at 80 plus half its width of 20. Half the Element's height fits
    // because the box is centred vertically.
    return core::CVector2d(at.x + 90, at.y + list->getElementSize().y / 2);
}

core::CVector2d SListWorld::partCentre(const scene::CBaseNode* part) const {
    // Uses the part's own Bounds: a 20 x 20 button at (400, 40) gives (410, 50).
    const core::CVector3d at = part->getAbsolutePosition();
    return core::CVector2d(at.x + part->getBoundsRef().x / 2, at.y + part->getBoundsRef().y / 2);
}

} // namespace test
} // namespace tov
