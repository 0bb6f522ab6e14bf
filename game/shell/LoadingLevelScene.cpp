/*
 * Fills the wait before the world map with a timed load. Each run adds the elapsed time, requests
 * at most one collection that has come due, sizes the bar and, once the duration is reached, tries
 * to open the map. m_elapsed drives all of this, so the bar shows time passed, not what has
 * loaded. onPostLoad has to come before the first run, because it sets the duration, the path list
 * and the bar's nodes.
 */
#include "game/shell/LoadingLevelScene.h"

#include "engine/core/Logger.h"
#include "engine/gui/SpriteNode.h"
#include "engine/io/ContentManager.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/AtlasTextureCollection.h"
#include "game/shell/GameController.h"
#include "game/shell/MapScene.h"
#include "game/shell/SceneParts.h"

#include <algorithm>

namespace game {

using namespace tov;

namespace {

// The position in the list fixes the due time: with six entries over 3000 ms, entry i is due at i
// * 500 ms, so the weather atlas loads on the first run and the main menu atlas at 2500 ms.
const char16_t* const kCollections[] = {
    u"atlasCollection/atlasCollectionWeather.xml",   u"atlasCollection/atlasCollectionPeoples.xml",
    u"atlasCollection/atlasCollectionBuildings.xml", u"atlasCollection/atlasCollectionInterface.xml",
    u"atlasCollection/atlasCollectionObjects.xml",   u"atlasCollection/atlasCollectionMainMenu.xml",
};
const char16_t kMapScene[] = u"scenes/MapScene.tscn";

} // namespace

TOV_GAME_CLASS_NAME(GLoadingLevelScene, u"GLoadingLevelScene")

GLoadingLevelScene::GLoadingLevelScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                                       scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

GLoadingLevelScene::~GLoadingLevelScene() {
    core::getLogger()->log(">>>>>>>>>>>>>>>>>>loading scene destruct", core::LOG_INFO);
}

void GLoadingLevelScene::onPostLoad() {
    GBaseScene::onPostLoad();
    if (scene::CBaseNode* panel = findPart(this, "Scene")) {
        m_barFrame = findPartAs<scene::CSpriteNode>(panel, "ProgressEmpty");
        m_bar = findPartAs<scene::CSpriteNode>(panel, "Progress");
    }
    m_elapsed = 1.0f;
    m_duration = 3000.0f;
    m_nextStep = 0;
    // Emptied first, so that a repeated call does not list the paths twice.
    m_collections.clear();
    for (const char16_t* path : kCollections) {
        m_collections.push_back(core::CStringW(path));
    }
}

bool GLoadingLevelScene::run(uint32_t elapsed) {
    GBaseScene::run(elapsed);
    m_elapsed += static_cast<float>(elapsed);
    loadDueCollection();
    updateBar();
    if (m_elapsed >= m_duration) {
        openMap();
    }
    return true;
}

void GLoadingLevelScene::loadDueCollection() {
    const int32_t count = static_cast<int32_t>(m_collections.size());
    // The count test has to come first: it keeps the index inside the list and, for an empty list,
    // stops before the division by count.
    if (m_nextStep >= count ||
        m_elapsed < m_duration / static_cast<float>(count) * static_cast<float>(m_nextStep)) {
        return;
    }
    const core::CStringW& path = m_collections[static_cast<uint32_t>(m_nextStep)];
    if (scene::CAtlasTextureCollection* atlas = loadContent<scene::CAtlasTextureCollection>(path)) {
        // The controller gets the atlas before the local reference is dropped; in the other order
        // the atlas could be freed in between.
        GGameController::getInstance()->retainContent(atlas);
        atlas->release();
        core::getLogger()->log(core::CStringW(u">>add ") + path, core::LOG_INFO);
        trimContentCache();
    }
    // A collection that does not load is passed over: the bar fills all the same.
    ++m_nextStep;
}

void GLoadingLevelScene::updateBar() {
    if (m_barFrame == nullptr || m_bar == nullptr) {
        return;
    }
    // Works on a copy, so the frame keeps its size and the bar takes every dimension but the width
    // from it. At 750 of 3000 ms the bar is a quarter as wide; the cap holds it at full width
    // while m_elapsed runs past the duration.
    core::CVector3d bounds = m_barFrame->getBoundsRef();
    bounds.x *= std::min(m_elapsed / m_duration, 1.0f);
    m_bar->setBounds(bounds);
    m_bar->callUpdateAbsoluteTransform();
}

void GLoadingLevelScene::openMap() {
    GGameController* controller = GGameController::getInstance();
    if (controller != nullptr && controller->getOverlaySceneManager() != nullptr) {
        controller->getOverlaySceneManager()->switchToScene(nullptr, scene::getNavToName());
    }
    trimContentCache();
    scene::CBaseNode* root = loadContent<scene::CBaseNode>(core::CStringW(kMapScene));
    GMapScene* map = castTo<GMapScene>(root);
    scene::CSceneManager* manager = getSceneManager();
    if (map != nullptr && manager != nullptr) {
        manager->switchToScene(map, scene::getNavToName());
        trimContentCache();
    } else if (!m_mapErrorLogged) {
        m_mapErrorLogged = true;
        core::getLogger()->log(core::CStringW(u"Could not open the world map ") + kMapScene, core::LOG_ERROR);
    }
    // root and map are the same object, so the one reference from the load is released here, on
    // the failure path too.
    tov::releaseContent(root);
}

bool GLoadingLevelScene::OnEventMessageBoxResult(CEventSceneNotifyMessageBoxResult* event) {
    GBaseScene::OnEventMessageBoxResult(event);
    return true;
}

// The base handler's result is dropped; only the two ends of the navigation decide the answer.
bool GLoadingLevelScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    GBaseScene::OnEventSceneNotifyNavigatePreview(event);
    return event->getFromScene() == this || event->getToScene() == this;
}

bool GLoadingLevelScene::OnEventSceneNotifyNavigateFinish(CEventSceneNotifyNavigate* event) {
    GBaseScene::OnEventSceneNotifyNavigateFinish(event);
    return event->getFromScene() == this || event->getToScene() == this;
}

} // namespace game
