/*
 * Runs the path helpers on tables of inputs and expected results, then tries directory creation on
 * a real temporary folder. The pure text helpers go through expectEach, which calls the helper
 * once per row and compares UTF-8 forms, so a mismatch prints readable text together with its
 * input. The full-path tests build their expectations from the process's working directory, so
 * that directory must not change while they run. The directory tests each make their own temporary
 * folder and share nothing.
 */
#include "engine/core/Paths.h"

#include "tests/support/HostForms.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tov::core::CStringW;
using tov::test::isFolder;
using tov::test::utf8;
using tov::test::wide;

struct OneArgumentCase {
    const char16_t* path;
    const char16_t* expected;
};

// A row may leave expected null only if its test never reads it, as the round-trip test does;
// expectEach reads it for each row.
struct TwoArgumentCase {
    const char16_t* base;
    const char16_t* path;
    const char16_t* expected;
};

// The array's length is deduced from the table, so rows can be added without updating a count. A
// mismatch does not stop the loop, and the remaining rows still run.
template <size_t N> void expectEach(const OneArgumentCase (&cases)[N], CStringW (*helper)(const CStringW&)) {
    for (const OneArgumentCase& c : cases) {
        EXPECT_EQ(utf8(helper(CStringW(c.path))), utf8(c.expected)) << "path " << utf8(c.path);
    }
}

// The row type selects this overload. The base goes in as the first argument, which is the order
// both flattenPath and makeRelativePath take.
template <size_t N>
void expectEach(const TwoArgumentCase (&cases)[N], CStringW (*helper)(const CStringW&, const CStringW&)) {
    for (const TwoArgumentCase& c : cases) {
        EXPECT_EQ(utf8(helper(CStringW(c.base), CStringW(c.path))), utf8(c.expected))
            << "base " << utf8(c.base) << ", path " << utf8(c.path);
    }
}

} // namespace

// A drive needs its colon, yet the colon is not part of the result: "C" gives nothing and "C:"
// gives "C". A network root begins with two separators of either kind and ends before the third
// component. If the share is missing, the whole text comes back, with a trailing separator if it
// had one.
TEST(Paths, RootIsTheDriveLetterOrTheNetworkShare) {
    const OneArgumentCase cases[] = {
        {u"", u""},
        {u"C", u""},
        {u"C:", u"C"},
        {u"C:/dir/file.txt", u"C"},
        {u"d:file", u"d"},
        {u"\\\\server\\share\\dir\\file", u"\\\\server\\share"},
        {u"//server/share/dir", u"//server/share"},
        {u"\\/server\\share", u"\\/server\\share"},
        {u"\\\\server", u"\\\\server"},
        {u"\\\\server\\", u"\\\\server\\"},
        {u"/dir/file", u""},
        {u"\\dir", u""},
        {u"dir/file", u""},
    };
    expectEach(cases, &tov::core::getPathRoot);
}

// The separator, or the drive's colon, stays at the end of the result. A lone separator at the
// very start yields no folder, so "/file" gives an empty text just as "file" does.
TEST(Paths, FolderKeepsEverythingUpToTheLastSeparator) {
    const OneArgumentCase cases[] = {
        {u"C:/dir/file.txt", u"C:/dir/"},
        {u"C:file", u"C:"},
        {u"a\\b\\c.png", u"a\\b\\"},
        {u"a/b\\c", u"a/b\\"},
        {u"scenes/", u"scenes/"},
        {u"/file", u""},
        {u"file", u""},
        {u"", u""},
    };
    expectEach(cases, &tov::core::getPathFolder);
}

TEST(Paths, ExtensionIsTheTextAfterALastDotInTheLastComponent) {
    const OneArgumentCase cases[] = {
        {u"file.png", u"png"}, {u"images/Logo.PNG", u"PNG"}, {u"archive.tar.gz", u"gz"},
        {u"a/b.c/file", u""},  {u"a\\b.c\\file", u""},       {u"file.", u""},
        {u"file", u""},        {u".hidden", u"hidden"},      {u"", u""},
    };
    expectEach(cases, &tov::core::getFileExtension);
}

