/*
 * Turns the outcome of a level into the results screen and the player's saved progress. Most of
 * the work happens in the navigation preview, which fills the award slots, writes the figures,
 * shows the medal, stores time and medal, opens the next level and saves the profile. The award
 * list, statistics, medal and time therefore have to be set before the scene is entered. Hovering
 * a slot later reads back the tag left there to build its tooltip, and the buttons lead on to the
 * level choice or the intro scene.
 */
#include "game/story/LevelResultsScene.h"

#include "engine/core/Logger.h"
#include "engine/core/Numbers.h"
#include "engine/gui/SpriteNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/Dictionary.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/AtlasTexture.h"
#include "game/level/DataPaths.h"
#include "game/objects/LevelParts.h"
#include "game/shell/ChoiceLevelScene.h"
#include "game/shell/GameController.h"
#include "game/shell/IntroScene.h"
#include "game/shell/SceneParts.h"
#include "game/story/StoryParts.h"

namespace game {

using namespace tov;

namespace {

// The badge of a level won without building anything.
const char kBuildNothingBadge[] = "levels/common/achivments/medalWL3/once/66.png";
// Does double duty: the profile flag tested in the preview, and the tag from which the tooltip
// builds "level_not_building_name" and "level_not_building_text".
const char kBuildNothingKey[] = "level_not_building";
// The levels whose "ContinueButton" leads to a cartoon (0-based).
const int32_t kCartoonLevels[] = {16, 29, 42, 44};
// The last level key that winning opens: "Level46" after level 45.
constexpr int32_t kLastOpenedLevel = 46;
// Where the tooltip stands from the slot, in pixels and depth.
const core::CVector3d kTooltipOffset(55.0f, 30.0f, 200.0f);
// How far the award row moves right for 0 to 5 filled slots.
const float kRowShift[] = {250.0f, 250.0f, 208.0f, 165.0f, 108.0f, 66.0f};

core::CString levelKey(const char* prefix, int32_t level) {
    core::CString key(prefix);
    key.appendInt(level);
    return key;
}

// Without a profile the stored total counts as 0, so awards are judged as for a new player.
int32_t profileInt(const CProfile* profile, const core::CString& key) {
    return profile != nullptr ? profile->getInt(key) : 0;
}

bool profileBool(const CProfile* profile, const core::CString& key) {
    return profile != nullptr && profile->getBool(key);
}

struct SMedalLook {
    MedalType medal;
    const char* node;
    const char* congrats;
};

// The node name is also the state that "lenta" plays. For a medal value not in this table
// showMedal shows no medal and stores nothing.
const SMedalLook kMedalLooks[] = {
    {MEDAL_GOLD, "gold", "Congrats_gold"},
    {MEDAL_SILVER, "silver", "Congrats_silver"},
    {MEDAL_BRONZE, "bronze", "Congrats_bronze"},
};

} // namespace

TOV_GAME_CLASS_NAME(GLevelResultsScene, u"GLevelResultsScene")

GLevelResultsScene::GLevelResultsScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                                       scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

bool GLevelResultsScene::loadAwardsConfig(io::IXmlReader* reader) {
    return readAwardsConfig(reader, m_awards);
}

// Returns the image of the highest tier newly reached, or null. The pointer leads into the award's
// own record, so m_awards must not change while it is in use. With tiers 10, 20 and 50, a stored
// total of 8 and a value of 15 make 23: silver is returned and bronze gets no slot of its own.
const core::CString* GLevelResultsScene::chooseTier(const AwardDesc& award) const {
    // "level_cross_nonstop" counts won levels, not this level's value.
    const int32_t* counter =
        award.nameTitle == "level_cross_nonstop" ? nullptr : m_levelStats.findCounter(award.nameTitle);
    // An award with no counter gets 0 and so cannot reach a new tier.
    const uint32_t value = counter != nullptr ? static_cast<uint32_t>(*counter) : 0;
    uint32_t before = static_cast<uint32_t>(profileInt(getActivePlayerProfile(), award.nameTitle));
    const uint32_t gold = static_cast<uint32_t>(award.g);
    const uint32_t silver = static_cast<uint32_t>(award.s);
    const uint32_t bronze = static_cast<uint32_t>(award.b);
    uint32_t reached = value;
    if (award.accumulate != 0) {
        // The stored total must not yet include this level, or its value would count twice.
        reached = before + value;
    } else {
        // A single level's best: a tier this level beats is earned again from nothing.
        for (const uint32_t tier : {bronze, silver, gold}) {
            if (before < tier && value >= tier) {
                before = 0;
                break;
            }
        }
    }
    // Best tier first, and each asks that the stored value was below it, so a tier already held is
    // not shown again. For an award judged by one level, a stored 30 and a new 25 return null with
    // tiers 10, 20 and 50.
    if (reached >= gold && before < gold) {
        return &award.file_path_g;
    }
    if (reached >= silver && before < silver) {
        return &award.file_path_s;
    }
    if (reached >= bronze && before < bronze) {
        return &award.file_path_b;
    }
    return nullptr;
}

// Each early return leaves the slot as the scene has it; the callers count the slot as used all
// the same.
void GLevelResultsScene::fillSlot(uint32_t slot, const core::CString& path, const core::CString& tag) {
    scene::CBaseNode* row = findDirectChild(m_sceneNode, "achiv_medal");
    // More awards than slots: the row shows those it has room for.
    if (row == nullptr || slot >= row->getChildCount()) {
        return;
    }
    const core::CStringW widePath(path);
    if (!isSafeDataPath(widePath)) {
        return;
    }
    scene::SAtlasTexture* image = loadContent<scene::SAtlasTexture>(widePath);
    if (image == nullptr) {
        return;
    }
    scene::CBaseNode* node = row->getChild(slot);
    if (scene::CSpriteNode* sprite = castTo<scene::CSpriteNode>(findDirectChild(node, "img"))) {
        sprite->setAtlasTexture(image);
    }
    image->release();
    // Keeps the award's key in the slot itself, the only link the hover handler has from a slot to
    // its texts.
    setTextAt(node, "dic_tag", core::CStringW(tag));
}

void GLevelResultsScene::showMedal(uint32_t levelNumber) {
    scene::CBaseNode* medals = findDirectChild(m_sceneNode, "medal");
    setVisibleIfAny(findDirectChild(medals, "gold"), false);
    CProfile* profile = getActivePlayerProfile();
    const core::CString key = levelKey("Level", static_cast<int32_t>(levelNumber));
    for (const SMedalLook& look : kMedalLooks) {
        if (look.medal != m_medal) {
            continue;
        }
        scene::CBaseNode* node = findDirectChild(medals, look.node);
        setVisibleIfAny(node, true);
        playState(node, "work");
        playState(findDirectChild(m_sceneNode, "lenta"), look.node);
        setTextAt(m_sceneNode, "Congrats", findDictionary()->getText(core::CString(look.congrats)));
        // A stored medal only improves.
        if (profile != nullptr &&
            (m_medal == MEDAL_GOLD || !profile->hasProperty(key) || profile->getInt(key) > m_medal)) {
            // A smaller number is the better medal: the stored one is replaced when it is greater
            // than the new one. Gold is written without comparing.
            profile->setInt(key, m_medal);
        }
    }
}

bool GLevelResultsScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    if (GBaseScene::OnEventSceneNotifyNavigatePreview(event)) {
        return true;
    }
    // Coming from itself is passed over because the row's shift is added to its present position,
    // so a second pass would move it again.
    if (event->getToScene() != this || event->getFromScene() == this) {
        return false;
    }
    GGameController* controller = GGameController::getInstance();
    m_sceneNode = findDirectChild(this, "Scene");
    m_levelIndex = controller != nullptr ? controller->getLevelIndex() : 0;
    m_bubble = findDirectChild(m_sceneNode, "bubble");
    CProfile* profile = getActivePlayerProfile();
    // The controller counts levels from 0; the award records and the profile keys count from 1.
    const int32_t levelNumber = m_levelIndex + 1;

