/*
 * Builds the game's sound pack from arithmetic alone, with no recorded audio. writeSounds goes
 * through the cue names: a cue found in its table of long files shares an Ogg tune or ambience,
 * and another gets a short WAV effect derived from a hash of its name. The generators fill a wave
 * of doubles, toSamples scales it to 16 bits, and oggFile or wavFile encodes it. Noise comes from
 * fixed seeds, so a cue's sound depends on its name and not on the run. The pack's XML is written
 * last, when its elements are complete.
 */
#include "tools/datagen/Sounds.h"

#include "tools/datagen/DataSet.h"
#include "tools/datagen/OggEncoder.h"
#include "tools/datagen/Xml.h"

#include "engine/audio/SoundDecoder.h"
#include "engine/audio/WavDecoder.h"
#include "engine/io/MemoryFiles.h"
#include "game/shell/SoundCueNames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace datagen {

using namespace tov;

namespace {

// The generators turn seconds into sample counts with this rate and the encoders are told the same
// one; if the two differed, pitch and length would shift.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// Played by the game beyond its cue set.
const char* const kExtraCues[] = {"Boom", "Add_invent", "Magma_Golem_Fire"};

// PCM samples handed to the engine's WAV writer.
class CSampleSource : public audio::ISoundDecoder {
public:
    // Keeps a reference to the samples, not a copy, so the vector must outlive this source. With
    // one channel a frame is one sample, which makes the length in frames the vector's size.
    CSampleSource(const std::vector<int16_t>& samples, int rate) : m_samples(samples) {
        m_channels = 1;
        m_sampleRate = rate;
        m_format = audio::Mono16;
        m_length = static_cast<uint32_t>(samples.size());
    }
    // Hands out what is left when fewer frames remain than asked for, and 0 at the end. m_next
    // never passes the size, so the subtraction cannot wrap.
    uint32_t read(void* buffer, uint32_t frames) override {
        const uint32_t count = std::min<uint32_t>(frames, static_cast<uint32_t>(m_samples.size() - m_next));
        if (count != 0) {
            std::memcpy(buffer, m_samples.data() + m_next, count * sizeof(int16_t));
        }
        m_next += count;
        return count;
    }

protected:
    ~CSampleSource() override = default;

private:
    const std::vector<int16_t>& m_samples;
    size_t m_next = 0;
};

// A fixed generator per sound: the same numbers on every run.
class CNoise {
public:
    // The lowest bit is forced on because a zero state would stay zero through the shifts and
    // exclusive-ors of next(). An even seed and the odd one after it therefore give the same
    // sequence.
    explicit CNoise(uint32_t seed) : m_state(seed | 1u) {}
    // -1 to 1.
    double next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return (m_state / 4294967295.0) * 2.0 - 1.0;
    }

private:
    uint32_t m_state;
};

