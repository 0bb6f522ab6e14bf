/*
 * Feeds damaged XML to the reader and checks that it always comes to an end. Three sample
 * documents are encoded in every supported text encoding and then cut short, altered byte by byte,
 * or broken in their markup before encoding. Each result goes through readThrough, which bounds
 * the number of reads and calls every accessor on each node through inspect. What the reader makes
 * of the damage is not compared with anything; the tests ask only that reading stops, stays
 * stopped and does not crash.
 */
#include "engine/io/XmlReader.h"

#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using tov::core::CRefHolder;
using tov::io::CXmlReader;
using tov::io::IXmlReader;
using namespace tov::test;

namespace {

// Documents shaped like the game's own: a scene file, a profiles file as the writer makes it
// and a dictionary with entities, CDATA and nested comments.
const struct {
    const char* name;
    // Kept in UTF-16 so that one text can be encoded in each encoding by the tests; name serves
    // only for the failure messages.
    const char16_t* text;
} kDocuments[] = {
    {"scene", u"<?xml version=\"1.0\"?>\r\n<!-- main menu -->\r\n"
              u"<SceneNode Type=\"SceneNode\" Name=\"MainMenu\" File=\"\">\r\n"
              u"\t<Properties>\r\n"
              u"\t\t<Property Name=\"Position\" Type=\"vector3d\" Value=\"10.5;20;0\"/>\r\n"
              u"\t\t<Property Name=\"Text\" Type=\"stringw\" Value=\"Spiel &amp; Spa&#xA;\u00df\"/>\r\n"
              u"\t</Properties>\r\n"
              u"\t<States>\r\n"
              u"\t\t<State Name=\"Idle\" NextState='Show'><![CDATA[raw <data>]]></State>\r\n"
              u"\t</States>\r\n"
              u"\t<SceneNode File=\"scenes/Button.tscn\" Count=\"-42\" Big=\"9223372036854775807\"/>\r\n"
              u"</SceneNode>\r\n"},
    {"profiles", u"\ufeff<?xml version=\"1.0\"?>\r\n<Profiles>\r\n"
                 u"\t<CommonProfile>\r\n\t\t<Parameters>\r\n"
                 u"\t\t\t<float Name=\"SoundVolume\" Value=\"50.000000\" />\r\n"
                 u"\t\t\t<bool Name=\"FullScreen\" Value=\"true\" />\r\n"
                 u"\t\t</Parameters>\r\n\t</CommonProfile>\r\n"
                 u"\t<Profile Name=\"Zo&quot;\u00eb&apos;s\" Active=\"true\">\r\n"
                 u"\t\t<int Name=\"Level1\" Value=\"4\" />\r\n"
                 u"\t</Profile>\r\n</Profiles>"},
    {"dictionary",
     u"<Dictionary>\n"
     u"<s n=\"TitleName\">Weather &lt;Lord&gt; \u2014 \u00fcn\u00efc\u00f6d\u00e9 \u65e5\u672c</s>\n"
     u"<s n='x'>a&b &unknown; &#65;</s>\n"
     u"<!-- nested <!-- c --> -->\n"
     u"<s n=\"cdata\"><![CDATA[ ]]> ]]></s>\n"
     u"</Dictionary>\n"},
};

// Characters that change the structure when they land in a document.
const char16_t kStructure[] = u"<>/!?[]\"'&;= \r\n\t#x\u00e9\u20ac";

// Takes the sums from inspect. Being volatile, it has to be written, so the compiler cannot drop
// the accessor calls as unused.
volatile size_t g_sink = 0;

// Asks the reader everything it can tell of its node, so that every accessor runs on it.
size_t inspect(const IXmlReader& reader) {
    size_t seen = static_cast<size_t>(reader.getNodeType()) + reader.getNodeName().length() +
                  reader.getNodeText().length() + (reader.isEmptyElement() ? 1 : 0);
    // Goes one index past each end on purpose: with 2 attributes it asks for -1, 0, 1 and 2, so
    // the out-of-range answers are exercised on every node.
    for (int32_t i = -1; i <= reader.getAttributeCount(); ++i) {
        seen += reader.getAttributeName(i).length() + reader.getAttributeValueAt(i).length();
        seen += static_cast<size_t>(reader.getIntAttributeAt(i, 0) & 1);
        seen += static_cast<size_t>(reader.getInt64AttributeAt(i, 0) & 1);
        seen += reader.getFloatAttributeAt(i, 0.0f) > 0.0f ? 1 : 0;
    }
    // Names that occur in the sample documents, though a given node lacks most of them, so the
    // defaults are used too. Big holds a number too large for 32 bits, which the 32-bit accessor
    // has to cope with.
    for (const char16_t* name : {u"Name", u"Value", u"n", u"Count", u"Big"}) {
        seen += reader.getAttributeValue(name).length();
        seen += static_cast<size_t>(reader.getIntAttribute(name, 0) & 1);
        seen += static_cast<size_t>(reader.getInt64Attribute(name, 0) & 1);
        seen += reader.getFloatAttribute(name, 0.0f) > 0.0f ? 1 : 0;
    }
    return seen;
}

// Reads the bytes to the end. Every read that gives true consumes at least one code unit, or
// hands out the last node once at the end, so there are at most one more true reads than
// bytes; after the first false every read stays false.
void readThrough(const std::string& bytes, const std::string& what) {
    CRefHolder<CXmlReader> reader(readerOf(bytes));
    size_t reads = 0;
    size_t seen = 0;
    // The limit turns a reader that never ends into a failure and not a hang. For empty input one
    // true read is allowed; a second one ends the loop with reads at 2, and the check below fails.
    while (reads <= bytes.size() + 1 && reader->read()) {
        ++reads;
        seen += inspect(*reader.get());
    }
    ASSERT_LE(reads, bytes.size() + 1) << what;
    // Asks once more after the end, because a caller may do so and must get false again.
    ASSERT_FALSE(reader->read()) << what;
    g_sink = g_sink + seen;
}

// Names document, encoding and damage, which is all that is needed to find the failing input
// again, for example "scene in ..., cut to 17 bytes".
std::string label(const char* document, tov::test::ETextEncoding encoding, const std::string& detail) {
    return std::string(document) + " in " + encodingName(encoding) + ", " + detail;
}

} // namespace

