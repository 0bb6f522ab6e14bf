/*
 * Checks how an awards configuration in XML becomes a list of AwardDesc records. Records are
 * flattened to one line of text each, so a whole list can be compared at once and a failure shows
 * the fields. Most tests go through read(), which makes a reader from bytes, runs readAwardsConfig
 * and describes the list. The first test drives the reader itself, because it also checks where
 * reading stops. The last two cut the sample at each length and flip its bytes, to bound what
 * damaged input can yield.
 */
#include "game/story/AwardsConfig.h"

#include "engine/io/XmlReader.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StoryFiles.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using game::AwardDesc;
using tov::core::CArray;
using tov::core::CRefHolder;
using tov::test::CLogCapture;

namespace {

// Every field, in order: level|file_path|nameTitle|g|s|b|file_path_g|file_path_s|file_path_b|accumulate.
std::string describe(const AwardDesc& award) {
    // Empty strings leave their separators standing, so a record's line has nine bars whatever it
    // holds, as long as the values contain none.
    return std::string(award.level.c_str()) + "|" + award.file_path.c_str() + "|" + award.nameTitle.c_str() +
           "|" + std::to_string(award.g) + "|" + std::to_string(award.s) + "|" + std::to_string(award.b) +
           "|" + award.file_path_g.c_str() + "|" + award.file_path_s.c_str() + "|" +
           award.file_path_b.c_str() + "|" + std::to_string(award.accumulate);
}

std::vector<std::string> describe(const CArray<AwardDesc>& awards) {
    std::vector<std::string> lines;
    for (const AwardDesc& award : awards) {
        lines.push_back(describe(award));
    }
    return lines;
}

// The records the bytes give, appended to awards; complete gets the reading's answer.
std::vector<std::string> read(const std::string& bytes, bool* complete = nullptr,
                              CArray<AwardDesc>* awards = nullptr) {
    // Used when the caller passes no list. With a list of the caller's, the lines returned cover
    // the records it held before as well.
    CArray<AwardDesc> own;
    CArray<AwardDesc>& list = awards != nullptr ? *awards : own;
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(bytes));
    const bool result = game::readAwardsConfig(reader.get(), list);
    if (complete != nullptr) {
        *complete = result;
    }
    return describe(list);
}

// A record no value element has touched: empty strings and zeros, but accumulate at 1.
const std::string kEmpty = "|||0|0|0||||1";
// Has to stay below kEmpty, which it copies: strings at namespace scope are built in the order
// they are defined.
const std::vector<std::string> kSampleAwards = {
    "17|levels/common/achivments/medal17.png|level_17|0|0|0||||1",
    "-1||enemy_kill|100|50|10|levels/common/achivments/kill_g.png|levels/common/achivments/kill_s.png|"
    "levels/common/achivments/kill_b.png|0",
    kEmpty,
};

} // namespace

TEST(AwardsConfigTest, EachAwardTakesTheValuesAfterItNestedOrNot) {
    CArray<AwardDesc> awards;
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(tov::test::kSampleAwardsConfig));
    EXPECT_TRUE(game::readAwardsConfig(reader.get(), awards));
    // The "level" before the first award, "Level", "G", other elements and text change nothing.
    EXPECT_EQ(describe(awards), kSampleAwards);
    EXPECT_EQ(describe(AwardDesc()), kEmpty);

    // Reading stopped at the closing tag: the award after it is still the reader's next node.
    do {
        // Steps over text and other nodes up to the next element. The assertion also ends the loop
        // when the input runs out.
        ASSERT_TRUE(reader->read());
    } while (reader->getNodeType() != tov::io::XML_NODE_ELEMENT);
    EXPECT_EQ(tov::test::units(reader->getNodeName()), u"Award");
}

TEST(AwardsConfigTest, ValueElementsByCase) {
    struct Case {
        const char* name;
        const char* body;
        std::vector<std::string> awards;
    };
    // A value element without a Value attribute still overwrites, so accumulate drops to 0 there
    // and does not return to its default 1. Numbers are read as far as the digits go: "12abc"
    // gives 12 and "x" gives 0. A value between two awards goes to the one before it. In the last
    // case U+0141 keeps its low byte 0x41, which is "A", and U+00E9 keeps 0xE9.
    const Case cases[] = {
        {"an award without children", "<Award></Award>", {kEmpty}},
        {"the last value wins",
         R"(<Award><level Value="3"/><g Value="1"/><level Value="4"/><g Value="2"/></Award>)",
         {"4|||2|0|0||||1"}},
        {"names differ in case",
         R"(<Award><Level Value="3"/><G Value="1"/><Accumulate Value="0"/></Award>)",
         {kEmpty}},
        {"missing attributes read empty and 0",
         R"(<Award><level Value="3"/><g Value="9"/><accumulate Value="1"/><level/><g/><accumulate/></Award>)",
         {"|||0|0|0||||0"}},
        {"numbers as the reader gives them",
         R"(<Award><g Value="-7"/><s Value="12abc"/><b Value="x"/></Award>)",
         {"|||-7|12|0||||1"}},
        {"values fill the latest award",
         R"(<Award><nameTitle Value="a"/></Award><Award/><nameTitle Value="b"/><Award><level Value="c"/></Award>)",
         {"||a|0|0|0||||1", "||b|0|0|0||||1", "c|||0|0|0||||1"}},
        {"values before any award", R"(<level Value="1"/><g Value="5"/><Award/>)", {kEmpty}},
        {"wide characters keep their low byte",
         "<Award><nameTitle Value=\"\xC5\x81\xC3\xA9z\"/></Award>",
         {"||A\xE9z|0|0|0||||1"}},
    };
    for (const Case& c : cases) {
        // Starts at false, so a true can only come from the reading.
        bool complete = false;
        // Marked as UTF-8, for the wide characters.
        const std::string text =
            std::string("\xEF\xBB\xBF<AwardConfiguration>") + c.body + "</AwardConfiguration>";
        EXPECT_EQ(read(text, &complete), c.awards) << c.name;
        EXPECT_TRUE(complete) << c.name;
    }
}

