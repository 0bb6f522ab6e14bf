// The engine's array, map and name table against the standard containers doing the same work:
// CArray appends and sorts against std::vector, CMap inserts and finds against std::map, name
// interning and look-ups of known names against std::unordered_map and absl::flat_hash_map from
// std::string to int, at 1k, 20k and 200k names, in interning order and shuffled; the name sides
// run by turns with each peer.

#include "bench/BenchSupport.h"
#include "engine/core/Array.h"
#include "engine/core/Map.h"
#include "engine/core/Name.h"
#include "engine/core/Strings.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace tov;

constexpr uint32_t kCount = 100000;
constexpr uint32_t kStrings = 20000;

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

// Distinct names as scenes have them: node, state and cue names with numbers.
std::vector<std::string> sampleNames(uint32_t count) {
    static const char* const stems[] = {"panel_", "ButtonClick_", "work_", "caption_", "Music_Menu_", "task"};
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        // A prime above every count: the numbers of different i differ.
        names.push_back(std::string(stems[i % 6]) + std::to_string(i * 7919ull % 1000003));
    }
    return names;
}

std::string countText(uint32_t count) {
    return count % 1000 == 0 ? std::to_string(count / 1000) + "k" : std::to_string(count);
}

constexpr int kNameRounds = 9;

// Each side's table and texts: the texts of a look-up list are made in the list's order, as a
// caller's texts are wherever they live.
struct SNameSide {
    std::vector<std::string> inOrder;
    std::vector<std::string> shuffled;
    std::vector<core::CString> oursInOrder;
    std::vector<core::CString> oursShuffled;
    core::CNameTableBase<core::CString> ours;
    std::unordered_map<std::string, int> standard;
    absl::flat_hash_map<std::string, int> absl;
};

template <class TMap> void internAll(TMap& table, const std::vector<std::string>& names) {
    int last = 0;
    for (const std::string& name : names) {
        const auto inserted = table.try_emplace(name, last + 1);
        last += inserted.second;
        benchmark::DoNotOptimize(inserted.first->second);
    }
}

template <class TMap> void lookUpAll(TMap& table, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        benchmark::DoNotOptimize(table.try_emplace(name, 0).first->second);
    }
}

void lookUpAllOurs(core::CNameTableBase<core::CString>& table, const std::vector<core::CString>& names) {
    for (const core::CString& name : names) {
        benchmark::DoNotOptimize(table.findOrAdd(name));
    }
}

// Interning count new names into empty tables, and looking them up once known, in interning
// order and shuffled; ours by turns with each peer.
void addNameComparisons(uint32_t count) {
    // Lives as long as the benchmarks, and is freed at exit like the other inputs.
    static std::vector<std::unique_ptr<SNameSide>> sides;
    SNameSide* side = sides.emplace_back(std::make_unique<SNameSide>()).get();
    side->inOrder = sampleNames(count);
    side->shuffled = side->inOrder;
    std::mt19937 random(count);
    std::shuffle(side->shuffled.begin(), side->shuffled.end(), random);
    for (const std::string& name : side->inOrder) {
        side->oursInOrder.push_back(core::CString(name.c_str()));
    }
    for (const std::string& name : side->shuffled) {
        side->oursShuffled.push_back(core::CString(name.c_str()));
    }
    side->standard.emplace(std::string(), -1);
    side->absl.emplace(std::string(), -1);
    lookUpAllOurs(side->ours, side->oursInOrder);
    internAll(side->standard, side->inOrder);
    internAll(side->absl, side->inOrder);

    const std::string size = countText(count);
    const auto internOurs = [side] {
        core::CNameTableBase<core::CString> table;
        lookUpAllOurs(table, side->oursInOrder);
    };
    bench::addAlternating("name intern new x" + size, "std::unordered_map", 0, count, "names", kNameRounds,
                          internOurs, [side] {
                              std::unordered_map<std::string, int> table;
                              table.emplace(std::string(), -1);
                              internAll(table, side->inOrder);
                          });
    bench::addAlternating("name intern new x" + size, "absl::flat_hash_map", 0, count, "names", kNameRounds,
                          internOurs, [side] {
                              absl::flat_hash_map<std::string, int> table;
                              table.emplace(std::string(), -1);
                              internAll(table, side->inOrder);
                          });
    for (const bool shuffled : {false, true}) {
        const std::string comparison = "name known x" + size + (shuffled ? " shuffled" : " in order");
        const std::vector<std::string>* texts = shuffled ? &side->shuffled : &side->inOrder;
        const std::vector<core::CString>* ourTexts = shuffled ? &side->oursShuffled : &side->oursInOrder;
        const auto ours = [side, ourTexts] { lookUpAllOurs(side->ours, *ourTexts); };
        bench::addAlternating(comparison, "std::unordered_map", 0, count, "names", kNameRounds, ours,
                              [side, texts] { lookUpAll(side->standard, *texts); });
        bench::addAlternating(comparison, "absl::flat_hash_map", 0, count, "names", kNameRounds, ours,
                              [side, texts] { lookUpAll(side->absl, *texts); });
    }
}

} // namespace

