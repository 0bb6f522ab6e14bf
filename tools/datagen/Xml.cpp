/*
 * Turns a tree of elements into the bytes of an XML file and formats the numbers put into it.
 * Callers build the tree with set and add, then pass its root to writeXmlDocument. That walks the
 * tree into the engine's XML writer over a file in memory, reads the UTF-16 result back and
 * converts it to UTF-8. Strings are thus UTF-8 on both sides, and UTF-16 only on the way through
 * the writer.
 */
#include "tools/datagen/Xml.h"

#include "engine/core/Array.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"
#include "engine/io/MemoryFiles.h"
#include "engine/io/XmlWriter.h"

#include <cmath>
#include <cstdio>

namespace datagen {

using namespace tov;

namespace {

// Writes the element and then its children in order, depth first. The two arrays run in parallel:
// the value at an index belongs to the name at the same index.
void writeElementTree(io::IXmlWriter* writer, const SXmlElement& element) {
    core::CArray<core::CStringW> names;
    core::CArray<core::CStringW> values;
    for (const auto& attribute : element.attributes) {
        names.push_back(core::CStringW(toUtf16(attribute.first).c_str()));
        values.push_back(core::CStringW(toUtf16(attribute.second).c_str()));
    }
    const std::u16string name = toUtf16(element.name);
    // Text or children force a closing tag, whatever the flag says; the flag matters only for an
    // element that has neither.
    const bool container = element.container || !element.children.empty() || !element.text.empty();
    writer->writeElement(name.c_str(), !container, names, values);
    if (!container) {
        writer->writeLineBreak();
        return;
    }
    // No line break goes before or after the text, since it would become part of the element's
    // content.
    if (!element.text.empty()) {
        writer->writeText(toUtf16(element.text).c_str());
    } else {
        writer->writeLineBreak();
    }
    for (const SXmlElement& child : element.children) {
        writeElementTree(writer, child);
    }
    writer->writeClosingTag(name.c_str());
    writer->writeLineBreak();
}

// The file's bytes from its start.
std::string bytesOf(io::CVirtualFile* file) {
    std::string bytes(static_cast<size_t>(file->getSize()), '\0');
    file->seek(0, false);
    // An empty string has no bytes to read into, so the read is skipped.
    if (!bytes.empty()) {
        file->read(&bytes[0], static_cast<int32_t>(bytes.size()));
    }
    return bytes;
}

} // namespace

// Appends without looking for the same name, so setting an attribute twice writes it twice.
// Attributes keep the order of the calls.
SXmlElement& SXmlElement::set(const std::string& attribute, const std::string& value) {
    attributes.emplace_back(attribute, value);
    return *this;
}

// Returns the new child, not this element, so a chained set applies to the child. A later add to
// the same parent may move the children and leave the reference dangling.
SXmlElement& SXmlElement::add(SXmlElement child) {
    children.push_back(std::move(child));
    return children.back();
}

SXmlElement& SXmlElement::add(const std::string& childName, bool isContainer) {
    return add(SXmlElement(childName, isContainer));
}

std::string writeXmlDocument(const SXmlElement& root) {
    core::CRefHolder<io::CVirtualFile> file(new io::CVirtualFile(core::CStringW(u"xml"), 64 * 1024));
    core::CRefHolder<io::CXmlWriter> writer(new io::CXmlWriter(file.get()));
    writer->writeXmlHeader();
    writeElementTree(writer.get(), root);
    const std::string utf16 = bytesOf(file.get());
    // The writer's UTF-16 little-endian text after its mark FF FE, as UTF-8 after its own mark.
    std::u16string units;
    // Starts at 2 to skip the mark and joins two bytes into a unit, low byte first. The casts to
    // uint8_t keep a byte above 127 from spreading its sign into the high half.
    for (size_t i = 2; i + 1 < utf16.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<uint8_t>(utf16[i]) |
                                              (static_cast<uint8_t>(utf16[i + 1]) << 8)));
    }
    return "\xEF\xBB\xBF" + toUtf8(units);
}

// The lead byte gives the length of a sequence, and a longer form is taken only if its bytes lie
// within the text. Otherwise the byte stands for itself with length 1, so the loop moves on. For
// example C3 A9 gives (3 << 6) | 0x29 = 0xE9.
std::u16string toUtf16(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        uint32_t code = lead;
        size_t length = 1;
        if (lead >= 0xF0 && i + 3 < text.size() + 0) {
            code = ((lead & 0x07u) << 18) | ((text[i + 1] & 0x3Fu) << 12) | ((text[i + 2] & 0x3Fu) << 6) |
                   (text[i + 3] & 0x3Fu);
            length = 4;
        } else if (lead >= 0xE0 && i + 2 < text.size()) {
            code = ((lead & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
            length = 3;
        } else if (lead >= 0xC0 && i + 1 < text.size()) {
            code = ((lead & 0x1Fu) << 6) | (text[i + 1] & 0x3Fu);
            length = 2;
        }
        if (code >= 0x10000) {
            // Code points beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
            // which splits into D83D and DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

std::string toUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size()) {
            // The reverse of the split in toUtf16: D83D and DE00 give 0x1F600 again. The ++i uses
            // up the second unit, so the loop does not write it once more.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00u);
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

std::string number(double value) {
    if (value == std::floor(value) && std::fabs(value) < 1e9) {
        char text[32];
        std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
        return text;
    }
    char text[48];
    std::snprintf(text, sizeof(text), "%.6f", value);
    std::string out = text;
    while (!out.empty() && out.back() == '0') {
        out.pop_back();
    }
    return out;
}

// Components are joined by semicolons without spaces: 0.5 and 3 give "0.5;3".
std::string vec2(double x, double y) {
    return number(x) + ";" + number(y);
}

std::string vec3(double x, double y, double z) {
    return number(x) + ";" + number(y) + ";" + number(z);
}

} // namespace datagen
