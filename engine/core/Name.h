#pragma once

#include "engine/core/Array.h"
#include "engine/core/Map.h"
#include "engine/core/Strings.h"

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace tov {
namespace core {

// Interns texts of one width: each text gets an id that stays for the whole run, 1, 2, 3 ...
// in order of first use; the empty text is always -1. Ids are never removed or reused.
template <class TString> class CNameTableBase {
public:
    CNameTableBase() {
        auto inserted = m_nameToId.insert(TString(), -1);
        m_idToName.insert(static_cast<uint32_t>(-1), TString());
        m_index.emplace(viewOf(inserted.first.getNode()->getKey()), -1);
    }
    CNameTableBase(const CNameTableBase&) = delete;
    CNameTableBase& operator=(const CNameTableBase&) = delete;

    // The text's id, interning it when new.
    int32_t findOrAdd(const TString& text) {
        const auto known = m_index.find(viewOf(text));
        if (known != m_index.end()) {
            return known->second;
        }
        auto inserted = m_nameToId.insert(text, m_lastId + 1);
        if (!inserted.second) {
            return inserted.first.getNode()->getValue();
        }
        ++m_lastId;
        m_idToName.insert(static_cast<uint32_t>(m_lastId), text);
        // The view is of the map's own key, which stays where it is for the table's life.
        m_index.emplace(viewOf(inserted.first.getNode()->getKey()), m_lastId);
        return m_lastId;
    }

    // The interned text of id; the process-wide empty string when id was never handed out.
    const TString& getString(int32_t id) {
        auto found = m_idToName.find(static_cast<uint32_t>(id));
        if (found == m_idToName.end()) {
            return emptyString();
        }
        return found.getNode()->getValue();
    }

    // Texts interned so far, the empty one included.
    uint32_t size() const { return m_nameToId.size(); }

private:
    using TChar =
        std::remove_const_t<std::remove_pointer_t<decltype(std::declval<const TString&>().c_str())>>;
    using TView = std::basic_string_view<TChar>;

    static const TString& emptyString();
    static TView viewOf(const TString& text) { return TView(text.c_str(), text.length()); }

    CMap<TString, int32_t> m_nameToId;
    // Keyed by the id as an unsigned value, so -1 sorts last.
    CMap<uint32_t, TString> m_idToName;
    int32_t m_lastId = 0;
    // Finds a known text without walking the tree's string comparisons: views of the keys of
    // m_nameToId, hashed. It holds exactly the pairs of the maps.
    std::unordered_map<TView, int32_t> m_index;
};

template <> inline const CString& CNameTableBase<CString>::emptyString() {
    return getEmptyString();
}
template <> inline const CStringW& CNameTableBase<CStringW>::emptyString() {
    return getEmptyStringW();
}

// The table of narrow names: node, state, sound-cue and property names.
class CNameTable : public CNameTableBase<CString> {
public:
    // The process-wide table, built on first use and destroyed at process exit.
    static CNameTable& getInstance();
};

// The wide twin for content names (paths); its ids are independent of the narrow table's.
class CNameTableW : public CNameTableBase<CStringW> {
public:
    // The process-wide table, built on first use and destroyed at process exit.
    static CNameTableW& getInstance();
};

// An interned narrow name: equal names have equal ids. Ids are valid within one run only.
class CName {
public:
    // The empty name, id -1.
    CName() = default;
    // The name of text, interned in the process-wide table when new.
    CName(const CString& text) : m_id(CNameTable::getInstance().findOrAdd(text)) {}
    CName(const char* text) : CName(CString(text)) {}

    bool operator==(const CName& other) const { return m_id == other.m_id; }
    bool operator!=(const CName& other) const { return m_id != other.m_id; }

    int32_t getId() const { return m_id; }
    bool empty() const { return m_id == -1; }
    // The interned text; the empty string for an id the table never handed out.
    const CString& getString() const { return CNameTable::getInstance().getString(m_id); }

    // A name by its id as handed out in this run (no interning).
    static CName fromId(int32_t id) {
        CName name;
        name.m_id = id;
        return name;
    }

private:
    int32_t m_id = -1;
};

// The names of a ";"-separated list, each entry trimmed; with skipEmpty, empty entries are left
// out. The empty text is one empty entry.
CArray<CName> splitNames(const CString& text, bool skipEmpty);

// The names' texts widened and joined by ";"; an empty array gives the empty text.
CStringW joinNames(const CArray<CName>& names);

} // namespace core
} // namespace tov
