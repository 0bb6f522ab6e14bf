#pragma once

#include "engine/core/Array.h"
#include "engine/core/PropertyData.h"
#include "engine/core/Strings.h"

namespace tov {

// A list of wide strings (a list node's texts). It has no text form: its texts are empty and
// reading text changes nothing.
class CPropertyDataStringWArray
    : public detail::CPropertyDataValue<CPropertyDataStringWArray, core::CArray<core::CStringW>,
                                        PROPERTY_DATA_STRINGW_ARRAY> {
public:
    static constexpr const char16_t* kTypeName = u"stringwArray";
    static constexpr const char16_t* kClassName = u"CPropertyDataStringWArray";
    using CPropertyDataValue::CPropertyDataValue;

    // Always empty.
    core::CString toString() const override { return core::CString(); }
    core::CStringW toStringW() const override { return core::CStringW(); }
    // Do nothing.
    void fromString(const core::CString&) override {}
    void fromStringW(const core::CStringW&) override {}
    // At t >= 1 out takes a copy of target's list and the result is true; else out stays and it is
    // false.
    bool interpolate(const IPropertyData* target, IPropertyData* out, float t) const override {
        return takeTargetWhenReached(target, out, t);
    }

    // Empties the list, then, unless the element is empty, reads up to the end tag "stringwArray":
    // each element "stringw" adds the value of its first attribute (empty without one); every other
    // node is passed over. Nothing for a null reader.
    void loadFromXml(io::IXmlReader* reader) override;
    // Writes the element "stringwArray" with the attribute "Name", one empty element "stringw" with
    // the attribute "Value" per string, each followed by a line break, and the closing tag.
    void saveToXml(io::IXmlWriter* writer, const core::CString& name) const override;

    // The same count of strings, equal at each position.
    static bool valuesEqual(const core::CArray<core::CStringW>& a, const core::CArray<core::CStringW>& b);

protected:
    ~CPropertyDataStringWArray() override = default;
};

} // namespace tov
