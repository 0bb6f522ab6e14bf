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

    // The object's own operations, in the order of its table. The stage machine (activate,
    // startStage, finishStage, payStageCost, cancelStage, attachWeather) and the per-frame work
    // (update, showBubble, runMidStageFunction, the focus pair) take their behaviour from the stage
    // machine; until it is built they do nothing, and activate and attachWeather refuse (false).

    // The per-frame step of the running level, elapsed ms.
    virtual void update(uint32_t elapsedMs);
    // Binds the object to scene (not owned) at level load: finds its record by the node's Name
    // ("_flip" and the field sets' "_2set"/"_3set" cut off), binds its parts, stands on the
    // nearest road point and takes its Name from it. Without a record, or with a start stage that
    // is not one of its stages, the object has no current stage and never acts.
    virtual void setUp(IGamePlayScene* scene);
    // The player pressed the object; false.
    virtual bool activate();
    // Shows (show) or hides the object's bubble.
    virtual void showBubble(bool show);
    // A unit (null: none) arrived and starts the current stage; the unit is not owned.
    virtual void startStage(IWalker* unit);
    // The current stage's periodic command, elapsed ms.
    virtual void runMidStageFunction(uint32_t elapsedMs);
    // Ends the current stage, for the unit (null: for the object) that finished it.
    virtual void finishStage(IWalker* unit);
    // The object lost or gained the play scene's focus; the flag is not used.
    virtual void onFocusLost(bool flag);
    virtual void onFocusGained(bool flag);
    // Takes the first free stand place, in the order the places were added ("p1" first), and
    // gives its offset from the object's road point; (0, 0, 0) when none is free.
    virtual tov::core::CVector3d takeFreeStandPlace();
    // A cloud (not owned) dropped at a window point: true when the current stage takes it.
    virtual bool attachWeather(GWeatherNode* cloud, const tov::core::CVector3d& point);
    // Spends the current stage's cost through the play scene.
    virtual void payStageCost();
    // Undoes a requested stage.
    virtual void cancelStage();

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

protected:
    // Logs "CUniversalObjectNode DESTRUCT " + the configuration name at INF, stops the work
    // sound at once and releases it, detaches and releases the people walker.
    ~CUniversalObjectNode() override;

    // The current stage of the record; null without one.
    StageDesc* getCurrentStage();
    const StageDesc* getCurrentStage() const;
    // The direct child of the parts root named name, borrowed; null when none or before set-up.
    tov::scene::CBaseNode* findPart(const char* name) const;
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
    // Borrowed: the object itself or its template root.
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

private:
    // Where a part stands in level coordinates: its Position + the node's Position - PivotPoint.
    tov::core::CVector3d getLevelPosition(const tov::scene::CBaseNode* part) const;
    // The "full" sprite among the direct children of the template root of part barName; null
    // when there is none.
    tov::scene::CSpriteNode* findBarSprite(const char* barName) const;
    // The set-up steps that read the current stage.
    void setUpStage(StageDesc& stage);
    // The people walker of a road-clearing stage, from the part "people".
    void createPeopleWalker(const tov::scene::CBaseNode* peoplePart);
    // The invisible "hit" highlight over the object's picture.
    void createHitOverlay(const tov::scene::CSpriteNode* picture);
};

} // namespace game
