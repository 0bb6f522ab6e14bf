#pragma once

#include "engine/core/Array.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Name.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"
#include "game/level/ObjectConfig.h"

#include <cstdint>
#include <vector>

namespace tov {
class CProperties;
namespace io {
class IXmlReader;
} // namespace io
} // namespace tov

namespace game {

class GGraphMov;
class GLevelObjectives;

// One "Enemy" element of a level's config.xml: where and how its enemies spawn.
struct EnemySpawnDesc {
    // The road point they appear at.
    int32_t point = -1;
    // ms between two spawns.
    int32_t timing = -1;
    // The kinds a spawn picks one from at random.
    tov::core::CArray<tov::core::CString> kinds;
    // Most enemies of the record alive at once.
    int32_t limit = 0;
    // Most enemies the record spawns in the whole level; 0 for no limit.
    int32_t fullLimit = 0;
    // Not 0: one enemy spawns at once when the level starts.
    int32_t firstReady = 0;
    // A carried artefact the record needs, or whose possession stops it; empty for no condition.
    tov::core::CString needObject;
    tov::core::CString stopObject;
};

// One "enemyP" element.
struct SEnemyPoint {
    int32_t point = 0;
    int32_t activePoint = 0;
};

// Whether the level offers each build button; the play scene hides those it does not.
struct SBuildButtons {
    bool farm = true;
    bool mill = true;
    bool mine = true;
    bool lumbercamp = true;
    bool sun = true;
    bool lightning = true;
    bool wind = true;
    // No button of its own.
    bool snow = true;
};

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
    // Replaces the layer mark, the third component of the position.
    void setLayerMark(float mark) { m_position.z = mark; }
    int32_t getId() const { return m_id; }
    // The points one road away, in linking order (a road listed twice gives its point twice); not
    // owned.
    const tov::core::CArray<GLevelPoint*>& getNeighbours() const { return m_neighbours; }

    // True while a dangerous object stands here or enemies spawn here.
    bool isBlocked() const { return m_objectBlocked || m_spawnBlocked; }
    // True for fewer than two neighbour entries.
    bool isDeadEnd() const { return m_neighbours.size() < 2; }
    // Sets the mark of a dangerous object standing here (the spawn mark stays).
    void setObjectBlocked(bool blocked);
    // Sets the spawn mark and the object mark.
    void setSpawnBlocked(bool blocked);

protected:
    ~GLevelPoint() override = default;

private:
    friend class GGraphMov;

    // Tells the graph of the point, when it has one, what isBlocked answers now.
    void noteBlocked() const;

    tov::core::CName m_name;
    tov::core::CVector3d m_position;
    int32_t m_id = 0;
    tov::core::CArray<GLevelPoint*> m_neighbours;
    bool m_objectBlocked = false;
    bool m_spawnBlocked = false;
    // The graph whose point this is, not owned (it outlives its points' use, and clears this when
    // it goes), and the point's index there; the searches keep the blocked marks beside the roads.
    GGraphMov* m_graph = nullptr;
    uint32_t m_index = 0;
};

// A level's road graph: points in load order, whose index is their place (level files keep each
// point's id equal to it), and undirected roads; and the level's data from its config.xml.
// Reference counted (count 1 at construction); it holds one reference to each point and the only
// one to its objectives. Paths are planned by breadth-first search.
class GGraphMov : public tov::IReferenceCounted {
public:
    // No points; the level data's defaults, with empty objectives.
    GGraphMov();

    // Reads "roads.xml" up to "</LevelPaths>": every "pos" element appends a point (GLevelPoint::load),
    // every "edge" links the points at the indexes "ID1" and "ID2". False for a null reader, and with
    // an ERR line when the input ends before the closing tag (what was read stays).
    bool loadRoads(tov::io::IXmlReader* reader);
    // Reads "config.xml" up to "</LevelPaths>": "pos" and "edge" as loadRoads (the points follow
    // those already loaded), "warriorP", "enemyP", "Enemy", "End_dialog" and "Start_dialog" records,
    // each "Properties" set through readProperties, and "Objectives" into the objectives. A later
    // dialog of a kind replaces an earlier one. False for a null reader, and with an ERR line when
    // the input ends before a closing tag (what was read stays).
    bool loadConfig(tov::io::IXmlReader* reader);
    // Applies the level keys the set holds: the medal and enemy timings, the start resources (ints)
    // and the build-button flags (bools); a value of another kind gives 0 or false, an absent key
    // leaves its field.
    void readProperties(const tov::CProperties& properties);
    // Logs one WRN line naming source when a point from index first on has an ID other than its
    // index, as a repeated ID gives: callers take the IDs of a path for indexes.
    void warnMisnumberedPoints(uint32_t first, const tov::core::CString& source) const;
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

