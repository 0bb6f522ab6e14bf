#pragma once

// What the story, results and achievements scenes share: their named parts found a level at a
// time, the dictionary's texts, and the images they request from the game controller's content
// manager.

#include "engine/core/Strings.h"

namespace tov {
class CProfileManager;
namespace scene {
class CBaseNode;
class SAtlasTexture;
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

// The engine dictionary's text of key; "%" + key + "%" when it holds none.
tov::core::CStringW getDictionaryText(const tov::core::CString& key);

// The image at path as an atlas texture frame from the controller's content manager, one
// reference for the caller; null without a controller or when it does not load.
tov::scene::SAtlasTexture* loadAtlasFrame(const tov::core::CStringW& path);

// The process-wide device's profile manager, borrowed; null without one.
tov::CProfileManager* getDeviceProfileManager();

} // namespace game
