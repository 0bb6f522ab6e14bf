/*
 * The tests make calls on a writer over an in-memory file and compare the bytes it leaves with the
 * expected text, or read them back through CXmlReader. The writer keeps two things between calls
 * that decide its output: the depth of open elements, which sets the tabs before a tag, and
 * whether text came last, which drops the tabs before a closing tag. Callers add line breaks
 * themselves. Reading back depends on the reader's whitespace rule, as the writer's own tabs can
 * turn a line break into a text node.
 */
#include "engine/io/XmlWriter.h"
#include "engine/io/MemoryFiles.h"
#include "engine/io/XmlReader.h"

#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using tov::core::CArray;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::io::CVirtualFile;
using tov::io::CXmlReader;
using tov::io::CXmlWriter;
using namespace tov::test;

namespace {

// Runs the calls on a writer over a fresh "virtualFile" and returns the bytes written.
std::string written(const std::function<void(CXmlWriter&)>& calls) {
    // The holder keeps the file alive after the writer is gone, so its bytes can still be taken.
    CRefHolder<CVirtualFile> file(new CVirtualFile(u"out", 64));
    {
        // The inner block releases the writer before the bytes are collected.
        CRefHolder<CXmlWriter> writer(new CXmlWriter(file.get()));
        calls(*writer.get());
    }
    return fileBytes(file.get());
}

// The UTF-16 little-endian bytes of a text, without a mark.
std::string le(const std::u16string& text) {
    // Cuts off the two-byte mark that encodeText puts in front. The writer puts out a mark only
    // with the header, so output without a header is compared with this form.
    return encodeText(text, ETextEncoding::Utf16LittleEndian).substr(2);
}

// Builds the name and value lists that one form of writeElement takes. The two lists of a call may
// differ in length.
CArray<CStringW> list(std::initializer_list<const char16_t*> texts) {
    CArray<CStringW> out;
    for (const char16_t* text : texts) {
        out.push_back(CStringW(text));
    }
    return out;
}

} // namespace

// writeXmlHeader ends its own line, which is why no line break call follows it here. The tab
// before Profile comes from the one element open at that point, and an empty element closes with a
// space before the slash.
TEST(XmlWriter, AProfilesFileIsWrittenByteForByte) {
    const std::string bytes = written([](CXmlWriter& w) {
        w.writeXmlHeader();
        w.writeElement(u"Profiles", false);
        w.writeLineBreak();
        w.writeElement(u"Profile", true, u"Name", u"a\"b");
        w.writeLineBreak();
        w.writeClosingTag(u"Profiles");
    });
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes,
              "\xFF\xFE" + le(u"<?xml version=\"1.0\"?>\r\n<Profiles>\r\n\t<Profile Name=\"a&quot;b\" />\r\n"
                              u"</Profiles>"));
}

