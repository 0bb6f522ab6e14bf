#pragma once

#include "engine/core/Array.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"
#include "engine/io/Files.h"

#include <cstddef>
#include <cstdint>

namespace tov {
namespace io {

// A streaming writer of the data files' XML dialect as UTF-16 little-endian text. The caller
// places the line breaks; opening and closing tags are indented with tabs by nesting depth.
// Reference counted (count 1 at construction). Over a null file every operation does nothing;
// the file's write results are not examined.
class IXmlWriter : public IReferenceCounted {
public:
    // Writes the byte-order mark FF FE, "<?xml version=\"1.0\"?>" and a line break.
    virtual void writeXmlHeader() = 0;
    // Writes an opening tag (or an empty element " />") with the pairs at the indexes both lists
    // have; values are escaped, names are not. Nothing for a null name.
    virtual void writeElement(const char16_t* name, bool empty,
                              const core::CArray<core::CStringW>& attributeNames,
                              const core::CArray<core::CStringW>& attributeValues) = 0;
    // The same with up to five pairs; a pair whose name or value is null is left out.
    virtual void writeElement(const char16_t* name, bool empty, const char16_t* name1 = nullptr,
                              const char16_t* value1 = nullptr, const char16_t* name2 = nullptr,
                              const char16_t* value2 = nullptr, const char16_t* name3 = nullptr,
                              const char16_t* value3 = nullptr, const char16_t* name4 = nullptr,
                              const char16_t* value4 = nullptr, const char16_t* name5 = nullptr,
                              const char16_t* value5 = nullptr) = 0;
    // Writes "<!--", the text escaped, "-->". Nothing for a null text.
    virtual void writeComment(const char16_t* text) = 0;
    // Writes "</name>", indented unless it follows text. Nothing for a null name.
    virtual void writeClosingTag(const char16_t* name) = 0;
    // Writes the text with & < > " ' CR LF as entities. Nothing for a null text.
    virtual void writeText(const char16_t* text) = 0;
    // Writes "\r\n".
    virtual void writeLineBreak() = 0;

protected:
    ~IXmlWriter() override = default;
};

// The writer over an output file.
class CXmlWriter : public IXmlWriter {
public:
    // Takes its own reference to file (may be null: the writer writes nothing).
    explicit CXmlWriter(IOutputFile* file);

    void writeXmlHeader() override;
    void writeElement(const char16_t* name, bool empty, const core::CArray<core::CStringW>& attributeNames,
                      const core::CArray<core::CStringW>& attributeValues) override;
    void writeElement(const char16_t* name, bool empty, const char16_t* name1 = nullptr,
                      const char16_t* value1 = nullptr, const char16_t* name2 = nullptr,
                      const char16_t* value2 = nullptr, const char16_t* name3 = nullptr,
                      const char16_t* value3 = nullptr, const char16_t* name4 = nullptr,
                      const char16_t* value4 = nullptr, const char16_t* name5 = nullptr,
                      const char16_t* value5 = nullptr) override;
    void writeComment(const char16_t* text) override;
    void writeClosingTag(const char16_t* name) override;
    void writeText(const char16_t* text) override;
    void writeLineBreak() override;

protected:
    ~CXmlWriter() override;

private:
    // Writes "<name" after the indentation; the attributes follow.
    void openTag(const char16_t* name);
    void writeAttribute(const char16_t* name, const char16_t* value);
    // Writes ">" and goes one level deeper, or " />".
    void closeTag(bool empty);
    void writeIndentation();
    void put(const char16_t* units, size_t count);
    void put(const char16_t* text);

    IOutputFile* m_file;
    int32_t m_depth = 0;
    bool m_textWritten = false;
};

} // namespace io
} // namespace tov
