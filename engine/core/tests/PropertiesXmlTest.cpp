/*
 * Writes property sets as XML and reads XML back into sets, checking the text, the entries and the
 * logged errors. An entry becomes an element whose tag gives the kind and whose Name attribute
 * gives the entry's name; plain kinds carry their content in Value, and string lists in child
 * elements. savedText runs a set through a writer into a memory file and returns the text. loaded
 * goes the other way and first moves the reader to an element, because loadFromXml starts from the
 * node the reader stands on.
 */
#include "engine/core/Properties.h"

#include "engine/core/PropertyDataContent.h"
#include "engine/core/PropertyDataScalar.h"
#include "engine/core/PropertyDataStringWArray.h"
#include "engine/core/PropertyDataVector.h"
#include "engine/io/MemoryFiles.h"
#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"

#include "tests/support/LogCapture.h"
#include "tests/support/PropertySupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tov;
using tov::core::CRefHolder;
using tov::core::CString;
using tov::core::CStringW;
using namespace tov::test;

namespace {

// What the writer produces for the set, as text (the byte-order mark included as U+FEFF).
std::u16string savedText(const CProperties& set, bool header, const char16_t* elementName, bool enclosing) {
    CRefHolder<io::CVirtualFile> file(new io::CVirtualFile(u"out", 128));
    {
        // The inner block ends the writer's life before the bytes are read, so whatever it does on
        // release is already in the file.
        CRefHolder<io::CXmlWriter> writer(new io::CXmlWriter(file.get()));
        EXPECT_TRUE(set.saveToXml(writer.get(), header, CStringW(elementName), enclosing));
    }
    const std::string bytes = fileBytes(file.get());
    std::u16string text;
    // Each UTF-16 unit takes two bytes with the low one first, so 41 00 becomes 0x0041. Testing i
    // + 1 keeps an odd last byte from being read as half a unit.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Going through uint8_t matters where char is signed: a byte such as 0xFC would otherwise
        // become negative and fill the upper half of the unit with ones.
        text.push_back(
            static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
    }
    return text;
}

// A reader over the text standing on its first element (or at its end when it has none).
CRefHolder<io::CXmlReader> readerOnFirstElement(const std::u16string& text) {
    CRefHolder<io::CXmlReader> reader(readerOf(encodeText(text, ETextEncoding::Utf16LittleEndian)));
    // The loop has no body because read itself advances. It passes over the declaration, comments
    // and text, and it also ends when read reports that nothing is left.
    while (reader->read() && reader->getNodeType() != io::XML_NODE_ELEMENT) {
    }
    return reader;
}

// A fresh set read from the text with the name check on "Properties"; result receives the result.
CRefHolder<CProperties> loaded(const std::u16string& text, bool* result = nullptr) {
    CRefHolder<CProperties> set(new CProperties(nullptr));
    CRefHolder<io::CXmlReader> reader = readerOnFirstElement(text);
    // The check is on, so a text whose first element has another name gives a failed read and an
    // empty set.
    const bool ok = set->loadFromXml(reader.get(), true, CStringW(u"Properties"));
    if (result != nullptr) {
        *result = ok;
    }
    return set;
}

} // namespace

