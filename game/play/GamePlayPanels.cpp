// The play scene's objects panel, field hit switch, build panel and bubbles.
#include "game/play/GamePlayScene.h"

#include "engine/core/Numbers.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/gui/WidgetParts.h"
#include "engine/io/ContentManager.h"
#include "engine/scene/Animator.h"
#include "engine/video/AtlasTexture.h"
#include "game/level/DataPaths.h"
#include "game/level/GameConfiguration.h"
#include "game/level/GraphMov.h"
#include "game/objects/LevelParts.h"
#include "game/objects/WeatherNode.h"
#include "game/objects/WeatherTowerNode.h"
#include "game/shell/GameController.h"
#include "game/shell/SceneParts.h"
#include "game/shell/SoundCueNames.h"
#include "game/units/WarriorNode.h"

#include <algorithm>
#include <initializer_list>

namespace game {

using namespace tov;

namespace {

// The panel's slots; kinds beyond them have none.
constexpr uint32_t kSlotCount = 6;
// removeInventoryIcon's count for every item of the kind.
constexpr uint32_t kAllItems = 0xFFFFFFFFu;

// Price tints of the build panel.
const video::CColor kCovered(255, 0, 0, 0);
const video::CColor kUncovered(255, 255, 0, 0);

// The slot at place (1-based) by its name.
scene::CBaseNode* findSlot(const scene::CBaseNode* panel, uint32_t place) {
    // Slots are found by name, not by child order, so removeInventoryIcon reorders the panel just
    // by renaming nodes.
    return findDirectChild(panel, core::CString(place).c_str());
}

// The number a slot's "count" shows; 0 without the text.
int32_t readSlotCount(const scene::CBaseNode* slot) {
    // The label itself stores the number: what writeSlotCount puts in is what the next add or
    // removal reckons with, even while the label is hidden.
    const scene::CTextNode* text = scene::findPart<scene::CTextNode>(slot, core::CName("count"));
    return text != nullptr ? core::CString(text->getText()).toInt() : 0;
}

void writeSlotCount(const scene::CBaseNode* slot, int32_t count) {
    if (scene::CTextNode* text = scene::findPart<scene::CTextNode>(slot, core::CName("count"))) {
        text->setText(core::CStringW(count));
    }
}

// Shows or hides the slot's number with its decoration.
void showSlotCount(const scene::CBaseNode* slot, bool shown) {
    setVisibleIfAny(findDirectChild(slot, "count_text"), shown);
    setVisibleIfAny(findDirectChild(slot, "count"), shown);
}

// Adds a copy of the holder's state of that name to slot. A copy of its own: an animator acts on
// the one node that holds it, so one shared by several slots would animate only the last.
void addStateCopy(scene::CBaseNode* slot, const scene::CBaseNode* holder, const core::CName& state) {
    const scene::CAnimator* animator = holder != nullptr ? holder->getStateAnimator(state) : nullptr;
    if (animator != nullptr) {
        // The clone comes with a reference held here, given up once the slot has the state;
        // without the release each move would leak a clone.
        scene::CAnimator* copy = animator->clone();
        slot->addState(copy);
        copy->release();
    }
}

void enableControl(scene::CBaseNode* node, bool enabled) {
    if (scene::CControlNode* control = castTo<scene::CControlNode>(node)) {
        control->setEnabled(enabled);
    }
}

// The build panel's kinds in the order the refresh takes them: the level's flag and the build cost
// (gold, wood, food).
struct SBuildKind {
    // The stem of the panel's node names: "farm" leads to "farm_build", "farm_bubble" and
    // "close_farm".
    const char* name;
    bool SBuildButtons::*offered;
    core::CVector3d GGameConfiguration::*cost;
};

// Both updateBuildButtons and closeKindsNotOffered walk this table, so a new kind needs a row here
// and panel nodes named after its stem.
const SBuildKind kBuildKinds[] = {
    {"farm", &SBuildButtons::farm, &GGameConfiguration::farm1},
    {"mill", &SBuildButtons::mill, &GGameConfiguration::mill1},
    {"mine", &SBuildButtons::mine, &GGameConfiguration::mine1},
    {"lumbercamp", &SBuildButtons::lumbercamp, &GGameConfiguration::lumbercamp1},
    {"sun", &SBuildButtons::sun, &GGameConfiguration::sun_tower1},
    {"lightning", &SBuildButtons::lightning, &GGameConfiguration::lightning_tower1},
    {"wind", &SBuildButtons::wind, &GGameConfiguration::wind_tower1},
};

// Writes a cost into the bubble's text of that name, tinted by whether stock covers it.
void showCost(const scene::CBaseNode* bubble, const char* name, float cost, int32_t stock) {
    if (scene::CTextNode* text = scene::findPart<scene::CTextNode>(bubble, core::CName(name))) {
        text->setText(core::CStringW(static_cast<double>(cost)));
        // A stock equal to the cost covers it: a cost of 50 turns to kUncovered at 49, not at 50.
        text->setTintColor(cost <= static_cast<float>(stock) ? kCovered : kUncovered);
    }
}

} // namespace

// Adds to the slot's number for a kind already listed; a new kind takes the first slot after the
// listed ones. The name is not put into m_inventoryNames here. The caller has to do that after
// this call, because the slot is chosen from the list as it stood before: with two kinds listed, a
// new one goes to slot "3".
void GGamePlayScene::showInventoryIcon(core::CString name, uint32_t count) {
    const uint32_t kinds = m_inventoryNames.size();
    if (kinds >= kSlotCount) {
        return;
    }
    playSoundCue(core::CName("Add_invent"));
    const scene::CBaseNode* panel = findInterfacePart(this, "objects");
    const int32_t entry = findInventoryEntry(name);
    if (entry >= 0) {
        const scene::CBaseNode* slot = findSlot(panel, static_cast<uint32_t>(entry) + 1);
        // Capped before the cast, since a count above INT32_MAX would turn negative and lower the
        // number; addSaturated then keeps the sum from overflowing.
        const int32_t added = static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX));
        const int32_t shown = core::addSaturated(readSlotCount(slot), added);
        setVisibleIfAny(findDirectChild(slot, "count_text"), true);
        writeSlotCount(slot, shown);
        setVisibleIfAny(findDirectChild(slot, "count"), true);
        return;
    }
    // The name comes from the object configuration: it must not lead the path out of the folder.
    if (!isSafeDataName(core::CStringW(name))) {
        return;
    }
    content::CContentManager* content = findContentManager();
    scene::SAtlasTexture* icon = content != nullptr
                                     ? content->createContent<scene::SAtlasTexture>(
                                           core::CStringW("images/interface/Objects/" + name + ".png"), true)
                                     : nullptr;
    if (icon == nullptr) {
        return;
    }
    scene::CBaseNode* slot = findSlot(panel, kinds + 1);
    if (slot != nullptr) {
        playState(slot, "open");
        slot->setVisible(true);
        if (scene::CSpriteNode* sprite = scene::findPart<scene::CSpriteNode>(slot, core::CName("hg"))) {
            sprite->setAtlasTexture(icon);
        }
        // A single item writes no number and relies on the hidden text already reading 1, which
        // removeInventoryIcon restores when it empties a slot.
        if (count > 1) {
            setVisibleIfAny(findDirectChild(slot, "count_text"), true);
            writeSlotCount(slot, static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX)));
            setVisibleIfAny(findDirectChild(slot, "count"), true);
        }
    }
    releaseContent(icon);
}

