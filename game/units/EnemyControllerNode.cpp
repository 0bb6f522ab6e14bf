/*
 * Turns a level's spawn records into a schedule, then spawns, ticks and removes enemies from it.
 * initLevel has to come first, since until it binds a scene and fills the schedule there is
 * nothing to spawn from. Each tick goes through the schedule and then the enemy list; timed,
 * first-ready and forced spawns all meet in spawnFromRecord, which leaves the record's timer and
 * counts to its caller. A removal lowers the counts again, and that is what lets a record at its
 * limit resume.
 */
#include "game/units/EnemyControllerNode.h"

#include "engine/core/Logger.h"
#include "engine/core/Random.h"
#include "engine/platform/EngineServices.h"
#include "game/level/GraphMov.h"
#include "game/level/PlayScene.h"
#include "game/objects/LevelParts.h"
#include "game/story/AwardStats.h"
#include "game/units/HumanControllerNode.h"
#include "game/units/WarriorNode.h"

#include <cassert>

namespace game {

using namespace tov;

TOV_GAME_CLASS_NAME(CEnemyControllerNode, u"CEnemyControllerNode")

namespace {

// The watch channel of the zone indexes.
constexpr uint32_t kZoneChannel = 1;

// The count of enemies on the field, logged at each change: a player outside the program reads
// it there.
void logEnemyCount(uint32_t count) {
    core::CString line("ENEMIES ");
    line.appendUInt(count);
    core::getLogger()->log(line, core::LOG_INFO);
}

} // namespace

CEnemyControllerNode::CEnemyControllerNode(const content::CCreationParams& params, scene::CBaseNode* parent,
                                           scene::CSceneManager* sceneManager)
    : scene::CControlNode(params, parent, sceneManager), m_zoneIndex(kZoneChannel) {}

// The accept callback has to be free of side effects: in debug builds a checked search walks the
// enemies a second time and may call it again for the same enemy.
int32_t CEnemyControllerNode::findEnemyInZone(const core::CVector3d& point,
                                              const std::function<bool(IEnemy*)>& accept) const {
    const int32_t found = m_zoneIndex.find(
        m_enemies, point.x, point.y,
        [](CNewEnemyNode* enemy, uint32_t channel) { return enemy->getZoneBox(channel); },
        [&](CNewEnemyNode* enemy) { return accept(enemy); });
#ifndef NDEBUG
    // Debug builds hold every eighth answer of the index to the walk over every enemy.
    static uint32_t s_searches = 0;
    assert(++s_searches % 8 != 0 || found == IEnemyController::findEnemyInZone(point, accept));
#endif
    return found;
}

CEnemyControllerNode::~CEnemyControllerNode() {
    // The enemy leaves the list before its references go, so the list never holds a released
    // pointer. Detaching gives up the parent's reference and release the list's own. Nothing is
    // added to the killed count here.
    while (m_enemies.size() != 0) {
        CNewEnemyNode* enemy = m_enemies.back();
        m_enemies.erase(m_enemies.size() - 1);
        enemy->detachFromParent();
        enemy->release();
    }
    m_schedule.clear();
}

void CEnemyControllerNode::initLevel(IGamePlayScene* scene) {
    m_scene = scene;
    GGraphMov* graph = scene != nullptr ? scene->getGraph() : nullptr;
    if (graph == nullptr) {
        return;
    }
    const core::CArray<EnemySpawnDesc>& spawns = graph->getEnemySpawns();
    for (uint32_t i = 0; i < spawns.size(); ++i) {
        const EnemySpawnDesc& spawn = spawns[i];
        EnemyScheduleDesc record;
        record.point = spawn.point;
        record.timing = spawn.timing;
        record.limit = spawn.limit;
        record.fullLimit = spawn.fullLimit;
        record.needObject = spawn.needObject;
        record.stopObject = spawn.stopObject;
        record.firstReady = spawn.firstReady;
        // A record without a "type1" reads as one empty name: no kind.
        for (uint32_t k = 0; k < spawn.kinds.size(); ++k) {
            if (!spawn.kinds[k].empty()) {
                record.kinds.push_back(spawn.kinds[k]);
            }
        }
        GLevelPoint* point = graph->getPoint(spawn.point);
        if (point != nullptr && scene->getObjectByPlace(spawn.point) == nullptr) {
            point->setSpawnBlocked(true);
        }
        m_schedule.push_back(record);
    }
    // A second pass, so that the first spawn already finds the whole schedule built and the points
    // marked. It does not consult the limits or whether the point is blocked, but these spawns do
    // use up both count and total.
    for (uint32_t i = 0; i < m_schedule.size(); ++i) {
        if (m_schedule[i].firstReady == 0) {
            continue;
        }
        if (spawnFromRecord(i)) {
            EnemyScheduleDesc& record = m_schedule[i];
            record.timer = 0;
            ++record.count;
            ++record.total;
        }
    }
}

bool CEnemyControllerNode::run(uint32_t elapsed) {
    return update(elapsed);
}

// True implies that m_scene and its graph exist, which is why tickRecord can use m_scene
// afterwards without a null check.
bool CEnemyControllerNode::isRecordActive(const EnemyScheduleDesc& record) const {
    const GGraphMov* graph = m_scene != nullptr ? m_scene->getGraph() : nullptr;
    const GLevelPoint* point = graph != nullptr ? graph->getPoint(record.point) : nullptr;
    return point != nullptr && point->isBlocked();
}

bool CEnemyControllerNode::spawnFromRecord(uint32_t index) {
    const EnemyScheduleDesc& record = m_schedule[index];
    const GGraphMov* graph = m_scene != nullptr ? m_scene->getGraph() : nullptr;
    if (record.kinds.empty() || graph == nullptr || graph->getPoint(record.point) == nullptr) {
        // A record without kinds that is due fails again on each tick, because its timer is not
        // reset; remembering its index keeps the warning to one line.
        if (m_reportedRecords.indexOf(index) < 0) {
            m_reportedRecords.push_back(index);
            core::CString line("Enemy record at point ");
            line.appendInt(record.point);
            line.append(record.kinds.empty() ? " has no enemy kind" : " is not a road point");
            core::getLogger()->log(line, core::LOG_WARNING);
        }
        return false;
    }
    // Drawn after the checks, so a failing record uses up no random number. The remainder picks
    // the kind: a draw of 7 with 3 kinds gives index 1, the second name.
    const uint32_t draw = getEngineServices()->getRandom()->next();
    // Copied: the spawn may add records' enemies and so reach the schedule.
    const core::CString kind = record.kinds[draw % record.kinds.size()];
    spawnEnemy(kind, record.point);
    return true;
}

void CEnemyControllerNode::tickRecord(uint32_t index, uint32_t elapsedMs) {
    EnemyScheduleDesc& record = m_schedule[index];
    // The timer also stands while the record is at its limit. With limit 1 and timing 5000, the
    // wait for the next enemy therefore starts when the previous one is removed, not when it was
    // spawned.
    if (!isRecordActive(record) || record.count >= record.limit) {
        return;
    }
    if (!m_frozen) {
        record.timer += static_cast<int32_t>(elapsedMs);
    }
    // The timer starts at -1, so the first wait is 1 ms longer than the timing. With timing 5000
    // and ticks of 16 ms, tick 312 reaches 4991 and tick 313 reaches 5007, which is due.
    if (record.timer < record.timing) {
        return;
    }
    if (record.fullLimit != 0 && record.total >= record.fullLimit) {
        return;
    }
    // The timer is kept here, so a held-back spawn comes on the first tick that finds the artefact
    // gone.
    if (!record.stopObject.empty() && m_scene->countArtefacts(record.stopObject) > 0) {
        return;
    }
    // Unlike the stop artefact, a missing needed one restarts the wait: it is looked for when the
    // timer is due, and failing costs another full period.
    if (!record.needObject.empty() && m_scene->countArtefacts(record.needObject) == 0) {
        record.timer = 0;
        return;
    }
    if (spawnFromRecord(index)) {
        // Indexed again instead of reusing the reference from above, since the spawn may have
        // reached the schedule.
        EnemyScheduleDesc& spawned = m_schedule[index];
        spawned.timer = 0;
        ++spawned.count;
        ++spawned.total;
    }
}

bool CEnemyControllerNode::update(uint32_t elapsedMs) {
    for (uint32_t i = 0; i < m_schedule.size(); ++i) {
        tickRecord(i, elapsedMs);
    }
    // The size is taken after the timed spawns, so an enemy spawned by them gets its first update
    // in this same tick. One appended during this loop waits for the next tick.
    for (uint32_t i = m_enemies.size(); i-- > 0;) {
        // An enemy's tick may have removed enemies after it (none before): read the size again.
        if (i >= m_enemies.size()) {
            continue;
        }
        if (!m_enemies[i]->update(elapsedMs)) {
            removeEnemy(i);
        }
    }
    return true;
}

void CEnemyControllerNode::removeEnemy(uint32_t index) {
    CNewEnemyNode* enemy = m_enemies[index];
    for (uint32_t r = 0; r < m_schedule.size(); ++r) {
        EnemyScheduleDesc& record = m_schedule[r];
        // Enemies spawned for level objects were never counted.
        if (record.point == enemy->getSpawnPoint() && record.count > 0) {
            --record.count;
        }
    }
    ++m_killedCount;
    // The level's pointers to the enemy are cleared while it is still alive; releasing it first
    // would leave them dangling.
    if (m_scene != nullptr) {
        if (AwardStats* stats = m_scene->getLevelStats()) {
            ++stats->enemy_kill;
        }
        if (m_scene->getHoveredEnemy() == enemy) {
            m_scene->setHoveredEnemy(nullptr);
        }
        if (CHumanControllerNode* humans =
                dynamic_cast<CHumanControllerNode*>(m_scene->getHumanController())) {
            humans->cancelEnemyTarget(enemy);
            for (uint32_t w = 0; w < humans->getWarriorCount(); ++w) {
                if (CWarriorNode* warrior = humans->getWarrior(w)) {
                    warrior->forgetEnemy(enemy);
                }
            }
        }
    }
    // Found again: the level's operations above may have changed the list.
    const int32_t at = m_enemies.indexOf(enemy);
    // Not found means that one of the calls above already took the enemy out, so its references
    // must not be dropped twice.
    if (at >= 0) {
        m_enemies.erase(static_cast<uint32_t>(at));
        enemy->detachFromParent();
        enemy->release();
        logEnemyCount(m_enemies.size());
    }
}

CNewEnemyNode* CEnemyControllerNode::getEnemy(uint32_t index) const {
    return index < m_enemies.size() ? m_enemies[index] : nullptr;
}

void CEnemyControllerNode::spawnEnemy(const core::CString& kind, int32_t point) {
    // Raised before use and never lowered, so names start at enemy1 and a dead enemy's number is
    // not reused.
    ++m_spawnCounter;
    // The list keeps the creation reference; the controller holds its own as the parent.
    CNewEnemyNode* enemy = new CNewEnemyNode(content::CCreationParams(), this, getSceneManager());
    // Set up before it joins the list, so code reached from here does not yet see it through
    // getEnemy or the enemy count.
    enemy->setUpByKind(m_scene, kind, point);
    core::CString name("enemy");
    name.appendInt(m_spawnCounter);
    enemy->setName(core::CName(name));
    m_enemies.push_back(enemy);
    logEnemyCount(m_enemies.size());
}

void CEnemyControllerNode::spawnAtPoint(int32_t point) {
    for (uint32_t i = 0; i < m_schedule.size(); ++i) {
        if (m_schedule[i].point != point) {
            continue;
        }
        if (spawnFromRecord(i)) {
            m_schedule[i].timer = 0;
            // The total stays as it is, so forced spawns do not eat into the full limit, but the
            // count may pass the limit. With limit 2 and count 3, timed spawns resume after two
            // removals.
            ++m_schedule[i].count;
        }
        // Ends at the first record of the point even when its spawn failed; later records of the
        // same point are not tried.
        return;
    }
}

void CEnemyControllerNode::spawnAtAllPoints() {
    for (uint32_t i = 0; i < m_schedule.size(); ++i) {
        const EnemyScheduleDesc& record = m_schedule[i];
        if (isRecordActive(record) && record.count < record.limit && spawnFromRecord(i)) {
            m_schedule[i].timer = 0;
            ++m_schedule[i].count;
        }
    }
}

void CEnemyControllerNode::showEnemyArrows() {
    for (uint32_t i = 0; i < m_enemies.size(); ++i) {
        playState(findDirectChild(m_enemies[i]->getTemplateRoot(), TOV_NAME("arrow")), "show");
    }
}

} // namespace game
