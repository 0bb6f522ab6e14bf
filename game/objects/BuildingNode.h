#pragma once

#include "engine/core/MathTypes.h"
#include "engine/core/Task.h"
#include "engine/scene/ControlNode.h"
#include "game/shell/GameClass.h"

#include <cstdint>

namespace tov {
namespace scene {
class CButtonNode;
class CSpriteNode;
} // namespace scene
} // namespace tov

namespace game {

class GPeopleNode;
class IGamePlayScene;

// The base of the game's building nodes (the weather tower's among them): a control node that is
// also a task, driven by the play scene. Not registered: scene files cannot create it. Type id
// 1179. Named parts are the direct children of the template root, the interface parts
// ("active_building", "focus_bubble", "bubble", "del_bubble") those of the play scene's interface
// node. Main thread only.
class GBuildingNode : public tov::core::ITask, public tov::scene::CControlNode {
    TOV_GAME_CLASS(GBuildingNode, tov::scene::CControlNode, 1179)

    // Selectable, not selected, level 1, kind 57, worker speeds 1.5 (run), 1.0 (walk) and 2.0
    // (panic), no scene, worker or buttons; logs "building node constructor" at INF.
    GBuildingNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                  tov::scene::CSceneManager* sceneManager);

    // The task's step: update (elapsed).
    bool run(uint32_t elapsed) override;

    // The building's game operations, in the order of its table.

    // The per-tick step, elapsed ms; true (stay scheduled).
    virtual bool update(uint32_t elapsedMs);
    // Raises the building's level; false here.
    virtual bool upgrade();
    virtual void setLevel(int32_t level);
    virtual int32_t getLevel() const;
    // Level load: keeps scene (not owned), reads the point id from the Name (sign and leading
    // digits; 0 for a name that starts otherwise) and hides the "bubble" part.
    virtual void attachToScene(IGamePlayScene* scene);
    // Nothing here.
    virtual void pauseWork();
    virtual void resumeWork();
    // The building's own worker, borrowed; null when none.
    virtual GPeopleNode* getWorker() const;
    // Places the interface marker "active_building" beside the building (scene coordinates, 70
    // right and 55 down, depth 5) and shows (on) or hides it.
    virtual void setHighlighted(bool on);
    // Marks the building selected (on): interface cue 3 (0 when deselected), the "hit" part shown
    // or hidden, and the interface "focus_bubble" at Position + (35, 10), depth 5100, shown or
    // hidden with only its "title_mid" showing the text of "BuildPlace".
    virtual void setSelected(bool on);
    // Kind 13: the focus bubble's "inc_count_text" red while the food stock is below 5, else
    // black. Other kinds: the interface "bubble" beside the upgrade button (when there is one),
    // shown (on) with the upgrade cost of the kind, each figure red when the stock lacks it.
    virtual void showInfoBubble(bool on);
    // The interface "del_bubble" beside the delete button (when there is one), shown (on) or
    // hidden, over a hidden focus bubble.
    virtual void showDeleteBubble(bool on);
    virtual void setSpeedUp(uint32_t speedUp);
    virtual uint32_t getSpeedUp() const;
    // Nothing here.
    virtual void startWork();
    // CanBeHit = on, but always false for a building that is not selectable.
    virtual void setHittable(bool on);
    // Open: "hit" hidden, "g1" shown and playing "open", "n1" hidden, cue "Add_Target". Closed:
    // "g1" hidden, "n1" playing "open", cue "Delete_Target".
    virtual void setOpen(bool open);
    // Hides "g1".
    virtual void hideGlow();
    // Nothing here.
    virtual void showArrow();

    // The building's timing bar (the tower's charge bar), borrowed; null when none.
    tov::scene::CSpriteNode* getTimingBar() const { return m_timingBar; }
    // The timing bar (borrowed, null for none) and its full Bounds.
    void setTimingBar(tov::scene::CSpriteNode* bar, const tov::core::CVector3d& fullSize);
    // The building's own worker (null for none); the building holds a reference of its own.
    void setWorker(GPeopleNode* worker);
    // The buttons beside the building, borrowed; null when none.
    tov::scene::CButtonNode* getUpgradeButton() const { return m_upgradeButton; }
    tov::scene::CButtonNode* getDeleteButton() const { return m_deleteButton; }