TEST(AwardsConfigTest, AnyRootWorksAndASecondReadingAppends) {
    // The opening and closing names differ on purpose: the root's name is not checked, and it is
    // the closing AwardConfiguration tag that ends the reading.
    EXPECT_EQ(read("<Awards><Award><g Value=\"5\"/></Award></AwardConfiguration>"),
              std::vector<std::string>{"|||5|0|0||||1"});

    // Values before the second file's first award leave the first file's records alone.
    CArray<AwardDesc> awards;
    read("<AwardConfiguration><Award><g Value=\"1\"/></Award></AwardConfiguration>", nullptr, &awards);
    EXPECT_EQ(read("<AwardConfiguration><g Value=\"2\"/><Award><s Value=\"3\"/></Award></AwardConfiguration>",
                   nullptr, &awards),
              (std::vector<std::string>{"|||1|0|0||||1", "|||0|3|0||||1"}));
}

TEST(AwardsConfigTest, ANullReaderOrAnEarlyEndSaySo) {
    CArray<AwardDesc> awards;
    EXPECT_FALSE(game::readAwardsConfig(nullptr, awards));
    EXPECT_TRUE(awards.empty());

    CLogCapture capture;
    // Starts at true, so the false expected below must have been written by the reading. The award
    // that was still open is kept with the level it had.
    bool complete = true;
    const std::vector<std::string> partial =
        read("<AwardConfiguration><Award><level Value=\"2\"/>", &complete);
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"ERR: Awards configuration ends before its closing tag"});
    EXPECT_EQ(partial, std::vector<std::string>{"2|||0|0|0||||1"});
    EXPECT_FALSE(complete);
}

TEST(AwardsConfigCorruptInput, EveryTruncationKeepsTheAwardsReadBeforeIt) {
    for (tov::test::ETextEncoding encoding :
         {tov::test::ETextEncoding::Utf8, tov::test::ETextEncoding::Utf16LittleEndian}) {
        std::u16string text;
        // Widens the sample one char to one unit, which holds for ASCII text.
        for (const char* c = tov::test::kSampleAwardsConfig; *c != 0; ++c) {
            text += static_cast<char16_t>(*c);
        }
        const std::string document = tov::test::encodeText(text, encoding);
        // encodeText may put a byte-order mark in front. Its length is cut off the two tags below,
        // since a mark in the middle would keep them from being found in the document.
        const size_t mark = tov::test::encodeText(u"", encoding).size();
        const std::string closing = tov::test::encodeText(u"</AwardConfiguration>", encoding).substr(mark);
        const std::string awardEnd = tov::test::encodeText(u"</Award>", encoding).substr(mark);
        const size_t unit = encoding == tov::test::ETextEncoding::Utf8 ? 1 : 2;
        ASSERT_NE(document.find(closing), std::string::npos);
        // The reader ends a closing tag at the end of the text as at its ">".
        const size_t closingEnd = document.find(closing) + closing.size() - unit;
        for (size_t length = 0; length < document.size(); ++length) {
            const std::string what = std::string(tov::test::encodingName(encoding)) + ": first " +
                                     std::to_string(length) + " bytes";
            CLogCapture capture;
            bool complete = false;
            const std::vector<std::string> awards = read(document.substr(0, length), &complete);
            const std::vector<std::string> lines = capture.lines();
            // The awards closed before the cut are whole. After them come at most the one the cut
            // falls in and, as the reader hands the last node out twice at the end, a repeat of it.
            size_t closed = 0;
            // Counts an award as closed only when its whole end tag lies before the cut.
            for (size_t at = document.find(awardEnd);
                 at != std::string::npos && at + awardEnd.size() <= length;
                 at = document.find(awardEnd, at + 1)) {
                ++closed;
            }
            ASSERT_LE(awards.size(), closed + 2) << what;
            // The second bound keeps the index inside the list when fewer records came back than
            // awards were closed. The lower count itself is not an error here.
            for (size_t i = 0; i < closed && i < awards.size(); ++i) {
                EXPECT_EQ(awards[i], kSampleAwards[i]) << what;
            }
            EXPECT_EQ(complete, length >= closingEnd) << what;
            if (complete) {
                EXPECT_EQ(awards, kSampleAwards) << what;
            } else {
                EXPECT_TRUE(
                    tov::test::containsLine(lines, "ERR: Awards configuration ends before its closing tag"))
                    << what;
            }
        }
    }
}

TEST(AwardsConfigCorruptInput, FlippedBytesGiveAtMostAnAwardPerElement) {
    const std::string document = tov::test::kSampleAwardsConfig;
    const uint32_t seed = 20250307u;
    std::printf("seed %u\n", static_cast<unsigned>(seed));
    // One generator serves all the rounds, so a failing round is reproduced by running from the
    // first one with the same seed.
    std::mt19937 random(seed);
    for (int round = 0; round < 1500; ++round) {
        const std::string corrupt = tov::test::flipBytes(document, random);
        CLogCapture quiet;
        const std::vector<std::string> awards = read(corrupt);
        quiet.take();
        // One more for the last node, which the reader hands out twice at the end.
        EXPECT_LE(awards.size(), static_cast<size_t>(std::count(corrupt.begin(), corrupt.end(), '<')) + 1)
            << "seed " << seed << " round " << round;
    }
}
