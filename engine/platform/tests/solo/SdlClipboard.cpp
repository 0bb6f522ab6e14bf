// The real clipboard back-end against SDL's video, in a process of its own so that
// no other test's use of SDL decides whether video is running.
#include "engine/platform/SystemInfo.h"
#include "engine/platform/host/HostClipboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::host::CSdlClipboard;
using tov::os::CSystemInfo;

TEST(SdlClipboard, WithoutVideoThereIsNoClipboardAndNothingBreaks) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    CSdlClipboard clipboard;
    EXPECT_FALSE(clipboard.setText("text"));
    std::string text = "untouched";
    EXPECT_FALSE(clipboard.getText(text));
    EXPECT_EQ(text, "untouched");

    CRefHolder<CSystemInfo> info(new CSystemInfo(nullptr, std::make_unique<CSdlClipboard>()));
    info->copyToClipboard(CStringW(u"text"));
    EXPECT_TRUE(info->getTextFromClipboard().empty());
}

TEST(SdlClipboard, WithVideoTheTextMakesARoundTrip) {
    // The environment of the tests names the headless video driver.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        CRefHolder<CSystemInfo> info(new CSystemInfo(nullptr, std::make_unique<CSdlClipboard>()));
        const CStringW text(u"Gr\u00fc\u00dfe \u263a");
        info->copyToClipboard(text);
        EXPECT_EQ(info->getTextFromClipboard(), text);
        // An empty text leaves what is held.
        info->copyToClipboard(CStringW());
        EXPECT_EQ(info->getTextFromClipboard(), text);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}