// The 32-bit FNV-1a hash. Unlike std::hash its result is fixed by the algorithm, and the cast to
// uint8_t keeps it the same whether char is signed or not. Changing it changes the sound of all
// named effects.
uint32_t hashOf(const std::string& text) {
    uint32_t hash = 2166136261u;
    for (char c : text) {
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    return hash;
}

// Scales the wave so that its loudest sample lands at gain * 32000: a gain of 0.7 gives 22400. A
// gain up to 1 stays within int16_t. The tiny starting peak avoids a division by zero for a silent
// wave.
std::vector<int16_t> toSamples(const std::vector<double>& wave, double gain) {
    double peak = 1e-9;
    for (double v : wave) {
        peak = std::max(peak, std::fabs(v));
    }
    std::vector<int16_t> out(wave.size());
    for (size_t i = 0; i < wave.size(); ++i) {
        out[i] = static_cast<int16_t>(std::lround(wave[i] / peak * gain * 32000.0));
    }
    return out;
}

// A short effect whose pitch, length, sweep, timbre and noise follow from its name.
std::vector<int16_t> effect(const std::string& name) {
    const uint32_t h = hashOf(name);
    CNoise noise(h);
    // The remainder adds 0 to 0.36 s, so an effect lasts 0.12 to 0.48 s, and one whose name starts
    // with "Comix" 1.32 to 1.68 s.
    const double seconds = 0.12 + (h % 7) * 0.06 + (name.compare(0, 5, "Comix") == 0 ? 1.2 : 0.0);
    // 0 to 23 semitones above 220 Hz, so about 831 Hz at most.
    const double start = 220.0 * std::pow(2.0, ((h >> 3) % 24) / 12.0);
    // The sweep ends up to 6 semitones below or above the start. The cast to int comes before the
    // subtraction, as an unsigned remainder under 6 would wrap to a huge number.
    const double end = start * std::pow(2.0, (static_cast<int>((h >> 8) % 13) - 6) / 12.0);
    const int timbre = (h >> 12) % 4;
    const double noiseShare = ((h >> 14) % 5) * 0.12;
    const size_t count = static_cast<size_t>(seconds * kRate);
    std::vector<double> wave(count);
    double phase = 0.0;
    double smooth = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / count;
        const double frequency = start + (end - start) * t;
        // The phase is summed in cycles, sample by sample. Multiplying the changing frequency by
        // the time instead would bend the sweep away from its intended pitch.
        phase += frequency / kRate;
        const double p = phase - std::floor(phase);
        double tone = 0.0;
        switch (timbre) {
        case 0:
            tone = std::sin(2 * kPi * p);
            break;
        case 1:
            tone = p < 0.5 ? 0.6 : -0.6;
            break;
        case 2:
            // A triangle: 1 at p = 0, down to -1 at p = 0.5 and back.
            tone = 2.0 * std::fabs(2.0 * p - 1.0) - 1.0;
            break;
        default:
            tone = std::sin(2 * kPi * p) + 0.4 * std::sin(4 * kPi * p);
        }
        // A simple low-pass filter: each sample moves 30% of the way to the new noise value. That
        // lowers the level, which the factor 2 in the mix makes up for.
        smooth += (noise.next() - smooth) * 0.3;
        // Full level is reached after a fortieth of the effect, 12 ms of a 0.48 s one, so it
        // starts from zero without a click; the decay brings it back towards zero.
        const double attack = std::min(1.0, t * 40.0);
        const double decay = std::pow(1.0 - t, 1.6);
        wave[i] = (tone * (1.0 - noiseShare) + smooth * noiseShare * 2.0) * attack * decay;
    }
    return toSamples(wave, 0.7);
}

// A looping tune: a chord progression played as arpeggios over a soft bass, seconds long.
std::vector<int16_t> tune(int variant, double seconds) {
    static const int kProgressions[4][4] = {{0, 5, 7, 3}, {0, 3, 5, 7}, {0, 8, 5, 7}, {0, 2, 7, 5}};
    const double root = 196.0 * std::pow(2.0, variant * 2 / 12.0);
    // The length of one arpeggio step, half a beat. Variant 0 has 96 beats a minute and steps of
    // 0.3125 s; variant 3 has 120 and 0.25 s, so its 8 s hold 32 steps, exactly the four bars.
    const double beat = 60.0 / (96 + variant * 8) / 2.0;
    const size_t count = static_cast<size_t>(seconds * kRate);
    std::vector<double> wave(count);
    for (size_t i = 0; i < count; ++i) {
        const double time = double(i) / kRate;
        const int step = static_cast<int>(time / beat);
        const int bar = (step / 8) % 4;
        const int chordRoot = kProgressions[variant % 4][bar];
        static const int kArpeggio[8] = {0, 4, 7, 12, 7, 4, 0, 7};
        // Variant 0 at 3.0 s is in step 9, so bar 1 with chord root 5; step 9 % 8 adds 4, which
        // makes 9 semitones above 196 Hz, about 330 Hz.
        const double note = root * std::pow(2.0, (chordRoot + kArpeggio[step % 8]) / 12.0);
        const double within = time - step * beat;
        // Each step restarts the envelope at 1. Over a step of 0.3125 s it falls to about 0.15.
        const double pluck = std::exp(-within * 6.0);
        const double bass = root / 2 * std::pow(2.0, chordRoot / 12.0);
        wave[i] = 0.55 * std::sin(2 * kPi * note * time) * pluck + 0.3 * std::sin(2 * kPi * bass * time) +
                  0.1 * std::sin(2 * kPi * note * 2 * time) * pluck;
    }
    // Both ends fade, so the loop joins without a click.
    const size_t fade = kRate / 20;
    // The fade takes 1102 samples, 50 ms, at each end. The test against count keeps the index from
    // the end from wrapping in a shorter wave.
    for (size_t i = 0; i < fade && i < count; ++i) {
        wave[i] *= double(i) / fade;
        wave[count - 1 - i] *= double(i) / fade;
    }
    return toSamples(wave, 0.6);
}