// The base first loses its last component, then each leading ".." removes one folder:
// "scenes/menu/Main.tscn" with "../images/a.png" goes through "scenes/menu/" and "scenes/" to
// "scenes/images/a.png". Climbing past the top stops at an empty folder, but a base that has no
// folder at all returns the path with its dots. A drive or share path ignores the base, while a
// single leading slash counts as relative and gives "a//x.png".
TEST(Paths, FlattenResolvesLeadingDotsAgainstTheFolderOfTheBase) {
    const TwoArgumentCase cases[] = {
        {u"scenes/menu/Main.tscn", u"../images/a.png", u"scenes/images/a.png"},
        {u"scenes/menu/Main.tscn", u"./b.png", u"scenes/menu/b.png"},
        {u"scenes/menu/Main.tscn", u"../../x.png", u"x.png"},
        {u"scenes/menu/Main.tscn", u"../../../x.png", u"x.png"},
        {u"scenes/menu/Main.tscn", u"b.png", u"scenes/menu/b.png"},
        {u"scenes\\menu\\Main.tscn", u"..\\images\\a.png", u"scenes/images\\a.png"},
        {u"scenes\\menu/Main.tscn", u".\\.././c.png", u"scenes/c.png"},
        {u"a/b/c/Main.tscn", u"./../x/y.png", u"a/b/x/y.png"},
        // Dot components further in are no leading ones and stay where they are.
        {u"a/b.tscn", u"c/../d.png", u"a/c/../d.png"},
        {u"Main.tscn", u"../x.png", u"../x.png"},
        {u"", u"./x.png", u"./x.png"},
        {u"a/b.tscn", u"C:/data/x.png", u"C:/data/x.png"},
        {u"a/b.tscn", u"\\\\server\\share\\x.png", u"\\\\server\\share\\x.png"},
        {u"a/b.tscn", u"/x.png", u"a//x.png"},
        {u"a/", u"x.png", u"a/x.png"},
        {u"/b.tscn", u"x.png", u"x.png"},
    };
    expectEach(cases, &tov::core::flattenPath);
}

// Only whole components count as common: "ab/" and "abc/x" share two letters but no separator,
// hence "../abc/x". Each base folder after the common part adds one "../", so "a/b/c/" to "a/b"
// shares "a/" and climbs twice. Both separators compare as equal and come out as "/", except where
// the path is returned untouched, as for an empty base.
TEST(Paths, RelativePathClimbsFromTheLastCommonSeparator) {
    const TwoArgumentCase cases[] = {
        {u"scenes/menu/", u"scenes/images/x.png", u"../images/x.png"},
        {u"a/b/", u"a/b/c.png", u"c.png"},
        {u"a\\b\\", u"a/b/c\\d.png", u"c/d.png"},
        {u"scenes/menu/Main.tscn", u"scenes/menu/b.png", u"b.png"},
        {u"scenes/menu/Main.tscn", u"scenes/images/b.png", u"../images/b.png"},
        {u"a/b/c/", u"a/b", u"../../b"},
        {u"ab/", u"abc/x", u"../abc/x"},
        {u"x/y/", u"p\\q.png", u"../../p/q.png"},
        {u"C:/a/", u"D:/a/x.png", u"D:/a/x.png"},
        {u"C:/a/", u"C:/a/b/x.png", u"b/x.png"},
        {u"", u"a\\b.png", u"a\\b.png"},
    };
    expectEach(cases, &tov::core::makeRelativePath);
}

// The rows cover a sibling folder, a deeper one and a tree with nothing in common. The last
// becomes "../../other/c.png", and flattening removes exactly the two folders that were climbed.
TEST(Paths, FlattenUndoesRelativeForPathsInTheSameTree) {
    const TwoArgumentCase cases[] = {
        {u"scenes/menu/Main.tscn", u"scenes/images/a.png", nullptr},
        {u"scenes/menu/Main.tscn", u"scenes/menu/deeper/b.png", nullptr},
        {u"scenes/menu/Main.tscn", u"other/c.png", nullptr},
    };
    for (const TwoArgumentCase& c : cases) {
        const CStringW relative = tov::core::makeRelativePath(CStringW(c.base), CStringW(c.path));
        EXPECT_EQ(utf8(tov::core::flattenPath(CStringW(c.base), relative)), utf8(c.path))
            << "base " << utf8(c.base) << ", relative " << utf8(relative);
    }
}

