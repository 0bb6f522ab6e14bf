/*
 * Gives the menu scenes short ways to named child nodes, to the services of the process-wide
 * device, and to display texts. Every call looks the device or controller up afresh and keeps no
 * pointer, so the helpers can be used before start-up, when the lookups of the device's services
 * and the content manager yield null. Texts take another path, through the engine services'
 * dictionary, which is used without a null check. A player's name is escaped before it becomes a
 * format argument.
 */
#include "game/shell/SceneParts.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/gui/SpriteNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/Dictionary.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/Device.h"
#include "engine/platform/EngineServices.h"
#include "engine/video/AtlasTexture.h"
#include "game/shell/GameController.h"
#include "game/shell/SoundCueNames.h"
#include "game/story/AwardStats.h"

namespace game {

using namespace tov;

scene::CBaseNode* findPart(const scene::CBaseNode* parent, const char* name) {
    return findDirectChild(parent, name);
}

void showPart(const scene::CBaseNode* parent, const char* name, bool visible) {
    setVisibleIfAny(findPart(parent, name), visible);
}

bool hasName(const scene::CBaseNode* node, const char* name) {
    return node != nullptr && node->getName().getString() == name;
}

audio::CSoundManager* findSoundManager() {
    CDevice* device = findDevice();
    return device != nullptr ? device->getSoundManager() : nullptr;
}

CProfileManager* findProfileManager() {
    CDevice* device = findDevice();
    return device != nullptr ? device->getProfileManager() : nullptr;
}

io::IVirtualFileSystem* findFileSystem() {
    CDevice* device = findDevice();
    return device != nullptr ? device->getFileSystem() : nullptr;
}

content::CContentManager* findContentManager() {
    GGameController* controller = GGameController::getInstance();
    return controller != nullptr ? controller->getContentManager() : nullptr;
}

void trimContentCache() {
    if (content::CContentManager* contents = findContentManager()) {
        contents->releaseUnusedContent();
    }
}

CDictionary* findDictionary() {
    return getEngineServices()->getDictionary();
}

const char16_t* getLevelBackground(int32_t n) {
    // The ranges are inclusive and leave no gap from 1 to 45: 17 gives 11.jpg, 18 gives 22.jpg, 31
    // gives 33.jpg. Levels 44 and 45 return to the first picture.
    if (n >= 1 && n <= 17) {
        return u"images/loading scene/11.jpg";
    }
    if (n >= 18 && n <= 30) {
        return u"images/loading scene/22.jpg";
    }
    if (n >= 31 && n <= 43) {
        return u"images/loading scene/33.jpg";
    }
    if (n == 44 || n == 45) {
        return u"images/loading scene/11.jpg";
    }
    return nullptr;
}

void setSpriteImage(scene::CSpriteNode* sprite, const char16_t* path) {
    if (sprite == nullptr) {
        return;
    }
    if (scene::SAtlasTexture* image = loadContent<scene::SAtlasTexture>(core::CStringW(path))) {
        sprite->setAtlasTexture(image);
        // loadContent handed over one reference, which is given back here; a failed load has none
        // to drop, and the sprite keeps its former image.
        image->release();
    }
}

void playCueOnce(const core::CName& cue) {
    playSoundCue(cue, true);
}

void stopScreenSounds(std::initializer_list<int32_t> groups) {
    audio::CSoundManager* sounds = findSoundManager();
    if (sounds == nullptr) {
        return;
    }
    const core::CName& click = getSoundCueNames().ButtonClick;
    const core::CArray<audio::CSoundCue*>& playing = sounds->getPlaying();
    for (const int32_t group : groups) {
        for (uint32_t i = 0; i < playing.size(); ++i) {
            // The click is told apart by name, so it survives even when its own group is among
            // those listed.
            if (playing[i]->getGroup() == group && playing[i]->getName() != click) {
                playing[i]->stop(0);
            }
        }
    }
}

core::CStringW formatText(const char* key, const core::CStringW& argument) {
    // The dictionary's format takes four arguments; the last three stay empty.
    const core::CStringW none;
    return findDictionary()->format(core::CString(key), argument, none, none, none);
}

core::CStringW escapeForDisplay(const core::CStringW& name) {
    core::CStringW escaped;
    for (uint32_t i = 0; i < name.length(); ++i) {
        const char16_t unit = name.c_str()[i];
        escaped.appendChar(unit);
        // A name typed as "50%" becomes "50%%". Escape a name only once: a second pass would
        // double the signs again and the extra ones would show.
        if (unit == u'%') {
            escaped.appendChar(u'%');
        }
    }
    return escaped;
}

core::CStringW getActivePlayerDisplayName() {
    const CProfile* player = getActivePlayerProfile();
    return player != nullptr ? escapeForDisplay(player->getName()) : core::CStringW();
}

core::CStringW getGreetingText() {
    // Asked before formatting, because an empty display name alone would still produce the
    // greeting around a blank.
    if (getActivePlayerProfile() == nullptr) {
        return core::CStringW();
    }
    return formatText("MainMenu_WelcomeTxt", getActivePlayerDisplayName());
}

} // namespace game
