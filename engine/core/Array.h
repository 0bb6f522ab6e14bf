#pragma once

#include "engine/core/Allocator.h"

#include <cstdint>
#include <type_traits>

namespace tov {
namespace core {

// The engine's growable sequence. Elements live in one block and move one by one by copy
// construction and destruction. An array of pointers never deletes or releases its pointees.
template <class T> class CArray {
public:
    CArray() = default;
    CArray(const CArray& other) { *this = other; }
    ~CArray() { clear(); }

    // Copies the other array's elements, count, capacity and sorted flag.
    CArray& operator=(const CArray& other) {
        if (&other == this) {
            return *this;
        }
        clear();
        if (other.m_allocated != 0) {
            m_data = m_allocator.allocate(other.m_allocated);
            m_ownsData = true;
        }
        m_used = other.m_used;
        m_sorted = other.m_sorted;
        m_allocated = other.m_allocated;
        for (uint32_t i = 0; i < m_used; ++i) {
            m_allocator.construct(m_data + i, other.m_data[i]);
        }
        return *this;
    }

    // Destroys every element and frees the block; the array is then new again (sorted).
    void clear() {
        if (m_ownsData) {
            for (uint32_t i = 0; i < m_used; ++i) {
                m_allocator.destruct(m_data + i);
            }
            m_allocator.deallocate(m_data);
        }
        m_data = nullptr;
        m_used = 0;
        m_allocated = 0;
        m_ownsData = false;
        m_sorted = true;
    }

    // Moves the elements into a new block of exactly count elements; a tail beyond it is destroyed.
    void resizeStorage(uint32_t count) {
        T* old = m_data;
        T* fresh = m_allocator.allocate(count);
        const uint32_t kept = m_used < count ? m_used : count;
        for (uint32_t i = 0; i < kept; ++i) {
            m_allocator.construct(fresh + i, old[i]);
        }
        if (m_ownsData) {
            for (uint32_t i = 0; i < m_used; ++i) {
                m_allocator.destruct(old + i);
            }
            m_allocator.deallocate(old);
        }
        m_data = fresh;
        m_allocated = count;
        if (m_allocated < m_used) {
            m_used = m_allocated;
        }
        m_ownsData = true;
    }

    // Sets the element count. Grows to exactly count when needed (no extra room). Slots it adds
    // are default-constructed and slots it drops destroyed, unless the element type is trivial.
    void setCount(uint32_t count) {
        if (count > m_allocated) {
            resizeStorage(count);
        }
        if constexpr (!std::is_trivially_default_constructible_v<T>) {
            for (uint32_t i = m_used; i < count; ++i) {
                m_allocator.constructDefault(m_data + i);
            }
        }
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (uint32_t i = count; i < m_used; ++i) {
                m_allocator.destruct(m_data + i);
            }
        }
        m_used = count;
    }

    // Inserts a copy of value before the element at index (index <= size). The value may be an
    // element of this array: it is taken as it was before the insertion.
    void insert(const T& value, uint32_t index) {
        const bool needsRoom = m_used + 1 > m_allocated;
        const bool aliased = &value >= m_data && &value < m_data + m_used;
        if (needsRoom || (aliased && index < m_used)) {
            const T copy(value);
            if (needsRoom) {
                resizeStorage(m_used + 1 + growthExtra());
            }
            insertFrom(copy, index);
        } else {
            insertFrom(value, index);
        }
    }

    void push_back(const T& value) { insert(value, m_used); }
    void push_front(const T& value) { insert(value, 0); }

    // Removes the element at index (index < size); the capacity stays.
    void erase(uint32_t index) {
        for (uint32_t i = index + 1; i < m_used; ++i) {
            m_allocator.destruct(m_data + i - 1);
            m_allocator.construct(m_data + i - 1, m_data[i]);
        }
        m_allocator.destruct(m_data + m_used - 1);
        --m_used;
    }

    // Removes the element at index (index < size) in constant time: the last element moves into
    // its place, so the order of the rest changes and the array is no longer known sorted.
    void eraseByMovingLast(uint32_t index) {
        const uint32_t last = m_used - 1;
        if (index != last) {
            m_allocator.destruct(m_data + index);
            m_allocator.construct(m_data + index, m_data[last]);
            m_sorted = false;
        }
        m_allocator.destruct(m_data + last);
        --m_used;
    }

