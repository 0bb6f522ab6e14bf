#include "engine/core/Map.h"
#include "engine/core/MathTypes.h"

#include "engine/core/Strings.h"
#include "tests/support/Tracked.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using tov::core::CMap;
using tov::test::STracked;

namespace {

// Reproduces the 3-D vector key's partial order: equal within 1e-6 per component, less only when
// every component is strictly less (so false whenever a component is NaN).
// The vector key: equality within 1e-6 per component, less-than only when every component is less.
using TolerantPoint = tov::core::CVector3d;

// Long enough to live on the heap, so a value that is never destroyed shows as a leak.
std::string heapText(int n) {
    return "value number " + std::to_string(n) + " kept on the heap by its string";
}

template <class K, class V> const typename CMap<K, V>::CNode* rootOf(CMap<K, V>& map) {
    const typename CMap<K, V>::CNode* node = map.begin().getNode();
    while (node != nullptr && node->getParent() != nullptr) {
        node = node->getParent();
    }
    return node;
}

// Black height of the subtree, counting the null leaves; records the first fault met.
template <class Node> int blackHeight(const Node* node, uint32_t& count, std::string& fault) {
    if (node == nullptr) {
        return 1;
    }
    ++count;
    for (const Node* child : {node->getLeft(), node->getRight()}) {
        if (child != nullptr && child->getParent() != node && fault.empty()) {
            fault = "child's parent link is wrong";
        }
        if (child != nullptr && node->isRed() && child->isRed() && fault.empty()) {
            fault = "red node with a red child";
        }
    }
    const int left = blackHeight(node->getLeft(), count, fault);
    const int right = blackHeight(node->getRight(), count, fault);
    if (left != right && fault.empty()) {
        fault = "black heights differ";
    }
    return left + (node->isRed() ? 0 : 1);
}

// Empty when the tree is a valid red-black tree holding size() nodes, else the first fault.
template <class K, class V> std::string structureFault(CMap<K, V>& map) {
    const typename CMap<K, V>::CNode* root = rootOf(map);
    if (root == nullptr) {
        return map.size() == 0 ? "" : "no nodes but size " + std::to_string(map.size());
    }
    if (root->isRed()) {
        return "red root";
    }
    uint32_t count = 0;
    std::string fault;
    blackHeight(root, count, fault);
    if (fault.empty() && count != map.size()) {
        fault = std::to_string(count) + " nodes but size " + std::to_string(map.size());
    }
    return fault;
}

template <class K, class V> std::vector<std::pair<K, V>> contents(CMap<K, V>& map) {
    std::vector<std::pair<K, V>> result;
    // Bounded, so that broken links end the walk instead of looping.
    for (auto it = map.begin(); it != map.end() && result.size() <= map.size(); ++it) {
        result.emplace_back(it.getNode()->getKey(), it.getNode()->getValue());
    }
    return result;
}

// Grows and drains a map by turns, checking it against std::map after every operation.
template <class K> void runAgainstStdMap(uint32_t seed, int operations) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> keys(-300, 300);
    CMap<K, int> map;
    std::map<K, int> oracle;
    for (int op = 0; op < operations; ++op) {
        const bool growing = (op / 750) % 2 == 0;
        const int roll = static_cast<int>(random() % 100);
        const K key = static_cast<K>(keys(random));
        const int insertBelow = growing ? 65 : 20;
        const int indexBelow = growing ? 75 : 25;
        std::string what;
        if (roll < insertBelow) {
            what = "insert";
            const auto result =
                (op % 2 == 0) ? map.insert(key, op) : map.insert(typename CMap<K, int>::CPair(key, op));
            const auto expected = oracle.insert({key, op});
            ASSERT_EQ(result.second, expected.second) << "op " << op;
            ASSERT_EQ(result.first.getNode()->getKey(), key) << "op " << op;
            ASSERT_EQ(result.first.getNode()->getValue(), expected.first->second) << "op " << op;
        } else if (roll < indexBelow) {
            what = "operator[]";
            map[key] += 1;
            oracle[key] += 1;
        } else if (!oracle.empty()) {
            what = "erase";
            auto victim = oracle.lower_bound(key);
            if (victim == oracle.end()) {
                victim = oracle.begin();
            }
            const auto found = map.find(victim->first);
            ASSERT_NE(found, map.end()) << "op " << op;
            const auto next = map.erase(found);
            const auto expectedNext = oracle.erase(victim);
            if (expectedNext == oracle.end()) {
                ASSERT_EQ(next, map.end()) << "op " << op;
            } else {
                ASSERT_NE(next, map.end()) << "op " << op;
                ASSERT_EQ(next.getNode()->getKey(), expectedNext->first) << "op " << op;
            }
        }
        ASSERT_EQ(structureFault(map), "") << "after " << what << " at op " << op;
        ASSERT_EQ(map.size(), oracle.size()) << "op " << op;
        const std::vector<std::pair<K, int>> expected(oracle.begin(), oracle.end());
        ASSERT_EQ(contents(map), expected) << "after " << what << " at op " << op;
        ASSERT_EQ(map.find(key) != map.end(), oracle.count(key) == 1) << "find at op " << op;
    }
}

} // namespace

