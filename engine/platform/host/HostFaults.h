#pragma once

#include <csignal>
#include <cstdint>

namespace tov {
namespace host {

// A fault as its handler sees it: the signal, the system's details of it and the faulting
// thread's registers at the moment of the fault. Valid while the handler runs.
struct SExceptionPointers {
    int32_t signal = 0;
    const siginfo_t* info = nullptr;
    const ucontext_t* context = nullptr;
};

// The handler of faults nothing else handles. It runs on the faulting thread with the fault
// signals blocked, so it may only make async-signal-safe calls where it must not hang. 0: the
// system's own handling follows (the process dies of the signal); anything else: the process
// ends with exit code 128 + the signal's number, unless the filter ended it itself.
using UnhandledFaultFilter = int32_t (*)(SExceptionPointers* pointers);

// Makes filter (null: none) the handler of SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT for every
// thread and returns the one set before. The first call gives the calling thread an alternate
// signal stack, so a fault from a stack overflow there is handled too; other threads run the
// filter on their own stack.
UnhandledFaultFilter setUnhandledFaultFilter(UnhandledFaultFilter filter);

// Ends the process at once with the exit code, without exit handlers or static destructors.
// Async-signal-safe.
[[noreturn]] void endProcess(int32_t exitCode);

// The calling thread's system id. Async-signal-safe.
int32_t getCurrentThreadId();

} // namespace host
} // namespace tov
