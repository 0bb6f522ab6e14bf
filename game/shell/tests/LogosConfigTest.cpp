/*
 * Checks how the XML of a logos file becomes a list of slides and a list of main menu logos. The
 * tests feed text through a reader, or a file through a memory file system, into a new
 * GLogosConfig and then compare its lists and the lines logged meanwhile. Loading appends to what
 * the config already holds, and its result tells whether the closing tag was reached, so slides
 * read before the damage stay even when it is false. A log capture has to exist before the load
 * whose lines it checks.
 */
#include "game/shell/LogosConfig.h"

#include "engine/io/XmlReader.h"
#include "tests/support/ContentSupport.h"
#include "tests/support/LevelFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::GLogosConfig;
using tov::core::CRefHolder;

namespace {

// The slides as "image time skippable".
std::vector<std::string> slidesOf(const GLogosConfig& config) {
    // A slide without an image starts with the blank, as in " 0 false", because the separators are
    // written whatever the fields hold.
    std::vector<std::string> slides;
    for (const GLogosConfig::SLogo& slide : config.getSlides()) {
        slides.push_back(tov::test::utf8(tov::test::units(slide.Image)) + " " + std::to_string(slide.Time) +
                         " " + (slide.Skippable ? "true" : "false"));
    }
    return slides;
}

bool loadInto(GLogosConfig& config, const std::string& xml) {
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(xml));
    return config.load(reader.get());
}

} // namespace

TEST(LogosConfigTest, ReadsSlidesAndMainMenuLogos) {
    CRefHolder<GLogosConfig> config(new GLogosConfig());
    EXPECT_TRUE(config->getSlides().empty());
    EXPECT_TRUE(loadInto(*config.get(), tov::test::kLogosFile));
    // A missing Time is 0, not the new record's 1000; a missing Skippable is false.
    EXPECT_EQ(slidesOf(*config.get()), (std::vector<std::string>{"logos/first.png 2000 true", " 0 false"}));
    ASSERT_EQ(config->getMainMenuLogos().size(), 2u);
    const GLogosConfig::MMLogo& logo = config->getMainMenuLogos()[0];
    EXPECT_EQ(logo.Image, u"logos/menu.png");
    EXPECT_EQ(logo.Pos.x, 10.0f);
    EXPECT_EQ(logo.Pos.y, -20.5f);
    EXPECT_EQ(logo.URL, "http://example.invalid/a");
    EXPECT_TRUE(config->getMainMenuLogos()[1].Image.empty());
    // A null reader is refused with false and leaves the two slides in place.
    EXPECT_FALSE(config->load(nullptr));
    EXPECT_EQ(config->getSlides().size(), 2u);
}

TEST(LogosConfigTest, OnlyExactlyTrueIsSkippable) {
    // Different case, other words for yes and blanks around the word are read as false, and the
    // slide itself is still kept.
    const char* values[] = {"True", "TRUE", "1", "yes", " true", "true ", ""};
    for (const char* value : values) {
        CRefHolder<GLogosConfig> config(new GLogosConfig());
        loadInto(*config.get(), std::string("<Logos><Logo Time=\"5\" Skippable=\"") + value + "\"/></Logos>");
        ASSERT_EQ(config->getSlides().size(), 1u) << value;
        EXPECT_FALSE(config->getSlides()[0].Skippable) << value;
    }
}

TEST(LogosConfigTest, ReadingEndsAtTheClosingTagOnlyAndAppends) {
    tov::test::CLogCapture capture;
    CRefHolder<GLogosConfig> config(new GLogosConfig());
    // Another root: its elements count and the read goes on to the end of the input, which the
    // log notes. Element names are exact and their place in the tree does not matter.
    EXPECT_FALSE(loadInto(*config.get(), "<Cartoon><Group><Logo Image=\"a\" Time=\"1\"/></Group>"
                                         "<logo Image=\"lower\"/><Logo Image=\"b\" Time=\"2\"/></Cartoon>"));
    // This is the whole log: "a" and "b" were read without a complaint before the input ended with
    // no closing Logos tag.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"ERR: Logos file ends before its closing tag"}));
    // A second file appends; its "</Logos>" ends the read before the slide after it.
    EXPECT_TRUE(loadInto(*config.get(), "<Logos><Logo Image=\"c\" Time=\"3\" Skippable=\"true\"/></Logos>"
                                        "<Logo Image=\"after\"/></Logos>"));
    EXPECT_EQ(slidesOf(*config.get()), (std::vector<std::string>{"a 1 false", "b 2 false", "c 3 true"}));
    // Users take slides from the front.
    config->getSlides().erase(0);
    EXPECT_EQ(slidesOf(*config.get()).front(), "b 2 false");
}

