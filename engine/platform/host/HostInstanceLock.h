#pragma once

#include <cstdint>
#include <string>

namespace tov {
namespace host {

// The file that tells whether another copy of the program runs: it is locked while its holder
// lives (the kernel drops the lock when the process ends, crashed or not) and holds a 4-byte
// word, the holder's window id. Private to the user: mode 0600, refused when another user owns it.
class CInstanceLock {
public:
    // What claim found.
    enum EClaim : int32_t {
        // This object holds the lock now.
        CLAIM_HELD = 0,
        // Another holder has it; the word can be read.
        CLAIM_TAKEN = 1,
        // The file could not be opened or locked.
        CLAIM_FAILED = 2,
    };

    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // Opens (creating it) the file at path and tries to lock it without waiting; on failure
    // error holds the system's error code. A file left open before is closed first.
    EClaim claim(const std::string& path, int32_t& error);
    // Stores the file's word in word (0 when the file holds fewer than 4 bytes); false when
    // no file is open or it cannot be read.
    bool readWord(uint32_t& word) const;
    // Makes word the file's 4 bytes; false when the lock is not held or the write fails.
    bool writeWord(uint32_t word);
    // True while this object holds the lock.
    bool isHeld() const { return m_held; }
    // Closes the file, which drops the lock; the file stays.
    void close();

private:
    int m_file = -1;
    bool m_held = false;
};

// Where the lock of the instance name lives: $XDG_RUNTIME_DIR when it holds an absolute path,
// else the temporary folder ($TMPDIR when absolute, else /tmp), where the user id joins the name
// since other users share it. The file name is the instance name with every character other
// than letters, digits, "-", "_" and "." as "_", then ".lock".
std::string getInstanceLockPath(const std::string& instanceName);

} // namespace host
} // namespace tov
