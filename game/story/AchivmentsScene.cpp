/*
 * Draws the player's progress from stored values and lets the player browse it. All lighting is
 * done once, in onPostLoad, which first finds the "Scene" node that part() searches, then colours
 * achievements by profile values and path segments by the controller's totals. Tab and pager
 * presses afterwards show and hide parts without lighting them again. Both page holders share
 * m_currentPage, so opening either one resets it to 0. Node names do double duty as profile keys
 * and dictionary keys, so the scene data and this code must agree on them.
 */
#include "game/story/AchivmentsScene.h"

#include "engine/core/Logger.h"
#include "engine/io/Dictionary.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "game/objects/LevelParts.h"
#include "game/shell/GameController.h"
#include "game/shell/SceneParts.h"
#include "game/story/AwardStats.h"
#include "game/story/StoryParts.h"

namespace game {

using namespace tov;

namespace {

constexpr uint32_t kKeyEscape = 27;
// Put on the first image of a collected achievement. Nothing here sets an unlit tint, so
// uncollected ones keep the look they were loaded with.
const video::CColor kLit(0xFFFFFFFFu);
const video::CColor kReached(0xFF000000u);
// Added to the hovered control's own position: a control at (100, 200, 0) puts the bubble at (155,
// 230, 200).
const core::CVector3d kTooltipOffset(55.0f, 30.0f, 200.0f);
// Every achievement but the one for all of them.
constexpr uint32_t kAllButOne = 47;

// Pages of achievements collected or not, and of achievements with three thresholds.
const char* const kPlainPages[] = {"4_flag", "7_flag"};
// OnEventSceneNotifyHoverSet spells out the page names of both lists again, so a page added here
// gets no tooltip until it is added there too.
const char* const kTierPages[] = {"1_flag", "8_flag"};

// The two page holders and their pagers.
const GAchivmentsScene::SPager kAchievementPager = {"flagAchiv", "Forward", "Backward"};
const GAchivmentsScene::SPager kHeroPager = {"flagHero", "ForwardHero", "BackwardHero"};

// A segment of the hero's path, lit by a finished level's flag or by the level index reached.
struct SSegment {
    const char* name;
    bool AwardStats::*flag;
    // Read only when flag is null; the segment is lit from this index upwards, so index 25 lights
    // seg3 (22) but not seg4 (27).
    int32_t levelIndex;
};

const SSegment kSegments[] = {
    {"seg7", &AwardStats::level_2, 0},
    {"seg6", &AwardStats::level_3, 0},
    {"seg9", &AwardStats::level_12, 0},
    {"seg10", &AwardStats::level_24, 0},
    {"seg8", &AwardStats::level_34_snow, 0},
    {"seg2", &AwardStats::level_13, 0},
    {"seg1", &AwardStats::level_17, 0},
    {"seg3", nullptr, 22},
    {"seg4", nullptr, 27},
    {"seg5", &AwardStats::level_40, 0},
    {"seg11", &AwardStats::level_30, 0},
};

// Looks at the direct parent only, so a node nested deeper inside a page does not match.
bool parentIs(const scene::CBaseNode* node, std::initializer_list<const char*> names) {
    const scene::CBaseNode* parent = node != nullptr ? node->getParent() : nullptr;
    for (const char* name : names) {
        if (hasName(parent, name)) {
            return true;
        }
    }
    return false;
}

void tint(scene::CBaseNode* node, video::CColor color) {
    if (node != nullptr) {
        node->setTintColor(color);
    }
}

// Whether node is a segment of the hero's path: it has the parts "seg" and "img".
bool isSegment(const scene::CBaseNode* node) {
    return findDirectChild(node, "seg") != nullptr && findDirectChild(node, "img") != nullptr;
}

// Reads 0 without an active profile. The profile is looked up on each call, so the tooltip shows
// the value as it stands when hovering.
int32_t profileInt(const core::CString& key) {
    const CProfile* profile = getActivePlayerProfile();
    return profile != nullptr ? profile->getInt(key) : 0;
}

} // namespace

TOV_GAME_CLASS_NAME(GAchivmentsScene, u"GAchivmentsScene")

GAchivmentsScene::GAchivmentsScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                                   scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

GAchivmentsScene::~GAchivmentsScene() {
    core::getLogger()->log(">>>>>>>Achivements destruct", core::LOG_INFO);
}

scene::CBaseNode* GAchivmentsScene::part(const char* name) const {
    return findDirectChild(m_sceneNode, name);
}

void GAchivmentsScene::onPostLoad() {
    GBaseScene::onPostLoad();
    // The later steps go through part() or m_sceneNode, so this has to come before them.
    m_sceneNode = findDirectChild(this, "Scene");
    m_bubble = part("bubble");
    showPagesTab(kAchievementPager, kHeroPager);
    const uint32_t collected = lightAchievements();
    // Equality, not a minimum: 46 leaves all_medals unlit. Changing how many achievements the
    // pages hold means changing kAllButOne with it.
    if (collected == kAllButOne) {
        scene::CBaseNode* all = findNodePath(m_sceneNode, "flagAchiv/7_flag/all_medals");
        tint(findDirectChild(all, "img1"), kLit);
        showPart(all, "g1", true);
    }
    // The path is lit while its tab is hidden; showPathTab later only shows the result.
    lightPath();
}

// Walks the children of each page and uses each child's name as its profile key. Renaming a node
// in the scene data therefore cuts it off from its stored value.
uint32_t GAchivmentsScene::lightAchievements() {
    const CProfile* profile = getActivePlayerProfile();
    scene::CBaseNode* pages = part("flagAchiv");
    uint32_t collected = 0;
    for (const char* pageName : kPlainPages) {
        const scene::CBaseNode* page = findDirectChild(pages, pageName);
        for (uint32_t i = 0; page != nullptr && i < page->getChildCount(); ++i) {
            scene::CBaseNode* achievement = page->getChild(i);
            if (profile != nullptr && profile->getBool(achievement->getName().getString())) {
                tint(findDirectChild(achievement, "img1"), kLit);
                showPart(achievement, "g1", true);
                ++collected;
            }
        }
    }
    for (const char* pageName : kTierPages) {
        const scene::CBaseNode* page = findDirectChild(pages, pageName);
        for (uint32_t i = 0; page != nullptr && i < page->getChildCount(); ++i) {
            scene::CBaseNode* achievement = page->getChild(i);
            const uint32_t value = static_cast<uint32_t>(profileInt(achievement->getName().getString()));
            // The thresholds are the scene file's texts, read as numbers; each tier counts alone.
            static const char* const kTexts[] = {"text1", "text2", "text3"};
            static const char* const kImages[] = {"img1", "img2", "img3"};
            static const char* const kMarks[] = {"g1", "g2", "g3"};
            // With thresholds 5, 10 and 20 a value of 12 lights tiers 0 and 1 and skips tier 2, so
            // the achievement does not yet count as collected.
            for (uint32_t tier = 0; tier < 3; ++tier) {
                const uint32_t threshold =
                    static_cast<uint32_t>(getTextAt(achievement, kTexts[tier]).toInt());
                if (value < threshold) {
                    continue;
                }
                scene::CBaseNode* image = findDirectChild(achievement, kImages[tier]);
                if (tier == 0) {
                    tint(image, kLit);
                } else {
                    setVisibleIfAny(image, true);
                }
                showPart(achievement, kMarks[tier], true);
                tint(findDirectChild(achievement, kTexts[tier]), kReached);
                if (tier == 2) {
                    ++collected;
                }
            }
        }
    }
    return collected;
}

void GAchivmentsScene::lightPath() {
    const scene::CBaseNode* path = part("2_flag");
    // Segments are set to black first and the earned ones to normal afterwards; the other order
    // would darken them again.
    for (uint32_t i = 0; path != nullptr && i < path->getChildCount(); ++i) {
        scene::CBaseNode* segment = path->getChild(i);
        if (scene::CBaseNode* seg = findDirectChild(segment, "seg")) {
            playState(seg, "black");
            playState(findDirectChild(segment, "img"), "black");
        }
    }
    GGameController* controller = GGameController::getInstance();
    // Without a controller the whole path stays black.
    if (controller == nullptr) {
        return;
    }
    const AwardStats& totals = controller->getAwardStats();
    for (const SSegment& entry : kSegments) {
        const bool lit =
            entry.flag != nullptr ? totals.*entry.flag : controller->getLevelIndex() >= entry.levelIndex;
        if (lit) {
            scene::CBaseNode* segment = findDirectChild(path, entry.name);
            playState(findDirectChild(segment, "seg"), "normal");
            playState(findDirectChild(segment, "img"), "normal");
        }
    }
}

// Hides every page before showing page 0, so pages left visible by the scene data or an earlier
// turn do not overlap. m_currentPage is reset even when the holder is missing or empty.
void GAchivmentsScene::showFirstPage(const char* holderName) {
    scene::CBaseNode* holder = part(holderName);
    for (uint32_t i = 0; holder != nullptr && i < holder->getChildCount(); ++i) {
        holder->getChild(i)->setVisible(false);
    }
    setVisibleIfAny(holder, true);
    if (holder != nullptr && holder->getChildCount() > 0) {
        holder->getChild(0)->setVisible(true);
    }
    m_currentPage = 0;
}

void GAchivmentsScene::turnPage(const char* holderName, int32_t step) {
    scene::CBaseNode* holder = part(holderName);
    const uint32_t count = holder != nullptr ? holder->getChildCount() : 0;
    if (count == 0) {
        return;
    }
    // Adding count before subtracting keeps the unsigned index from wrapping below zero: of 3
    // pages, stepping back from 0 gives (0 + 3 - 1) % 3 = 2, and forward from 2 gives (2 + 1) % 3
    // = 0.
    m_currentPage = step > 0 ? (m_currentPage + 1) % count : (m_currentPage + count - 1) % count;
    for (uint32_t i = 0; i < count; ++i) {
        holder->getChild(i)->setVisible(false);
    }
    holder->getChild(m_currentPage % count)->setVisible(true);
}

void GAchivmentsScene::showPagesTab(const SPager& shown, const SPager& hidden) {
    showFirstPage(shown.holder);
    showPart(m_sceneNode, "2_flag", false);
    showPart(m_sceneNode, hidden.holder, false);
    showPart(m_sceneNode, shown.forward, true);
    showPart(m_sceneNode, shown.backward, true);
    showPart(m_sceneNode, hidden.forward, false);
    showPart(m_sceneNode, hidden.backward, false);
}

void GAchivmentsScene::showPathTab() {
    showPart(m_sceneNode, "2_flag", true);
    // The names repeat those in kAchievementPager and kHeroPager, so a change to either pager has
    // to be made here as well.
    for (const char* name : {"flagHero", "flagAchiv", "Forward", "Backward", "ForwardHero", "BackwardHero"}) {
        showPart(m_sceneNode, name, false);
    }
    // start_seg and its text are the state shown while no segment is hovered; the hover handlers
    // take it away and bring it back.
    showPart(part("2_flag"), "start_seg", true);
    setTextAt(m_sceneNode, "txt", findDictionary()->getText("start_seg"));
    showPart(m_sceneNode, "txt", true);
}

// Shared by the exit button and Escape so that both leave with the same arguments.
void GAchivmentsScene::exit() {
    navigateBack(0, core::CName(), core::CName("NoTransTo"));
}

bool GAchivmentsScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    return GBaseScene::OnEventSceneNotifyNavigatePreview(event) || event->getToScene() == this;
}

