#pragma once

#include "engine/core/ReferenceCounted.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <sys/types.h>

namespace tov {
namespace os {

// A worker thread whose body is run. The owner's thread calls start, join, setPriority and
// the destructor; the object takes no lock for the body's data, which its owner protects.
class CThread : public virtual IReferenceCounted {
public:
    // The body a plain thread runs: called with the argument; its result is not used.
    using ThreadFunction = uint32_t (*)(uint32_t);

    // Priority kinds; any other value is normal.
    enum EPriority : int32_t { PRIORITY_LOWEST = 1, PRIORITY_HIGHEST = 2 };

    // A thread not yet started that will run function with argument (null: nothing); count 1.
    explicit CThread(ThreadFunction function = nullptr, uint32_t argument = 0);

    // The body: calls the function with the argument when one is set. A subclass puts its own
    // body here, and then joins in its own destructor, before its members go.
    virtual void run();

    // Starts a thread on run and applies the stored priority before run begins. False when a
    // thread is held already, or when the system refuses ("Failed to create thread." at ERR).
    bool start();
    // Waits without limit for the thread to end and forgets it; returns at once without one.
    void join();
    // Stores the kind (1 lowest: nice 19, 2 highest: nice -20, else normal: nice 0) and applies
    // it to a running body. True when the body runs and the system accepted it; raising needs a
    // privilege and may be refused.
    bool setPriority(int32_t kind);
    // Refused: stopping a thread from outside would leave its locks held. Always false.
    bool suspend();
    // Does nothing: nothing is ever suspended.
    void resume();
    // Does nothing, for the same reason as suspend; join ends a thread.
    void terminate();
    // True from a successful start until join.
    bool isRunning() const;
    // Always false: suspend refuses.
    bool isSuspended() const;

protected:
    // Joins.
    ~CThread() override;

private:
    static void* entry(void* self);

    pthread_t m_handle{};
    bool m_hasHandle = false;
    ThreadFunction m_function;
    uint32_t m_argument;
    bool m_suspended = false;
    int32_t m_priority = 0;

    // The body's system thread id, known from its start until it ends; guarded by m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    pid_t m_threadId = 0;
    bool m_idKnown = false;
    bool m_released = false;
    bool m_finished = false;
};

} // namespace os
} // namespace tov