    // The level data. Times in ms; the defaults hold until config.xml sets them.
    const tov::core::CArray<int32_t>& getWarriorPoints() const { return m_warriorPoints; }
    const tov::core::CArray<SEnemyPoint>& getEnemyPoints() const { return m_enemyPoints; }
    int32_t getEnemyTiming() const { return m_enemyTiming; }
    int32_t getGoldTiming() const { return m_goldTiming; }
    int32_t getSilverTiming() const { return m_silverTiming; }
    int32_t getBronzeTiming() const { return m_bronzeTiming; }
    int32_t getStartGold() const { return m_startGold; }
    int32_t getStartWood() const { return m_startWood; }
    int32_t getStartFood() const { return m_startFood; }
    const SBuildButtons& getBuildButtons() const { return m_buildButtons; }
    // What the weather towers multiply their elapsed time by; 1, and no key sets it.
    int32_t getTowerTimeFactor() const { return m_towerTimeFactor; }
    // Sets that factor, which no level file can.
    void setTowerTimeFactor(int32_t factor) { m_towerTimeFactor = factor; }
    // The level's objectives (not referenced for the caller; they live as long as the graph).
    GLevelObjectives* getObjectives() const { return m_objectives; }
    // The "Enemy" records in file order.
    const tov::core::CArray<EnemySpawnDesc>& getEnemySpawns() const { return m_enemySpawns; }
    const GStageDialog& getEndDialog() const { return m_endDialog; }
    const GStageDialog& getStartDialog() const { return m_startDialog; }

protected:
    // Releases every point and the objectives.
    ~GGraphMov() override;

private:
    friend class GLevelPoint;

    // Reads a "pos" or "edge" element; false for any other element.
    bool readRoadElement(tov::io::IXmlReader* reader);
    // The roads as compressed rows (each point's neighbour indexes, in neighbour order), made
    // again after the roads changed.
    void buildRows();
    // The breadth-first search of searchPath over the rows, with the blocked points passed over
    // unless AllowBlocked; leaves the predecessors in m_predecessors.
    template <bool AllowBlocked> bool search(uint32_t root, uint32_t target);
    // The route the last search left, from start to destination, as point indexes; true when a
    // point between the two is blocked.
    bool collectRoute(uint32_t destination, uint32_t start);
    // The route between the two as getPath defines it, in m_route; empty when none.
    void findRoute(int32_t destination, int32_t start);

    tov::core::CArray<GLevelPoint*> m_points;
    // The search's view of the points: the rows of the roads, whether each point is blocked
    // (isBlocked, kept by the points), and the scratch of the searches: the point each was
    // reached from, and the number of the search that reached it last (so that a search needs
    // not reset every point), side by side, kept between searches to spare allocations.
    std::vector<uint32_t> m_rowStarts;
    std::vector<uint32_t> m_rowPoints;
    bool m_rowsBuilt = false;
    std::vector<uint8_t> m_blocked;
    struct SMark {
        uint32_t reachedBy;
        uint32_t predecessor;
    };
    std::vector<SMark> m_marks;
    uint32_t m_searchNumber = 0;
    std::vector<uint32_t> m_queue;
    std::vector<uint32_t> m_route;

    tov::core::CArray<int32_t> m_warriorPoints;
    tov::core::CArray<SEnemyPoint> m_enemyPoints;
    int32_t m_enemyTiming = 15000;
    int32_t m_goldTiming = 60000;
    int32_t m_silverTiming = 120000;
    int32_t m_bronzeTiming = 180000;
    int32_t m_startGold = 0;
    int32_t m_startWood = 0;
    int32_t m_startFood = 0;
    SBuildButtons m_buildButtons;
    int32_t m_towerTimeFactor = 1;
    GLevelObjectives* m_objectives;
    tov::core::CArray<EnemySpawnDesc> m_enemySpawns;
    GStageDialog m_endDialog;
    GStageDialog m_startDialog;
};

} // namespace game
