#include "engine/io/XmlReader.h"

#include "engine/core/Numbers.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tov {
namespace io {

namespace {

// In an entry the first unit is the replacement and the rest is what follows "&", with the
// semicolon: "<lt;" turns "&lt;" into "<". The table is built on first use and lives as long as
// the process, so an added entity affects other readers as well.
core::CArray<core::CStringW>& entityTable() {
    static core::CArray<core::CStringW> table = [] {
        core::CArray<core::CStringW> entries;
        for (const char16_t* entry :
             {u"&amp;", u"<lt;", u">gt;", u"\"quot;", u"'apos;", u"\r#xD;", u"\n#xA;"}) {
            entries.push_back(core::CStringW(entry));
        }
        return entries;
    }();
    return table;
}

bool isWhitespace(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

// Units a reader's node name and each attribute's name and value hold from the start.
constexpr uint32_t kNameRoom = 32;
constexpr uint32_t kValueRoom = 64;

// Zero units that follow the decoded text's terminator, so that the scans below may load eight
// units from any position up to the terminator.
constexpr size_t kPadding = 8;

// The first unit from p that is one of Units or the terminating zero.
template <char16_t... Units> const char16_t* findUnit(const char16_t* p) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (;; p += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_cmpeq_epi16(block, zero);
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi16(block, _mm_set1_epi16(static_cast<short>(Units))))), ...);
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0) {
            return p + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
        }
    }
#else
    while (*p && ((*p != Units) && ...)) {
        ++p;
    }
    return p;
#endif
}

// The first "&" of the length units at text (a part of the decoded text), or null.
const char16_t* findAmpersand(const char16_t* text, size_t length) {
#if defined(__SSE2__)
    const __m128i ampersand = _mm_set1_epi16(u'&');
    for (size_t i = 0; i < length; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, ampersand)));
        if (length - i < 8) {
            mask &= (1u << (2 * (length - i))) - 1;
        }
        if (mask != 0) {
            return text + i + (__builtin_ctz(mask) >> 1);
        }
    }
    return nullptr;
#else
    return std::char_traits<char16_t>::find(text, length, u'&');
#endif
}

// Replaces the table's entities in one left-to-right pass into target; what it produces is not
// scanned again, and an unknown entity or a lone "&" stays as written. ampersand is the text's
// first "&", or null when it has none. scratch is the caller's reusable buffer, so that a text
// without entities costs no allocation once target has room.
void assignReplacingEntities(core::CStringW& target, const char16_t* text, size_t length,
                             const char16_t* ampersand, std::u16string& scratch) {
    if (!ampersand) {
        target.assign(text, static_cast<int32_t>(length));
        return;
    }
    const core::CArray<core::CStringW>& entities = entityTable();
    std::u16string& out = scratch;
    out.clear();
    size_t copied = 0;
    size_t i = static_cast<size_t>(ampersand - text);
    while (i < length && length - i > 2) {
        if (text[i] != u'&') {
            ++i;
            continue;
        }
        bool replaced = false;
        for (const core::CStringW& entity : entities) {
            const size_t nameLength = entity.length() - 1;
            if (nameLength <= length - i - 1 &&
                std::char_traits<char16_t>::compare(text + i + 1, entity.c_str() + 1, nameLength) == 0) {
                out.append(text + copied, i - copied);
                out += entity.c_str()[0];
                i += 1 + nameLength;
                copied = i;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            ++i;
        }
    }
    out.append(text + copied, length - copied);
    target.assign(out.data(), static_cast<int32_t>(out.size()));
}

// Number of leading one bits of a byte.
int leadingOnes(uint8_t byte) {
    int ones = 0;
    while (ones < 8 && (byte & (0x80 >> ones))) {
        ++ones;
    }
    return ones;
}

// The 8-bit decoders below write unit k over bytes 2k and 2k + 1 of a block whose input bytes
// start at or after byte size + 16 of it: what they write never reaches input not yet read, even
// sixteen units at a time.

#if defined(__SSE2__)
// Sixteen bytes widened to sixteen units.
void widen16(__m128i bytes, char16_t* out) {
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
}
#endif

// Every byte is the unit of the same value.
void decodeLatin1(const uint8_t* bytes, size_t size, char16_t* out) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= size; i += 16) {
        widen16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), out + i);
    }
