// The XML reader against three well-known parsers, each walking every node of the same documents:
// a generated scene-shaped document in UTF-8 and UTF-16, and the XML files of the sample data
// (made in this process by the data generator). Ours runs by turns with each peer.

#include "bench/BenchSupport.h"
#include "engine/io/MemoryFiles.h"
#include "engine/io/XmlReader.h"
#include "tests/support/XmlSupport.h"
#include "tools/datagen/Generator.h"

#include <expat.h>
#include <pugixml.hpp>
#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tov;

// What a walk saw; kept so that no walk can be optimised away and the walks can be compared.
struct SWalk {
    size_t elements = 0;
    // Each walker counts this its own way (end tags, whitespace, which names), so the totals
    // differ between parsers and sameWalks compares elements only.
    size_t characters = 0;
};

SWalk walkOurs(const std::string& bytes) {
    SWalk walk;
    // The size is narrowed to int32_t, so a document has to stay below 2 GiB. The bytes belong to
    // the caller and outlive the reader, which is released before the return.
    io::CMemoryFile* file = new io::CMemoryFile(reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())),
                                                static_cast<int32_t>(bytes.size()), u"bench.xml", false);
    io::CXmlReader* reader = new io::CXmlReader(file);
    // Gives up this function's reference before the first read; the loop below relies on the
    // reader holding one of its own.
    file->release();
    while (reader->read()) {
        if (reader->getNodeType() == io::XML_NODE_ELEMENT) {
            ++walk.elements;
        }
        // Added for whatever kind of node read() stops at, not for elements alone.
        walk.characters += reader->getNodeName().length();
        const int32_t count = reader->getAttributeCount();
        for (int32_t i = 0; i < count; ++i) {
            walk.characters += reader->getAttributeName(i).length() + reader->getAttributeValueAt(i).length();
        }
    }
    reader->release();
    return walk;
}

void XMLCALL onExpatStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    SWalk& walk = *static_cast<SWalk*>(data);
    ++walk.elements;
    walk.characters += std::strlen(name);
    // Expat passes names and values alternately in one array that ends with a null pointer, so
    // stepping by one counts both: {"Name", "move", null} adds 4 + 4.
    for (const XML_Char** a = attributes; *a; ++a) {
        walk.characters += std::strlen(*a);
    }
}

void XMLCALL onExpatEnd(void* data, const XML_Char* name) {
    // The name counts a second time here: <Node></Node> adds 8 characters in this walk but 4 in
    // the pugixml and RapidXML walks.
    static_cast<SWalk*>(data)->characters += std::strlen(name);
}

void XMLCALL onExpatText(void* data, const XML_Char*, int length) {
    // Expat's text is not zero-terminated, so only length may be used. One run of text can arrive
    // in several calls, which leaves the sum unchanged.
    static_cast<SWalk*>(data)->characters += static_cast<size_t>(length);
}

void XMLCALL onExpatComment(void* data, const XML_Char* text) {
    static_cast<SWalk*>(data)->characters += std::strlen(text);
}

// Elements and characters, or nullopt-like elements == 0 with ok false when expat refuses.
bool walkExpat(const std::string& bytes, SWalk& walk) {
    // With no encoding given, expat works it out from the document itself, which lets the same
    // call serve UTF-8 and UTF-16.
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &walk);
    XML_SetElementHandler(parser, onExpatStart, onExpatEnd);
    XML_SetCharacterDataHandler(parser, onExpatText);
    XML_SetCommentHandler(parser, onExpatComment);
    // The final 1 marks this as the last piece of input, so a document that breaks off with open
    // elements is an error. After a failure walk still holds what was counted up to that point.
    const bool ok = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

void walkPugiNode(const pugi::xml_node& node, SWalk& walk) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            ++walk.elements;
            walk.characters += std::strlen(child.name());
            for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
                walk.characters += std::strlen(a.name()) + std::strlen(a.value());
            }
            // The recursion goes as deep as the document's elements are nested.
            walkPugiNode(child, walk);
        } else {
            // Text and comments carry their characters in the value and have no name.
            walk.characters += std::strlen(child.value());
        }
    }
}

bool walkPugi(const std::string& bytes, SWalk& walk) {
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_comments);
    if (!result) {
        return false;
    }
    walkPugiNode(document, walk);
    return true;
}

void walkRapidNode(const rapidxml::xml_node<char>* node, SWalk& walk) {
    for (const rapidxml::xml_node<char>* child = node->first_node(); child; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element) {
            ++walk.elements;
            // RapidXML's names and values are pointers into the parsed text with stored lengths,
            // so no strlen is needed.
            walk.characters += child->name_size();
            for (const rapidxml::xml_attribute<char>* a = child->first_attribute(); a;
                 a = a->next_attribute()) {
                walk.characters += a->name_size() + a->value_size();
            }
            walkRapidNode(child, walk);
        } else {
            walk.characters += child->value_size();
        }
    }
}