TEST(LogosConfigTest, LoadFileAppendsTheFileAndNamesAMissingOne) {
    CRefHolder<tov::test::CMemoryFileSystem> files(new tov::test::CMemoryFileSystem());
    files->files[u"images/cartoon/Cartoon1.xml"] = tov::test::kLogosFile;
    CRefHolder<GLogosConfig> config(new GLogosConfig());
    EXPECT_TRUE(config->loadFile(files.get(), u"images/cartoon/Cartoon1.xml"));
    // The same file twice gives its two slides twice, 4 in all: nothing is replaced or matched
    // against earlier slides.
    EXPECT_TRUE(config->loadFile(files.get(), u"images/cartoon/Cartoon1.xml"));
    EXPECT_EQ(config->getSlides().size(), 4u);

    tov::test::CLogCapture capture;
    EXPECT_FALSE(config->loadFile(files.get(), u"images/cartoon/Cartoon9.xml"));
    EXPECT_EQ(config->getSlides().size(), 4u);
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"ERR: Could not open data file: images/cartoon/Cartoon9.xml"}));
}

TEST(LogosConfigTest, CorruptFilesKeepWhatWasReadWithoutACrash) {
    // None of the inputs reaches a closing Logos tag, the empty one included, so each load has to
    // fail with the same ERR line.
    const char* inputs[] = {
        "<Logos><Logo Image=\"a\" Time=\"99999999999\" Skippable=\"true\"/><Logo Image=",
        "<Logos><Logo Image=\"a\" Time=\"-7x\"/><MMLogo Pos=\"x;;-\" URL=\"\xc3\xa9\"/><<<>",
        "\xff\xfe<\0L\0o\0g\0o\0s\0",
        "",
    };
    for (const char* input : inputs) {
        CRefHolder<GLogosConfig> config(new GLogosConfig());
        tov::test::CLogCapture capture;
        EXPECT_FALSE(loadInto(*config.get(), input)) << input;
        // Beside the one ERR line, a time outside the range may give its WRN line.
        const std::vector<std::string> lines = capture.lines();
        EXPECT_EQ(tov::test::countErrorLines(lines), 1u) << input;
        EXPECT_TRUE(tov::test::containsLine(lines, "ERR: Logos file ends before its closing tag")) << input;
    }
    tov::test::CLogCapture capture;
    CRefHolder<GLogosConfig> config(new GLogosConfig());
    // The number is read up to the x, giving -7, which lies below 0 and becomes 0. The damage
    // after the slide does not remove it.
    loadInto(*config.get(), inputs[1]);
    ASSERT_EQ(config->getSlides().size(), 1u);
    EXPECT_EQ(config->getSlides()[0].Time, 0) << "-7 read, then clamped";
}

TEST(LogosConfigTest, ASlideTimeOutsideZeroToTheLongestIsClampedWithOneWarning) {
    struct Case {
        const char* time;
        int32_t read;
        bool warned;
    };
    // Both ends, 0 and 60000, belong to the range and pass without a warning; one step outside, -1
    // or 60001, is moved to the nearer end and logged.
    const Case cases[] = {
        {"0", 0, false},
        {"60000", GLogosConfig::kMaxSlideTime, false},
        {"-1", 0, true},
        {"-2000000000", 0, true},
        {"60001", GLogosConfig::kMaxSlideTime, true},
        {"2147483647", GLogosConfig::kMaxSlideTime, true},
    };
    for (const Case& c : cases) {
        // A new capture for each case, because the whole log is compared.
        tov::test::CLogCapture log;
        CRefHolder<GLogosConfig> config(new GLogosConfig());
        loadInto(*config.get(),
                 std::string("<Logos><Logo Image=\"logos/x.png\" Time=\"") + c.time + "\"/></Logos>");
        ASSERT_EQ(config->getSlides().size(), 1u) << c.time;
        EXPECT_EQ(config->getSlides()[0].Time, c.read) << c.time;
        const std::vector<std::string> lines = log.lines();
        // For 60001 this is a line ending in "is clamped to 60000 ms". A case without a warning
        // expects an empty log, so the load may not say anything else either.
        const std::vector<std::string> expected =
            c.warned ? std::vector<std::string>{std::string("WRN: Logos file: the time ") + c.time +
                                                " ms of slide \"logos/x.png\" is clamped to " +
                                                std::to_string(c.read) + " ms"}
                     : std::vector<std::string>{};
        EXPECT_EQ(lines, expected) << c.time;
    }
}