#endif
    for (; i < size; ++i) {
        out[i] = bytes[i];
    }
}

// Decodes UTF-8 up to the first zero byte. The bytes are untrusted: a sequence cut short, a
// stray continuation byte, an overlong form or an encoded surrogate gives "?", as does any
// character beyond 16 bits. Returns the number of units written (never more than the bytes).
size_t decodeUtf8(const uint8_t* bytes, size_t size, char16_t* out) {
    size_t written = 0;
    size_t i = 0;
    while (i < size) {
#if defined(__SSE2__)
        // Runs of plain ASCII sixteen bytes at a time; the units after the first other byte are
        // written over by what follows.
        while (i + 16 <= size) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const unsigned other = static_cast<unsigned>(
                _mm_movemask_epi8(block) | _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
            widen16(block, out + written);
            if (other != 0) {
                const unsigned plain = static_cast<unsigned>(__builtin_ctz(other));
                i += plain;
                written += plain;
                break;
            }
            i += 16;
            written += 16;
        }
        if (i >= size) {
            break;
        }
#endif
        const uint8_t lead = bytes[i];
        if (lead == 0) {
            break;
        }
        const int ones = leadingOnes(lead);
        if (ones == 0) {
            out[written++] = lead;
            ++i;
            continue;
        }
        if (ones == 1) {
            out[written++] = u'?';
            ++i;
            continue;
        }
        // A lead announces ones - 1 continuation bytes (none for FE and FF).
        const size_t expected = ones <= 6 ? static_cast<size_t>(ones - 1) : 0;
        size_t taken = 0;
        uint32_t value = lead & (0x7Fu >> ones);
        while (taken < expected && i + 1 + taken < size && (bytes[i + 1 + taken] & 0xC0) == 0x80) {
            value = (value << 6) | (bytes[i + 1 + taken] & 0x3F);
            ++taken;
        }
        i += 1 + taken;
        const bool whole = ones <= 3 && taken == expected;
        const bool overlong = (ones == 2 && value < 0x80) || (ones == 3 && value < 0x800);
        const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
        out[written++] = whole && !overlong && !surrogate ? static_cast<char16_t>(value) : u'?';
    }
    return written;
}

// Decodes the size bytes at b (read into block at an even offset of at least size + 16 bytes) by their
// byte-order mark: 8-bit text is widened to the block's start, wide text is kept or turned in place after its
// mark. Returns where the text starts; count is its number of units.
char16_t* decodeText(const uint8_t* b, size_t size, char16_t* block, size_t& count) {
    char16_t* const wide = reinterpret_cast<char16_t*>(const_cast<uint8_t*>(b));
    if (size >= 4 && b[0] == 0x00 && b[1] == 0x00 && b[2] == 0xFE && b[3] == 0xFF) {
        count = (size - 4) / 4;
        // Unit k goes to byte 4 + 2k, read before from 4 + 4k.
        for (size_t k = 0; k < count; ++k) {
            const uint8_t* unit = b + 4 + 4 * k;
            wide[2 + k] = static_cast<char16_t>((unit[2] << 8) | unit[3]);
        }
        return wide + 2;
    }
    if (size >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0x00 && b[3] == 0x00) {
        count = (size - 4) / 4;
        for (size_t k = 0; k < count; ++k) {
            const uint8_t* unit = b + 4 + 4 * k;
            wide[2 + k] = static_cast<char16_t>(unit[0] | (unit[1] << 8));
        }
        return wide + 2;
    }
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        count = (size - 2) / 2;
        return wide + 1;
    }
    if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        count = (size - 2) / 2;
        for (size_t k = 0; k < count; ++k) {
            const uint8_t* unit = b + 2 + 2 * k;
            wide[1 + k] = static_cast<char16_t>((unit[0] << 8) | unit[1]);
        }
        return wide + 1;
    }
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        count = decodeUtf8(b + 3, size - 3, block);
        return block;
    }
    decodeLatin1(b, size, block);
    count = size;
    return block;
}

