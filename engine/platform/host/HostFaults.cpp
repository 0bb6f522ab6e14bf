#include "engine/platform/host/HostFaults.h"

#include <atomic>
#include <cerrno>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tov {
namespace host {

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Room for the filter's question to the user, which runs the window system's message box.
constexpr size_t kAlternateStackSize = 1024 * 1024;

std::atomic<UnhandledFaultFilter> g_filter{nullptr};
bool g_installed = false;

void onFaultSignal(int signal, siginfo_t* info, void* context) {
    SExceptionPointers pointers;
    pointers.signal = signal;
    pointers.info = info;
    pointers.context = static_cast<const ucontext_t*>(context);
    const UnhandledFaultFilter filter = g_filter.load();
    if (filter && filter(&pointers) != 0) {
        endProcess(128 + signal);
    }
    // The system's own handling: the default action, taken once this handler returns (a fault
    // of an instruction would also come back when it runs again).
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

void installHandlers() {
    void* stack =
        mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack != MAP_FAILED) {
        stack_t alternate{};
        alternate.ss_sp = stack;
        alternate.ss_size = kAlternateStackSize;
        sigaltstack(&alternate, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = onFaultSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Fault signals sent while the filter runs wait; a thread handles one fault at a time.
    for (int signal : kFaultSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (int signal : kFaultSignals) {
        sigaction(signal, &action, nullptr);
    }
}

} // namespace

UnhandledFaultFilter setUnhandledFaultFilter(UnhandledFaultFilter filter) {
    const UnhandledFaultFilter previous = g_filter.exchange(filter);
    if (!g_installed) {
        g_installed = true;
        installHandlers();
    }
    return previous;
}

void endProcess(int32_t exitCode) {
    _exit(exitCode);
}

int32_t getCurrentThreadId() {
    return static_cast<int32_t>(syscall(SYS_gettid));
}

} // namespace host
} // namespace tov