// Ambience: filtered noise that swells, with the variant's calls over it.
std::vector<int16_t> ambience(int variant, double seconds) {
    CNoise noise(0x5EED0000u + variant);
    const size_t count = static_cast<size_t>(seconds * kRate);
    std::vector<double> wave(count);
    double low = 0.0;
    const double cutoff = 0.02 + variant * 0.03;
    for (size_t i = 0; i < count; ++i) {
        const double time = double(i) / kRate;
        low += (noise.next() - low) * cutoff;
        // Exactly two swells fit into the length, between 0.2 and 1.0, so the level at the loop's
        // end meets that at its start.
        const double swell = 0.6 + 0.4 * std::sin(2 * kPi * time / seconds * 2);
        // The time since the last call began. Variant 0 calls every 1.7 s, at 0, 1.7, 3.4, 5.1 and
        // 6.8 s of an 8 s file; each call lasts 0.15 s under a half sine that is zero at both
        // ends.
        const double call = std::fmod(time, 1.7 + variant * 0.3);
        const double chirp = call < 0.15 ? std::sin(2 * kPi * (1800 + variant * 300 + call * 4000) * time) *
                                               std::sin(kPi * call / 0.15) * 0.2
                                         : 0.0;
        wave[i] = low * swell * 3.0 + chirp;
    }
    const size_t fade = kRate / 20;
    for (size_t i = 0; i < fade && i < count; ++i) {
        wave[i] *= double(i) / fade;
        wave[count - 1 - i] *= double(i) / fade;
    }
    return toSamples(wave, 0.5);
}

std::string oggFile(const std::vector<int16_t>& samples) {
    const std::vector<uint8_t> bytes = encodeOggVorbis(samples, 1, kRate, 0.1f);
    return std::string(bytes.begin(), bytes.end());
}

// The prefixes are tried first, then the exact names of the list; what matches neither falls into
// group 2. writeSounds loops groups 1 and 3 and plays group 1 at volume 0.8, so a prefix also
// decides how a cue is played.
int groupOf(const std::string& cue) {
    if (cue.compare(0, 6, "Music_") == 0) {
        return 1;
    }
    if (cue.compare(0, 8, "Ambient_") == 0) {
        return 3;
    }
    static const char* const kMenuCues[] = {
        "ButtonClick",  "Hit",      "Menu_Hit", "Menu_Press", "Comix_DayNighCampFire",
        "Comix_DaySea", "Comix1_1", "Comix2_1", "Comix3_1",   "Comix4_1",
        "Comix5_1"};
    for (const char* menu : kMenuCues) {
        if (cue == menu) {
            return 0;
        }
    }
    return 2;
}

} // namespace

std::vector<std::string> requiredCueNames() {
    std::vector<std::string> names;
// The cue list calls this macro once per cue and only the text is kept, so a cue added to the
// game's list arrives here by itself.
#define TOV_DATAGEN_CUE_TEXT(field, text) names.push_back(text);
    TOV_GAME_SOUND_CUES(TOV_DATAGEN_CUE_TEXT)
#undef TOV_DATAGEN_CUE_TEXT
    for (const char* extra : kExtraCues) {
        names.push_back(extra);
    }
    return names;
}

