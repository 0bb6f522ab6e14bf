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
#include <vector>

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
// the read's result; every failure must have said why on an ERR line. names receives the names of
// the entries read, in order.
bool readAndWriteBack(const std::string& bytes, const std::string& what,
                      std::vector<std::string>* names = nullptr) {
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
        if (names != nullptr) {
            names->push_back(set->getNameAt(i).c_str());
        }
    }
    if (!ok) {
        EXPECT_NE(log.take().find("ERR: "), std::string::npos) << what << ": a failure without an ERR line";
    }
    return ok;
}

} // namespace

TEST(PropertiesCorruptInput, EveryTruncationKeepsTheEntriesBeforeTheCut) {
    const std::string document = writtenDocument();
    std::vector<std::string> whole;
    ASSERT_TRUE(readAndWriteBack(document, "whole document", &whole));
    const std::u16string opening = u"<Properties";
    const std::string openingBytes = encodeText(opening, ETextEncoding::Utf16LittleEndian).substr(2);
    ASSERT_NE(document.find(openingBytes), std::string::npos);
    // The reader ends a tag at the end of the text as at its ">", so the set's element stands once
    // its name is whole; before that the name check fails.
    const size_t openingEnd = document.find(openingBytes) + openingBytes.size();

    for (size_t length = 0; length < document.size(); ++length) {
        const std::string what = "first " + std::to_string(length) + " bytes";
        std::vector<std::string> names;
        EXPECT_EQ(readAndWriteBack(document.substr(0, length), what, &names), length >= openingEnd) << what;
        ASSERT_LE(names.size(), whole.size()) << what;
        // The last entry's name may itself be cut, or repeat the one before: at the end of its text
        // the reader hands out its last node once more.
        for (size_t i = 0; i < names.size(); ++i) {
            const bool last = i + 1 == names.size();
            const bool repeated = last && i > 0 && names[i] == names[i - 1];
            EXPECT_TRUE(repeated || names[i] == (last ? whole[i].substr(0, names[i].size()) : whole[i]))
                << what << ", entry " << i << ": " << names[i];
        }
    }
}

TEST(PropertiesCorruptInput, FlippedBytesNeverBreakTheReader) {
    const std::string document = writtenDocument();
    const uint32_t seed = 20240611u;
    std::printf("seed %u\n", static_cast<unsigned>(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 1500; ++round) {
        // Half the flips put a character that changes the markup in the low byte of a unit.
        const std::string corrupt = flipBytes(document, random);
        readAndWriteBack(corrupt, "seed " + std::to_string(seed) + " round " + std::to_string(round));
    }
}