// Takes count items of a kind away. If some are left, just the number changes; otherwise the slot
// is emptied, the later slots move up and the emptied one goes behind them. With three kinds and
// the second removed, the third slot becomes "2" and the emptied one "3". Slots are matched to
// m_inventoryNames by index, so the name must still be in the list during the call.
void GGamePlayScene::removeInventoryIcon(core::CString name, uint32_t count) {
    const uint32_t kinds = m_inventoryNames.size();
    scene::CBaseNode* panel = findInterfacePart(this, "objects");
    if (kinds == 0 || panel == nullptr) {
        return;
    }
    // The places before anything moves.
    core::CVector3d places[kSlotCount];
    for (uint32_t place = 1; place <= kSlotCount; ++place) {
        if (const scene::CBaseNode* slot = findSlot(panel, place)) {
            places[place - 1] = slot->getPosition();
        }
    }
    const scene::CBaseNode* holder = findDirectChild(panel, "tmp");
    const core::CName emptiedName("-");
    // Counts the slots that stay, so it is both the 1-based place of the last one kept and the
    // index in places of the next free one.
    uint32_t kept = 0;
    bool emptied = false;
    for (uint32_t i = 0; i < std::min(kinds, kSlotCount); ++i) {
        scene::CBaseNode* slot = findSlot(panel, i + 1);
        if (slot == nullptr) {
            continue;
        }
        if (m_inventoryNames[i] == name) {
            // The slot's own record of the number, compared unsigned.
            const uint32_t shown = static_cast<uint32_t>(readSlotCount(slot));
            if (count != kAllItems && shown > count) {
                // True if at least two items are left: removing 1 of 3 keeps a visible 2, while
                // removing 2 of 3 leaves a lone item whose number is hidden.
                const bool stillMany = static_cast<uint64_t>(shown) > static_cast<uint64_t>(count) + 1;
                if (!stillMany) {
                    setVisibleIfAny(findDirectChild(slot, "count_text"), false);
                }
                writeSlotCount(slot, static_cast<int32_t>(shown - count));
                if (!stillMany) {
                    setVisibleIfAny(findDirectChild(slot, "count"), false);
                }
                return;
            }
            showSlotCount(slot, false);
            writeSlotCount(slot, 1);
            slot->setVisible(false);
            // The number is given up so that a later slot can take it without two nodes answering
            // to one name; the last loop finds the node again by this mark.
            slot->setName(emptiedName);
            emptied = true;
            continue;
        }
        ++kept;
        if (emptied) {
            const core::CName place{core::CString(kept)};
            // The old states go first, then the copy named after the new place is added and
            // applied: a slot moving to place 2 gets the holder's state "2". The "open" state is
            // put back because showInventoryIcon plays it when the slot is used for a new kind.
            slot->removeAllStates();
            addStateCopy(slot, holder, place);
            slot->applyState(place, nullptr, core::CName());
            addStateCopy(slot, holder, core::CName("open"));
            slot->setName(place);
        }
    }
    // Emptied slots have no number, so they are looked for among the panel's first six children;
    // the slots must therefore come before children such as "tmp".
    const uint32_t slots = std::min(panel->getChildCount(), kSlotCount);
    for (uint32_t i = 0; i < slots; ++i) {
        scene::CBaseNode* slot = panel->getChild(i);
        if (slot->getName() == emptiedName && kept < kSlotCount) {
            // With five slots kept, the emptied one takes places[5] and the name "6", which is
            // where the next new kind is looked for.
            slot->setPosition(places[kept]);
            slot->setName(core::CName(core::CString(kept + 1)));
            ++kept;
        }
    }
}

