#include "engine/core/Properties.h"

#include "engine/io/MemoryFiles.h"
#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"

#include "tests/support/LogCapture.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

using namespace tov;
using tov::core::CRefHolder;
using tov::core::CString;
using tov::core::CStringW;
using namespace tov::test;

namespace {

// A "Properties" document as the engine writes it: every kind built so far, an unknown kind with a
// child, repeated names, a string list, entities and non-ASCII text.
std::string writtenDocument() {
    CRefHolder<CProperties> set(new CProperties(nullptr));
    core::CArray<CStringW> strings;
    strings.push_back(CStringW(u"Spiel & Spa\u00df"));
    strings.push_back(CStringW(u""));
    strings.push_back(CStringW(u"<\"quoted\">"));
    set->setBool("Visible", true);
    set->setInt("Level1", 4);
    set->add("Level1", makePropertyData(int32_t(-17)));
    set->setFloat("SoundVolume", 50.0f);
    set->setColor("TintColor", video::CColor(0xFF00FF00u));
    set->setVector2d("PivotPoint", core::CVector2d(0.5f, -0.25f));
    set->setVector3d("Position", core::CVector3d(10.0f, 20.5f, 0.0f));
    set->setString("Name", CString("MainMenu"));
    set->setStringW("Text", CStringW(u"Line\r\nnext \u65e5\u672c"));
    set->setStringWArray("Strings", strings);
    CRefHolder<io::CVirtualFile> file(new io::CVirtualFile(u"doc", 256));
    {
        CRefHolder<io::CXmlWriter> writer(new io::CXmlWriter(file.get()));
        set->saveToXml(writer.get(), true, CStringW(), true);
    }
    return fileBytes(file.get());
}

// Reads the bytes as a property set from the first element on, then writes what was read. Returns
// the read's result; every failure must have said why on an ERR line.
bool readAndWriteBack(const std::string& bytes, const std::string& what) {
    CRefHolder<CProperties> set(new CProperties(nullptr));
    CLogCapture log;
    bool ok;
    {
        CRefHolder<io::CXmlReader> reader(readerOf(bytes));
        while (reader->read() && reader->getNodeType() != io::XML_NODE_ELEMENT) {
        }
        ok = set->loadFromXml(reader.get(), true, CStringW(u"Properties"));
    }
    CRefHolder<io::CVirtualFile> file(new io::CVirtualFile(u"again", 64));
    {
        CRefHolder<io::CXmlWriter> writer(new io::CXmlWriter(file.get()));
        EXPECT_TRUE(set->saveToXml(writer.get(), true, CStringW(), true)) << what;
    }
    for (uint32_t i = 0; i < set->getCount(); ++i) {
        set->getValueAt(i).toStringW();
    }
    if (!ok) {
        EXPECT_NE(log.take().find("ERR: "), std::string::npos) << what << ": a failure without an ERR line";
    }
    return ok;
}

} // namespace

TEST(PropertiesCorruptInput, EveryTruncationFailsCleanlyUntilTheClosingTagIsRead) {
    const std::string document = writtenDocument();
    ASSERT_TRUE(readAndWriteBack(document, "whole document"));
    const std::u16string closing = u"</Properties>";
    const std::string closingBytes = encodeText(closing, ETextEncoding::Utf16LittleEndian).substr(2);
    ASSERT_NE(document.rfind(closingBytes), std::string::npos);
    // The reader ends a closing tag at the end of the text as at its ">", so the tag counts as
    // complete once its name is.
    const size_t closingEnd = document.rfind(closingBytes) + closingBytes.size() - 2;

    for (size_t length = 0; length < document.size(); ++length) {
        const std::string what = "first " + std::to_string(length) + " bytes";
        EXPECT_EQ(readAndWriteBack(document.substr(0, length), what), length >= closingEnd) << what;
    }
}

TEST(PropertiesCorruptInput, FlippedBytesNeverBreakTheReader) {
    const std::string document = writtenDocument();
    const uint32_t seed = 20240611u;
    std::printf("seed %u\n", static_cast<unsigned>(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> position(0, document.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> count(1, 8);
    const char kStructure[] = "<>/!?\"'&;= \r\n\t\0";
    for (int round = 0; round < 1500; ++round) {
        std::string corrupt = document;
        const int flips = count(random);
        for (int i = 0; i < flips; ++i) {
            const size_t at = position(random);
            // Half the flips put a character that changes the markup in the low byte of a unit.
            corrupt[at] = (random() & 1) != 0 ? kStructure[random() % (sizeof kStructure - 1)]
                                              : static_cast<char>(byte(random));
        }
        readAndWriteBack(corrupt, "seed " + std::to_string(seed) + " round " + std::to_string(round));
    }
}

TEST(PropertiesCorruptInput, NestedSetsDeeperThanAnyFileStopWithAnError) {
    struct Case {
        int depth;
        bool tooDeep;
    };
    for (const Case& c : {Case{200, false}, Case{100000, true}}) {
        std::string text = "<Properties>";
        for (int i = 0; i < c.depth; ++i) {
            text += "<properties Name=\"p\">";
        }
        for (int i = 0; i < c.depth; ++i) {
            text += "</properties>";
        }
        text += "<int Name=\"after\" Value=\"3\" /></Properties>";
        CRefHolder<CProperties> set(new CProperties(nullptr));
        CLogCapture log;
        CRefHolder<io::CXmlReader> reader(readerOf(text));
        reader->read();
        EXPECT_TRUE(set->loadFromXml(reader.get(), true, CStringW(u"Properties"))) << c.depth;
        EXPECT_EQ(log.lines(), c.tooDeep
                                   ? std::vector<std::string>{"ERR: Property sets are nested too deeply"}
                                   : std::vector<std::string>{})
            << c.depth;
        EXPECT_EQ(set->getInt("after"), 3) << c.depth << ": the rest of the set is read";
        EXPECT_EQ(set->getCount(), 2u) << c.depth;
    }
}
