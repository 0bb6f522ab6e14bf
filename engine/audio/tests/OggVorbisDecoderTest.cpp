/*
 * Encodes generated signals to Ogg Vorbis in memory and decodes them again, comparing format,
 * length and samples with the input. Because the codec is lossy, the decoded signal is held to an
 * error bound, while a second pass after a rewind has to match the first one exactly. Six-channel
 * data and WAV bytes cover the refusals, where the loader's probe and its decoder creation can
 * give different answers for the same file.
 */
#include "engine/audio/OggVorbisDecoder.h"
#include "tests/support/OggEncoder.h"
#include "tests/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tov::audio::COggSoundLoader;
using tov::audio::COggVorbisDecoder;
using tov::core::CRefHolder;
using namespace tov::test;

// Appends block after block until read gives 0, the only way out of the loop. A read counts frames
// and may give fewer than asked, so just got times the channel count of samples are taken from the
// block.
std::vector<int16_t> decodeAll(tov::audio::ISoundDecoder* decoder, uint32_t blockFrames) {
    std::vector<int16_t> out;
    std::vector<int16_t> block(static_cast<size_t>(blockFrames) * decoder->getChannels());
    for (;;) {
        const uint32_t got = decoder->read(block.data(), blockFrames);
        if (got == 0) {
            return out;
        }
        out.insert(out.end(), block.begin(),
                   block.begin() + static_cast<size_t>(got) * decoder->getChannels());
    }
}

// Root-mean-square difference of two equally long signals, relative to full scale.
double relativeError(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    // The sum runs over a's length and is divided by it, so b must be at least as long and a must
    // not be empty.
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = (a[i] - b[i]) / 32768.0;
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(a.size()));
}

TEST(OggVorbisDecoder, MonoAndStereoDecodeToSixteenBits) {
    struct Case {
        const char* name;
        int channels;
        uint32_t format;
    };
    const Case cases[] = {{"mono", 1, tov::audio::Mono16}, {"stereo", 2, tov::audio::Stereo16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t frames = 30000;
        const std::vector<int16_t> tone = makeTone(frames, 44100, 440.0, 12000.0);
        std::vector<int16_t> input;
        for (uint32_t i = 0; i < frames; ++i) {
            // Interleaves the channels. The second one is the tone inverted at half height, 12000
            // becoming -6000, so swapped or merged channels would break the error bound.
            for (int ch = 0; ch < c.channels; ++ch) {
                input.push_back(ch == 0 ? tone[i] : static_cast<int16_t>(-tone[i] / 2));
            }
        }
        CRefHolder<tov::io::CMemoryFile> file(
            makeInputFile(encodeOggVorbis(input, c.channels, 44100), u"t.ogg"));
        CRefHolder<COggVorbisDecoder> decoder(new COggVorbisDecoder(file.get()));
        EXPECT_EQ(decoder->getFormat(), c.format);
        EXPECT_EQ(decoder->getChannels(), c.channels);
        EXPECT_EQ(decoder->getSampleRate(), 44100);
        EXPECT_EQ(decoder->getLength(), frames);
        EXPECT_EQ(decoder->getName(), "t.ogg");
        const std::vector<int16_t> first = decodeAll(decoder.get(), 4096);
        ASSERT_EQ(first.size(), input.size());
        // Lossy, but the tone survives.
        EXPECT_LT(relativeError(first, input), 0.02);
        // Another block size on the second pass shows that the samples don't depend on how the
        // reads are cut.
        ASSERT_TRUE(decoder->rewind());
        EXPECT_EQ(decodeAll(decoder.get(), 1000), first);
    }
}

TEST(OggVorbisDecoder, AReadPastTheEndGivesTheRestThenNothing) {
    const std::vector<int16_t> input = makeTone(5000, 22050, 300.0, 8000.0);
    CRefHolder<tov::io::CMemoryFile> file(makeInputFile(encodeOggVorbis(input, 1, 22050), u"s.ogg"));
    CRefHolder<COggVorbisDecoder> decoder(new COggVorbisDecoder(file.get()));
    std::vector<int16_t> buffer(8000);
    EXPECT_EQ(decoder->read(buffer.data(), 3000), 3000u);
    // 3000 of the 5000 frames are gone, so a request for 8000 gives the last 2000.
    EXPECT_EQ(decoder->read(buffer.data(), 8000), 2000u);
    EXPECT_EQ(decoder->read(buffer.data(), 8000), 0u);
}

TEST(OggVorbisDecoder, SixChannelsGiveNoDecoder) {
    const std::vector<int16_t> input = makeRamp(4000, 6);
    const std::vector<uint8_t> bytes = encodeOggVorbis(input, 6, 44100);
    ASSERT_FALSE(bytes.empty());
    CRefHolder<tov::io::CMemoryFile> file(makeInputFile(bytes, u"six.ogg"));
    CRefHolder<COggSoundLoader> loader(new COggSoundLoader());
    // vorbisfile reads it, but the drivers take one or two channels only.
    EXPECT_TRUE(loader->acceptsContent(file.get()));
    // The probe reads from the file's current position, so the file goes back to its start before
    // the next reader.
    file->seek(0, false);
    EXPECT_EQ(loader->createDecoder(file.get(), tov::content::CCreationParams()), nullptr);
    file->seek(0, false);
    CRefHolder<COggVorbisDecoder> decoder(new COggVorbisDecoder(file.get()));
    EXPECT_EQ(decoder->getFormat(), 0u);
    EXPECT_EQ(decoder->getLength(), 0u);
    EXPECT_FALSE(decoder->rewind());
    // Room for one frame of six channels, though the read has to give none.
    int16_t sample[6];
    EXPECT_EQ(decoder->read(sample, 1), 0u);
}

TEST(OggVorbisDecoder, TheProbeRefusesOtherData) {
    CRefHolder<COggSoundLoader> loader(new COggSoundLoader());
    // WAV bytes under an .ogg name: the probe has to judge the content, not the name.
    const std::vector<uint8_t> wav = makePcmWav(1, 8000, 8, std::vector<uint8_t>(100, 128));
    CRefHolder<tov::io::CMemoryFile> file(makeInputFile(wav, u"x.ogg"));
    EXPECT_FALSE(loader->acceptsContent(file.get()));
    EXPECT_FALSE(loader->acceptsContent(nullptr));
    EXPECT_TRUE(loader->acceptsExtension(u"ogg"));
    EXPECT_FALSE(loader->acceptsExtension(u"OGG"));
}

} // namespace