int main(int argc, char** argv) {
    static const std::vector<int32_t> values = randomInts(kCount, 1);
    static const std::vector<int32_t> probes = randomInts(kCount, 2);
    static const std::vector<std::string> names = sampleNames(kStrings);
    static std::vector<core::CString> ourNames;
    for (const std::string& name : names) {
        ourNames.push_back(core::CString(name.c_str()));
    }

    // Appends of ints and of strings, from empty.
    bench::addSide("array append int x100k", bench::kOurs, 0, kCount, "appends", [] {
        core::CArray<int32_t> array;
        for (int32_t v : values) {
            array.push_back(v);
        }
        benchmark::DoNotOptimize(array.data());
    });
    bench::addSide("array append int x100k", "std::vector", 0, kCount, "appends", [] {
        std::vector<int32_t> vector;
        for (int32_t v : values) {
            vector.push_back(v);
        }
        benchmark::DoNotOptimize(vector.data());
    });
    bench::addSide("array append string x20k", bench::kOurs, 0, kStrings, "appends", [] {
        core::CArray<core::CString> array;
        for (const core::CString& name : ourNames) {
            array.push_back(name);
        }
        benchmark::DoNotOptimize(array.data());
    });
    bench::addSide("array append string x20k", "std::vector", 0, kStrings, "appends", [] {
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
        vector.push_back(0);
        std::sort(vector.begin(), vector.end());
        benchmark::DoNotOptimize(vector.data());
    });
    bench::addSide("array sort string x20k", bench::kOurs, 0, kStrings, "elements", [] {
        core::CArray<core::CString> array;
        for (const core::CString& name : ourNames) {
            array.push_back(name);
        }
        array.sort();
        benchmark::DoNotOptimize(array.data());
    });
    bench::addSide("array sort string x20k", "std::sort", 0, kStrings, "elements", [] {
        std::vector<core::CString> vector(ourNames.begin(), ourNames.end());
        std::sort(vector.begin(), vector.end());
        benchmark::DoNotOptimize(vector.data());
    });

    // Inserting random keys into an empty map, then finding keys half of which are there.
    bench::addSide("map insert int x100k", bench::kOurs, 0, kCount, "inserts", [] {
        core::CMap<int32_t, int32_t> map;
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
    static core::CMap<int32_t, int32_t> ourMap;
    static std::map<int32_t, int32_t> stdMap;
    for (int32_t v : values) {
        ourMap.insert(v, v);
        stdMap.emplace(v, v);
    }
    bench::addSide("map find int x100k", bench::kOurs, 0, 2 * kCount, "finds", [] {
        uint32_t found = 0;
        for (uint32_t i = 0; i < kCount; ++i) {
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

    for (const uint32_t count : {1000u, 20000u, 200000u}) {
        addNameComparisons(count);
    }
    return bench::runComparisons(argc, argv);
}