TEST(Map, MatchesStdMapUnderRandomInsertsAndErases) {
    const uint32_t seed = 0x7a3f19u;
    std::cout << "[ seed     ] " << seed << std::endl;
    {
        SCOPED_TRACE("signed keys");
        runAgainstStdMap<int32_t>(seed, 6000);
    }
    {
        // The same draws as unsigned values: negative ones sort after every positive one.
        SCOPED_TRACE("unsigned keys");
        runAgainstStdMap<uint32_t>(seed, 6000);
    }
}

TEST(Map, AnyOrderOfOneTwoThreeLeavesTwoAsBlackRootWithRedChildren) {
    const std::vector<std::vector<int>> orders = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3},
                                                  {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
    for (const std::vector<int>& order : orders) {
        const std::string name =
            std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]);
        CMap<int, int> map;
        for (int key : order) {
            map.insert(key, key * 10);
        }
        const CMap<int, int>::CNode* root = rootOf(map);
        ASSERT_NE(root, nullptr) << name;
        EXPECT_EQ(root->getKey(), 2) << name;
        EXPECT_FALSE(root->isRed()) << name;
        ASSERT_NE(root->getLeft(), nullptr) << name;
        ASSERT_NE(root->getRight(), nullptr) << name;
        EXPECT_EQ(root->getLeft()->getKey(), 1) << name;
        EXPECT_EQ(root->getRight()->getKey(), 3) << name;
        EXPECT_TRUE(root->getLeft()->isRed()) << name;
        EXPECT_TRUE(root->getRight()->isRed()) << name;
        EXPECT_EQ(structureFault(map), "") << name;
    }
}

TEST(Map, InsertNeverOverwrites) {
    struct Case {
        const char* name;
        bool asPair;
    };
    const Case cases[] = {{"key and value", false}, {"pair", true}};
    for (const Case& c : cases) {
        CMap<int, std::string> map;
        using CPair = CMap<int, std::string>::CPair;
        const auto first = c.asPair ? map.insert(CPair(5, "five")) : map.insert(5, "five");
        ASSERT_TRUE(first.second) << c.name;
        map.insert(7, "seven");
        const auto again = c.asPair ? map.insert(CPair(5, "other")) : map.insert(5, "other");
        EXPECT_FALSE(again.second) << c.name;
        EXPECT_EQ(again.first, first.first) << c.name;
        EXPECT_EQ(again.first.getNode(), first.first.getNode()) << c.name;
        EXPECT_EQ(again.first.getNode()->getValue(), "five") << c.name;
        EXPECT_EQ(map.size(), 2u) << c.name;
    }
}

TEST(Map, RefusedInsertCopiesNothing) {
    ASSERT_EQ(STracked::live, 0);
    {
        CMap<int, STracked> map;
        const STracked value("kept");
        map.insert(1, value);
        EXPECT_EQ(STracked::live, 2);
        map.insert(1, value);
        EXPECT_EQ(STracked::live, 2);
        map[2];
        map.insert(3, value);
        EXPECT_EQ(STracked::live, 4);
        map.erase(map.find(3));
        EXPECT_EQ(STracked::live, 3);
        EXPECT_EQ(map.find(2).getNode()->getValue().text, "default");
    }
    EXPECT_EQ(STracked::live, 0);
}

