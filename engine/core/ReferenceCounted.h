#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

namespace tov {

// Intrusive reference count of engine objects. A new object has count 1, and that reference
// belongs to its creator's caller. Objects die only through release. Classes that inherit it
// along several interface lines take it as a virtual base, so each object has one count.
class IReferenceCounted {
public:
    IReferenceCounted() = default;
    // A copy is a new object with its own single reference.
    IReferenceCounted(const IReferenceCounted&) {}
    IReferenceCounted& operator=(const IReferenceCounted&) { return *this; }

    // Adds a reference; returns this object.
    IReferenceCounted* addRef() {
        ++m_referenceCount;
        return this;
    }

    // Adds a reference when object is not null; returns object.
    template <class T> static T* addRefIfNotNull(T* object) {
        if (object) {
            object->addRef();
        }
        return object;
    }

    // Drops a reference; deletes the object and returns true when it was the last.
    bool release() {
        if (--m_referenceCount == 0) {
            delete this;
            return true;
        }
        return false;
    }

    int32_t getReferenceCount() const { return m_referenceCount; }

protected:
    virtual ~IReferenceCounted() = default;

private:
    int32_t m_referenceCount = 1;
};

// Releases the object held in a member slot (through its one count, plain or virtual base)
// and nulls the slot; a null slot stays as it is.
template <class T> void releaseContent(T*& slot) {
    if (slot) {
        T* object = slot;
        slot = nullptr;
        static_cast<IReferenceCounted*>(object)->release();
    }
}

// The same for any reference slot; the name other parts of the engine use.
template <class T> void releaseAndClear(T*& slot) {
    releaseContent(slot);
}

// Stores value in slot, taking over the caller's reference to it, and releases the reference the
// slot held before, also when it is the same object. The old object goes last, so it may own the
// new one.
template <class T> void replaceReference(T*& slot, T* value) {
    T* old = slot;
    slot = value;
    if (old) {
        static_cast<IReferenceCounted*>(old)->release();
    }
}

// Assigns a counted reference: adds the new reference before releasing the old one.
template <class T> void assignReference(T*& slot, T* value) {
    if (slot == value) {
        return;
    }
    IReferenceCounted::addRefIfNotNull(value);
    T* old = slot;
    slot = value;
    if (old) {
        static_cast<IReferenceCounted*>(old)->release();
    }
}

namespace core {

// Holds one reference to an object: set adopts a reference without adding one, and the
// holder releases it when destroyed (main's holder of the application object).
template <class T> class CRefHolder {
public:
    CRefHolder() = default;
    explicit CRefHolder(T* object) : m_object(object) {}
    CRefHolder(const CRefHolder& other) : m_object(IReferenceCounted::addRefIfNotNull(other.m_object)) {}
    ~CRefHolder() { releaseContent(m_object); }

    // Adds the new reference first, then releases the old one; the same object is a no-op.
    CRefHolder& operator=(const CRefHolder& other) {
        assignReference(m_object, other.m_object);
        return *this;
    }

    // Adopts the caller's reference; releases the previously held object afterwards.
    void set(T* object) { replaceReference(m_object, object); }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

} // namespace core

// In the body of a class with a type test: its static and virtual type id and isKindOf (its own
// id, then BaseClass's chain). Leaves the class in its public section.
#define TOV_TYPE_ID(BaseClass, TypeId)                                                                       \
public:                                                                                                      \
    static constexpr int32_t getStaticTypeId() {                                                             \
        return TypeId;                                                                                       \
    }                                                                                                        \
    int32_t getTypeId() const override {                                                                     \
        return TypeId;                                                                                       \
    }                                                                                                        \
    bool isKindOf(int32_t typeId) const override {                                                           \
        return typeId == TypeId || BaseClass::isKindOf(typeId);                                              \
    }

namespace detail {
template <class T, class U, class = void> struct CanStaticDowncast : std::false_type {};
template <class T, class U>
struct CanStaticDowncast<T, U, std::void_t<decltype(static_cast<T*>(std::declval<U*>()))>> : std::true_type {
};
} // namespace detail

// Type-tested cast: null for null or for an object that is not of kind T; adjusts the pointer
// where T's part does not start the object. The type test is the only check made.
template <class T, class U> T* castTo(U* object) {
    if (!object || !object->isKindOf(T::getStaticTypeId())) {
        return nullptr;
    }
    if constexpr (detail::CanStaticDowncast<T, U>::value) {
        return static_cast<T*>(object);
    } else {
        // Across a virtual base or a sibling interface only the dynamic cast can find T's part.
        return dynamic_cast<T*>(object);
    }
}

// The object's own type test for T (no null test: the caller passes an object).
template <class T, class U> bool isKindOf(U* object) {
    return object->isKindOf(T::getStaticTypeId());
}

} // namespace tov
