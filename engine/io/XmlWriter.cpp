/*
 * Streams XML as UTF-16 text without building a tree: every call ends in put, the one place that
 * writes to the file. An element passes through openTag, writeAttribute for its pairs and
 * closeTag, and a later writeClosingTag ends it. These steps share m_depth, which sets the number
 * of tabs, and m_textWritten, which decides whether a closing tag gets them. Names are neither
 * remembered nor compared, so the caller must give each non-empty element one closing tag, in
 * nesting order.
 */
#include "engine/io/XmlWriter.h"

#include <string>

namespace tov {
namespace io {

namespace {

struct SEscape {
    char16_t character;
    const char16_t* entity;
};

// The reader's entity table, in the other direction.
const SEscape kEscapes[] = {{u'&', u"&amp;"},   {u'<', u"&lt;"},   {u'>', u"&gt;"},  {u'"', u"&quot;"},
                            {u'\'', u"&apos;"}, {u'\r', u"&#xD;"}, {u'\n', u"&#xA;"}};

} // namespace

CXmlWriter::CXmlWriter(IOutputFile* file) : m_file(IReferenceCounted::addRefIfNotNull(file)) {}

CXmlWriter::~CXmlWriter() {
    releaseContent(m_file);
}

void CXmlWriter::put(const char16_t* units, size_t count) {
    // writeLineBreak has no null check of its own and relies on this one.
    if (!m_file || count == 0) {
        return;
    }
    // Low byte first, whatever the machine's order.
    std::string bytes(count * 2, '\0');
    for (size_t i = 0; i < count; ++i) {
        // The mark U+FEFF comes out as the bytes FF FE.
        bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    m_file->write(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void CXmlWriter::put(const char16_t* text) {
    put(text, std::char_traits<char16_t>::length(text));
}

void CXmlWriter::writeIndentation() {
    // Surplus closing tags can take the depth below zero, and the cast would turn -1 into an
    // enormous length.
    if (m_depth > 0) {
        const std::u16string tabs(static_cast<size_t>(m_depth), u'\t');
        put(tabs.data(), tabs.size());
    }
}

void CXmlWriter::writeXmlHeader() {
    if (!m_file) {
        return;
    }
    // Goes through put because writeText would turn the brackets and quotes into entities.
    put(u"\uFEFF<?xml version=\"1.0\"?>");
    writeLineBreak();
    m_textWritten = false;
}

void CXmlWriter::openTag(const char16_t* name) {
    writeIndentation();
    put(u"<");
    put(name);
}

void CXmlWriter::writeAttribute(const char16_t* name, const char16_t* value) {
    put(u" ");
    put(name);
    put(u"=\"");
    writeText(value);
    put(u"\"");
}

void CXmlWriter::closeTag(bool empty) {
    if (empty) {
        put(u" />");
    } else {
        put(u">");
        // Raised only after the tag is out, so the tag keeps its parent's level and its children
        // get one tab more.
        ++m_depth;
    }
    // Attribute values go through writeText, which sets this flag; left set, it would cost the
    // closing tag its indentation.
    m_textWritten = false;
}

void CXmlWriter::writeElement(const char16_t* name, bool empty,
                              const core::CArray<core::CStringW>& attributeNames,
                              const core::CArray<core::CStringW>& attributeValues) {
    if (!m_file || !name) {
        return;
    }
    openTag(name);
    // Three names with two values give two attributes.
    const uint32_t pairs =
        attributeNames.size() < attributeValues.size() ? attributeNames.size() : attributeValues.size();
    for (uint32_t i = 0; i < pairs; ++i) {
        writeAttribute(attributeNames[i].c_str(), attributeValues[i].c_str());
    }
    closeTag(empty);
}

void CXmlWriter::writeElement(const char16_t* name, bool empty, const char16_t* name1, const char16_t* value1,
                              const char16_t* name2, const char16_t* value2, const char16_t* name3,
                              const char16_t* value3, const char16_t* name4, const char16_t* value4,
                              const char16_t* name5, const char16_t* value5) {
    if (!m_file || !name) {
        return;
    }
    openTag(name);
    const char16_t* const pairs[5][2] = {
        {name1, value1}, {name2, value2}, {name3, value3}, {name4, value4}, {name5, value5}};
    for (const auto& pair : pairs) {
        // A gap does not end the list: with only the first and third pairs filled, both are
        // written.
        if (pair[0] && pair[1]) {
            writeAttribute(pair[0], pair[1]);
        }
    }
    closeTag(empty);
}

void CXmlWriter::writeComment(const char16_t* text) {
    if (!m_file || !text) {
        return;
    }
    put(u"<!--");
    writeText(text);
    put(u"-->");
}

void CXmlWriter::writeClosingTag(const char16_t* name) {
    if (!m_file || !name) {
        return;
    }
    --m_depth;
    // A closing tag right after text stays on the text's line.
    if (!m_textWritten) {
        writeIndentation();
    }
    put(u"</");
    put(name);
    put(u">");
    m_textWritten = false;
}

void CXmlWriter::writeText(const char16_t* text) {
    if (!m_file || !text) {
        return;
    }
    std::u16string escaped;
    // Each source unit is looked up once and inserted entities are not scanned again, so "a<b"
    // gives "a&lt;b", while a ready-made "&lt;" gives "&amp;lt;".
    for (const char16_t* p = text; *p; ++p) {
        const char16_t* entity = nullptr;
        for (const SEscape& escape : kEscapes) {
            if (escape.character == *p) {
                entity = escape.entity;
            }
        }
        if (entity) {
            escaped += entity;
        } else {
            escaped += *p;
        }
    }
    put(escaped.data(), escaped.size());
    // Set for an empty string too.
    m_textWritten = true;
}

void CXmlWriter::writeLineBreak() {
    put(u"\r\n");
}

} // namespace io
} // namespace tov