TEST(Map, IndexInsertsAValueInitialisedValueOnlyWhenMissing) {
    CMap<int, int> numbers;
    numbers.insert(4, 40);
    EXPECT_EQ(numbers[9], 0);
    EXPECT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[4], 40);
    EXPECT_EQ(numbers.size(), 2u);
    numbers[9] = 90;
    EXPECT_EQ(numbers.find(9).getNode()->getValue(), 90);

    int target = 1;
    CMap<uint32_t, int*> pointers;
    EXPECT_EQ(pointers[3u], nullptr);
    pointers[3u] = &target;
    EXPECT_EQ(pointers[3u], &target);
    pointers.clear();
    EXPECT_EQ(target, 1);
}

TEST(Map, EmptyMap) {
    CMap<int, int> map;
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.begin(), map.end());
    EXPECT_EQ(map.find(3), map.end());
    EXPECT_EQ(map.begin().getNode(), nullptr);
    auto it = map.begin();
    it.reset(false);
    EXPECT_EQ(it, map.end());
    ++it;
    EXPECT_EQ(it, map.end());
    map.clear();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.begin(), map.end());

    CMap<int, int>::CIterator detached;
    detached.reset(true);
    EXPECT_EQ(detached.getNode(), nullptr);
}

TEST(Map, WalksInAscendingOrder) {
    CMap<int, int> map;
    std::vector<int> expected;
    for (int i = 0; i < 50; ++i) {
        map.insert((i * 37) % 50, i);
        expected.push_back(i);
    }
    std::vector<int> walked;
    for (auto it = map.begin(); it != map.end(); ++it) {
        walked.push_back(it.getNode()->getKey());
    }
    EXPECT_EQ(walked, expected);

    std::vector<int> ranged;
    for (CMap<int, int>::CNode& node : map) {
        ranged.push_back(node.getKey());
    }
    EXPECT_EQ(ranged, expected);

    auto it = map.find(20);
    it.reset(false);
    EXPECT_EQ(it.getNode()->getKey(), 49);
    it.reset(true);
    EXPECT_EQ(it.getNode()->getKey(), 0);
    EXPECT_EQ(it, map.begin());
}

TEST(Map, EraseReturnsTheSuccessorAndMovesNoOtherNode) {
    const int count = 40;
    for (int victim = 0; victim < count; ++victim) {
        CMap<int, std::string> map;
        for (int i = 0; i < count; ++i) {
            const int key = (i * 17) % count;
            map.insert(key, heapText(key));
        }
        const bool victimIsRoot = rootOf(map)->getKey() == victim;
        std::vector<CMap<int, std::string>::CIterator> before;
        std::vector<const void*> keyAddresses;
        std::vector<const void*> valueAddresses;
        for (int key = 0; key < count; ++key) {
            before.push_back(map.find(key));
            keyAddresses.push_back(&before.back().getNode()->getKey());
            valueAddresses.push_back(&before.back().getNode()->getValue());
        }

        const auto next = map.erase(map.find(victim));
        const std::string name = "erasing " + std::to_string(victim) + (victimIsRoot ? " (the root)" : "");
        if (victim == count - 1) {
            EXPECT_EQ(next, map.end()) << name;
        } else {
            ASSERT_NE(next, map.end()) << name;
            EXPECT_EQ(next.getNode()->getKey(), victim + 1) << name;
            EXPECT_EQ(next, before[victim + 1]) << name;
        }
        EXPECT_EQ(map.size(), static_cast<uint32_t>(count - 1)) << name;
        EXPECT_EQ(structureFault(map), "") << name;
        EXPECT_EQ(map.find(victim), map.end()) << name;
        for (int key = 0; key < count; ++key) {
            if (key == victim) {
                continue;
            }
            const CMap<int, std::string>::CNode* node = before[key].getNode();
            EXPECT_EQ(map.find(key), before[key]) << name << ", key " << key;
            EXPECT_EQ(node->getKey(), key) << name << ", key " << key;
            EXPECT_EQ(node->getValue(), heapText(key)) << name << ", key " << key;
            EXPECT_EQ(&node->getKey(), keyAddresses[key]) << name << ", key " << key;
            EXPECT_EQ(&node->getValue(), valueAddresses[key]) << name << ", key " << key;
        }
        // An iterator made before the erase walks on to this map's end, even when the root moved.
        auto walker = before[victim == 0 ? 1 : 0];
        uint32_t steps = 0;
        while (walker != map.end() && steps <= map.size()) {
            ++walker;
            ++steps;
        }
        EXPECT_EQ(steps, map.size()) << name;
    }
}

