#pragma once

#include <cassert>
#include <cstdint>
#include <utility>

namespace tov {
namespace core {

// The engine's ordered associative container: a red-black tree of individually allocated nodes
// with unique keys. Keys are compared by K's operator== first, then by its operator<, so a key type
// whose less-than is only a partial order still inserts (an unordered key goes right) but cannot be
// searched reliably. The map owns its nodes; a pointer value is not deleted or released. Nodes never
// move: an erase or insert leaves every other node, its key and its value where they were.
template <class K, class V> class CMap {
public:
    class CIterator;

    // One entry: its key (fixed while in the map), its value and its links in the tree.
    class CNode {
    public:
        const K& getKey() const { return m_key; }
        V& getValue() { return m_value; }
        const V& getValue() const { return m_value; }

        // The links and colour, read only; null where the tree has no node.
        const CNode* getParent() const { return m_parent; }
        const CNode* getLeft() const { return m_left; }
        const CNode* getRight() const { return m_right; }
        bool isRed() const { return m_red; }

    private:
        friend class CMap;

        template <class... Args>
        explicit CNode(const K& key, Args&&... valueArgs)
            : m_key(key), m_value(std::forward<Args>(valueArgs)...) {}
        CNode(const CNode&) = delete;
        CNode& operator=(const CNode&) = delete;

        CNode* m_parent = nullptr;
        CNode* m_left = nullptr;
        CNode* m_right = nullptr;
        bool m_red = true;
        K m_key;
        V m_value;
    };

    // A key and a value built by the caller to insert both at once.
    class CPair {
    public:
        CPair(const K& pairKey, const V& pairValue) : key(pairKey), value(pairValue) {}
        K key;
        V value;
    };

    // A position in the map: a node, or the end. Stays valid while its node is in the map, whatever
    // else is inserted or erased. Forward only.
    class CIterator {
    public:
        // Belongs to no map: at the end, and reset leaves it there.
        CIterator() = default;

        // Moves to the smallest key when atLowest is true, else to the largest; the end when empty.
        void reset(bool atLowest) { m_current = m_root != nullptr ? extreme(*m_root, atLowest) : nullptr; }

        // Moves to the next greater key, or to the end after the largest. The end stays the end.
        CIterator& operator++() {
            m_current = successor(m_current);
            return *this;
        }

        bool operator==(const CIterator& other) const {
            return m_root == other.m_root && m_current == other.m_current;
        }
        bool operator!=(const CIterator& other) const { return !(*this == other); }

        // The current node, owned by the map; null at the end.
        CNode* getNode() const { return m_current; }

        // The current node; not at the end.
        CNode& operator*() const {
            assert(m_current != nullptr);
            return *m_current;
        }

    private:
        friend class CMap;

        CIterator(CNode* const* root, CNode* current) : m_root(root), m_current(current) {}

        // Where the map keeps its root rather than a copy of it: a rebalance or an erase can move
        // the root, and a copied root would then never compare equal to end() or reset into a
        // freed node.
        CNode* const* m_root = nullptr;
        CNode* m_current = nullptr;
    };

    CMap() = default;
    ~CMap() { clear(); }

    // A copy would share nodes with its source; the content cache keeps maps as values through
    // operator[], which builds them in place.
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;

    // Inserts a copy of key and value unless an equal key is present. Returns the node holding the
    // key and true when it was inserted; false when the key was present, whose value is unchanged.
    std::pair<CIterator, bool> insert(const K& key, const V& value) { return insertWith(key, value); }

    // insert (pair.key, pair.value).
    std::pair<CIterator, bool> insert(const CPair& pair) { return insertWith(pair.key, pair.value); }

    // The node holding an equal key, or end().
    CIterator find(const K& key) {
        CNode* node = m_root;
        while (node != nullptr && !(key == node->m_key)) {
            node = key < node->m_key ? node->m_left : node->m_right;
        }
        return CIterator(&m_root, node);
    }

    // The value of key, inserting key with a value-initialised V (0, null) when absent.
    V& operator[](const K& key) { return insertWith(key).first.getNode()->m_value; }

    // Removes the node at position (a node of this map, not the end) and returns its
    // in-order successor, or end() after the largest key. No other node moves or changes.
    CIterator erase(const CIterator& position) {
        assert(position.m_root == &m_root && position.m_current != nullptr);
        if (position.m_root != &m_root || position.m_current == nullptr) {
            return end();
        }
        CNode* const next = successor(position.m_current);
        unlink(position.m_current);
        delete position.m_current;
        --m_size;
        return CIterator(&m_root, next);
    }

    // Destroys every node, children before their parent; the map is then empty.
    void clear() {
        CNode* node = firstInPostOrder(m_root);
        while (node != nullptr) {
            CNode* const parent = node->m_parent;
            CNode* next = parent;
            if (parent != nullptr && parent->m_left == node && parent->m_right != nullptr) {
                next = firstInPostOrder(parent->m_right);
            }
            delete node;
            node = next;
        }
        m_root = nullptr;
        m_size = 0;
    }

    uint32_t size() const { return m_size; }

    // On the smallest key; end() when the map is empty.
    CIterator begin() { return CIterator(&m_root, extreme(m_root, true)); }
    CIterator end() { return CIterator(&m_root, nullptr); }

private:
    template <class... Args> std::pair<CIterator, bool> insertWith(const K& key, Args&&... valueArgs) {
        CNode* parent = nullptr;
        bool goesLeft = false;
        for (CNode* node = m_root; node != nullptr;) {
            if (key == node->m_key) {
                return {CIterator(&m_root, node), false};
            }
            parent = node;
            goesLeft = key < node->m_key;
            node = goesLeft ? node->m_left : node->m_right;
        }
        CNode* const fresh = new CNode(key, std::forward<Args>(valueArgs)...);
        ++m_size;
        fresh->m_parent = parent;
        if (parent == nullptr) {
            fresh->m_red = false;
            m_root = fresh;
        } else {
            (goesLeft ? parent->m_left : parent->m_right) = fresh;
            rebalanceAfterInsert(fresh);
        }
        return {CIterator(&m_root, fresh), true};
    }

    static CNode* extreme(CNode* node, bool lowest) {
        while (node != nullptr) {
            CNode* const next = lowest ? node->m_left : node->m_right;
            if (next == nullptr) {
                break;
            }
            node = next;
        }
        return node;
    }

    static CNode* successor(CNode* node) {
        if (node == nullptr) {
            return nullptr;
        }
        if (node->m_right != nullptr) {
            return extreme(node->m_right, true);
        }
        while (node->m_parent != nullptr && node->m_parent->m_right == node) {
            node = node->m_parent;
        }
        return node->m_parent;
    }

    static CNode* firstInPostOrder(CNode* node) {
        while (node != nullptr && (node->m_left != nullptr || node->m_right != nullptr)) {
            node = node->m_left != nullptr ? node->m_left : node->m_right;
        }
        return node;
    }

    static bool isRed(const CNode* node) { return node != nullptr && node->m_red; }

    // Puts replacement (possibly null) where node hangs, under node's parent or as the root.
    void replaceInParent(CNode* node, CNode* replacement) {
        CNode* const parent = node->m_parent;
        if (parent == nullptr) {
            m_root = replacement;
        } else if (parent->m_left == node) {
            parent->m_left = replacement;
        } else {
            parent->m_right = replacement;
        }
        if (replacement != nullptr) {
            replacement->m_parent = parent;
        }
    }

    // toRight = false rotates left (node's right child rises), true rotates right.
    void rotate(CNode* node, bool toRight) {
        CNode* const risen = toRight ? node->m_left : node->m_right;
        CNode*& inner = toRight ? risen->m_right : risen->m_left;
        (toRight ? node->m_left : node->m_right) = inner;
        if (inner != nullptr) {
            inner->m_parent = node;
        }
        replaceInParent(node, risen);
        if (m_root == risen) {
            risen->m_red = false;
        }
        inner = node;
        node->m_parent = risen;
    }

    void rebalanceAfterInsert(CNode* node) {
        while (node != m_root && isRed(node->m_parent)) {
            CNode* parent = node->m_parent;
            CNode* const grandparent = parent->m_parent;
            const bool parentIsLeft = grandparent->m_left == parent;
            CNode* const uncle = parentIsLeft ? grandparent->m_right : grandparent->m_left;
            if (isRed(uncle)) {
                parent->m_red = false;
                uncle->m_red = false;
                grandparent->m_red = true;
                node = grandparent;
                continue;
            }
            if (node == (parentIsLeft ? parent->m_right : parent->m_left)) {
                node = parent;
                rotate(node, !parentIsLeft);
                parent = node->m_parent;
            }
            parent->m_red = false;
            grandparent->m_red = true;
            rotate(grandparent, parentIsLeft);
        }
        m_root->m_red = false;
    }

    // Takes node out of the tree without touching any key or value: a node with two children gives
    // its place and colour to its in-order successor, which keeps its own memory.
    void unlink(CNode* node) {
        CNode* filler;
        CNode* fillerParent;
        bool removedBlack;
        if (node->m_left == nullptr || node->m_right == nullptr) {
            filler = node->m_left != nullptr ? node->m_left : node->m_right;
            fillerParent = node->m_parent;
            removedBlack = !node->m_red;
            replaceInParent(node, filler);
        } else {
            CNode* const heir = extreme(node->m_right, true);
            removedBlack = !heir->m_red;
            filler = heir->m_right;
            if (heir->m_parent == node) {
                fillerParent = heir;
            } else {
                fillerParent = heir->m_parent;
                replaceInParent(heir, filler);
                heir->m_right = node->m_right;
                heir->m_right->m_parent = heir;
            }
            heir->m_left = node->m_left;
            heir->m_left->m_parent = heir;
            std::swap(heir->m_red, node->m_red);
            replaceInParent(node, heir);
        }
        if (removedBlack) {
            rebalanceAfterErase(filler, fillerParent);
        }
    }

    // node may be null (an empty place), hence its parent travels with it.
    void rebalanceAfterErase(CNode* node, CNode* parent) {
        while (node != m_root && !isRed(node)) {
            const bool nodeIsLeft = parent->m_left == node;
            CNode* sibling = nodeIsLeft ? parent->m_right : parent->m_left;
            if (isRed(sibling)) {
                sibling->m_red = false;
                parent->m_red = true;
                rotate(parent, !nodeIsLeft);
                sibling = nodeIsLeft ? parent->m_right : parent->m_left;
            }
            CNode* nearNephew = nodeIsLeft ? sibling->m_left : sibling->m_right;
            CNode* farNephew = nodeIsLeft ? sibling->m_right : sibling->m_left;
            if (!isRed(nearNephew) && !isRed(farNephew)) {
                sibling->m_red = true;
                node = parent;
                parent = node->m_parent;
                continue;
            }
            if (!isRed(farNephew)) {
                nearNephew->m_red = false;
                sibling->m_red = true;
                rotate(sibling, nodeIsLeft);
                sibling = nodeIsLeft ? parent->m_right : parent->m_left;
                farNephew = nodeIsLeft ? sibling->m_right : sibling->m_left;
            }
            sibling->m_red = parent->m_red;
            parent->m_red = false;
            farNephew->m_red = false;
            rotate(parent, !nodeIsLeft);
            node = m_root;
        }
        if (node != nullptr) {
            node->m_red = false;
        }
    }

    CNode* m_root = nullptr;
    uint32_t m_size = 0;
};

// Erases every entry of a map of counted objects and releases each, one at a time from the front,
// so that a destructor that reaches the map finds only the entries still held.
template <class K, class V> void releaseAllValues(CMap<K, V*>& map) {
    while (map.size() != 0) {
        typename CMap<K, V*>::CIterator first = map.begin();
        V* value = first.getNode()->getValue();
        map.erase(first);
        value->release();
    }
}

} // namespace core
} // namespace tov
