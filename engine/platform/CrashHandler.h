#pragma once

#include "engine/platform/host/HostFaults.h"

#include <cstddef>
#include <cstdint>

namespace tov {
namespace os {

// When the program faults and nothing handles the fault, offers the user a mini-dump of the
// process, writes it beside the program file (or, where that folder takes no file, in the
// per-user data folder) through the dump library ("DBGHELP.DLL" with "MiniDumpWriteDump", found
// in the host's module registry only; host::registerMiniDumpWriter puts the program's own writer
// there), reports failures in a message box and ends the process with exit code 128 + the
// fault's signal number. A question that cannot be shown does not stop the dump. The program's main source
// installs it first of its static objects, asking the user and without full memory (see CSingleInstance).
class CCrashHandler {
public:
    // The room of each path, its terminator included.
    static constexpr size_t PATH_CAPACITY = 4096;
    // Seconds since 1970.
    using TimeSource = int64_t (*)();

    // A handler that is not installed: tests make their own. Reads where the per-user data
    // folder is, since the fault leaves no safe way to ask.
    CCrashHandler(bool askUser, int32_t fullMemory);

    // Makes the process's handler on the first call (later calls do nothing), makes it current
    // and installs onUnhandledException as the filter of unhandled faults. The handler lives
    // until the process ends, so a fault during exit is handled too.
    static void install(bool askUser, int32_t fullMemory);
    // The installed handler; null before install.
    static CCrashHandler* getCurrent();
    // The filter: the current handler's writeMiniDump; 0 (the system's own handling) without one.
    static int32_t onUnhandledException(host::SExceptionPointers* pointers);
    // Handles the fault and ends the process: asks the user (when asking) whether to write
    // the dump, writes it with the fault's thread and registers (full memory when fullMemory is
    // 1, else a normal dump), shows a failure's text (when asking). Returns 0 only when there
    // is no fault (null pointers).
    int32_t writeMiniDump(host::SExceptionPointers* pointers);
    // The dump path becomes program folder + program name + "." + seconds since 1970 + ".dmp";
    // false, with an empty dump path, when that does not fit in PATH_CAPACITY.
    bool makeDumpFileName();
    // The same name in the per-user data folder (made when missing); false, with an empty dump
    // path, when there is none or the name does not fit.
    bool makeUserDumpFileName();
    // Reads the running program file's path into the program folder and name; false, leaving
    // both empty, when the system does not give it whole.
    bool readProgramPath();
    // Splits path after its last "/": the folder with that "/" and the name after it; a path
    // that does not fit leaves both empty.
    void setProgramPath(const char* path);

    // The last dump path made; empty before.
    const char* getDumpPath() const { return m_dumpPath; }
    // The program file's folder with its trailing "/"; empty until read.
    const char* getProgramFolder() const { return m_programFolder; }
    // The program file's name; empty until read.
    const char* getProgramName() const { return m_programName; }
    // The per-user data folder with its trailing "/"; empty when no home folder is known.
    const char* getUserFolder() const { return m_userFolder; }
    // True when the user is asked before the dump and shown failures.
    bool isAskingUser() const { return m_askUser; }
    // 1: dumps with the full memory; any other value: normal dumps.
    int32_t getFullMemory() const { return m_fullMemory; }

    // Replaces the clock of the dump names (null: the system's); tests fix the time.
    static void setTimeSource(TimeSource source);

private:
    // Shows text when asking the user, then ends the process.
    [[noreturn]] void reportAndEnd(const char* text);
    [[noreturn]] void endProcess() const;
    // Creates the dump file at the dump path; -1 with errno on failure.
    int createDumpFile() const;

    host::SExceptionPointers* m_exceptionPointers = nullptr;
    char m_dumpPath[PATH_CAPACITY] = {};
    char m_programFolder[PATH_CAPACITY] = {};
    char m_programName[PATH_CAPACITY] = {};
    char m_userFolder[PATH_CAPACITY] = {};
    char m_message[PATH_CAPACITY + 256] = {};
    bool m_askUser = false;
    int32_t m_fullMemory = 0;
};

} // namespace os
} // namespace tov
