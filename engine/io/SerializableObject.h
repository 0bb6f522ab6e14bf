#pragma once

namespace tov {

class CProperties;

namespace io {

// An object whose values are written into and read back from a property set (the form its
// files hold them in).
class ISerializableObject {
public:
    // Writes the object's values into properties (not owned); nothing for null.
    virtual void serialize(CProperties* properties) const = 0;
    // Reads the object's values from properties (not owned); absent names leave values as they
    // are; nothing for null.
    virtual void deserialize(CProperties* properties) = 0;

protected:
    virtual ~ISerializableObject() = default;
};

} // namespace io
} // namespace tov
