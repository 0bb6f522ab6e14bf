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
    using TChar =
        std::remove_const_t<std::remove_pointer_t<decltype(std::declval<const TString&>().c_str())>>;

public:
    CNameTableBase() : m_slots(kFirstSlots) {
        m_idToName.insert(static_cast<uint32_t>(-1), TString());
        const SKey key = keyOf(nullptr, 0);
        addToIndex(key, nullptr, -1);
    }
    CNameTableBase(const CNameTableBase&) = delete;
    CNameTableBase& operator=(const CNameTableBase&) = delete;

    // The text's id, interning it when new.
    int32_t findOrAdd(const TString& text) {
        const uint32_t length = text.length();
        const SKey key = keyOf(reinterpret_cast<const uint8_t*>(text.c_str()), length);
        const int32_t id = find(key, reinterpret_cast<const uint8_t*>(text.c_str()));
        return id != kFree ? id : add(text, key);
    }
    // The same for length characters at text (no terminator needed); a text not yet interned is
    // copied into a string only then.
    int32_t findOrAdd(const TChar* text, uint32_t length) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
        const SKey key = keyOf(bytes, length);
        const int32_t id = find(key, bytes);
        if (id != kFree) {
            return id;
        }
        TString copy;
        copy.assign(text, static_cast<int32_t>(length));
        return add(copy, key);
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
    uint32_t size() const { return uint32_t(m_indexed); }

private:
    // What a look-up compares: the text's length in bytes, its first sixteen bytes as two words
    // (for up to sixteen bytes, words that tell every text of that length apart) and its hash.
    struct SKey {
        uint64_t head;
        uint64_t tail;
        uint32_t bytes;
        uint32_t hash;
    };

    // A slot of the index: the key of a text, its id (0, never handed out, marks a free slot) and,
    // for a text of more than sixteen bytes, where its bytes after the sixteenth are in m_tails.
    // A look-up of a short text thus touches one slot and nothing else.
    struct SSlot {
        uint64_t head = 0;
        uint64_t tail = 0;
        uint32_t bytes = 0;
        uint32_t hash = 0;
        int32_t id = kFree;
        uint32_t tailOffset = 0;
    };
    static constexpr int32_t kFree = 0;
    static constexpr size_t kFirstSlots = 64;
    static constexpr uint32_t kShortBytes = 16;

    static const TString& emptyString();

    static uint64_t load64(const uint8_t* at) {
        uint64_t word;
        std::memcpy(&word, at, 8);
        return word;
    }
    static uint64_t load32(const uint8_t* at) {
        uint32_t word;
        std::memcpy(&word, at, 4);
        return word;
    }

    // The product's two halves folded together: every input bit reaches every output bit.
    static uint64_t fold(uint64_t a, uint64_t b) {
#ifdef __SIZEOF_INT128__
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
#else
        const uint64_t product = a * b;
        return product ^ (product >> 32) ^ ((a >> 32) * (b | 1));
#endif
    }

    static SKey keyOf(const uint8_t* text, uint32_t length) {
        constexpr uint64_t kSeed = 0xA0761D6478BD642Full;
        constexpr uint64_t kOdd = 0xE7037ED1A0B428DBull;
        SKey key;
        const uint32_t n = length * uint32_t(sizeof(TChar));
        key.bytes = n;
        uint64_t state = kSeed ^ n;
        if (n <= kShortBytes) {
            // Overlapping loads cover every byte once the length is known.
            if (n >= 8) {
                key.head = load64(text);
                key.tail = load64(text + n - 8);
            } else if (n >= 4) {
                key.head = load32(text);
                key.tail = load32(text + n - 4);
            } else if (n > 0) {
                key.head = (uint64_t(text[0]) << 16) | (uint64_t(text[n >> 1]) << 8) | text[n - 1];
                key.tail = 0;
            } else {
                key.head = 0;
                key.tail = 0;
            }
        } else {
            key.head = load64(text);
            key.tail = load64(text + 8);
            const uint8_t* at = text;
            uint32_t left = n;
            for (; left > 16; left -= 16, at += 16) {
                state = fold(load64(at) ^ kOdd, load64(at + 8) ^ state);
            }
            // The last sixteen bytes, overlapping the previous step when they are fewer.
            at = text + n - 16;
            state = fold(load64(at) ^ kOdd, load64(at + 8) ^ state) ^ n;
        }
        const uint64_t mixed = fold(key.head ^ kOdd, key.tail ^ state);
        key.hash = uint32_t(mixed ^ (mixed >> 32));
        return key;
    }

    // The id of the text the key was made of, or kFree when it is not in the index.
    int32_t find(const SKey& key, const uint8_t* text) const {
        const uint32_t mask = uint32_t(m_slots.size()) - 1;
        for (uint32_t i = key.hash & mask;; i = (i + 1) & mask) {
            const SSlot& slot = m_slots[i];
            if (slot.id == kFree) {
                return kFree;
            }
            if (slot.hash == key.hash && slot.head == key.head && slot.tail == key.tail &&
                slot.bytes == key.bytes &&
                (key.bytes <= kShortBytes || std::memcmp(m_tails.data() + slot.tailOffset, text + kShortBytes,
                                                         key.bytes - kShortBytes) == 0)) {
                return slot.id;
            }
        }
    }

    // Enters a text the index does not hold.
    int32_t add(const TString& text, const SKey& key) {
        ++m_lastId;
        m_idToName.insert(static_cast<uint32_t>(m_lastId), text);
        addToIndex(key, reinterpret_cast<const uint8_t*>(text.c_str()), m_lastId);
        return m_lastId;
    }

    // Enters the key with id, growing the index to keep it at most three quarters full.
    void addToIndex(const SKey& key, const uint8_t* text, int32_t id) {
        if (4 * (m_indexed + 1) > 3 * m_slots.size()) {
            std::vector<SSlot> old(m_slots.size() * 2);
            old.swap(m_slots);
            for (const SSlot& slot : old) {
                if (slot.id != kFree) {
                    place(slot);
                }
            }
        }
        SSlot slot;
        slot.head = key.head;
        slot.tail = key.tail;
        slot.bytes = key.bytes;
        slot.hash = key.hash;
        slot.id = id;
        if (key.bytes > kShortBytes) {
            slot.tailOffset = uint32_t(m_tails.size());
            m_tails.insert(m_tails.end(), text + kShortBytes, text + key.bytes);
        }
        place(slot);
        ++m_indexed;
    }

    void place(const SSlot& slot) {
        const uint32_t mask = uint32_t(m_slots.size()) - 1;
        uint32_t i = slot.hash & mask;
        while (m_slots[i].id != kFree) {
            i = (i + 1) & mask;
        }
        m_slots[i] = slot;
    }

    // Keyed by the id as an unsigned value, so -1 sorts last.
    CMap<uint32_t, TString> m_idToName;
    int32_t m_lastId = 0;
    // Finds a known text's id: open addressing by the texts' hash over a power of two of slots.
    // It holds exactly the pairs of m_idToName.
    std::vector<SSlot> m_slots;
    // The bytes after the sixteenth of every longer text, one after another.
    std::vector<uint8_t> m_tails;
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
    // A null text is the empty name.
    CName(const char* text)
        : m_id(text ? CNameTable::getInstance().findOrAdd(text, static_cast<uint32_t>(std::strlen(text)))
                    : -1) {}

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