// Reads an optional sign and then digits up to the first other character; no digits give 0. "-12"
// collects 12, and 0 - 12 wraps to the bit pattern of -12. Leading blanks are not skipped.
int64_t parseInt64(const char16_t* text) {
    const bool negative = *text == u'-';
    if (*text == u'-' || *text == u'+') {
        ++text;
    }
    // Unsigned arithmetic wraps as the value is meant to.
    uint64_t value = 0;
    while (*text >= u'0' && *text <= u'9') {
        value = value * 10 + static_cast<uint64_t>(*text - u'0');
        ++text;
    }
    return static_cast<int64_t>(negative ? 0 - value : value);
}

// An attribute that is there gives what the parser makes of its value, even of an empty one.
int32_t intValue(const SXmlAttribute* attribute, int32_t defaultValue) {
    return attribute ? core::parseInt(attribute->value.c_str()) : defaultValue;
}

int64_t int64Value(const SXmlAttribute* attribute, int32_t defaultValue) {
    return attribute ? parseInt64(attribute->value.c_str()) : defaultValue;
}

float floatValue(const SXmlAttribute* attribute, float defaultValue) {
    if (!attribute) {
        return defaultValue;
    }
    // Starts at zero so that the result is defined even if the parser sets nothing.
    float value = 0.0f;
    core::parseFloat(attribute->value.c_str(), value);
    return value;
}

} // namespace

CXmlReader::CXmlReader(IInputFile* file) {
    entityTable();
    if (!file) {
        return;
    }
    m_path = file->getPath();
    const int32_t size = file->getSize();
    if (size <= 0) {
        return;
    }
    // One block of about twice the file's bytes: they are read into its second half, from where
    // 8-bit text is widened to the block's start and wide text is used in place; the text's
    // terminator and padding follow it either way.
    const size_t byteCount = static_cast<size_t>(size);
    char16_t* block = new (std::nothrow) char16_t[byteCount + kPadding + 10];
    if (!block) {
        return;
    }
    uint8_t* bytes = reinterpret_cast<uint8_t*>(block) + ((byteCount + 17) & ~size_t(1));
    // Only what the file delivered is decoded: a short read must not turn into text.
    const int32_t delivered = file->read(bytes, size);
    if (delivered <= 0) {
        delete[] block;
        return;
    }
    size_t count = 0;
    char16_t* text = decodeText(bytes, static_cast<size_t>(delivered), block, count);
    std::fill(text + count, text + count + kPadding + 1, u'\0');
    m_text = block;
    m_textLength = static_cast<uint32_t>(count);
    m_textStart = text;
    m_cursor = text;
    // Room for the names and values of typical elements, so that their first nodes do not grow
    // the strings one by one.
    m_nodeName.resizeStorage(kNameRoom);
}

CXmlReader::~CXmlReader() {
    delete[] m_text;
}

bool CXmlReader::read() {
    if (!m_text || *m_cursor == 0 || m_cursor >= m_textStart + m_textLength) {
        return false;
    }
    const char16_t* start = m_cursor;
    const char16_t* p = findUnit<u'<'>(start);
    if (*p == 0) {
        // The last node is handed out once more; the next read ends.
        m_cursor = p;
        return true;
    }
    const size_t run = static_cast<size_t>(p - start);
    if (run > 0) {
        bool blank = run < 3;
        for (size_t i = 0; blank && i < run; ++i) {
            blank = isWhitespace(start[i]);
        }
        if (!blank) {
            m_nodeType = XML_NODE_TEXT;
            assignReplacingEntities(m_nodeName, start, run, findAmpersand(start, run), m_scratch);
            m_cursor = p;
            return true;
        }
    }
    ++p;
    if (*p == u'!' && p[1] == u'[') {
        // The text starts after "![CDATA[".
        for (int i = 0; i < 8 && *p; ++i) {
            ++p;
        }
        const char16_t* q = findUnit<u']'>(p);
        while (*q && !(q[1] == u']' && q[2] == u'>')) {
            q = findUnit<u']'>(q + 1);
        }
        m_nodeType = XML_NODE_CDATA;
        if (*q) {
            m_nodeName.assign(p, static_cast<int32_t>(q - p));
            m_cursor = q + 3;
        } else {
            m_nodeName.assign(u"", 0);
            m_cursor = q;
        }
        return true;
    }
    if (*p == u'!') {
        const char16_t* bang = p;
        const char16_t* q = p + 1;
        int32_t depth = 1;
        for (;; ++q) {
            q = findUnit<u'<', u'>'>(q);
            if (*q == 0 || (*q == u'>' && --depth == 0)) {
                break;
            }
            if (*q == u'<') {
                ++depth;
            }
        }
        // Between the two units after "!" and the two before the closing ">": for "<!--" ...
        // "-->" the commented text.
        const ptrdiff_t length = (q - bang) - 5;
        m_nodeType = XML_NODE_COMMENT;
        if (length > 0) {
            m_nodeName.assign(bang + 3, static_cast<int32_t>(length));
        } else {
            m_nodeName.assign(u"", 0);
        }
        m_cursor = *q ? q + 1 : q;
        return true;
    }
    if (*p == u'/') {
        readElementEnd(p + 1);
        return true;
    }
    if (*p == u'?') {
        p = findUnit<u'>'>(p);
        m_nodeType = XML_NODE_UNKNOWN;
        m_cursor = *p ? p + 1 : p;
        return true;
    }
    return readElement(p);
}