TEST(Map, ErasingFromBeginToEndEmptiesTheMapInOrder) {
    CMap<int, std::string> map;
    for (int i = 0; i < 64; ++i) {
        map.insert((i * 29) % 64, heapText(i));
    }
    std::vector<int> erased;
    for (auto it = map.begin(); it != map.end(); it = map.erase(it)) {
        erased.push_back(it.getNode()->getKey());
        ASSERT_EQ(structureFault(map), "") << "before erasing " << erased.back();
    }
    std::vector<int> expected;
    for (int i = 0; i < 64; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(erased, expected);
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.begin(), map.end());
}

TEST(Map, IteratorMadeBeforeARotationStillMeetsEnd) {
    CMap<int, int> map;
    map.insert(1, 10);
    map.insert(2, 20);
    auto first = map.find(1);
    map.insert(3, 30); // rotates: 2 becomes the root
    ASSERT_EQ(rootOf(map)->getKey(), 2);
    auto walker = first;
    ++walker;
    ++walker;
    EXPECT_EQ(walker.getNode()->getKey(), 3);
    ++walker;
    EXPECT_EQ(walker, map.end());
    first.reset(true);
    EXPECT_EQ(first, map.begin());
    first.reset(false);
    EXPECT_EQ(first.getNode()->getKey(), 3);
}

TEST(Map, ClearDestroysChildrenBeforeParentsAndTheMapIsReusable) {
    // Records its key into a log as it is destroyed; built in place by operator[], so no copy logs.
    struct Logged {
        std::vector<int>* log = nullptr;
        int key = 0;
        ~Logged() {
            if (log != nullptr) {
                log->push_back(key);
            }
        }
    };
    std::vector<int> log;
    CMap<int, Logged> map;
    for (int i = 0; i < 30; ++i) {
        const int key = (i * 11) % 30;
        Logged& value = map[key];
        value.log = &log;
        value.key = key;
    }
    // The expected order: left subtree, right subtree, then the node.
    std::vector<int> postOrder;
    struct Walk {
        static void run(const CMap<int, Logged>::CNode* node, std::vector<int>& out) {
            if (node != nullptr) {
                run(node->getLeft(), out);
                run(node->getRight(), out);
                out.push_back(node->getKey());
            }
        }
    };
    Walk::run(rootOf(map), postOrder);
    map.clear();
    EXPECT_EQ(log, postOrder);
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.begin(), map.end());
    EXPECT_EQ(rootOf(map), nullptr);

    map[5].key = 5;
    map[3].key = 3;
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(structureFault(map), "");
    EXPECT_EQ(map.begin().getNode()->getKey(), 3);
}

TEST(Map, StringValuesAreFreedByEraseClearAndDestruction) {
    CMap<int, std::string> map;
    for (int i = 0; i < 200; ++i) {
        map.insert(i, heapText(i));
    }
    for (int i = 0; i < 200; i += 3) {
        map.erase(map.find(i));
    }
    map.clear();
    for (int i = 0; i < 100; ++i) {
        map[i] = heapText(i);
    }
    EXPECT_EQ(map.size(), 100u);
    // The remaining strings go with the map; the leak checker sees any that do not.
}

TEST(Map, MapsAsValuesAreBuiltInPlace) {
    static_assert(!std::is_copy_constructible_v<CMap<int, int>>, "a copy would share nodes");
    static_assert(!std::is_copy_assignable_v<CMap<int, int>>, "a copy would share nodes");
    CMap<uint32_t, CMap<uint32_t, std::string>> nested;
    nested[1u][10u] = heapText(10);
    nested[1u][11u] = heapText(11);
    nested[2u][10u] = heapText(20);
    EXPECT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested.find(1u).getNode()->getValue().size(), 2u);
    EXPECT_EQ(nested[2u][10u], heapText(20));
}

