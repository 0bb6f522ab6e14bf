// The play scene's start panel and the dialogues it opens over the level.
#include "game/play/GamePlayScene.h"

#include "engine/core/Logger.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/Dictionary.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/AtlasTexture.h"
#include "game/level/GraphMov.h"
#include "game/objects/LevelParts.h"
#include "game/shell/GameController.h"
#include "game/shell/SceneParts.h"
#include "game/story/DialogScene.h"

namespace game {

using namespace tov;

namespace {

// A node that is not a text node is skipped without a log line, so a panel lacking one of its
// labels still opens.
void setTextIfAny(scene::CBaseNode* node, const core::CStringW& text) {
    if (scene::CTextNode* label = castTo<scene::CTextNode>(node)) {
        label->setText(text);
    }
}

} // namespace

// The stocks are taken from the graph before closeKindsNotOffered runs; without a graph both steps
// are skipped and the stocks stay as they were.
void GGamePlayScene::showStartPanel() {
    if (m_graph != nullptr) {
        setGold(m_graph->getStartGold());
        setWood(m_graph->getStartWood());
        setFood(m_graph->getStartFood());
        closeKindsNotOffered();
    }
    const int32_t level = getLevelNumber();
    scene::CBaseNode* panel = findInterfacePart(this, "start_panel");
    // There is no return here: the steps below also run with a null panel, and the field is still
    // closed to hits.
    if (panel == nullptr) {
        core::getLogger()->log("The level's interface has no \"start_panel\"", core::LOG_ERROR);
    }
    if (const char16_t* background = getLevelBackground(level)) {
        setSpriteImage(castTo<scene::CSpriteNode>(findDirectChild(panel, "bg")), background);
    }
    setTextIfAny(findDirectChild(panel, "level"), formatText("Level", core::CStringW(level)));
    // The dictionary key is built around the number, so level 7 looks up "Level7Text".
    core::CString textKey("Level");
    textKey.appendInt(level);
    textKey.append("Text");
    setTextIfAny(findDirectChild(panel, "text"), findDictionary()->getText(textKey));
    setVisibleIfAny(panel, true);
    setFieldCanBeHit(false);
    if (level == 46) {
        m_finalLevelPanel = true;
    }
}

void GGamePlayScene::showDialog(const core::CString& key, const core::CStringW& left,
                                const core::CStringW& right) {
    static const char16_t kDialogScene[] = u"scenes/DialogScene.tscn";
    scene::CBaseNode* root = loadContent<scene::CBaseNode>(core::CStringW(kDialogScene));
    // A null here covers a failed load as well as a root of another type; the root is then given
    // back before leaving, so its reference is not lost.
    GDialogScene* dialog = castTo<GDialogScene>(root);
    if (dialog == nullptr) {
        releaseContent(root);
        core::getLogger()->log(core::CStringW(u"Can't open the dialogue scene ") + kDialogScene,
                               core::LOG_ERROR);
        return;
    }
    // The dialogue and its portraits are set up before the navigation, so the scene is ready when
    // it is entered.
    dialog->startDialog(key);
    dialog->setPortraits(left, right);
    navigateTo(dialog, true, scene::getNavFromName(), scene::getNavToName());
    // Gives up the reference that came from the load, so dialog must not be used after this.
    dialog->release();
}

} // namespace game