    uint32_t filled = 0;
    for (const AwardDesc& award : m_awards) {
        if (award.level != "-1") {
            if (award.level.toInt() == levelNumber && !profileBool(profile, award.nameTitle)) {
                fillSlot(filled++, award.file_path, award.nameTitle);
            }
        } else if (const core::CString* tier = chooseTier(award)) {
            fillSlot(filled++, *tier, award.nameTitle);
        }
    }
    // hasProperty is asked separately so that a profile without the entry gets no badge; it takes
    // a stored false.
    if (m_levelStats.level_not_building && profile != nullptr && profile->hasProperty(kBuildNothingKey) &&
        !profile->getBool(kBuildNothingKey)) {
        fillSlot(filled++, core::CString(kBuildNothingBadge), core::CString(kBuildNothingKey));
    }

    if (m_victory) {
        setTextAt(m_sceneNode, "LevelCompleteText",
                  formatText("Level_Complete", core::CStringW(levelNumber)));
    }
    // Whole milliseconds; a time the clock cannot have given shows as none.
    const float time = m_levelTime > 0.0f && m_levelTime < 4294967040.0f ? m_levelTime : 0.0f;
    // 4294967040 is 2^32 - 256, the largest float below 2^32, so the cast stays in range;
    // converting a float beyond it is undefined in C++. A NaN fails the comparisons and becomes 0.
    setTextAt(m_sceneNode, "TimeText", core::formatMinutesSeconds(static_cast<uint32_t>(time)));
    setTextAt(m_sceneNode, "ResourceText", core::CStringW(m_levelStats.all_resource_on_level));
    setTextAt(m_sceneNode, "BuildingsText", core::CStringW(m_levelStats.building_ready));
    setTextAt(m_sceneNode, "EnemiesText", core::CStringW(m_levelStats.enemy_kill));
    if (profile != nullptr) {
        // Takes the place of any earlier time, better or worse.
        profile->setFloat(levelKey("timeLevel", levelNumber), m_levelTime);
    }
    showMedal(static_cast<uint32_t>(levelNumber));

