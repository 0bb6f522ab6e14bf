#pragma once

#include "engine/core/Array.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Strings.h"
#include "engine/core/Task.h"
#include "engine/scene/ControlNode.h"
#include "game/level/ObjectConfig.h"
#include "game/level/PlayScene.h"
#include "game/shell/GameClass.h"

#include <cstdint>

namespace tov {
namespace audio {
class CSoundCue;
} // namespace audio
namespace scene {
class CSpriteNode;
} // namespace scene
} // namespace tov

namespace game {

class GWeatherNode;
class IHumanController;
class IWalker;

// The data-driven level object ("CUniversalObjectNode", type id 1191): building sites and
// buildings, fields, trees, dams, lairs, altars and the like. The scene file gives its node tree,
// a picture and named parts (stand places "p1", "p2", ..., bars, marks, animations) found among
// the direct children of its parts root; set-up finds its record in the object configuration by
// the node's Name and keeps a deep copy, whose startStage holds the current stage (1-based, -1
// for none). After set-up the Name is the number of the road point the object stands on. Main
// thread only.
class CUniversalObjectNode : public tov::core::ITask, public tov::scene::CControlNode, public ILevelObject {
    TOV_GAME_CLASS(CUniversalObjectNode, tov::scene::CControlNode, 1191)

    // An object not set up yet: no scene, no record, no place (-1), work speed 1. Count 1 for the
    // caller; a parent given holds a reference of its own.
    CUniversalObjectNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                         tov::scene::CSceneManager* sceneManager);

    // The task step: update (elapsed); stays scheduled (true).
    bool run(uint32_t elapsed) override;

    // The object's own operations, in the order of its table.

    // The per-frame step of the running level, elapsed ms: the road-clearing test, the readiness
    // marker, then while the stage works its timer (sped up by the units and the speed skill), the
    // work and health bars, the cloud's effect, the frame animations, the resource counter, the
    // stage-time delay, the finish once the work time is exceeded and the mid-stage command.
    virtual void update(uint32_t elapsedMs);
    // Binds the object to scene (not owned) at level load: finds its record by the node's Name
    // ("_flip" and the field sets' "_2set"/"_3set" cut off), binds its parts, stands on the
    // nearest road point and takes its Name from it. Without a record, or with a start stage that
    // is not one of its stages, the object has no current stage and never acts.
    virtual void setUp(IGamePlayScene* scene);
    // The player pressed the object: it takes the focus and, for a stage worked by units whose
    // road, cost and needed objects allow it, requests one more unit (a stage without units
    // finishes at once); a refusal opens the "n1" mark. Always false.
    virtual bool activate();
    // Shows (show) or hides the object's bubble and its "hit" highlight, playing interface cue 0
    // (hide), 2 or 3 (show a "default" stage of a "building").
    virtual void showBubble(bool show);
    // A unit (null: none; not owned) arrived, or the stage starts by itself: logs "START " + the
    // stage name; a unit that leaves the stage short of units waits, otherwise the work runs with
    // its sound, animations, dialog, danger and start command.
    virtual void startStage(IWalker* unit);
    // The current stage's periodic command, elapsed ms.
    virtual void runMidStageFunction(uint32_t elapsedMs);
    // Ends the current stage for the unit that finished it (null: for the object): logs "FINISH " +
    // the stage name, pays the income, hands on to linked objects and objectives, runs the finish
    // command and moves to the next stage or ends the object's life. A finish asked again for a
    // stage number that is finishing already (a link back to the object) does nothing.
    virtual void finishStage(IWalker* unit);
    // The object lost or gained the play scene's focus: the stage's focus animations; the flag is
    // not used.
    virtual void onFocusLost(bool flag);
    virtual void onFocusGained(bool flag);
    // Takes the first free stand place, in the order the places were added ("p1" first), and
    // gives its offset from the object's road point; (0, 0, 0) when none is free.
    virtual tov::core::CVector3d takeFreeStandPlace();
    // A cloud (not owned) dropped at a window point: when no cloud works the stage yet, the cloud
    // is of the stage's weather and the first part is a sprite hit there, the cloud works the
    // stage, which starts; false otherwise.
    virtual bool attachWeather(GWeatherNode* cloud, const tov::core::CVector3d& point);
    // Spends the current stage's cost through the play scene, unless work was done on it already;
    // what it spends is held for a refund until the stage finishes or changes.
    virtual void payStageCost();
    // Undoes a requested stage (not a SpeedUp one): refunds what was paid for it and not refunded
    // yet (so a stage paid once is refunded once, however many units are withdrawn), reopens the
    // build panel of a building stage and sends a build stage back to "default".
    virtual void cancelStage();

