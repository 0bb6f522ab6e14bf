// The play scene's stock, deliveries, inventory and artefacts.
#include "game/play/GamePlayScene.h"

#include "engine/core/Logger.h"
#include "engine/core/Numbers.h"
#include "engine/gui/TextNode.h"
#include "engine/gui/WidgetParts.h"
#include "game/objects/LevelParts.h"
#include "game/shell/SoundCueNames.h"

namespace game {

using namespace tov;

// Keeps the scene's food, wood and gold, its inventory of named objects and its list of artefacts.
// The food, wood and gold calls pick a slot of member pointers and texts and hand it to one shared
// routine, so the three resources behave alike. Gains raise both the stock and the collected
// total, spending lowers only the stock, and setting overwrites the stock without a log line, a
// sound or a refresh. Deliveries use the same gain path and then feed the level statistics. The
// inventory is a pair of parallel arrays that must change together.
bool GGamePlayScene::isResourceType(int32_t type) {
    return type == RESOURCE_FOOD || type == RESOURCE_WOOD || type == RESOURCE_GOLD;
}

// The type is used directly as the row index, so the rows must stay in the order of the RESOURCE_
// values. There is no range test here: callers holding an arbitrary type must ask isResourceType
// first, as getResource, spendResource and deliverResource do.
const GGamePlayScene::SResourceSlot& GGamePlayScene::getResourceSlot(int32_t type) {
    static const SResourceSlot kSlots[] = {
        {&GGamePlayScene::m_food, &GGamePlayScene::m_collectedFood, "food_text", "ADD FOOD", "STOCK FOOD "},
        {&GGamePlayScene::m_wood, &GGamePlayScene::m_collectedWood, "wood_text", "ADD WOOD", "STOCK WOOD "},
        {&GGamePlayScene::m_gold, &GGamePlayScene::m_collectedGold, "gold_text", "ADD GOLD", "STOCK GOLD "},
    };
    return kSlots[type];
}

// Without a matching text node nothing is shown, and the stock itself is unaffected.
void GGamePlayScene::showStockText(const char* textName, int32_t value) {
    if (scene::CTextNode* text =
            scene::findPart<scene::CTextNode>(getInterfaceNode(), core::CName(textName))) {
        text->setText(core::CStringW(value));
    }
}

void GGamePlayScene::logStock(const SResourceSlot& slot) const {
    core::CString line(slot.stockLine);
    line.appendInt(this->*slot.stock);
    core::getLogger()->log(line, core::LOG_INFO);
}

// Runs last in addResource and spendResourceSlot, once the stock holds its new value; an earlier
// call would refresh the buttons and bubbles while the old value still stood.
void GGamePlayScene::refreshAfterStockChange() {
    updateBuildButtons();
    refreshObjectBubble();
    const scene::CBaseNode* bubble = findInterfacePart(this, "bubble");
    // Only a building bubble already on screen is shown again, so a change of stock does not open
    // one by itself.
    if (bubble != nullptr && bubble->isVisible()) {
        showBuildingBubble(core::CString());
    }
}

void GGamePlayScene::addResource(const SResourceSlot& slot, int32_t amount) {
    core::getLogger()->log(slot.logLine, core::LOG_INFO);
    // The two counters part as soon as something is spent: from zero, adding 10 and spending 4
    // leaves 6 in stock and 10 collected.
    this->*slot.stock = core::addSaturated(this->*slot.stock, amount);
    this->*slot.collected = core::addSaturated(this->*slot.collected, amount);
    logStock(slot);
    playSoundCue(getSoundCueNames().Add_Resource);
    showStockText(slot.textName, this->*slot.stock);
    // A zero amount still logs, plays the sound and refreshes the interface, but does not set off
    // the star.
    if (amount != 0) {
        scene::CBaseNode* text = findInterfacePart(this, slot.textName);
        if (scene::CBaseNode* star =
                text != nullptr ? text->findChildByName(core::CName("star"), 1) : nullptr) {
            star->applyState(core::CName("work"), nullptr, core::CName());
        }
    }
    refreshAfterStockChange();
}

// Does not refuse a price the stock can't cover: a stock of 3 less 5 gives -2, which is stored as
// 0. A caller that must have the full price has to compare first, as the press on
// add_warrior_button does with m_food.
void GGamePlayScene::spendResourceSlot(const SResourceSlot& slot, int32_t amount) {
    // The subtraction is done in 64 bits because a stock near INT32_MAX less a negative amount
    // would overflow 32 bits before the limits could be applied.
    const int64_t left = static_cast<int64_t>(this->*slot.stock) - amount;
    // A negative amount raises the stock, held at the limit.
    this->*slot.stock = left < 0 ? 0 : left > INT32_MAX ? INT32_MAX : static_cast<int32_t>(left);
    logStock(slot);
    showStockText(slot.textName, this->*slot.stock);
    refreshAfterStockChange();
}

void GGamePlayScene::addFood(int32_t amount) {
    addResource(getResourceSlot(RESOURCE_FOOD), amount);
}

void GGamePlayScene::addWood(int32_t amount) {
    addResource(getResourceSlot(RESOURCE_WOOD), amount);
}

void GGamePlayScene::addGold(int32_t amount) {
    addResource(getResourceSlot(RESOURCE_GOLD), amount);
}

void GGamePlayScene::spendFood(int32_t amount) {
    spendResourceSlot(getResourceSlot(RESOURCE_FOOD), amount);
}

void GGamePlayScene::spendWood(int32_t amount) {
    spendResourceSlot(getResourceSlot(RESOURCE_WOOD), amount);
}

void GGamePlayScene::spendGold(int32_t amount) {
    spendResourceSlot(getResourceSlot(RESOURCE_GOLD), amount);
}

// Stores the value as given and updates only the shown number. The collected total and the build
// buttons are left alone, so a caller that needs the buttons to follow must refresh them itself.
void GGamePlayScene::setResourceSlot(const SResourceSlot& slot, int32_t value) {
    this->*slot.stock = value;
    showStockText(slot.textName, value);
}

void GGamePlayScene::setFood(int32_t value) {
    setResourceSlot(getResourceSlot(RESOURCE_FOOD), value);
}

void GGamePlayScene::setWood(int32_t value) {
    setResourceSlot(getResourceSlot(RESOURCE_WOOD), value);
}

void GGamePlayScene::setGold(int32_t value) {
    setResourceSlot(getResourceSlot(RESOURCE_GOLD), value);
}

// An unknown type reads as 0 and does not reach the slot table.
int32_t GGamePlayScene::getResource(int32_t type) const {
    return isResourceType(type) ? this->*getResourceSlot(type).stock : 0;
}

void GGamePlayScene::spendResource(int32_t type, int32_t amount) {
    if (isResourceType(type)) {
        spendResourceSlot(getResourceSlot(type), amount);
    }
}

// The multiplier applies only when the delivery is made at a building that exists. With a
// multiplier of 2, an amount of 5 adds 10 to the stock, the building's counter and the level
// total; away from the building it adds 5, and the building's counter stays as it was.
void GGamePlayScene::deliverResource(int32_t type, int32_t amount, bool atBuilding) {
    struct SDelivery {
        CUniversalObjectNode* GGamePlayScene::*building;
        // The award counter of deliveries at the building.
        int32_t AwardStats::*buildingCounter;
    };
    // Indexed by type like the slot table, so both tables need the same row order.
    static const SDelivery kDeliveries[] = {
        {&GGamePlayScene::m_mill, &AwardStats::food_farm},
        {&GGamePlayScene::m_lumberCamp, &AwardStats::wood_lumbercamp},
        {&GGamePlayScene::m_mine, &AwardStats::gold_mine},
    };
    // Must stand before the table lookup, since it also keeps an unknown type from being used as
    // an index.
    if (amount == 0 || !isResourceType(type)) {
        return;
    }
    const SDelivery& delivery = kDeliveries[type];
    CUniversalObjectNode* building = this->*delivery.building;
    int32_t counted = amount;
    if (atBuilding && building != nullptr) {
        counted = core::multiplySaturated(building->getDeliveryMultiplier(), amount);
        if (type == RESOURCE_GOLD) {
            core::getLogger()->log("***********GOLD FROM BUILDING", core::LOG_INFO);
        }
        addResource(getResourceSlot(type), counted);
        building->playAddResource();
        m_levelStats.*delivery.buildingCounter =
            core::addSaturated(m_levelStats.*delivery.buildingCounter, counted);
    } else {
        addResource(getResourceSlot(type), counted);
    }
    m_levelStats.all_resource_on_level = core::addSaturated(m_levelStats.all_resource_on_level, counted);
    if (type == RESOURCE_GOLD) {
        m_levelStats.gold_ready = core::addSaturated(m_levelStats.gold_ready, counted);
    }
}

// Gives the index that is valid in both inventory arrays, or -1 for a name not held.
int32_t GGamePlayScene::findInventoryEntry(const core::CString& name) const {
    for (uint32_t i = 0; i < m_inventoryNames.size(); ++i) {
        if (m_inventoryNames[i] == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t GGamePlayScene::getInventoryCount(const core::CString& name) const {
    const int32_t entry = findInventoryEntry(name);
    return entry >= 0 ? m_inventoryCounts[entry] : 0;
}

// A known name raises its existing count instead of adding a second entry, so each name appears
// once and the first match in findInventoryEntry is the only one.
void GGamePlayScene::addInventoryObject(const core::CString& name, int32_t count) {
    if (name.empty() || count < 1) {
        return;
    }
    showInventoryIcon(name, static_cast<uint32_t>(count));
    const int32_t entry = findInventoryEntry(name);
    if (entry >= 0) {
        m_inventoryCounts[entry] = core::addSaturated(m_inventoryCounts[entry], count);
    } else {
        // Both arrays grow in the same step, because the count of the name at index i is read at
        // index i.
        m_inventoryNames.push_back(name);
        m_inventoryCounts.push_back(count);
    }
}

// Removal is all or nothing: with 2 held, a request for 3 changes neither the count nor the icons.
void GGamePlayScene::removeInventoryObject(const core::CString& name, int32_t count) {
    const int32_t entry = name.empty() || count < 1 ? -1 : findInventoryEntry(name);
    // The panel follows only a removal the inventory makes.
    if (entry < 0 || m_inventoryCounts[entry] < count) {
        return;
    }
    removeInventoryIcon(name, static_cast<uint32_t>(count));
    m_inventoryCounts[entry] -= count;
    // An entry that reaches zero leaves both arrays at the same index, which keeps the later names
    // beside their own counts.
    if (m_inventoryCounts[entry] == 0) {
        m_inventoryNames.erase(entry);
        m_inventoryCounts.erase(entry);
    }
}

// Duplicates are kept on purpose of the count: adding one name twice makes countArtefacts return 2
// for it.
void GGamePlayScene::addArtefact(const core::CString& name) {
    m_artefacts.push_back(name);
}

int32_t GGamePlayScene::countArtefacts(const core::CString& name) const {
    int32_t count = 0;
    for (uint32_t i = 0; i < m_artefacts.size(); ++i) {
        count += m_artefacts[i] == name ? 1 : 0;
    }
    return count;
}

// Both names must match; the first such object in level order wins, and -1 means there is none.
int32_t GGamePlayScene::findObjectPlaceByStage(const core::CString& configName,
                                               const core::CString& stageName) const {
    for (uint32_t i = 0; i < m_levelObjects.size(); ++i) {
        const CUniversalObjectNode* object = m_levelObjects[i];
        if (object->getConfigName() == configName && object->getStageName() == stageName) {
            return object->getPlace();
        }
    }
    return -1;
}

// Follows m_hoveredObject, which the hover handlers set and clear, so the bubble under a resting
// pointer is shown anew when the stock changes.
void GGamePlayScene::refreshObjectBubble() {
    if (m_hoveredObject != nullptr) {
        m_hoveredObject->showBubble(true);
    } else {
        hideObjectBubble();
    }
}

} // namespace game