std::string wavFile(const std::vector<int16_t>& samples, int rate) {
    core::CRefHolder<io::CVirtualFile> file(new io::CVirtualFile(core::CStringW(u"sound.wav"), 64 * 1024));
    core::CRefHolder<CSampleSource> source(new CSampleSource(samples, rate));
    if (!audio::writeWav(file.get(), source.get())) {
        // An empty string is the sign that the writer failed.
        return std::string();
    }
    std::string bytes(static_cast<size_t>(file->getSize()), '\0');
    // Writing left the position behind the data, so reading has to go back to the start.
    file->seek(0, false);
    file->read(&bytes[0], static_cast<int32_t>(bytes.size()));
    return bytes;
}

std::set<std::string> writeSounds(CDataSet& data) {
    const char* const kPack = "sounds/SoundPack.xml";
    static const char* const kTunes[] = {"menu", "meadow", "hills", "harvest"};
    static const char* const kAmbiences[] = {"river", "forest", "winter", "desert"};
    // These files are written whether or not a cue uses them. Their names must match the paths in
    // longFiles below.
    for (int i = 0; i < 4; ++i) {
        data.addFile(std::string("sounds/music/") + kTunes[i] + ".ogg", oggFile(tune(i, 8.0)));
        data.addFile(std::string("sounds/ambient/") + kAmbiences[i] + ".ogg", oggFile(ambience(i, 8.0)));
    }
    // Music and ambience share a few long files; every other cue has an effect of its own.
    std::map<std::string, std::string> longFiles = {
        {"Music_Menu", "music/menu.ogg"},
        {"Music_Game1", "music/meadow.ogg"},
        {"Music_Game2", "music/hills.ogg"},
        {"Music_Game3", "music/harvest.ogg"},
        {"Music_Game4", "music/meadow.ogg"},
        {"Music_Game5", "music/hills.ogg"},
        {"Music_Game6", "music/harvest.ogg"},
        {"Music_Game7", "music/meadow.ogg"},
        {"Ambient_River", "ambient/river.ogg"},
        {"Ambient_Forest", "ambient/forest.ogg"},
        {"Ambient_Winter", "ambient/winter.ogg"},
        {"Ambient_Desert", "ambient/desert.ogg"},
        {"Ambient_Catacombs", "ambient/winter.ogg"},
        {"Ambient_Fire", "ambient/desert.ogg"},
        {"Ambient_Jungle", "ambient/forest.ogg"},
        {"Ambient_Ruine", "ambient/river.ogg"},
    };
    SXmlElement root("SoundPack", true);
    std::set<std::string> defined;
    for (const std::string& cue : requiredCueNames()) {
        // A name may come both from the cue set and from the extras; only its first appearance
        // makes a cue.
        if (!defined.insert(cue).second) {
            continue;
        }
        std::string file;
        const auto found = longFiles.find(cue);
        if (found != longFiles.end()) {
            file = found->second;
        } else {
            // A "Music_" or "Ambient_" cue without an entry in longFiles also ends here: it gets a
            // short effect, yet loops because of its group. A new long cue needs its entry above.
            file = "effects/" + cue + ".wav";
            data.addFile("sounds/" + file, wavFile(effect(cue), kRate));
        }
        const int group = groupOf(cue);
        SXmlElement& element = root.add("SoundCue", true);
        element.set("Name", cue).set("GroupID", std::to_string(group)).set("Vol", group == 1 ? "0.8" : "1");
        if (group == 1 || group == 3) {
            element.set("Loop", "true");
        }
        // The pack names the file relative to its own folder, while the data set counts from the
        // root, hence the "sounds/" prefix in the reference.
        element.add("Sound").set("Filename", file);
        data.addReference(kPack, "sounds/" + file);
    }
    data.addFile(kPack, writeXmlDocument(root));
    return defined;
}

} // namespace datagen