void GGamePlayScene::setFieldCanBeHit(bool on) {
    for (uint32_t i = 0; i < m_weatherClouds.size(); ++i) {
        // A cloud that is not active at the call keeps the flag it had, whichever way the field is
        // switched.
        if (m_weatherClouds[i]->isActive()) {
            m_weatherClouds[i]->setCanBeHit(on);
        }
    }
    if (scene::CBaseNode* background = findDirectChild(findDirectChild(this, "Scene"), "bg")) {
        background->setCanBeHit(on);
    }
    if (m_humanController != nullptr) {
        m_humanController->setCanBeHit(on);
        for (uint32_t i = 0; i < m_humanController->getWarriorCount(); ++i) {
            m_humanController->getWarrior(i)->setCanBeHit(on);
        }
    }
    if (m_enemyController != nullptr) {
        for (uint32_t i = 0; i < m_enemyController->getEnemyCount(); ++i) {
            m_enemyController->getEnemy(i)->setCanBeHit(on);
        }
    }
    for (uint32_t i = 0; i < m_levelObjects.size(); ++i) {
        m_levelObjects[i]->setCanBeHit(on);
    }
}

scene::CBaseNode* GGamePlayScene::findPanelNode(const core::CString& name) const {
    return findDirectChild(findInterfacePart(this, "active_panel"), name.c_str());
}

