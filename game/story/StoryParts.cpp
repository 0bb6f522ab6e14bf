/*
 * Walks slash-separated names down a node tree and reads or writes the text node found at the end.
 * Both text helpers go through findNodePath, so a missing name ends as a skipped write or an empty
 * text.
 */
#include "game/story/StoryParts.h"

#include "engine/core/Name.h"
#include "engine/gui/TextNode.h"
#include "engine/scene/BaseNode.h"

#include <cstring>

namespace game {

using namespace tov;

scene::CBaseNode* findNodePath(const scene::CBaseNode* root, const char* path) {
    const scene::CBaseNode* node = root;
    const char* start = path;
    while (node != nullptr) {
        // For "bubble/Name" the first round cuts out "bubble" (6 characters); the second finds no
        // slash, takes "Name" whole and stops.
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

} // namespace game
