#pragma once

#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"

#include <cstdint>
#include <cstdio>
#include <mutex>

namespace tov {
namespace core {

// Log levels and their line prefixes: "DBG: ", "INF: ", "WRN: ", "ERR: ", "USR: ".
enum ELogLevel : int32_t {
    LOG_DEBUG = 0,
    LOG_INFO = 1,
    LOG_WARNING = 2,
    LOG_ERROR = 3,
    LOG_USER = 4,
};

// A re-entrant lock, reference counted (count 1 at construction).
class CMutex : public IReferenceCounted {
public:
    CMutex() = default;
    // Waits until this thread holds the lock; a thread may lock it again while holding it.
    void lock();
    // Takes the lock when nobody else holds it; true when taken.
    bool tryLock();
    // Undoes one lock of this thread.
    void unlock();

protected:
    ~CMutex() override = default;

private:
    std::recursive_mutex m_mutex;
};

// The process-wide logger. A line is the level's prefix, the message and "\r", written to
// standard output with a line feed, as UTF-8, in one write under the logger's mutex so lines of
// different threads never interleave. The message is written verbatim, never as a format.
class CLogger : public IReferenceCounted {
public:
    CLogger();

    // Writes one line when level is at least the threshold; a level outside 0-4 is ignored.
    void log(const CStringW& message, int32_t level);
    // Widens the narrow message (bytes sign-extended) and writes it as above.
    void log(const char* message, int32_t level);
    void log(const CString& message, int32_t level);
    // Trace texts: written nowhere.
    void debugLog(const char* message, int32_t level);
    // Sets the lowest level written (1 at start); 5 or more is ignored.
    void setThreshold(int32_t level);
    int32_t getThreshold() const { return m_threshold; }
    // Mirrors later lines into a UTF-16 file (after its byte-order mark and a banner line);
    // closes a mirror already open; stays without one when the file cannot be opened.
    void openLogFile(const CStringW& path, bool append);

protected:
    ~CLogger() override;

private:
    void writeToFile(const char16_t* units, size_t count);

    int32_t m_threshold = LOG_INFO;
    std::FILE* m_logFile = nullptr;
    CMutex* m_mutex;
};

// The process-wide logger, made on first use (from any thread) and released at process exit;
// a call after that exit routine makes a new one. Adds no reference.
CLogger* getLogger();

} // namespace core
} // namespace tov
