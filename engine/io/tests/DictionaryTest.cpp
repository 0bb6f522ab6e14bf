/*
 * Pins down the behaviour of CDictionary: loading texts from XML, looking them up by key,
 * expanding %key% placeholders and filling #p markers. XML strings go through readerOf into a
 * CXmlReader, load moves the texts into the dictionary, and getText, translate or format read them
 * back as UTF-16 for comparison. A failed lookup is visible in the result, because a missing key
 * comes back as the key between percent signs. The tests share the fixture's dictionary within one
 * test, while loops that need a clean start build their own.
 */
#include "engine/io/Dictionary.h"

#include "engine/io/XmlReader.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tov::CDictionary;
using tov::core::CRefHolder;
using tov::core::CString;
using tov::core::CStringW;
using tov::io::CXmlReader;
using tov::test::readerOf;
using tov::test::units;
using tov::test::utf8;

namespace {

// A dictionary filled from the XML text (no reader: the text is not loaded).
class DictionaryTest : public ::testing::Test {
protected:
    // GoogleTest constructs the fixture anew for every test, so no entries carry over from one
    // test to another.
    DictionaryTest() : m_dictionary(new CDictionary()) {}

    bool load(const std::string& xml) {
        CRefHolder<CXmlReader> reader(readerOf(xml));
        return m_dictionary->load(reader.get());
    }

    // Converting to std::u16string makes EXPECT_EQ against a char16_t literal compare characters,
    // not pointers.
    std::u16string text(const char* key) { return units(m_dictionary->getText(key)); }

    CRefHolder<CDictionary> m_dictionary;
};

// Order matters here. "Both" is defined in both forms and the later phrase wins; the phrase
// without a tag likewise ends up as the text of the empty key, after two s elements with an empty
// or absent n. The second Dictionary section proves that reading goes on after texts. An element
// of the other section's form must be skipped, hence the two Ignored entries.
const char kBothForms[] = "<?xml version=\"1.0\"?>\r\n"
                          "<root>\r\n"
                          "  <Dictionary>\r\n"
                          "    <s n=\"Hello\">Hi</s>\r\n"
                          "    <s n=\"hello\">lower case</s>\r\n"
                          "    <s n=\"Both\">from the first form</s>\r\n"
                          "    <s n=\"Empty\"></s>\r\n"
                          "    <s n=\"Closed\"/>\r\n"
                          "    <s n=\"\">no key</s>\r\n"
                          "    <s>no attribute</s>\r\n"
                          "    <s n=\"Entities\">a &amp; b &lt;c&gt;</s>\r\n"
                          "    <phrase tag=\"Ignored\" text=\"not in this form\"/>\r\n"
                          "  </Dictionary>\r\n"
                          "  <texts>\r\n"
                          "    <phrase tag=\"Both\" text=\"from the second form\"/>\r\n"
                          "    <phrase tag=\"Phrase\" text=\"a phrase\"/>\r\n"
                          "    <phrase text=\"under the empty key\"/>\r\n"
                          "    <s n=\"IgnoredToo\">not in this form</s>\r\n"
                          "  </texts>\r\n"
                          "  <Dictionary><s n=\"Late\">read last</s></Dictionary>\r\n"
                          "</root>\r\n";

} // namespace

