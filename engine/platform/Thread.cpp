/*
 * Runs a body on its own pthread and holds it at a gate until its priority has been applied. start
 * creates the thread, entry publishes its kernel thread id and waits, and start then sets the nice
 * value through setPriority and opens the gate. The handshake flags are guarded by m_mutex and
 * signalled through m_changed, while m_hasHandle is used by the owner's side without the lock. A
 * held thread must be joined before start can succeed again.
 */
#include "engine/platform/Thread.h"

#include "engine/core/Logger.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tov {
namespace os {

namespace {
int niceOf(int32_t kind) {
    switch (kind) {
    case CThread::PRIORITY_LOWEST:
        return 19;
    case CThread::PRIORITY_HIGHEST:
        return -20;
    default:
        return 0;
    }
}
} // namespace

CThread::CThread(ThreadFunction function, uint32_t argument) : m_function(function), m_argument(argument) {}

CThread::~CThread() {
    join();
}

void CThread::run() {
    if (m_function) {
        m_function(m_argument);
    }
}

void* CThread::entry(void* self) {
    CThread* thread = static_cast<CThread*>(self);
    {
        std::unique_lock<std::mutex> lock(thread->m_mutex);
        thread->m_threadId = static_cast<pid_t>(syscall(SYS_gettid));
        thread->m_idKnown = true;
        thread->m_changed.notify_all();
        // The body waits for its priority, so it never runs at the wrong one.
        thread->m_changed.wait(lock, [thread] { return thread->m_released; });
    }
    thread->run();
    // Marked under the lock, so setPriority never aims at an id the system may hand out again.
    std::lock_guard<std::mutex> lock(thread->m_mutex);
    thread->m_finished = true;
    return nullptr;
}

bool CThread::start() {
    if (m_hasHandle) {
        return false;
    }
    {
        // Reset before the thread exists: after a join, an m_idKnown left true would let start
        // pass its wait at once and use the previous thread's id.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_idKnown = false;
        m_released = false;
        m_finished = false;
    }
    if (pthread_create(&m_handle, nullptr, &CThread::entry, this) != 0) {
        core::getLogger()->log("Failed to create thread.", core::LOG_ERROR);
        return false;
    }
    // Set before setPriority is called below, which would otherwise return without applying
    // anything.
    m_hasHandle = true;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_idKnown; });
    }
    m_suspended = false;
    setPriority(m_priority);
    // Locked only after setPriority has returned, because that method takes the same non-recursive
    // mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
    return true;
}

void CThread::join() {
    if (!m_hasHandle) {
        return;
    }
    pthread_join(m_handle, nullptr);
    m_hasHandle = false;
}

bool CThread::setPriority(int32_t kind) {
    m_priority = kind;
    if (!m_hasHandle) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_finished) {
        return false;
    }
    // On Linux the nice value belongs to each thread, named by its id.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(m_threadId), niceOf(kind)) == 0;
}

bool CThread::suspend() {
    return false;
}

void CThread::resume() {}

void CThread::terminate() {}

bool CThread::isRunning() const {
    return m_hasHandle;
}

bool CThread::isSuspended() const {
    return m_hasHandle && m_suspended;
}

} // namespace os
} // namespace tov
