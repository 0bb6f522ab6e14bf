#pragma once

// Level data files for the tests, the fuzz seeds and the benchmarks: a writer of road graphs and
// a few small documents of each reader's format.

#include "engine/core/MathTypes.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/io/XmlReader.h"
#include "tests/support/XmlSupport.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tov {
namespace test {

// A road between the points at two indexes.
using RoadEdge = std::pair<int32_t, int32_t>;

// "roads.xml" text: a "pos" per point (its index as "ID", the position as "x;y;z" with every float
// exact), then an "edge" per road, in the given orders.
std::string writeRoads(const std::vector<core::CVector3d>& points, const std::vector<RoadEdge>& edges);

// A new T that read the XML text with its reading operation load, held by the result; complete,
// when given, gets load's answer.
template <class T>
core::CRefHolder<T> loadedFromXml(const std::string& xml, bool (T::*load)(io::IXmlReader*),
                                  bool* complete = nullptr) {
    core::CRefHolder<T> object(new T());
    core::CRefHolder<io::CXmlReader> reader(readerOf(xml));
    const bool result = (object.get()->*load)(reader.get());
    if (complete != nullptr) {
        *complete = result;
    }
    return object;
}

// Roads 0-1, 1-2, 2-3, 1-4 and 4-3 in that order: from 3, point 2 is reached before point 4.
extern const char kDetourRoads[];
// An object configuration whose first object sets every key and whose first stage sets every
// stage element; a "name" comes before the first object, and a second object shares the name.
extern const char kFullObjectConfig[];
// A game configuration of two property sets, the second overriding "mill1", with an element of
// another name between them.
extern const char kTwoPropertySets[];
// A level configuration with every element kind, read after roads.xml's three points
// (kConfigRoads): two more points and their roads, spawn records (the second without "point" and
// "full_limit"), two dialogs of each kind, two property sets (an int "farm_button", the second overriding
// "gold_timing"), objectives (one hidden, one of an unknown type) and an element after them.
extern const char kConfigRoads[];
extern const char kFullLevelConfig[];
// An "Objectives" element with one objective of each of the nine kinds, each setting every
// attribute its kind reads.
extern const char kAllObjectives[];
// A logos file: two slides (the second without attributes) and two main-menu logos.
extern const char kLogosFile[];

} // namespace test
} // namespace tov