TEST_F(DictionaryTest, ReadsBothFormsIntoOneTable) {
    ASSERT_TRUE(load(kBothForms));

    struct Case {
        const char* key;
        const char16_t* text;
    };
    // Keys are case-sensitive: "Hello" and "hello" hold different texts, and "HELLO" is missing.
    // An entry with empty text counts as present, so "Empty" and "Closed" give an empty string
    // instead of %Empty% and %Closed%.
    const Case cases[] = {
        {"Hello", u"Hi"},
        {"hello", u"lower case"},
        {"HELLO", u"%HELLO%"},
        {"Both", u"from the second form"},
        {"Empty", u""},
        {"Closed", u""},
        {"Entities", u"a & b <c>"},
        {"Phrase", u"a phrase"},
        {"", u"under the empty key"},
        {"Late", u"read last"},
        {"Ignored", u"%Ignored%"},
        {"IgnoredToo", u"%IgnoredToo%"},
        {"Missing", u"%Missing%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(c.key), c.text) << "key \"" << c.key << "\"";
    }
}

TEST_F(DictionaryTest, EmptySectionElementsDoNotSwallowTheSectionsAfterThem) {
    // A self-closing section has no end tag to wait for; a loader that waited for one would run
    // into the sections behind it and lose A or C. The line break and tabs after B must not become
    // its text either.
    ASSERT_TRUE(load("<root><Dictionary/><texts/>"
                     "<texts><phrase tag=\"A\" text=\"a\"/></texts>"
                     "<Dictionary><s n=\"B\"/>\r\n\t\t<s n=\"C\">c</s></Dictionary></root>"));
    EXPECT_EQ(text("A"), u"a");
    EXPECT_EQ(text("B"), u"") << "an empty s element keeps no text of the next node";
    EXPECT_EQ(text("C"), u"c");
}

TEST_F(DictionaryTest, NullReaderFailsAndBrokenXmlKeepsWhatCameBefore) {
    m_dictionary->setText("Kept", u"kept");
    // A null reader is reported as false and leaves existing entries untouched, unlike truncated
    // XML, which still loads with true.
    EXPECT_FALSE(m_dictionary->load(nullptr));
    EXPECT_EQ(text("Kept"), u"kept");

    // Every cut of the file loads what lies before it and nothing of a text cut in two.
    const std::string whole = "<Dictionary><s n=\"First\">one</s><s n=\"Second\">two</s></Dictionary>";
    // Starts at 0 and includes the full size, so both empty input and the complete text are
    // covered.
    for (size_t length = 0; length <= whole.size(); ++length) {
        // A fresh dictionary for every cut, so a text from an earlier pass cannot hide a missing
        // one.
        CRefHolder<CDictionary> dictionary(new CDictionary());
        CRefHolder<CXmlReader> reader(readerOf(whole.substr(0, length)));
        ASSERT_TRUE(dictionary->load(reader.get())) << "cut at " << length;
        const std::u16string first = units(dictionary->getText("First"));
        // The key is either absent or holds "one" or a beginning of it. An empty result would
        // fail: a cut right after the opening tag must not store an empty text.
        EXPECT_TRUE(first == u"%First%" || first == u"one" || first == u"o" || first == u"on")
            << "cut at " << length << ": " << utf8(first);
    }
    ASSERT_TRUE(load(whole));
    EXPECT_EQ(text("Second"), u"two");
}

TEST_F(DictionaryTest, AFileCutShortKeepsItsTextsAndSaysSoNamingIt) {
    std::string whole = "<?xml version=\"1.0\"?>\r\n<Dictionary>\r\n";
    // A hundred entries make the text 2632 characters long, so a tenth is 263. That cut falls
    // inside the key of the tenth entry, well after Key0, which the last check needs.
    for (int i = 0; i < 100; ++i) {
        whole += "<s n=\"Key" + std::to_string(i) + "\">text " + std::to_string(i) + "</s>\r\n";
    }
    whole += "</Dictionary>\r\n";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"whole", whole, {}},
        {"cut to a tenth",
         whole.substr(0, whole.size() / 10),
         {"WRN: Text dictionary ends before its closing tag: strings/strings.xml"}},
        {"cut in the texts section",
         "<root><texts><phrase tag=\"Key0\" text=\"text 0\"/>",
         {"WRN: Text dictionary ends before its closing tag: strings/strings.xml"}},
    };
    for (const Case& c : cases) {
        CRefHolder<CDictionary> dictionary(new CDictionary());
        CRefHolder<CXmlReader> reader(readerOf(c.text, u"strings/strings.xml"));
        // Created after the reader and anew for every case, so the lines compared below come from
        // this load.
        tov::test::CLogCapture capture;
        EXPECT_TRUE(dictionary->load(reader.get())) << c.name;
        // Compares the whole list: the complete file must log nothing, and a cut one exactly one
        // warning with the name given to the reader.
        EXPECT_EQ(capture.lines(), c.lines) << c.name;
        EXPECT_EQ(units(dictionary->getText("Key0")), u"text 0") << c.name << ": what was read stays";
    }
}

