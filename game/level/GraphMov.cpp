#include "game/level/GraphMov.h"

#include "engine/core/Logger.h"
#include "engine/io/XmlReader.h"
#include "game/level/DataReader.h"
#include "game/level/LevelObjectives.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace game {

using namespace tov;

void GLevelPoint::load(io::IXmlReader* reader) {
    const core::CStringW& idText = reader->getAttributeValue(u"ID");
    m_id = reader->getIntAttribute(u"ID", 0);
    m_name = idText.empty() ? core::CName() : core::CName(core::CString(idText));
    m_position = vectorAttribute(reader, u"point");
}

void GLevelPoint::setObjectBlocked(bool blocked) {
    m_objectBlocked = blocked;
    noteBlocked();
}

void GLevelPoint::setSpawnBlocked(bool blocked) {
    m_spawnBlocked = m_objectBlocked = blocked;
    noteBlocked();
}

void GLevelPoint::noteBlocked() const {
    if (m_graph != nullptr) {
        m_graph->m_blocked[m_index] = isBlocked() ? 1 : 0;
    }
}

GGraphMov::GGraphMov() : m_objectives(new GLevelObjectives()) {}

GGraphMov::~GGraphMov() {
    for (GLevelPoint* point : m_points) {
        point->m_graph = nullptr;
        point->release();
    }
    releaseContent(m_objectives);
}

bool GGraphMov::readRoadElement(io::IXmlReader* reader) {
    const core::CStringW& name = reader->getNodeName();
    if (name == u"pos") {
        GLevelPoint* point = new GLevelPoint();
        point->load(reader);
        point->m_graph = this;
        point->m_index = m_points.size();
        m_points.push_back(point);
        m_blocked.push_back(0);
        m_rowsBuilt = false;
    } else if (name == u"edge") {
        linkPoints(intAttribute(reader, u"ID1"), intAttribute(reader, u"ID2"));
    } else {
        return false;
    }
    return true;
}

bool GGraphMov::loadRoads(io::IXmlReader* reader) {
    return readElementsUntilEnd(reader, u"LevelPaths", "Road graph", [&] {
        readRoadElement(reader);
        return true;
    });
}

void GGraphMov::warnMisnumberedPoints(uint32_t first, const core::CString& source) const {
    std::unordered_set<int32_t> seen;
    uint32_t misnumbered = 0;
    int32_t firstIndex = -1;
    int32_t repeated = -1;
    for (uint32_t i = 0; i < m_points.size(); ++i) {
        const int32_t id = m_points[i]->m_id;
        if (!seen.insert(id).second && i >= first && repeated == -1) {
            repeated = static_cast<int32_t>(i);
        }
        if (i >= first && id != static_cast<int32_t>(i)) {
            if (misnumbered++ == 0) {
                firstIndex = static_cast<int32_t>(i);
            }
        }
    }
    if (misnumbered == 0) {
        return;
    }
    core::CString line(source);
    line += ": road point IDs other than their index: ";
    line.appendUInt(misnumbered);
    line += ", the first ID ";
    line.appendInt(m_points[firstIndex]->m_id);
    line += " at index ";
    line.appendInt(firstIndex);
    if (repeated != -1) {
        line += "; ID ";
        line.appendInt(m_points[repeated]->m_id);
        line += " repeats";
    }
    core::getLogger()->log(line, core::LOG_WARNING);
}

GLevelPoint* GGraphMov::getPoint(int32_t index) const {
    return index >= 0 && static_cast<uint32_t>(index) < m_points.size() ? m_points[index] : nullptr;
}

void GGraphMov::linkPoints(int32_t i, int32_t j) {
    GLevelPoint* first = getPoint(i);
    GLevelPoint* second = getPoint(j);
    if (first == nullptr || second == nullptr) {
        return;
    }
    first->m_neighbours.push_back(second);
    second->m_neighbours.push_back(first);
    m_rowsBuilt = false;
}

void GGraphMov::buildRows() {
    const uint32_t count = m_points.size();
    m_rowStarts.assign(count + 1, 0);
    m_rowPoints.clear();
    for (uint32_t i = 0; i < count; ++i) {
        for (const GLevelPoint* neighbour : m_points[i]->m_neighbours) {
            m_rowPoints.push_back(neighbour->m_index);
        }
        m_rowStarts[i + 1] = static_cast<uint32_t>(m_rowPoints.size());
    }
    m_marks.assign(count, SMark{0, 0});
    m_searchNumber = 0;
    // The root may come again after every other point: see search.
    m_queue.assign(count + 1, 0);
    m_rowsBuilt = true;
}

