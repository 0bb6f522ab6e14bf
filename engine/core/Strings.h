#pragma once

#include "engine/core/Allocator.h"

#include <cstdint>
#include <type_traits>

namespace tov {
namespace core {

class CString;
class CStringW;

namespace detail {

// Storage and the operations both string widths share. Derived is the string class and T its
// character type (char or char16_t). The buffer always holds the text and a terminating NUL;
// it grows to exactly the size needed and never shrinks by itself. Indexes are 0-based.
template <class Derived, class T> class CStringBase {
public:
    // The character type of the other width, converted to and from in assignment.
    using OtherChar = std::conditional_t<std::is_same_v<T, char>, char16_t, char>;

    // Empty string: a one-character buffer holding NUL.
    CStringBase();
    // Deep copy; the buffer holds exactly the other's text and terminator.
    CStringBase(const CStringBase& other);
    // Copy of a NUL-terminated text; a null text gives the empty string.
    CStringBase(const T* text);
    // Copy of a NUL-terminated text of the other width, converted character by character.
    // Explicit, so a literal picks its own width in overloads taking either string.
    explicit CStringBase(const OtherChar* text);
    // Decimal text of a signed value ("-2147483648" included).
    explicit CStringBase(int32_t value);
    // Decimal text of an unsigned value.
    explicit CStringBase(uint32_t value);
    // Text of a value with six decimals, trailing zeros and a bare '.' dropped (2.0 gives "2").
    explicit CStringBase(double value);
    ~CStringBase();

    // Copies the other string; reuses this buffer when it is large enough.
    CStringBase& operator=(const CStringBase& other);
    // Assigns a NUL-terminated text; null gives the empty string.
    Derived& operator=(const T* text);
    // Assigns a NUL-terminated text of the other width, converted character by character.
    Derived& operator=(const OtherChar* text);

    // Replaces the text with length characters of text (negative: up to its NUL); a null text
    // gives the empty string. The text may lie inside this string's own buffer.
    void assign(const T* text, int32_t length = -1);
    // The same for a text of the other width, converted character by character.
    void assign(const OtherChar* text, int32_t length = -1);

    // The NUL-terminated text; valid until the string next changes.
    const T* c_str() const { return m_buffer; }
    // Characters before the terminator.
    uint32_t length() const { return m_used - 1; }
    // True when the text has no characters.
    bool empty() const { return m_used < 2; }
    // Characters the buffer holds, terminator included.
    uint32_t getAllocated() const { return m_allocated; }
    // Characters in use, terminator included (length + 1).
    uint32_t getUsed() const { return m_used; }
    // The text read by the signed decimal parser (0 without digits, held at +-2147483647).
    int32_t toInt() const;

    // Appends the other string's characters; the other may be this string.
    Derived& append(const Derived& other);
    // Appends a NUL-terminated text; null appends nothing. The text may lie in this buffer.
    Derived& append(const T* text);
    // The same as append.
    Derived& operator+=(const Derived& other) { return append(other); }
    // The same as append; null appends nothing.
    Derived& operator+=(const T* text) { return append(text); }
    // Appends the value's text by the rule of the floating-point constructor.
    Derived& operator+=(float value);
    // Refused: a character or integer would silently become the float's text.
    template <class N, class = std::enable_if_t<std::is_integral_v<N>>> Derived& operator+=(N) = delete;
    // Appends the decimal text of an unsigned value.
    Derived& appendUInt(uint32_t value);

    // True when both hold the same characters.
    bool operator==(const Derived& other) const;
    // False for a null text; else true when the text equals this string's characters.
    bool operator==(const T* text) const;
    // Negations of operator==.
    bool operator!=(const Derived& other) const { return !(*this == other); }
    bool operator!=(const T* text) const { return !(*this == text); }

    // Index of the first occurrence of a narrow text; -1 for a null or empty text or when
    // absent. A wide string compares each narrow byte sign-extended, so bytes 0x80-0xFF never
    // match there.
    int32_t find(const char* text) const;

    // Moves the text into a new buffer of exactly count characters (at least 1); a text that
    // no longer fits is cut and keeps its terminator in the last character.
    void resizeStorage(uint32_t count);

protected:
    // Appends the decimal text of a signed value.
    Derived& appendInt(int32_t value);
    // Appends one character; a full buffer grows to 2 x used + 1 characters.
    Derived& appendChar(T ch);

    // Ordering: the first differing character decides (narrow compared as signed 8-bit, wide
    // as unsigned 16-bit); without one the shorter string is less.
    bool lessThan(const Derived& other) const;
    // Equality after lower-casing the 26 ASCII capitals.
    bool equalsIgnoreCase(const Derived& other) const;

    // First index at or after from holding ch, the terminator's position included (so NUL
    // gives the length); -1 when from is at or beyond used, or when absent.
    int32_t findChar(T ch, uint32_t from = 0) const;
    // Last index at or before from holding ch, searching backwards; a negative from, or one
    // beyond the length, starts at the terminator's position. -1 when absent.
    int32_t findLast(T ch, int32_t from = -1) const;
    // First index whose character is not among the first count characters of list; -1 when
    // every character is in the list.
    int32_t findFirstCharNotInList(const T* list, uint32_t count) const;
    // The same, searching from the last character backwards.
    int32_t findLastCharNotInList(const T* list, uint32_t count) const;

    // New string of count characters from index, cut at the end; empty when count <= 0 or
    // index is not below the length. Its buffer is exactly large enough.
    Derived chunk(uint32_t index, int32_t count) const;
    // Removes count characters from index (cut at the end); an index beyond the length does
    // nothing.
    void removeChars(uint32_t index, uint32_t count);
    // Removes leading and trailing spaces, tabs, line feeds and carriage returns in place.
    void trim();
    // Lower-cases the 26 ASCII capitals in place; other characters stay.
    void makeLower();
    // Grows the buffer to exactly count characters when it holds fewer; otherwise nothing.
    void reserve(uint32_t count);

private:
    template <class U> void assignChars(const U* text, int32_t length);
    void appendChars(const T* text, uint32_t count);
    void appendDecimal(uint32_t magnitude, bool negative);
    void appendFloat(double value);

    T* m_buffer = nullptr;
    uint32_t m_allocated = 0;
    uint32_t m_used = 0;
    CAllocator<T> m_allocator;
};

} // namespace detail

// The engine's 8-bit string: interned names, property names, configuration keys, log lines.
// Characters order as signed values, so bytes 0x80-0xFF sort before ASCII.
class CString : public detail::CStringBase<CString, char> {
    using Base = detail::CStringBase<CString, char>;

public:
    using Base::Base;
    using Base::operator=;
    CString() = default;
    // Copy of a wide string, each character narrowed to its low byte.
    explicit CString(const CStringW& other);
    // Assigns a wide string, each character narrowed to its low byte.
    CString& operator=(const CStringW& other);