TEST(PropertiesXml, EveryKindRoundTripsThroughItsElement) {
    CRefHolder<CProperties> source(new CProperties(nullptr));
    // The rectangle and the floating-point colour are wrapped in their data objects by hand and
    // stored with the untyped set.
    CPropertyDataPtr rect(new CPropertyDataRect(core::CRect<float>(1.5f, -2.0f, 300.25f, 0.125f)));
    video::CColorF colour;
    colour.r = 1.0f;
    colour.g = 0.5f;
    colour.b = 0.333333f;
    colour.a = 0.0f;
    source->setBool("Flag", true);
    // This is the smallest int32_t. It is written as a subtraction because 2147483648 alone does
    // not fit an int, and the minus sign would be applied only afterwards.
    source->setInt("Count", -2147483647 - 1);
    source->setFloat("GlobalBaseline", 1.5f);
    source->setColor("Tint", video::CColor(0x80FF00FFu));
    source->set("Shade", CPropertyDataPtr(new CPropertyDataColorf(colour)));
    source->setVector2d("Pivot", core::CVector2d(-0.5f, 12.0f));
    source->setVector3d("Position", core::CVector3d(10.0f, 20.5f, -3.25f));
    source->set("Frame", rect);
    // Quotes and angle brackets would break the attribute if written raw, and XML turns raw line
    // breaks in attributes into spaces, so this text comes back equal only if the writer escapes
    // them.
    source->setString("Key", CString("a \"quoted\" <&> 'text'\r\n"));
    source->setStringW("Text", CStringW(u"Gr\u00fc\u00dfe \u65e5\u672c\ttab"));
    // The empty string in the middle has to keep an element of its own, or three items would come
    // back as two.
    source->setStringWArray("Strings", wideList({u"one", u"", u"th<r>ee & \"four\""}));
    // A list without items must return as an empty list of the same kind, not as an entry without
    // a value.
    source->setStringWArray("NoStrings", wideList({}));

    bool ok = false;
    // The empty element name makes the writer use "Properties", which is the name that loaded
    // checks for.
    CRefHolder<CProperties> copy = loaded(savedText(*source.get(), true, u"", true), &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(copy->getCount(), source->getCount());
    for (uint32_t i = 0; i < source->getCount(); ++i) {
        const std::string name = source->getNameAt(i).c_str();
        EXPECT_EQ(copy->getNameAt(i), source->getNameAt(i)) << name;
        const CPropertyDataPtr expected = source->getValueAt(i);
        const CPropertyDataPtr actual = copy->getValueAt(i);
        ASSERT_FALSE(actual.empty()) << name;
        EXPECT_EQ(actual->getTypeId(), expected->getTypeId()) << name;
        EXPECT_TRUE(actual->equals(expected.get())) << name << ": " << actual.toString().c_str();
    }
}

TEST(PropertiesXml, ASetIsWrittenAsItsValuesElementsLineByLine) {
    CRefHolder<CProperties> set(new CProperties(nullptr));
    set->setFloat("GlobalBaseline", 1.5f);
    // An entry without a value gets no element, so the expected lines go straight from the float
    // to the list.
    set->add("NoValue", CPropertyDataPtr());
    set->setStringWArray("Strings", wideList({u"a", u"b"}));
    set->setBool("On", true);

    // The entries' lines at depth 0; an enclosing element indents each by one tab.
    const std::vector<std::string> lines = {
        "<float Name=\"GlobalBaseline\" Value=\"1.5\" />",
        "<stringwArray Name=\"Strings\">",
        "\t<stringw Value=\"a\" />",
        "\t<stringw Value=\"b\" />",
        "</stringwArray>",
        "<bool Name=\"On\" Value=\"true\" />",
    };
    // An empty element name stands for output without an enclosing element: the lines then keep
    // depth 0 and no tags are put around them.
    auto expected = [&lines](const std::string& element) {
        std::string text = element.empty() ? "" : "<" + element + ">\r\n";
        for (const std::string& line : lines) {
            text += (element.empty() ? "" : "\t") + line + "\r\n";
        }
        return element.empty() ? text : text + "</" + element + ">\r\n";
    };
    EXPECT_EQ(utf8(savedText(*set.get(), false, u"", true)), expected("Properties"));
    // The three leading bytes are U+FEFF in UTF-8. The mark and the declaration come only with the
    // header, and the two comparisons without a header expect neither.
    EXPECT_EQ(utf8(savedText(*set.get(), true, u"Parameters", true)),
              "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n" + expected("Parameters"));
    EXPECT_EQ(utf8(savedText(*set.get(), false, u"", false)), expected(""));
}

// Loading appends one entry per element instead of replacing by name. Two elements named "a"
// therefore stay two entries, the lookup finds the second, and saving repeats the input text.
TEST(PropertiesXml, RepeatedNamesReadAsEntriesAndAreWrittenBack) {
    CRefHolder<CProperties> set = loaded(u"<Properties>\r\n\t<int Name=\"a\" Value=\"1\" />\r\n"
                                         u"\t<int Name=\"a\" Value=\"2\" />\r\n</Properties>\r\n");
    ASSERT_EQ(set->getCount(), 2u);
    EXPECT_EQ(set->getInt("a"), 2);
    EXPECT_EQ(getPropertyInt(set->getValueAt(0)), 1);
    EXPECT_EQ(utf8(savedText(*set.get(), false, u"", true)),
              "<Properties>\r\n\t<int Name=\"a\" Value=\"1\" />\r\n\t<int Name=\"a\" Value=\"2\" />\r\n"
              "</Properties>\r\n");
}

TEST(PropertiesXml, UnknownKindsKeepTheirNameWithoutAValueAndTheirChildrenJoinTheSet) {
    CRefHolder<CProperties> set =
        loaded(u"<Properties>"
               u"<gizmo Name=\"b\" Value=\"3\"><int Name=\"c\" Value=\"7\"/></gizmo>"
               u"<int Value=\"5\"/>"
               u"<bool Name=\"d\" Value=\"true\"><float Name=\"e\" Value=\"0.5\"/></bool>"
               u"<!-- comment --> text "
               u"</Properties>");
    // Entries follow the order of the start tags: b, c, d, e. The int without a name takes no
    // place, which is why "c" is at index 1.
    ASSERT_EQ(set->getCount(), 4u);
    EXPECT_EQ(set->getNameAt(0), "b");
    EXPECT_TRUE(set->hasProperty("b"));
    EXPECT_TRUE(set->get("b").empty());
    EXPECT_EQ(set->getInt("b"), 0);
    EXPECT_EQ(set->getInt("c"), 7) << "the unknown element's child is an entry of the same set";
    EXPECT_TRUE(set->getBool("d"));
    EXPECT_EQ(set->getFloat("e"), 0.5f) << "children of a plain kind are entries too";
    EXPECT_EQ(set->indexOf("c"), 1);
    // The nesting of the input is not kept: "c" and "e" were children and are written as siblings
    // of "d".
    EXPECT_EQ(utf8(savedText(*set.get(), false, u"", true)),
              "<Properties>\r\n\t<int Name=\"c\" Value=\"7\" />\r\n\t<bool Name=\"d\" Value=\"true\" />\r\n"
              "\t<float Name=\"e\" Value=\"0.5\" />\r\n</Properties>\r\n")
        << "the entry without a value is left out; the unnamed int added nothing";
}

// A missing Value does not drop the entry. Each element still yields a value of its own kind,
// parsed from empty text: zero for numbers, 0 for each part of a vector and an empty string.
TEST(PropertiesXml, MissingValueAttributesGiveTheParseOfEmptyText) {
    CRefHolder<CProperties> set = loaded(u"<Properties><float Name=\"f\"/><int Name=\"i\" value=\"4\"/>"
                                         u"<vector3d Name=\"v\"/><string Name=\"s\"/></Properties>");
    ASSERT_EQ(set->getCount(), 4u);
    EXPECT_EQ(set->getFloat("f"), 0.0f);
    EXPECT_EQ(set->getInt("i"), 0) << "attribute names are case-sensitive";
    EXPECT_EQ(set->getString("v"), "0;0;0");
    EXPECT_TRUE(set->getString("s").empty());
    EXPECT_EQ(set->get("s")->getTypeId(), PROPERTY_DATA_STRING);
}

TEST(PropertiesXml, AStringListTakesTheFirstAttributeOfEachStringElement) {
    CRefHolder<CProperties> set =
        loaded(u"<Properties><stringwArray Name=\"L\">"
               u"<stringw Value=\"first\"/><stringw Text=\"second\" Value=\"ignored\"/><stringw/>"
               u"<other><stringw Value=\"inner\"/></other><int Name=\"skipped\" Value=\"1\"/>"
               u"</stringwArray><stringwArray Name=\"E\"/><int Name=\"after\" Value=\"3\"/></Properties>");
    const auto* list = castTo<CPropertyDataStringWArray>(set->get("L").get());
    ASSERT_NE(list, nullptr);
    // The four items are "first", "second", the empty one from the element without attributes, and
    // "inner". The second takes Text because it comes before Value, whatever the attribute is
    // called. The int adds no item because only stringw elements count.
    ASSERT_EQ(list->getValue().size(), 4u);
    EXPECT_EQ(utf8(units(list->getValue()[0])), "first");
    EXPECT_EQ(utf8(units(list->getValue()[1])), "second");
    EXPECT_TRUE(list->getValue()[2].empty());
    EXPECT_EQ(utf8(units(list->getValue()[3])), "inner") << "nodes inside other elements are still read";
    EXPECT_FALSE(set->hasProperty("skipped")) << "the list consumed its children";
    // A self-closing list has no end tag. Looking for one would run on through the document and
    // swallow the int that follows.
    const auto* empty = castTo<CPropertyDataStringWArray>(set->get("E").get());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->getValue().empty());
    EXPECT_EQ(set->getInt("after"), 3) << "an empty list element reads nothing further";
}