void CXmlReader::readElementEnd(const char16_t* p) {
    const char16_t* name = p;
    p = findUnit<u'>'>(p);
    m_nodeType = XML_NODE_ELEMENT_END;
    m_emptyElement = false;
    m_attributeCount = 0;
    m_nodeName.assign(name, static_cast<int32_t>(p - name));
    m_cursor = *p ? p + 1 : p;
}

bool CXmlReader::readElement(const char16_t* p) {
    m_nodeType = XML_NODE_ELEMENT;
    m_emptyElement = false;
    m_attributeCount = 0;
    const char16_t* name = p;
    p = findUnit<u'\t', u'\n', u'\r', u' ', u'>'>(p);
    size_t nameLength = static_cast<size_t>(p - name);
    while (*p && *p != u'>') {
        if (isWhitespace(*p)) {
            ++p;
            continue;
        }
        if (*p == u'/') {
            m_emptyElement = true;
            ++p;
            break;
        }
        const char16_t* attributeName = p;
        p = findUnit<u'\t', u'\n', u'\r', u' ', u'='>(p);
        const size_t attributeNameLength = static_cast<size_t>(p - attributeName);
        if (*p) {
            ++p;
        }
        if (*p != u'"' && *p != u'\'') {
            p = findUnit<u'"', u'\''>(p);
        }
        const char16_t quote = *p;
        const char16_t* value = *p ? p + 1 : p;
        // The closing quote, and on the way the first "&" when one comes before it.
        const char16_t* ampersand = nullptr;
        p = quote == u'"' ? findUnit<u'"', u'&'>(value) : findUnit<u'\'', u'&'>(value);
        if (*p == u'&') {
            ampersand = p;
            p = quote == u'"' ? findUnit<u'"'>(p) : findUnit<u'\''>(p);
        }
        if (*p == 0) {
            // Abandoned: no node rather than the previous node's name under a new type.
            m_nodeType = XML_NODE_NONE;
            m_emptyElement = false;
            m_attributeCount = 0;
            m_nodeName.assign(u"", 0);
            m_cursor = p;
            return false;
        }
        // Slots and their strings stay from element to element: assigning reuses their buffers.
        if (m_attributeCount == m_attributes.size()) {
            m_attributes.push_back(SXmlAttribute());
            m_attributes[m_attributeCount].name.resizeStorage(kNameRoom);
            m_attributes[m_attributeCount].value.resizeStorage(kValueRoom);
        }
        SXmlAttribute& attribute = m_attributes[m_attributeCount++];
        attribute.name.assign(attributeName, static_cast<int32_t>(attributeNameLength));
        assignReplacingEntities(attribute.value, value, static_cast<size_t>(p - value), ampersand, m_scratch);
        ++p;
    }
    // "<name/>": the slash came with the name.
    if (nameLength > 0 && name[nameLength - 1] == u'/') {
        --nameLength;
        m_emptyElement = true;
    }
    m_nodeName.assign(name, static_cast<int32_t>(nameLength));
    m_cursor = *p ? p + 1 : p;
    return true;
}

