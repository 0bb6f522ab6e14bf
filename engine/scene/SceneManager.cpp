#include "engine/scene/SceneManager.h"

namespace tov {
namespace scene {

CSceneManager::CSceneManager(const content::CCreationParams& params, CBaseNode* parent,
                             CSceneManager* sceneManager)
    : CBaseNode(params, parent, sceneManager) {
    setEventCategoryMask(getEventCategoryMask() | EVENT_CATEGORY_KEYBOARD | EVENT_CATEGORY_MOUSE |
                         EVENT_CATEGORY_SCENE);
    setPeriod(0);
}

bool CSceneManager::run(uint32_t) {
    return true;
}

} // namespace scene
} // namespace tov
