/*
 * Runs short in-memory XML texts through the road graph loader and the element loop beneath it,
 * checking the result, the logged lines and what was read.
 */
#include "game/level/DataReader.h"

#include "game/level/GraphMov.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tov::core::CRefHolder;
using tov::test::CLogCapture;

TEST(DataReaderTest, AFileThatEndsBeforeItsClosingTagIsNamed) {
    struct Case {
        const char* name;
        const char16_t* file;
        std::vector<std::string> lines;
    };
    // The two cases differ only in the reader's file name: with an empty one the message drops the
    // colon and path.
    const Case cases[] = {
        {"a file of the data",
         u"levels/1/roads.xml",
         {"ERR: Road graph ends before its closing tag: levels/1/roads.xml"}},
        {"bytes of no file", u"", {"ERR: Road graph ends before its closing tag"}},
    };
    for (const Case& c : cases) {
        CRefHolder<game::GGraphMov> graph(new game::GGraphMov());
        // The pos element is complete but LevelPaths is never closed, so the input runs out after
        // one point.
        CRefHolder<tov::io::CXmlReader> reader(
            tov::test::readerOf("<LevelPaths><pos point=\"1;2\" ID=\"0\"/>", c.file));
        CLogCapture capture;
        EXPECT_FALSE(graph->loadRoads(reader.get())) << c.name;
        EXPECT_EQ(capture.lines(), c.lines) << c.name;
        // A failed load is not rolled back, so after false the graph may be partly filled.
        EXPECT_EQ(graph->getPointCount(), 1u) << c.name << ": what was read stays";
    }
}

TEST(DataReaderTest, ElementsAreHandedOnUpToTheClosingTag) {
    // The after element would show up as a fifth name if reading went past the closing Root tag.
    CRefHolder<tov::io::CXmlReader> reader(
        tov::test::readerOf("<Root><a/><b><c/></b></Root><after/>", u"data.xml"));
    std::vector<std::u16string> names;
    CLogCapture capture;
    EXPECT_TRUE(game::readElementsUntilEnd(reader.get(), u"Root", "Root", [&] {
        names.push_back(tov::test::units(reader->getNodeName()));
        return true;
    }));
    // The root itself is handed on first, nested elements follow in document order, and closing
    // tags add no name, so b appears once.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Root", u"a", u"b", u"c"}));
    EXPECT_TRUE(capture.lines().empty());
}

} // namespace
