#include "game/story/StoryParts.h"

#include "engine/core/Name.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/Dictionary.h"
#include "engine/platform/Device.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/shell/GameController.h"

#include <cstring>

namespace game {

using namespace tov;

scene::CBaseNode* findNodePath(const scene::CBaseNode* root, const char* path) {
    const scene::CBaseNode* node = root;
    const char* start = path;
    while (node != nullptr) {
        const char* slash = std::strchr(start, '/');
        core::CString name;
        name.assign(start, slash != nullptr ? static_cast<int32_t>(slash - start)
                                            : static_cast<int32_t>(std::strlen(start)));
        node = node->findChildByName(core::CName(name.c_str()), 1);
        if (slash == nullptr) {
            break;
        }
        start = slash + 1;
    }
    return const_cast<scene::CBaseNode*>(node);
}

void setTextAt(const scene::CBaseNode* root, const char* path, const core::CStringW& text) {
    if (scene::CTextNode* node = castTo<scene::CTextNode>(findNodePath(root, path))) {
        node->setText(text);
    }
}

core::CStringW getTextAt(const scene::CBaseNode* root, const char* path) {
    const scene::CTextNode* node = castTo<scene::CTextNode>(findNodePath(root, path));
    return node != nullptr ? node->getText() : core::CStringW();
}

core::CStringW getDictionaryText(const core::CString& key) {
    return getEngineServices()->getDictionary()->getText(key);
}

scene::SAtlasTexture* loadAtlasFrame(const core::CStringW& path) {
    GGameController* controller = GGameController::getInstance();
    content::CContentManager* content = controller != nullptr ? controller->getContentManager() : nullptr;
    return content != nullptr ? content->createContent<scene::SAtlasTexture>(path, true) : nullptr;
}

CProfileManager* getDeviceProfileManager() {
    CDevice* device = findDevice();
    return device != nullptr ? device->getProfileManager() : nullptr;
}

} // namespace game
