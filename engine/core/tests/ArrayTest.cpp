/*
 * Checks CArray against exact capacities, hand-traced contents and std::vector oracles. Plain int
 * arrays cover growth, insertion, erasure and searching, while STracked elements reveal missed or
 * doubled destructions through a shared live counter. Keyed records make the order of equal keys
 * visible, which the sort tests compare with fixed results and with a reference heapsort. The
 * random tests use fixed seeds, so a failure repeats with the seed and round it prints.
 */
#include "engine/core/Array.h"

#include "tests/support/Tracked.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using tov::core::CArray;
using tov::test::STracked;

namespace {

// A key with a tag that equality ignores, to see where equal keys end up.
struct Keyed {
    int key;
    int tag;
    bool operator<(const Keyed& other) const { return key < other.key; }
};

std::vector<int> contents(const CArray<int>& a) {
    return std::vector<int>(a.begin(), a.end());
}

} // namespace

TEST(Array, NewArrayIsEmptySortedAndOwnsNothing) {
    CArray<int> a;
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.getAllocated(), 0u);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_FALSE(a.isOwningData());
    EXPECT_TRUE(a.isSorted());
    // Clearing an array that has no block must not allocate one.
    a.clear();
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_TRUE(a.isSorted());
}

TEST(Array, AppendsFollowTheGrowthRule) {
    // After the initial 6, each value up to 895 is twice the previous one plus one. From there
    // each step adds a quarter, rounded down, plus one: 895 + 223 + 1 = 1119.
    const std::vector<uint32_t> expected = {6,   13,   27,   55,   111,  223,  447,
                                            895, 1119, 1399, 1749, 2187, 2734, 3418};
    CArray<int> a;
    std::vector<uint32_t> seen;
    // 3418 appends fill the last expected capacity exactly, so one more would add another growth
    // to the list.
    for (int i = 0; i < 3418; ++i) {
        const uint32_t before = a.getAllocated();
        a.push_back(i);
        if (a.getAllocated() != before) {
            seen.push_back(a.getAllocated());
        }
    }
    EXPECT_EQ(seen, expected);
    for (int i = 0; i < 3418; ++i) {
        ASSERT_EQ(a[i], i);
    }
}

TEST(Array, ReallocationHappensAtTheFirstSeventhAndFourteenthAppend) {
    CArray<int> a;
    std::vector<int> growthAt;
    for (int i = 1; i <= 14; ++i) {
        const uint32_t before = a.getAllocated();
        a.push_back(i);
        if (a.getAllocated() != before) {
            growthAt.push_back(i);
        }
    }
    EXPECT_EQ(growthAt, (std::vector<int>{1, 7, 14}));
}