TEST(PropertiesXml, TheElementNameIsCheckedOnlyWhenAsked) {
    struct Case {
        const char* name;
        const char16_t* text;
        bool check;
        const char16_t* elementName;
        bool result;
        uint32_t count;
        bool errorLogged;
    };
    // The name check is exact and case-sensitive, and a mismatch is the only thing here that logs
    // an error. An element without content is a valid empty set. In the last row an end tag with a
    // foreign name comes before the proper one, and the read still succeeds with its one entry.
    const Case cases[] = {
        {"other element, checked", u"<Parameters><int Name=\"a\" Value=\"1\"/></Parameters>", true,
         u"Properties", false, 0, true},
        {"other element, unchecked", u"<Parameters><int Name=\"a\" Value=\"1\"/></Parameters>", false,
         u"Parameters", true, 1, false},
        {"empty name means Properties", u"<Properties><int Name=\"a\" Value=\"1\"/></Properties>", true, u"",
         true, 1, false},
        {"case matters", u"<properties><int Name=\"a\" Value=\"1\"/></properties>", true, u"Properties",
         false, 0, true},
        {"empty element", u"<Properties/>", true, u"Properties", true, 0, false},
        {"end of another name", u"<Parameters><int Name=\"a\" Value=\"1\"/></Properties></Parameters>", false,
         u"Parameters", true, 1, false},
    };
    for (const Case& c : cases) {
        CRefHolder<CProperties> set(new CProperties(nullptr));
        // This entry makes the clearing visible, also in the rows where the name check fails and
        // nothing is read.
        set->setInt("old", 1);
        CRefHolder<io::CXmlReader> reader = readerOnFirstElement(c.text);
        // Capturing starts once the reader is in place, so only what loadFromXml logs is counted.
        CLogCapture log;
        EXPECT_EQ(set->loadFromXml(reader.get(), c.check, CStringW(c.elementName)), c.result) << c.name;
        EXPECT_EQ(log.take().find("ERR: ") != std::string::npos, c.errorLogged) << c.name;
        EXPECT_EQ(set->getCount(), c.count) << c.name;
        EXPECT_FALSE(set->hasProperty("old")) << c.name << ": the set is cleared first";
    }
}

