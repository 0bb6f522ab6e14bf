/*
 * Writes prefixed log lines to standard output and, once a file is open, mirrors them there as
 * UTF-16. The log overloads end in the wide one, which filters by level, builds the line and
 * writes it under the logger's mutex. getLogger creates the shared instance on first use under a
 * separate creation mutex and registers the exit routine that releases it.
 */
#include "engine/core/Logger.h"

#include "engine/platform/host/HostText.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

namespace tov {
namespace core {

namespace {

// Indexed by level, so the order must follow ELogLevel.
const char* const kPrefixes[] = {"DBG: ", "INF: ", "WRN: ", "ERR: ", "USR: "};

// The banner's rule is 63 dashes between carriage returns.
const char16_t kRule[] = u"\r---------------------------------------------------------------\r";

std::atomic<CLogger*> g_logger{nullptr};

// Never destroyed: an exit routine registered before the logger's may still log, and needs
// the lock after every static destructor of this file has run.
CMutex& creationMutex() {
    static CMutex* mutex = new CMutex;
    return *mutex;
}

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            // A signal interrupted the call before anything was written, so the same bytes are
            // tried again.
            if (errno == EINTR) {
                continue;
            }
            return; // a failed write to standard output is ignored
        }
        // write may take fewer bytes than asked: with 100 to send and 60 taken, the next pass
        // sends the remaining 40.
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void releaseLoggerAtExit() {
    CMutex& mutex = creationMutex();
    mutex.lock();
    // The pointer is emptied before the release, so a later getLogger finds null and creates a
    // fresh logger instead of returning this one.
    if (CLogger* logger = g_logger.exchange(nullptr)) {
        logger->release();
    }
    mutex.unlock();
}

} // namespace

void CMutex::lock() {
    m_mutex.lock();
}

bool CMutex::tryLock() {
    return m_mutex.try_lock();
}

void CMutex::unlock() {
    m_mutex.unlock();
}

CLogger::CLogger() : m_mutex(new CMutex) {}

CLogger::~CLogger() {
    if (m_logFile) {
        std::fclose(m_logFile);
        m_logFile = nullptr;
    }
    m_mutex->release();
}

void CLogger::log(const CStringW& message, int32_t level) {
    // The range test also guards the kPrefixes index below. With the threshold at 2, levels 0 and
    // 1 are dropped and 2 to 4 are written.
    if (level < LOG_DEBUG || level > LOG_USER || level < m_threshold) {
        return;
    }
    // The line is put together before locking, so other threads wait only for the output itself.
    std::string line = kPrefixes[level];
    line += host::toUtf8(message.c_str(), message.length());
    line += "\r\n";

    m_mutex->lock();
    writeAll(STDOUT_FILENO, line.data(), line.size());
    if (m_logFile) {
        CStringW mirrored(kPrefixes[level]);
        mirrored += message;
        mirrored.appendChar(u'\r');
        writeToFile(mirrored.c_str(), mirrored.length());
        std::fflush(m_logFile);
    }
    m_mutex->unlock();
}

void CLogger::log(const char* message, int32_t level) {
    log(CStringW(message), level);
}

void CLogger::log(const CString& message, int32_t level) {
    log(CStringW(message), level);
}

void CLogger::debugLog(const char*, int32_t) {}

void CLogger::setThreshold(int32_t level) {
    // The threshold can therefore never exceed LOG_USER, and user lines always pass the filter in
    // log.
    if (level < 5) {
        m_threshold = level;
    }
}

void CLogger::openLogFile(const CStringW& path, bool append) {
    m_mutex->lock();
    if (m_logFile) {
        std::fclose(m_logFile);
    }
    // On failure this leaves null, which log tests before mirroring.
    m_logFile = std::fopen(host::toHostPath(path).c_str(), append ? "ab" : "wb");
    if (m_logFile) {
        // Has to come before the first write, as setvbuf requires a stream not yet used.
        std::setvbuf(m_logFile, nullptr, _IONBF, 0);
        const char16_t mark = 0xFEFF;
        writeToFile(&mark, 1);

        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(stamp, sizeof stamp, "%m/%d/%y %H:%M:%S", &local);

        CStringW banner(kRule);
        banner += u"Logging started, ";
        banner += CStringW(stamp);
        banner += kRule;
        writeToFile(banner.c_str(), banner.length());
    }
    m_mutex->unlock();
}

void CLogger::writeToFile(const char16_t* units, size_t count) {
    // 16-bit units in the machine's order, as the mirror file was always written.
    std::fwrite(units, sizeof(char16_t), count, m_logFile);
}

CLogger* getLogger() {
    // The acquire load pairs with the release store below: a thread that sees the pointer also
    // sees the constructed logger, without taking the lock.
    if (CLogger* logger = g_logger.load(std::memory_order_acquire)) {
        return logger;
    }
    CMutex& mutex = creationMutex();
    mutex.lock();
    // Checked again because another thread may have created the logger while this one waited;
    // relaxed is enough since the mutex orders the access.
    CLogger* logger = g_logger.load(std::memory_order_relaxed);
    if (!logger) {
        logger = new CLogger;
        g_logger.store(logger, std::memory_order_release);
        std::atexit(releaseLoggerAtExit);
    }
    mutex.unlock();
    return logger;
}

} // namespace core
} // namespace tov