    // No bounds test: index < size is the caller's duty.
    T& operator[](uint32_t index) { return m_data[index]; }
    const T& operator[](uint32_t index) const { return m_data[index]; }

    // The last element; the array must not be empty.
    T& back() { return m_data[m_used - 1]; }
    const T& back() const { return m_data[m_used - 1]; }

    uint32_t size() const { return m_used; }
    bool empty() const { return m_used == 0; }
    uint32_t getAllocated() const { return m_allocated; }
    bool isOwningData() const { return m_ownsData; }
    bool isSorted() const { return m_sorted; }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_used; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_used; }

    // Index of the first element equal to value, or -1.
    int32_t indexOf(const T& value) const {
        for (uint32_t i = 0; i < m_used; ++i) {
            if (m_data[i] == value) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }

    // Heapsort by the element's less-than, unless already known sorted. Not stable: equal
    // elements end in the order this exact heapsort leaves, which some callers rely on.
    void sort() {
        if (m_sorted || m_used < 2) {
            return;
        }
        for (int64_t i = (static_cast<int64_t>(m_used) - 1) / 2; i >= 0; --i) {
            const T value(m_data[i]);
            sink(value, static_cast<uint32_t>(i) + 1, m_used + 1);
        }
        // Swapping the top to the end and sinking the swapped-in element, done as one move.
        for (uint32_t i = m_used - 1; i > 0; --i) {
            const T value(m_data[i]);
            m_data[i] = m_data[0];
            sink(value, 1, i + 1);
        }
        m_sorted = true;
    }

    // Binary search of first..last (inclusive) in a range the caller has sorted; -1 when absent.
    int32_t binarySearch(const T& value, int32_t first, int32_t last) const {
        if (m_used == 0) {
            return -1;
        }
        int32_t m;
        do {
            m = (first + last) >> 1;
            if (value < m_data[m]) {
                last = m - 1;
            } else {
                first = m + 1;
            }
        } while ((value < m_data[m] || m_data[m] < value) && first <= last);
        if (!(value < m_data[m]) && !(m_data[m] < value)) {
            return m;
        }
        return -1;
    }

    int32_t binarySearch(const T& value) const {
        return binarySearch(value, 0, static_cast<int32_t>(m_used) - 1);
    }

private:
    uint32_t growthExtra() const {
        if (m_allocated < 5) {
            return 5;
        }
        if (m_allocated < 500) {
            return m_used;
        }
        return m_used / 4;
    }

    // Shifts the tail up by one and constructs the new element; room is already there.
    void insertFrom(const T& source, uint32_t index) {
        for (uint32_t j = m_used; j > index; --j) {
            if (j < m_used) {
                m_allocator.destruct(m_data + j);
            }
            m_allocator.construct(m_data + j, m_data[j - 1]);
        }
        if (index < m_used) {
            m_allocator.destruct(m_data + index);
        }
        m_allocator.construct(m_data + index, source);
        m_sorted = false;
        ++m_used;
    }

    // Sinks value from heap position p (1-based: position p is element p - 1), whose slot it
    // fills, among the positions below end. The children rise into the hole instead of being
    // swapped with the sinking element: the same comparisons, the same final order, a copy per
    // level instead of three.
    void sink(const T& value, uint32_t p, uint32_t end) {
        while (2 * p < end) {
            uint32_t c = 2 * p;
            if (c + 1 < end && m_data[c - 1] < m_data[c]) {
                c = c + 1;
            }
            if (!(value < m_data[c - 1])) {
                break;
            }
            m_data[p - 1] = m_data[c - 1];
            p = c;
        }
        m_data[p - 1] = value;
    }

    T* m_data = nullptr;
    uint32_t m_allocated = 0;
    uint32_t m_used = 0;
    CAllocator<T> m_allocator;
    bool m_ownsData = false;
    bool m_sorted = true;
};

} // namespace core
} // namespace tov
