/*
 * Builds the path of a per-instance lock file and holds an flock on that file through an open
 * descriptor. claim opens the file, checks what it is and who owns it, then tries the lock.
 * Whether the lock is won or found taken, the descriptor stays open, so readWord works in both
 * cases while writeWord needs the lock itself. close ends both states, and claim and the
 * destructor run it too.
 */
#include "engine/platform/host/HostInstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tov {
namespace host {

namespace {

bool isAbsolute(const char* path) {
    return path && path[0] == '/';
}

std::string withoutTrailingSlashes(std::string path) {
    // Stops at one character, so "/tmp//" becomes "/tmp" but "/" stays "/".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Works byte by byte, so a two-byte UTF-8 letter becomes two underscores. Different names can
// share a file: "a b" and "a/b" both give "a_b".
std::string toFileName(const std::string& name) {
    std::string file;
    for (char c : name) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.';
        file += kept ? c : '_';
    }
    return file;
}

} // namespace

std::string getInstanceLockPath(const std::string& instanceName) {
    const std::string file = toFileName(instanceName);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (isAbsolute(runtime)) {
        return withoutTrailingSlashes(runtime) + "/" + file + ".lock";
    }
    const char* temporary = std::getenv("TMPDIR");
    const std::string folder =
        isAbsolute(temporary) ? withoutTrailingSlashes(temporary) : std::string("/tmp");
    // A root folder is emptied first, so name "game" and user 1000 give "/game-1000.lock" without
    // a double slash.
    return (folder == "/" ? std::string() : folder) + "/" + file + "-" + std::to_string(geteuid()) + ".lock";
}

CInstanceLock::~CInstanceLock() {
    close();
}

CInstanceLock::EClaim CInstanceLock::claim(const std::string& path, int32_t& error) {
    close();
    error = 0;
    // No symbolic link is followed: in a shared folder it could point the lock anywhere.
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) {
        error = errno;
        return CLAIM_FAILED;
    }
    struct stat info {};
    if (fstat(file, &info) != 0) {
        error = errno;
        ::close(file);
        return CLAIM_FAILED;
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        // Someone else's file would let that user hold every copy back.
        ::close(file);
        // No system call failed here, so errno holds nothing useful and the code is set by hand.
        error = EPERM;
        return CLAIM_FAILED;
    }
    // A file made under a wider umask, or by an older copy, becomes private again.
    fchmod(file, 0600);
    m_file = file;
    int result = 0;
    do {
        // The lock belongs to this open of the file, so a second object in the same process also
        // gets CLAIM_TAKEN.
        result = flock(m_file, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_held = true;
        return CLAIM_HELD;
    }
    if (errno == EWOULDBLOCK) {
        return CLAIM_TAKEN;
    }
    // Saved before close, which may overwrite errno.
    error = errno;
    close();
    return CLAIM_FAILED;
}

bool CInstanceLock::readWord(uint32_t& word) const {
    if (m_file < 0) {
        return false;
    }
    uint8_t bytes[4] = {};
    const ssize_t count = pread(m_file, bytes, sizeof(bytes), 0);
    if (count < 0) {
        return false;
    }
    // A new file is empty until its holder calls writeWord, so a short read succeeds with 0.
    word = 0;
    if (count == static_cast<ssize_t>(sizeof(bytes))) {
        word = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
               static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    }
    return true;
}

bool CInstanceLock::writeWord(uint32_t word) {
    if (!m_held) {
        return false;
    }
    const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                              static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    // Writing before cutting avoids a moment when a reader would find the file empty.
    return pwrite(m_file, bytes, sizeof(bytes), 0) == static_cast<ssize_t>(sizeof(bytes)) &&
           ftruncate(m_file, sizeof(bytes)) == 0;
}

void CInstanceLock::close() {
    if (m_file >= 0) {
        ::close(m_file);
    }
    m_file = -1;
    m_held = false;
}

} // namespace host
} // namespace tov
