// Opening addresses with the shell, starting programs, and message boxes on the fake back-end.
#include "engine/platform/host/HostShell.h"
#include "engine/platform/host/HostFakeWindowSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tov::host;

namespace {

// Checks the predicate and the opener against one table, so the two cannot drift apart: an address
// that one accepts and the other refuses fails its row.
TEST(HostShell, OnlyWebAddressesAreOpenedAndNothingElseStartsAProgram) {
    struct Case {
        const char* address;
        bool opened;
    };
    // The scheme matches in upper or lower case, but something must follow the two slashes. A
    // space, a line break or the byte 0x7f is refused wherever the rows put it.
    const Case cases[] = {
        {"http://example.org/", true},
        {"https://example.org/page?x=1&y=2", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"http://", false},
        {"https://", false},
        {"", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"mailto:someone@example.org", false},
        {"ftp://example.org", false},
        {"-e http://example.org", false},
        {"javascript:alert(1)", false},
        {"http://example.org/ --help", false},
        {"http://example.org/\n", false},
        {"http://exa\x7fmple.org", false},
        {" http://example.org", false},
    };
    for (const Case& c : cases) {
        // A fresh launcher for each row keeps the launch count at exactly one or none; a shared
        // one would add up over the rows.
        CFakeLauncher launcher;
        EXPECT_EQ(isWebAddress(c.address), c.opened) << c.address;
        EXPECT_EQ(openWebAddress(c.address, launcher), c.opened) << c.address;
        if (c.opened) {
            ASSERT_EQ(launcher.getLaunches().size(), 1u) << c.address;
            // The address travels as one argument of its own, so the ? and & of the second row
            // reach xdg-open unchanged.
            EXPECT_EQ(launcher.getLaunches()[0], (std::vector<std::string>{"xdg-open", c.address}))
                << c.address;
        } else {
            EXPECT_TRUE(launcher.getLaunches().empty()) << c.address;
        }
    }
}

TEST(HostShell, AProgramThatCannotStartIsAFailure) {
    CFakeLauncher launcher;
    launcher.setSucceeds(false);
    EXPECT_FALSE(openWebAddress("https://example.org", launcher));
    // The attempt is recorded although it failed, which tells a failed start from an address
    // refused beforehand.
    EXPECT_EQ(launcher.getLaunches().size(), 1u);

    CFakeWindowSystem system;
    EXPECT_FALSE(system.openAddress("file:///etc/passwd"));
    EXPECT_TRUE(system.openAddress("http://example.org"));
    system.getFakeLauncher().setSucceeds(false);
    EXPECT_FALSE(system.openAddress("http://example.org"));
    // Three calls but two launches: the file address was refused before the launcher was asked,
    // while the failed start counts.
    EXPECT_EQ(system.getFakeLauncher().getLaunches().size(), 2u);
}

TEST(HostShell, TheProcessLauncherStartsAProgramByNameAndReportsAMissingOne) {
    CProcessLauncher launcher;
    // "true" does nothing and ends at once; its waiter reaps it.
    EXPECT_TRUE(launcher.launch({"true", "ignored"}));
    EXPECT_FALSE(launcher.launch({"/nonexistent/tov-no-such-program"}));
    EXPECT_FALSE(launcher.launch({"tov-no-such-program-on-path"}));
    // Without a program name there is nothing to start, whether the list is empty or its first
    // entry is.
    EXPECT_FALSE(launcher.launch({}));
    EXPECT_FALSE(launcher.launch({""}));
}

TEST(HostMessageBox, TheFakeAnswersAsScriptedAndRecordsTheBox) {
    CFakeWindowSystem system;
    EXPECT_EQ(system.showMessageBox(0, "text", "", MESSAGE_BOX_OK), MESSAGE_BOX_FAILED) << "fails at first";
    struct Case {
        EMessageBoxResult answer;
        EMessageBoxButtons buttons;
    };
    const Case cases[] = {
        {MESSAGE_BOX_ANSWER_YES, MESSAGE_BOX_YES_NO},
        {MESSAGE_BOX_ANSWER_NO, MESSAGE_BOX_YES_NO},
        {MESSAGE_BOX_ANSWER_OK, MESSAGE_BOX_OK},
    };
    for (const Case& c : cases) {
        system.setMessageBoxAnswer(c.answer);
        EXPECT_EQ(system.showMessageBox(7, "There was an unexpected error", "Caption", c.buttons), c.answer)
            << c.answer;
    }
    const auto& calls = system.getMessageBoxCalls();
    // One call before the loop and three in it, so the failed box is entry 0 and the table's rows
    // are entries 1 to 3.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].owner, 7u);
    EXPECT_EQ(calls[1].text, "There was an unexpected error");
    EXPECT_EQ(calls[1].caption, "Caption");
    EXPECT_EQ(calls[1].buttons, MESSAGE_BOX_YES_NO);
    EXPECT_EQ(calls[3].buttons, MESSAGE_BOX_OK);
}

} // namespace
