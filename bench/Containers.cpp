// The engine's array, map and name table against the standard containers doing the same work:
// CArray appends and sorts against std::vector, CMap inserts and finds against std::map, name
// interning against std::unordered_map<std::string, int>.

#include "bench/BenchSupport.h"
#include "engine/core/Array.h"
#include "engine/core/Map.h"
#include "engine/core/Name.h"
#include "engine/core/Strings.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace tov;

// The benchmark names spell these counts out as x100k and x20k, so a change here needs the names
// changed too.
constexpr uint32_t kCount = 100000;
constexpr uint32_t kNames = 20000;

// Values span the full 32-bit range, negative ones included, so repeats among 100,000 of them are
// rare. The seed alone decides the sequence.
std::vector<int32_t> randomInts(uint32_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<int32_t> values(count);
    for (int32_t& v : values) {
        v = static_cast<int32_t>(random());
    }
    return values;
}

// Names as scenes have them: node, state and cue names with numbers.
std::vector<std::string> sampleNames(uint32_t count) {
    static const char* const stems[] = {"panel_", "ButtonClick_", "work_", "caption_", "Music_Menu_", "task"};
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        // 100003 is prime, so the numbers do not repeat while i stays below it, and all 20,000
        // names differ. For i = 13 the stem is "ButtonClick_" and 13 * 7919 = 102947 leaves 2944,
        // giving "ButtonClick_2944". The largest product here, 19999 * 7919, fits in 32 bits.
        names.push_back(std::string(stems[i % 6]) + std::to_string(i * 7919 % 100003));
    }
    return names;
}

} // namespace

