/*
 * Keeps the state of a message-driven window system and leaves the visible side to virtual hooks.
 * System events become queued messages; a message loop takes them out with peekMessage or
 * waitMessage, may have key-downs translated into characters, and dispatches them to the procedure
 * copied from the window's class. Taking a message out also updates the keyboard state, which
 * translation then reads, so a key message should be translated before the next one is taken. Quit
 * and paint are flags rather than queue entries, and they are turned into messages only once the
 * queue is empty.
 */
#include "engine/platform/host/HostWindowCore.h"

#include "engine/platform/host/HostKeys.h"

#include <algorithm>
#include <cstring>

namespace tov {
namespace host {

namespace {
bool isKeyMessage(uint32_t id) {
    return id == MESSAGE_KEY_DOWN || id == MESSAGE_KEY_UP || id == MESSAGE_SYSTEM_KEY_DOWN ||
           id == MESSAGE_SYSTEM_KEY_UP;
}
} // namespace

CWindowSystemCore::CWindowSystemCore() = default;

// The back-end's overrides are out of reach by now, so windows and cursors must already have gone
// through destroyAll in the derived destructor.
CWindowSystemCore::~CWindowSystemCore() = default;

CWindowSystemCore::SWindowRecord* CWindowSystemCore::findWindow(HostWindow window) const {
    auto found = m_windows.find(window);
    return found == m_windows.end() ? nullptr : found->second.get();
}

std::vector<HostWindow> CWindowSystemCore::getWindows() const {
    std::vector<HostWindow> windows;
    for (const auto& entry : m_windows) {
        windows.push_back(entry.first);
    }
    return windows;
}

bool CWindowSystemCore::registerWindowClass(const SWindowClass& windowClass) {
    // A name that is already registered is refused, so the class that windows were made from is
    // not replaced under them.
    if (windowClass.name.empty() || !windowClass.procedure || m_classes.count(windowClass.name) != 0) {
        return false;
    }
    SClassEntry& entry = m_classes[windowClass.name];
    entry.windowClass = windowClass;
    // The icon's pixels are the caller's: the class keeps a copy.
    if (windowClass.icon.isValid()) {
        const size_t count =
            static_cast<size_t>(windowClass.icon.width) * static_cast<size_t>(windowClass.icon.height);
        entry.iconPixels.assign(windowClass.icon.pixels, windowClass.icon.pixels + count);
        // The stored view points into the entry's own vector. That holds because map entries stay
        // where they are; a copy of the entry would still point at the first one's pixels.
        entry.windowClass.icon.pixels = entry.iconPixels.data();
    } else {
        entry.windowClass.icon = SImageView();
    }
    return true;
}

bool CWindowSystemCore::unregisterWindowClass(const std::string& name) {
    if (m_classes.count(name) == 0) {
        return false;
    }
    for (const auto& entry : m_windows) {
        if (entry.second->className == name) {
            return false;
        }
    }
    m_classes.erase(name);
    return true;
}

HostWindow CWindowSystemCore::createWindow(const SWindowDesc& desc) {
    auto found = m_classes.find(desc.className);
    if (found == m_classes.end()) {
        return 0;
    }
    const SWindowClass& windowClass = found->second.windowClass;
    // The number is used up only when the system's side succeeds; after a refusal the next attempt
    // gets the same handle.
    const HostWindow handle = m_nextWindow;
    std::unique_ptr<SWindowRecord> record = createSystemWindow(handle, desc, windowClass.icon);
    if (!record) {
        return 0;
    }
    ++m_nextWindow;
    record->handle = handle;
    record->className = desc.className;
    record->procedure = windowClass.procedure;
    record->caption = desc.caption;
    record->style = desc.style;
    // Only from here on does findWindow know the handle: a message sent to it from inside
    // createSystemWindow reaches no procedure and gives 0.
    m_windows[handle] = std::move(record);
    return handle;
}

bool CWindowSystemCore::destroyWindow(HostWindow window) {
    if (!findWindow(window)) {
        return false;
    }
    // The window is still in the table while its procedure handles this, so the procedure can
    // still query it by handle. Messages left in the queue for it are not removed; dispatching
    // them later finds no window and gives 0.
    sendMessage(makeMessage(window, MESSAGE_DESTROY));
    // The procedure may have destroyed the window itself meanwhile.
    SWindowRecord* record = findWindow(window);
    if (!record) {
        return true;
    }
    if (m_capture == window) {
        releaseCapture();
    }
    destroySystemWindow(*record);
    m_windows.erase(window);
    return true;
}

bool CWindowSystemCore::isWindow(HostWindow window) const {
    return findWindow(window) != nullptr;
}

bool CWindowSystemCore::setWindowStyle(HostWindow window, uint32_t style) {
    SWindowRecord* record = findWindow(window);
    if (!record) {
        return false;
    }
    record->style = style;
    applyStyle(*record);
    return true;
}

uint32_t CWindowSystemCore::getWindowStyle(HostWindow window) const {
    const SWindowRecord* record = findWindow(window);
    return record ? record->style : 0;
}

std::string CWindowSystemCore::getWindowText(HostWindow window) const {
    const SWindowRecord* record = findWindow(window);
    return record ? record->caption : std::string();
}

SRect CWindowSystemCore::adjustWindowRect(const SRect& client, uint32_t style) const {
    // The caption style may consist of several bits, and all of them must be set.
    if ((style & STYLE_CAPTION) != STYLE_CAPTION) {
        return client;
    }
    const SFrameMetrics frame = getFrameMetrics();
    // With a frame 4 wide and 4 high and a caption of 20, the client area 0, 0, 640, 480 becomes
    // -4, -24, 644, 484.
    return SRect{client.left - frame.frameWidth, client.top - frame.frameHeight - frame.captionHeight,
                 client.right + frame.frameWidth, client.bottom + frame.frameHeight};
}

void CWindowSystemCore::queueMessage(const SMessage& message) {
    m_queue.push_back(message);
}

void CWindowSystemCore::invalidate(HostWindow window) {
    if (SWindowRecord* record = findWindow(window)) {
        // Being a flag, this merges repeated invalidations into one paint until that paint is
        // taken.
        record->needsPaint = true;
    }
}

void CWindowSystemCore::postDisplayChange(const SDisplayMode& mode) {
    for (HostWindow window : getWindows()) {
        queueMessage(
            makeDisplayChange(window, static_cast<uint32_t>(mode.bitsPerPixel), mode.width, mode.height));
    }
}

void CWindowSystemCore::destroyAll() {
    // No destroy messages: the procedures may belong to objects that are gone by now.
    if (m_capture != 0) {
        releaseCapture();
    }
    for (auto& entry : m_windows) {
        destroySystemWindow(*entry.second);
    }
    m_windows.clear();
    // The loop runs over a copy, so it does not depend on the set staying unchanged during the
    // back-end's calls.
    std::vector<HostCursor> cursors(m_cursors.begin(), m_cursors.end());
    for (HostCursor cursor : cursors) {
        destroySystemCursor(cursor);
    }
    m_cursors.clear();
    m_arrow = 0;
    m_cursor = 0;
}

bool CWindowSystemCore::postMessage(const SMessage& message) {
    // Window 0 is accepted: such a message belongs to no window, and dispatchMessage passes it to
    // nobody.
    if (message.window != 0 && !findWindow(message.window)) {
        return false;
    }
    queueMessage(message);
    return true;
}

// The quit waits until the queue is empty, so messages posted before or after this call still come
// first. A second call before it is taken replaces the exit code.
void CWindowSystemCore::postQuitMessage(int32_t exitCode) {
    m_quitPending = true;
    m_quitCode = exitCode;
}

intptr_t CWindowSystemCore::sendMessage(const SMessage& message) {
    const SWindowRecord* record = findWindow(message.window);
    if (!record) {
        return 0;
    }
    // A copy: the procedure may destroy its own window, and with it the record's procedure.
    const WindowProcedure procedure = record->procedure;
    return procedure(message);
}

// The procedure runs directly inside this call. When the window is unknown, result keeps its old
// value.
bool CWindowSystemCore::sendMessageTimeout(const SMessage& message, uint32_t, intptr_t& result) {
    if (!findWindow(message.window)) {
        return false;
    }
    result = sendMessage(message);
    return true;
}

// The order is queued messages, then quit, then paints, which keeps repainting from delaying
// input. Without remove nothing changes, and the next call can give the same message again.
bool CWindowSystemCore::peekMessage(SMessage& message, bool remove) {
    pumpSystemEvents(false);
    if (!m_queue.empty()) {
        message = m_queue.front();
        if (remove) {
            m_queue.pop_front();
            noteTaken(message);
        }
        return true;
    }
    if (m_quitPending) {
        // Going through uint32_t keeps the code to 32 bits: -1 is carried as 0xFFFFFFFF and is not
        // sign-extended where uintptr_t is wider.
        message = makeMessage(0, MESSAGE_QUIT, static_cast<uintptr_t>(static_cast<uint32_t>(m_quitCode)));
        if (remove) {
            m_quitPending = false;
        }
        return true;
    }
    // The table is ordered by handle, so of several windows due for a paint the oldest gets its
    // message first.
    for (auto& entry : m_windows) {
        if (entry.second->needsPaint) {
            message = makeMessage(entry.first, MESSAGE_PAINT);
            // A paint is given once per invalidation: nothing here validates a window later.
            if (remove) {
                entry.second->needsPaint = false;
            }
            return true;
        }
    }
    return false;
}

// False means either that the quit message was taken, with its code in message, or that waiting
// failed, in which case message is left as it was.
bool CWindowSystemCore::waitMessage(SMessage& message) {
    for (;;) {
        if (peekMessage(message, true)) {
            return message.id != MESSAGE_QUIT;
        }
        // A true here does not promise a message, as an event may produce none, so the loop looks
        // again.
        if (!pumpSystemEvents(true)) {
            return false;
        }
    }
}

void CWindowSystemCore::setKeyDown(uint32_t virtualKey, bool down) {
    uint8_t& entry = m_keyState[virtualKey & 0xFF];
    // Only the change from up to down flips the toggle bit. A press turns it on, the key-downs
    // repeated while the key is held leave it alone, and the next press after a release turns it
    // off.
    if (down && (entry & KEY_STATE_DOWN) == 0) {
        entry ^= KEY_STATE_TOGGLED;
    }
    entry =
        down ? static_cast<uint8_t>(entry | KEY_STATE_DOWN) : static_cast<uint8_t>(entry & ~KEY_STATE_DOWN);
}

char16_t CWindowSystemCore::getTypedCharacter(uint32_t virtualKey) const {
    return m_typed[virtualKey & 0xFF];
}

// Runs when a message is removed, not when it is queued, so the keyboard state matches the message
// being handled even if later key events are already waiting.
void CWindowSystemCore::noteTaken(const SMessage& message) {
    switch (message.id) {
    case MESSAGE_KEY_DOWN:
    case MESSAGE_SYSTEM_KEY_DOWN:
        setKeyDown(static_cast<uint32_t>(message.first), true);
        // Kept for toUnicode, which reads it back through getTypedCharacter when this message is
        // translated.
        m_typed[message.first & 0xFF] = message.typed;
        break;
    case MESSAGE_KEY_UP:
    case MESSAGE_SYSTEM_KEY_UP:
        setKeyDown(static_cast<uint32_t>(message.first), false);
        break;
    case MESSAGE_LEFT_BUTTON_DOWN:
    case MESSAGE_LEFT_BUTTON_UP:
        setKeyDown(KEY_LEFT_BUTTON, message.id == MESSAGE_LEFT_BUTTON_DOWN);
        break;
    case MESSAGE_RIGHT_BUTTON_DOWN:
    case MESSAGE_RIGHT_BUTTON_UP:
        setKeyDown(KEY_RIGHT_BUTTON, message.id == MESSAGE_RIGHT_BUTTON_DOWN);
        break;
    case MESSAGE_MIDDLE_BUTTON_DOWN:
    case MESSAGE_MIDDLE_BUTTON_UP:
        setKeyDown(KEY_MIDDLE_BUTTON, message.id == MESSAGE_MIDDLE_BUTTON_DOWN);
        break;
    default:
        break;
    }
}

// True means that it was a key message, not that a character came of it: key-ups and keys that
// type nothing give true as well.
bool CWindowSystemCore::translateMessage(const SMessage& message) {
    if (!isKeyMessage(message.id)) {
        return false;
    }
    if (message.id == MESSAGE_KEY_DOWN || message.id == MESSAGE_SYSTEM_KEY_DOWN) {
        char16_t units[2] = {};
        const SKeyStroke stroke = getKeyStroke(message);
        const int32_t count =
            toUnicode(static_cast<uint32_t>(message.first), stroke.scanCode, m_keyState, units, 2);
        const uint32_t id = message.id == MESSAGE_KEY_DOWN ? MESSAGE_CHARACTER : MESSAGE_SYSTEM_CHARACTER;
        for (int32_t i = 0; i < count; ++i) {
            // Characters go to the back of the queue, behind whatever was already waiting.
            queueMessage(makeKeyMessage(message.window, id, units[i], stroke));
        }
    }
    return true;
}

intptr_t CWindowSystemCore::dispatchMessage(const SMessage& message) {
    if (message.window == 0) {
        return 0;
    }
    return sendMessage(message);
}

intptr_t CWindowSystemCore::defaultWindowProcedure(const SMessage& message) {
    SWindowRecord* record = findWindow(message.window);
    if (!record) {
        return 0;
    }
    switch (message.id) {
    case MESSAGE_CLOSE:
        // This frees the record, so it must not be used after the call.
        destroyWindow(message.window);
        return 0;
    case MESSAGE_SET_TEXT:
        record->caption = message.text;
        applyCaption(*record);
        return 1;
    case MESSAGE_PAINT:
        // Sent rather than answered here, so that the window's own procedure can do the erasing.
        sendMessage(makeMessage(message.window, MESSAGE_ERASE_BACKGROUND));
        return 0;
    case MESSAGE_ERASE_BACKGROUND:
        return 1;
    case MESSAGE_HIT_TEST:
        // The frame belongs to the desktop's window manager: all the window sees is client area.
        return HIT_CLIENT;
    case MESSAGE_SYSTEM_KEY_DOWN:
        if (message.first == KEY_F4 && getKeyStroke(message).alt) {
            // Closing goes in steps that the window's procedure can each intercept: Alt+F4 queues
            // this command, the command sends a close message, and only the default answer to that
            // destroys the window.
            queueMessage(makeSystemCommand(message.window, SYSTEM_COMMAND_CLOSE));
        }
        return 0;
    case MESSAGE_SYSTEM_COMMAND:
        switch (getSystemCommand(message)) {
        case SYSTEM_COMMAND_CLOSE:
            sendMessage(makeMessage(message.window, MESSAGE_CLOSE));
            return 0;
        case SYSTEM_COMMAND_MINIMIZE:
            showWindow(message.window, SHOW_MINIMIZE);
            return 0;
        case SYSTEM_COMMAND_MAXIMIZE:
            showWindow(message.window, SHOW_MAXIMIZED);
            return 0;
        case SYSTEM_COMMAND_RESTORE:
            showWindow(message.window, SHOW_RESTORE);
            return 0;
        default:
            // Moving and sizing are the window manager's; there is no key menu and the game
            // never starts a screen saver.
            return 0;
        }
    default:
        return 0;
    }
}

bool CWindowSystemCore::getKeyboardState(uint8_t state[256]) const {
    std::memcpy(state, m_keyState, sizeof m_keyState);
    return true;
}

// The character comes from the key's last key-down, not from the given state; state decides only
// about Ctrl and Alt and feeds the control-character fallback. It is read without a null check.
int32_t CWindowSystemCore::toUnicode(uint32_t virtualKey, uint32_t, const uint8_t state[256],
                                     char16_t* buffer, int32_t capacity) {
    if (!buffer || capacity < 1 || virtualKey > 0xFF) {
        return 0;
    }
    char16_t unit = 0;
    const bool control = (state[KEY_CONTROL] & KEY_STATE_DOWN) != 0;
    const bool alt = (state[KEY_ALT] & KEY_STATE_DOWN) != 0;
    // Ctrl without Alt types control codes, whatever the key typed alone.
    if (!control || alt) {
        unit = getTypedCharacter(virtualKey);
    }
    if (unit == 0) {
        unit = getControlCharacter(virtualKey, state);
    }
    if (unit == 0) {
        return 0;
    }
    buffer[0] = unit;
    return 1;
}

HostWindow CWindowSystemCore::setCapture(HostWindow window) {
    if (!findWindow(window)) {
        return 0;
    }
    const HostWindow previous = m_capture;
    m_capture = window;
    // The system is told only when capture begins; passing it from one window to another changes
    // just the owner. The result is 0 both for an unknown window and when nobody held the capture.
    if (previous == 0) {
        applyCapture(true);
    }
    return previous;
}

bool CWindowSystemCore::releaseCapture() {
    if (m_capture == 0) {
        return false;
    }
    m_capture = 0;
    applyCapture(false);
    return true;
}

int32_t CWindowSystemCore::showCursor(bool show) {
    const bool wasShown = m_cursorCounter >= 0;
    // Calls must balance: two hides take the counter from 0 to -2 and hide the cursor at the
    // first; of two shows after that, only the second, reaching 0, brings it back.
    m_cursorCounter += show ? 1 : -1;
    const bool isShown = m_cursorCounter >= 0;
    if (wasShown != isShown) {
        applyCursorShown(isShown);
    }
    return m_cursorCounter;
}

HostCursor CWindowSystemCore::createCursor(const SImageView& image, int32_t hotX, int32_t hotY) {
    // The hot spot must lie inside the image: a width of 32 allows 0 to 31.
    if (!image.isValid() || hotX < 0 || hotY < 0 || hotX >= image.width || hotY >= image.height) {
        return 0;
    }
    const HostCursor id = m_nextCursor;
    if (!createSystemCursor(id, image, hotX, hotY)) {
        return 0;
    }
    ++m_nextCursor;
    m_cursors.insert(id);
    return id;
}

HostCursor CWindowSystemCore::getStandardArrow() {
    // Made on first request and then kept, with an id from the same counter as other cursors. If
    // the system refuses, the result is 0 and the next call tries again.
    if (m_arrow == 0 && createSystemArrow(m_nextCursor)) {
        m_arrow = m_nextCursor++;
        m_cursors.insert(m_arrow);
    }
    return m_arrow;
}

HostCursor CWindowSystemCore::setCursor(HostCursor cursor) {
    // Cursor 0 is allowed and selects the default pointer; an unknown id changes nothing and gives
    // 0.
    if (cursor != 0 && m_cursors.count(cursor) == 0) {
        return 0;
    }
    const HostCursor previous = m_cursor;
    m_cursor = cursor;
    applyCursor(cursor);
    return previous;
}

bool CWindowSystemCore::destroyCursor(HostCursor cursor) {
    // The shared arrow cannot be destroyed, because getStandardArrow keeps handing out its id.
    if (cursor == 0 || cursor == m_arrow || m_cursors.count(cursor) == 0) {
        return false;
    }
    if (m_cursor == cursor) {
        // The cursor in use is replaced before it goes, so the system is not left showing a
        // dropped one. If no arrow can be made, this selects 0, the default pointer.
        setCursor(getStandardArrow());
    }
    destroySystemCursor(cursor);
    m_cursors.erase(cursor);
    return true;
}

bool CWindowSystemCore::openAddress(const std::string& address) {
    return openWebAddress(address, getLauncher());
}

} // namespace host
} // namespace tov