// The pointer is good only until the next read, which may overwrite the slot or make the array
// grow.
const SXmlAttribute* CXmlReader::attributeAt(int32_t index) const {
    if (index < 0 || static_cast<uint32_t>(index) >= m_attributeCount) {
        return nullptr;
    }
    return &m_attributes[static_cast<uint32_t>(index)];
}

const SXmlAttribute* CXmlReader::findAttribute(const char16_t* name) const {
    if (!name || !*name) {
        return nullptr;
    }
    // The first attribute of a name wins when it occurs twice.
    for (uint32_t i = 0; i < m_attributeCount; ++i) {
        if (m_attributes[i].name == name) {
            return &m_attributes[i];
        }
    }
    return nullptr;
}

const core::CStringW& CXmlReader::getAttributeName(int32_t index) const {
    const SXmlAttribute* attribute = attributeAt(index);
    return attribute ? attribute->name : core::getEmptyStringW();
}

const core::CStringW& CXmlReader::getAttributeValue(const char16_t* name) const {
    const SXmlAttribute* attribute = findAttribute(name);
    // A missing attribute and an empty one look the same to the caller here; the numeric getters
    // do tell them apart by their default.
    return attribute ? attribute->value : core::getEmptyStringW();
}

const core::CStringW& CXmlReader::getAttributeValueAt(int32_t index) const {
    const SXmlAttribute* attribute = attributeAt(index);
    return attribute ? attribute->value : core::getEmptyStringW();
}

int32_t CXmlReader::getIntAttributeAt(int32_t index, int32_t defaultValue) const {
    return intValue(attributeAt(index), defaultValue);
}

int32_t CXmlReader::getIntAttribute(const char16_t* name, int32_t defaultValue) const {
    return intValue(findAttribute(name), defaultValue);
}

int64_t CXmlReader::getInt64AttributeAt(int32_t index, int32_t defaultValue) const {
    // The default is 32 bits wide and is widened with its sign.
    return int64Value(attributeAt(index), defaultValue);
}

int64_t CXmlReader::getInt64Attribute(const char16_t* name, int32_t defaultValue) const {
    return int64Value(findAttribute(name), defaultValue);
}

float CXmlReader::getFloatAttributeAt(int32_t index, float defaultValue) const {
    return floatValue(attributeAt(index), defaultValue);
}

float CXmlReader::getFloatAttribute(const char16_t* name, float defaultValue) const {
    return floatValue(findAttribute(name), defaultValue);
}

const core::CArray<core::CStringW>& CXmlReader::getEntities() const {
    return entityTable();
}

void CXmlReader::addEntity(const core::CStringW& entity) {
    // An empty entry has no replacement unit, and the replacing code subtracts one from each
    // entry's length, so it must not enter the table. New entries are tried after those already
    // present and apply to nodes read from now on.
    if (!entity.empty()) {
        entityTable().push_back(entity);
    }
}

core::CStringW withXmlFileName(const core::CStringW& line, const IXmlReader* reader) {
    if (reader == nullptr || reader->getPath().empty()) {
        return line;
    }
    return line + u": " + reader->getPath();
}

// Call it with the reader on the element's start node; on success it stands on the matching end
// node, or still on the element itself if that is empty.
bool skipXmlElement(IXmlReader* reader) {
    if (reader->isEmptyElement()) {
        return true;
    }
    // Counts open descendants. In "<a><b/><c>t</c></a>", started at a, b is not counted, c raises
    // the depth to 1, its end lowers it to 0, and the next end node is that of a.
    uint32_t depth = 0;
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        // An empty element produces no end node, so counting it would leave the depth too high and
        // run past the wanted end.
        if (type == XML_NODE_ELEMENT && !reader->isEmptyElement()) {
            ++depth;
        } else if (type == XML_NODE_ELEMENT_END) {
            if (depth == 0) {
                return true;
            }
            --depth;
        }
    }
    // The input ended before the element was closed.
    return false;
}

} // namespace io
} // namespace tov
