/*
 * Checks the WAV parser, decoder and writer on files built in memory. Most tests assemble a chunk
 * list with buildWav or makePcmWav, decode it through decode() and compare the frames byte for
 * byte with the data that went in. A decoder is always created, even for a bad file, so refusal
 * shows as length 0 and not as a null pointer. The writer tests use the decoder as their source
 * and read the output file back.
 */
#include "engine/audio/WavDecoder.h"
#include "engine/audio/SoundLoaderRegistry.h"
#include "engine/io/MemoryFiles.h"
#include "tests/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using tov::audio::CWavDecoder;
using tov::audio::ISoundDecoder;
using tov::core::CRefHolder;
using namespace tov::test;

// A decoder over a fresh memory file holding bytes; the test's holder owns it.
CRefHolder<CWavDecoder> decode(const std::vector<uint8_t>& bytes, const std::u16string& name = u"sound.wav") {
    // This holder lets go of the file on return; the decoder keeps its own reference, which is
    // what keeps the file alive for the test.
    CRefHolder<tov::io::CMemoryFile> file(makeInputFile(bytes, name));
    return CRefHolder<CWavDecoder>(new CWavDecoder(file.get()));
}

// Returns just the frames that read() delivered, so a short read shows as a shorter vector. The
// extra byte keeps the buffer from being empty when no frames are asked for or the decoder has no
// frame size.
std::vector<uint8_t> readFrames(ISoundDecoder* decoder, uint32_t frames) {
    std::vector<uint8_t> out(static_cast<size_t>(frames) * decoder->getBytesPerFrame() + 1);
    const uint32_t got = decoder->read(out.data(), frames);
    out.resize(static_cast<size_t>(got) * decoder->getBytesPerFrame());
    return out;
}

// Gives 3, 10, 17 and so on, modulo 256. As 7 is odd, the values repeat only after 256 bytes, so
// data that is shifted by a few bytes does not compare equal.
std::vector<uint8_t> bytesOfLength(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return bytes;
}

// The top byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted by
// 24 does not fit a signed int.
uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (uint32_t(bytes[at + 3]) << 24);
}

