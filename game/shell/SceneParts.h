#pragma once

// What the menu scenes share: their named parts, the device's services they reach through the
// process-wide device, and the texts that show a player's name.

#include "engine/core/Name.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"
#include "engine/io/ContentManager.h"
#include "engine/scene/BaseNode.h"
#include "game/objects/LevelParts.h"

#include <cstdint>
#include <initializer_list>

namespace tov {
class CDictionary;
namespace scene {
class CSpriteNode;
} // namespace scene
class CProfileManager;
namespace audio {
class CSoundManager;
} // namespace audio
namespace io {
class IVirtualFileSystem;
} // namespace io
} // namespace tov

namespace game {

// The direct child of parent named name, borrowed; null for a null parent or when none.
tov::scene::CBaseNode* findPart(const tov::scene::CBaseNode* parent, const char* name);
// findPart as a T; null when it is of another kind.
template <class T> T* findPartAs(const tov::scene::CBaseNode* parent, const char* name) {
    return tov::castTo<T>(findPart(parent, name));
}
// Shows or hides the part of parent named name; nothing when there is none.
void showPart(const tov::scene::CBaseNode* parent, const char* name, bool visible);
// Whether node is not null and its Name is name.
bool hasName(const tov::scene::CBaseNode* node, const char* name);

// The process-wide device's services, borrowed; null without a device or the service.
tov::audio::CSoundManager* findSoundManager();
tov::CProfileManager* findProfileManager();
tov::io::IVirtualFileSystem* findFileSystem();
// The process-wide controller's content manager, borrowed; null without a controller.
tov::content::CContentManager* findContentManager();
// The content at path (from the data's root) from the controller's content manager, as a T; one
// reference for the caller. Null without a controller, when nothing loads or when it is no T.
// Never resolved beside a file being loaded: a scene asks for it while its own file is read.
template <class T> T* loadContent(const tov::core::CStringW& path) {
    tov::content::CContentManager* contents = findContentManager();
    return contents != nullptr ? contents->createContent<T>(path, false) : nullptr;
}
// Drops the content only the controller's content manager's cache holds.
void trimContentCache();
// The engine services' text dictionary, borrowed.
tov::CDictionary* findDictionary();

// The loading background of level n (the intro's loading screen and the level's start panel),
// static storage; null for a number outside 1 to 45.
const char16_t* getLevelBackground(int32_t n);
// Sets the atlas texture at path (relative) on the sprite; nothing for a null sprite, and a
// texture that does not load changes nothing.
void setSpriteImage(tov::scene::CSpriteNode* sprite, const char16_t* path);

// Plays the cue unless it already plays, with its group's fade-in; nothing without a sound
// manager.
void playCueOnce(const tov::core::CName& cue);

// Stops at once every playing cue of the groups, as a screen that comes does with the sounds of
// the screens before, except the button click: the press that changed the screen plays its click
// to its end like every other press. Nothing without a sound manager.
void stopScreenSounds(std::initializer_list<int32_t> groups);

// The text of key with its first "#p" marker replaced by argument.
tov::core::CStringW formatText(const char* key, const tov::core::CStringW& argument);
// name with every "%" doubled: shown through a text node's translation it reads as typed.
tov::core::CStringW escapeForDisplay(const tov::core::CStringW& name);
// The active player's name escaped for display; empty without an active player.
tov::core::CStringW getActivePlayerDisplayName();
// "MainMenu_WelcomeTxt" for the active player; empty without one, so the menu behind the first
// name entry greets nobody rather than showing the text with a blank name.
tov::core::CStringW getGreetingText();

} // namespace game