// RapidXML parses a zero-terminated copy in place and reports errors by throwing.
bool walkRapid(const std::string& bytes, SWalk& walk) {
    // This copy is made on every walk and so is part of RapidXML's measured time. It is declared
    // before document because the nodes point into it and it must outlive them.
    std::vector<char> text(bytes.begin(), bytes.end());
    text.push_back(0);
    rapidxml::xml_document<char> document;
    try {
        document.parse<rapidxml::parse_comment_nodes>(text.data());
    } catch (const rapidxml::parse_error&) {
        return false;
    }
    walkRapidNode(&document, walk);
    return true;
}

// A scene file as the engine's content has them: nested nodes with properties, states and key
// frames, some text with entities, comments and a few characters beyond ASCII; about size bytes of
// text (counted in UTF-16 units). The declaration names no encoding: every reader takes it from the
// byte-order mark.
std::u16string makeSceneDocument(size_t size) {
    // The fixed seed gives the same document on every run, so figures from different runs stay
    // comparable.
    std::mt19937 random(20261221);
    std::uniform_real_distribution<float> coordinate(-2000.0f, 2000.0f);
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\n<SceneNode Class=\"SceneNode\" Name=\"Scene\">\n";
    size_t node = 0;
    // The length is checked only before a panel is started, so the result runs over size by up to
    // one panel and the closing tag.
    while (static_cast<size_t>(out.tellp()) < size) {
        ++node;
        out << "  <!-- panel " << node << " -->\n";
        out << "  <Node Class=\"SpriteNode\" Name=\"panel_" << node << "\">\n    <Properties>\n";
        out << "      <Property Name=\"Position\" Type=\"vector3d\" Value=\"" << coordinate(random) << ", "
            << coordinate(random) << ", 0\"/>\n";
        out << "      <Property Name=\"Visible\" Type=\"bool\" Value=\"true\"/>\n";
        // std::hex stays in force on the stream until std::dec; without the switch back, the node
        // and key numbers that follow would be written in hexadecimal.
        out << "      <Property Name=\"TintColor\" Type=\"color\" Value=\"ff" << std::hex
            << (random() & 0xFFFFFF) << std::dec << "\"/>\n";
        out << "      <Property Name=\"Texture\" Type=\"string\" Value=\"images/ui/panel_" << node % 97
            << ".timg\"/>\n    </Properties>\n";
        out << "    <States>\n      <State Name=\"work\">\n        <Animator Type=\"KeyFrame\" "
               "Name=\"move\">\n";
        for (int key = 0; key < 4; ++key) {
            out << "          <KeyFrame t=\"" << key * 125 << "\" i=\"" << key % 31 << "\" Value0=\""
                << coordinate(random) << ", " << coordinate(random) << ", 0\"/>\n";
        }
        out << "        </Animator>\n      </State>\n    </States>\n";
        // The last word is split before its "e" because a hex escape takes in every hex digit that
        // follows: "\x9Fe" would be read as one escape.
        out << "    <Node Class=\"TextNode\" Name=\"caption_" << node
            << "\" Text=\"%Level_Caption%\">Gold &amp; wood &lt;" << node << "&gt; \xC2\xA7 "
            << "Gr\xC3\xB6\xC3\x9F"
            << "e</Node>\n  </Node>\n";
    }
    out << "</SceneNode>\n";
    // The text above is ASCII but for a few UTF-8 pairs, widened here unit by unit.
    const std::string narrow = out.str();
    std::u16string wide;
    wide.reserve(narrow.size());
    for (size_t i = 0; i < narrow.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(narrow[i]);
        if (c >= 0xC0 && i + 1 < narrow.size()) {
            // Joins a two-byte sequence and steps past its second byte: C3 B6 gives (3 << 6) |
            // 0x36 = 0xF6. Longer sequences are not handled, so characters added to the text above
            // must stay below U+0800.
            wide += static_cast<char16_t>(((c & 0x1F) << 6) | (narrow[++i] & 0x3F));
        } else {
            wide += static_cast<char16_t>(c);
        }
    }
    return wide;
}

struct SDocumentSet {
    std::string label;
    std::vector<std::string> documents;
    size_t bytes = 0;
    // RapidXML reads no UTF-16.
    bool rapid = true;
};

constexpr int kRounds = 9;

