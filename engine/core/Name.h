#pragma once

#include "engine/core/Array.h"
#include "engine/core/Map.h"
#include "engine/core/Strings.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace tov {
namespace core {

// Interns texts of one width: each text gets an id that stays for the whole run, 1, 2, 3 ...
// in order of first use; the empty text is always -1. Ids are never removed or reused.
template <class TString> class CNameTableBase {
public:
    CNameTableBase() : m_slots(kFirstSlots) {
        m_nameToId.insert(TString(), -1);
        m_idToName.insert(static_cast<uint32_t>(-1), TString());
        addToIndex(TString(), -1, hashText(nullptr, 0));
    }
    CNameTableBase(const CNameTableBase&) = delete;
    CNameTableBase& operator=(const CNameTableBase&) = delete;

    // The text's id, interning it when new.
    int32_t findOrAdd(const TString& text) {
        const uint32_t length = text.length();
        const uint64_t hash = hashText(text.c_str(), length);
        for (uint32_t i = uint32_t(hash) & (uint32_t(m_slots.size()) - 1);;
             i = (i + 1) & (uint32_t(m_slots.size()) - 1)) {
            const SSlot& slot = m_slots[i];
            if (slot.id == kFree) {
                break;
            }
            // The empty text has no characters to compare (and m_texts may have none yet).
            if (slot.hash == uint32_t(hash >> 32) && slot.length == length &&
                (length == 0 || std::memcmp(m_texts.data() + slot.offset, text.c_str(),
                                            size_t(length) * sizeof(TChar)) == 0)) {
                return slot.id;
            }
        }
        auto inserted = m_nameToId.insert(text, m_lastId + 1);
        if (!inserted.second) {
            return inserted.first.getNode()->getValue();
        }
        ++m_lastId;
        m_idToName.insert(static_cast<uint32_t>(m_lastId), text);
        addToIndex(text, m_lastId, hash);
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

    // A slot of the index: the hash's high half, the id (0, never handed out, marks a free slot),
    // and where the text's characters are in m_texts.
    struct SSlot {
        uint32_t hash = 0;
        int32_t id = kFree;
        uint32_t offset = 0;
        uint32_t length = 0;
    };
    static constexpr int32_t kFree = 0;
    static constexpr size_t kFirstSlots = 64;

    static const TString& emptyString();

    // A hash of the text's bytes, eight at a time.
    static uint64_t hashText(const TChar* text, uint32_t length) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
        size_t left = size_t(length) * sizeof(TChar);
        uint64_t hash = 0x9E3779B97F4A7C15ull ^ left;
        auto mix = [&hash](uint64_t word) {
            hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        };
        for (; left >= 8; left -= 8, bytes += 8) {
            uint64_t word;
            std::memcpy(&word, bytes, 8);
            mix(word);
        }
        if (left > 0) {
            uint64_t word = 0;
            std::memcpy(&word, bytes, left);
            mix(word);
        }
        hash *= 0xC4CEB9FE1A85EC53ull;
        return hash ^ (hash >> 29);
    }

    // Enters text with id, growing the index to keep it at most three quarters full.
    void addToIndex(const TString& text, int32_t id, uint64_t hash) {
        if (4 * (m_indexed + 1) > 3 * m_slots.size()) {
            std::vector<SSlot> old(m_slots.size() * 2);
            old.swap(m_slots);
            for (const SSlot& slot : old) {
                if (slot.id != kFree) {
                    place(slot, hashText(m_texts.data() + slot.offset, slot.length));
                }
            }
        }
        SSlot slot;
        slot.id = id;
        slot.offset = uint32_t(m_texts.size());
        slot.length = text.length();
        m_texts.insert(m_texts.end(), text.c_str(), text.c_str() + text.length());
        place(slot, hash);
        ++m_indexed;
    }

    void place(SSlot slot, uint64_t hash) {
        slot.hash = uint32_t(hash >> 32);
        const uint32_t mask = uint32_t(m_slots.size()) - 1;
        uint32_t i = uint32_t(hash) & mask;
        while (m_slots[i].id != kFree) {
            i = (i + 1) & mask;
        }
        m_slots[i] = slot;
    }

    CMap<TString, int32_t> m_nameToId;
    // Keyed by the id as an unsigned value, so -1 sorts last.
    CMap<uint32_t, TString> m_idToName;
    int32_t m_lastId = 0;
    // Finds a known text without walking the tree's string comparisons: open addressing by the
    // texts' hash over a power of two of slots, with the texts' characters one after another in
    // m_texts, so a look-up touches little memory. It holds exactly the pairs of the maps.
    std::vector<SSlot> m_slots;
    std::vector<TChar> m_texts;
    size_t m_indexed = 0;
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

// The name of text, a string literal, interned the first time this place in the code runs and
// kept for the run: per-frame paths name their parts and states without interning on every call,
// and each name still enters the table when it did before.
#define TOV_NAME(text)                                                                                       \
    ([]() -> const ::tov::core::CName& {                                                                     \
        static const ::tov::core::CName s_name(text);                                                        \
        return s_name;                                                                                       \
    }())

// The names of a ";"-separated list, each entry trimmed; with skipEmpty, empty entries are left
// out. The empty text is one empty entry.
CArray<CName> splitNames(const CString& text, bool skipEmpty);

// The names' texts widened and joined by ";"; an empty array gives the empty text.
CStringW joinNames(const CArray<CName>& names);

} // namespace core
} // namespace tov
