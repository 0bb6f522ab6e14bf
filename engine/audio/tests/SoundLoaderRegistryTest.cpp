/*
 * Checks how the registry picks a decoder for a file: one pass over the loaders by extension, then
 * one by content, and a single log line when both fail. Real WAV and Ogg bytes are put under
 * matching, misleading and missing extensions, and the class of the decoder that comes back shows
 * which loader won. A canned loader for "xyz" makes the order of the two passes visible.
 */
#include "engine/audio/SoundLoaderRegistry.h"
#include "engine/audio/OggVorbisDecoder.h"
#include "engine/audio/WavDecoder.h"
#include "tests/support/AudioTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OggEncoder.h"
#include "tests/support/SoundFiles.h"

#include <gtest/gtest.h>

namespace {

using tov::audio::CSoundLoaderRegistry;
using tov::audio::ISoundDecoder;
using tov::core::CRefHolder;
using namespace tov::test;

// TAKER stands for the canned loader's decoder; NONE means that no decoder was returned.
enum EKind { NONE, WAV, OGG, TAKER };

// Tells decoders apart by their dynamic type. Anything that is neither WAV nor Ogg counts as
// TAKER, so a new built-in decoder would need its own branch here.
EKind kindOf(ISoundDecoder* decoder) {
    if (!decoder) {
        return NONE;
    }
    if (dynamic_cast<tov::audio::CWavDecoder*>(decoder)) {
        return WAV;
    }
    if (dynamic_cast<tov::audio::COggVorbisDecoder*>(decoder)) {
        return OGG;
    }
    return TAKER;
}

// A loader found by extension does not have the last word: Ogg bytes named ".wav" are still found
// by the content pass.
TEST(SoundLoaderRegistry, FindsByExtensionFirstThenByContent) {
    const std::vector<uint8_t> wav = makePcmWav(1, 8000, 16, toBytes(makeRamp(100, 1)));
    const std::vector<uint8_t> ogg = encodeOggVorbis(makeTone(2000, 8000, 200.0, 9000.0), 1, 8000);
    // Matches no loader's content, so even the extension "wav" must end without a decoder.
    const std::vector<uint8_t> junk(300, 0x5A);
    struct Case {
        const char16_t* path;
        const std::vector<uint8_t>* bytes;
        EKind kind;
    };
    // The dots in "sounds.d/music" and "sounds.d\\effect" belong to the folder, so these names
    // offer no usable extension and the content decides.
    const Case cases[] = {
        {u"sounds/a.wav", &wav, WAV},
        {u"sounds/B.OGG", &ogg, OGG},
        {u"sounds/ogg-inside.wav", &ogg, OGG},
        {u"sounds/wav-inside.ogg", &wav, WAV},
        {u"sounds.d/music", &ogg, OGG},
        {u"sounds.d\\effect", &wav, WAV},
        {u"plain", &wav, WAV},
        // The extension pass runs first, lower-cased: the taker wins over the WAV probe.
        {u"sounds/wav-inside.XyZ", &wav, TAKER},
        {u"sounds/junk.wav", &junk, NONE},
        {u"sounds/empty.ogg", nullptr, NONE},
    };
    CRefHolder<CSoundLoaderRegistry> registry(new CSoundLoaderRegistry());
    // Takes any file whose extension is "xyz": shows which pass found a file.
    CRefHolder<CCannedLoader> taker(new CCannedLoader(u"xyz", tov::audio::Mono16, 1, true));
    // Added after the built-in loaders, so it can only win if the extension pass asks all loaders
    // before any content is probed.
    registry->addLoader(taker.get());
    // A null loader has to be tolerated, both here and in every lookup that follows.
    registry->addLoader(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(tov::core::CString(tov::core::CStringW(c.path)).c_str());
        CRefHolder<tov::io::CMemoryFile> file(
            makeInputFile(c.bytes ? *c.bytes : std::vector<uint8_t>(), c.path));
        // The registry puts the file back at its start itself.
        file->seek(file->getSize(), false);
        CRefHolder<ISoundDecoder> decoder(
            registry->createDecoder(file.get(), tov::content::CCreationParams()));
        EXPECT_EQ(kindOf(decoder.get()), c.kind);
        // The taker is left out, as its canned decoder says nothing about real parsing.
        if (c.kind == WAV || c.kind == OGG) {
            EXPECT_GT(decoder->getLength(), 0u);
            EXPECT_EQ(decoder->getChannels(), 1);
        }
    }
    EXPECT_EQ(registry->createDecoder(nullptr, tov::content::CCreationParams()), nullptr);
}

// The line names the file by its own path, since the creation parameters passed here are empty. A
// file whose extension is known but whose content is refused still gives just one line.
TEST(SoundLoaderRegistry, ASoundWithADamagedHeaderIsRefusedWithOneLineNamingIt) {
    std::vector<uint8_t> wav = makePcmWav(1, 8000, 16, toBytes(makeRamp(100, 1)));
    std::vector<uint8_t> ogg = encodeOggVorbis(makeTone(2000, 8000, 200.0, 9000.0), 1, 8000);
    wav[8] = 'X'; // "XAVE": no WAV form
    ogg[0] = 'X'; // no Ogg page starts there
    struct Case {
        const char16_t* path;
        const std::vector<uint8_t>* bytes;
        const char* line;
    };
    const Case cases[] = {
        {u"sounds/click.wav", &wav, "ERR: Can't load sound: sounds/click.wav"},
        {u"music/theme.ogg", &ogg, "ERR: Can't load sound: music/theme.ogg"},
    };
    CRefHolder<CSoundLoaderRegistry> registry(new CSoundLoaderRegistry());
    for (const Case& c : cases) {
        CRefHolder<tov::io::CMemoryFile> file(makeInputFile(*c.bytes, c.path));
        // Made anew for each file, so the list compared below holds the lines of this lookup
        // alone.
        CLogCapture capture;
        CRefHolder<ISoundDecoder> decoder(
            registry->createDecoder(file.get(), tov::content::CCreationParams()));
        EXPECT_EQ(decoder.get(), nullptr) << c.line;
        EXPECT_EQ(capture.lines(), std::vector<std::string>{c.line});
    }
}

} // namespace