// Carriage return and line feed are written as numeric entities, so they cannot be mixed up with
// the line breaks between tags. Tabs and characters beyond ASCII pass through. Text that already
// holds an entity is escaped again, "&amp;" becoming "&amp;amp;", so callers must pass plain text.
TEST(XmlWriter, TextIsEscaped) {
    const struct {
        const char16_t* text;
        const char16_t* escaped;
    } cases[] = {
        {u"&", u"&amp;"},
        {u"<", u"&lt;"},
        {u">", u"&gt;"},
        {u"\"", u"&quot;"},
        {u"'", u"&apos;"},
        {u"\r", u"&#xD;"},
        {u"\n", u"&#xA;"},
        {u"line\r\nnext", u"line&#xD;&#xA;next"},
        {u"tab\tstays", u"tab\tstays"},
        {u"caf\u00e9 \u20ac", u"caf\u00e9 \u20ac"},
        {u"", u""},
        {u"&amp;", u"&amp;amp;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.text));
        // Element text and attribute values go through the same table, and each case checks both.
        EXPECT_EQ(written([&](CXmlWriter& w) { w.writeText(c.text); }), le(c.escaped));
        EXPECT_EQ(written([&](CXmlWriter& w) { w.writeElement(u"e", true, u"v", c.text); }),
                  le(std::u16string(u"<e v=\"") + c.escaped + u"\" />"));
    }
    // Names are written as they are.
    EXPECT_EQ(written([](CXmlWriter& w) { w.writeElement(u"a&b", true, u"c<d", u"1"); }),
              le(u"<a&b c<d=\"1\" />"));
}

// An opening tag gets one tab for each element open around it, so "c" gets two. Its text then
// makes the closing tag follow directly, because tabs there would become part of the text. The
// next tag is indented as usual again.
TEST(XmlWriter, TagsAreIndentedByDepthUnlessAClosingTagFollowsText) {
    const std::string bytes = written([](CXmlWriter& w) {
        w.writeElement(u"a", false);
        w.writeLineBreak();
        w.writeElement(u"b", false);
        w.writeLineBreak();
        w.writeElement(u"c", false);
        w.writeText(u"x");
        w.writeClosingTag(u"c");
        w.writeLineBreak();
        w.writeElement(u"d", true);
        w.writeLineBreak();
        // The depth goes down before the tabs are written, so "</b>" gets one tab and lines up
        // with "<b>".
        w.writeClosingTag(u"b");
        w.writeLineBreak();
        w.writeClosingTag(u"a");
        // Closing more than was opened drives the depth below 0: no indentation.
        w.writeClosingTag(u"z");
        w.writeElement(u"y", true);
    });
    EXPECT_EQ(bytes, le(u"<a>\r\n\t<b>\r\n\t\t<c>x</c>\r\n\t\t<d />\r\n\t</b>\r\n</a></z><y />"));
}

// Tabs depend on depth alone, so "b" is indented even though no line break precedes it. The
// comment itself gets no tabs, its content is escaped like text, and "</b>" follows it directly.
TEST(XmlWriter, ACommentCountsAsText) {
    const std::string bytes = written([](CXmlWriter& w) {
        w.writeElement(u"a", false);
        w.writeElement(u"b", false);
        w.writeComment(u" x & y ");
        w.writeClosingTag(u"b");
        w.writeComment(nullptr);
    });
    EXPECT_EQ(bytes, le(u"<a>\t<b><!-- x &amp; y --></b>"));
}

TEST(XmlWriter, AttributePairsWithANullAreLeftOut) {
    EXPECT_EQ(written([](CXmlWriter& w) {
                  // A null value drops only its own pair; the fourth and fifth are still written.
                  w.writeElement(u"e", true, u"n1", u"v1", u"n2", u"v2", u"n3", nullptr, u"n4", u"v4", u"n5",
                                 u"v5");
              }),
              le(u"<e n1=\"v1\" n2=\"v2\" n4=\"v4\" n5=\"v5\" />"));
    EXPECT_EQ(written([](CXmlWriter& w) { w.writeElement(u"e", false, nullptr, u"v1", u"n2", u"v2"); }),
              le(u"<e n2=\"v2\">"));
    // The list form writes the pairs at the indexes both lists have.
    EXPECT_EQ(written([](CXmlWriter& w) {
                  // Three names and two values give two attributes; the name without a partner is
                  // left out.
                  w.writeElement(u"e", true, list({u"a", u"b", u"c"}), list({u"1", u"2"}));
              }),
              le(u"<e a=\"1\" b=\"2\" />"));
    EXPECT_EQ(written([](CXmlWriter& w) { w.writeElement(u"e", true, list({}), list({u"1"})); }),
              le(u"<e />"));
}

// A null name makes the whole call a no-op, even when attributes come with it. Had the opening
// call still counted as a level, later tags would be indented too far.
TEST(XmlWriter, NullNamesTextsAndFilesWriteNothing) {
    EXPECT_EQ(written([](CXmlWriter& w) {
                  w.writeElement(nullptr, false);
                  w.writeElement(nullptr, true, list({u"a"}), list({u"1"}));
                  w.writeClosingTag(nullptr);
                  w.writeText(nullptr);
                  w.writeComment(nullptr);
                  // Nothing above changed the depth.
                  w.writeElement(u"a", true);
              }),
              le(u"<a />"));
    // Without a file there is no output to compare; the calls only have to return normally.
    CRefHolder<CXmlWriter> detached(new CXmlWriter(nullptr));
    detached->writeXmlHeader();
    detached->writeElement(u"a", false, u"n", u"v");
    detached->writeText(u"t");
    detached->writeComment(u"c");
    detached->writeClosingTag(u"a");
    detached->writeLineBreak();
}

// Raw pointers are used so that each reference can be counted: one from creating the file and one
// taken by the writer.
TEST(XmlWriter, TheWriterHoldsItsFile) {
    CVirtualFile* file = new CVirtualFile(u"held", 16);
    CXmlWriter* writer = new CXmlWriter(file);
    EXPECT_EQ(file->getReferenceCount(), 2);
    // From here the writer has the last reference, and the line break below needs the file to be
    // still alive.
    file->release();
    writer->writeLineBreak();
    writer->release();
}

TEST(XmlWriter, WhatIsWrittenReadsBack) {
    // Holds a line break, both quote kinds, the markup characters and a character above U+00FF,
    // and is used as an attribute value and as element text.
    const std::u16string text = u"Line one\r\nline \"two\" & <three> 'four' \u00e9\u20ac";
    CRefHolder<CVirtualFile> file(new CVirtualFile(u"profile.dat", 65536));
    {
        CRefHolder<CXmlWriter> writer(new CXmlWriter(file.get()));
        writer->writeXmlHeader();
        writer->writeElement(u"Profiles", false);
        writer->writeLineBreak();
        writer->writeElement(u"Profile", true, u"Name", text.c_str(), u"Active", u"true");
        writer->writeLineBreak();
        writer->writeElement(u"Note", false);
        writer->writeText(text.c_str());
        writer->writeClosingTag(u"Note");
        writer->writeLineBreak();
        writer->writeComment(u" kept ");
        writer->writeLineBreak();
        writer->writeClosingTag(u"Profiles");
        writer->writeLineBreak();
    }
    // The same file is read that was just written, so its position has to go back to the start.
    ASSERT_TRUE(file->seek(0, false));
    CRefHolder<CXmlReader> reader(new CXmlReader(file.get()));
    // A line break and one tab make three characters, hence the text nodes before Profile and
    // Note. Comments get no tab, so the break before " kept " is skipped. The final line break
    // repeats the last node.
    EXPECT_EQ(readNodes(reader.get()), (std::vector<SXmlNode>{
                                           unknownNode(),
                                           element(u"Profiles"),
                                           textNode(u"\r\n\t"),
                                           emptyElement(u"Profile", {{u"Name", text}, {u"Active", u"true"}}),
                                           textNode(u"\r\n\t"),
                                           element(u"Note"),
                                           textNode(text),
                                           elementEnd(u"Note"),
                                           commentNode(u" kept "),
                                           elementEnd(u"Profiles"),
                                           elementEnd(u"Profiles"),
                                       }));
}

// Random trees of elements, attributes and texts come back as they were written. The model
// adds the indentation tabs to the text the reader sees before each tag.
TEST(XmlWriter, RandomDocumentsReadBack) {
    // With a fixed seed a failing round can be repeated, and the traces name the seed and the
    // round.
    const uint32_t seed = 77031;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::u16string alphabet = u"ab&<>\"'\r\n\t z\u00e9\u20ac\u65e5;#";
    // Gives 1 to "most" characters. The leading capital letter keeps a text from being empty or
    // all whitespace, so the reader cannot skip it whatever follows.
    auto randomText = [&](size_t most) {
        std::u16string out(1, static_cast<char16_t>(u'A' + random() % 26));
        for (size_t n = random() % most; n > 0; --n) {
            out += alphabet[random() % alphabet.size()];
        }
        return out;
    };
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<SXmlNode> expected = {unknownNode()};
        // Collects the characters the reader will see between two tags, both texts and tabs. The
        // header's line break is left out: the first tag follows it at depth 0, so the run has
        // only two characters and gives no node.
        std::u16string pending;
        int depth = 0;
        // Mirrors the writer's own memory of whether text came last.
        bool afterText = false;
        auto tag = [&](const SXmlNode& node) {
            // Repeats the reader's rule for short runs: two tabs before a tag vanish, three become
            // a text node of their own.
            const bool blank =
                pending.size() < 3 && pending.find_first_not_of(u"\t\r\n ") == std::u16string::npos;
            if (!pending.empty() && !blank) {
                expected.push_back(textNode(pending));
            }
            pending.clear();
            expected.push_back(node);
            afterText = false;
        };
        CRefHolder<CVirtualFile> file(new CVirtualFile(u"random", 37));
        {
            CRefHolder<CXmlWriter> writer(new CXmlWriter(file.get()));
            writer->writeXmlHeader();
            std::vector<std::u16string> open;
            for (int step = 0; step < 40; ++step) {
                const int action = static_cast<int>(random() % 4);
                // With nothing open there is nothing to close, so an element is started instead.
                // This also keeps text inside elements and lets a document have several top-level
                // ones.
                if (action == 0 || open.empty()) {
                    const std::u16string name =
                        u"E" + std::u16string(1, static_cast<char16_t>(u'a' + random() % 26));
                    const std::u16string value = randomText(12);
                    const bool empty = random() % 2 == 0;
                    writer->writeElement(name.c_str(), empty, u"v", value.c_str());
                    // The tabs must be added before tag() closes the run, and with the depth
                    // before this element counts. An opening tag is indented even after text, so
                    // the tabs end up at the end of that text node.
                    pending.append(static_cast<size_t>(depth), u'\t');
                    tag(element(name, {{u"v", value}}, empty));
                    if (!empty) {
                        open.push_back(name);
                        ++depth;
                    }
                } else if (action == 1) {
                    const std::u16string text = randomText(20);
                    writer->writeText(text.c_str());
                    // Texts written one after another reach the reader as a single node, so they
                    // are joined.
                    pending += text;
                    afterText = true;
                } else {
                    writer->writeClosingTag(open.back().c_str());
                    // Lowered before the tabs are added, in the same order as in the writer. After
                    // text there are no tabs at all.
                    --depth;
                    if (!afterText) {
                        pending.append(static_cast<size_t>(depth), u'\t');
                    }
                    tag(elementEnd(open.back()));
                    open.pop_back();
                }
            }
        }
        // Text after the last tag is no node: the last node comes once more.
        if (!pending.empty()) {
            expected.push_back(expected.back());
        }
        ASSERT_TRUE(file->seek(0, false));
        CRefHolder<CXmlReader> reader(new CXmlReader(file.get()));
        const std::vector<SXmlNode> got = readNodes(reader.get());
        // Comparing node by node first names the place of the first difference. The size check
        // below catches a list that is merely shorter or longer.
        for (size_t i = 0; i < got.size() && i < expected.size(); ++i) {
            ASSERT_EQ(got[i], expected[i]) << "node " << i;
        }
        EXPECT_EQ(got.size(), expected.size());
    }
}
