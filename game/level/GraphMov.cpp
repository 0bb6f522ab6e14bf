#include "game/level/GraphMov.h"

#include "engine/core/Logger.h"
#include "engine/io/XmlReader.h"
#include "game/level/DataReader.h"
#include "game/level/LevelObjectives.h"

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

GGraphMov::GGraphMov() : m_objectives(new GLevelObjectives()) {}

GGraphMov::~GGraphMov() {
    for (GLevelPoint* point : m_points) {
        point->release();
    }
    releaseContent(m_objectives);
}

bool GGraphMov::readRoadElement(io::IXmlReader* reader) {
    const core::CStringW& name = reader->getNodeName();
    if (name == u"pos") {
        GLevelPoint* point = new GLevelPoint();
        point->load(reader);
        m_points.push_back(point);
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
}

bool GGraphMov::searchPath(int32_t root, int32_t target, bool allowBlocked) {
    GLevelPoint* const rootPoint = getPoint(root);
    GLevelPoint* const targetPoint = getPoint(target);
    if (rootPoint == nullptr || targetPoint == nullptr) {
        return false;
    }
    for (GLevelPoint* point : m_points) {
        point->m_distance = -1;
    }
    // The root keeps distance -1, so its first neighbour reaches it again one level later: that is
    // how a path from a point to itself comes about.
    m_frontier.assign(1, rootPoint);
    m_next.clear();
    bool found = false;
    for (int32_t level = 0; !found; ++level) {
        for (GLevelPoint* from : m_frontier) {
            for (GLevelPoint* neighbour : from->m_neighbours) {
                if (neighbour == targetPoint) {
                    found = true;
                } else if (!allowBlocked && neighbour->isBlocked()) {
                    continue;
                }
                if (found || neighbour->m_distance == -1) {
                    neighbour->m_predecessor = from;
                    neighbour->m_distance = level + 1;
                    m_next.push_back(neighbour);
                }
                if (found) {
                    break;
                }
            }
            if (found) {
                break;
            }
        }
        if (m_next.empty()) {
            return false;
        }
        m_frontier.swap(m_next);
        m_next.clear();
    }
    return true;
}

void GGraphMov::collectRoute(GLevelPoint* destination, GLevelPoint* start, bool& innerBlocked) {
    innerBlocked = false;
    m_route.clear();
    m_route.push_back(start);
    // Every predecessor was reached one level earlier, so the walk ends at the search's root.
    for (GLevelPoint* point = start->m_predecessor; point != destination; point = point->m_predecessor) {
        innerBlocked = innerBlocked || point->isBlocked();
        m_route.push_back(point);
    }
    m_route.push_back(destination);
}

void GGraphMov::findRoute(int32_t destination, int32_t start) {
    m_route.clear();
    // From the destination, so that the predecessors lead from the start towards it.
    if (!searchPath(destination, start, true)) {
        return;
    }
    GLevelPoint* const to = m_points[destination];
    GLevelPoint* const from = m_points[start];
    bool innerBlocked = false;
    collectRoute(to, from, innerBlocked);
    // A failed second search leaves the first route, blocked points and all.
    if (innerBlocked && searchPath(destination, start, false)) {
        collectRoute(to, from, innerBlocked);
    }
}

core::CArray<core::CVector3d> GGraphMov::getPath(int32_t destination, int32_t start) {
    findRoute(destination, start);
    core::CArray<core::CVector3d> path;
    if (!m_route.empty()) {
        path.resizeStorage(static_cast<uint32_t>(m_route.size()));
    }
    for (const GLevelPoint* point : m_route) {
        path.push_back(point->m_position);
    }
    return path;
}

core::CArray<int32_t> GGraphMov::getPathIds(int32_t destination, int32_t start) {
    findRoute(destination, start);
    core::CArray<int32_t> path;
    if (!m_route.empty()) {
        path.resizeStorage(static_cast<uint32_t>(m_route.size()));
    }
    for (const GLevelPoint* point : m_route) {
        path.push_back(point->m_id);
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
