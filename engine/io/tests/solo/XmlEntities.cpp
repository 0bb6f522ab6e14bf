// The entity table is process-wide: adding to it needs a process of its own.
#include "engine/io/XmlReader.h"

#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tov::core::CRefHolder;
using tov::io::CXmlReader;
using namespace tov::test;

TEST(XmlEntities, AddedEntitiesHoldForEveryReader) {
    CRefHolder<CXmlReader> first(readerOf(encodeText(u"<a v=\"&copy;&lt;\"/>", ETextEncoding::Utf8)));
    std::vector<std::u16string> table;
    for (const tov::core::CStringW& entry : first->getEntities()) {
        table.push_back(units(entry));
    }
    EXPECT_EQ(table, (std::vector<std::u16string>{u"&amp;", u"<lt;", u">gt;", u"\"quot;", u"'apos;",
                                                  u"\r#xD;", u"\n#xA;"}));

    first->addEntity(u"\u00a9copy;");
    first->addEntity(u"");
    EXPECT_EQ(first->getEntities().size(), 8u);
    // The reader made before the entity was added sees it too.
    ASSERT_TRUE(first->read());
    EXPECT_EQ(units(first->getAttributeValue(u"v")), u"\u00a9<");

    // Earlier entries win: an added "&amp;" never replaces the built-in one.
    first->addEntity(u"Xamp;");
    CRefHolder<CXmlReader> second(readerOf(encodeText(u"<b>&copy; &amp;</b>", ETextEncoding::Utf8)));
    EXPECT_EQ(readNodes(second.get()),
              (std::vector<SXmlNode>{element(u"b"), textNode(u"\u00a9 &"), elementEnd(u"b")}));
}