// The sample data's files that are XML (those the peers read), in path order.
SDocumentSet findSampleDocuments() {
    SDocumentSet set;
    set.label = "xml sample-data";
    datagen::SSampleData sample;
    datagen::generateSampleData(sample);
    for (const auto& [path, bytes] : sample.kit.data.files()) {
        SWalk expat;
        SWalk pugi;
        SWalk rapid;
        // The cheap tests come first and spare the parsers files that cannot be XML. A file is
        // kept only when all three peers accept it, which is why rapid can stay true for this set.
        if (bytes.empty() || bytes.find('<') == std::string::npos || !walkExpat(bytes, expat) ||
            !walkPugi(bytes, pugi) || !walkRapid(bytes, rapid)) {
            continue;
        }
        set.bytes += bytes.size();
        // Copied, since sample goes away when the function returns.
        set.documents.push_back(bytes);
    }
    return set;
}

void addDocumentSet(const SDocumentSet& set) {
    if (set.documents.empty()) {
        std::printf("%s: no documents found, not measured\n", set.label.c_str());
        return;
    }
    // The benchmarks registered below run later, from runComparisons, and keep this pointer. The
    // set must neither move nor be destroyed until then.
    const auto* documents = &set.documents;
    const int64_t bytes = static_cast<int64_t>(set.bytes);
    const int64_t count = static_cast<int64_t>(set.documents.size());
    std::printf("%s: %zu documents, %zu bytes\n", set.label.c_str(), set.documents.size(), set.bytes);
    const auto ours = [documents] {
        for (const std::string& d : *documents) {
            benchmark::DoNotOptimize(walkOurs(d));
        }
    };
    // Wraps a peer's walk function in the same loop over the documents as ours, so that the two
    // sides of a pairing differ in the parser alone.
    const auto peer = [documents](bool (*walkPeer)(const std::string&, SWalk&)) {
        return [documents, walkPeer] {
            for (const std::string& d : *documents) {
                SWalk walk;
                benchmark::DoNotOptimize(walkPeer(d, walk));
                benchmark::DoNotOptimize(walk);
            }
        };
    };
    tov::bench::addAlternating(set.label, "pugixml", bytes, count, "docs", kRounds, ours, peer(walkPugi));
    if (set.rapid) {
        tov::bench::addAlternating(set.label, "RapidXML", bytes, count, "docs", kRounds, ours,
                                   peer(walkRapid));
    }
    tov::bench::addAlternating(set.label, "expat", bytes, count, "docs", kRounds, ours, peer(walkExpat));
}

// Every side must see the same elements for the times to compare.
bool sameWalks(const SDocumentSet& set) {
    SWalk ours;
    SWalk expat;
    SWalk pugi;
    SWalk rapid;
    bool ok = true;
    for (const std::string& d : set.documents) {
        const SWalk one = walkOurs(d);
        // walkOurs returns a fresh count for each document and is summed here, while the peers add
        // to the walk they are handed.
        ours.elements += one.elements;
        // ok stands last so that a failure does not stop the later documents from being walked.
        // Within one document the first peer to fail skips those after it, and their counts come
        // out lower.
        ok = walkExpat(d, expat) && walkPugi(d, pugi) && (!set.rapid || walkRapid(d, rapid)) && ok;
    }
    const std::string rapidCount = set.rapid ? std::to_string(rapid.elements) : "(not run)";
    std::printf("%s: elements ours %zu, expat %zu, pugixml %zu, RapidXML %s%s\n", set.label.c_str(),
                ours.elements, expat.elements, pugi.elements, rapidCount.c_str(),
                ok ? "" : " (a peer failed)");
    // An empty set passes with zero on every side; addDocumentSet then reports it as not measured.
    return ok && expat.elements == ours.elements && pugi.elements == ours.elements &&
           (!set.rapid || rapid.elements == ours.elements);
}

} // namespace

int main(int argc, char** argv) {
    const std::u16string scene = makeSceneDocument(10u << 20);
    // Static, so the documents the benchmarks point to last until the program ends.
    static std::vector<SDocumentSet> sets(2);
    sets[0].label = "xml scene-utf8";
    sets[0].documents.push_back(test::encodeText(scene, test::ETextEncoding::Utf8));
    sets[1].label = "xml scene-utf16";
    sets[1].documents.push_back(test::encodeText(scene, test::ETextEncoding::Utf16LittleEndian));
    sets[1].rapid = false;
    // Runs while sets holds just the two scene sets, each with one document. The sample set adds
    // up its own bytes and may be empty, where documents[0] would be out of range.
    for (SDocumentSet& set : sets) {
        set.bytes = set.documents[0].size();
    }
    // Has to come before the first addDocumentSet: growing the vector can move its elements, and
    // the registered benchmarks hold pointers into them.
    sets.push_back(findSampleDocuments());
    for (const SDocumentSet& set : sets) {
        // A mismatch ends the program before anything is timed, even if earlier sets have already
        // been registered.
        if (!sameWalks(set)) {
            return 1;
        }
        addDocumentSet(set);
    }
    return tov::bench::runComparisons(argc, argv);
}