// A queue in place of the spec's frontier and next lists visits the points in the same order:
// level by level, each level in the order its points were reached. A point counts as reached
// (distance not -1) when its mark holds this search's number. The root is not marked, so its
// first neighbour reaches it again one level later: that is how a path from a point to itself
// comes about.
template <bool AllowBlocked> bool GGraphMov::search(uint32_t root, uint32_t target) {
    if (++m_searchNumber == 0) {
        // After 2^32 searches the numbers start again from a clean slate.
        std::fill(m_marks.begin(), m_marks.end(), SMark{0, 0});
        m_searchNumber = 1;
    }
    const uint32_t number = m_searchNumber;
    const uint32_t* const starts = m_rowStarts.data();
    const uint32_t* const rows = m_rowPoints.data();
    const uint8_t* const blocked = m_blocked.data();
    SMark* const marks = m_marks.data();
    uint32_t* const queue = m_queue.data();
    // The target is marked up front, so that only points already marked need the test for it:
    // it is found at its first meeting, blocked or not.
    marks[target].reachedBy = number;
    uint32_t head = 0;
    uint32_t tail = 0;
    queue[tail++] = root;
    while (head != tail) {
        const uint32_t from = queue[head++];
        for (uint32_t k = starts[from], end = starts[from + 1]; k != end; ++k) {
            const uint32_t neighbour = rows[k];
            SMark& mark = marks[neighbour];
            if (mark.reachedBy == number) {
                if (neighbour == target) {
                    mark.predecessor = from;
                    return true;
                }
                continue;
            }
            if (!AllowBlocked && blocked[neighbour] != 0) {
                continue;
            }
            mark = SMark{number, from};
            queue[tail++] = neighbour;
        }
    }
    return false;
}

bool GGraphMov::searchPath(int32_t root, int32_t target, bool allowBlocked) {
    if (getPoint(root) == nullptr || getPoint(target) == nullptr) {
        return false;
    }
    if (!m_rowsBuilt) {
        buildRows();
    }
    const uint32_t from = static_cast<uint32_t>(root);
    const uint32_t to = static_cast<uint32_t>(target);
    return allowBlocked ? search<true>(from, to) : search<false>(from, to);
}

bool GGraphMov::collectRoute(uint32_t destination, uint32_t start) {
    bool innerBlocked = false;
    m_route.clear();
    m_route.push_back(start);
    // Every predecessor was reached one level earlier, so the walk ends at the search's root.
    for (uint32_t point = m_marks[start].predecessor; point != destination;
         point = m_marks[point].predecessor) {
        innerBlocked = innerBlocked || m_blocked[point] != 0;
        m_route.push_back(point);
    }
    m_route.push_back(destination);
    return innerBlocked;
}

void GGraphMov::findRoute(int32_t destination, int32_t start) {
    m_route.clear();
    // From the destination, so that the predecessors lead from the start towards it.
    if (!searchPath(destination, start, true)) {
        return;
    }
    const uint32_t to = static_cast<uint32_t>(destination);
    const uint32_t from = static_cast<uint32_t>(start);
    // A failed second search leaves the first route, blocked points and all.
    if (collectRoute(to, from) && search<false>(to, from)) {
        collectRoute(to, from);
    }
}

core::CArray<core::CVector3d> GGraphMov::getPath(int32_t destination, int32_t start) {
    findRoute(destination, start);
    core::CArray<core::CVector3d> path;
    if (!m_route.empty()) {
        path.resizeStorage(static_cast<uint32_t>(m_route.size()));
    }
    for (const uint32_t point : m_route) {
        path.push_back(m_points[point]->m_position);
    }
    return path;
}

core::CArray<int32_t> GGraphMov::getPathIds(int32_t destination, int32_t start) {
    findRoute(destination, start);
    core::CArray<int32_t> path;
    if (!m_route.empty()) {
        path.resizeStorage(static_cast<uint32_t>(m_route.size()));
    }
    for (const uint32_t point : m_route) {
        path.push_back(m_points[point]->m_id);
    }
    return path;
}

int32_t GGraphMov::tryFindPointByPosition(const core::CVector3d& position) const {
    for (uint32_t i = 0; i < m_points.size(); ++i) {
        if (m_points[i]->m_position == position) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t GGraphMov::findPointByPosition(const core::CVector3d& position) const {
    const int32_t found = tryFindPointByPosition(position);
    return found >= 0 ? found : 0;
}

int32_t GGraphMov::findNearestPoint(const core::CVector3d& position) const {
    int32_t best = 0;
    int32_t result = 0;
    for (uint32_t i = 0; i < m_points.size(); ++i) {
        const float dx = m_points[i]->m_position.x - position.x;
        const float dy = m_points[i]->m_position.y - position.y;
        const int32_t distance = core::truncateToInt(std::sqrt(dx * dx + dy * dy));
        // "<=": a tie goes to the later point.
        if (i == 0 || distance <= best) {
            best = distance;
            result = static_cast<int32_t>(i);
        }
    }
    return result;
}

} // namespace game
