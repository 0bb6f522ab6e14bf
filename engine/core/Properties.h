#pragma once

#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/Map.h"
#include "engine/core/MathTypes.h"
#include "engine/core/PropertyData.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"

#include <cstdint>

namespace tov {

namespace scene {
class SAtlasTexture;
} // namespace scene

// A named set of property values in insertion order, with an index from name to the most recent
// entry of that name. Reference counted (count 1 when made). Names are narrow and compared exactly.
// Typed reads of an absent entry or of one of another kind give the kind's default.
class CProperties : public IReferenceCounted {
public:
    // An empty set whose values may refer to owner's content (not owned; may be null).
    explicit CProperties(content::CContentManager* owner);

    // A new set (count 1, the caller's) with the same owner, names and order, each value cloned.
    CProperties* clone() const;
    // Releases every value and removes every entry.
    void clear();

    content::CContentManager* getOwner() const { return m_owner; }

    // Appends an entry holding a reference to value (which may be empty); the name then finds it,
    // and an older entry of the same name stays in place, found only by position.
    void add(const core::CString& name, const CPropertyDataPtr& value);
    // Replaces the value of the entry the name finds (adding the new reference before releasing the
    // old), or adds an entry.
    void set(const core::CString& name, const CPropertyDataPtr& value);
    // The value the name finds (one more reference), or an empty holder.
    CPropertyDataPtr get(const core::CString& name) const;
    // The position of the entry the name finds, or -1.
    int32_t indexOf(const core::CString& name) const;
    bool hasProperty(const core::CString& name) const { return indexOf(name) != -1; }

    // Number of entries, with repeated names counted each time.
    uint32_t getCount() const { return m_entries.size(); }
    // The name of entry index; the empty string past the end.
    const core::CString& getNameAt(uint32_t index) const;
    // The value of entry index (one more reference); an empty holder past the end.
    CPropertyDataPtr getValueAt(uint32_t index) const;
    // Replaces the value of entry index (name and index unchanged); nothing past the end.
    void setValueAt(uint32_t index, const CPropertyDataPtr& value);

    // The value when it is of the kind, else false, 0 or 0.0.
    bool getBool(const core::CString& name) const;
    int32_t getInt(const core::CString& name) const;
    float getFloat(const core::CString& name) const;
    // The text form of a value of any kind; empty when absent or empty.
    core::CString getString(const core::CString& name) const;
    core::CStringW getStringW(const core::CString& name) const;

    // set with a new value of the matching kind.
    void setBool(const core::CString& name, bool value);
    void setInt(const core::CString& name, int32_t value);
    void setFloat(const core::CString& name, float value);
    void setString(const core::CString& name, const core::CString& value);
    void setStringW(const core::CString& name, const core::CStringW& value);
    void setColor(const core::CString& name, const video::CColor& value);
    void setVector2d(const core::CString& name, const core::CVector2d& value);
    void setVector3d(const core::CString& name, const core::CVector3d& value);
    void setStringWArray(const core::CString& name, const core::CArray<core::CStringW>& value);
    // set with a new atlasTexture value holding frame (may be null) with its own content manager.
    void setAtlasTexture(const core::CString& name, scene::SAtlasTexture* frame);

    // Writes the set: with header, the XML header first; with enclosing, inside an element named
    // elementName ("Properties" when empty) on lines of their own; then each entry that holds a value
    // as its value's element followed by a line break (entries without a value are left out). False
    // only for a null writer.
    bool saveToXml(io::IXmlWriter* writer, bool header, const core::CStringW& elementName,
                   bool enclosing) const;
    // Replaces the content with the entries of the element the reader stands on, up to its end tag
    // elementName ("Properties" when empty). Each child element is a value created by its element
    // name through the engine's property-value factory with this set's owner and named by its "Name"
    // attribute; an unnamed one adds nothing, an unregistered kind adds its name with no value, and
    // repeated names add an entry each. Children no value reads become entries of this set too.
    // True when the input ends before the end tag (the entries read so far stay). False for a null
    // reader (the set unchanged), for a failed name check with checkName (the set left empty), and
    // for sets nested deeper than XML_MAX_NESTING_DEPTH: one ERR line, and every enclosing set
    // being read fails too, keeping what it read before.
    bool loadFromXml(io::IXmlReader* reader, bool checkName, const core::CStringW& elementName);

protected:
    ~CProperties() override;

private:
    // Reads the entries after the set's opening tag up to its end tag or the end of the input.
    bool readEntries(io::IXmlReader* reader, const core::CStringW& element);

    struct SEntry {
        core::CString name;
        CPropertyDataPtr value;
    };

    content::CContentManager* m_owner;
    // Owned entries, in insertion order.
    core::CArray<SEntry*> m_entries;
    // Name to the position of its most recent entry. Mutable only because the map's search is not
    // const.
    mutable core::CMap<core::CString, int32_t> m_index;
};

} // namespace tov
