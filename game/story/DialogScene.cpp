/*
 * Steps through a dialogue held as numbered dictionary texts and shows each line in the bubble of
 * its speaker, with a portrait on either side. The key and m_lineCounter are the whole position:
 * moving on or back changes the counter, looks the text up again and shows it, passes over an
 * empty one or stops at a missing one. startDialog and setPortraits find "Scene" themselves, while
 * later lines use the node bound by the navigation preview, so that event has to come before the
 * first press.
 */
#include "game/story/DialogScene.h"

#include "engine/core/Name.h"
#include "engine/gui/SpriteNode.h"
#include "engine/io/Dictionary.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/AtlasTexture.h"
#include "game/level/DataPaths.h"
#include "game/objects/LevelParts.h"
#include "game/shell/SceneParts.h"
#include "game/story/StoryParts.h"

namespace game {

using namespace tov;

namespace {

constexpr uint32_t kKeyEscape = 27;

struct SPortrait {
    const char16_t* name;
    float x;
    float y;
};

// The portraits whose images need a placement of their own.
const SPortrait kPortraits[] = {
    {u"7_honey", 800, 110},      {u"8_lumb", 800, 110},
    {u"9_engineer", 800, 110},   {u"10_boy", 800, 110},
    {u"11_pirate", 800, 110},    {u"17_uncle", 779, 110},
    {u"20", 800, 110},           {u"22_statue", 800, 110},
    {u"23_boy ghost", 800, 110}, {u"28_extraterrestrial", 800, 110},
    {u"31", 800, 110},           {u"32", 800, 110},
    {u"34_boy", 800, 110},       {u"35_boy", 800, 110},
    {u"36", 800, 110},           {u"aborigen1", 873, 179},
    {u"boy1", 800, 110},         {u"boy3", 874, 184},
    {u"bird", 789, 108},         {u"aborigen2", 873, 204},
    {u"dragon_cry", 863, 226},   {u"dragon_smile", 863, 226},
    {u"good uncle2", 800, 110},  {u"hamster boss", 800, 110},
    {u"jab", 873, 272},          {u"jim1", 833, 181},
    {u"king", 860, 237},         {u"maximus", 777, 110},
    {u"miner1", 875, 215},       {u"octopus", 764, 175},
    {u"ogre", 802, 184},         {u"old2", 873, 189},
    {u"Santa", 800, 110},        {u"Santa_cry", 800, 110},
    {u"snow warrior", 800, 110}, {u"snowman boss", 800, 110},
    {u"worm", 883, 180},         {u"worker", 894, 209},
};

const char16_t kPortraitFolder[] = u"images/dialog/image/";

} // namespace

TOV_GAME_CLASS_NAME(GDialogScene, u"GDialogScene")

GDialogScene::GDialogScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                           scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {
    // Fills two arrays in step: position i belongs to name i, which showPortrait relies on.
    for (const SPortrait& portrait : kPortraits) {
        m_portraitNames.push_back(core::CStringW(portrait.name));
        m_portraitPositions.push_back(core::CVector3d(portrait.x, portrait.y, 1.0f));
    }
}

core::CStringW GDialogScene::lineText(uint32_t line) const {
    core::CString key = m_dialogKey;
    key.appendUInt(line);
    return findDictionary()->getText(key);
}

bool GDialogScene::isMissing(uint32_t line, const core::CStringW& text) const {
    core::CString key("%");
    key += m_dialogKey;
    key.appendUInt(line);
    key += "%";
    return text == core::CStringW(key);
}

void GDialogScene::startDialog(const core::CString& key) {
    m_dialogKey = key;
    m_lineCounter = 1;
    core::CStringW text = lineText(1);
    scene::CBaseNode* sceneNode = findDirectChild(this, "Scene");
    scene::CBaseNode* left = findDirectChild(sceneNode, "bubble_left");
    scene::CBaseNode* right = findDirectChild(sceneNode, "bubble_right");
    if (text.empty()) {
        // The left speaker does not open the dialogue.
        m_lineCounter = 2;
        text = lineText(2);
        setTextAt(left, "text", core::CStringW());
        setVisibleIfAny(left, false);
        setVisibleIfAny(right, true);
        setTextAt(right, "text", text);
    } else {
        setTextAt(left, "text", text);
        setVisibleIfAny(left, true);
        setVisibleIfAny(right, false);
    }
}

bool GDialogScene::showPortrait(const char* sprite, const core::CStringW& name, scene::CBaseNode* speaker) {
    if (!isSafeDataName(name)) {
        return false;
    }
    scene::SAtlasTexture* image =
        loadContent<scene::SAtlasTexture>(core::CStringW(kPortraitFolder) + name + ".png");
    // Nothing has been changed up to here, so a failed load leaves the sprite, its position and
    // the speaker's state as they were.
    if (image == nullptr) {
        return false;
    }
    if (speaker != nullptr) {
        playState(speaker, core::CString(name).c_str());
        // This portrait plays the state of its own name first and then "Hero" as well.
        if (name == core::CStringW(u"Hero_flower")) {
            playState(speaker, "Hero");
        }
    }
    scene::CBaseNode* portrait = findDirectChild(findDirectChild(this, "Scene"), sprite);
    if (scene::CSpriteNode* spriteNode = castTo<scene::CSpriteNode>(portrait)) {
        spriteNode->setAtlasTexture(image);
    }
    image->release();
    if (portrait != nullptr) {
        // The search ignores case and the first match wins. A name with no entry, such as "GG",
        // leaves the sprite at its present position.
        for (uint32_t i = 0; i < m_portraitNames.size(); ++i) {
            if (m_portraitNames[i].equalsIgnoreCase(name)) {
                portrait->setPosition(m_portraitPositions[i]);
                break;
            }
        }
    }
    return true;
}

// find gives 0 for a match at the very start, so the test for "hero" is 0 or more. Only the left
// side passes a speaker; the right bubble plays no portrait state.
void GDialogScene::setPortraits(const core::CStringW& left, const core::CStringW& right) {
    showPortrait("pers_right", right, nullptr);
    // The hero's portrait, whatever the hero is called.
    const core::CStringW shownLeft = left.find("hero") >= 0 ? core::CStringW(u"GG") : left;
    showPortrait("pers_left", shownLeft, findDirectChild(findDirectChild(this, "Scene"), "bubble_left"));
}

void GDialogScene::showLine(const core::CStringW& text) {
    scene::CBaseNode* left = findDirectChild(m_sceneNode, "bubble_left");
    scene::CBaseNode* right = findDirectChild(m_sceneNode, "bubble_right");
    // Parity alone picks the speaker, so a turn that a speaker does not use has to be stored as an
    // empty line to keep the numbers in step.
    if (m_lineCounter % 2 == 1) {
        setVisibleIfAny(left, true);
        playState(left, "open");
        setVisibleIfAny(right, false);
        setTextAt(left, "text", text);
    } else {
        setVisibleIfAny(left, false);
        setVisibleIfAny(right, true);
        playState(right, "open");
        setTextAt(right, "text", text);
    }
}

void GDialogScene::advance() {
    ++m_lineCounter;
    core::CStringW text = lineText(m_lineCounter);
    if (text.empty()) {
        ++m_lineCounter;
        text = lineText(m_lineCounter);
    }
    if (isMissing(m_lineCounter, text)) {
        close();
        return;
    }
    showLine(text);
}

void GDialogScene::stepBack() {
    // The counter is unsigned, so going below 0 would wrap to a huge line number.
    if (m_lineCounter == 0) {
        return;
    }
    --m_lineCounter;
    core::CStringW text = lineText(m_lineCounter);
    if (text.empty()) {
        // Never below line 0: an empty line 0 ends as a missing one.
        if (m_lineCounter == 0) {
            return;
        }
        --m_lineCounter;
        text = lineText(m_lineCounter);
    }
    if (isMissing(m_lineCounter, text)) {
        return;
    }
    showLine(text);
}

void GDialogScene::close() {
    navigateBack(0, scene::getNavBackFromName(), scene::getNavBackToName());
}

bool GDialogScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    // Bound before the base class is asked, so it is set even when the base takes the event.
    m_sceneNode = castTo<scene::CSceneNode>(findDirectChild(this, "Scene"));
    return GBaseScene::OnEventSceneNotifyNavigatePreview(event) || event->getToScene() == this;
}

bool GDialogScene::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    if (GBaseScene::OnEventSceneNotifyPress(event)) {
        return true;
    }
    const scene::CBaseNode* control = event->getControl();
    if (hasName(control, "SkipButton")) {
        close();
    } else if (hasName(control, "BackButton")) {
        stepBack();
    } else {
        advance();
    }
    return true;
}

bool GDialogScene::OnEventKeyUp(CEventKeyUp* event) {
    if (GBaseScene::OnEventKeyUp(event)) {
        return true;
    }
    if (event->getKeyCode() != kKeyEscape) {
        return false;
    }
    close();
    return true;
}

} // namespace game