    // What attachToScene and setSelected keep.
    IGamePlayScene* getScene() const { return m_scene; }
    int32_t getPointId() const { return m_pointId; }
    bool isAttached() const { return m_attached; }
    bool isSelected() const { return m_selected; }
    bool isSelectable() const { return m_selectable; }
    // The amount of one delivery.
    int32_t getAmount() const { return m_amount; }
    // The building kind: 0 farm, 1 mill, 2 lumber camp, 3 mine, 5 sun tower pick the upgrade cost
    // the information bubble shows; 13 shows the food stock's colour only.
    int32_t getKind() const { return m_kind; }

protected:
    // Logs "build destruct " + the Name at INF and releases the worker and the buttons.
    ~GBuildingNode() override;

    // The direct child of the template root named name, borrowed; null when none.
    tov::scene::CBaseNode* findPart(const char* name) const;
    tov::scene::CBaseNode* findPart(tov::core::CName name) const;
    // The Name read as an integer: an optional sign and the leading digits; 0 when it starts
    // otherwise.
    int32_t readPointId() const;
    // Places the interface marker "active_building" at the building's absolute position taken
    // back to scene coordinates (the scene manager's scale and x offset undone) plus (dx, dy), at
    // depth, and shows (on) or hides it. Nothing without the marker or a scene manager.
    void placeMarker(float dx, float dy, float depth, bool on);
    // The interface "focus_bubble" at Position + offset, depth 5100, shown (on) or hidden, with
    // all its children hidden; borrowed, null (nothing done) when there is none.
    tov::scene::CBaseNode* placeFocusBubble(const tov::core::CVector3d& offset, bool on);
    // When part is a text node: it shows text and is made visible.
    static void showTextPart(tov::scene::CBaseNode* part, const tov::core::CStringW& text);
    // The dictionary's text for key.
    static tov::core::CStringW getDictionaryText(const char* key);

    bool m_selectable = true;
    bool m_selected = false;
    // Not owned.
    IGamePlayScene* m_scene = nullptr;
    // One reference each.
    GPeopleNode* m_worker = nullptr;
    float m_speedRun = 1.5f;
    float m_speedWalk = 1.0f;
    float m_speedPanic = 2.0f;
    tov::core::CVector3d m_timingBarSize;
    // Borrowed from the parts.
    tov::scene::CSpriteNode* m_timingBar = nullptr;
    uint32_t m_speedUp = 0;
    int32_t m_level = 1;
    // One reference each.
    tov::scene::CButtonNode* m_upgradeButton = nullptr;
    tov::scene::CButtonNode* m_deleteButton = nullptr;
    int32_t m_amount = 0;
    int32_t m_pointId = 0;
    bool m_attached = false;
    int32_t m_kind = 57;
};

// The timer, work state and production period that the building classes of the class tree add
// to the building base.
class GBuildingWork {
public:
    GBuildingWork(int32_t workState, uint32_t productionPeriod)
        : m_workState(workState), m_productionPeriod(productionPeriod) {}

    // The timer's elapsed and full time, ms (elapsed 0: idle).
    uint32_t getTimerElapsed() const { return m_timerElapsed; }
    uint32_t getTimerDuration() const { return m_timerDuration; }
    // The work state (100: waiting).
    int32_t getWorkState() const { return m_workState; }
    // The timer length of one production cycle, ms.
    uint32_t getProductionPeriod() const { return m_productionPeriod; }

protected:
    // The period of a slow production: 5000 ms while sped up (speedUp not 0), else 10000 ms.
    void setSlowProductionPeriod(uint32_t speedUp) { m_productionPeriod = speedUp != 0 ? 5000 : 10000; }

    uint32_t m_timerElapsed = 0;
    uint32_t m_timerDuration = 3000;
    int32_t m_workState;
    uint32_t m_productionPeriod;
};

} // namespace game