    if (filled == 0) {
        setVisibleIfAny(findDirectChild(m_sceneNode, "Award"), false);
    }
    scene::CBaseNode* row = findDirectChild(m_sceneNode, "achiv_medal");
    // The test keeps filled inside the table. Two filled slots move the row right by 208; six or
    // more leave it in place.
    if (row != nullptr && filled < sizeof(kRowShift) / sizeof(kRowShift[0])) {
        core::CVector3d position = row->getPosition();
        position.x += kRowShift[filled];
        row->setPosition(position);
    }

    const core::CString nextKey = levelKey("Level", m_levelIndex + 2);
    // m_levelIndex + 2 is the next level's number counted from 1: index 44 opens "Level46" and
    // index 45 nothing. A stored value other than 0 is kept, so replaying a level does not reset
    // the next one.
    if (profile != nullptr && m_levelIndex + 2 <= kLastOpenedLevel && profile->getInt(nextKey) == 0) {
        profile->setInt(nextKey, MEDAL_OPEN);
    }
    // Comes last so that the time, the medal and the opened level are all part of what is saved.
    if (CProfileManager* profiles = findProfileManager()) {
        profiles->saveUserProfiles();
    }
    return true;
}

bool GLevelResultsScene::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    const scene::CBaseNode* control = event->getControl();
    GGameController* controller = GGameController::getInstance();
    if (hasName(control, "MainMenuButton")) {
        if (controller == nullptr) {
            return false;
        }
        if (scene::CSceneManager* overlay = controller->getOverlaySceneManager()) {
            overlay->switchToScene(nullptr);
        }
        content::CContentManager* content = controller->getContentManager();
        scene::CBaseNode* loaded = content != nullptr
                                       ? content->createContent<scene::CBaseNode>(
                                             core::CStringW(u"scenes/ChoiceLevelScene.tscn"), true)
                                       : nullptr;
        GChoiceLevelScene* choice = castTo<GChoiceLevelScene>(loaded);
        scene::CSceneManager* manager = getSceneManager();
        if (choice == nullptr || manager == nullptr) {
            tov::releaseContent(loaded);
            return false;
        }
        manager->switchToScene(choice, scene::getNavToName());
        choice->release();
        return true;
    }
    if (hasName(control, "ContinueButton")) {
        const int32_t index = controller != nullptr ? controller->getLevelIndex() : 0;
        bool cartoon = false;
        // GCartoonScene picks its first slide by the same 0-based index, so this list and its
        // switch have to agree: 16 leads to a cartoon, 17 to the map.
        for (const int32_t level : kCartoonLevels) {
            cartoon = cartoon || level == index;
        }
        navigateToIntroScene(cartoon ? LoadCartoon : LoadMap, core::CString());
    } else if (hasName(control, "RestartButton")) {
        navigateToIntroScene(LoadLevel, core::CString());
    }
    return true;
}

bool GLevelResultsScene::OnEventSceneNotifyHoverSet(CEventSceneNotifyHoverSet* event) {
    scene::CBaseNode* control = event->getNewNode();
    scene::CBaseNode* row = control != nullptr ? control->getParent() : nullptr;
    if (!hasName(row, "achiv_medal")) {
        return false;
    }
    const core::CString tag(getTextAt(control, "dic_tag"));
    setTextAt(m_bubble, "Name", findDictionary()->getText(tag + "_name"));
    setTextAt(m_bubble, "Text", findDictionary()->getText(tag + "_text"));
    if (m_bubble != nullptr) {
        // A slot's position is relative to the row, so the row's own is added. A slot at x 100 in
        // a row at x 208 puts the bubble at 100 + 208 + 55 = 363.
        m_bubble->setPosition(control->getPosition() + row->getPosition() + kTooltipOffset);
        m_bubble->setVisible(true);
    }
    return false;
}

bool GLevelResultsScene::OnEventSceneNotifyHoverKill(CEventSceneNotifyHoverKill* event) {
    const scene::CBaseNode* control = event->getOldNode();
    for (const char* slot : {"1", "2", "3", "4", "5", "6"}) {
        if (hasName(control, slot)) {
            setVisibleIfAny(m_bubble, false);
            return true;
        }
    }
    return false;
}

// Keys are left to others, and the base class's key handling is not called.
bool GLevelResultsScene::OnEventKeyUp(CEventKeyUp*) {
    return false;
}

} // namespace game
