#pragma once

// The sound pack: generated WAV effects and Ogg Vorbis music and ambience, and
// "sounds/SoundPack.xml" naming a cue for every name the game plays.

#include <set>
#include <string>
#include <vector>

namespace datagen {

class CDataSet;

// Every cue name the game plays: its cue set, then the names its code plays beyond it.
std::vector<std::string> requiredCueNames();

// Writes the sounds and the pack; returns the names of the cues the pack defines.
std::set<std::string> writeSounds(CDataSet& data);

// A WAV file of 16-bit mono samples at rate Hz, through the engine's WAV writer.
std::string wavFile(const std::vector<int16_t>& samples, int rate);

} // namespace datagen