TEST(XmlCorruptInput, EveryTruncationEndsCleanly) {
    for (const auto& document : kDocuments) {
        for (ETextEncoding encoding : kAllTextEncodings) {
            const std::string bytes = encodeText(document.text, encoding);
            // Runs from no bytes to the whole document. The cut is made in the encoded bytes, so
            // it also falls inside characters that take more than one byte.
            for (size_t length = 0; length <= bytes.size(); ++length) {
                readThrough(bytes.substr(0, length),
                            label(document.name, encoding, "cut to " + std::to_string(length) + " bytes"));
                // A fatal check in readThrough leaves only that function. Without this test the
                // loops would go on and report the same fault for many more inputs.
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

TEST(XmlCorruptInput, SeededByteFlipsEndCleanly) {
    const uint32_t seed = 5171;
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The standard fixes this generator's sequence for a given seed, so a failing mutant comes
    // back on every run. All mutants share the one sequence: changing a document or a count
    // changes every mutant after it.
    std::mt19937 random(seed);
    for (const auto& document : kDocuments) {
        for (ETextEncoding encoding : kAllTextEncodings) {
            const std::string clean = encodeText(document.text, encoding);
            for (int mutant = 0; mutant < 500; ++mutant) {
                std::string bytes = clean;
                // One to four changes. Each removes at most 7 bytes, so 28 at the most, far less
                // than any sample holds; the remainder by bytes.size() below therefore never
                // divides by zero.
                for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips) {
                    const size_t at = random() % bytes.size();
                    const uint32_t pick = random() % 3;
                    if (pick == 0) {
                        bytes[at] = static_cast<char>(random());
                    } else if (pick == 1) {
                        static const char kBytes[] = "\x00\x80\xBF\xC3\xE2\xED\xF0\xF8\xFE\xFF\xEF\xBB";
                        // The table begins with a zero byte, so its length has to come from
                        // sizeof, less one for the terminator; a string length function would stop
                        // at once and give 0.
                        bytes[at] = kBytes[random() % (sizeof kBytes - 1)];
                    } else {
                        // Removes 0 to 7 bytes, fewer if the end comes first. An odd count also
                        // shifts everything behind it out of step in encodings with two or four
                        // bytes to a unit.
                        bytes.erase(at, random() % 8);
                    }
                }
                readThrough(bytes, label(document.name, encoding, "byte mutant " + std::to_string(mutant)));
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

// Structural characters in place of others, then encoded: the markup breaks the same way in
// every encoding.
TEST(XmlCorruptInput, SeededMarkupDamageEndsCleanly) {
    const uint32_t seed = 90210;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (const auto& document : kDocuments) {
        const std::u16string clean = document.text;
        for (int mutant = 0; mutant < 400; ++mutant) {
            std::u16string text = clean;
            // One to six changes, which replace or insert but never remove, so the text cannot
            // become empty and the position is always valid.
            for (int changes = 1 + static_cast<int>(random() % 6); changes > 0; --changes) {
                const size_t at = random() % text.size();
                const char16_t c = kStructure[random() % (std::char_traits<char16_t>::length(kStructure))];
                // Half of the changes overwrite and half push the rest along: with > at position
                // 0, "<s n" becomes ">s n" in the first case and "><s n" in the second.
                if (random() % 2) {
                    text[at] = c;
                } else {
                    text.insert(at, 1, c);
                }
            }
            // The damage is complete before this loop, so every encoding gets the same broken text
            // and a failure in just one of them points to the decoding.
            for (ETextEncoding encoding : kAllTextEncodings) {
                readThrough(encodeText(text, encoding),
                            label(document.name, encoding, "markup mutant " + std::to_string(mutant)));
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}