TEST(Paths, FullPathResolvesPathsThatDoNotExist) {
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    const std::string current = buffer;
    // The root already ends in a slash, so it is emptied here to keep the expected texts from
    // starting with two.
    const std::string below = current == "/" ? "" : current;
    struct Case {
        const char16_t* path;
        std::string expected;
    };
    const Case cases[] = {
        {u"no-such-folder/file.txt", below + "/no-such-folder/file.txt"},
        {u"no-such\\deeper\\..\\x.png", below + "/no-such/x.png"},
        {u"./a/./b/", below + "/a/b/"},
        {u"", current},
        {u".", current},
        {u"/no-such-root/a/../b", "/no-such-root/b"},
        {u"\\no-such-root\\\\c", "/no-such-root/c"},
        {u"/../..", "/"},
        {u"/", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8(tov::os::makeFullPath(CStringW(c.path))), c.expected) << "path " << utf8(c.path);
    }
}

TEST(Paths, FullPathFitsInto260CharactersOrIsEmpty) {
    struct Case {
        size_t componentLength;
        bool fits;
    };
    // "/" + name: 259 characters is the longest that fits the buffer with its terminator.
    const Case cases[] = {{258, true}, {259, false}, {400, false}};
    // The path is absolute, so the length of the working directory plays no part. A name of 259
    // makes 260 characters, which leaves no room for the terminator, and the result is empty, not
    // shortened.
    for (const Case& c : cases) {
        const std::u16string name(c.componentLength, u'n');
        const CStringW path((u"/" + name).c_str());
        const CStringW full = tov::os::makeFullPath(path);
        EXPECT_EQ(full.empty(), !c.fits) << "component of " << c.componentLength;
        if (c.fits) {
            EXPECT_EQ(full, path) << "component of " << c.componentLength;
        }
    }
}

TEST(Paths, MakeDirectoriesCreatesEveryMissingLevel) {
    tov::test::CTempFolder temp;
    // With an empty temporary path the folders below would be created from the root, so the test
    // must stop here.
    ASSERT_FALSE(temp.path().empty());
    // The first level exists beforehand, so the call has to pass over it and go on to the missing
    // ones.
    ASSERT_EQ(mkdir(temp.file("a").c_str(), 0777), 0);
    const CStringW deep = wide(temp.path()) + "\\a/b\\c/d";

    EXPECT_TRUE(tov::io::makeDirectories(deep, true));
    for (const char* level : {"a", "a/b", "a/b/c", "a/b/c/d"}) {
        EXPECT_TRUE(isFolder(temp.file(level))) << level;
    }
    // The deepest level exists now, so the last attempt fails.
    EXPECT_FALSE(tov::io::makeDirectories(deep, true));
    // A trailing separator adds no empty level.
    const CStringW trailing = wide(temp.path()) + "/a/e/";
    EXPECT_TRUE(tov::io::makeDirectories(trailing, true));
    EXPECT_TRUE(isFolder(temp.file("a/e")));
    EXPECT_FALSE(tov::io::makeDirectories(CStringW(), true));
}

TEST(Paths, MakeDirectoriesWithoutLevelsCreatesOneFolder) {
    tov::test::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const CStringW base = wide(temp.path());
    // The parent is missing and must stay missing, which the next check confirms.
    EXPECT_FALSE(tov::io::makeDirectories(base + "/x/y", false));
    EXPECT_FALSE(isFolder(temp.file("x")));
    EXPECT_TRUE(tov::io::makeDirectories(base + "/x", false));
    EXPECT_TRUE(isFolder(temp.file("x")));
    EXPECT_FALSE(tov::io::makeDirectories(base + "/x", false));
}
