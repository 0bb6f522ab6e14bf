#pragma once

#include <memory>
#include <string>

namespace tov {
namespace host {

// The system clipboard's text, in UTF-8. Used on the main thread only.
class IHostClipboard {
public:
    virtual ~IHostClipboard() = default;

    // Replaces the clipboard's content with text; false when the clipboard cannot be opened.
    virtual bool setText(const std::string& text) = 0;
    // Stores the clipboard's text in text (empty when it holds none); false, with text
    // untouched, when the clipboard cannot be opened.
    virtual bool getText(std::string& text) = 0;
};

// The clipboard of SDL's video. While SDL's video is not initialised there is no
// clipboard to reach: setText fails and getText gives false.
class CSdlClipboard final : public IHostClipboard {
public:
    bool setText(const std::string& text) override;
    bool getText(std::string& text) override;
};

// A clipboard held in memory for tests; it starts open and empty.
class CFakeClipboard final : public IHostClipboard {
public:
    bool setText(const std::string& text) override;
    bool getText(std::string& text) override;

    // Makes the clipboard refuse to open (true) or open again (false).
    void setOpenFails(bool fails) { m_openFails = fails; }
    // The text held now.
    const std::string& getHeldText() const { return m_text; }
    // How many times setText replaced the content.
    int getSetCount() const { return m_setCount; }

private:
    std::string m_text;
    bool m_openFails = false;
    int m_setCount = 0;
};

// The clipboard of the desktop the program runs on; owned by the caller.
std::unique_ptr<IHostClipboard> createSystemClipboard();

} // namespace host
} // namespace tov
