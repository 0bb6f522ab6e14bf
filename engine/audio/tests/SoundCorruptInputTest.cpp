/*
 * Feeds damaged WAV, Ogg and sound pack data to the readers and checks that they refuse it or stay
 * within bounds. damage() cuts a good file at many lengths, then flips random bits in it, and
 * passes each variant to exercise(), which decodes with whatever decoder comes out. The sound pack
 * tests damage text in a similar way and compare the number of cues read with what the text holds.
 * The random seeds are fixed and printed, so a failing round can be repeated.
 */
#include "engine/audio/SoundLoaderRegistry.h"
#include "tests/support/OggEncoder.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/SoundSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using tov::audio::ISoundDecoder;
using tov::core::CRefHolder;
using namespace tov::test;

// Decodes a damaged file to its end twice; a decoder that comes out must never hand out more
// frames than its length says, and nothing may read or write out of bounds (the sanitizers watch).
void exercise(tov::audio::CSoundLoaderRegistry* registry, const std::vector<uint8_t>& bytes,
              const char16_t* name) {
    CRefHolder<tov::io::CMemoryFile> file(makeInputFile(bytes, name));
    CRefHolder<ISoundDecoder> decoder(registry->createDecoder(file.get(), tov::content::CCreationParams()));
    // No decoder is a valid answer to a damaged file.
    if (!decoder) {
        return;
    }
    ASSERT_GT(decoder->getBytesPerFrame(), 0u);
    std::vector<uint8_t> block(1024u * decoder->getBytesPerFrame());
    for (int pass = 0; pass < 2; ++pass) {
        uint64_t total = 0;
        for (;;) {
            const uint32_t got = decoder->read(block.data(), 1024);
            // A failed ASSERT leaves only this function; damage() goes on with its next variant.
            ASSERT_LE(got, 1024u);
            if (got == 0) {
                break;
            }
            total += got;
        }
        EXPECT_LE(total, decoder->getLength());
        // The second pass shows that the length also holds after a rewind; a decoder that cannot
        // rewind ends the check here.
        if (!decoder->rewind()) {
            break;
        }
    }
}

void damage(const char* what, const std::vector<uint8_t>& good, const char16_t* name,
            uint32_t truncationStep) {
    CRefHolder<tov::audio::CSoundLoaderRegistry> registry(new tov::audio::CSoundLoaderRegistry());
    // The whole file is left out: a step of 37 tries lengths 0, 37, 74 and so on, a step of 1
    // tries each shorter length.
    for (size_t length = 0; length < good.size(); length += truncationStep) {
        SCOPED_TRACE(std::string(what) + " cut to " + std::to_string(length));
        exercise(registry.get(), std::vector<uint8_t>(good.begin(), good.begin() + length), name);
    }
    const uint32_t seed = 20240611;
    std::printf("%s byte flips: seed %u\n", what, seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = good;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i) {
            // Half the flips land in the first 200 bytes, where the headers are.
            const size_t span = (random() % 2 == 0 && bytes.size() > 200) ? 200 : bytes.size();
            // XOR with a single set bit changes exactly one bit, but two flips may hit the same
            // bit and undo each other.
            bytes[random() % span] ^= static_cast<uint8_t>(1u << (random() % 8));
        }
        SCOPED_TRACE(std::string(what) + " flip round " + std::to_string(round));
        exercise(registry.get(), bytes, name);
    }
}

TEST(SoundCorruptInput, DamagedWavFilesFailOrDecodeWithinBounds) {
    const std::vector<uint8_t> good = buildWav({{"LIST", {1, 2, 3}},
                                                {"fmt ", pcmFormatBody(2, 22050, 16, 2)},
                                                {"data", toBytes(makeRamp(300, 2))},
                                                {"cue ", {0, 0, 0, 0}}});
    damage("wav", good, u"damaged.wav", 1);
}

TEST(SoundCorruptInput, DamagedOggFilesFailOrDecodeWithinBounds) {
    std::vector<int16_t> stereo;
    const std::vector<int16_t> tone = makeTone(6000, 22050, 500.0, 10000.0);
    for (int16_t sample : tone) {
        stereo.push_back(sample);
        stereo.push_back(static_cast<int16_t>(sample / 3));
    }
    const std::vector<uint8_t> good = encodeOggVorbis(stereo, 2, 22050);
    ASSERT_FALSE(good.empty());
    damage("ogg", good, u"damaged.ogg", 37);
}

// The "SoundCue" start tags in text: those begun, and those whose tag is closed.
uint32_t cueTags(const std::string& text, bool closedOnly) {
    uint32_t count = 0;
    // An end tag does not match, as its '<' is followed by a slash. For "<SoundCue A><SoundCue B"
    // the count is 2 begun and 1 closed.
    for (size_t at = text.find("<SoundCue"); at != std::string::npos; at = text.find("<SoundCue", at + 1)) {
        count += !closedOnly || text.find('>', at) != std::string::npos;
    }
    return count;
}

TEST(SoundCorruptInput, ATruncatedSoundPackKeepsTheCuesItHolds) {
    const std::string good = kSoundPackFixture;
    ASSERT_EQ(playSoundPackBytes(good), 5u);
    for (size_t length = 0; length < good.size(); ++length) {
        const std::string cut = good.substr(0, length);
        const uint32_t read = playSoundPackBytes(cut);
        // At the end of the text the reader hands its last node out once more: a cue standing last
        // is read twice (and registered once).
        EXPECT_LE(read, cueTags(cut, false) + 1) << "cut to " << length;
        EXPECT_GE(read, cueTags(cut, true)) << "cut to " << length;
    }
}

TEST(SoundCorruptInput, ASoundPackWithFlippedBytesReadsWithoutFault) {
    const std::string good = kSoundPackFixture;
    const uint32_t seed = 20240612;
    std::printf("sound pack byte flips: seed %u\n", seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 400; ++round) {
        std::string bytes = good;
        for (int flips = 1 + static_cast<int>(random() % 6); flips > 0; --flips) {
            // The byte is replaced rather than flipped, so it may come out unchanged; the length
            // stays the same.
            bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
        }
        // Damage may lose cues but must not add any beyond the 5 of the undamaged pack.
        EXPECT_LE(playSoundPackBytes(bytes), 5u) << "flip round " << round;
    }
}

} // namespace