    // A bubble button was pressed; command is its name. The first of "upgrade" (to the stage
    // named like the current one with a last "2", when the stock covers the upgrade cost),
    // "remove" (the building back to "default"), "speed_up", "grow_up", "damage_up",
    // "freeze_up", "rain_up", "sun_up", "wind_up" and "lightning_up" (a skill) that the text
    // contains runs; a text with none does nothing.
    void executeBubbleCommand(const tov::core::CString& command);

    // Whether a cloud (not owned) dropped at a window point would work the current stage: its
    // weather is the stage's, the first part is a sprite hit there and no unhittable own part
    // "under" covers the object.
    bool acceptsWeather(GWeatherNode* cloud, const tov::core::CVector3d& point);
    // Makes the first stage named name current; an empty name or one no stage has changes nothing.
    void setStage(const tov::core::CString& name);
    // The duration a unit arriving at the stage works on its own, ms: the stage's work time, but -1
    // (the object times the work) for a timed stage of more than one unit; -1 without a stage.
    int32_t getWorkTime() const;
    // The animation prefix of the stage's working units; empty without a stage.
    tov::core::CString getWorkerAnimation() const;
    // A unit (not owned) leaves the object: its stand place is freed; the last one to leave
    // interrupts the work, a SpeedUp stage loses 0.5 of its work speed for each other.
    void releaseWorker(IWalker* unit);
    // One more unit requested (add), or one less (its stand place at offset freed, the bubble
    // shown again); with none requested, less opens the "n1" mark.
    void changeWorkerCount(bool add, const tov::core::CVector3d& offset);
    // Hides the unit marks "g1" to "g3".
    void hideWorkerMarks();
    // Forgets every assigned unit (a guarding warrior was beaten).
    void clearUnits() { m_units.clear(); }
    // Opens the "n1" mark while no unit is requested.
    void showRefusalMark();
    // Stops the stage's work and sends its units and the units on their way back; the work done
    // is kept. The start animations get "stop".
    void interruptWork();
    // Runs the stage's finish command (finish) or start command by its name.
    void runStageCommand(bool finish);

    // A stage command: an operation of the object without arguments.
    using StageCommand = void (CUniversalObjectNode::*)();
    // The command a stage names, matched exactly (case counts); null for any other text.
    static StageCommand findStageCommand(const tov::core::CString& name);

    // The stage commands, by the names stages give them.
    // "build_place_press": opens the build panel for this building site.
    void buildPlacePress();
    // "end_construction": a building is finished.
    void endConstruction();
    // "altar_ready": a skill altar is ready.
    void altarReady();
    // "altar_finish": a skill has run out.
    void altarFinish();
    // "crystal_ready": the object becomes an artefact of the player.
    void crystalReady();
    // "crystal_finish": the grow skill has run out.
    void crystalFinish();
    // "attack_object": fires at a random field.
    void attackObject();
    // "break_object" and "fireball_blast": breaks the attacked field.
    void breakObject();
    // "attack_object_dark": hits every warrior and scares every worker.
    void attackObjectDark();
    // "dark_boss_next": the dark boss changes its weather.
    void darkBossNext();
    // "break_weather_object": cancels every active weather cloud.
    void breakWeatherObject();
    // "attack_object_ogre": enemies at all spawn points.
    void attackObjectOgre();
    // "pause_finish": stops the level's victory check.
    void pauseFinish();
    // "overground": makes the objects under this one hittable.
    void overground();
    // "weather_active": unlocks every weather tower.
    void weatherActive();
    // "boss_timer_start": starts a boss timer.
    void bossTimerStart();
    // "boss_timer_stop": the boss warriors act.
    void bossTimerStop();
    // "slow_effect_start" and "slow_effect_stop": the workers slowed and back to speed.
    void slowEffectStart();
    void slowEffectStop();
    // "kill_green_boss": the level-30 boss dies.
    void killGreenBoss();
    // "grow_field": watered fields grow.
    void growField();
    // "snow_factory_work": the factory hits the snow boss.
    void snowFactoryWork();
    // "snowball_start": the snowball starts rolling.
    void snowballStart();
    // "break_snow_field" and "ready_snow_field": the linked field breaks, or finishes its stage.
    void breakSnowField();
    void readySnowField();
    // "fireball_start": the bad santa casts.
    void fireballStart();
    // "gorgul_death": a light of the bad santa goes out.
    void gorgulDeath();
    // "monkey_start": monkeys appear.
    void monkeyStart();
    // "uncle_kill": the uncle boss dies.
    void uncleKill();
    // "stone_dam_finish": the dam opens a road.
    void stoneDamFinish();

