#include "engine/platform/CrashHandler.h"

#include "engine/platform/host/HostFolders.h"
#include "engine/platform/host/HostMiniDump.h"
#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/HostWindowSystem.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Everything from the fault to the dump runs inside a signal handler: paths and texts are
// formatted into the handler's own buffers, and only the question and the failure texts go
// through the window system.

namespace tov {
namespace os {

namespace {

const char kQuestion[] =
    "There was an unexpected error:\n\nWould you like to create a mini-dump file?\n\n%s ";
const char kLoadFailed[] = "Call to LoadLibrary failed to find DBGHELP.DLL.";
const char kFunctionMissing[] =
    "Call to GetProcAddress failed to find MiniDumpWriteDump. The DBGHELP.DLL is possibly outdated.";
const char kCreateFailed[] = "Failed to create the mini-dump file '%s' (error %d)";
const char kSaveFailed[] = "Failed to save the mini-dump file to '%s' (error %d)";

CCrashHandler* g_current = nullptr;
CCrashHandler::TimeSource g_timeSource = nullptr;
// The thread writing a dump (0: none). Lock-free, so it may be taken inside a signal handler.
std::atomic<int32_t> g_dumpWriter{0};

void lockDumpWriting() {
    const int32_t self = host::getCurrentThreadId();
    int32_t expected = 0;
    while (!g_dumpWriter.compare_exchange_weak(expected, self)) {
        expected = 0;
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

void unlockDumpWriting() {
    g_dumpWriter.store(0);
}

void appendCharacter(char* target, size_t capacity, size_t& used, bool& cut, char c) {
    if (used + 1 < capacity) {
        target[used++] = c;
    } else {
        cut = true;
    }
}

void appendNumber(char* target, size_t capacity, size_t& used, bool& cut, int64_t value) {
    char digits[24];
    size_t count = 0;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        appendCharacter(target, capacity, used, cut, '-');
    }
    while (count > 0) {
        appendCharacter(target, capacity, used, cut, digits[--count]);
    }
}

// Fills target (capacity bytes, always terminated) from format with its "%s" (text), "%d" (int)
// and "%ld" (int64_t) taken from the arguments; false when the result was cut.
bool formatBounded(char* target, size_t capacity, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    size_t used = 0;
    bool cut = false;
    for (const char* at = format; *at; ++at) {
        if (at[0] == '%' && at[1] == 's') {
            for (const char* text = va_arg(arguments, const char*); text && *text; ++text) {
                appendCharacter(target, capacity, used, cut, *text);
            }
            ++at;
        } else if (at[0] == '%' && at[1] == 'd') {
            appendNumber(target, capacity, used, cut, va_arg(arguments, int));
            ++at;
        } else if (at[0] == '%' && at[1] == 'l' && at[2] == 'd') {
            appendNumber(target, capacity, used, cut, va_arg(arguments, int64_t));
            at += 2;
        } else {
            appendCharacter(target, capacity, used, cut, *at);
        }
    }
    va_end(arguments);
    target[used] = '\0';
    return !cut;
}

int64_t getSeconds() {
    return g_timeSource ? g_timeSource() : static_cast<int64_t>(time(nullptr));
}

} // namespace

CCrashHandler::CCrashHandler(bool askUser, int32_t fullMemory)
    : m_askUser(askUser), m_fullMemory(fullMemory) {
    const std::string home = host::getUserDataHome();
    if (!home.empty() && !formatBounded(m_userFolder, sizeof(m_userFolder), "%s/", home.c_str())) {
        m_userFolder[0] = '\0';
    }
}

void CCrashHandler::install(bool askUser, int32_t fullMemory) {
    if (g_current) {
        return;
    }
    // Never destroyed: a fault while static objects are being destroyed still finds it.
    g_current = new CCrashHandler(askUser, fullMemory);
    host::setUnhandledFaultFilter(&CCrashHandler::onUnhandledException);
}

CCrashHandler* CCrashHandler::getCurrent() {
    return g_current;
}

int32_t CCrashHandler::onUnhandledException(host::SExceptionPointers* pointers) {
    return g_current ? g_current->writeMiniDump(pointers) : 0;
}

void CCrashHandler::setTimeSource(TimeSource source) {
    g_timeSource = source;
}

void CCrashHandler::setProgramPath(const char* path) {
    m_programFolder[0] = '\0';
    m_programName[0] = '\0';
    if (!path) {
        return;
    }
    const size_t length = std::strlen(path);
    if (length >= PATH_CAPACITY) {
        return;
    }
    const char* slash = std::strrchr(path, '/');
    const size_t folderLength = slash ? static_cast<size_t>(slash - path) + 1 : 0;
    std::memcpy(m_programFolder, path, folderLength);
    m_programFolder[folderLength] = '\0';
    std::memcpy(m_programName, path + folderLength, length - folderLength + 1);
}

bool CCrashHandler::readProgramPath() {
    char path[PATH_CAPACITY];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
    // A full buffer may hold a cut path.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(path)) {
        setProgramPath(nullptr);
        return false;
    }
    path[length] = '\0';
    setProgramPath(path);
    return true;
}

bool CCrashHandler::makeDumpFileName() {
    if (!formatBounded(m_dumpPath, sizeof(m_dumpPath), "%s%s.%ld.dmp", m_programFolder, m_programName,
                       getSeconds())) {
        m_dumpPath[0] = '\0';
        return false;
    }
    return true;
}

bool CCrashHandler::makeUserDumpFileName() {
    if (m_userFolder[0] == '\0' || !formatBounded(m_dumpPath, sizeof(m_dumpPath), "%s%s.%ld.dmp",
                                                  m_userFolder, m_programName, getSeconds())) {
        m_dumpPath[0] = '\0';
        return false;
    }
    // A fresh account may lack the folder; it is one level, made as the system makes it.
    mkdir(m_userFolder, 0700);
    return true;
}

int CCrashHandler::createDumpFile() const {
    return open(m_dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

void CCrashHandler::endProcess() const {
    // A crash is no success: the exit code says which fault ended the program.
    host::endProcess(128 + (m_exceptionPointers ? m_exceptionPointers->signal : 0));
}

void CCrashHandler::reportAndEnd(const char* text) {
    if (m_askUser) {
        host::getWindowSystem().showMessageBox(0, text, std::string(), host::MESSAGE_BOX_OK);
    }
    endProcess();
}

int32_t CCrashHandler::writeMiniDump(host::SExceptionPointers* pointers) {
    if (!pointers) {
        return 0;
    }
    m_exceptionPointers = pointers;

    host::CModuleRegistry& modules = host::getModuleRegistry();
    host::HostModule library = 0;
    if (readProgramPath()) {
        char libraryPath[PATH_CAPACITY + 16];
        if (formatBounded(libraryPath, sizeof(libraryPath), "%sDBGHELP.DLL", m_programFolder)) {
            library = modules.loadModule(libraryPath);
        }
    }
    if (library == 0) {
        library = modules.loadModule("DBGHELP.DLL");
    }
    if (library == 0) {
        reportAndEnd(kLoadFailed);
    }
    const host::MiniDumpWriteDumpFunction writeDump =
        reinterpret_cast<host::MiniDumpWriteDumpFunction>(modules.getFunction(library, "MiniDumpWriteDump"));
    if (!writeDump) {
        reportAndEnd(kFunctionMissing);
    }

    // A program folder that takes no file (installed for all users) sends the dump to the
    // user's own folder; the question names where it will be.
    bool named = makeDumpFileName();
    bool inUserFolder = false;
    if (!named || access(m_programFolder[0] ? m_programFolder : ".", W_OK) != 0) {
        inUserFolder = makeUserDumpFileName();
        named = inUserFolder || makeDumpFileName();
    }
    if (m_askUser) {
        formatBounded(m_message, sizeof(m_message), kQuestion, m_dumpPath);
        // No box to ask with (no display): the dump is written all the same.
        const host::EMessageBoxResult answer =
            host::getWindowSystem().showMessageBox(0, m_message, std::string(), host::MESSAGE_BOX_YES_NO);
        if (answer != host::MESSAGE_BOX_ANSWER_YES && answer != host::MESSAGE_BOX_FAILED) {
            endProcess();
        }
    }

    int file = named ? createDumpFile() : -1;
    int error = named ? errno : ENAMETOOLONG;
    // Refused beside the program after all: the user's own folder is the last place to try, and
    // the report names it; without one it names the first.
    if (file < 0 && !inUserFolder) {
        if (makeUserDumpFileName()) {
            file = createDumpFile();
            error = errno;
        } else {
            makeDumpFileName();
        }
    }
    if (file < 0) {
        formatBounded(m_message, sizeof(m_message), kCreateFailed, m_dumpPath, error);
        reportAndEnd(m_message);
    }
    // A file left by an earlier run keeps its mode through the truncation.
    fchmod(file, 0600);
    host::SMiniDumpException exception;
    exception.threadId = host::getCurrentThreadId();
    exception.pointers = pointers;
    const int32_t dumpType = m_fullMemory == 1 ? host::MINIDUMP_WITH_FULL_MEMORY : host::MINIDUMP_NORMAL;
    lockDumpWriting();
    const bool written = writeDump(static_cast<int32_t>(getpid()), file, dumpType, &exception);
    error = errno;
    unlockDumpWriting();
    close(file);
    if (written) {
        endProcess();
    }
    formatBounded(m_message, sizeof(m_message), kSaveFailed, m_dumpPath, error);
    reportAndEnd(m_message);
}

} // namespace os
} // namespace tov
