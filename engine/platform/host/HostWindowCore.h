#pragma once

#include "engine/platform/host/HostShell.h"
#include "engine/platform/host/HostWindowSystem.h"

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tov {
namespace host {

// What both window-system back-ends share: window classes, the window table, the message queue
// with its quit flag and paints, sending, dispatching and translating, the default procedure,
// the keyboard state, the mouse capture, the cursor's display counter and table, and opening
// addresses. A back-end supplies the system side: its own window records, geometry, the events
// it turns into messages, cursors, the display and message boxes.
class CWindowSystemCore : public IHostWindowSystem {
public:
    CWindowSystemCore();
    ~CWindowSystemCore() override;

    bool registerWindowClass(const SWindowClass& windowClass) override;
    bool unregisterWindowClass(const std::string& name) override;
    HostWindow createWindow(const SWindowDesc& desc) override;
    bool destroyWindow(HostWindow window) override;
    bool isWindow(HostWindow window) const override;
    bool setWindowStyle(HostWindow window, uint32_t style) override;
    uint32_t getWindowStyle(HostWindow window) const override;
    std::string getWindowText(HostWindow window) const override;
    // The client rectangle grown by the frame of getFrameMetrics for a style with a caption;
    // without one, the client rectangle itself.
    SRect adjustWindowRect(const SRect& client, uint32_t style) const override;

    bool postMessage(const SMessage& message) override;
    void postQuitMessage(int32_t exitCode) override;
    intptr_t sendMessage(const SMessage& message) override;
    bool sendMessageTimeout(const SMessage& message, uint32_t timeoutMs, intptr_t& result) override;
    bool peekMessage(SMessage& message, bool remove) override;
    bool waitMessage(SMessage& message) override;
    bool translateMessage(const SMessage& message) override;
    intptr_t dispatchMessage(const SMessage& message) override;
    intptr_t defaultWindowProcedure(const SMessage& message) override;

    bool getKeyboardState(uint8_t state[256]) const override;
    int32_t toUnicode(uint32_t virtualKey, uint32_t scanCode, const uint8_t state[256], char16_t* buffer,
                      int32_t capacity) override;
    HostWindow setCapture(HostWindow window) override;
    bool releaseCapture() override;
    HostWindow getCapture() const override { return m_capture; }
    int32_t showCursor(bool show) override;
    HostCursor createCursor(const SImageView& image, int32_t hotX, int32_t hotY) override;
    HostCursor getStandardArrow() override;
    HostCursor setCursor(HostCursor cursor) override;
    HostCursor getCursor() const override { return m_cursor; }
    bool destroyCursor(HostCursor cursor) override;

    bool openAddress(const std::string& address) override;

protected:
    // One window as the core keeps it; a back-end derives its own record with the system's side.
    struct SWindowRecord {
        virtual ~SWindowRecord() = default;
        HostWindow handle = 0;
        std::string className;
        WindowProcedure procedure;
        std::string caption;
        uint32_t style = 0;
        // A paint message is due for the window.
        bool needsPaint = false;
    };

    // Makes the system's side of a new window (caption, style and rectangle as asked, the class's
    // icon); null when the system refuses. handle is already chosen.
    virtual std::unique_ptr<SWindowRecord> createSystemWindow(HostWindow handle, const SWindowDesc& desc,
                                                              const SImageView& icon) = 0;
    // Removes the system's side of a window that is going.
    virtual void destroySystemWindow(SWindowRecord& record) = 0;
    // Shows the record's caption.
    virtual void applyCaption(SWindowRecord& record) = 0;
    // Applies the record's (new) style.
    virtual void applyStyle(SWindowRecord& record) = 0;
    // Turns the events the system has into messages; with wait, first waits until it has one.
    // False when waiting gave nothing (the queue may still be empty after a true).
    virtual bool pumpSystemEvents(bool wait) = 0;
    // The character the key typed when last pressed (0 when it typed none): by default what the
    // last key-down of the key taken from the queue carried. toUnicode falls back to the control
    // characters.
    virtual char16_t getTypedCharacter(uint32_t virtualKey) const;
    // Tells the system that the core's mouse capture began (true) or ended.
    virtual void applyCapture(bool captured) = 0;
    // Shows (true) or hides the system's cursor.
    virtual void applyCursorShown(bool shown) = 0;
    // Makes the system's cursor for id from the image and hot spot (both checked); false when
    // the system refuses.
    virtual bool createSystemCursor(HostCursor id, const SImageView& image, int32_t hotX, int32_t hotY) = 0;
    // Makes the system's standard arrow for id; false when the system refuses.
    virtual bool createSystemArrow(HostCursor id) = 0;
    // Drops the system's cursor for id.
    virtual void destroySystemCursor(HostCursor id) = 0;
    // Shows cursor id (0: the system's default pointer).
    virtual void applyCursor(HostCursor id) = 0;
    // The launcher that opens addresses.
    virtual IHostLauncher& getLauncher() = 0;

    // The record of window; null when it is no window.
    SWindowRecord* findWindow(HostWindow window) const;
    // Every window's handle, in creation order.
    std::vector<HostWindow> getWindows() const;
    // Queues a message without checking its window (the back-end's own messages).
    void queueMessage(const SMessage& message);
    // Marks the window as needing a paint.
    void invalidate(HostWindow window);
    // Posts a display-change message for the mode to every window.
    void postDisplayChange(const SDisplayMode& mode);
    // Holds the key down in the keyboard state (the toggle bit flips on a press) or releases it.
    void setKeyDown(uint32_t virtualKey, bool down);
    // Drops every window (without destroy messages) and cursor through the back-end; a
    // back-end's destructor calls it while its side still exists.
    void destroyAll();

private:
    // Keeps the keyboard state in step with a key or button message leaving the queue.
    void noteTaken(const SMessage& message);

    // A class with its own copy of the icon's pixels.
    struct SClassEntry {
        SWindowClass windowClass;
        std::vector<uint32_t> iconPixels;
    };

    std::map<std::string, SClassEntry> m_classes;
    std::map<HostWindow, std::unique_ptr<SWindowRecord>> m_windows;
    HostWindow m_nextWindow = 1;
    std::deque<SMessage> m_queue;
    bool m_quitPending = false;
    int32_t m_quitCode = 0;
    uint8_t m_keyState[256] = {};
    // What each key's last key-down taken from the queue typed.
    char16_t m_typed[256] = {};
    HostWindow m_capture = 0;
    int32_t m_cursorCounter = 0;
    std::set<HostCursor> m_cursors;
    HostCursor m_nextCursor = 1;
    HostCursor m_arrow = 0;
    HostCursor m_cursor = 0;
};

} // namespace host
} // namespace tov
