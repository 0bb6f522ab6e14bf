#pragma once

#include <string>

namespace tov {
namespace test {

// Counts live instances so a test can see every construction matched by a destruction. Ordered and
// compared by its text, so containers that sort or key by it can hold it too.
struct STracked {
    static inline int live = 0;
    std::string text;
    STracked() : text("default") { ++live; }
    STracked(const char* t) : text(t) { ++live; }
    STracked(const STracked& other) : text(other.text) { ++live; }
    STracked& operator=(const STracked& other) = default;
    ~STracked() { --live; }
    bool operator==(const STracked& other) const { return text == other.text; }
    bool operator<(const STracked& other) const { return text < other.text; }
};

} // namespace test
} // namespace tov