TEST(Map, PartiallyOrderedKeysPlaceUnorderedKeysToTheRight) {
    enum Place { Left, Right, Same };
    struct Case {
        const char* name;
        TolerantPoint second;
        Place place;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"all components greater", {1, 1, 1}, Right},
        {"all components smaller", {-1, -1, -0.5f}, Left},
        {"mixed components", {1, -1, 0}, Right},
        {"one component smaller, others equal", {0, 0, -1}, Right},
        {"within the tolerance", {0, 0, 0.0000005f}, Same},
        {"just beyond the tolerance", {0, 0, 0.000002f}, Right},
        {"a NaN component", {nan, -1, -1}, Right},
    };
    for (const Case& c : cases) {
        CMap<TolerantPoint, unsigned char> map;
        const auto first = map.insert({0, 0, 0}, 1);
        const auto second = map.insert(c.second, 2);
        if (c.place == Same) {
            EXPECT_FALSE(second.second) << c.name;
            EXPECT_EQ(second.first, first.first) << c.name;
            EXPECT_EQ(second.first.getNode()->getValue(), 1) << c.name;
            EXPECT_EQ(map.size(), 1u) << c.name;
            continue;
        }
        ASSERT_TRUE(second.second) << c.name;
        const CMap<TolerantPoint, unsigned char>::CNode* root = first.first.getNode();
        EXPECT_EQ(second.first.getNode()->getParent(), root) << c.name;
        EXPECT_EQ(c.place == Left ? root->getLeft() : root->getRight(), second.first.getNode()) << c.name;
        EXPECT_EQ(map.size(), 2u) << c.name;
    }
}

TEST(Map, PartiallyOrderedKeysKeepATreeThatWalksEveryEntry) {
    const uint32_t seed = 0x51ce5u;
    std::cout << "[ seed     ] " << seed << std::endl;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> coordinate(-6, 6);
    CMap<TolerantPoint, unsigned char> map;
    std::vector<TolerantPoint> distinct;
    for (int i = 0; i < 3000; ++i) {
        const TolerantPoint point{static_cast<float>(coordinate(random)),
                                  static_cast<float>(coordinate(random)),
                                  static_cast<float>(coordinate(random)) * 0.5f};
        bool known = false;
        for (const TolerantPoint& p : distinct) {
            known = known || p == point;
        }
        const auto result = map.insert(point, static_cast<unsigned char>(i));
        if (!known) {
            distinct.push_back(point);
        }
        // The walk down may miss an equal key placed on another branch; it must never add a twin
        // of a key met on its path, and the tree must stay balanced either way.
        ASSERT_TRUE(result.second || known) << "insert " << i;
        ASSERT_EQ(structureFault(map), "") << "insert " << i;
    }
    uint32_t walked = 0;
    for (auto it = map.begin(); it != map.end(); ++it) {
        ++walked;
    }
    EXPECT_EQ(walked, map.size());
    EXPECT_GE(map.size(), static_cast<uint32_t>(distinct.size()));
}

TEST(Map, EngineStringKeysOrderByTheirOwnComparisons) {
    // Narrow characters order as signed bytes (0xE9 before ASCII), wide ones as unsigned units.
    CMap<tov::core::CString, int> narrow;
    for (const char* key : {"b", "\xE9", "ab", "", "a"}) {
        EXPECT_TRUE(narrow.insert(tov::core::CString(key), 1).second) << "narrow \"" << key << "\"";
    }
    std::vector<std::string> narrowOrder;
    for (auto& node : narrow) {
        narrowOrder.push_back(node.getKey().c_str());
    }
    EXPECT_EQ(narrowOrder, (std::vector<std::string>{"", "\xE9", "a", "ab", "b"}));
    const tov::core::CString again("ab");
    EXPECT_FALSE(narrow.insert(again, 2).second);
    EXPECT_EQ(narrow.find(again).getNode()->getValue(), 1);

    CMap<tov::core::CStringW, int> wide;
    for (const char16_t* key : {u"b", u"\u00E9", u"ab", u"", u"a"}) {
        EXPECT_TRUE(wide.insert(tov::core::CStringW(key), 1).second);
    }
    std::vector<std::u16string> wideOrder;
    for (auto& node : wide) {
        wideOrder.push_back(node.getKey().c_str());
    }
    EXPECT_EQ(wideOrder, (std::vector<std::u16string>{u"", u"a", u"ab", u"b", u"\u00E9"}));
    EXPECT_EQ(wide[tov::core::CStringW(u"zz")], 0);
    EXPECT_EQ(wide.size(), 6u);
    EXPECT_EQ(structureFault(wide), "");
}
