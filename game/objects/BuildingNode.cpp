/*
 * Gives every building the behaviour it shares: selection, the marker and bubbles of the play
 * scene's interface, open and closed looks, and a worker reference. attachToScene comes first in
 * use, since it stores the scene through which the interface parts, stocks and costs are reached;
 * until then the interface helpers find nothing and return. The bubbles belong to the interface,
 * not to the building, so each showing call moves them and sets their contents again. Derived
 * buildings change the virtual steps, several of which do nothing here.
 */
#include "game/objects/BuildingNode.h"

#include "engine/core/Logger.h"
#include "engine/gui/ButtonNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/Dictionary.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/SceneManager.h"
#include "game/level/GameConfiguration.h"
#include "game/level/PlayScene.h"
#include "game/objects/LevelParts.h"
#include "game/shell/SoundCueNames.h"
#include "game/units/PeopleNode.h"

namespace game {

using tov::core::CString;
using tov::core::CStringW;
using tov::core::CVector3d;
using tov::scene::CBaseNode;

namespace {

// The building kind whose information bubble shows only the food stock's colour.
constexpr int32_t KIND_FOOD_ONLY = 13;
// Below this food stock the kind's count shows red.
constexpr int32_t FOOD_ONLY_STOCK = 5;
// Where the bubbles sit: beside their button, above the level.
const CVector3d kBubbleBesideButton(5.0f, 0.0f, 0.0f);
// Assigned to z after the offset is added, so the depth of the button or building never shifts a
// bubble.
constexpr float BUBBLE_DEPTH = 5100.0f;
const tov::video::CColor kShortColor(0xFFFF0000u);
const tov::video::CColor kCoveredColor(0xFF000000u);

// The upgrade cost (gold, wood, food) of a building kind; none for a kind without one.
CVector3d upgradeCostOf(const GGameConfiguration* configuration, int32_t kind) {
    if (configuration == nullptr) {
        return CVector3d();
    }
    // Kinds without a case, such as 4 and the initial 57, take the default branch.
    switch (kind) {
    case 0:
        return configuration->farm2;
    case 1:
        return configuration->mill2;
    case 2:
        return configuration->lumbercamp2;
    case 3:
        return configuration->mine2;
    case 5:
        return configuration->sun_tower2;
    default:
        return CVector3d();
    }
}

// Red for a figure the stock falls short of, else black.
void setTextColor(CBaseNode* node, bool shortOf) {
    if (node != nullptr) {
        node->setTintColor(shortOf ? kShortColor : kCoveredColor);
    }
}

// The bubble at the button's Position + (5, 0), above the level, shown or hidden.
void placeBesideButton(CBaseNode* bubble, const tov::scene::CControlNode* button, bool on) {
    // A button at (200, 80) puts the bubble at (205, 80) with depth 5100, whatever z the button
    // has.
    CVector3d position = button->getPosition() + kBubbleBesideButton;
    position.z = BUBBLE_DEPTH;
    bubble->setPosition(position);
    bubble->setVisible(on);
}

} // namespace

TOV_GAME_CLASS_NAME(GBuildingNode, u"GBuildingNode")

GBuildingNode::GBuildingNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                             tov::scene::CSceneManager* sceneManager)
    : tov::scene::CControlNode(params, parent, sceneManager) {
    tov::core::getLogger()->log(CString("building node constructor"), tov::core::LOG_INFO);
}

// The worker and the two buttons are the references held here. The scene and the timing bar are
// borrowed, so they are left alone; releasing them would drop a reference this building never
// took.
GBuildingNode::~GBuildingNode() {
    tov::core::getLogger()->log(CString("build destruct ") + getName().getString(), tov::core::LOG_INFO);
    tov::releaseAndClear(m_worker);
    tov::releaseAndClear(m_upgradeButton);
    tov::releaseAndClear(m_deleteButton);
}

// The task's entry point only forwards to the virtual update, so a derived building changes its
// step by overriding update.
bool GBuildingNode::run(uint32_t elapsed) {
    return update(elapsed);
}

bool GBuildingNode::update(uint32_t) {
    return true;
}

bool GBuildingNode::upgrade() {
    return false;
}

void GBuildingNode::setLevel(int32_t level) {
    m_level = level;
}

int32_t GBuildingNode::getLevel() const {
    return m_level;
}