TEST_F(DictionaryTest, SetTextReplacesAndClearEmpties) {
    m_dictionary->setText("Key", u"first");
    m_dictionary->setText("Key", u"second");
    EXPECT_EQ(text("Key"), u"second");
    // Loading overwrites a key that setText has already filled.
    ASSERT_TRUE(load("<texts><phrase tag=\"Key\" text=\"loaded\"/></texts>"));
    EXPECT_EQ(text("Key"), u"loaded");
    m_dictionary->clear();
    EXPECT_EQ(text("Key"), u"%Key%");
}

TEST_F(DictionaryTest, TranslateReplacesPlaceholders) {
    m_dictionary->setText("Hello", u"Hi");
    m_dictionary->setText("Name", u"%Hello%");
    // With a text under the empty key, the "100%%" case proves that a doubled percent sign becomes
    // a literal one and is not looked up.
    m_dictionary->setText("", u"empty key");

    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // Replacement is a single pass from the left: %Name% gives %Hello%, which is not expanded
    // again. In "%%%Hello%" the first two signs become one and the rest is a placeholder, giving
    // "%Hi". An unknown key keeps its percent signs, as does a lone sign at the end, while "a%b"
    // loses everything from the unclosed sign on.
    const Case cases[] = {
        {u"%Hello%, player", u"Hi, player"},
        {u"100%%", u"100%"},
        {u"%Missing%", u"%Missing%"},
        {u"50%", u"50%"},
        {u"a%b", u"a"},
        {u"a%b%c%", u"a%b%c%"},
        {u"%Hello%%Hello%", u"HiHi"},
        {u"%%Hello%%", u"%Hello%"},
        {u"%Name%", u"%Hello%"},
        {u"%", u"%"},
        {u"x", u"x"},
        {u"", u""},
        {u"no placeholder", u"no placeholder"},
        {u"%hello%", u"%hello%"},
        {u"%%%Hello%", u"%Hi"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(units(m_dictionary->translate(c.text)), c.expected) << "text \"" << utf8(c.text) << "\"";
    }
}

TEST_F(DictionaryTest, FormatFillsTheFirstFourMarkers) {
    m_dictionary->setText("Five", u"#p #P #p #p #p");
    m_dictionary->setText("Two", u"Level #p of #P.");
    // A # not followed by p or P is copied and scanning resumes at the very next character, so
    // "##p" becomes "#1".
    m_dictionary->setText("Hash", u"# #x ##p");
    m_dictionary->setText("Short", u"#");
    m_dictionary->setText("Marker", u"#p");
    m_dictionary->setText("End", u"at the end #");

    struct Case {
        const char* key;
        const char16_t* expected;
    };
    // Both #p and #P take the next argument in order. "Five" has one marker more than there are
    // arguments, and the fifth stays as written.
    const Case cases[] = {
        {"Five", u"1 2 3 4 #p"}, {"Two", u"Level 1 of 2."}, {"Hash", u"# #x #1"},      {"Short", u"#"},
        {"Marker", u"1"},        {"End", u"at the end #"},  {"Missing", u"%Missing%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(units(m_dictionary->format(c.key, u"1", u"2", u"3", u"4")), c.expected) << "key " << c.key;
    }
    // An empty argument still uses up its marker, which leaves two spaces after "Level".
    EXPECT_EQ(units(m_dictionary->format("Two", u"", u"", u"", u"")), u"Level  of .") << "empty arguments";
}
