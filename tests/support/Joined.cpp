/*
 * Builds the text in one pass, taking the text so far, not the item's position, as the cue for a
 * separator.
 */
#include "tests/support/Joined.h"

namespace tov {
namespace test {

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : separator) + item;
    }
    return text;
}

} // namespace test
} // namespace tov