    // The mid-stage functions of towers, bosses and walkers.
    // "tower_attack": shoots the nearest living, visible enemy with the tower's weather.
    void towerAttack();
    // "people_update" (toHome) and "people_update_reverse": the first step sends the people walker
    // from the object to the home point (or back), each later one advances it, elapsed ms; its
    // arrival finishes the stage.
    void peopleUpdate(uint32_t elapsedMs, bool toHome);
    // "snowball_roll": the snow boss's snowball rolls one step along its path.
    void snowballRoll();

    // The level-43 and level-45 sequences: a scripted hit from the object on road point
    // hitterPlace (0 when no object hits), and one hit on the snow boss.
    void takeScriptedHit(int32_t hitterPlace);
    void hitSnowBoss();
    // The object the last "attack_object" aims at, not owned; null when none.
    CUniversalObjectNode* getAttackTarget() const { return m_attackTarget; }

    // Danger zones. Whether the object stops a walker at position: workers and warriors ask with
    // forEnemy false, enemies other than spirits with true; spirits ask isBlockingSpiritAt.
    bool isBlockingAt(const tov::core::CVector3d& position, bool forEnemy);
    bool isBlockingSpiritAt(const tov::core::CVector3d& position);
    // A box of the level's plane outside which both tests are false whatever the danger flag;
    // empty when the object has no part they look at. The nodes it was read from are watched on
    // channel (CBaseNode::watch), so that an index of these boxes knows when to read them again.
    tov::core::SPlaneBox getBlockingBox(uint32_t channel);
    // Ends the effect of the cloud working the stage and has the play scene remove it; nothing
    // without one.
    void removeAttachedWeather();
    bool hasAttachedWeather() const { return m_weatherCloud != nullptr; }

    // What the level rules read (ILevelObject).
    tov::core::CString getConfigName() const override { return m_desc.name; }
    int32_t getStageIndex() const override { return m_desc.startStage; }
    // The current stage's name; empty without a current stage.
    tov::core::CString getStageName() const override;

    // The road point the object stands on; -1 before set-up and on a level without road points.
    int32_t getPlace() const { return m_place; }
    // A copy of the object's record (its current stage in startStage).
    ObjectDesc getObjectDesc() const { return m_desc; }
    // True from a stage's start to its finish.
    bool isStageStarted() const { return m_stageStarted; }
    // The danger flag: the object blocks the road point it stands on.
    bool isBlocking() const { return m_desc.danger; }
    void setDanger(bool danger) { m_desc.danger = danger; }
    // The buttons of the object's bubble.
    bool hasBubbleButtons() const { return !m_bubbleButtons.empty(); }
    uint32_t getBubbleButtonCount() const { return m_bubbleButtons.size(); }
    // The name of the button at index; empty outside the buttons.
    tov::core::CString getBubbleButton(uint32_t index) const;
    // What a delivery to this building counts for: 3 while the current stage's name contains
    // "stage1", else 5 while it contains "stage2", else 1.
    int32_t getDeliveryMultiplier() const;
    // The delivery effect: "add" on the part "addResource", when there is one.
    void playAddResource();

