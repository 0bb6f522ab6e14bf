#pragma once

// What the level rules and the level objects use of the units that walk the road graph and of
// their two controllers. The unit node classes implement these interfaces; tests drive recording
// fakes of them. None of them is reference counted: the nodes behind them are.

#include "engine/core/MathTypes.h"
#include "engine/core/Strings.h"

#include <cstdint>
#include <functional>

namespace game {

class CUniversalObjectNode;
class GGraphMov;

// A unit that walks the level's road graph (the people node; workers, warriors and enemies are
// walkers too). Graph coordinates are those of the road points; the walker's own node lives in
// its parent's frame, whose origin is the path offset.
class IWalker {
public:
    // One walk step; true while a walk goes on, the update that ends it included; false once the
    // walk is over.
    virtual bool update(uint32_t elapsedMs) = 0;
    // Plans the road route from one graph point to another (ids) and starts walking it at once.
    // The stand offset moves the route's last point when its x or y is not 0; its third
    // component is ignored.
    virtual void walkPath(int32_t fromPoint, int32_t toPoint, GGraphMov* graph,
                          const tov::core::CVector3d& offset) = 0;
    // Re-plans from where the walker is to the destination point and starts walking at once;
    // offset as for walkPath.
    virtual void goToPoint(int32_t destination, GGraphMov* graph, const tov::core::CVector3d& offset) = 0;
    // The first part of the animation state names: empty, "work_", "cargo_", "fast_", ...
    virtual void setAnimationPrefix(const tov::core::CString& prefix) = 0;
    // The second part of the move state names: a direction name, or any text (empty lets the
    // prefix alone name the state). Plays nothing.
    virtual void setDirection(const tov::core::CString& direction) = 0;
    // Turns the direction towards a point in graph coordinates; plays nothing.
    virtual void faceTowards(const tov::core::CVector3d& point) = 0;
    // Plays prefix + direction on the "worker" part.
    virtual void playMoveAnimation() = 0;
    // Plays prefix + "static" on the "worker" part and stops the walk where it is.
    virtual void playStaticAnimation(const tov::core::CString& prefix) = 0;
    // The origin of the parent's frame in graph coordinates; its third component is taken as 0.
    virtual void setPathOffset(const tov::core::CVector3d& offset) = 0;
    // Distance walked per update.
    virtual void setSpeed(float speed) = 0;
    // The stand offset from the destination point at which the walk ends.
    virtual tov::core::CVector3d getTargetOffset() const = 0;

protected:
    virtual ~IWalker() = default;
};

// A worker of the human controller.
class IWorker : public virtual IWalker {
public:
    // Starts the worker's own work timer of duration ms (-1: none) at elapsed 0.
    virtual void setWorkTime(int32_t durationMs) = 0;
    // 0 at home, 1 walking to its object, 2 working there, 3 done there (it leaves on its next
    // update, home or to deliver its cargo), 4 walking to a delivery building or home, 5 fleeing.
    virtual void setState(int32_t state) = 0;
    // The cargo it carries to the delivery buildings.
    virtual void setCargo(int32_t food, int32_t wood, int32_t gold) = 0;
    // Leaves the object's work: sound stopped, "timing" hidden, "dust" state "stop".
    virtual void stopWork() = 0;

protected:
    ~IWorker() override = default;
};

// A warrior of the human controller.
class IWarrior : public virtual IWalker {
public:
    // Its weather skin as a WarriorType: 0 none, 1 sun, 2 rain, 3 wind, 4 lightning.
    virtual int32_t getWeatherType() const = 0;
    // Lowers its health by damage (less from the enemy kinds its skin resists); true when this hit
    // beats it: it then leaves its object and runs home to heal.
    virtual bool takeHit(int32_t damage) = 0;

protected:
    ~IWarrior() override = default;
};

// An enemy of the enemy controller.
class IEnemy : public virtual IWalker {
public:
    // 0 ogre to 11 boss warrior (5 spirit).
    virtual int32_t getKind() const = 0;
    // 0 walking out, 1 walking back, 2 idle or settled, 3 a timed action (attacking an object),
    // 4 fighting a warrior, 5 dying, 6 hidden.
    virtual int32_t getState() const = 0;
    // Performs the kind's action on the target it reached.
    virtual void attackTarget() = 0;
    // With a blast delay above 0 the hit is queued and applies once that many ms have passed;
    // with 0 it applies at once, and at health 0 the enemy starts dying. True when the enemy was
    // dying already or dies of this hit.
    virtual bool takeHit(int32_t damage, int32_t blastDelayMs) = 0;
    // Whether a point (absolute coordinates) lies in the zone in which the enemy scares workers:
    // never while it fights, dies or is not visible, nor while frozen unless ignoreFrozen.
    virtual bool isPointInZone(const tov::core::CVector3d& point, bool ignoreFrozen) = 0;
    // The enemy has just scared a worker: a walking enemy stands still for a moment.
    virtual void pauseForScare() = 0;

protected:
    ~IEnemy() override = default;
};

// The player's units: the workers and warriors of a level.
class IHumanController {
public:
    // The level's workers and warriors (they are never removed during a level).
    virtual uint32_t getWorkerCount() const = 0;
    virtual uint32_t getWarriorCount() const = 0;
    // The warrior at index, in the order they joined; null outside them.
    virtual IWarrior* getWarrior(uint32_t index) const = 0;
    // The home ("door") road point.
    virtual int32_t getHomePoint() const = 0;
    // 1.0, or 1.8 while the speed skill runs; multiplies work times.
    virtual float getWorkSpeedFactor() const = 0;
    // True when the road route from the home point to point crosses no blocked point; false too
    // when no road leads there. With mark the level object that blocks it is marked.
    virtual bool isPathFromHomeFree(int32_t point, bool mark) = 0;
    // Sends the nearest idle worker to the object (asking it for a stand place, and with pay for
    // its stage cost first), or queues the request; true.
    virtual bool sendNearestWorker(CUniversalObjectNode* object, bool pay) = 0;
    // The same with a warrior suited to the object's warrior kind.
    virtual bool sendNearestWarrior(CUniversalObjectNode* object, bool pay) = 0;
    // Withdraws the object's pending requests (all, else the newest) and sends back the units
    // still on their way to it.
    virtual void releaseWorkersOf(CUniversalObjectNode* object, bool all) = 0;
    // Withdraws every request and sends back every unit on its way whose object can no longer be
    // reached from home (a walking unit met a blocking object).
    virtual void dropUnreachableRequests() = 0;
    // A new worker that starts at the road point and walks home.
    virtual void addWorker(int32_t fromPoint) = 0;
    // Sends home every walking worker whose cargo has no delivery building in the level.
    virtual void recallUndeliverableWorkers() = 0;
    // Makes every worker flee home.
    virtual void scareAllWorkers() = 0;
    // Shows or hides "aura_slow" on the workers and lowers (by 2.5) or restores their speed.
    virtual void setSlowEffect(bool on) = 0;
    // On: "aura" and 2.0 more speed for every worker, work speed factor 1.8; off: the reverse,
    // factor 1.0, cue "Skill_Stop".
    virtual void setSpeedSkill(bool on) = 0;
    // Gives every warrior the weather skin (WarriorType; 0 takes it off).
    virtual void setWarriorsWeather(int32_t warriorType) = 0;
    // Plays "show" on the "arrow" part of every warrior that has one.
    virtual void showWarriorArrows() = 0;

protected:
    virtual ~IHumanController() = default;
};

// The enemies of a level and their spawning.
class IEnemyController {
public:
    // The enemies in play, in creation order; null for an index outside them.
    virtual uint32_t getEnemyCount() const = 0;
    virtual IEnemy* getEnemy(uint32_t index) const = 0;
    // The index of the first enemy, in creation order, that accept takes among those whose scare
    // zone may hold point (absolute coordinates), so that a test of many units asks few enemies:
    // accept must refuse every enemy whose isPointInZone is false for point, as a test that asks
    // it does. -1 when it takes none. Here every enemy is offered.
    virtual int32_t findEnemyInZone(const tov::core::CVector3d& point,
                                    const std::function<bool(IEnemy*)>& accept) const {
        (void)point;
        for (uint32_t i = 0; i < getEnemyCount(); ++i) {
            if (IEnemy* enemy = getEnemy(i); enemy != nullptr && accept(enemy)) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
    // How many enemies the controller has removed from play after their death.
    virtual int32_t getKilledCount() const = 0;
    // Creates an enemy of that kind at the road point, names it "enemy" + a running number and
    // sets it up.
    virtual void spawnEnemy(const tov::core::CString& kind, int32_t point) = 0;
    // One enemy of a random kind of the spawn record of that point.
    virtual void spawnAtPoint(int32_t point) = 0;
    // One enemy at every spawn record whose point is blocked and whose count is below its limit.
    virtual void spawnAtAllPoints() = 0;
    // Plays "show" on the "arrow" part of every enemy that has one.
    virtual void showEnemyArrows() = 0;

protected:
    virtual ~IEnemyController() = default;
};

} // namespace game
