/*
 * Claims a lock file in the constructor and uses a word stored in it to pass the first copy's
 * window id to later copies. The result of the claim picks the path: the holder resets the word, a
 * later copy reads it and activates that window, and a failed claim lets the program run on.
 * setWindowHandle fills in the word afterwards.
 */
#include "engine/platform/SingleInstance.h"

#include "engine/core/Logger.h"
#include "engine/platform/host/HostWindowActivation.h"
#include "engine/platform/host/HostWindowSystem.h"

namespace tov {
namespace os {

CSingleInstance::CSingleInstance(const char* name) {
    int32_t error = 0;
    switch (m_lock.claim(host::getInstanceLockPath(name ? name : ""), error)) {
    case host::CInstanceLock::CLAIM_HELD:
        // A copy that crashed left its window id behind.
        m_lock.writeWord(0);
        break;
    case host::CInstanceLock::CLAIM_TAKEN: {
        uint32_t window = 0;
        if (m_lock.readWord(window) && window != 0) {
            host::IHostWindowActivation& activation = host::getWindowActivation();
            // Read before activate, so the restore depends on how the window stood beforehand.
            const bool minimized = activation.isMinimized(window);
            activation.activate(window);
            if (minimized) {
                activation.restore(window);
            }
        }
        m_lock.close();
        m_anotherInstance = true;
        break;
    }
    case host::CInstanceLock::CLAIM_FAILED:
    default:
        // Refusing to start because a lock file cannot be made would lock the player out.
        core::getLogger()->log("Could not create the single-instance guard; starting as the only copy.",
                               core::LOG_ERROR);
        break;
    }
}

CSingleInstance::~CSingleInstance() {
    release();
}

void CSingleInstance::setWindowHandle(host::HostWindow window) {
    if (m_lock.isHeld()) {
        m_lock.writeWord(host::getWindowSystem().getSystemWindowId(window));
    }
}

// The destructor calls this again after an explicit call, so close has to accept a lock already
// closed.
void CSingleInstance::release() {
    m_lock.close();
}

} // namespace os
} // namespace tov
