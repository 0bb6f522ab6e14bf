/*
 * Turns XML test documents into bytes, files and readers, and turns what a reader delivers back
 * into plain SXmlNode values. Text passes through encodeText to become bytes, memoryFileOf puts
 * bytes into a memory file, and readerOf builds a reader on such a file. From there readNodes
 * steps the reader and currentNode copies out the node it stands on. The node builders make values
 * of the same shape by hand, and the stream operator prints them as UTF-8. Damaged documents come
 * from flipBytes, which draws its choices from the caller's generator.
 */
#include "tests/support/XmlSupport.h"

#include "engine/platform/host/HostText.h"

#include <cstring>

namespace tov {
namespace test {

const ETextEncoding kAllTextEncodings[6] = {ETextEncoding::Utf32BigEndian, ETextEncoding::Utf32LittleEndian,
                                            ETextEncoding::Utf16BigEndian, ETextEncoding::Utf16LittleEndian,
                                            ETextEncoding::Utf8,           ETextEncoding::Latin1};

const char* encodingName(ETextEncoding encoding) {
    switch (encoding) {
    case ETextEncoding::Utf32BigEndian:
        return "UTF-32 BE";
    case ETextEncoding::Utf32LittleEndian:
        return "UTF-32 LE";
    case ETextEncoding::Utf16BigEndian:
        return "UTF-16 BE";
    case ETextEncoding::Utf16LittleEndian:
        return "UTF-16 LE";
    case ETextEncoding::Utf8:
        return "UTF-8";
    case ETextEncoding::Latin1:
        return "Latin-1";
    }
    // Reached by a value outside the enumeration. The switch has no default, so a compiler can
    // warn when a new encoding lacks a name.
    return "?";
}

// Writes the byte order mark, where the encoding has one here, and then the text. U+0416 becomes
// 00 00 04 16 in UTF-32 BE, 16 04 in UTF-16 LE, D0 96 in UTF-8 and "?" in Latin-1. The UTF-16 and
// UTF-32 branches write one output unit per char16_t, so a surrogate pair stays two units.
std::string encodeText(const std::u16string& text, ETextEncoding encoding) {
    std::string out;
    auto put = [&out](std::initializer_list<unsigned> bytes) {
        for (unsigned b : bytes) {
            // The mask lets callers pass a whole unit for its low byte: 0x0416 is written as 0x16.
            out += static_cast<char>(b & 0xFF);
        }
    };
    switch (encoding) {
    case ETextEncoding::Utf32BigEndian:
        put({0x00, 0x00, 0xFE, 0xFF});
        for (char16_t c : text) {
            put({0, 0, static_cast<unsigned>(c) >> 8, c});
        }
        break;
    case ETextEncoding::Utf32LittleEndian:
        put({0xFF, 0xFE, 0x00, 0x00});
        for (char16_t c : text) {
            put({c, static_cast<unsigned>(c) >> 8, 0, 0});
        }
        break;
    case ETextEncoding::Utf16BigEndian:
        put({0xFE, 0xFF});
        for (char16_t c : text) {
            put({static_cast<unsigned>(c) >> 8, c});
        }
        break;
    case ETextEncoding::Utf16LittleEndian:
        put({0xFF, 0xFE});
        for (char16_t c : text) {
            put({c, static_cast<unsigned>(c) >> 8});
        }
        break;
    case ETextEncoding::Utf8:
        put({0xEF, 0xBB, 0xBF});
        out += host::toUtf8(text.data(), static_cast<ptrdiff_t>(text.size()));
        break;
    case ETextEncoding::Latin1:
        // No mark is written. A unit above 0xFF becomes one "?", so the output has as many bytes
        // as the text has units.
        for (char16_t c : text) {
            out += c < 0x100 ? static_cast<char>(c) : '?';
        }
        break;
    }
    return out;
}

io::CMemoryFile* memoryFileOf(const std::string& bytes, const char16_t* name) {
    // An empty document still gets a block of one byte, while the size handed to the file stays 0.
    uint8_t* block = new uint8_t[bytes.size() ? bytes.size() : 1];
    std::memcpy(block, bytes.data(), bytes.size());
    return new io::CMemoryFile(block, static_cast<int32_t>(bytes.size()), name, true);
}

std::string fileBytes(io::IInputFile* file) {
    std::string bytes(static_cast<size_t>(file->getSize()), '\0');
    // Earlier reads may have moved the position, so the copy starts from 0 again.
    file->seek(0, false);
    // Cut to the count that read reports, so a short read gives a shorter string and no padding of
    // zeros.
    bytes.resize(static_cast<size_t>(file->read(bytes.data(), static_cast<int32_t>(bytes.size()))));
    return bytes;
}

// An empty element "a" with the attribute x of value 1 prints, after its type number, as "a" empty
// x="1". Quotes inside names and values are not escaped.
std::ostream& operator<<(std::ostream& out, const SXmlNode& node) {
    out << "{type " << node.type << " \"" << utf8(node.name) << "\"" << (node.empty ? " empty" : "");
    for (const auto& attribute : node.attributes) {
        out << " " << utf8(attribute.first) << "=\"" << utf8(attribute.second) << "\"";
    }
    return out << "}";
}

SXmlNode element(const std::u16string& name,
                 std::vector<std::pair<std::u16string, std::u16string>> attributes, bool empty) {
    SXmlNode node;
    node.type = io::XML_NODE_ELEMENT;
    node.name = name;
    node.empty = empty;
    node.attributes = std::move(attributes);
    return node;
}

SXmlNode emptyElement(const std::u16string& name,
                      std::vector<std::pair<std::u16string, std::u16string>> attributes) {
    return element(name, std::move(attributes), true);
}

namespace {

// For the kinds without attributes or an empty flag: those fields keep their defaults, as
// currentNode leaves them for such nodes. The content of text, comments and CDATA goes into name,
// where currentNode puts it too.
SXmlNode plainNode(int32_t type, const std::u16string& name) {
    SXmlNode node;
    node.type = type;
    node.name = name;
    return node;
}

} // namespace

SXmlNode elementEnd(const std::u16string& name) {
    return plainNode(io::XML_NODE_ELEMENT_END, name);
}

SXmlNode textNode(const std::u16string& text) {
    return plainNode(io::XML_NODE_TEXT, text);
}

SXmlNode commentNode(const std::u16string& text) {
    return plainNode(io::XML_NODE_COMMENT, text);
}

SXmlNode cdataNode(const std::u16string& text) {
    return plainNode(io::XML_NODE_CDATA, text);
}

SXmlNode unknownNode() {
    return plainNode(io::XML_NODE_UNKNOWN, u"");
}

SXmlNode currentNode(const io::IXmlReader& reader) {
    SXmlNode node;
    node.type = reader.getNodeType();
    // The name is not asked for here, so the result matches unknownNode, whose name is empty.
    if (node.type == io::XML_NODE_UNKNOWN) {
        return node;
    }
    node.name = units(reader.getNodeName());
    // Only elements own their attributes and their empty flag.
    if (node.type == io::XML_NODE_ELEMENT) {
        node.empty = reader.isEmptyElement();
        for (int32_t i = 0; i < reader.getAttributeCount(); ++i) {
            node.attributes.emplace_back(units(reader.getAttributeName(i)),
                                         units(reader.getAttributeValueAt(i)));
        }
    }
    return node;
}

std::vector<SXmlNode> readNodes(io::IXmlReader* reader, size_t limit) {
    std::vector<SXmlNode> nodes;
    // The limit is tested before read, so the reader is never moved past the last node returned,
    // and a limit of 0 reads nothing. It also bounds the loop on a damaged document.
    while (nodes.size() < limit && reader->read()) {
        nodes.push_back(currentNode(*reader));
    }
    return nodes;
}

std::string repeated(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += text;
    }
    return out;
}

io::CXmlReader* readerOf(const std::string& bytes, const char16_t* name) {
    io::CMemoryFile* file = memoryFileOf(bytes, name);
    io::CXmlReader* reader = new io::CXmlReader(file);
    // Given up after the reader has been built on the file, which leaves the caller just the
    // reader to look after.
    file->release();
    return reader;
}

// Overwrites bytes at 1 to 8 random positions and keeps the length. The document must not be
// empty, since the highest position is size() - 1. A position can be drawn twice and a new byte
// can equal the old one, so fewer bytes may differ. The same generator state gives the same damage
// again.
std::string flipBytes(const std::string& document, std::mt19937& random) {
    std::uniform_int_distribution<size_t> position(0, document.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> count(1, 8);
    const char kStructure[] = "<>/!?\"'&;= \r\n\t\0";
    std::string corrupt = document;
    const int flips = count(random);
    for (int i = 0; i < flips; ++i) {
        const size_t at = position(random);
        // Half of the draws take a character that matters to XML, to reach deeper than random
        // bytes would. The size less one drops the terminator of the literal but keeps the written
        // zero byte, which leaves 15 choices.
        corrupt[at] = (random() & 1) != 0 ? kStructure[random() % (sizeof kStructure - 1)]
                                          : static_cast<char>(byte(random));
    }
    return corrupt;
}

std::string utf8(const std::u16string& text) {
    return host::toUtf8(text.data(), static_cast<ptrdiff_t>(text.size()));
}

std::u16string units(const core::CStringW& text) {
    // The length is passed along, so a zero unit inside the text does not end the copy.
    return std::u16string(text.c_str(), text.length());
}

} // namespace test
} // namespace tov