// Refreshes an open panel from the level's flags and the stock. For an offered kind it sets the
// button and the tints, but it neither hides the "close_" node nor shows the bubble;
// showBuildPanel with closed false does that.
void GGamePlayScene::updateBuildButtons() {
    const scene::CBaseNode* panel = findInterfacePart(this, "active_panel");
    const scene::CAnimator* state = panel != nullptr ? panel->getCurrentStateAnimator() : nullptr;
    // A closed panel, or one that never took a state, is not refreshed.
    if (state == nullptr || state->getStateId() != core::CName("open") || m_graph == nullptr ||
        m_gameConfig == nullptr) {
        return;
    }
    const SBuildButtons& offered = m_graph->getBuildButtons();
    for (const SBuildKind& kind : kBuildKinds) {
        const core::CString name(kind.name);
        scene::CBaseNode* button = findPanelNode(name + "_build");
        scene::CBaseNode* bubble = findPanelNode(name + "_bubble");
        if (!(offered.*kind.offered)) {
            setVisibleIfAny(findPanelNode("close_" + name), true);
            enableControl(button, false);
            setVisibleIfAny(bubble, false);
            continue;
        }
        const core::CVector3d& cost = m_gameConfig->*kind.cost;
        // All three costs must be covered: a cost of 50, 20, 0 against a stock of 50, 19, 0
        // disables the button, and the wood text alone turns to kUncovered.
        enableControl(button, cost.x <= static_cast<float>(m_gold) && cost.y <= static_cast<float>(m_wood) &&
                                  cost.z <= static_cast<float>(m_food));
        showCost(bubble, "gold", cost.x, m_gold);
        showCost(bubble, "wood", cost.y, m_wood);
        showCost(bubble, "food", cost.z, m_food);
    }
}

// Unlike the refresh, this does not ask for an open panel, and through showBuildPanel it also
// stops the buttons from being hit. Offered kinds are left as they are.
void GGamePlayScene::closeKindsNotOffered() {
    if (m_graph == nullptr) {
        return;
    }
    const SBuildButtons& offered = m_graph->getBuildButtons();
    for (const SBuildKind& kind : kBuildKinds) {
        if (!(offered.*kind.offered)) {
            showBuildPanel(core::CString(kind.name), true);
        }
    }
}

// Switches a kind's three nodes together. Opening a kind enables its button without looking at the
// stock; for an offered kind the next refresh of an open panel sets it by the price.
void GGamePlayScene::showBuildPanel(const core::CString& kind, bool closed) {
    setVisibleIfAny(findPanelNode("close_" + kind), closed);
    scene::CBaseNode* button = findPanelNode(kind + "_build");
    enableControl(button, !closed);
    setVisibleIfAny(findPanelNode(kind + "_bubble"), !closed);
    if (button != nullptr) {
        button->setCanBeHit(!closed);
    }
}

namespace {

// The building bubble's actions, by the first fragment the button name holds, in this order.
struct SBubbleAction {
    // Looked for anywhere in the button name, and the first match wins: a name holding both
    // "upgrade" and "remove" counts as an upgrade.
    const char* fragment;
    // The text node that takes the title: "text_mid" where the title stands alone, "text" where
    // rows or prices go with it.
    const char* titleNode;
    const char* key;
    // The rows shown under the title.
    std::initializer_list<const char*> rows;
};

// showBuildingBubble tells the upgrade and the warrior by their positions 0 and 2, so these two
// rows must keep their places.
const SBubbleAction kBubbleActions[] = {
    {"upgrade", "text", "Upgrade_building", {}},
    {"remove", "text_mid", "Delete_building", {}},
    {"add_warrior", "text", "Add_warrior", {"food_warrior", "text_warrior"}},
    {"speed_up", "text_mid", "SpeedUpWorkers", {}},
    {"freeze_up", "text_mid", "StopTime", {}},
    {"grow_up", "text_mid", "RestoreFields", {}},
    {"damage_up", "text_mid", "KillAllEnemies", {}},
    {"rain_up", "text_mid", "Mod_rain", {}},
    {"sun_up", "text_mid", "Mod_sun", {}},
    {"wind_up", "text_mid", "Mod_wind", {}},
    {"lightning_up", "text_mid", "Mod_lightning", {}},
};

// A warrior's price in food.
constexpr int32_t kWarriorFood = 5;

} // namespace

