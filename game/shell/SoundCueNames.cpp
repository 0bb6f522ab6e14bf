#include "game/shell/SoundCueNames.h"

#include "engine/audio/SoundManager.h"
#include "engine/platform/Device.h"

#include <cassert>

namespace game {

namespace {

struct SCueEntry {
    tov::core::CName SoundCueNames::*field;
    const char* text;
};

#define TOV_GAME_SOUND_CUE_ENTRY(field, text) {&SoundCueNames::field, text},
const SCueEntry kCues[] = {TOV_GAME_SOUND_CUES(TOV_GAME_SOUND_CUE_ENTRY)};
#undef TOV_GAME_SOUND_CUE_ENTRY

static_assert(sizeof(kCues) / sizeof(kCues[0]) == SoundCueNames::COUNT, "one entry per cue name");

} // namespace

SoundCueNames::SoundCueNames() {
    for (const SCueEntry& cue : kCues) {
        this->*cue.field = tov::core::CName(cue.text);
    }
}

const tov::core::CName& SoundCueNames::operator[](uint32_t index) const {
    assert(index < COUNT);
    return this->*kCues[index].field;
}

const char* SoundCueNames::getText(uint32_t index) {
    return index < COUNT ? kCues[index].text : nullptr;
}

const SoundCueNames& getSoundCueNames() {
    // A function-local static: built on the first call whatever the order of static
    // initialisation across files, and safely if two threads make that call at once.
    static const SoundCueNames names;
    return names;
}

tov::audio::CSoundCue* playSoundCue(const tov::core::CName& cue, bool skipWhenPlaying) {
    tov::CDevice* device = tov::findDevice();
    tov::audio::CSoundManager* sounds = device != nullptr ? device->getSoundManager() : nullptr;
    return sounds != nullptr ? sounds->play(cue, skipWhenPlaying, 0) : nullptr;
}

} // namespace game