TEST(PropertiesXml, ANullReaderOrWriterFailsAndChangesNothing) {
    CRefHolder<CProperties> set(new CProperties(nullptr));
    set->setInt("kept", 1);
    // The null test comes before the clearing, so the old entry survives. This differs from a
    // failed name check, which leaves the set empty.
    EXPECT_FALSE(set->loadFromXml(nullptr, false, CStringW()));
    EXPECT_FALSE(set->saveToXml(nullptr, true, CStringW(), true));
    EXPECT_EQ(set->getInt("kept"), 1);

    CPropertyDataPtr value = makePropertyData(int32_t(3));
    // For single values the proof is in the data: after a null reader and a null writer the int is
    // still 3 and the list still has its one string.
    value->loadFromXml(nullptr);
    value->saveToXml(nullptr, CString("n"));
    CPropertyDataPtr list = makePropertyData(wideList({u"x"}));
    list->loadFromXml(nullptr);
    list->saveToXml(nullptr, CString("n"));
    EXPECT_EQ(getPropertyInt(value), 3);
    EXPECT_EQ(castTo<CPropertyDataStringWArray>(list.get())->getValue().size(), 1u);
}

// Sets inside sets, depth levels deep, each holding an int named after its level.
std::u16string nestedSets(size_t depth) {
    // The outer element is a set too, so the text has depth + 1 levels in all.
    std::u16string text = u"<Properties>";
    for (size_t level = 1; level <= depth; ++level) {
        // Only the last digit of the level is written, so level 12 holds 2. One character is
        // enough for any depth.
        text += u"<properties Name=\"p\"><int Name=\"level\" Value=\"" +
                std::u16string(std::u16string::size_type(1), char16_t(u'0' + level % 10)) + u"\" />";
    }
    for (size_t level = 0; level < depth; ++level) {
        text += u"</properties>";
    }
    return text + u"</Properties>";
}

