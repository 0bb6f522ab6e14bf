#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace tov {
namespace core {

// Stateless element allocator embedded in arrays and strings: raw storage from the global
// operator new, construction and destruction in place.
template <class T> class CAllocator {
public:
    // Raw storage for count elements; constructs nothing.
    T* allocate(size_t count) { return static_cast<T*>(::operator new(count * sizeof(T))); }

    void deallocate(T* pointer) { ::operator delete(pointer); }

    // Copy-constructs one element in place.
    void construct(T* pointer, const T& value) { new (static_cast<void*>(pointer)) T(value); }

    // Default-constructs one element in place.
    void constructDefault(T* pointer) { new (static_cast<void*>(pointer)) T(); }

    // Runs the destructor in place; frees nothing.
    void destruct(T* pointer) { pointer->~T(); }
};

} // namespace core
} // namespace tov