// The point id comes from the Name, so the Name must be set before this call; a later rename does
// not change m_pointId.
void GBuildingNode::attachToScene(IGamePlayScene* scene) {
    m_scene = scene;
    m_attached = true;
    m_pointId = readPointId();
    setVisibleIfAny(findPart(TOV_NAME("bubble")), false);
}

// A Name of "12b" gives 12, while "b12" gives 0, the same result as a Name of "0".
int32_t GBuildingNode::readPointId() const {
    return getName().getString().toInt();
}

void GBuildingNode::pauseWork() {}

void GBuildingNode::resumeWork() {}

GPeopleNode* GBuildingNode::getWorker() const {
    return m_worker;
}

// The member is changed through assignReference so that the reference count follows it; a plain
// assignment would leave the destructor releasing a reference that was not taken.
void GBuildingNode::setWorker(GPeopleNode* worker) {
    tov::assignReference(m_worker, worker);
}

void GBuildingNode::setTimingBar(tov::scene::CSpriteNode* bar, const CVector3d& fullSize) {
    m_timingBar = bar;
    m_timingBarSize = fullSize;
}

void GBuildingNode::placeMarker(float dx, float dy, float depth, bool on) {
    // With no scene attached the lookup gives null, and the guard below turns the call into a
    // no-op.
    CBaseNode* marker = findInterfacePart(m_scene, "active_building");
    const tov::scene::CSceneManager* manager = getSceneManager();
    if (marker == nullptr || manager == nullptr) {
        return;
    }
    // Window pixels back to scene coordinates: the letterbox scale and offset undone.
    const CVector3d absolute = getAbsolutePosition();
    // Both components are used as divisors below, so the manager's scale must not be zero.
    const CVector3d& scale = manager->getScale();
    const float offsetX = manager->getPosition().x;
    // With an absolute x of 300, a scale of 2, an offset of 100 and dx 70, the marker's x is 150 -
    // 50 + 70 = 170. The offset is divided by the scale too because it is in window pixels like
    // the absolute position.
    marker->setPosition(
        CVector3d(absolute.x / scale.x - offsetX / scale.x + dx, absolute.y / scale.y + dy, depth));
    marker->setVisible(on);
}

void GBuildingNode::setHighlighted(bool on) {
    placeMarker(70.0f, 55.0f, 5.0f, on);
}

CBaseNode* GBuildingNode::placeFocusBubble(const CVector3d& offset, bool on) {
    CBaseNode* bubble = findInterfacePart(m_scene, "focus_bubble");
    if (bubble == nullptr) {
        return nullptr;
    }
    // Uses the building's own Position, not the absolute one that placeMarker converts.
    CVector3d position = getPosition() + offset;
    position.z = BUBBLE_DEPTH;
    bubble->setPosition(position);
    bubble->setVisible(on);
    // The bubble is shared by the buildings of the scene, so children left visible by an earlier
    // use are hidden here. A caller must show the ones it wants after this call, not before.
    for (uint32_t i = 0; i < bubble->getChildCount(); ++i) {
        bubble->getChild(i)->setVisible(false);
    }
    return bubble;
}

// The flag is set before the scene is looked at, so isSelected is right even for a building with
// no scene.
void GBuildingNode::setSelected(bool on) {
    m_selected = on;
    if (m_scene != nullptr) {
        m_scene->playSound(on ? 3 : 0);
    }
    setVisibleIfAny(findPart(TOV_NAME("hit")), on);
    CBaseNode* bubble = placeFocusBubble(CVector3d(35.0f, 10.0f, 0.0f), on);
    // Has to follow placeFocusBubble, which hides the title along with the other children.
    showTextPart(findDirectChild(bubble, TOV_NAME("title_mid")), getDictionaryText("BuildPlace"));
}

// A part that is not a text node is left as it is, neither filled nor shown.
void GBuildingNode::showTextPart(CBaseNode* part, const CStringW& text) {
    if (tov::scene::CTextNode* node = tov::castTo<tov::scene::CTextNode>(part)) {
        node->setText(text);
        node->setVisible(true);
    }
}

CStringW GBuildingNode::getDictionaryText(const char* key) {
    return tov::getEngineServices()->getDictionary()->getText(CString(key));
}

