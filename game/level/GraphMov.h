#pragma once

#include "engine/core/Array.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Name.h"
#include "engine/core/ReferenceCounted.h"

#include <cstdint>
#include <vector>

namespace tov {
namespace io {
class IXmlReader;
} // namespace io
} // namespace tov

namespace game {

class GGraphMov;

// One point of a level's road graph. Reference counted (count 1 at construction); the graph holds
// its points.
class GLevelPoint : public tov::IReferenceCounted {
public:
    GLevelPoint() = default;

    // Reads the point element the reader stands on: "ID" as the id (0 when missing) and interned as
    // the name (the invalid name for an empty text), "point" as the position (up to three numbers).
    void load(tov::io::IXmlReader* reader);

    const tov::core::CName& getName() const { return m_name; }
    // In level coordinates; the third component is the road's layer mark as the file gave it.
    const tov::core::CVector3d& getPosition() const { return m_position; }
    int32_t getId() const { return m_id; }
    // The points one road away, in linking order (a road listed twice gives its point twice); not
    // owned.
    const tov::core::CArray<GLevelPoint*>& getNeighbours() const { return m_neighbours; }

    // True while a dangerous object stands here or enemies spawn here.
    bool isBlocked() const { return m_objectBlocked || m_spawnBlocked; }
    // True for fewer than two neighbour entries.
    bool isDeadEnd() const { return m_neighbours.size() < 2; }
    // Sets the mark of a dangerous object standing here (the spawn mark stays).
    void setObjectBlocked(bool blocked) { m_objectBlocked = blocked; }
    // Sets the spawn mark and the object mark.
    void setSpawnBlocked(bool blocked) { m_spawnBlocked = m_objectBlocked = blocked; }

protected:
    ~GLevelPoint() override = default;

private:
    friend class GGraphMov;

    tov::core::CName m_name;
    tov::core::CVector3d m_position;
    int32_t m_id = 0;
    tov::core::CArray<GLevelPoint*> m_neighbours;
    // Scratch of the last search: the level at which it reached the point (-1 unreached) and the
    // point it came from.
    int32_t m_distance = -1;
    GLevelPoint* m_predecessor = nullptr;
    bool m_objectBlocked = false;
    bool m_spawnBlocked = false;
};

// A level's road graph: points in load order, whose index is their place (level files keep each
// point's id equal to it), and undirected roads. Reference counted (count 1 at construction); it
// holds one reference to each point. Paths are planned by breadth-first search.
class GGraphMov : public tov::IReferenceCounted {
public:
    GGraphMov() = default;

    // Reads "roads.xml" up to "</LevelPaths>": every "pos" element appends a point (GLevelPoint::load),
    // every "edge" links the points at the indexes "ID1" and "ID2". False for a null reader, and with
    // an ERR line when the input ends before the closing tag (what was read stays).
    bool loadRoads(tov::io::IXmlReader* reader);
    // Adds a road: each point to the other's neighbours. Nothing when an index is outside the points.
    void linkPoints(int32_t i, int32_t j);
    // Breadth-first search from root until target is reached, passing over blocked points unless
    // allowBlocked (the target is reached even when blocked); leaves each reached point's predecessor.
    // False when target cannot be reached or an index is outside the points.
    bool searchPath(int32_t root, int32_t target, bool allowBlocked);
    // The positions of the points from start to destination, both included. A route over a blocked
    // point gives way to one around the blocked points when there is one. Empty when the two are not
    // connected or an index is outside the points; a point to itself gives [p, first neighbour, p].
    tov::core::CArray<tov::core::CVector3d> getPath(int32_t destination, int32_t start);
    // The same path as the points' ids.
    tov::core::CArray<int32_t> getPathIds(int32_t destination, int32_t start);
    // The index of the first point at exactly position (within 1e-6 per component); 0 when none is.
    int32_t findPointByPosition(const tov::core::CVector3d& position) const;
    // The same, but -1 when none is.
    int32_t tryFindPointByPosition(const tov::core::CVector3d& position) const;
    // The index of the point nearest to position in the plane, by distances truncated to whole units;
    // the later point on a tie, 0 for an empty graph.
    int32_t findNearestPoint(const tov::core::CVector3d& position) const;

    uint32_t getPointCount() const { return m_points.size(); }
    // The point at index (not referenced for the caller); null outside the points.
    GLevelPoint* getPoint(int32_t index) const;

protected:
    // Releases every point.
    ~GGraphMov() override;

private:
    // The route the last search left, from start to destination, as the points themselves; notes in
    // innerBlocked whether a point between the two is blocked.
    void collectRoute(GLevelPoint* destination, GLevelPoint* start, bool& innerBlocked);
    // The route between the two as getPath defines it, in m_route; empty when none.
    void findRoute(int32_t destination, int32_t start);

    tov::core::CArray<GLevelPoint*> m_points;
    // Scratch of the searches, kept between them to spare allocations.
    std::vector<GLevelPoint*> m_frontier;
    std::vector<GLevelPoint*> m_next;
    std::vector<GLevelPoint*> m_route;
};

} // namespace game
