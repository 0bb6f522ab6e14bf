// The play scene's hint bubbles: the build panel's bubble and the blocks of the object bubble.
#include "game/play/GamePlayScene.h"

#include "engine/core/Numbers.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/Dictionary.h"
#include "engine/video/AtlasTexture.h"
#include "game/level/DataPaths.h"
#include "game/objects/LevelParts.h"
#include "game/shell/SceneParts.h"

namespace game {

using namespace tov;

namespace {

// Fills a bubble by hiding the direct children of a node and then turning on the ones the current
// kind or stage calls for, so parts from the previous filling do not linger. The build panel's
// bubble is driven by a fixed table indexed by kind, while the needs and income blocks read a
// StageDesc. Needs are also compared with the scene's stock and inventory to choose between the
// two price tints. Parts are found by name, and a text or sprite part that does not exist is
// skipped.
const video::CColor kPriceCovered(255, 0, 0, 0);
const video::CColor kPriceShort(255, 170, 0, 0);

// The build kinds of the panel's bubble, by kind number; a null key marks a kind without one.
struct SBuildBubbleKind {
    // The bubble's text part that takes the title; "title" is used in rows with a yield and
    // "title_mid" in tower rows, where the title stands alone.
    const char* titleNode;
    const char* key;
    // The yield row; null for a tower.
    const char* yieldRow;
    // The one child of "res_img_left" to show beside the yield. Tower rows leave it null, which is
    // fine because filling stops before it is read.
    const char* icon;
};

// The position in the table is the kind number, so rows must not be reordered or removed: kind 1
// is the mill, kind 4 is a gap that shows nothing, and kind 6 is the lightning tower.
const SBuildBubbleKind kBuildBubbleKinds[] = {
    {"title", "House", "+ 1", "ppl"},
    {"title", "Mill", "x 3", "food"},
    {"title", "Sawmill", "x 3", "wood"},
    {"title", "Factory", "x 3", "gold"},
    {nullptr, nullptr, nullptr, nullptr},
    {"title_mid", "Sun_tower", nullptr, nullptr},
    {"title_mid", "Lightning_tower", nullptr, nullptr},
    {"title_mid", "Wind_tower", nullptr, nullptr},
    {"title_mid", "Snow_tower", nullptr, nullptr},
};

// The bubble icon of an object name given to the sprite part of parent and shown; false, leaving
// the part as it is, for a name that may not be a file name or an icon that does not load.
bool showObjectIcon(const scene::CBaseNode* parent, const char* spriteName, const core::CString& object) {
    // The object name becomes part of a file path, so it is checked before the path is built.
    scene::CSpriteNode* sprite = findPartAs<scene::CSpriteNode>(parent, spriteName);
    if (sprite == nullptr || !isSafeDataName(core::CStringW(object))) {
        return false;
    }
    scene::SAtlasTexture* icon = loadContent<scene::SAtlasTexture>(
        core::CStringW("images/interface/obj_in_bubble/" + object + ".png"));
    if (icon == nullptr) {
        return false;
    }
    sprite->setAtlasTexture(icon);
    sprite->setVisible(true);
    // Gives back the reference taken by loadContent once the sprite has the texture. The early
    // returns above hold nothing to release.
    releaseContent(icon);
    return true;
}

// The text part of parent named name set to a number, unless there is none.
void setPartNumber(const scene::CBaseNode* parent, const char* name, int32_t value) {
    if (scene::CTextNode* text = findPartAs<scene::CTextNode>(parent, name)) {
        text->setText(core::CStringW(value));
    }
}

} // namespace

// Making the part visible matters as much as the text, because hideBubbleParts has usually just
// hidden it. Returns null when there is no such text part.
scene::CTextNode* GGamePlayScene::showBubbleText(const scene::CBaseNode* parent, const char* name,
                                                 const core::CStringW& text) {
    scene::CTextNode* node = findPartAs<scene::CTextNode>(parent, name);
    if (node != nullptr) {
        node->setText(text);
        node->setVisible(true);
    }
    return node;
}

// Without a dictionary the key itself serves as the title, so "Mill" would show as "Mill".
core::CStringW GGamePlayScene::getBubbleTitle(const char* key) {
    CDictionary* dictionary = findDictionary();
    return dictionary != nullptr ? dictionary->getText(core::CString(key)) : core::CStringW(key);
}

// Accepts null so that callers can pass the result of findPart directly.
void GGamePlayScene::tintBubblePrice(scene::CBaseNode* price, bool shortOf) {
    if (price != nullptr) {
        price->setTintColor(shortOf ? kPriceShort : kPriceCovered);
    }
}

// Reaches direct children alone: the node keeps its own visibility, and grandchildren keep their
// flags and reappear with their parent.
void GGamePlayScene::hideBubbleParts(scene::CBaseNode* node) {
    for (uint32_t i = 0; node != nullptr && i < node->getChildCount(); ++i) {
        node->getChild(i)->setVisible(false);
    }
}

void GGamePlayScene::fillBuildPanelBubble(int32_t kind) {
    scene::CBaseNode* bubble = findPanelNode("bubble");
    // Hiding comes before the kind is checked, so an out-of-range kind or the gap row leaves an
    // empty bubble rather than the previous kind's text.
    hideBubbleParts(bubble);
    if (bubble == nullptr || kind < 0 || kind >= static_cast<int32_t>(std::size(kBuildBubbleKinds)) ||
        kBuildBubbleKinds[kind].key == nullptr) {
        return;
    }
    const SBuildBubbleKind& entry = kBuildBubbleKinds[kind];
    showBubbleText(bubble, entry.titleNode, getBubbleTitle(entry.key));
    if (entry.yieldRow == nullptr) {
        return;
    }
    showBubbleText(bubble, "inc_count_text", core::CStringW(entry.yieldRow));
    const scene::CBaseNode* icons = findPart(bubble, "res_img_left");
    showPart(bubble, "res_img_left", true);
    for (const char* icon : {"food", "wood", "gold", "ppl"}) {
        // Each icon is set on or off explicitly, because hideBubbleParts on the bubble does not
        // reach the children of "res_img_left". For the mill "food" goes on and the other three go
        // off.
        showPart(icons, icon, core::CString(icon) == entry.icon);
    }
}

// Chooses between two layouts: a stage without a resource cost lists up to two objects, and a
// stage with one lists its prices and then the first object. The multiplier scales prices but not
// object counts.
void GGamePlayScene::fillBubbleNeeds(scene::CBaseNode* needs, const StageDesc& stage,
                                     int32_t multiplier) const {
    // Starts from the one-slot state, since an earlier stage may have left the block in "2_res".
    playState(needs, "1_res");
    hideBubbleParts(needs);
    showPart(needs, "need", true);
    showPart(needs, "count", true);
    const bool priced = stage.cost.isNonZero();
    const bool needsObject = !stage.needObject.empty();
    if (!priced) {
        // Objects only: the first in slot 1, a second one beside it.
        if (showObjectIcon(needs, "img_object", stage.needObject)) {
            setPartNumber(needs, "count", stage.needObjectCount);
        }
        // The tint follows the inventory whether or not the icon loaded: holding 1 of 2 needed
        // objects counts as short, holding 2 as covered.
        tintBubblePrice(findPart(needs, "count"),
                        getInventoryCount(stage.needObject) < stage.needObjectCount);
        if (!stage.needObject2.empty()) {
            if (showObjectIcon(needs, "img_object1", stage.needObject2)) {
                // Both objects share needObjectCount, so a count of 2 asks for two of each.
                setPartNumber(needs, "count1", stage.needObjectCount);
                showPart(needs, "count1", true);
            }
            tintBubblePrice(findPart(needs, "count1"),
                            getInventoryCount(stage.needObject2) < stage.needObjectCount);
            playState(needs, "2_res");
        }
        return;
    }
    struct SPrice {
        int32_t amount;
        int32_t stock;
        const char* icon;
    };
    const SPrice prices[] = {
        {stage.cost.food, m_food, "img_food"},
        {stage.cost.wood, m_wood, "img_wood"},
        {stage.cost.gold, m_gold, "img_gold"},
    };
    int32_t slot = 0;
    for (const SPrice& price : prices) {
        // Zero prices take no slot, so the numbering follows the prices that exist: with food 0,
        // wood 5 and gold 3, wood goes to slot 1 and gold to slot 2.
        if (price.amount == 0) {
            continue;
        }
        ++slot;
        // Two slots: every price after the first shares the second.
        const char* count = slot >= 2 ? "count1" : "count";
        if (slot >= 2) {
            playState(needs, "2_res");
            showPart(needs, "count1", true);
        }
        scene::CBaseNode* icon = findPart(needs, price.icon);
        // The icon's state follows its slot, which keeps it next to the count of the same number.
        playState(icon, slot >= 2 ? "2" : "1");
        setVisibleIfAny(icon, true);
        // The stock is compared with the multiplied price, as displayed: 20 times 3 shows 60 and
        // is short with 50 in stock. A product too large for the type stays at the limit instead
        // of wrapping to a negative price that would look covered.
        const int32_t shown = core::multiplySaturated(price.amount, multiplier);
        setPartNumber(needs, count, shown);
        tintBubblePrice(findPart(needs, count), shown > price.stock);
    }
    if (needsObject) {
        // Beside the prices only the first needed object has room.
        playState(needs, "2_res");
        showPart(needs, "count1", true);
        if (showObjectIcon(needs, "img_object1", stage.needObject)) {
            setPartNumber(needs, "count1", stage.needObjectCount);
        }
        tintBubblePrice(findPart(needs, "count1"),
                        getInventoryCount(stage.needObject) < stage.needObjectCount);
    }
}

// Shows a single yield. An income object wins over resources; otherwise the first nonzero one in
// the order food, wood, gold is used, so wood 4 with gold 2 shows just wood 4.
void GGamePlayScene::fillBubbleIncome(scene::CBaseNode* income, const StageDesc& stage) const {
    // The block is switched on itself because hideBubbleParts touches its children alone.
    setVisibleIfAny(income, true);
    hideBubbleParts(income);
    showPart(income, "income", true);
    showPart(income, "count", true);
    if (!stage.incomeObject.empty()) {
        if (showObjectIcon(income, "img_object", stage.incomeObject)) {
            setPartNumber(income, "count", stage.incomeObjectCount);
        }
        return;
    }
    const std::pair<int32_t, const char*> yields[] = {
        {stage.income.food, "img_food"}, {stage.income.wood, "img_wood"}, {stage.income.gold, "img_gold"}};
    for (const auto& yield : yields) {
        if (yield.first != 0) {
            showPart(income, yield.second, true);
            setPartNumber(income, "count", yield.first);
            return;
        }
    }
}

} // namespace game
