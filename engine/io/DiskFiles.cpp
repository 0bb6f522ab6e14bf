#include "engine/io/DiskFiles.h"

#include "engine/platform/host/HostText.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tov {
namespace io {

namespace {

// Positions are 32-bit; a longer file reads as if it ended there.
int32_t toFilePosition(long position) {
    if (position < 0) {
        return 0;
    }
    return position > INT32_MAX ? INT32_MAX : static_cast<int32_t>(position);
}

bool seekStream(std::FILE* file, int32_t offset, bool relative) {
    return file && std::fseek(file, offset, relative ? SEEK_CUR : SEEK_SET) == 0;
}

int32_t streamPosition(std::FILE* file) {
    return file ? toFilePosition(std::ftell(file)) : 0;
}

bool isRegularFile(const struct stat& info) {
    return S_ISREG(info.st_mode);
}

// The path opened for reading when it names a regular file; null for anything else (a folder, a
// FIFO, a device) or when it cannot be opened. Anything else is refused before an open, which
// could block (a FIFO waits for a writer) or act on a device; the open itself cannot block either,
// should the path be replaced in between.
std::FILE* openRegularFile(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !isRegularFile(info)) {
        return nullptr;
    }
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return nullptr;
    }
    const int flags = fcntl(descriptor, F_GETFL);
    if (fstat(descriptor, &info) != 0 || !isRegularFile(info) || flags < 0 ||
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(descriptor);
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "rb");
    if (!file) {
        close(descriptor);
    }
    return file;
}

} // namespace

CDiskInputFile::CDiskInputFile(const core::CStringW& name) : m_name(name) {
    if (m_name.empty()) {
        return;
    }
    m_file = openRegularFile(host::toHostPath(m_name));
    if (m_file) {
        std::fseek(m_file, 0, SEEK_END);
        m_size = streamPosition(m_file);
        std::fseek(m_file, 0, SEEK_SET);
    }
}

CDiskInputFile::~CDiskInputFile() {
    if (m_file) {
        std::fclose(m_file);
    }
}

int32_t CDiskInputFile::read(void* buffer, int32_t count) {
    if (!m_file || count < 1) {
        return 0;
    }
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), m_file));
}

bool CDiskInputFile::seek(int32_t offset, bool relative) {
    return seekStream(m_file, offset, relative);
}

int32_t CDiskInputFile::getPosition() const {
    return streamPosition(m_file);
}

CFolderInputFile::CFolderInputFile(const core::CStringW& fullName, const core::CStringW& relativeName)
    : CDiskInputFile(fullName), m_relativeName(relativeName) {}

CDiskOutputFile::CDiskOutputFile(const core::CStringW& name, bool append) : m_name(name) {
    if (m_name.empty()) {
        return;
    }
    m_file = std::fopen(host::toHostPath(m_name).c_str(), append ? "ab" : "wb");
    if (m_file) {
        std::fseek(m_file, 0, SEEK_SET);
    }
}

CDiskOutputFile::~CDiskOutputFile() {
    if (m_file) {
        std::fclose(m_file);
    }
}

int32_t CDiskOutputFile::write(const void* buffer, int32_t count) {
    if (!m_file || count < 1) {
        return 0;
    }
    return static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), m_file));
}

bool CDiskOutputFile::seek(int32_t offset, bool relative) {
    return seekStream(m_file, offset, relative);
}

int32_t CDiskOutputFile::getPosition() const {
    return streamPosition(m_file);
}

bool CDiskOutputFile::flushToDisk() {
    return m_file && std::fflush(m_file) == 0 && fsync(fileno(m_file)) == 0;
}

std::string describeWriteProblem(const core::CStringW& folder, int64_t bytes) {
    std::string path = host::toHostPath(folder);
    struct stat info;
    // The folder, or the nearest ancestor that exists: there the next file or folder would go.
    while (stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT || path == "." || path == "/") {
            return std::strerror(errno);
        }
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos) {
            path = ".";
        } else {
            path.erase(slash == 0 ? 1 : slash);
        }
    }
    if (!S_ISDIR(info.st_mode)) {
        return std::strerror(ENOTDIR);
    }
    if (access(path.c_str(), W_OK | X_OK) != 0) {
        return std::strerror(errno);
    }
    struct statvfs disk;
    if (statvfs(path.c_str(), &disk) == 0 &&
        static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize < static_cast<uint64_t>(bytes < 0 ? 0 : bytes)) {
        return std::strerror(ENOSPC);
    }
    return "the file could not be written whole";
}

} // namespace io
} // namespace tov
