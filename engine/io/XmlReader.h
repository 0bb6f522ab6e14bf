#pragma once

#include "engine/core/Array.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"
#include "engine/io/Files.h"

#include <cstdint>
#include <string>

namespace tov {
namespace io {

// Kinds of node the XML reader hands out.
enum EXmlNodeType : int32_t {
    XML_NODE_NONE = 0,        // no node read yet
    XML_NODE_ELEMENT = 1,     // an opening tag, also an empty element
    XML_NODE_ELEMENT_END = 2, // a closing tag
    XML_NODE_TEXT = 3,
    XML_NODE_COMMENT = 4, // also any other "<!" construct that is not CDATA
    XML_NODE_CDATA = 5,
    XML_NODE_UNKNOWN = 6, // a "<?" construct such as the declaration
};

// The deepest nesting the readers of the data files follow (scene nodes, nested property sets);
// deeper input is taken as broken rather than risking the stack.
constexpr uint32_t XML_MAX_NESTING_DEPTH = 256;

// A forward-only pull reader of the data files' XML dialect: one node per read, no tree, no
// validation, no namespaces. Reference counted (count 1 at construction).
class IXmlReader : public IReferenceCounted {
public:
    // Moves to the next node; false when there is no text, at the end of the document, or when
    // an element breaks off without its quotes (the reader then holds no node).
    virtual bool read() = 0;
    // True when the current element ends in "/>" (it has no closing-tag node).
    virtual bool isEmptyElement() const = 0;
    // The current node's kind (EXmlNodeType).
    virtual int32_t getNodeType() const = 0;
    // The element's name, or the text of a text, comment or CDATA node; valid until next read.
    virtual const core::CStringW& getNodeName() const = 0;
    // The same string as getNodeName.
    virtual const core::CStringW& getNodeText() const = 0;
    // Number of attributes of the current element.
    virtual int32_t getAttributeCount() const = 0;
    // The attribute's name; the empty string for an index out of range.
    virtual const core::CStringW& getAttributeName(int32_t index) const = 0;
    // The value of the first attribute named exactly name; empty when absent or name is empty.
    virtual const core::CStringW& getAttributeValue(const char16_t* name) const = 0;
    // The attribute's value; empty for an index out of range.
    virtual const core::CStringW& getAttributeValueAt(int32_t index) const = 0;
    // The value read as a signed 32-bit decimal; defaultValue only when out of range.
    virtual int32_t getIntAttributeAt(int32_t index, int32_t defaultValue) const = 0;
    // The same, found by name; defaultValue only when absent.
    virtual int32_t getIntAttribute(const char16_t* name, int32_t defaultValue) const = 0;
    // The value read as a signed 64-bit decimal (wrapping); defaultValue when out of range.
    virtual int64_t getInt64AttributeAt(int32_t index, int32_t defaultValue) const = 0;
    // The same, found by name; defaultValue only when absent.
    virtual int64_t getInt64Attribute(const char16_t* name, int32_t defaultValue) const = 0;
    // The value read as a float; defaultValue only when out of range.
    virtual float getFloatAttributeAt(int32_t index, float defaultValue) const = 0;
    // The same, found by name; defaultValue only when absent.
    virtual float getFloatAttribute(const char16_t* name, float defaultValue) const = 0;
    // The process-wide entity table: each entry is the replacement character followed by the
    // entity's text after "&", ";" included (u"<lt;" stands for "&lt;").
    virtual const core::CArray<core::CStringW>& getEntities() const = 0;
    // Appends an entry in the table's form, for every reader from then on; empty is ignored.
    virtual void addEntity(const core::CStringW& entity) = 0;
    // The path of the file read (its getPath at construction); empty for a reader of no file.
    virtual const core::CStringW& getPath() const = 0;

protected:
    ~IXmlReader() override = default;
};

// line followed by ": " and the path of the file reader reads, so that a reader's log line names
// its file; line alone for a null reader or one of no file.
core::CStringW withXmlFileName(const core::CStringW& line, const IXmlReader* reader);

// Moves reader past the element it stands on, content included (nothing for an empty element).
// False when the input ends first.
bool skipXmlElement(IXmlReader* reader);

// One attribute of the current element.
struct SXmlAttribute {
    core::CStringW name;
    core::CStringW value;
};

// The reader over a whole file, decoded at construction: UTF-32 or UTF-16 (either byte order)
// or UTF-8 after their byte-order marks; without a mark every byte is one character (Latin-1).
class CXmlReader : public IXmlReader {
public:
    // Reads and decodes the whole file from its position; keeps no reference to it. A null,
    // empty or unreadable file gives a reader whose first read is false.
    explicit CXmlReader(IInputFile* file);

    bool read() override;
    bool isEmptyElement() const override { return m_emptyElement; }
    int32_t getNodeType() const override { return m_nodeType; }
    const core::CStringW& getNodeName() const override { return m_nodeName; }
    const core::CStringW& getNodeText() const override { return m_nodeName; }
    int32_t getAttributeCount() const override { return static_cast<int32_t>(m_attributeCount); }
    const core::CStringW& getAttributeName(int32_t index) const override;
    const core::CStringW& getAttributeValue(const char16_t* name) const override;
    const core::CStringW& getAttributeValueAt(int32_t index) const override;
    int32_t getIntAttributeAt(int32_t index, int32_t defaultValue) const override;
    int32_t getIntAttribute(const char16_t* name, int32_t defaultValue) const override;
    int64_t getInt64AttributeAt(int32_t index, int32_t defaultValue) const override;
    int64_t getInt64Attribute(const char16_t* name, int32_t defaultValue) const override;
    float getFloatAttributeAt(int32_t index, float defaultValue) const override;
    float getFloatAttribute(const char16_t* name, float defaultValue) const override;
    const core::CArray<core::CStringW>& getEntities() const override;
    void addEntity(const core::CStringW& entity) override;
    const core::CStringW& getPath() const override { return m_path; }

protected:
    ~CXmlReader() override;

private:
    const SXmlAttribute* findAttribute(const char16_t* name) const;
    const SXmlAttribute* attributeAt(int32_t index) const;
    void readElementEnd(const char16_t* p);
    bool readElement(const char16_t* p);

    char16_t* m_text = nullptr;
    const char16_t* m_cursor = nullptr;
    const char16_t* m_textStart = nullptr;
    uint32_t m_textLength = 0;
    int32_t m_nodeType = XML_NODE_NONE;
    core::CStringW m_nodeName;
    bool m_emptyElement = false;
    // The current element's attributes are the first m_attributeCount slots; later slots are kept
    // for the next elements.
    core::CArray<SXmlAttribute> m_attributes;
    uint32_t m_attributeCount = 0;
    // Reused while entities are replaced.
    std::u16string m_scratch;
    core::CStringW m_path;
};

} // namespace io
} // namespace tov