// The bytes are promoted to int for the shift, so the result is narrowed back explicitly.
uint16_t le16(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// The four supported layouts. Frame size is channels times bytes per sample, so stereo 16-bit has
// 4 bytes per frame.
TEST(WavDecoder, PcmLayoutsGiveTheirFormatLengthAndFrames) {
    struct Case {
        const char* name;
        uint16_t channels;
        uint16_t bits;
        uint32_t format;
        uint32_t bytesPerFrame;
    };
    const Case cases[] = {
        {"mono 8", 1, 8, tov::audio::Mono8, 1},
        {"stereo 8", 2, 8, tov::audio::Stereo8, 2},
        {"mono 16", 1, 16, tov::audio::Mono16, 2},
        {"stereo 16", 2, 16, tov::audio::Stereo16, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 101 frames and one stray byte: the length counts whole frames only.
        const std::vector<uint8_t> data =
            bytesOfLength(101 * c.bytesPerFrame + (c.bytesPerFrame > 1 ? 1 : 0));
        // For stereo 16-bit the data is 405 bytes: 404 make 101 frames and the last byte is never
        // returned. Mono 8-bit gets no stray byte, since there each byte is a whole frame.
        CRefHolder<CWavDecoder> decoder = decode(makePcmWav(c.channels, 22050, c.bits, data));
        EXPECT_EQ(decoder->getFormat(), c.format);
        EXPECT_EQ(decoder->getChannels(), c.channels);
        EXPECT_EQ(decoder->getSampleRate(), 22050);
        EXPECT_EQ(decoder->getLength(), 101u);
        EXPECT_EQ(decoder->getName(), "sound.wav");
        // Asks for more than the file holds; the read must stop at 101 frames.
        const std::vector<uint8_t> frames = readFrames(decoder.get(), 200);
        EXPECT_EQ(frames, std::vector<uint8_t>(data.begin(), data.begin() + 101 * c.bytesPerFrame));
    }
}

// These files have a proper format chunk and data, so they pass the chunk parse and are turned
// down by the decoder because of their layout.
TEST(WavDecoder, UnsupportedLayoutsGetNoFormat) {
    struct Case {
        const char* name;
        std::vector<uint8_t> format;
    };
    // A speaker mask has to match exactly: 4 for mono and 3 for stereo. Mask 1 is therefore
    // refused for one channel, and 7, which is 3 plus the centre bit 4, for two.
    const Case cases[] = {
        {"24-bit PCM", pcmFormatBody(2, 44100, 24)},
        {"32-bit PCM", pcmFormatBody(1, 44100, 32)},
        {"4-bit PCM", pcmFormatBody(1, 44100, 4)},
        {"three channels", pcmFormatBody(3, 44100, 16)},
        {"extensible float", extensibleFormatBody(2, 44100, 16, 3, false)},
        {"extensible mono not centred", extensibleFormatBody(1, 44100, 16, 1)},
        {"extensible stereo with centre", extensibleFormatBody(2, 44100, 16, 7)},
        {"extensible 24-bit", extensibleFormatBody(2, 44100, 24, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRefHolder<CWavDecoder> decoder = decode(buildWav({{"fmt ", c.format}, {"data", bytesOfLength(64)}}));
        EXPECT_EQ(decoder->getFormat(), 0u);
        EXPECT_EQ(decoder->getLength(), 0u);
        // A refused file does not pass on its name either, unlike the supported layouts, which
        // report "sound.wav".
        EXPECT_TRUE(decoder->getName().empty());
        uint8_t buffer[64];
        // The buffer has room for 8 frames of each layout above, so a result of 0 comes from the
        // refusal and not from a lack of space.
        EXPECT_EQ(decoder->read(buffer, 8), 0u);
    }
}

// The accepted counterparts of the extensible cases above: integer PCM with the mask that fits the
// channel count.
TEST(WavDecoder, ExtensibleFilesWithAKnownLayoutDecode) {
    struct Case {
        const char* name;
        uint16_t channels;
        uint32_t mask;
        uint32_t format;
    };
    const Case cases[] = {
        {"mono centre", 1, 4, tov::audio::Mono16},
        {"stereo front", 2, 3, tov::audio::Stereo16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> data = bytesOfLength(40);
        CRefHolder<CWavDecoder> decoder =
            decode(buildWav({{"fmt ", extensibleFormatBody(c.channels, 48000, 16, c.mask)}, {"data", data}}));
        EXPECT_EQ(decoder->getHeader().formatKind, tov::audio::WAV_FORMAT_EXTENSIBLE);
        EXPECT_EQ(decoder->getFormat(), c.format);
        // 40 bytes are 20 mono frames of 2 bytes or 10 stereo frames of 4 bytes.
        EXPECT_EQ(decoder->getLength(), 40u / (2u * c.channels));
        EXPECT_EQ(readFrames(decoder.get(), 100), data);
    }
}

// A format body is used only if its size suits its tag: at least 16 bytes for PCM, the full 40 for
// the extensible form, and no more than the 40-byte format block can hold. A body that is refused
// leaves an earlier good one in force.
TEST(WavDecoder, FormatChunkBodiesOfEachSize) {
    const std::vector<uint8_t> data = bytesOfLength(32);
    struct Case {
        const char* name;
        std::vector<SRiffChunk> chunks;
        uint32_t kind;
    };
    std::vector<uint8_t> shortPcm = pcmFormatBody(1, 8000, 16);
    // Cuts the body right before the bits per sample, which start at byte 14.
    shortPcm.resize(14);
    std::vector<uint8_t> shortExtensible = extensibleFormatBody(2, 8000, 16, 3);
    // Two bytes short of the 40 that the extensible form needs, so the sub-format at bytes 24 to
    // 39 is incomplete.
    shortExtensible.resize(38);
    // The last argument of pcmFormatBody adds bytes after the 16 basic ones: 2 gives the 18-byte
    // body, which is accepted, and 34 gives 50, which is too large. A kind of 0 means that the
    // whole parse fails.
    const Case cases[] = {
        {"18-byte PCM body",
         {{"fmt ", pcmFormatBody(1, 8000, 16, 2)}, {"data", data}},
         tov::audio::WAV_FORMAT_PCM},
        {"50-byte body is skipped", {{"fmt ", pcmFormatBody(1, 8000, 16, 34)}, {"data", data}}, 0},
        {"14-byte PCM body alone", {{"fmt ", shortPcm}, {"data", data}}, 0},
        {"14-byte PCM body after a whole one",
         {{"fmt ", pcmFormatBody(1, 8000, 16)}, {"fmt ", shortPcm}, {"data", data}},
         tov::audio::WAV_FORMAT_PCM},
        {"38-byte extensible body alone", {{"fmt ", shortExtensible}, {"data", data}}, 0},
        {"unknown tag after PCM",
         {{"fmt ", pcmFormatBody(1, 8000, 16)}, {"fmt ", {3, 0, 1, 0}}, {"data", data}},
         tov::audio::WAV_FORMAT_PCM},
        {"a later format replaces an earlier one",
         {{"fmt ", pcmFormatBody(1, 8000, 16)},
          {"fmt ", extensibleFormatBody(2, 8000, 16, 3)},
          {"data", data}},
         tov::audio::WAV_FORMAT_EXTENSIBLE},
        {"no data chunk", {{"fmt ", pcmFormatBody(1, 8000, 16)}}, 0},
        {"empty data chunk", {{"fmt ", pcmFormatBody(1, 8000, 16)}, {"data", {}}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls the parser directly, because the decoder's length alone would not tell which
        // format chunk was kept.
        CRefHolder<tov::io::CMemoryFile> file(makeInputFile(buildWav(c.chunks), u"a.wav"));
        tov::audio::SWavHeader header;
        EXPECT_EQ(tov::audio::parseWavHeader(file.get(), header), c.kind != 0);
        EXPECT_EQ(header.formatKind, c.kind);
        // On failure the data fields must be zero too, even in cases such as the 50-byte body,
        // where a good data chunk was present.
        if (c.kind == 0) {
            EXPECT_EQ(header.dataSize, 0u);
            EXPECT_EQ(header.dataOffset, 0u);
        } else {
            EXPECT_EQ(header.getSampleRate(), 8000u);
            EXPECT_EQ(header.dataSize, 32u);
        }
    }
}

// Chunk walking: odd bodies are followed by a pad byte, unknown chunks are skipped, and
// identifiers match in any case. Forgetting the pad after the 5-byte "LIST" body would put every
// later chunk header one byte off.
TEST(WavDecoder, PadByteChunkIdCaseAndTrailingChunks) {
    const std::vector<uint8_t> data = toBytes(makeRamp(50, 2));
    std::vector<uint8_t> file = buildWav({{"LIST", {1, 2, 3, 4, 5}},
                                          {"FMT ", pcmFormatBody(2, 44100, 16)},
                                          {"junk", {9}},
                                          {"Data", data},
                                          {"smpl", bytesOfLength(40)}});
    // Identifiers are compared without case, the RIFF ones too.
    std::memcpy(file.data(), "riff", 4);
    // Bytes 8 to 11 hold the form type, after the identifier and the 32-bit size.
    std::memcpy(file.data() + 8, "Wave", 4);
    CRefHolder<CWavDecoder> decoder = decode(file);
    ASSERT_EQ(decoder->getFormat(), tov::audio::Stereo16);
    // 12 + (8 + 5 + pad) + (8 + 16) + (8 + 1 + pad) + 8.
    EXPECT_EQ(decoder->getHeader().dataOffset, 12u + 14u + 24u + 10u + 8u);
    // 50 stereo frames of 4 bytes are 200 bytes, counted from the data chunk alone.
    EXPECT_EQ(decoder->getLength(), 50u);
    // The chunk that follows the data is never played.
    EXPECT_EQ(readFrames(decoder.get(), 1000), data);
    // The "smpl" chunk still follows in the file, so a decoder that stopped only at the end of the
    // file would return more frames here.
    EXPECT_EQ(readFrames(decoder.get(), 1000), std::vector<uint8_t>());
}

// The decoder keeps its place between reads. Of 10 frames the first read takes 4 (8 bytes), the
// second gets the remaining 6 (12 bytes) although it asks for 100, and the third gets none until
// rewind() goes back to the first frame.
TEST(WavDecoder, ReadsStopAtTheRemainingFramesAndRewindStartsAgain) {
    const std::vector<uint8_t> data = toBytes(makeRamp(10, 1));
    CRefHolder<CWavDecoder> decoder = decode(makePcmWav(1, 8000, 16, data));
    EXPECT_EQ(readFrames(decoder.get(), 4), std::vector<uint8_t>(data.begin(), data.begin() + 8));
    EXPECT_EQ(readFrames(decoder.get(), 100), std::vector<uint8_t>(data.begin() + 8, data.end()));
    EXPECT_EQ(readFrames(decoder.get(), 100), std::vector<uint8_t>());
    EXPECT_TRUE(decoder->rewind());
    EXPECT_EQ(readFrames(decoder.get(), 100), data);
}

// The data chunk still claims 200 bytes after the cut, but the length follows what the file really
// holds. With 61 bytes left it is 30 frames, and the odd byte is dropped.
TEST(WavDecoder, ACutFileHasTheLengthOfTheDataItHolds) {
    const std::vector<uint8_t> data = toBytes(makeRamp(100, 1));
    const std::vector<uint8_t> whole = makePcmWav(1, 8000, 16, data);
    // The data comes last in the file, so the difference in size is the position of its first
    // byte.
    const size_t header = whole.size() - data.size();
    struct Case {
        const char* name;
        size_t kept; // bytes of data left
        uint32_t frames;
    };
    const Case cases[] = {
        {"whole", data.size(), 100}, {"cut to 30 frames", 60, 30}, {"cut inside a frame", 61, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRefHolder<CWavDecoder> decoder =
            decode(std::vector<uint8_t>(whole.begin(), whole.begin() + header + c.kept));
        EXPECT_EQ(decoder->getLength(), c.frames);
        // The decoded size has to follow the shortened length, not the size that the chunk header
        // claims.
        EXPECT_EQ(decoder->getDecodedSize(), 2u * c.frames);
        EXPECT_EQ(readFrames(decoder.get(), 1000),
                  std::vector<uint8_t>(data.begin(), data.begin() + 2 * c.frames));
    }
    // The data chunk with none of its bytes.
    EXPECT_EQ(decode(std::vector<uint8_t>(whole.begin(), whole.begin() + header))->getLength(), 0u);
}

// A file that fails the outer check, through its length, its identifier or its form type, ends
// with length 0 like any other refused file.
TEST(WavDecoder, NotAWaveFile) {
    const std::vector<uint8_t> data = bytesOfLength(16);
    std::vector<uint8_t> wrongForm = makePcmWav(1, 8000, 8, data);
    std::memcpy(wrongForm.data() + 8, "AVI ", 4);
    std::vector<uint8_t> wrongRiff = makePcmWav(1, 8000, 8, data);
    std::memcpy(wrongRiff.data(), "RIFX", 4);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The RIFF identifier, size and form type take 12 bytes, so eleven is the longest file that
    // cannot even hold them.
    const Case cases[] = {{"empty", {}},
                          {"eleven bytes", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}},
                          {"AVI form", wrongForm},
                          {"RIFX", wrongRiff}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes)->getLength(), 0u);
    }
}

// 3000 stereo frames are 12000 bytes, which the writer copies in three blocks of 4096, 4096 and
// 3808 bytes. That covers full blocks as well as a partial one at the end.
TEST(WavWriter, WritesTheHeaderAndTheFramesFromTheDecodersPosition) {
    const std::vector<uint8_t> data = toBytes(makeRamp(3000, 2));
    CRefHolder<CWavDecoder> decoder = decode(makePcmWav(2, 32000, 16, data));
    // The 1000 is no upper limit for the file: 12044 bytes are read back from it below.
    CRefHolder<tov::io::CVirtualFile> out(new tov::io::CVirtualFile(u"out.wav", 1000));
    ASSERT_TRUE(tov::audio::writeWav(out.get(), decoder.get()));
    const std::vector<uint8_t> written = readAll(out.get());
    ASSERT_EQ(written.size(), 44u + data.size());
    // Built with an empty data chunk, so its two size fields differ from the written ones. The
    // comparison below therefore covers only the 32 bytes from 8 to 39, and the sizes at 4 and 40
    // are checked on their own.
    const std::vector<uint8_t> expectedHeader =
        buildWav({{"fmt ", pcmFormatBody(2, 32000, 16)}, {"data", {}}});
    EXPECT_EQ(std::memcmp(written.data(), "RIFF", 4), 0);
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36 header bytes plus the
    // data.
    EXPECT_EQ(le32(written, 4), data.size() + 36);
    EXPECT_EQ(std::memcmp(written.data() + 8, expectedHeader.data() + 8, 32), 0);
    EXPECT_EQ(le16(written, 34), 16u);
    EXPECT_EQ(le32(written, 40), data.size());
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 44, written.end()), data);

    // The header always tells the whole size; the frames start where the decoder stands.
    ASSERT_TRUE(decoder->rewind());
    // Moves the decoder on by 1000 frames, which are 4000 bytes. The second file then gets the
    // other 8000 bytes, while its size field still says 12000.
    readFrames(decoder.get(), 1000);
    CRefHolder<tov::io::CVirtualFile> rest(new tov::io::CVirtualFile(u"rest.wav", 1000));
    ASSERT_TRUE(tov::audio::writeWav(rest.get(), decoder.get()));
    const std::vector<uint8_t> restBytes = readAll(rest.get());
    EXPECT_EQ(le32(restBytes, 40), data.size());
    EXPECT_EQ(std::vector<uint8_t>(restBytes.begin() + 44, restBytes.end()),
              std::vector<uint8_t>(data.begin() + 4000, data.end()));
}

// With one 8-bit channel a frame is a single byte, so the bytes per second at 28 equal the sample
// rate at 24, and the block align at 32 is 1.
TEST(WavWriter, EightBitHeaderFields) {
    CRefHolder<CWavDecoder> decoder = decode(makePcmWav(1, 11025, 8, bytesOfLength(7)));
    CRefHolder<tov::io::CVirtualFile> out(new tov::io::CVirtualFile(u"x.wav", 64));
    ASSERT_TRUE(tov::audio::writeWav(out.get(), decoder.get()));
    const std::vector<uint8_t> written = readAll(out.get());
    EXPECT_EQ(le16(written, 22), 1u);
    EXPECT_EQ(le32(written, 24), 11025u);
    EXPECT_EQ(le32(written, 28), 11025u);
    EXPECT_EQ(le16(written, 32), 1u);
    EXPECT_EQ(le16(written, 34), 8u);
    // The 44 header bytes plus 7 bytes of data.
    EXPECT_EQ(written.size(), 51u);
}

// Each output file has a fixed amount of room. 20 bytes stop the write inside the 44-byte header;
// 5044 take the header and the first block of 4096 and then have only 948 bytes left for the
// second.
TEST(WavWriter, AFailedWriteIsReported) {
    const std::vector<uint8_t> data = bytesOfLength(9000);
    struct Case {
        const char* name;
        int32_t room;
    };
    const Case cases[] = {{"header cut", 20}, {"frames cut", 44 + 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRefHolder<CWavDecoder> decoder = decode(makePcmWav(1, 8000, 8, data));
        uint8_t* block = new uint8_t[c.room];
        CRefHolder<tov::io::CMemoryFile> out(new tov::io::CMemoryFile(block, c.room, u"full.wav", true));
        EXPECT_FALSE(tov::audio::writeWav(out.get(), decoder.get()));
    }
}

// The registry takes the path from the output file and picks the writer by it. The test is for
// ".wav" anywhere in the path and in lower case, so "a.wav.bak" is written and "OUT.WAV" is not.
TEST(WavWriter, TheRegistryWritesPathsThatHoldTheWaveExtension) {
    CRefHolder<tov::audio::CSoundLoaderRegistry> registry(new tov::audio::CSoundLoaderRegistry());
    struct Case {
        const char16_t* path;
        bool written;
    };
    const Case cases[] = {
        {u"music/out.wav", true}, {u"a.wav.bak", true}, {u"OUT.WAV", false}, {u"out.ogg", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(tov::core::CString(tov::core::CStringW(c.path)).c_str());
        CRefHolder<CWavDecoder> decoder = decode(makePcmWav(1, 8000, 8, bytesOfLength(10)));
        CRefHolder<tov::io::CVirtualFile> out(new tov::io::CVirtualFile(c.path, 64));
        EXPECT_EQ(registry->writeSound(decoder.get(), out.get()), c.written);
        // 44 header bytes plus 10 frames of one byte give 54; a refused path must leave the file
        // untouched at size 0.
        EXPECT_EQ(out->getSize(), c.written ? 54 : 0);
    }
    CRefHolder<CWavDecoder> decoder = decode(makePcmWav(1, 8000, 8, bytesOfLength(10)));
    // A null output file gives false, even though the decoder is good.
    EXPECT_FALSE(registry->writeSound(decoder.get(), nullptr));
}

} // namespace