int main(int argc, char** argv) {
    // Static so that the lambdas, which capture nothing, can use the data while the benchmarks run
    // from the last line of main.
    static const std::vector<int32_t> values = randomInts(kCount, 1);
    // Another seed gives keys that are almost all missing from the map built from values: these
    // are the misses of the find benchmarks.
    static const std::vector<int32_t> probes = randomInts(kCount, 2);
    static const std::vector<std::string> names = sampleNames(kNames);
    // The engine strings are made ahead of time, so converting from std::string is not part of any
    // timing.
    static std::vector<core::CString> ourNames;
    for (const std::string& name : names) {
        ourNames.push_back(core::CString(name.c_str()));
    }

    // Appends of ints and of strings, from empty.
    bench::addSide("array append int x100k", bench::kOurs, 0, kCount, "appends", [] {
        // A new array in every iteration starts without elements, so growing it and freeing it are
        // timed too. The vector side does the same and reserves nothing either.
        core::CArray<int32_t> array;
        for (int32_t v : values) {
            array.push_back(v);
        }
        // Keeps the compiler from dropping the loop as work whose result nobody uses.
        benchmark::DoNotOptimize(array.data());
    });
    bench::addSide("array append int x100k", "std::vector", 0, kCount, "appends", [] {
        std::vector<int32_t> vector;
        for (int32_t v : values) {
            vector.push_back(v);
        }
        benchmark::DoNotOptimize(vector.data());
    });
    bench::addSide("array append string x20k", bench::kOurs, 0, kNames, "appends", [] {
        core::CArray<core::CString> array;
        for (const core::CString& name : ourNames) {
            array.push_back(name);
        }
        benchmark::DoNotOptimize(array.data());
    });
    bench::addSide("array append string x20k", "std::vector", 0, kNames, "appends", [] {
        // The vector holds the engine's string type as well, so the two sides differ in the
        // container and not in the cost of copying a string.
        std::vector<core::CString> vector;
        for (const core::CString& name : ourNames) {
            vector.push_back(name);
        }
        benchmark::DoNotOptimize(vector.data());
    });

    // Sorting the same random values (copied in first on both sides).
    bench::addSide("array sort int x100k", bench::kOurs, 0, kCount, "elements", [] {
        core::CArray<int32_t> array;
        array.setCount(kCount);
        std::copy(values.begin(), values.end(), array.begin());
        // setCount leaves the array marked sorted; one insert clears the mark as any caller's would.
        array.push_back(0);
        array.sort();
        benchmark::DoNotOptimize(array.data());
    });
    bench::addSide("array sort int x100k", "std::sort", 0, kCount, "elements", [] {
        std::vector<int32_t> vector(values);
        // The same extra zero as on the other side, so both sort 100,001 elements.
        vector.push_back(0);
        std::sort(vector.begin(), vector.end());
        benchmark::DoNotOptimize(vector.data());
    });
    // Sorting would leave nothing to do the next time, so the array is filled anew in each
    // iteration and the filling is timed with the sort.
    bench::addSide("array sort string x20k", bench::kOurs, 0, kNames, "elements", [] {
        core::CArray<core::CString> array;
        for (const core::CString& name : ourNames) {
            array.push_back(name);
        }
        array.sort();
        benchmark::DoNotOptimize(array.data());
    });
    bench::addSide("array sort string x20k", "std::sort", 0, kNames, "elements", [] {
        std::vector<core::CString> vector(ourNames.begin(), ourNames.end());
        std::sort(vector.begin(), vector.end());
        benchmark::DoNotOptimize(vector.data());
    });

    // Inserting random keys into an empty map, then finding keys half of which are there.
    bench::addSide("map insert int x100k", bench::kOurs, 0, kCount, "inserts", [] {
        core::CMap<int32_t, int32_t> map;
        // Key and value are equal, so a repeated key brings the same value, whichever insert is
        // kept.
        for (int32_t v : values) {
            map.insert(v, v);
        }
        benchmark::DoNotOptimize(map.size());
    });
    bench::addSide("map insert int x100k", "std::map", 0, kCount, "inserts", [] {
        std::map<int32_t, int32_t> map;
        for (int32_t v : values) {
            map.emplace(v, v);
        }
        benchmark::DoNotOptimize(map.size());
    });
    // Filled once before the runs; the find benchmarks only look things up, so each iteration
    // meets the same maps.
    static core::CMap<int32_t, int32_t> ourMap;
    static std::map<int32_t, int32_t> stdMap;
    for (int32_t v : values) {
        ourMap.insert(v, v);
        stdMap.emplace(v, v);
    }
    // Each step does two lookups, one for a stored key and one for a probe, hence 2 * kCount
    // items.
    bench::addSide("map find int x100k", bench::kOurs, 0, 2 * kCount, "finds", [] {
        uint32_t found = 0;
        for (uint32_t i = 0; i < kCount; ++i) {
            // Each comparison adds 0 or 1. Summing them makes every lookup count towards a result
            // that is kept, so none can be optimised away.
            found += ourMap.find(values[i]) != ourMap.end();
            found += ourMap.find(probes[i]) != ourMap.end();
        }
        benchmark::DoNotOptimize(found);
    });
    bench::addSide("map find int x100k", "std::map", 0, 2 * kCount, "finds", [] {
        uint32_t found = 0;
        for (uint32_t i = 0; i < kCount; ++i) {
            found += stdMap.find(values[i]) != stdMap.end();
            found += stdMap.find(probes[i]) != stdMap.end();
        }
        benchmark::DoNotOptimize(found);
    });

    // Interning new names into an empty table, then looking up names already interned.
    bench::addSide("name intern new x20k", bench::kOurs, 0, kNames, "names", [] {
        // The table is made inside the iteration, so each name is new when it is looked up; a
        // table kept between iterations would measure the known-name case instead.
        core::CNameTableBase<core::CString> table;
        for (const core::CString& name : ourNames) {
            benchmark::DoNotOptimize(table.findOrAdd(name));
        }
    });
    bench::addSide("name intern new x20k", "std::unordered_map", 0, kNames, "names", [] {
        std::unordered_map<std::string, int> table;
        // The empty name takes -1 up front, so it stays apart from the numbers given to the sample
        // names, which start at 1.
        table.emplace(std::string(), -1);
        int last = 0;
        for (const std::string& name : names) {
            // One call both looks up and adds. For a new name inserted.second is 1 and last moves
            // on, so the first names get 1, 2, 3; a name already there would keep its number and
            // leave last as it was.
            const auto inserted = table.try_emplace(name, last + 1);
            last += inserted.second;
            benchmark::DoNotOptimize(inserted.first->second);
        }
    });
    // Both tables receive all the names before the runs, so the timed lookups below find each name
    // present and add nothing.
    static core::CNameTableBase<core::CString> ourTable;
    static std::unordered_map<std::string, int> stdTable;
    for (const core::CString& name : ourNames) {
        ourTable.findOrAdd(name);
    }
    for (const std::string& name : names) {
        // The size is taken before the insertion, so the first name gets 1 and the second 2.
        stdTable.try_emplace(name, static_cast<int>(stdTable.size()) + 1);
    }
    bench::addSide("name intern known x20k", bench::kOurs, 0, kNames, "names", [] {
        for (const core::CString& name : ourNames) {
            benchmark::DoNotOptimize(ourTable.findOrAdd(name));
        }
    });
    bench::addSide("name intern known x20k", "std::unordered_map", 0, kNames, "names", [] {
        for (const std::string& name : names) {
            // The 0 is not stored, as every name is already in the table: try_emplace leaves the
            // existing entry alone and returns it, giving the number assigned earlier.
            benchmark::DoNotOptimize(stdTable.try_emplace(name, 0).first->second);
        }
    });
    // Up to here the sides were only registered; this call runs them and prints the comparisons.
    return bench::runComparisons(argc, argv);
}
