#pragma once

// The generator's XML: an element tree written through the engine's XML writer, stored as UTF-8
// with its byte-order mark. Elements with children, and those marked as containers, get an end
// tag; the others are written empty.

#include <string>
#include <utility>
#include <vector>

namespace datagen {

struct SXmlElement {
    SXmlElement() = default;
    explicit SXmlElement(std::string elementName, bool isContainer = false)
        : name(std::move(elementName)), container(isContainer) {}

    // Adds an attribute (kept in order) and returns the element, for chains.
    SXmlElement& set(const std::string& attribute, const std::string& value);
    // Appends a child and returns it.
    SXmlElement& add(SXmlElement child);
    SXmlElement& add(const std::string& childName, bool isContainer = false);

    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<SXmlElement> children;
    std::string text; // written between the tags; makes the element a container
    bool container = false;
};

// The document: the XML header, then root; UTF-8 with its mark.
std::string writeXmlDocument(const SXmlElement& root);

// UTF-8 text as UTF-16 (a malformed byte stands for itself) and back.
std::u16string toUtf16(const std::string& text);
std::string toUtf8(const std::u16string& text);

// Decimal text of a number in the engine's plain forms: integers without a point, others with up
// to six decimals and no trailing zeros.
std::string number(double value);
// "x;y" and "x;y;z", the text forms of the vector values.
std::string vec2(double x, double y);
std::string vec3(double x, double y, double z);

} // namespace datagen
