/*
 * Holds the narrow and wide strings of the engine in one template, CStringBase, which owns a
 * zero-terminated buffer. m_used counts the characters in use with the terminator, so an empty
 * string has 1, and m_allocated is the capacity in characters. New text from a pointer replaces
 * the old in assignChars and is added in appendChars; numbers are first written to a stack buffer
 * and then appended. Text of the other character width passes through convertChar, one character
 * at a time. Appending and reserve grow through resizeStorage, which keeps the text, while
 * assignments swap in a new buffer only when the old one is too small.
 */
#include "engine/core/Strings.h"

#include "engine/core/Numbers.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace tov {
namespace core {

namespace {

// The first and the last N of bytes bytes (N <= bytes <= 2 N), both loaded before either is
// stored, so the ranges may overlap.
template <size_t N> void moveEnds(unsigned char* out, const unsigned char* in, size_t bytes) {
    unsigned char head[N];
    unsigned char tail[N];
    std::memcpy(head, in, N);
    // For sizes between N and 2 N the tail overlaps the head and no middle byte is missed: with N
    // = 4 and 5 bytes, the head is bytes 0 to 3 and the tail bytes 1 to 4.
    std::memcpy(tail, in + bytes - N, N);
    std::memcpy(out, head, N);
    std::memcpy(out + bytes - N, tail, N);
}

// memmove, with the short copies of names and attribute values done in place.
void moveBytes(void* to, const void* from, size_t bytes) {
    unsigned char* out = static_cast<unsigned char*>(to);
    const unsigned char* in = static_cast<const unsigned char*>(from);
    // Each branch below takes sizes from N up to just under 2 N, as moveEnds requires; 32 bytes
    // still fit two blocks of 16. Zero bytes match no branch and nothing is touched.
    if (bytes > 32) {
        std::memmove(out, in, bytes);
    } else if (bytes >= 16) {
        moveEnds<16>(out, in, bytes);
    } else if (bytes >= 8) {
        moveEnds<8>(out, in, bytes);
    } else if (bytes >= 4) {
        moveEnds<4>(out, in, bytes);
    } else if (bytes >= 2) {
        moveEnds<2>(out, in, bytes);
    } else if (bytes == 1) {
        *out = *in;
    }
}

// Room for the decimal text of any 32-bit value with its sign.
constexpr uint32_t kDecimalBufferSize = 16;
// The float text is formatted into at most this many characters.
constexpr uint32_t kFloatBufferSize = 256;

// The length without the terminator. The text must not be null; callers test for that first.
template <class T> uint32_t countChars(const T* text) {
    uint32_t count = 0;
    while (text[count] != 0) {
        ++count;
    }
    return count;
}

// No code page in either direction: bytes widen by sign extension, wide characters keep
// their low byte.
template <class T, class U> T convertChar(U ch) {
    // The byte 0xE9 widens to 0xFFE9, and the wide character 0x0141 narrows to 0x41, 'A'.
    // Narrowing therefore loses information, while a byte that is widened and narrowed again comes
    // back unchanged.
    if constexpr (std::is_same_v<T, U>) {
        return ch;
    } else if constexpr (std::is_same_v<T, char16_t>) {
        return static_cast<char16_t>(static_cast<signed char>(ch));
    } else {
        return static_cast<char>(static_cast<unsigned char>(ch & 0xFF));
    }
}

// The value a character orders and compares by: narrow characters are signed.
int32_t characterCode(char ch) {
    // The explicit signed cast gives the same order on platforms where plain char is unsigned: the
    // byte 0xE9 is -23 and sorts before 'A'.
    return static_cast<signed char>(ch);
}
int32_t characterCode(char16_t ch) {
    return ch;
}

// Changes only A to Z; accented letters and other characters outside ASCII stay as they are, so
// makeLower and equalsIgnoreCase treat them as case-sensitive.
template <class T> T lowerAscii(T ch) {
    return (ch >= T('A') && ch <= T('Z')) ? T(ch + 32) : ch;
}

template <class T> bool isInList(T ch, const T* list, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (list[i] == ch) {
            return true;
        }
    }
    return false;
}

// Writes the digits from the least significant end backwards from end; returns the first
// character written.
template <class T> T* writeDecimal(T* end, uint32_t magnitude, bool negative) {
    T* first = end;
    // The loop body runs once even for 0, which gives the text "0" instead of nothing.
    do {
        *--first = static_cast<T>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) {
        *--first = T('-');
    }
    return first;
}

// The magnitude in unsigned arithmetic, so the most negative value needs no signed overflow.
uint32_t magnitudeOf(int32_t value) {
    // For -2147483648 the cast gives 0x80000000, and 0 minus that wraps to the same bits, which
    // read as the unsigned magnitude 2147483648.
    return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

// "%0f" text of the value with its trailing zeros, and then a bare '.', dropped; returns the
// number of characters kept.
uint32_t formatFloat(char (&out)[kFloatBufferSize], double value) {
    int written = std::snprintf(out, kFloatBufferSize, "%0f", value);
    if (written < 0) {
        written = 0;
    }
    // snprintf returns the length the full text would need, which can exceed the buffer, so the
    // count is limited to the 255 characters stored before the terminator.
    uint32_t count = static_cast<uint32_t>(written) < kFloatBufferSize - 1 ? static_cast<uint32_t>(written)
                                                                           : kFloatBufferSize - 1;
    // The format writes six decimals: 1.5 gives "1.500000" and keeps "1.5"; 100 gives
    // "100.000000", where the zeros stop at the point, the point goes next, and "100" is left. The
    // buffer is not terminated again, so callers must use the returned count.
    while (count > 0 && out[count - 1] == '0') {
        --count;
    }
    if (count > 0 && out[count - 1] == '.') {
        --count;
    }
    return count;
}

} // namespace

namespace detail {

// Even an empty string owns a one-character buffer with its terminator, so readers and appendChars
// need no test for a missing buffer.
template <class Derived, class T> CStringBase<Derived, T>::CStringBase() {
    m_buffer = m_allocator.allocate(1);
    m_buffer[0] = 0;
    m_allocated = 1;
    m_used = 1;
}

// Leaves the allocation to operator=, which allocates when m_allocated is below other.m_used; that
// is at least 1 for the terminator.
template <class Derived, class T> CStringBase<Derived, T>::CStringBase(const CStringBase& other) {
    *this = other;
}

template <class Derived, class T> CStringBase<Derived, T>::CStringBase(const T* text) {
    assignChars(text, -1);
}

template <class Derived, class T> CStringBase<Derived, T>::CStringBase(const OtherChar* text) {
    assignChars(text, -1);
}

// Delegates to the default constructor because appendChars writes over an existing terminator at
// m_used - 1, which must be there before the digits are added.
template <class Derived, class T> CStringBase<Derived, T>::CStringBase(int32_t value) : CStringBase() {
    appendDecimal(magnitudeOf(value), value < 0);
}

template <class Derived, class T> CStringBase<Derived, T>::CStringBase(uint32_t value) : CStringBase() {
    appendDecimal(value, false);
}

template <class Derived, class T> CStringBase<Derived, T>::CStringBase(double value) : CStringBase() {
    appendFloat(value);
}

template <class Derived, class T> CStringBase<Derived, T>::~CStringBase() {
    m_allocator.deallocate(m_buffer);
}

template <class Derived, class T>
CStringBase<Derived, T>& CStringBase<Derived, T>::operator=(const CStringBase& other) {
    if (&other == this) {
        return *this;
    }
    if (m_allocated < other.m_used) {
        // Released first: the other is a different object, so nothing is read from it.
        m_allocator.deallocate(m_buffer);
        m_buffer = m_allocator.allocate(other.m_used);
        m_allocated = other.m_used;
    }
    m_used = other.m_used;
    // Copies by count, terminator included, so zeros inside the text are kept. A larger buffer
    // than needed is kept for later growth.
    for (uint32_t i = 0; i < m_used; ++i) {
        m_buffer[i] = other.m_buffer[i];
    }
    return *this;
}

template <class Derived, class T> Derived& CStringBase<Derived, T>::operator=(const T* text) {
    assignChars(text, -1);
    return static_cast<Derived&>(*this);
}

template <class Derived, class T> Derived& CStringBase<Derived, T>::operator=(const OtherChar* text) {
    assignChars(text, -1);
    return static_cast<Derived&>(*this);
}

template <class Derived, class T> void CStringBase<Derived, T>::assign(const T* text, int32_t length) {
    assignChars(text, length);
}

template <class Derived, class T>
void CStringBase<Derived, T>::assign(const OtherChar* text, int32_t length) {
    assignChars(text, length);
}

// Replaces the text with length characters, or with everything up to the terminator when length is
// negative. A length of 0 or more is taken as given: the source must have that many characters,
// and zeros among them are copied too.
template <class Derived, class T>
template <class U>
void CStringBase<Derived, T>::assignChars(const U* text, int32_t length) {
    if (!text) {
        // A null text makes the string empty. An existing buffer is reused; one is allocated only
        // if the string has none yet, which matters for the constructors that call this without
        // the default constructor.
        if (!m_buffer) {
            m_buffer = m_allocator.allocate(1);
            m_allocated = 1;
        }
        m_used = 1;
        m_buffer[0] = 0;
        return;
    }
    // Assigning the whole string to itself changes nothing. With an explicit length the work goes
    // on, because that may cut the string to a prefix of itself.
    if (static_cast<const void*>(text) == static_cast<const void*>(m_buffer) && length < 0) {
        return;
    }
    const uint32_t count = length < 0 ? countChars(text) : static_cast<uint32_t>(length);
    const uint32_t used = count + 1;
    T* replaced = nullptr;
    if (m_allocated < used) {
        replaced = m_buffer;
        m_buffer = m_allocator.allocate(used);
        m_allocated = used;
    }
    // The old buffer is freed only afterwards: the text may be a tail of this one.
    if constexpr (std::is_same_v<U, T>) {
        // The source may lie in this same buffer, as when trim shifts text to the front, so the
        // copy must tolerate overlapping ranges.
        moveBytes(m_buffer, text, count * sizeof(T));
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            m_buffer[i] = convertChar<T>(text[i]);
        }
    }
    // Written after the copy: when the source is a tail of this buffer, an earlier terminator
    // could overwrite characters not yet read.
    m_buffer[count] = 0;
    m_used = used;
    if (replaced) {
        m_allocator.deallocate(replaced);
    }
}

template <class Derived, class T> int32_t CStringBase<Derived, T>::toInt() const {
    return parseInt(m_buffer);
}

template <class Derived, class T> Derived& CStringBase<Derived, T>::append(const Derived& other) {
    appendChars(other.m_buffer, other.length());
    return static_cast<Derived&>(*this);
}

// A null text adds nothing. The length is measured before appendChars overwrites the terminator,
// so a string can be appended to itself without running on into its own copy.
template <class Derived, class T> Derived& CStringBase<Derived, T>::append(const T* text) {
    if (text) {
        appendChars(text, countChars(text));
    }
    return static_cast<Derived&>(*this);
}

template <class Derived, class T> void CStringBase<Derived, T>::appendChars(const T* text, uint32_t count) {
    // m_used already includes the terminator, so m_used + count is the exact size needed. Growth
    // here leaves no spare room; call reserve first when many pieces will be added.
    if (m_allocated < m_used + count) {
        // The text may be (part of) this string, whose buffer the move frees: follow it.
        const uintptr_t address = reinterpret_cast<uintptr_t>(text);
        const uintptr_t start = reinterpret_cast<uintptr_t>(m_buffer);
        const bool inside = address >= start && address < start + m_allocated * sizeof(T);
        const uint32_t offset = inside ? static_cast<uint32_t>(text - m_buffer) : 0;
        resizeStorage(m_used + count);
        if (inside) {
            text = m_buffer + offset;
        }
    }
    // The new text starts on the old terminator. Appending "cd" to "ab" writes at indexes 2 and 3,
    // puts the terminator at 4 and raises m_used from 3 to 5.
    T* tail = m_buffer + m_used - 1;
    for (uint32_t i = 0; i < count; ++i) {
        tail[i] = text[i];
    }
    tail[count] = 0;
    m_used += count;
}

template <class Derived, class T>
void CStringBase<Derived, T>::appendDecimal(uint32_t magnitude, bool negative) {
    // The digits are never terminated; the count passed to appendChars marks their end. The
    // longest text, "-2147483648", takes 11 of the 16 places.
    T digits[kDecimalBufferSize];
    T* end = digits + kDecimalBufferSize;
    const T* first = writeDecimal(end, magnitude, negative);
    appendChars(first, static_cast<uint32_t>(end - first));
}

template <class Derived, class T> void CStringBase<Derived, T>::appendFloat(double value) {
    char narrow[kFloatBufferSize];
    const uint32_t count = formatFloat(narrow, value);
    T text[kFloatBufferSize];
    for (uint32_t i = 0; i < count; ++i) {
        text[i] = convertChar<T>(narrow[i]);
    }
    appendChars(text, count);
}

template <class Derived, class T> Derived& CStringBase<Derived, T>::operator+=(float value) {
    appendFloat(value);
    return static_cast<Derived&>(*this);
}

template <class Derived, class T> Derived& CStringBase<Derived, T>::appendUInt(uint32_t value) {
    appendDecimal(value, false);
    return static_cast<Derived&>(*this);
}

template <class Derived, class T> Derived& CStringBase<Derived, T>::appendInt(int32_t value) {
    appendDecimal(magnitudeOf(value), value < 0);
    return static_cast<Derived&>(*this);
}

template <class Derived, class T> Derived& CStringBase<Derived, T>::appendChar(T ch) {
    if (m_allocated < m_used + 1) {
        // Grows to about twice the size, so a run of single characters does not reallocate each
        // time: an empty string with one place goes to 3, and the next growth, at m_used 3, goes
        // to 7.
        resizeStorage(2 * m_used + 1);
    }
    m_buffer[m_used - 1] = ch;
    m_buffer[m_used] = 0;
    ++m_used;
    return static_cast<Derived&>(*this);
}

// The lengths are compared first, which makes the block comparison valid for both buffers. It does
// not stop at a zero, so characters after an embedded zero count as well.
template <class Derived, class T> bool CStringBase<Derived, T>::operator==(const Derived& other) const {
    // Whole-block comparison: names and paths are tested for equality in every tree search.
    return m_used == other.m_used && std::char_traits<T>::compare(m_buffer, other.m_buffer, m_used) == 0;
}

template <class Derived, class T> bool CStringBase<Derived, T>::operator==(const T* text) const {
    if (!text) {
        return false;
    }
    // Stops at the text's end, so a shorter text is never read past its terminator.
    const uint32_t count = length();
    for (uint32_t i = 0; i < count; ++i) {
        if (text[i] == 0 || text[i] != m_buffer[i]) {
            return false;
        }
    }
    // The loop has matched all of this string, so the texts are equal only if the other ends here
    // too: "ab" against "abc" finds 'c' and is unequal.
    return text[count] == 0;
}

template <class Derived, class T> bool CStringBase<Derived, T>::lessThan(const Derived& other) const {
    const uint32_t common = length() < other.length() ? length() : other.length();
    for (uint32_t i = 0; i < common; ++i) {
        const int32_t mine = characterCode(m_buffer[i]);
        const int32_t theirs = characterCode(other.m_buffer[i]);
        if (mine != theirs) {
            return mine < theirs;
        }
    }
    // When one string is the start of the other, the shorter comes first: "ab" is less than "abc",
    // and equal strings are not less.
    return m_used < other.m_used;
}

template <class Derived, class T> bool CStringBase<Derived, T>::equalsIgnoreCase(const Derived& other) const {
    const uint32_t common = length() < other.length() ? length() : other.length();
    for (uint32_t i = 0; i < common; ++i) {
        if (lowerAscii(m_buffer[i]) != lowerAscii(other.m_buffer[i])) {
            return false;
        }
    }
    return m_used == other.m_used;
}

template <class Derived, class T> int32_t CStringBase<Derived, T>::find(const char* text) const {
    if (!text) {
        return -1;
    }
    const uint32_t count = countChars(text);
    // An empty search text is reported as not found, not as a match at 0. The length test also
    // keeps the search from starting when the text cannot fit.
    if (count == 0 || count > length()) {
        return -1;
    }
    for (uint32_t start = 0; start + count <= length(); ++start) {
        uint32_t matched = 0;
        while (matched < count && characterCode(m_buffer[start + matched]) == characterCode(text[matched])) {
            ++matched;
        }
        if (matched == count) {
            return static_cast<int32_t>(start);
        }
    }
    return -1;
}

template <class Derived, class T> int32_t CStringBase<Derived, T>::findChar(T ch, uint32_t from) const {
    // The search includes the terminator, so looking for the character 0 gives length() when there
    // is no earlier zero. A start past the end gives -1.
    for (uint32_t i = from; i < m_used; ++i) {
        if (m_buffer[i] == ch) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

template <class Derived, class T> int32_t CStringBase<Derived, T>::findLast(T ch, int32_t from) const {
    const uint32_t end = length();
    // A negative or too large start means the end, which is the terminator's index. The character
    // at from itself is tested, and the search then goes down to index 0.
    uint32_t i = (from < 0 || static_cast<uint32_t>(from) > end) ? end : static_cast<uint32_t>(from);
    for (;;) {
        if (m_buffer[i] == ch) {
            return static_cast<int32_t>(i);
        }
        // Tested before the decrement, because i is unsigned and would wrap around below 0.
        if (i == 0) {
            return -1;
        }
        --i;
    }
}

template <class Derived, class T>
int32_t CStringBase<Derived, T>::findFirstCharNotInList(const T* list, uint32_t count) const {
    for (uint32_t i = 0; i < length(); ++i) {
        if (!isInList(m_buffer[i], list, count)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

template <class Derived, class T>
int32_t CStringBase<Derived, T>::findLastCharNotInList(const T* list, uint32_t count) const {
    // i stays one above the index under test, so the unsigned counter can end at 0 without
    // wrapping. An empty string, or one made only of listed characters, gives -1.
    for (uint32_t i = length(); i > 0; --i) {
        if (!isInList(m_buffer[i - 1], list, count)) {
            return static_cast<int32_t>(i - 1);
        }
    }
    return -1;
}

template <class Derived, class T>
Derived CStringBase<Derived, T>::chunk(uint32_t index, int32_t count) const {
    Derived result;
    if (count <= 0 || index >= length()) {
        return result;
    }
    uint32_t taken = static_cast<uint32_t>(count);
    // Compares with what is left after index rather than adding index and count, which could
    // overflow. For "abcdef", index 4 and count 10 leave 2 characters, "ef".
    if (taken > length() - index) {
        taken = length() - index;
    }
    result.assignChars(m_buffer + index, static_cast<int32_t>(taken));
    return result;
}

template <class Derived, class T> void CStringBase<Derived, T>::removeChars(uint32_t index, uint32_t count) {
    const uint32_t end = length();
    if (index > end) {
        return;
    }
    // Limits the count to the characters before the terminator, which must survive. Removing 2 at
    // index 1 from "abcdef" moves "def" and the terminator down by 2, giving "adef" and m_used 5.
    if (count > end - index) {
        count = end - index;
    }
    // Moves the tail down, terminator included.
    for (uint32_t i = index + count; i < m_used; ++i) {
        m_buffer[i - count] = m_buffer[i];
    }
    m_used -= count;
}

template <class Derived, class T> void CStringBase<Derived, T>::trim() {
    static const T blanks[] = {T(' '), T('\t'), T('\n'), T('\r')};
    const int32_t first = findFirstCharNotInList(blanks, 4);
    if (first < 0) {
        assignChars(static_cast<const T*>(nullptr), -1);
        return;
    }
    const int32_t last = findLastCharNotInList(blanks, 4);
    // Both indexes are inclusive, hence the + 1: "  ab " has first 2 and last 3, so 2 characters
    // move to the front. The result always fits the present buffer, so no allocation takes place.
    assignChars(m_buffer + first, last - first + 1);
}

template <class Derived, class T> void CStringBase<Derived, T>::makeLower() {
    for (uint32_t i = 0; i < m_used; ++i) {
        m_buffer[i] = lowerAscii(m_buffer[i]);
    }
}

// count is in characters and includes the terminator: text of n characters needs n + 1. Never
// shrinks the buffer.
template <class Derived, class T> void CStringBase<Derived, T>::reserve(uint32_t count) {
    if (m_allocated < count) {
        resizeStorage(count);
    }
}

template <class Derived, class T> void CStringBase<Derived, T>::resizeStorage(uint32_t count) {
    // A buffer always has room for the terminator.
    if (count == 0) {
        count = 1;
    }
    T* fresh = m_allocator.allocate(count);
    // A count below m_used cuts the text: "abcd" has m_used 5, and a count of 3 copies "abc", then
    // the last place becomes the terminator, which leaves "ab".
    const uint32_t kept = m_used < count ? m_used : count;
    for (uint32_t i = 0; i < kept; ++i) {
        fresh[i] = m_buffer[i];
    }
    if (kept < m_used) {
        // The cut text keeps a terminator, so c_str never runs off the buffer.
        fresh[count - 1] = 0;
        m_used = count;
    }
    // Freed only after the copy has read from it. Pointers into the old buffer, including earlier
    // c_str results, are invalid from here on.
    m_allocator.deallocate(m_buffer);
    m_buffer = fresh;
    m_allocated = count;
}

// The template bodies are visible only in this source file, so these two instantiations supply the
// code other sources link to; another character type would need its own line here.
template class CStringBase<CString, char>;
template class CStringBase<CStringW, char16_t>;

} // namespace detail

// Keeps only the low byte of each wide character. The length is passed along, so the text is not
// measured again and embedded zeros do not end it.
CString::CString(const CStringW& other) {
    assign(other.c_str(), static_cast<int32_t>(other.length()));
}

CString& CString::operator=(const CStringW& other) {
    assign(other.c_str(), static_cast<int32_t>(other.length()));
    return *this;
}

CStringW::CStringW(const CString& other) {
    assign(other.c_str(), static_cast<int32_t>(other.length()));
}

CStringW& CStringW::operator=(const CString& other) {
    assign(other.c_str(), static_cast<int32_t>(other.length()));
    return *this;
}

// A null text equals no string, not even an empty one, and so the != form below is true for null.
bool operator==(const char16_t* text, const CStringW& string) {
    return string == text;
}

bool operator!=(const char16_t* text, const CStringW& string) {
    return !(string == text);
}

CString operator+(const CString& left, const CString& right) {
    CString result(left);
    result.append(right);
    return result;
}

CString operator+(const CString& left, const char* right) {
    CString result(left);
    result.append(right);
    return result;
}

CString operator+(const char* left, const CString& right) {
    CString result(left);
    result.append(right);
    return result;
}

// The wide text is narrowed before it is joined, so the result stays a CString; a null right side
// becomes an empty string and the result equals left.
CString operator+(const CString& left, const char16_t* right) {
    return left + CString(right);
}

CStringW operator+(const CStringW& left, const CStringW& right) {
    CStringW result(left);
    result.append(right);
    return result;
}

CStringW operator+(const CStringW& left, const char* right) {
    return left + CStringW(right);
}

CStringW operator+(const char* left, const CStringW& right) {
    return CStringW(left) + right;
}

// Built on the first call, so it can be used while other static objects are still being
// constructed. Callers share this one object and must not keep the reference past static
// destruction at exit.
const CString& getEmptyString() {
    static const CString empty;
    return empty;
}

const CStringW& getEmptyStringW() {
    static const CStringW empty;
    return empty;
}

} // namespace core
} // namespace tov
