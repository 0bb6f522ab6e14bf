#pragma once

namespace tov {

class CProperties;

namespace io {

// Objects whose values are saved to and loaded from a property set (which is what their files
// hold). Not reference counted by itself: it is a mix-in beside a counted class.
class ISerializableObject {
public:
    // Adds the object's values to properties (not owned); nothing for null.
    virtual void serialize(CProperties* properties) const = 0;
    // Reads the object's values from properties (not owned); nothing for null.
    virtual void deserialize(CProperties* properties) = 0;

protected:
    virtual ~ISerializableObject() = default;
};

} // namespace io
} // namespace tov
