/*
 * Defines the two process-wide name tables and converts between ";"-separated text and arrays of
 * names; splitNames interns entries through the CName constructor, and joinNames reads their texts
 * back by id.
 */
#include "engine/core/Name.h"

namespace tov {
namespace core {

CNameTable& CNameTable::getInstance() {
    static CNameTable table;
    return table;
}

CNameTableW& CNameTableW::getInstance() {
    static CNameTableW table;
    return table;
}

CArray<CName> splitNames(const CString& text, bool skipEmpty) {
    CArray<CName> names;
    const int32_t length = static_cast<int32_t>(text.length());
    int32_t start = 0;
    while (true) {
        int32_t end = text.findChar(';', static_cast<uint32_t>(start));
        if (end < 0 || end > length) {
            end = length;
        }
        CString chunk = text.substr(static_cast<uint32_t>(start), end - start);
        chunk.trim();
        if (!skipEmpty || !chunk.empty()) {
            names.push_back(CName(chunk));
        }
        if (end >= length) {
            break;
        }
        // After a trailing ";" start equals length and one more round runs, so "a;" gives "a" and
        // an empty entry, which skipEmpty drops.
        start = end + 1;
    }
    return names;
}

CStringW joinNames(const CArray<CName>& names) {
    CStringW joined;
    for (uint32_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            joined += u";";
        }
        joined += CStringW(names[i].getString());
    }
    return joined;
}

} // namespace core
} // namespace tov
