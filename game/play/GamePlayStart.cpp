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

// The start panel's background of a level number; null for a number outside 1 to 45.
const char16_t* startBackground(int32_t level) {
    if (level >= 1 && level <= 17) {
        return u"images/loading scene/11.jpg";
    }
    if (level >= 18 && level <= 30) {
        return u"images/loading scene/22.jpg";
    }
    if (level >= 31 && level <= 43) {
        return u"images/loading scene/33.jpg";
    }
    if (level == 44 || level == 45) {
        return u"images/loading scene/11.jpg";
    }
    return nullptr;
}

void setTextIfAny(scene::CBaseNode* node, const core::CStringW& text) {
    if (scene::CTextNode* label = castTo<scene::CTextNode>(node)) {
        label->setText(text);
    }
}

// The kinds a level may leave out, in the order the start closes them.
struct SStartKind {
    const char* name;
    bool SBuildButtons::*offered;
};

const SStartKind kStartKinds[] = {
    {"farm", &SBuildButtons::farm}, {"mill", &SBuildButtons::mill},
    {"mine", &SBuildButtons::mine}, {"lumbercamp", &SBuildButtons::lumbercamp},
    {"sun", &SBuildButtons::sun},   {"lightning", &SBuildButtons::lightning},
    {"wind", &SBuildButtons::wind},
};

} // namespace

void GGamePlayScene::showStartPanel() {
    if (m_graph != nullptr) {
        setGold(m_graph->getStartGold());
        setWood(m_graph->getStartWood());
        setFood(m_graph->getStartFood());
        const SBuildButtons& offered = m_graph->getBuildButtons();
        for (const SStartKind& kind : kStartKinds) {
            if (!(offered.*kind.offered)) {
                showBuildPanel(core::CString(kind.name), true);
            }
        }
    }
    const int32_t level = getLevelNumber();
    scene::CBaseNode* panel = findInterfacePart(this, "start_panel");
    if (panel == nullptr) {
        core::getLogger()->log("The level's interface has no \"start_panel\"", core::LOG_ERROR);
    }
    const char16_t* background = startBackground(level);
    if (background != nullptr) {
        scene::SAtlasTexture* image = loadContent<scene::SAtlasTexture>(core::CStringW(background));
        if (image != nullptr) {
            if (scene::CSpriteNode* sprite = castTo<scene::CSpriteNode>(findDirectChild(panel, "bg"))) {
                sprite->setAtlasTexture(image);
            }
            releaseContent(image);
        }
    }
    setTextIfAny(findDirectChild(panel, "level"), formatText("Level", core::CStringW(level)));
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
    GDialogScene* dialog = castTo<GDialogScene>(root);
    if (dialog == nullptr) {
        releaseContent(root);
        core::getLogger()->log(core::CStringW(u"Can't open the dialogue scene ") + kDialogScene,
                               core::LOG_ERROR);
        return;
    }
    dialog->startDialog(key);
    dialog->setPortraits(left, right);
    navigateTo(dialog, true, scene::getNavFromName(), scene::getNavToName());
    dialog->release();
}

} // namespace game
