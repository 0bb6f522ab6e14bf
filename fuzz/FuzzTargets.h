#pragma once

// The readers of outside data, each behind one entry function that takes a file's bytes: the
// libFuzzer programs call them, and the regression replay test feeds them every saved input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tov {
namespace fuzz {

// The password the packed-archive target reads with: 59 characters, as the game's own.
extern const char* const kArchivePassword;
// The user and machine-wide folders of the profile target's memory file system; nothing is ever
// on the disk there.
extern const char16_t kProfileUserFolder[];
extern const char16_t kProfileCommonFolder[];

// One target: its name (also its folder under fuzz/regressions) and its entry function, which
// reads size bytes at data the way the engine reads such a file and always returns 0.
struct SFuzzTarget {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

// Every target, in a fixed order.
const std::vector<SFuzzTarget>& getFuzzTargets();

// The target of that name; null when there is none.
const SFuzzTarget* findFuzzTarget(const std::string& name);

} // namespace fuzz
} // namespace tov
