/*
 * Checks the system description, clipboard, processor speed and memory figures that CSystemInfo
 * gives. Most tests put a fake system and a fake clipboard behind it, change the fakes and then
 * look at what comes out; two use the real machine and check only what holds on any host. The text
 * parser for processor speed is tested directly with strings. Where the queries return false, the
 * tests also check that the caller's values are left alone.
 */
#include "engine/platform/SystemInfo.h"

#include "tests/support/HostForms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <random>
#include <string>

namespace {

using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::host::CFakeClipboard;
using tov::host::CFakeSystem;
using tov::os::CSystemInfo;
using tov::test::utf8;
using tov::test::wide;

// A system information object on a fake system and a fake clipboard, both kept reachable.
class SystemInfoTest : public ::testing::Test {
protected:
    // The raw pointers have to be taken before the moves, which leave both unique_ptrs null. They
    // stay valid for as long as m_info holds its object, so a test must not replace it and go on
    // using them.
    SystemInfoTest() {
        auto system = std::make_unique<CFakeSystem>();
        auto clipboard = std::make_unique<CFakeClipboard>();
        m_system = system.get();
        m_clipboard = clipboard.get();
        m_info.set(new CSystemInfo(std::move(system), std::move(clipboard)));
    }

    CFakeSystem* m_system;       // owned by m_info
    CFakeClipboard* m_clipboard; // owned by m_info
    CRefHolder<CSystemInfo> m_info;
};

} // namespace

// PRETTY_NAME is preferred, then NAME, then the plain word "Linux"; an empty value counts as
// missing. The kernel release follows in brackets unless it is absent or empty.
TEST(SystemInfo, DescriptionIsTheReleaseNameAndTheKernel) {
    struct Case {
        const char* name;
        std::string osRelease; // "-": no release file
        const char* kernel;    // null: the kernel does not say
        std::string expected;
    };
    // A backslash in double quotes escapes a quote, a backslash or a dollar sign, while "\\n"
    // stays as two characters. An unterminated quote voids only its own line, so the NAME after it
    // is still used. In the control character case the literal is split because the "b" after \x1b
    // would be read as another hex digit. The embedded zero case gives its length, 22, since the
    // text would otherwise end at the zero.
    const Case cases[] = {
        {"pretty name",
         "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "6.1.0-18-amd64", "Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64)"},
        {"name without pretty name", "NAME=Fedora\nVERSION_ID=39\n", "6.5.6", "Fedora (6.5.6)"},
        {"single quotes", "PRETTY_NAME='Alpine Linux v3.19'\n", "6.6", "Alpine Linux v3.19 (6.6)"},
        {"escapes in double quotes", "PRETTY_NAME=\"A \\\"B\\\" \\\\ \\$x \\n\"\n", "k",
         "A \"B\" \\ $x \\n (k)"},
        {"escape in a bare value", "PRETTY_NAME=Arch\\ Linux  \n", "k", "Arch Linux (k)"},
        {"carriage returns", "PRETTY_NAME=\"Crlf Linux\"\r\nNAME=x\r\n", "k", "Crlf Linux (k)"},
        {"later assignment wins", "PRETTY_NAME=One\nPRETTY_NAME=Two\n", "k", "Two (k)"},
        {"empty pretty name", "PRETTY_NAME=\"\"\nNAME=Gentoo\n", "k", "Gentoo (k)"},
        {"comments and junk", "# PRETTY_NAME=no\n  PRETTY_NAME=indented\n=x\nPRETTY NAME=y\nNAME=Void", "k",
         "Void (k)"},
        {"unterminated quote", "PRETTY_NAME=\"Broken\nNAME=Kept\n", "k", "Kept (k)"},
        {"control characters dropped",
         "PRETTY_NAME=\"a\x01\x1b"
         "b\tc\"\n",
         "k", "ab\tc (k)"},
        {"embedded zero ends the line", std::string("PRETTY_NAME=Zero\0junk\n", 22), "k", "Zero (k)"},
        {"UTF-8 text", "PRETTY_NAME=\"Syst\xC3\xA8me\"\n", "k", "Syst\xC3\xA8me (k)"},
        {"empty file", "", "5.10", "Linux (5.10)"},
        {"no release file", "-", "5.10", "Linux (5.10)"},
        {"no kernel", "PRETTY_NAME=Solo\n", nullptr, "Solo"},
        {"empty kernel", "PRETTY_NAME=Solo\n", "", "Solo"},
    };
    for (const Case& c : cases) {
        // Filled through the raw pointer first and handed to a unique_ptr below, after which the
        // information object owns it. Leaving a setter uncalled is how a case stands for a missing
        // release file or a silent kernel.
        CFakeSystem* system = new CFakeSystem;
        if (c.osRelease != "-") {
            system->setOsRelease(c.osRelease);
        }
        if (c.kernel) {
            system->setKernelRelease(c.kernel);
        }
        CRefHolder<CSystemInfo> info(
            new CSystemInfo(std::unique_ptr<CFakeSystem>(system), std::make_unique<CFakeClipboard>()));
        EXPECT_EQ(utf8(info->getDescription()), c.expected) << c.name;
    }
}