// Shows the bubble for a building button. An anchor goes first: its name replaces the argument and
// its position is taken over. Without one the argument counts and the bubble stays where it last
// was. The parts are hidden before those of the matching action are shown, so nothing of an
// earlier button remains.
void GGamePlayScene::showBuildingBubble(core::CString name) {
    if (name.empty() && m_bubbleAnchor == nullptr) {
        return;
    }
    scene::CBaseNode* bubble = findInterfacePart(this, "bubble");
    if (bubble == nullptr) {
        return;
    }
    if (m_bubbleAnchor != nullptr) {
        name = m_bubbleAnchor->getName().getString();
        bubble->setPosition(m_bubbleAnchor->getPosition());
    }
    // Set after the position, which would otherwise bring the anchor's own depth along.
    bubble->setPositionZ(2000.0f);
    bubble->setVisible(true);
    hideObjectBubble();
    hideBubbleParts(bubble);
    const SBubbleAction* action = nullptr;
    for (const SBubbleAction& candidate : kBubbleActions) {
        if (name.find(candidate.fragment) >= 0) {
            action = &candidate;
            break;
        }
    }
    if (action == nullptr) {
        return;
    }
    showBubbleText(bubble, action->titleNode, getBubbleTitle(action->key));
    for (const char* row : action->rows) {
        showPart(bubble, row, true);
    }
    if (action == &kBubbleActions[0]) {
        // The last object in level order that offers the button gives the prices.
        bool found = false;
        ObjectDesc record;
        for (uint32_t i = 0; i < m_levelObjects.size(); ++i) {
            const CUniversalObjectNode* object = m_levelObjects[i];
            for (uint32_t b = 0; b < object->getBubbleButtonCount(); ++b) {
                if (object->getBubbleButton(b) == name) {
                    record = object->getObjectDesc();
                    found = true;
                    break;
                }
            }
        }
        // startStage counts from 1 and the list from 0: a startStage of 1 reads stages[0], while 0
        // gives -1 and is turned away by the test below.
        const int32_t stage = record.startStage - 1;
        // Without a stage to read the price rows stay hidden.
        if (!found || stage < 0 || stage >= static_cast<int32_t>(record.stages.size())) {
            return;
        }
        const SResourceAmounts& price = record.stages[static_cast<uint32_t>(stage)].upgradeCost;
        const struct {
            const char* row;
            const char* text;
            int32_t amount;
            int32_t stock;
        } rows[] = {{"1", "1_text", price.gold, m_gold},
                    {"2", "2_text", price.wood, m_wood},
                    {"3", "3_text", price.food, m_food}};
        for (const auto& row : rows) {
            showPart(bubble, row.row, true);
            tintBubblePrice(showBubbleText(bubble, row.text, core::CStringW(row.amount)),
                            row.amount > row.stock);
        }
    } else if (action == &kBubbleActions[2]) {
        // The rows are already in view from the table; the tint is asked for at 4 food and not at
        // 5.
        tintBubblePrice(findPart(bubble, "text_warrior"), m_food < kWarriorFood);
    }
}

// The anchor is dropped too, or the next showBuildingBubble would take its name over the one
// passed in.
void GGamePlayScene::hideBuildingBubble() {
    m_bubbleAnchor = nullptr;
    setVisibleIfAny(findInterfacePart(this, "bubble"), false);
}

