#pragma once

// What the story, results and achievements scenes share beyond the scene parts of the menus:
// parts below parts, found a level at a time, and the texts of their text nodes.

#include "engine/core/Strings.h"

namespace tov {
namespace scene {
class CBaseNode;
} // namespace scene
} // namespace tov

namespace game {

// The node at path below root, names separated by "/" and each a direct child, borrowed; null
// for a null root or when a name is missing.
tov::scene::CBaseNode* findNodePath(const tov::scene::CBaseNode* root, const char* path);
// The text node at path below root shows text; nothing when there is none or it is no text node.
void setTextAt(const tov::scene::CBaseNode* root, const char* path, const tov::core::CStringW& text);
// The text the text node at path below root stores (before translation); empty when none.
tov::core::CStringW getTextAt(const tov::scene::CBaseNode* root, const char* path);

} // namespace game