TEST_F(SystemInfoTest, DescriptionOfRandomBytesIsNeverEmpty) {
    const uint32_t seed = 20240611;
    // The standard fixes this generator's output for a given seed, so the seed and round in a
    // failure message are enough to get the same bytes again.
    std::mt19937 random(seed);
    for (int round = 0; round < 200; ++round) {
        // Between 0 and 299 bytes, so an empty file can come up too.
        std::string bytes(random() % 300, '\0');
        for (char& byte : bytes) {
            // Lines, quotes, escapes and '=' come often, so the parser's paths are all taken.
            static const char kSyntaxBytes[] = "PRETTY_NAME=\"'\\\n\r#";
            // One byte in three is taken from the syntax set, the rest are arbitrary. Subtracting
            // 1 from the size leaves out the literal's closing zero.
            byte = random() % 3 == 0 ? kSyntaxBytes[random() % (sizeof kSyntaxBytes - 1)]
                                     : static_cast<char>(random());
        }
        m_system->setOsRelease(bytes);
        EXPECT_FALSE(m_info->getDescription().empty()) << "seed " << seed << ", round " << round;
    }
}

TEST(SystemInfo, TheRealDescriptionIsNotEmpty) {
    // Built without arguments, the object asks the real machine, so the text can only be checked
    // for being there; it is printed for whoever reads the log.
    CRefHolder<CSystemInfo> info(new CSystemInfo);
    const CStringW description = info->getDescription();
    EXPECT_FALSE(description.empty());
    std::cout << "system: " << utf8(description) << "\n";
}

TEST_F(SystemInfoTest, ClipboardCarriesWideTextAsUtf8) {
    // The literal is split because the "e" after \x9F would count as another hex digit. The last
    // four bytes are one character beyond 16 bits, which takes two units in wide text and has to
    // come back as four bytes.
    const CStringW text = wide("Gr\xC3\xBC\xC3\x9F"
                               "e \xF0\x9F\x98\x80");
    m_info->copyToClipboard(text);
    EXPECT_EQ(m_clipboard->getHeldText(), "Gr\xC3\xBC\xC3\x9F"
                                          "e \xF0\x9F\x98\x80");
    EXPECT_EQ(m_info->getTextFromClipboard(), text);
}

TEST_F(SystemInfoTest, EmptyTextOrAClosedClipboardLeavesItUntouched) {
    m_info->copyToClipboard(CStringW(u"kept"));
    // Proves that the first copy arrived, so the unchanged count below means that the empty text
    // was never set.
    ASSERT_EQ(m_clipboard->getSetCount(), 1);

    m_info->copyToClipboard(CStringW());
    EXPECT_EQ(m_clipboard->getSetCount(), 1);
    EXPECT_EQ(m_clipboard->getHeldText(), "kept");

    // While the clipboard cannot be opened, a copy is dropped without a sign to the caller and a
    // read gives empty text. Once it opens again the old text is still there.
    m_clipboard->setOpenFails(true);
    m_info->copyToClipboard(CStringW(u"lost"));
    EXPECT_TRUE(m_info->getTextFromClipboard().empty());
    m_clipboard->setOpenFails(false);
    EXPECT_EQ(m_info->getTextFromClipboard(), CStringW(u"kept"));
}

