#pragma once

#include <cstdint>

namespace tov {
namespace host {
namespace d3d {

// The counting of every object of the Direct3D faces: a new object has count 1 (the creator's
// caller owns it); addRef and release return the new count; release at 0 destroys the object.
// Objects a getter hands out (a texture's surface, the back buffer, the render target) come with
// one more reference for the caller.
class IUnknownObject {
public:
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;

protected:
    virtual ~IUnknownObject() = default;
};

// The counting of an object of a face for a class that implements Interface: count 1 at
// construction, destroyed when a release brings it to 0.
template <class Interface> class CCountedObject : public Interface {
public:
    uint32_t addRef() override { return ++m_count; }
    uint32_t release() override {
        const uint32_t count = --m_count;
        if (count == 0) {
            delete this;
        }
        return count;
    }

private:
    uint32_t m_count = 1;
};

// Releases object when there is one and forgets it.
template <class T> void releaseFaceObject(T*& object) {
    if (object) {
        object->release();
        object = nullptr;
    }
}

} // namespace d3d
} // namespace host
} // namespace tov