// Describes an object's current stage. A stage that cannot be read or an empty title hides the
// bubble even if show is true; with show false nothing is filled in.
void GGamePlayScene::showObjectBubble(const ObjectDesc& record, const core::CVector3d& position, bool show) {
    scene::CBaseNode* bubble = findInterfacePart(this, "simple_bubble");
    if (bubble == nullptr) {
        return;
    }
    // The zero vector stands for no position: the bubble then stays at its last place.
    if (position != core::CVector3d(0, 0, 0)) {
        bubble->setPosition(position);
    }
    bubble->setPositionZ(2100.0f);
    bubble->setVisible(show);
    const int32_t index = record.startStage - 1;
    // A stage number outside the list is read as no stage.
    if (index < 0 || index >= static_cast<int32_t>(record.stages.size())) {
        hideObjectBubble();
        return;
    }
    const StageDesc& stage = record.stages[static_cast<uint32_t>(index)];
    // A stage title of "-" falls back to the object's own title. An empty one does not: it is
    // taken as it is and hides the bubble.
    const core::CString& titleKey = stage.stageTitle != "-" ? stage.stageTitle : record.nameTitle;
    if (titleKey.empty()) {
        hideObjectBubble();
        return;
    }
    if (!show) {
        return;
    }
    hideBubbleParts(bubble);
    const bool priced = stage.cost.isNonZero();
    const bool needsObject = !stage.needObject.empty();
    const bool weather = stage.weather != WEATHER_NONE;
    const bool yields = stage.income.isNonZero() || !stage.incomeObject.empty();
    scene::CBaseNode* title = showBubbleText(bubble, "_title", getBubbleTitle(titleKey.c_str()));
    if (!priced && !needsObject && !weather && !yields) {
        playState(title, "bottom");
        return;
    }
    playState(title, "top");
    // Weather goes before the rest: such a stage shows the weather text alone under its title,
    // even if it also has a cost or an income.
    if (weather) {
        const int32_t level = getLevelNumber();
        const bool crystal = stage.weather == WEATHER_RAIN && level >= 31 && level <= 43;
        const core::CString useKey = crystal ? core::CString("use_crystal") : getWeatherUseKey(stage.weather);
        showBubbleText(bubble, "_bottom_text", getBubbleTitle(useKey.c_str()));
        // A snow stage has no tower to point at.
        GWeatherTowerNode* tower = stage.weather != WEATHER_SNOW ? findTower(stage.weather) : nullptr;
        if (tower != nullptr) {
            tower->showArrow();
        }
        return;
    }
    scene::CBaseNode* needs = findPart(bubble, "_need");
    if (priced || needsObject) {
        setVisibleIfAny(needs, true);
        int32_t multiplier = 1;
        if (stage.speedUp) {
            // The remaining whole seconds, none once the work time has passed.
            const int64_t left = static_cast<int64_t>(stage.workTime) - record.elapsedWorkTime;
            // The division drops the fraction: a workTime of 10000 with 3500 elapsed leaves 6500
            // and a multiplier of 6, and less than 1000 gives 0.
            multiplier = left > 0 ? static_cast<int32_t>(left / 1000) : 0;
        }
        fillBubbleNeeds(needs, stage, multiplier);
    }
    scene::CBaseNode* income = findPart(bubble, "_income");
    if (yields) {
        fillBubbleIncome(income, stage);
    }
    // Income alone plays "top". With needs as well, the needs node goes to a y of 22 and income
    // plays "bottom"; needs alone go to 27.
    if (yields && !(priced || needsObject)) {
        playState(income, "top");
    } else if (needs != nullptr && (priced || needsObject)) {
        core::CVector3d place = needs->getPosition();
        place.y = yields ? 22.0f : 27.0f;
        needs->setPosition(place);
        if (yields) {
            playState(income, "bottom");
        }
    }
}

void GGamePlayScene::hideObjectBubble() {
    setVisibleIfAny(findInterfacePart(this, "simple_bubble"), false);
}

} // namespace game