TEST(Array, PushFrontOnAFullArrayGrowsAndShifts) {
    CArray<int> a;
    for (int i = 1; i <= 6; ++i) {
        a.push_back(i);
    }
    ASSERT_EQ(a.getAllocated(), 6u);
    a.push_front(0);
    EXPECT_EQ(a.getAllocated(), 13u);
    EXPECT_EQ(contents(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(Array, SetCountGivesAnExactCapacityAndTheNextInsertUsesTheRule) {
    CArray<int> a;
    a.setCount(3);
    EXPECT_EQ(a.getAllocated(), 3u);
    EXPECT_EQ(a.size(), 3u);
    a.push_back(7);
    // Growth from 3 gives 3 + 6 = 9 rather than 2 x 3 + 1 = 7; an empty array's first growth also
    // adds 6.
    EXPECT_EQ(a.getAllocated(), 9u);
    EXPECT_EQ(a[3], 7);
}

TEST(Array, SetCountZeroKeepsTheBlock) {
    CArray<int> a;
    for (int i = 0; i < 10; ++i) {
        a.push_back(i);
    }
    const int* block = a.data();
    a.setCount(0);
    EXPECT_EQ(a.size(), 0u);
    // The block is the one allocated by the seventh append, when 6 grew to 13.
    EXPECT_EQ(a.getAllocated(), 13u);
    EXPECT_EQ(a.data(), block);
}

TEST(Array, RecordsSurviveCopiesSetCountAndClear) {
    // The counter is shared by all tests using STracked, so a leak elsewhere would distort the
    // numbers below.
    ASSERT_EQ(STracked::live, 0);
    {
        CArray<STracked> a;
        a.push_back("one");
        a.push_back("two");
        a.push_back("three");
        CArray<STracked> b(a);
        EXPECT_EQ(b.size(), 3u);
        EXPECT_EQ(b[2].text, "three");
        a.setCount(0);
        // Only the three elements of b remain; a has destroyed its own although it keeps the
        // block.
        EXPECT_EQ(STracked::live, 3);
        a.setCount(2);
        // The reused slots must be constructed anew, not show the old "one" and "two".
        EXPECT_EQ(a[0].text, "default");
        EXPECT_EQ(a[1].text, "default");
        a.push_back("four");
        a.setCount(1);
        // One element is left in a and three in b.
        EXPECT_EQ(STracked::live, 4);
        b = a;
        // Assignment destroys the three old elements of b and copies the single one of a.
        EXPECT_EQ(STracked::live, 2);
        b.erase(0);
        b.clear();
        a.resizeStorage(0);
        EXPECT_EQ(a.size(), 0u);
    }
    EXPECT_EQ(STracked::live, 0);
}

TEST(Array, AssignmentCopiesCapacityCountAndSortedFlag) {
    CArray<int> a;
    for (int i = 0; i < 7; ++i) {
        a.push_back(i);
    }
    a.sort();
    CArray<int> b;
    b.push_back(42);
    b = a;
    // The capacity of the source is taken over, not trimmed to the 7 elements or left at the 6
    // that b had.
    EXPECT_EQ(b.getAllocated(), 13u);
    EXPECT_EQ(b.size(), 7u);
    EXPECT_TRUE(b.isSorted());
    EXPECT_NE(b.data(), a.data());
    EXPECT_EQ(contents(b), contents(a));

    CArray<int> empty;
    b = empty;
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_FALSE(b.isOwningData());

    auto& same = b;
    // Going through a reference makes this a self-assignment, here of an array without a block.
    b = same;
    EXPECT_EQ(b.size(), 0u);
}

TEST(Array, InsertingAnElementOfTheSameArray) {
    struct Case {
        uint32_t count; // elements 0..count-1 before the insert
        uint32_t from;
        uint32_t at;
    };
    // A count of 6 fills the block, so the insert must reallocate while its argument refers into
    // the old block. Counts 4 and 7 leave room and shift in place. With {4, 3, 1} the array 0, 10,
    // 20, 30 must become 0, 30, 10, 20, 30; reading slot 3 after the shift would insert 20
    // instead.
    const Case cases[] = {{6, 5, 0}, {6, 0, 6}, {4, 2, 0}, {4, 3, 1}, {4, 0, 4}, {7, 6, 3}};
    for (const Case& c : cases) {
        CArray<int> a;
        std::vector<int> oracle;
        for (uint32_t i = 0; i < c.count; ++i) {
            a.push_back(static_cast<int>(i) * 10);
            oracle.push_back(static_cast<int>(i) * 10);
        }
        a.insert(a[c.from], c.at);
        oracle.insert(oracle.begin() + c.at, oracle[c.from]);
        EXPECT_EQ(contents(a), oracle) << "count " << c.count << " from " << c.from << " at " << c.at;
    }
}

TEST(Array, EraseShiftsDownAndKeepsCapacityAndFlag) {
    CArray<int> a;
    for (int v : {1, 2, 3, 4}) {
        a.push_back(v);
    }
    a.sort();
    a.erase(3);
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(a.isSorted());
    a.erase(0);
    EXPECT_EQ(contents(a), (std::vector<int>{2, 3}));
    EXPECT_EQ(a.getAllocated(), 6u);
}

TEST(Array, EraseByMovingLastFillsTheHoleWithTheLastElement) {
    CArray<STracked> a;
    for (const char* text : {"a", "b", "c", "d", "e"}) {
        a.push_back(text);
    }
    a.sort();
    ASSERT_TRUE(a.isSorted());
    a.eraseByMovingLast(4);
    EXPECT_TRUE(a.isSorted()) << "the last element leaves without a move";
    // The array is now a, b, c, d, so d drops into slot 1 and the order is broken, which has to
    // clear the flag.
    a.eraseByMovingLast(1);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].text, "a");
    EXPECT_EQ(a[1].text, "d");
    EXPECT_EQ(a[2].text, "c");
    EXPECT_FALSE(a.isSorted());
    EXPECT_EQ(a.getAllocated(), 6u);
    EXPECT_EQ(STracked::live, 3);
    a.clear();
    EXPECT_EQ(STracked::live, 0);
}

TEST(Array, InsertionClearsSortedAndClearSetsIt) {
    CArray<int> a;
    a.push_back(1);
    EXPECT_FALSE(a.isSorted());
    a.sort(); // one element: nothing happens, the flag stays clear
    EXPECT_FALSE(a.isSorted());
    a.clear();
    EXPECT_TRUE(a.isSorted());
}

TEST(Array, SortMatchesTheStandardSortOnRandomData) {
    const unsigned seed = 20261221;
    std::mt19937 random(seed);
    for (int round = 0; round < 50; ++round) {
        CArray<int> a;
        std::vector<int> oracle;
        const int n = static_cast<int>(random() % 300);
        for (int i = 0; i < n; ++i) {
            // Only 50 distinct values for up to 299 elements, so duplicates are common.
            const int v = static_cast<int>(random() % 50);
            a.push_back(v);
            oracle.push_back(v);
        }
        a.sort();
        std::sort(oracle.begin(), oracle.end());
        ASSERT_EQ(contents(a), oracle) << "seed " << seed << " round " << round;
        // Sorting fewer than two elements leaves the flag as it was: set for an empty array, clear
        // after a single append.
        if (n >= 2) {
            EXPECT_TRUE(a.isSorted());
        }
    }
}

TEST(Array, SortLeavesEqualKeysInTheHeapsortOrder) {
    // The orders the build and extract steps of this heapsort leave (traced independently).
    CArray<Keyed> a;
    for (int tag = 0; tag < 5; ++tag) {
        a.push_back(Keyed{tag == 2 ? 0 : 1, tag});
    }
    a.sort();
    std::vector<int> tags;
    for (const Keyed& k : a) {
        tags.push_back(k.tag);
    }
    // The lone 0 first, then the four equal keys in the order the heapsort leaves.
    EXPECT_EQ(tags, (std::vector<int>{2, 1, 3, 4, 0}));

    // With all keys equal no sinking step moves anything, so only the swaps of the root with the
    // last heap element show: 0123, 3120, 2130, 1230.
    CArray<Keyed> same;
    for (int tag = 0; tag < 4; ++tag) {
        same.push_back(Keyed{7, tag});
    }
    same.sort();
    tags.clear();
    for (const Keyed& k : same) {
        tags.push_back(k.tag);
    }
    EXPECT_EQ(tags, (std::vector<int>{1, 2, 3, 0}));
}

namespace {

// The textbook swapping heapsort of 1-based heap positions, the order callers rely on.
void swappingHeapsort(std::vector<Keyed>& v) {
    // Sinks the element at position p, where end is one past the last heap position. Positions
    // start at 1, so the children of p are 2p and 2p + 1 and each index is one less. Both
    // comparisons are strict: equal children favour the left one, and a parent equal to its child
    // stays. Loosening either would change the order of equal keys.
    const auto sink = [&v](size_t p, size_t end) {
        while (2 * p < end) {
            size_t c = 2 * p;
            if (c + 1 < end && v[c - 1] < v[c]) {
                ++c;
            }
            if (!(v[p - 1] < v[c - 1])) {
                return;
            }
            std::swap(v[p - 1], v[c - 1]);
            p = c;
        }
    };
    // Builds the heap from the last possible parent down to the root; a starting position without
    // children returns at once. The vector must not be empty, because size() - 1 is unsigned.
    for (size_t i = (v.size() - 1) / 2 + 1; i-- > 0;) {
        sink(i + 1, v.size() + 1);
    }
    // Moves the largest element to the end of the heap, then restores the heap over the i
    // positions before it.
    for (size_t i = v.size(); i-- > 0;) {
        std::swap(v[0], v[i]);
        sink(1, i + 1);
    }
}

} // namespace

TEST(Array, SortKeepsTheSwappingHeapsortOrderOfEqualKeys) {
    const unsigned seed = 1221;
    std::mt19937 random(seed);
    for (int round = 0; round < 40; ++round) {
        const int n = 2 + static_cast<int>(random() % 400);
        CArray<Keyed> a;
        std::vector<Keyed> oracle;
        for (int tag = 0; tag < n; ++tag) {
            // Eight distinct keys over as many as 401 elements give long runs of ties.
            const Keyed k{static_cast<int>(random() % 8), tag};
            a.push_back(k);
            oracle.push_back(k);
        }
        a.sort();
        swappingHeapsort(oracle);
        std::vector<int> tags;
        std::vector<int> expected;
        for (uint32_t i = 0; i < a.size(); ++i) {
            // Tags are compared because keys alone would match after any correct sort.
            tags.push_back(a[i].tag);
            expected.push_back(oracle[i].tag);
        }
        ASSERT_EQ(tags, expected) << "seed " << seed << " round " << round << " size " << n;
    }
}

TEST(Array, BinarySearchAndIndexOf) {
    CArray<int> empty;
    EXPECT_EQ(empty.binarySearch(3), -1);

    CArray<int> a;
    for (int v : {1, 3, 5}) {
        a.push_back(v);
    }
    EXPECT_EQ(a.binarySearch(3), 1);
    EXPECT_EQ(a.binarySearch(1), 0);
    EXPECT_EQ(a.binarySearch(5), 2);
    // The misses cover a gap between elements, a value below the first and one above the last.
    EXPECT_EQ(a.binarySearch(4), -1);
    EXPECT_EQ(a.binarySearch(0), -1);
    EXPECT_EQ(a.binarySearch(6), -1);
    // The result counts from the start of the array, not from the lower bound 1.
    EXPECT_EQ(a.binarySearch(5, 1, 2), 2);

    CArray<int> b;
    for (int v : {4, 2, 4}) {
        b.push_back(v);
    }
    // The array is unsorted and holds 4 twice; the first occurrence is the answer.
    EXPECT_EQ(b.indexOf(4), 0);
    EXPECT_EQ(b.indexOf(9), -1);
}

TEST(Array, BinarySearchFindsEveryElementOfASortedArray) {
    CArray<int> a;
    for (int v = 0; v < 1000; v += 3) {
        a.push_back(v);
    }
    for (int v = 0; v < 1000; ++v) {
        const int32_t found = a.binarySearch(v);
        // The multiples of 3 were stored in order, so value v sits at index v / 3 (999 at 333),
        // and the values between them probe each gap.
        if (v % 3 == 0) {
            ASSERT_EQ(found, v / 3) << v;
        } else {
            ASSERT_EQ(found, -1) << v;
        }
    }
}

TEST(Array, PointerArraysLeaveTheirPointeesAlone) {
    ASSERT_EQ(STracked::live, 0);
    STracked node("node");
    {
        CArray<STracked*> a;
        // The same address goes in twice, and it belongs to a local variable, so an array that
        // deleted its pointees would fail here.
        a.push_back(&node);
        a.push_back(&node);
    }
    EXPECT_EQ(STracked::live, 1);
    EXPECT_EQ(node.text, "node");
}