    // Appends the decimal text of a signed value.
    using Base::appendInt;
    // Ordering by signed 8-bit characters; a proper prefix is less (the key order of maps).
    bool operator<(const CString& other) const { return lessThan(other); }
    // First index at or after from holding ch (NUL finds the length); -1 when absent.
    using Base::findChar;
    // First index whose character is not among the first count of list; -1 when none.
    using Base::findFirstCharNotInList;
    // Last index whose character is not among the first count of list; -1 when none.
    using Base::findLastCharNotInList;
    // New string of count characters from index, cut at the end; empty when out of range.
    CString substr(uint32_t index, int32_t count) const { return chunk(index, count); }
    // Removes leading and trailing spaces, tabs, line feeds and carriage returns in place.
    using Base::trim;
    // Grows the buffer to exactly count characters when it holds fewer.
    using Base::reserve;
};

// The engine's 16-bit string (char16_t units): texts shown to the player, paths, XML text.
// Characters order as unsigned 16-bit values.
class CStringW : public detail::CStringBase<CStringW, char16_t> {
    using Base = detail::CStringBase<CStringW, char16_t>;

public:
    using Base::Base;
    using Base::operator=;
    CStringW() = default;
    // Copy of a narrow string, each byte sign-extended (0xE9 becomes 0xFFE9).
    explicit CStringW(const CString& other);
    // Assigns a narrow string, each byte sign-extended.
    CStringW& operator=(const CString& other);

    // Appends one character; a full buffer grows to 2 x used + 1 characters.
    using Base::appendChar;
    // Ordering by unsigned 16-bit characters; a proper prefix is less.
    using Base::lessThan;
    // The same ordering, for maps keyed by wide strings.
    bool operator<(const CStringW& other) const { return lessThan(other); }
    // Equality after lower-casing the 26 ASCII capitals.
    using Base::equalsIgnoreCase;
    // Last index at or before from holding ch; negative from searches from the end; -1 when absent.
    using Base::findLast;
    // New string of count characters from index, cut at the end; empty when out of range.
    CStringW slice(uint32_t index, int32_t count) const { return chunk(index, count); }
    // Removes count characters from index (cut at the end); an index beyond the length does nothing.
    using Base::removeChars;
    // Lower-cases the 26 ASCII capitals in place.
    using Base::makeLower;
    // Removes leading and trailing spaces, tabs, line feeds and carriage returns in place.
    using Base::trim;
};

// A wide text compared with a wide string: false for a null text; != is its negation.
bool operator==(const char16_t* text, const CStringW& string);
bool operator!=(const char16_t* text, const CStringW& string);

// Concatenation: a copy of the left operand with the right appended. A null text appends
// nothing; a text of the other width is converted to the result's width first.
CString operator+(const CString& left, const CString& right);
CString operator+(const CString& left, const char* right);
CString operator+(const char* left, const CString& right);
CString operator+(const CString& left, const char16_t* right);
CStringW operator+(const CStringW& left, const CStringW& right);
CStringW operator+(const CStringW& left, const char* right);
CStringW operator+(const char* left, const CStringW& right);

// The process-wide empty narrow string, built on first use; never modified.
const CString& getEmptyString();
// The process-wide empty wide string, built on first use; never modified.
const CStringW& getEmptyStringW();

extern template class detail::CStringBase<CString, char>;
extern template class detail::CStringBase<CStringW, char16_t>;

} // namespace core
} // namespace tov
