#include "engine/io/XmlReader.h"
#include "engine/io/PartialInputFile.h"

#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tov::core::CRefHolder;
using tov::io::CXmlReader;
using namespace tov::test;

namespace {

using Nodes = std::vector<SXmlNode>;

// Takes raw bytes, so a case can choose its own mark or leave it out. The holder keeps the reader
// alive until readNodes has gone through the input.
Nodes nodesOf(const std::string& bytes) {
    CRefHolder<CXmlReader> reader(readerOf(bytes));
    return readNodes(reader.get());
}

// Latin-1 bytes of a document written in ASCII with \x escapes.
Nodes nodesOfText(const std::u16string& text) {
    // Sixteen-bit units reach the reader unchanged this way, so a case may hold characters above
    // U+00FF.
    return nodesOf(encodeText(text, ETextEncoding::Utf16LittleEndian));
}

// A document (read as UTF-16) and the nodes it gives.
struct SDocumentCase {
    // The text ends at its first zero character, so a case cannot hold one inside its document.
    const char16_t* text;
    Nodes nodes;
};

// Each document gives its nodes, and once read gives false it stays false.
void expectNodes(std::initializer_list<SDocumentCase> cases) {
    for (const SDocumentCase& c : cases) {
        SCOPED_TRACE(utf8(c.text));
        CRefHolder<CXmlReader> reader(readerOf(encodeText(c.text, ETextEncoding::Utf16LittleEndian)));
        EXPECT_EQ(readNodes(reader.get()), c.nodes);
        // readNodes has already run into the end here, so this is one more call past it.
        EXPECT_FALSE(reader->read());
    }
}

// A small document with a declaration, a comment, nesting, both quote kinds, entities, CDATA
// and a whitespace run long enough to be text; only characters below 256.
const char16_t kDocument[] = u"<?xml version=\"1.0\"?>\r\n"
                             u"<!-- caf\u00e9 -->\r\n"
                             u"<Scene Name=\"Men\u00fc &amp; more\" Size='3'>\r\n"
                             u"\t<Text Value=\"&lt;b&gt;\"/>\r\n"
                             u"<Note>Cr\u00e8me &quot;br\u00fbl\u00e9e&quot;</Note>"
                             u"<![CDATA[<raw> &amp;]]>"
                             u"</Scene>\r\n";

// The line breaks after the declaration, the comment and the Text element are two whitespace
// characters long and give no node. The one after the Scene tag is followed by a tab, which makes
// three, and so becomes text. Entities are replaced in attribute values and text but stay as
// written inside CDATA.
const Nodes kDocumentNodes = {
    unknownNode(),
    commentNode(u" caf\u00e9 "),
    element(u"Scene", {{u"Name", u"Men\u00fc & more"}, {u"Size", u"3"}}),
    textNode(u"\r\n\t"),
    emptyElement(u"Text", {{u"Value", u"<b>"}}),
    element(u"Note"),
    textNode(u"Cr\u00e8me \"br\u00fbl\u00e9e\""),
    elementEnd(u"Note"),
    cdataNode(u"<raw> &amp;"),
    elementEnd(u"Scene"),
    elementEnd(u"Scene"), // the trailing line break hands out the last node once more
};

} // namespace

// Characters up to U+00FF fit every encoding in the list, Latin-1 included, so one expected list
// serves them all.
TEST(XmlReader, EveryEncodingGivesTheSameNodes) {
    for (ETextEncoding encoding : kAllTextEncodings) {
        SCOPED_TRACE(encodingName(encoding));
        EXPECT_EQ(nodesOf(encodeText(kDocument, encoding)), kDocumentNodes);
    }
}

TEST(XmlReader, EveryMarkedEncodingCarriesSixteenBitCharacters) {
    const std::u16string document = u"<T v=\"\u20ac \u65e5\u672c \u0416\">\u00e9\u20ac\u65e5</T>";
    const Nodes expected = {element(u"T", {{u"v", u"\u20ac \u65e5\u672c \u0416"}}),
                            textNode(u"\u00e9\u20ac\u65e5"), elementEnd(u"T")};
    for (ETextEncoding encoding : kAllTextEncodings) {
        // Latin-1 has one byte for each character and cannot hold U+20AC or the others above
        // U+00FF.
        if (encoding == ETextEncoding::Latin1) {
            continue;
        }
        SCOPED_TRACE(encodingName(encoding));
        EXPECT_EQ(nodesOf(encodeText(document, encoding)), expected);
    }
}

