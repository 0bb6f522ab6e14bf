/*
 * Gives game code one shared set of sound names and a short way to play them. A single macro list
 * is expanded here into one field per cue, and in the source file into a table that pairs a
 * pointer to each field with its text. The constructor, operator[] and getText all work from that
 * table, so field, index and text keep one order. A name from getSoundCueNames() goes to
 * playSoundCue(), which passes it to the device's sound manager. A new cue needs a line in the
 * list and COUNT raised by one; a static_assert stops the build when they disagree.
 */
#pragma once

// The sound-cue names game code plays sounds by: interned names, so a cue is found by comparing
// ids. The sound pack's cues carry the same texts, exactly (letters and case).

#include "engine/core/Name.h"

#include <cstdint>

namespace tov {
namespace audio {
// A declaration is enough because playSoundCue just returns a pointer, so code that includes this
// header for the names does not pull in the audio headers. Code that calls a method on the
// returned cue, for instance to add the reference that a holder needs, has to include the full
// definition itself. The namespaces are part of the type's name: declared outside tov::audio this
// would be a different class, and the pointer that the sound manager returns would no longer
// convert to it.
class CSoundCue;
} // namespace audio
} // namespace tov

namespace game {

// Every cue as (field, text), in declaration order. Use_Snow and Use_Lightning carry the texts of
// Use_Wind and Use_Rain: the sound pack has no cues of their own, so they are the same names.
#define TOV_GAME_SOUND_CUES(CUE)                                                                             \
    CUE(ObjectivesWindow, "ObjectivesWindow")                                                                \
    CUE(ButtonClick, "ButtonClick")                                                                          \
    CUE(Level_End, "Level_End")                                                                              \
    CUE(Music_Menu, "Music_Menu")                                                                            \
    CUE(Music_Game1, "Music_Game1")                                                                          \
    CUE(Music_Game2, "Music_Game2")                                                                          \
    CUE(Music_Game3, "Music_Game3")                                                                          \
    CUE(Music_Game4, "Music_Game4")                                                                          \
    CUE(Music_Game5, "Music_Game5")                                                                          \
    CUE(Music_Game6, "Music_Game6")                                                                          \
    CUE(Music_Game7, "Music_Game7")                                                                          \
    CUE(Ambient_River, "Ambient_River")                                                                      \
    CUE(Ambient_Forest, "Ambient_Forest")                                                                    \
    CUE(Ambient_Winter, "Ambient_Winter")                                                                    \
    CUE(Ambient_Desert, "Ambient_Desert")                                                                    \
    CUE(Box, "Box")                                                                                          \
    CUE(Box_Close, "Box_Close")                                                                              \
    CUE(Tree, "Tree")                                                                                        \
    CUE(Weather_Work, "Weather_Work")                                                                        \
    CUE(Use_Rain, "Use_Rain")                                                                                \
    CUE(Use_Sun, "Use_Sun")                                                                                  \
    CUE(Use_Wind, "Use_Wind")                                                                                \
    CUE(Use_Snow, "Use_Wind")                                                                                \
    CUE(Use_Lightning, "Use_Rain")                                                                           \
    CUE(Weather_Ready, "Weather_Ready")                                                                      \
    CUE(Panel, "Panel")                                                                                      \
    CUE(Harv, "Harv")                                                                                        \
    CUE(Resource, "Resource")                                                                                \
    CUE(Hammer_Stone, "Hammer_Stone")                                                                        \
    CUE(Hammer_Wood, "Hammer_Wood")                                                                          \
    CUE(Add_Worker, "Add_Worker")                                                                            \
    CUE(Add_Warrior, "Add_Warrior")                                                                          \
    CUE(Scary, "Scary")                                                                                      \
    CUE(Warrior_Scary, "Warrior_Scary")                                                                      \
    CUE(Warrior_Attack, "Warrior_Attack")                                                                    \
    CUE(Add_Resource, "Add_Resource")                                                                        \
    CUE(Need_Resource, "Need_Resource")                                                                      \
    CUE(Building_Ready, "Building_Ready")                                                                    \
    CUE(Hit, "Hit")                                                                                          \
    CUE(Add_Task, "Add_Task")                                                                                \
    CUE(Task_Ready, "Task_Ready")                                                                            \
    CUE(Dialog, "Dialog")                                                                                    \
    CUE(Timeout, "Timeout")                                                                                  \
    CUE(Add_Target, "Add_Target")                                                                            \
    CUE(Delete_Target, "Delete_Target")                                                                      \
    CUE(Aborigen, "Aborigen")                                                                                \
    CUE(Ogr, "Ogr")                                                                                          \
    CUE(Yeti, "Yeti")                                                                                        \
    CUE(Golem, "Golem")                                                                                      \
    CUE(Ent, "Ent")                                                                                          \
    CUE(Birdman, "Birdman")                                                                                  \
    CUE(Skill_Ready, "Skill_Ready")                                                                          \
    CUE(Skill_Work, "Skill_Work")                                                                            \
    CUE(Skill_Stop, "Skill_Stop")                                                                            \
    CUE(Menu_Hit, "Menu_Hit")                                                                                \
    CUE(Menu_Press, "Menu_Press")                                                                            \
    CUE(Add_Gold, "Add_Gold")                                                                                \
    CUE(Press_Lumbercamp, "Press_Lumbercamp")                                                                \
    CUE(Press_House, "Press_House")                                                                          \
    CUE(Press_Mine, "Press_Mine")                                                                            \
    CUE(Press_Mill, "Press_Mill")                                                                            \
    CUE(Press_Tower, "Press_Tower")                                                                          \
    CUE(Swamp, "Swamp")                                                                                      \
    CUE(Artefact, "Artefact")                                                                                \
    CUE(Tower_Attack, "Tower_Attack")                                                                        \
    CUE(Tower_Attack_Sun, "Tower_Attack_Sun")                                                                \
    CUE(Tower_Attack_Wind, "Tower_Attack_Wind")                                                              \
    CUE(Tower_Attack_Snow, "Tower_Attack_Snow")                                                              \
    CUE(Tower_Attack_Lightning, "Tower_Attack_Lightning")                                                    \
    CUE(Boss_Ent, "Boss_Ent")                                                                                \
    CUE(Boss_Dragon, "Boss_Dragon")                                                                          \
    CUE(Boss_Ogr, "Boss_Ogr")                                                                                \
    CUE(Fireball_Hit, "Fireball_Hit")                                                                        \
    CUE(Comix_DayNighCampFire, "Comix_DayNighCampFire")                                                      \
    CUE(Comix_DaySea, "Comix_DaySea")                                                                        \
    CUE(Tree_Falling, "Tree_Falling")                                                                        \
    CUE(Bridge, "Bridge")                                                                                    \
    CUE(Comix1_1, "Comix1_1")                                                                                \
    CUE(Comix2_1, "Comix2_1")                                                                                \
    CUE(Comix3_1, "Comix3_1")                                                                                \
    CUE(Comix4_1, "Comix4_1")                                                                                \
    CUE(Comix5_1, "Comix5_1")                                                                                \
    CUE(Ambient_Catacombs, "Ambient_Catacombs")                                                              \
    CUE(Ambient_Fire, "Ambient_Fire")                                                                        \
    CUE(Ambient_Jungle, "Ambient_Jungle")                                                                    \
    CUE(Ambient_Ruine, "Ambient_Ruine")                                                                      \
    CUE(Attack_Soldier, "Attack_Soldier")                                                                    \
    CUE(Attack_Shaman, "Attack_Shaman")                                                                      \
    CUE(Flower_magic, "Flower_magic")                                                                        \
    CUE(Magma_Golem_Fiire, "Magma_Golem_Fiire")                                                              \
    CUE(DarkThing_Appear, "DarkThing_Appear")                                                                \
    CUE(DarkThing_Death, "DarkThing_Death")                                                                  \
    CUE(DarkThing_Strike, "DarkThing_Strike")                                                                \
    CUE(Laser, "Laser")                                                                                      \
    CUE(Pumpkin_Soup_Ready, "Pumpkin_Soup_Ready")                                                            \
    CUE(Throw_Rock_Along_Wood_Rails, "Throw_Rock_Along_Wood_Rails")                                          \
    CUE(Infernus_gone, "Infernus_gone")                                                                      \
    CUE(Flower_Death, "Flower_Death")                                                                        \
    CUE(Magic_Crystall_Jingle, "Magic_Crystall_Jingle")                                                      \
    CUE(Magic_Shaman, "Magic_Shaman")                                                                        \
    CUE(GetKitty, "GetKitty")

// The 101 cue names. Built once, on first use (the names are interned then, so their ids are
// whatever the name table hands out at that moment); read-only afterwards.
struct SoundCueNames {
// Turns one list entry into one field and drops the text, which the constructor supplies later
// from the table in the source file. For example, CUE(Use_Snow, "Use_Wind") becomes the field
// tov::core::CName Use_Snow, with no trace of "Use_Wind" here. The text parameter has to stay
// although it is unused, since the list passes two arguments to whatever macro it is given. The
// semicolon belongs to the macro because the list puts nothing between its entries. The macro is
// undefined right after its use, so the helper name does not reach the files that include this
// header.
#define TOV_GAME_SOUND_CUE_FIELD(field, text) tov::core::CName field;
    // Declares the fields in list order, which is also the order of the indexes: ObjectivesWindow
    // is 0, Use_Wind 21, Use_Snow 22 and GetKitty 100, one below COUNT. An entry put in the middle
    // moves every later index up by one, so an index kept elsewhere would then mean another cue;
    // an entry added at the end moves none. Two fields may hold equal names: getText(21) and
    // getText(22) both give "Use_Wind". A name therefore does not lead back to a single field, and
    // with skipWhenPlaying a playing Use_Wind also holds back Use_Snow.
    TOV_GAME_SOUND_CUES(TOV_GAME_SOUND_CUE_FIELD)
#undef TOV_GAME_SOUND_CUE_FIELD