TEST_F(SystemInfoTest, ProcessorSpeedAndMemoryComeFromTheSystem) {
    // An arbitrary start value that shows whether a failed query writes to its argument.
    uint32_t mhz = 7;
    EXPECT_FALSE(m_info->getProcessorSpeed(mhz));
    EXPECT_EQ(mhz, 7u);
    m_system->setProcessorMhz(2400);
    EXPECT_TRUE(m_info->getProcessorSpeed(mhz));
    EXPECT_EQ(mhz, 2400u);

    uint32_t total = 1;
    uint32_t available = 2;
    EXPECT_FALSE(m_info->getSystemMemory(total, available));
    EXPECT_EQ(total, 1u);
    EXPECT_EQ(available, 2u);
    struct Case {
        uint64_t totalBytes;
        uint64_t availableBytes;
        uint32_t totalKb;
        uint32_t availableKb;
    };
    // Bytes become KB by dropping the remainder: 1023 gives 0 and 2047 gives 1. In the last case
    // 2^50 bytes are 2^40 KB and get capped, while 2^42 - 1024 bytes are exactly 2^32 - 1 KB, the
    // largest figure that fits without a cap.
    const Case cases[] = {
        {8ull << 30, 3ull << 30, 8u << 20, 3u << 20},
        {1023, 2047, 0, 1},
        // Beyond 32 bits of KB the figures are held at the largest.
        {1ull << 50, (1ull << 42) - 1024, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        m_system->setMemory(c.totalBytes, c.availableBytes);
        EXPECT_TRUE(m_info->getSystemMemory(total, available)) << c.totalBytes;
        EXPECT_EQ(total, c.totalKb) << c.totalBytes;
        EXPECT_EQ(available, c.availableKb) << c.totalBytes;
    }
}

TEST(SystemInfo, TheRealSystemReportsItsMemory) {
    CRefHolder<CSystemInfo> info(new CSystemInfo);
    uint32_t total = 0;
    uint32_t available = 0;
    ASSERT_TRUE(info->getSystemMemory(total, available));
    EXPECT_GT(total, 0u);
    // Holds on any machine, whereas exact figures would not.
    EXPECT_LE(available, total);
    uint32_t mhz = 0;
    // Not every machine says; one that does gives a plausible figure.
    if (info->getProcessorSpeed(mhz)) {
        EXPECT_GT(mhz, 0u);
    }
}

TEST(HostSystem, CpuInfoGivesTheFirstProcessorsMhz) {
    struct Case {
        const char* name;
        const char* text;
        bool found;
        uint32_t mhz;
    };
    // The figure is rounded to the nearest whole number, so 2399.998 gives 2400 and 3000.4 gives
    // 3000, and the first processor decides, so the second one's 800 is ignored. Zero, negative,
    // non-numeric and oversized figures all count as not found. In the case without a colon, the
    // colon of the following line must not be taken for the missing one.
    const Case cases[] = {
        {"x86",
         "processor\t: 0\nmodel name\t: Some CPU\ncpu MHz\t\t: 2399.998\ncache size\t: 512 KB\n"
         "processor\t: 1\ncpu MHz\t\t: 800.000\n",
         true, 2400},
        {"last line without feed", "processor : 0\ncpu MHz : 3000.4", true, 3000},
        {"no figure", "processor\t: 0\nBogoMIPS\t: 48.00\n", false, 0},
        {"malformed figure", "cpu MHz\t\t: fast\n", false, 0},
        {"zero", "cpu MHz\t\t: 0.000\n", false, 0},
        {"negative", "cpu MHz\t\t: -5\n", false, 0},
        {"not a number", "cpu MHz\t\t: nan\n", false, 0},
        {"too large", "cpu MHz\t\t: 1e300\n", false, 0},
        {"no colon on the line", "cpu MHz 2400\nfoo: 1\n", false, 0},
        {"empty", "", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t mhz = 0;
        EXPECT_EQ(tov::host::parseCpuInfoMhz(c.text, mhz), c.found) << c.name;
        EXPECT_EQ(mhz, c.mhz) << c.name;
    }
}