bool GAchivmentsScene::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    if (GBaseScene::OnEventSceneNotifyPress(event)) {
        return true;
    }
    const scene::CBaseNode* control = event->getControl();
    if (hasName(control, "ExitButton")) {
        exit();
        return true;
    }
    if (hasName(control, "1") || hasName(control, "3")) {
        const bool heroes = hasName(control, "3");
        showPagesTab(heroes ? kHeroPager : kAchievementPager, heroes ? kAchievementPager : kHeroPager);
        // showPagesTab leaves this text alone, and the path tab may have left it showing.
        showPart(m_sceneNode, "txt", false);
    } else if (hasName(control, "2")) {
        showPathTab();
    } else {
        for (const SPager* pager : {&kAchievementPager, &kHeroPager}) {
            if (hasName(control, pager->forward) || hasName(control, pager->backward)) {
                turnPage(pager->holder, hasName(control, pager->forward) ? 1 : -1);
            }
        }
    }
    return false;
}

bool GAchivmentsScene::OnEventKeyUp(CEventKeyUp* event) {
    if (GBaseScene::OnEventKeyUp(event)) {
        return true;
    }
    if (event->getKeyCode() != kKeyEscape) {
        return false;
    }
    exit();
    return true;
}

bool GAchivmentsScene::OnEventSceneNotifyHoverSet(CEventSceneNotifyHoverSet* event) {
    scene::CBaseNode* control = event->getNewNode();
    if (control == nullptr) {
        return true;
    }
    const core::CString name = control->getName().getString();
    core::getLogger()->log(core::CString("hover set - ") + name, core::LOG_INFO);
    if (parentIs(control, {"2_flag"})) {
        showPart(part("2_flag"), "start_seg", false);
    }
    if (isSegment(control)) {
        scene::CBaseNode* seg = findDirectChild(control, "seg");
        // isSegment has just found this part, so it needs no null check. The depth is raised while
        // hovering and lowered again by OnEventSceneNotifyHoverKill.
        seg->setPositionZ(10.0f);
        playState(seg, "hover_set");
        playState(findDirectChild(control, "img"), "visible");
        setTextAt(m_sceneNode, "txt", findDictionary()->getText(name));
        showPart(m_sceneNode, "txt", true);
    }
    const bool tiers = parentIs(control, {"1_flag", "8_flag"});
    if (tiers || parentIs(control, {"4_flag", "7_flag"})) {
        // The dictionary is asked for the node's name with a suffix: a node named level_2 uses
        // level_2_name and level_2_text.
        setTextAt(m_bubble, "Name", findDictionary()->getText(name + "_name"));
        setTextAt(m_bubble, "Text", findDictionary()->getText(name + "_text"));
        if (tiers) {
            setTextAt(m_bubble, "Text2", formatText("Collected", core::CStringW(profileInt(name))));
        }
        // Set on each achievement hover, since the bubble is reused and a tiered achievement may
        // have left the line visible.
        showPart(m_bubble, "Text2", tiers);
        if (m_bubble != nullptr) {
            m_bubble->setPosition(control->getPosition() + kTooltipOffset);
            m_bubble->setVisible(true);
        }
    }
    return true;
}

bool GAchivmentsScene::OnEventSceneNotifyHoverKill(CEventSceneNotifyHoverKill* event) {
    // Done before looking at the old node, so the bubble goes away whatever the pointer has left.
    setVisibleIfAny(m_bubble, false);
    scene::CBaseNode* control = event->getOldNode();
    if (parentIs(control, {"2_flag"})) {
        if (isSegment(control)) {
            scene::CBaseNode* seg = findDirectChild(control, "seg");
            playState(seg, "hover_kill");
            playState(findDirectChild(control, "img"), "invisible");
            // The last segment lies over its neighbours.
            seg->setPositionZ(hasName(control, "seg11") ? 3.0f : 2.0f);
        }
        showPart(part("2_flag"), "start_seg", true);
        setTextAt(m_sceneNode, "txt", findDictionary()->getText("start_seg"));
    }
    return true;
}

} // namespace game