    // How many names the set holds (99 of them distinct).
    static constexpr uint32_t COUNT = 101;

    // The name at index in declaration order; index must be below COUNT.
    const tov::core::CName& operator[](uint32_t index) const;
    // The text of the name at index; null at or beyond COUNT.
    static const char* getText(uint32_t index);

private:
    // Friendship lets this function, and no other outside the struct, call the private
    // constructor. It needs that because the set is a static local inside it, built when control
    // first gets there. Code elsewhere cannot declare a SoundCueNames of its own and has to go
    // through the reference returned here, which is const, so the fields cannot be reassigned
    // through it. The set lives until static objects are destroyed at program exit, so a reference
    // to it or to one of its fields can be kept while the game runs.
    friend const SoundCueNames& getSoundCueNames();
    // Walks the table in the source file and assigns each field through its member pointer,
    // building the name from the text beside it. The fields are first default-constructed and then
    // assigned, so CName has to support both. The table holds just member pointers and string
    // literals, which are constants, so it is ready even when the first call comes from another
    // file's static initialisation. Use_Snow and Use_Wind are built from the same text and so
    // compare equal, as do Use_Lightning and Use_Rain; that is why 101 fields give 99 distinct
    // names.
    SoundCueNames();
};

// The game's one set, built on the first call.
const SoundCueNames& getSoundCueNames();

// Plays cue through the process-wide device's sound manager with the group's default fade-in;
// with skipWhenPlaying nothing new starts while the cue plays. The playing cue, borrowed (a
// holder adds a reference); null without a device, a sound manager or such a cue.
tov::audio::CSoundCue* playSoundCue(const tov::core::CName& cue, bool skipWhenPlaying = false);

} // namespace game