    // What set-up bound, borrowed: where the parts are looked up (null before set-up), the work
    // and health bars' "full" sprites (null without the bar) with their Bounds at set-up, and the
    // people walker made for a road-clearing stage (null without one).
    tov::scene::CBaseNode* getPartsRoot() const { return m_partsRoot; }
    tov::scene::CSpriteNode* getTimingBar() const { return m_timingBar; }
    const tov::core::CVector3d& getTimingBarSize() const { return m_timingBarSize; }
    tov::scene::CSpriteNode* getHealthBar() const { return m_healthBar; }
    const tov::core::CVector3d& getHealthBarSize() const { return m_healthBarSize; }
    tov::scene::CBaseNode* getPeople() const { return m_people; }
    // The health timer's time left, ms.
    float getHealth() const { return m_health; }
    // Whether the current stage's work runs, and whether it waits for its stage time first.
    bool isWorking() const { return m_working; }
    bool isWaitingStageTime() const { return m_waitingStageTime; }
    // The work done on the current stage, ms, and the rate it grows at.
    float getWorkElapsed() const { return m_workElapsed; }
    float getWorkSpeed() const { return m_workSpeed; }
    // Units requested for the stage and not yet released.
    int32_t getAssignedCount() const { return m_assignedCount; }
    // The units at the object in arrival order, not owned; null for an index outside them.
    uint32_t getUnitCount() const { return m_units.size(); }
    IWalker* getUnit(uint32_t index) const { return index < m_units.size() ? m_units[index] : nullptr; }
    // The cloud working the stage, not owned; null when none.
    GWeatherNode* getWeatherCloud() const { return m_weatherCloud; }
    // The looping work or idle sound playing, borrowed; null when none.
    tov::audio::CSoundCue* getWorkSound() const { return m_workSound; }

protected:
    // Logs "CUniversalObjectNode DESTRUCT " + the configuration name at INF, stops the work
    // sound at once and releases it, detaches and releases the people walker, lets the parts
    // root go.
    ~CUniversalObjectNode() override;

    // The current stage of the record; null without one.
    StageDesc* getCurrentStage();
    const StageDesc* getCurrentStage() const;
    // The direct child of the parts root named name, borrowed; null when none or before set-up.
    tov::scene::CBaseNode* findPart(const char* name) const;
    tov::scene::CBaseNode* findPart(tov::core::CName name) const;
    // Whether the object is a teleport, which turns every enemy back.
    bool isTeleport() const;
    // Builds the stand places of the current stage again: one per unit it needs, at the offset of
    // part "p" + i from the road point, (0, 0, 0) without the part; an offset met before is not
    // added twice. None without a current stage.
    void rebuildStandPlaces();

    // A stand offset relative to the road point, and whether no unit holds it.
    struct SStandPlace {
        tov::core::CVector3d offset;
        bool free = true;
    };

    // Not owned.
    IGamePlayScene* m_scene = nullptr;
    // The object itself, or its template root with one reference (the root lives on after the
    // object lets it go).
    tov::scene::CBaseNode* m_partsRoot = nullptr;
    ObjectDesc m_desc;
    // Arrived workers and warriors in arrival order; not owned.
    tov::core::CArray<IWalker*> m_units;
    // In the order added; offsets unique within 1e-6 per component.
    tov::core::CArray<SStandPlace> m_standPlaces;
    int32_t m_assignedCount = 0;
    // Not owned.
    GWeatherNode* m_weatherCloud = nullptr;
    int32_t m_place = -1;
    // What the current stage was paid and not refunded.
    SResourceAmounts m_paidCost;
    // ms.
    float m_workElapsed = 0.0f;
    float m_health = 0.0f;
    float m_microElapsed = 0.0f;
    float m_counterElapsed = 0.0f;
    float m_workSpeed = 1.0f;
    bool m_working = false;
    bool m_waitingStageTime = false;
    tov::core::CVector3d m_timingBarSize;
    // Borrowed from the parts.
    tov::scene::CSpriteNode* m_timingBar = nullptr;
    tov::core::CVector3d m_healthBarSize;
    tov::scene::CSpriteNode* m_healthBar = nullptr;
    // One reference.
    tov::audio::CSoundCue* m_workSound = nullptr;
    // One reference; a child of the object, walking as m_peopleWalker (the same node).
    tov::scene::CBaseNode* m_people = nullptr;
    IWalker* m_peopleWalker = nullptr;
    // Button nodes of the bubble, borrowed.
    tov::core::CArray<tov::scene::CControlNode*> m_bubbleButtons;
    // Not owned.
    CUniversalObjectNode* m_attackTarget = nullptr;
    bool m_stageStarted = false;
    // The stage numbers whose finish runs, the outermost first.
    tov::core::CArray<int32_t> m_finishingStages;

private:
    // Where a part stands in level coordinates: its Position + the node's Position - PivotPoint.
    tov::core::CVector3d getLevelPosition(const tov::scene::CBaseNode* part) const;
    // The set-up steps that read the current stage.
    void setUpStage(StageDesc& stage);
    // The people walker of a road-clearing stage, from the part "people".
    void createPeopleWalker(const tov::scene::CBaseNode* peoplePart);
    // The invisible "hit" highlight over the object's picture.
    void createHitOverlay(const tov::scene::CSpriteNode* picture);