// How deep the chain of "p" sets read back goes.
size_t readDepth(const CProperties* set) {
    size_t depth = 0;
    for (CPropertyDataPtr value = set->get("p"); !value.empty(); ++depth) {
        const CPropertyDataProperties* nested = castTo<CPropertyDataProperties>(value.get());
        // A value of another kind, or one without a set, ends the chain. The break skips the
        // increment, so such a value is not counted.
        if (nested == nullptr || nested->getProperties() == nullptr) {
            break;
        }
        // The right side is evaluated before the old value is let go, so the nested set is still
        // alive while its own "p" is looked up.
        value = nested->getProperties()->get("p");
    }
    return depth;
}

TEST(PropertiesXml, CutAndDeeplyNestedInputKeepWhatWasReadWithOneErrorAtMost) {
    struct Case {
        const char* name;
        std::u16string text;
        bool result;
        std::vector<std::string> lines;
        size_t depth;
        int32_t a;
    };
    const std::string tooDeep = "ERR: Property sets are nested too deeply: properties";
    // Input that simply ends counts as closing what is open: the read succeeds without a log line
    // and keeps the entries so far. The depth limit includes the outer element, so nesting the
    // limit minus one just fits and nesting the limit itself fails. A set that is too deep leaves
    // no chain at all, hence depth 0. The row with 100000 levels must end in the same logged
    // failure and not in an exhausted stack.
    const Case cases[] = {
        {"cut inside a list",
         u"<Properties>\r\n\t<int Name=\"a\" Value=\"1\" />\r\n\t<stringwArray "
         u"Name=\"L\">\r\n\t\t<stringw Value=\"x\" />",
         true,
         {},
         0,
         1},
        {"cut inside a nested set",
         u"<Properties><int Name=\"a\" Value=\"1\" /><properties Name=\"p\">"
         u"<int Name=\"level\" Value=\"1\" />",
         true,
         {},
         1,
         1},
        {"256 levels in all",
         nestedSets(io::XML_MAX_NESTING_DEPTH - 1),
         true,
         {},
         io::XML_MAX_NESTING_DEPTH - 1,
         0},
        {"257 levels in all", nestedSets(io::XML_MAX_NESTING_DEPTH), false, {tooDeep}, 0, 0},
        {"nested 100000 deep", nestedSets(100000), false, {tooDeep}, 0, 0},
    };
    for (const Case& c : cases) {
        CLogCapture log;
        // Starting from the opposite of the expected result means that a read which never reported
        // one would fail the test.
        bool ok = !c.result;
        CRefHolder<CProperties> set = loaded(c.text, &ok);
        EXPECT_EQ(ok, c.result) << c.name;
        // The whole list of lines is compared, so the enclosing levels must pass the failure on
        // without logging it again.
        EXPECT_EQ(log.lines(), c.lines) << c.name;
        EXPECT_EQ(readDepth(set.get()), c.depth) << c.name;
        EXPECT_EQ(set->getInt("a"), c.a) << c.name;
    }
    // The limit leaves nothing behind for the next read.
    CLogCapture log;
    bool ok = false;
    loaded(nestedSets(3), &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(log.lines().empty());
}
