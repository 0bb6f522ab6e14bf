#pragma once

#include "engine/platform/host/HostInstanceLock.h"
#include "engine/platform/host/HostMessages.h"

namespace tov {
namespace os {

// Keeps a second copy of the program from running. A static object of the program's main source
// claims the instance's lock file before main runs; the first copy holds it and, once its window
// exists, stores the window's system id there. A later copy finds the lock held, asks the first
// copy's window to come to the front (restoring it when minimised) and reports another instance,
// and main then returns 0 at once.
//
// The static objects of the program's main source, in this order (destroyed in reverse):
//   const bool g_crashHandler = (tov::os::CCrashHandler::install(true, 0), true);
//   tov::os::CSingleInstance g_singleInstance("RizeDudida Instance");
// main's first call is tov::host::registerMiniDumpWriter() (a fault before it finds no dump
// library); its body returns 0 at once when isAnotherInstanceRunning().
class CSingleInstance {
public:
    // Claims the lock of the instance name (see host::getInstanceLockPath). The first copy
    // stores 0 as the window id. A lock another copy holds: that copy's window, when it has
    // stored one, is brought to the front. A lock that cannot be made at all logs an ERR line
    // and the program starts as the only copy.
    explicit CSingleInstance(const char* name);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when another copy holds the lock: this copy should end.
    bool isAnotherInstanceRunning() const { return m_anotherInstance; }
    // Stores window's system id (host::IHostWindowSystem::getSystemWindowId, 0 when it has none)
    // for later copies to find; nothing unless this copy holds the lock.
    void setWindowHandle(host::HostWindow window);
    // Gives the lock up; run at process exit.
    void release();

private:
    host::CInstanceLock m_lock;
    bool m_anotherInstance = false;
};

} // namespace os
} // namespace tov