TEST(XmlReader, TextWithoutAMarkIsReadByteByByte) {
    // UTF-8 bytes without a mark stay two Latin-1 characters; a UTF-16 mark without the
    // second byte is no mark.
    EXPECT_EQ(nodesOf("<a v=\"\xC3\xA9\xFF\x80\"/>"),
              (Nodes{emptyElement(u"a", {{u"v", u"\u00c3\u00a9\u00ff\u0080"}})}));
    // The lone 0xFE becomes U+00FE. It is one character long but not whitespace, so it counts as
    // text before the tag.
    EXPECT_EQ(nodesOf("\xFE<a/>"), (Nodes{textNode(u"\u00fe"), emptyElement(u"a")}));
}

TEST(XmlReader, OddTrailingBytesOfWideEncodingsAreDropped) {
    // Each tail is one byte short of a whole unit: three bytes for UTF-32, one for UTF-16. The
    // lengths are passed explicitly because a zero byte would otherwise end the literal.
    const struct {
        ETextEncoding encoding;
        std::string tail;
    } cases[] = {{ETextEncoding::Utf32BigEndian, std::string("\0\0<", 3)},
                 {ETextEncoding::Utf32LittleEndian, std::string("<\0\0", 3)},
                 {ETextEncoding::Utf16BigEndian, std::string("<", 1)},
                 {ETextEncoding::Utf16LittleEndian, std::string("<", 1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(encodingName(c.encoding));
        // A tail decoded as a character would be text after the last tag, and the element would
        // then come twice. A single node shows that nothing was decoded.
        EXPECT_EQ(nodesOf(encodeText(u"<a/>", c.encoding) + c.tail), (Nodes{emptyElement(u"a")}));
    }
}

TEST(XmlReader, Utf8IsDecodedWithinItsBytes) {
    // A sequence that cannot be turned into one sixteen-bit character gives a single "?", however
    // many bytes it has: the four bytes F0 9F 98 80 give one, and so do the five of the F8 form.
    // The first byte that does not belong to the sequence is kept, so E2 82 followed by "A" gives
    // "?A".
    const struct {
        const char* what;
        // The literals are split before "A" and "b" because both are hex digits and would be taken
        // into the \x escape in front of them.
        std::string bytes;
        std::u16string value;
    } cases[] = {
        {"ASCII", "abc", u"abc"},
        {"two bytes", "\xC3\xA9", u"\u00e9"},
        {"three bytes", "\xE2\x82\xAC", u"\u20ac"},
        {"four bytes cannot be held", "\xF0\x9F\x98\x80x", u"?x"},
        {"lead cut short", "\xC3", u"?"},
        {"three-byte lead cut short", "\xE2\x82", u"?"},
        {"lead before a plain byte",
         "\xE2\x82"
         "A",
         u"?A"},
        {"stray continuation",
         "a\x80"
         "b",
         u"a?b"},
        {"overlong zero", "\xC0\x80", u"?"},
        {"overlong three bytes", "\xE0\x80\xAF", u"?"},
        {"encoded surrogate", "\xED\xA0\x80", u"?"},
        {"five-byte form", "\xF8\x88\x80\x80\x80z", u"?z"},
        {"FF",
         "\xFF"
         "z",
         u"?z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The bytes stand directly before the closing quote. A decoder that trusted the length
        // promised by a cut-off lead byte would swallow the quote, and the element would be lost
        // with it.
        EXPECT_EQ(nodesOf("\xEF\xBB\xBF<a v=\"" + c.bytes + "\"/>"),
                  (Nodes{emptyElement(u"a", {{u"v", c.value}})}));
    }
    // A zero byte ends the text, and a lead byte at the very end yields "?".
    EXPECT_EQ(nodesOf(std::string("\xEF\xBB\xBF<a/>\0<b/>", 11)), (Nodes{emptyElement(u"a")}));
    // The "?" is text after the last tag, so it shows up as a second copy of the element and not
    // as a text node.
    EXPECT_EQ(nodesOf("\xEF\xBB\xBF<a/>\xE2"), (Nodes{emptyElement(u"a"), emptyElement(u"a")}));
}

// A run between tags is dropped only if it is shorter than three characters and all whitespace.
// "\t\t" goes, "\r\n\t" stays because it has three, and "a " stays because of its letter. Indented
// documents therefore give text nodes once line break and indentation add up to three.
TEST(XmlReader, ShortWhitespaceRunsBetweenTagsAreSkipped) {
    const struct {
        const char16_t* between;
        bool textNode;
    } cases[] = {
        {u"", false},   {u"\r\n", false}, {u" ", false}, {u"\t\t", false},    {u"\r\n\t", true},
        {u"   ", true}, {u"x", true},     {u"a ", true}, {u"\n\t\t\t", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.between));
        Nodes expected = {element(u"r")};
        if (c.textNode) {
            expected.push_back(textNode(c.between));
        }
        expected.push_back(emptyElement(u"e"));
        expected.push_back(elementEnd(u"r"));
        EXPECT_EQ(nodesOfText(std::u16string(u"<r>") + c.between + u"<e/></r>"), expected);
    }
}

// Replaced text is not scanned again: "&amp;lt;" becomes "&lt;" and stops there. Unknown names,
// decimal references, upper-case names and names without their semicolon stay as written. A lone
// "&" does not hide the entity after it, so "&&lt;" gives "&<".
TEST(XmlReader, EntitiesAreReplacedInOnePass) {
    const struct {
        const char16_t* raw;
        const char16_t* replaced;
    } cases[] = {
        {u"&amp;lt;", u"&lt;"},
        {u"&#xA;", u"\n"},
        {u"a&#xD;&#xA;b", u"a\r\nb"},
        {u"&lt;&gt;&quot;&apos;&amp;", u"<>\"'&"},
        {u"&unknown;", u"&unknown;"},
        {u"a & b", u"a & b"},
        {u"&#65;", u"&#65;"},
        {u"&LT;", u"&LT;"},
        {u"x&lt", u"x&lt"},
        {u"tail&", u"tail&"},
        {u"&&lt;", u"&<"},
        {u"&lt;x&gt", u"<x&gt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.raw));
        // Each raw text is used as an attribute value and as element text, and both must come out
        // alike. "&#xA;" still gives a text node although it ends up as a single line break, so
        // the test for short whitespace runs must look at the characters before replacement.
        EXPECT_EQ(nodesOfText(std::u16string(u"<r v=\"") + c.raw + u"\">" + c.raw + u"</r>"),
                  (Nodes{element(u"r", {{u"v", c.replaced}}), textNode(c.replaced), elementEnd(u"r")}));
    }
}

// A "<" and ">" pair inside a comment does not end it, which is why the nested comment runs on to
// its second "-->". CDATA ends at the first "]]>", so "x]]]>" keeps one bracket, and without that
// ending it swallows the rest of the input and gives an empty node.
TEST(XmlReader, CommentsCdataAndDeclarations) {
    // Whatever starts with "<!" and is not CDATA is handed out as a comment, with two characters
    // cut from each end of what follows the "<!". "DOCTYPE x" loses "DO" and " x" and leaves
    // "CTYPE"; the unclosed "-- open" leaves " op". Texts too short for the cut give an empty
    // comment.
    expectNodes({
        {u"<!-- plain -->", {commentNode(u" plain ")}},
        {u"<!-- outer <!-- inner --> still -->", {commentNode(u" outer <!-- inner --> still ")}},
        {u"<!-- a <b> c --><d/>", {commentNode(u" a <b> c "), emptyElement(u"d")}},
        {u"<!DOCTYPE x>", {commentNode(u"CTYPE")}},
        {u"<!>", {commentNode(u"")}},
        {u"<!---->", {commentNode(u"")}},
        {u"<!-- open", {commentNode(u" op")}},
        {u"<![CDATA[a <b> & c]]><d/>", {cdataNode(u"a <b> & c"), emptyElement(u"d")}},
        {u"<![CDATA[x]]]>", {cdataNode(u"x]")}},
        {u"<![CDATA[]]>", {cdataNode(u"")}},
        {u"<![CDATA[open <a/>", {cdataNode(u"")}},
        {u"<![CD", {cdataNode(u"")}},
        {u"<?xml version=\"1.0\"?><a/>", {unknownNode(), emptyElement(u"a")}},
        {u"<?open", {unknownNode()}},
    });
}

// Either quote kind may enclose a value, and the other kind may then appear inside it. Space
// around "=" is skipped, but a space before the ">" of a closing tag stays in the name, so "</a >"
// gives "a ". A tag cut off after its name is still handed out.
TEST(XmlReader, ElementsAndTheirAttributes) {
    expectNodes({
        {u"<a x=\"1\" y='two'/><b/>",
         {emptyElement(u"a", {{u"x", u"1"}, {u"y", u"two"}}), emptyElement(u"b")}},
        {u"<a/>", {emptyElement(u"a")}},
        {u"<a />", {emptyElement(u"a")}},
        {u"<a\tx='1'\r\n/>", {emptyElement(u"a", {{u"x", u"1"}})}},
        {u"<a x=\"it's\" y='say \"hi\"'>", {element(u"a", {{u"x", u"it's"}, {u"y", u"say \"hi\""}})}},
        {u"<a x = \"1\">", {element(u"a", {{u"x", u"1"}})}},
        {u"<a x=\"\">", {element(u"a", {{u"x", u""}})}},
        {u"<a></a >", {element(u"a"), elementEnd(u"a ")}},
        {u"<a>", {element(u"a")}},
        {u"<a", {element(u"a")}},
        {u"</a", {elementEnd(u"a")}},
        {u"<a x=\"1\" y=\"2\" z=\"3\"/><b y=\"&amp;\"/><c/><d z=\"a longer value\" x=\"4\"></d>",
         {emptyElement(u"a", {{u"x", u"1"}, {u"y", u"2"}, {u"z", u"3"}}), emptyElement(u"b", {{u"y", u"&"}}),
          emptyElement(u"c"), element(u"d", {{u"z", u"a longer value"}, {u"x", u"4"}}), elementEnd(u"d")}},
    });
}

// An element with fewer attributes than the one before shows only its own, by index and by name.
TEST(XmlReader, AttributesOfAnEarlierElementAreGone) {
    CRefHolder<CXmlReader> reader(
        readerOf(encodeText(u"<a x=\"1\" y=\"2\" z=\"3\"/><b y=\"5\"/><c/>", ETextEncoding::Utf8)));
    ASSERT_TRUE(reader->read());
    // The second read moves on to the element with one attribute, right after one that had three.
    ASSERT_TRUE(reader->read());
    EXPECT_EQ(reader->getAttributeCount(), 1);
    EXPECT_EQ(units(reader->getAttributeValue(u"y")), u"5");
    EXPECT_EQ(units(reader->getAttributeValue(u"z")), u"");
    // Index 1 was "y" on the element before and now lies past the end.
    EXPECT_EQ(units(reader->getAttributeName(1)), u"");
    // The element before had x="1", so a leftover would give 1 instead of the default.
    EXPECT_EQ(reader->getIntAttribute(u"x", -1), -1);
    ASSERT_TRUE(reader->read());
    EXPECT_EQ(reader->getAttributeCount(), 0);
    EXPECT_EQ(units(reader->getAttributeValue(u"y")), u"");
}

// Text after the last tag makes read return true once more without changing the current node. Two
// characters of whitespace are enough here, although such a run would be skipped between tags.
// Code that acts on every successful read must cope with seeing its last node twice.
TEST(XmlReader, TheLastNodeIsHandedOutOnceMoreBeforeTrailingText) {
    expectNodes({
        {u"<r></r>\r\n", {element(u"r"), elementEnd(u"r"), elementEnd(u"r")}},
        {u"<r></r>", {element(u"r"), elementEnd(u"r")}},
        {u"<r/>trailing words", {emptyElement(u"r"), emptyElement(u"r")}},
        {u"only text", {SXmlNode{}}}, // true once, with no node yet
    });
}

// The four documents break the second element in different ways: a value that is not closed, one
// without quotes, an attribute without a value, and an opening quote matched by the wrong kind.
// The element in front is handed out normally in each case.
TEST(XmlReader, AnElementWithoutItsQuotesEndsTheRead) {
    for (const char16_t* text :
         {u"<a x=\"1\"><b y=\"2", u"<a x=\"1\"><b y=2>", u"<a x=\"1\"><b y>", u"<a x=\"1\"><b y='2\">"}) {
        SCOPED_TRACE(utf8(text));
        CRefHolder<CXmlReader> reader(readerOf(encodeText(text, ETextEncoding::Utf16LittleEndian)));
        ASSERT_TRUE(reader->read());
        EXPECT_EQ(currentNode(*reader.get()), element(u"a", {{u"x", u"1"}}));
        EXPECT_FALSE(reader->read());
        // The failed read clears the current node. Name and attributes of the first element must
        // not remain visible, unlike at trailing text, where the last node stays.
        EXPECT_EQ(reader->getNodeType(), tov::io::XML_NODE_NONE);
        EXPECT_EQ(units(reader->getNodeName()), u"");
        EXPECT_EQ(reader->getAttributeCount(), 0);
        EXPECT_FALSE(reader->read());
    }
}

TEST(XmlReader, NothingToReadGivesNoNode) {
    // A reader without a file can be built and asked; it behaves like one over empty input.
    CRefHolder<CXmlReader> none(new CXmlReader(nullptr));
    EXPECT_FALSE(none->read());
    EXPECT_EQ(none->getNodeType(), tov::io::XML_NODE_NONE);
    // A mark with nothing behind it counts as empty. The last case starts with a zero byte, which
    // ends the text before its tag is reached. Strings with zero bytes carry their length for the
    // same reason as above.
    for (const std::string& bytes :
         {std::string(), std::string("\xFF\xFE"), std::string("\x00\x00\xFE\xFF", 4),
          std::string("\xEF\xBB\xBF"), std::string("\0<a/>", 5)}) {
        SCOPED_TRACE("bytes " + std::to_string(bytes.size()));
        CRefHolder<CXmlReader> reader(readerOf(bytes));
        EXPECT_FALSE(reader->read());
        EXPECT_EQ(reader->getNodeType(), tov::io::XML_NODE_NONE);
    }
}

TEST(XmlReader, OnlyTheBytesAFileDeliversAreRead) {
    // The view claims 100 bytes; its 10-byte parent delivers "<a/><b/>xx".
    CRefHolder<tov::io::CMemoryFile> parent(memoryFileOf("<a/><b/>xx"));
    CRefHolder<tov::io::CPartialInputFile> view(
        new tov::io::CPartialInputFile(parent.get(), 0, 100, u"view"));
    // The size a file states can exceed what it delivers, so the reader has to go by the bytes it
    // received.
    ASSERT_EQ(view->getSize(), 100);
    CRefHolder<CXmlReader> reader(new CXmlReader(view.get()));
    // "xx" is the text after the last tag that brings the second "b". Nothing follows from the 90
    // bytes that were claimed but not delivered.
    EXPECT_EQ(readNodes(reader.get()), (Nodes{emptyElement(u"a"), emptyElement(u"b"), emptyElement(u"b")}));
}

// Names are compared with case, and of two attributes with the same name the first one answers:
// "n" gives 7, not 8, while "N" gives 9. Both copies of "n" keep their place in the index order.
TEST(XmlReader, AttributeLookups) {
    CRefHolder<CXmlReader> reader(readerOf(encodeText(
        u"<a n=\"7\" x=\"\" f=\"2.5\" w=\"12abc\" n=\"8\" N=\"9\" big=\"9223372036854775807\" "
        u"small=\"-9223372036854775808\" wrap=\"18446744073709551617\" plus=\"+5\" g=\"-0.25e1\"/>",
        ETextEncoding::Utf16LittleEndian)));
    ASSERT_TRUE(reader->read());
    // The indexes run from 0 to 10, which makes 11 the first one outside in the loop below.
    ASSERT_EQ(reader->getAttributeCount(), 11);
    EXPECT_EQ(units(reader->getAttributeValue(u"n")), u"7");
    EXPECT_EQ(units(reader->getAttributeValue(u"N")), u"9");
    EXPECT_EQ(units(reader->getAttributeValue(u"missing")), u"");
    EXPECT_EQ(units(reader->getAttributeValue(u"")), u"");
    EXPECT_EQ(units(reader->getAttributeValue(nullptr)), u"");
    EXPECT_EQ(units(reader->getAttributeName(2)), u"f");
    EXPECT_EQ(units(reader->getAttributeValueAt(2)), u"2.5");
    // Outside the range, names and values are empty texts and the numeric getters return the
    // default they were given.
    for (int32_t outside : {-1, 11, 1000}) {
        SCOPED_TRACE("index " + std::to_string(outside));
        EXPECT_EQ(units(reader->getAttributeName(outside)), u"");
        EXPECT_EQ(units(reader->getAttributeValueAt(outside)), u"");
        EXPECT_EQ(reader->getIntAttributeAt(outside, -3), -3);
        EXPECT_EQ(reader->getInt64AttributeAt(outside, -3), -3);
        EXPECT_EQ(reader->getFloatAttributeAt(outside, 1.5f), 1.5f);
    }

    // The default is used only when the attribute is missing. The empty "x" is present and gives
    // 0, not 7. Parsing stops at the first character that does not fit, so "12abc" gives 12.
    const struct {
        const char16_t* name;
        // Stops at 2147483647 for either sign, so "small" gives -2147483647 and not the lowest
        // 32-bit value.
        int32_t asInt;
        // Wraps where the 32-bit form stops: 18446744073709551617 is 2^64 + 1 and comes back as 1.
        int64_t asInt64;
        // Takes fractions and exponents, so "-0.25e1" gives -2.5 where the integer forms stop at
        // the dot. A leading "+" is not accepted and "+5" gives 0, although the integer forms read
        // 5.
        float asFloat;
    } cases[] = {
        {u"n", 7, 7, 7.0f},
        {u"x", 0, 0, 0.0f},
        {u"f", 2, 2, 2.5f},
        {u"w", 12, 12, 12.0f},
        {u"big", 2147483647, INT64_MAX, 9223372036854775807.0f},
        {u"small", -2147483647, INT64_MIN, -9223372036854775808.0f},
        {u"wrap", 2147483647, 1, 18446744073709551617.0f},
        {u"plus", 5, 5, 0.0f},
        {u"g", 0, 0, -2.5f},
        {u"missing", 7, 7, 7.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.name));
        EXPECT_EQ(reader->getIntAttribute(c.name, 7), c.asInt);
        EXPECT_EQ(reader->getInt64Attribute(c.name, 7), c.asInt64);
        EXPECT_FLOAT_EQ(reader->getFloatAttribute(c.name, 7.0f), c.asFloat);
    }
    EXPECT_EQ(reader->getIntAttributeAt(0, 99), 7);
    // Index 7 is "small", since the second "n" and "N" are counted before it.
    EXPECT_EQ(reader->getInt64AttributeAt(7, 99), INT64_MIN);
    EXPECT_EQ(reader->getInt64Attribute(u"missing", -1), -1);
    EXPECT_FLOAT_EQ(reader->getFloatAttributeAt(2, 99.0f), 2.5f);
}

// Runs of every length up to 40 units, with the characters that end them (quotes, "<", "&",
// characters beyond ASCII, blanks) at every place of the reader's eight- and sixteen-unit steps,
// read in every encoding: the nodes are those the document was made of.
TEST(XmlReader, RunsOfEveryLengthGiveTheirNodesInEveryEncoding) {
    for (const char16_t wide : {u'\u00e9', u'\u20ac'}) {
        std::u16string document = u"<root>";
        Nodes expected = {element(u"root")};
        for (size_t length = 0; length <= 40; ++length) {
            const std::u16string run(length, u'a' + static_cast<char16_t>(length % 26));
            const std::u16string name = u"n" + run;
            const std::u16string value = run + wide + run;
            document += u"<" + name + u" k" + run + u"=\"" + value + u"\" q='" + run + u"\"&amp;'/>";
            expected.push_back(emptyElement(name, {{u"k" + run, value}, {u"q", run + u"\"&"}}));
            document += u"<t>" + run + wide + u"&lt;" + run + u"</t>";
            expected.push_back(element(u"t"));
            expected.push_back(textNode(run + wide + u"<" + run));
            expected.push_back(elementEnd(u"t"));
            document += u"<!--" + run + u"<>" + run + u"-->";
            expected.push_back(commentNode(run + u"<>" + run));
            document += u"<![CDATA[" + run + u"]]" + run + u"]]>";
            expected.push_back(cdataNode(run + u"]]" + run));
            document += u"\r\n" + std::u16string(length % 5, u'\t');
            if (2 + length % 5 >= 3) {
                expected.push_back(textNode(u"\r\n" + std::u16string(length % 5, u'\t')));
            }
        }
        document += u"</root>";
        expected.push_back(elementEnd(u"root"));
        for (ETextEncoding encoding : kAllTextEncodings) {
            if (encoding == ETextEncoding::Latin1 && wide > 0xFF) {
                continue;
            }
            SCOPED_TRACE(std::string(encodingName(encoding)) + ", character " + std::to_string(wide));
            EXPECT_EQ(nodesOf(encodeText(document, encoding)), expected);
        }
    }
}