void GBuildingNode::showInfoBubble(bool on) {
    if (m_scene == nullptr) {
        return;
    }
    // This kind only recolours a count and returns, so on has no effect for it and the upgrade
    // bubble is not touched.
    if (m_kind == KIND_FOOD_ONLY) {
        setTextColor(findDirectChild(findInterfacePart(m_scene, "focus_bubble"), "inc_count_text"),
                     m_scene->getFood() < FOOD_ONLY_STOCK);
        return;
    }
    CBaseNode* bubble = findInterfacePart(m_scene, "bubble");
    if (m_upgradeButton == nullptr || bubble == nullptr) {
        return;
    }
    // Placed before the early return so that a call with on false still hides the bubble. The
    // texts and colours after it are set only when showing, so a stock that changes while the
    // bubble is open is not reflected until the next call.
    placeBesideButton(bubble, m_upgradeButton, on);
    if (!on) {
        return;
    }
    if (tov::scene::CTextNode* text =
            tov::castTo<tov::scene::CTextNode>(findDirectChild(bubble, TOV_NAME("text")))) {
        text->setText(getDictionaryText("Upgrade_building"));
    }
    const CVector3d cost = upgradeCostOf(m_scene->getGameConfiguration(), m_kind);
    // Pairs each cost component with its stock: x with gold, y with wood, z with food. A new
    // resource needs a text part and a row here.
    const struct {
        const char* part;
        float amount;
        int32_t stock;
    } figures[] = {{"1_text", cost.x, m_scene->getGold()},
                   {"2_text", cost.y, m_scene->getWood()},
                   {"3_text", cost.z, m_scene->getFood()}};
    for (const auto& figure : figures) {
        CBaseNode* node = findDirectChild(bubble, figure.part);
        if (tov::scene::CTextNode* text = tov::castTo<tov::scene::CTextNode>(node)) {
            text->setText(CStringW(tov::core::truncateToInt(figure.amount)));
        }
        // The test is strict: a cost of 30 is black with a stock of 30 and red with 29.
        setTextColor(node, figure.amount > static_cast<float>(figure.stock));
    }
}

void GBuildingNode::showDeleteBubble(bool on) {
    CBaseNode* bubble = findInterfacePart(m_scene, "del_bubble");
    if (m_deleteButton == nullptr || bubble == nullptr) {
        return;
    }
    // The focus bubble is hidden whether on is true or false, but only once the delete button and
    // its bubble are known to exist.
    CBaseNode* focusBubble = findInterfacePart(m_scene, "focus_bubble");
    if (focusBubble != nullptr && focusBubble->isVisible()) {
        focusBubble->setVisible(false);
    }
    placeBesideButton(bubble, m_deleteButton, on);
}

// The value is only stored in this class. GBuildingWork::setSlowProductionPeriod takes a speed-up
// as its argument, where any value but 0 selects 5000 ms.
void GBuildingNode::setSpeedUp(uint32_t speedUp) {
    m_speedUp = speedUp;
}

uint32_t GBuildingNode::getSpeedUp() const {
    return m_speedUp;
}

void GBuildingNode::startWork() {}

void GBuildingNode::setHittable(bool on) {
    setCanBeHit(on && m_selectable);
}

void GBuildingNode::setOpen(bool open) {
    const SoundCueNames& cues = getSoundCueNames();
    if (open) {
        setVisibleIfAny(findPart(TOV_NAME("hit")), false);
        setVisibleIfAny(findPart(TOV_NAME("g1")), true);
        setVisibleIfAny(findPart(TOV_NAME("n1")), false);
        playState(findPart(TOV_NAME("g1")), "open");
        playSoundCue(cues.Add_Target);
    } else {
        setVisibleIfAny(findPart(TOV_NAME("g1")), false);
        playState(findPart(TOV_NAME("n1")), "open");
        playSoundCue(cues.Delete_Target);
    }
}

void GBuildingNode::hideGlow() {
    setVisibleIfAny(findPart(TOV_NAME("g1")), false);
}

void GBuildingNode::showArrow() {}

CBaseNode* GBuildingNode::findPart(const char* name) const {
    return findPart(tov::core::CName(name));
}

// Nothing is cached: the part is looked up again from the current template root on every call.
CBaseNode* GBuildingNode::findPart(tov::core::CName name) const {
    return findDirectChild(getTemplateRoot(), name);
}

} // namespace game
