#pragma once

#include "engine/core/Strings.h"
#include "engine/io/MemoryFiles.h"
#include "engine/io/XmlReader.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tov {
namespace test {

// The text encodings the XML reader tells apart.
enum class ETextEncoding {
    Utf32BigEndian,
    Utf32LittleEndian,
    Utf16BigEndian,
    Utf16LittleEndian,
    Utf8,
    Latin1
};

// Every encoding, the marked ones first.
extern const ETextEncoding kAllTextEncodings[6];

const char* encodingName(ETextEncoding encoding);

// The text's bytes in the encoding, after its byte-order mark; Latin-1 has no mark and turns
// units above 0xFF into "?".
std::string encodeText(const std::u16string& text, ETextEncoding encoding);

// A memory file named name over a copy of bytes in a block of exactly their size, freed with the
// file.
io::CMemoryFile* memoryFileOf(const std::string& bytes, const char16_t* name = u"memory");

// The bytes a file holds from its start (reads an input side of a virtual or memory file).
std::string fileBytes(io::IInputFile* file);

// What the reader tells of one node.
struct SXmlNode {
    int32_t type = 0;
    std::u16string name;
    bool empty = false;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;

    bool operator==(const SXmlNode& other) const {
        return type == other.type && name == other.name && empty == other.empty &&
               attributes == other.attributes;
    }
};

std::ostream& operator<<(std::ostream& out, const SXmlNode& node);

// Element, element end, text, comment, CDATA and unknown nodes, for expectations.
SXmlNode element(const std::u16string& name,
                 std::vector<std::pair<std::u16string, std::u16string>> attributes = {}, bool empty = false);
SXmlNode emptyElement(const std::u16string& name,
                      std::vector<std::pair<std::u16string, std::u16string>> attributes = {});
SXmlNode elementEnd(const std::u16string& name);
SXmlNode textNode(const std::u16string& text);
SXmlNode commentNode(const std::u16string& text);
SXmlNode cdataNode(const std::u16string& text);
SXmlNode unknownNode();

// The current node of the reader. Unknown nodes keep no name.
SXmlNode currentNode(const io::IXmlReader& reader);

// Reads nodes until read gives false or limit reads were made.
std::vector<SXmlNode> readNodes(io::IXmlReader* reader, size_t limit = 1000000);

// text written count times over, as the files nested past the readers' limits are made.
std::string repeated(const std::string& text, int count);

// A reader over the bytes of a file named name, by default none (the file is released; the reader
// keeps no reference).
io::CXmlReader* readerOf(const std::string& bytes, const char16_t* name = u"");

// A copy of document (not empty) with 1 to 8 bytes replaced at places drawn from random: half by a
// character of the markup ("<", ">", "/", quotes, blanks, NUL ...), half by any byte.
std::string flipBytes(const std::string& document, std::mt19937& random);

// UTF-8 of UTF-16 text, for messages.
std::string utf8(const std::u16string& text);
std::u16string units(const core::CStringW& text);

} // namespace test
} // namespace tov