    // The level's human controller; null without a scene or a controller.
    IHumanController* getHumanController() const;

    // The parts root by the set-up's rule: the template root when it has parts, else the object.
    void bindPartsRoot();
    // The work and health bars' "full" sprites and their Bounds, from the parts.
    void bindBars();
    // Sets CanBeHit on every direct child of the parts root; makePartsUnhittable clears it, so
    // that the object cannot be pressed until an "overground" lifts it.
    void setPartsHittable(bool hittable);
    void makePartsUnhittable() { setPartsHittable(false); }
    // The interface's "building_ready_anim" at the object's Position, depth 330, playing "work".
    void placeBuildingReadyAnim() const;
    // Moves button under the scene layer at position and lists it, when it is a control, among
    // the bubble buttons.
    void moveToSceneLayer(tov::scene::CBaseNode* button, const tov::core::CVector3d& position);
    // Sets the scene-layer part's Visible, when it exists.
    void setSceneLayerPartVisible(const char* name, bool visible) const;
    // A farm's new worker: the human controller (when there is one) adds a worker that starts at
    // the object's place; the level's "workers_ready" counts it.
    void addFarmWorker();
    // The bubble's upgrade and remove commands.
    void upgradeBuilding();
    void removeBuilding();

    // Plays state on part name when it exists; sets its Visible when it exists.
    void playOnPart(const char* name, const char* state) const;
    void playOnPart(tov::core::CName name, const char* state) const;
    void setPartVisible(const char* name, bool visible) const;
    void setPartVisible(tov::core::CName name, bool visible) const;
    // Applies each (part, state) pair: "this" is the object itself; with buttons, a part name
    // containing "button" also names the scene-layer node of that name + the place. A state given
    // replaces the pairs' own.
    void applyStagePairs(const tov::core::CArray<StageAnimPair>& pairs, bool buttons,
                         const char* state = nullptr);
    // Stops the work or idle sound at once and lets it go.
    void stopWorkSound();
    // Plays cue (none for an empty name) as the looping sound the object holds.
    void holdWorkSound(const tov::core::CString& cue);
    // Frees every stand place at offset.
    void freeStandPlaces(const tov::core::CVector3d& offset);
    // Sends the workers among units (not the warriors) away after their work, one 100 ms after the
    // other, with income as their cargo when given.
    void sendWorkersAway(const tov::core::CArray<IWalker*>& units, const SResourceAmounts* income);
    // The first part (the picture hit tests read) as a sprite hit at point.
    bool isFirstPartHitAt(const tov::core::CVector3d& point);

    // The finish of stage, the current one, which is not finishing already.
    void finishCurrentStage(IWalker* unit, StageDesc& stage);
    // Income and cargo of a finished stage.
    void payStageIncome(IWalker* unit, const StageDesc& stage);
    // The linked objects of a finished stage: the one by place ends the visit, all by name.
    void finishLinkedObjects(const StageDesc& stage);
    // The level's award counters a finished stage raises.
    void countStageAwards();
    // Makes the stage after stage current, or ends the object's life.
    void enterNextStage(const StageDesc& stage);
    void endLife(const StageDesc& lastStage);
    // The readiness marker of update.
    void updateReadinessMarker(const StageDesc& stage);
    // The frame animations of update.
    void updateFrameAnimations(const StageDesc& stage);
    // The work and health bars of update; false when the object's health ran out.
    bool updateBars(const StageDesc& stage, float dt);
    // The resource counter of update; false when the update stops.
    bool updateResourceCounter(const StageDesc& stage, float dt);

    // The boss mid-stage step: the first unit, when it is a warrior, takes hit, or otherHit when
    // its weather skin is not the object's warrior kind.
    void hitFirstWarrior(int32_t hit, int32_t otherHit);
    // The level object at the road point given by the marker number of part "linked_object";
    // null without the part or such an object.
    CUniversalObjectNode* findLinkedObject() const;
    // The factory's text: the counter text with count, or an empty text when not shown.
    void showFactoryText(int32_t count, bool shown = true);
    // The first of the play scene's level objects whose configuration name is configName,
    // borrowed; null when none is.
    CUniversalObjectNode* findLevelObject(const char* configName) const;
    // Places part "ball" on the snowball path: distance along the segment from point index.
    void placeSnowball(int32_t index, float distance);
};

} // namespace game
