#pragma once

// The farm, lumber camp and mine building nodes of the class tree. Nothing creates them: they are
// not registered with the node factory, and their only constructor call is in their own clone. A
// level's farms, mills, lumber camps and mines are universal level objects.

#include "engine/core/Name.h"
#include "game/objects/BuildingNode.h"
#include "game/shell/SoundCueNames.h"

#include <cstdint>

namespace game {

class IWalker;

// What the three production buildings share: an upgrade and delete button placed beside them on
// the play scene's layer "Scene" at set-up, their level marks, the interface marker and the focus
// bubble, and a timer. Amount 3 per delivery. Named parts are the direct children of the template
// root.
class GProductionBuildingNode : public GBuildingNode, public GBuildingWork {
public:
    // What tells a production building (or the farm's two forms) apart.
    struct SForm {
        // The kind attachToScene gives (0 farm, 1 mill, 2 lumber camp, 3 mine).
        int32_t kind;
        // The amount part (a node with a child "text") and the resource icon ("food", "wood",
        // "gold") of the focus bubble.
        const char* amountPart;
        const char* resource;
        // The upgrade button's name without the point id.
        const char* upgradePrefix;
        // The dictionary key of the focus bubble's title; null: no focus bubble.
        const char* titleKey;
        // The cue played when highlighted.
        tov::core::CName SoundCueNames::*cue;
        // The buttons' place from the building's Position; whether there is a delete button.
        float buttonX, buttonY;
        bool hasDeleteButton;
        // The interface marker's place from the building's scene position, and its depth.
        float markerX, markerY, markerDepth;
        // The focus bubble's place from the building's Position.
        float bubbleX, bubbleY;
        // Whether setLevel hides "num0" to "num2" (else "num1" only) before showing "num" + n.
        bool hidesAllLevelMarks;
    };

    // The base's, then logs constructorLine at INF; amount 3, level 1, an idle timer of 3000 ms,
    // work state 0, production period 3000 ms; form (static storage) until attached.
    GProductionBuildingNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                            tov::scene::CSceneManager* sceneManager, const char* constructorLine,
                            const SForm& form);

    // Level 2: false, nothing changes. Otherwise the level marks "num" + level to "num" +
    // (level + 1), "1" to "2" under "hit", "anim" plays "work", the level rises, amount 5, then
    // the class's own step (onUpgraded); true.
    bool upgrade() override;
    // level 3 or more: nothing. Otherwise level and amount become level and "num" + level is the
    // mark shown.
    void setLevel(int32_t level) override;
    // Keeps scene (not owned), work state 100, the point id from the Name, the class's kind, and
    // creates the hidden upgrade and delete buttons (template "upgrade_button" and
    // "delete_button", names + the point id) on the scene's layer "Scene", at depth 100; "anim"
    // plays "work". attached and "bubble" stay as they were.
    void attachToScene(IGamePlayScene* scene) override;
    // The upgrade button (below level 2) and the delete button shown (on) or hidden, the class's
    // cue played once when on, and the interface marker placed and shown or hidden.
    void setHighlighted(bool on) override;
    // Selected (on) or not; "hit" follows; the focus bubble, when the form has one, placed and
    // shown or hidden with its title, "x " + amount, and the resource icon. No sound.
    void setSelected(bool on) override;

    // Starts the timer: elapsed 1, duration ms; display: the class's timer display too.
    void startTimer(uint32_t ms, bool display = true);
    // Adds elapsedMs to the timer; whether it still runs (the classes' own effects besides).
    virtual bool advanceTimer(uint32_t elapsedMs) = 0;

protected:
    ~GProductionBuildingNode() override = default;

    // The building's form, fixed once attached.
    const SForm& getForm() const { return *m_form; }
    // At set-up, before the form is read: nothing here.
    virtual void chooseForm() {}
    // After an upgrade: the amount part's "text" shows "+" + amount.
    virtual void onUpgraded();
    // The timer's display when it starts with one; nothing here.
    virtual void showTimerDisplay() {}
    // The amount part's "text" shows "+" + amount.
    void showAmountText();

    // Static storage.
    const SForm* m_form;
};

// The farm ("GFarmNode", type id 1165): food, shown as a farm when its template is "farm" and
// otherwise as a mill. The farm form has no delete button and no focus bubble, and its timer
// runs 400 ms after an upgrade without further effect.
class GFarmNode : public GProductionBuildingNode {
    TOV_GAME_CLASS(GFarmNode, tov::scene::CControlNode, 1165)

    // Logs "farm node constructor" at INF.
    GFarmNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
              tov::scene::CSceneManager* sceneManager);

    // Advances a running timer; true.
    bool update(uint32_t elapsedMs) override;
    // The farm also swaps "1" for "2" under "snow".
    bool upgrade() override;
    // Adds elapsedMs; at the duration the timer stops (elapsed 0) and the answer is false.
    bool advanceTimer(uint32_t elapsedMs) override;

    // Whether the farm shows as a mill (set by attachToScene).
    bool isMill() const { return m_isMill != 0; }

protected:
    ~GFarmNode() override = default;

    // The farm form when the template is "farm", else the mill form.
    void chooseForm() override;
    // The farm form starts its timer of 400 ms; the mill shows "+" + amount.
    void onUpgraded() override;

private:
    int32_t m_isMill = 0;
};

// What the lumber camp and the mine share: their own worker walking between the building (its
// point id) and a work site (a road point and a node whose template holds "g1" and the site
// images), the timing bar, and pausing, resuming and starting the cycle. The work point, the site,
// the worker and the timing bar are given by setters; every step that needs one is skipped while
// it is unset. Nothing calls stepWorkCycle or advanceTimer.
class GWorkSiteBuildingNode : public GProductionBuildingNode {
public:
    // The states of a worker cycle: the first one (startWork and resumeWork go there), the one
    // after a pause and the paused one.
    struct SCycle {
        int32_t first, back, paused;
    };

    // As the production building's, with the cycle's states.
    GWorkSiteBuildingNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                          tov::scene::CSceneManager* sceneManager, const char* constructorLine,
                          const SForm& form, const SCycle& cycle);

    // Outside the paused and the back-from-pause states: the paused state, the worker standing
    // (empty prefix, static animation), a timer of 3000 ms without display.
    void pauseWork() override;
    // In the paused state only: the worker moving again (empty prefix), the cycle's first state.
    void resumeWork() override;
    // In state 100 only: the production timer, the worker shown walking out at its run speed,
    // "timing" hidden, the cycle's first state.
    void startWork() override;
    // The bar at the share of the time run; at the duration "timing" is hidden (onTimerDone). Whether
    // the time is still short of the duration.
    bool advanceTimer(uint32_t elapsedMs) override;
    // Adds elapsedMs only, the bar unchanged; the same answer as advanceTimer.
    bool addTimerTime(uint32_t elapsedMs);
    // One step of the worker cycle, by the work state.
    virtual void stepWorkCycle() = 0;

    // The road point of the work site and the site's node (borrowed, null for none).
    void setWorkPoint(int32_t point) {
        m_workPoint = point;
        m_hasWorkPoint = true;
    }
    void setWorkSite(tov::scene::CControlNode* site) { m_workSite = site; }
    int32_t getWorkPoint() const { return m_workPoint; }
    tov::scene::CControlNode* getWorkSite() const { return m_workSite; }

protected:
    ~GWorkSiteBuildingNode() override = default;

    // At the end of the timer: "timing" hidden.
    virtual void onTimerDone();

    // The worker as a walker; null when unset.
    IWalker* getWalker() const;
    // The worker shown or hidden; nothing when unset.
    void showWorker(bool visible);
    // The worker's animation prefix; nothing when unset.
    void setWorkerPrefix(const char* prefix);
    // The walks: out from the building to the site, home the other way, each planned on the
    // scene's road graph with no final offset; the walk is skipped without a work point.
    void walkOut();
    void walkHome();
    // The worker sent on from where it is to the building's point.
    void sendHome();
    // The site's "g1" part; null when none.
    tov::scene::CBaseNode* findSitePart(const char* name) const;
    // The delivery: "+" + amount on the amount part, which plays "add", and the scene's stock
    // rises by amount (addResource).
    void deliver();
    // The worker shown walking out at its run speed (empty prefix), "timing" hidden, state next.
    void sendOut(int32_t next);
    // The end of a delivery: with the site's "g1" showing, sendOut (next); otherwise state 100.
    void goOnAfterDelivery(int32_t next);
    // The scene's stock of the building's resource rises by amount.
    virtual void addResource(int32_t amount) = 0;

    SCycle m_cycle;
    int32_t m_workPoint = 0;
    bool m_hasWorkPoint = false;
    // Not owned.
    tov::scene::CControlNode* m_workSite = nullptr;
};

// The lumber camp ("GLumberCampNode", type id 1185): wood, a worker cycle of six states (0 at
// the site, 1 work done, 2 home, 3 processed, 6 back after a pause, 7 paused; 100 waiting).
class GLumberCampNode : public GWorkSiteBuildingNode {
    TOV_GAME_CLASS(GLumberCampNode, tov::scene::CControlNode, 1185)

    // Logs "lumber camp node constructor" at INF.
    GLumberCampNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                    tov::scene::CSceneManager* sceneManager);

    // The base's; level 0 also hides the worker.
    void setLevel(int32_t level) override;
    // The production period: 5000 ms for a non-zero value, else 10000 ms.
    void setSpeedUp(uint32_t speedUp) override;
    void stepWorkCycle() override;
    // The tree counter shared by all lumber camps rises (4 wraps to 0): the site shows "tree" +
    // counter and hides the one before ("tree3" after a wrap).
    void advanceSiteImages();

    // The shared tree counter back to 0.
    static void resetSiteImages();
    static int32_t getSiteImageCounter();

protected:
    ~GLumberCampNode() override = default;

    // "timing" unless the work state is 1.
    void showTimerDisplay() override;
    // "timing" and the building's "tree" hidden.
    void onTimerDone() override;
    void addResource(int32_t amount) override;
};

// The mine ("GMineNode", type id 1189): gold, a worker cycle of five states (0 processed, 1 at
// the site, 2 home, 3 back after a pause, 4 paused; 100 waiting).
class GMineNode : public GWorkSiteBuildingNode {
    TOV_GAME_CLASS(GMineNode, tov::scene::CControlNode, 1189)

    // Logs "mine node constructor" at INF.
    GMineNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
              tov::scene::CSceneManager* sceneManager);

    // Non-zero: run and walk speeds twice the game configuration's and a period of 2000 ms;
    // zero: the configuration's speeds and 3000 ms. The worker takes the speed of its state.
    void setSpeedUp(uint32_t speedUp) override;
    void stepWorkCycle() override;

    // The mine counter shared by all mines back to 0.
    static void resetSiteImages();
    static int32_t getSiteImageCounter();

protected:
    ~GMineNode() override = default;

    // "timing" always.
    void showTimerDisplay() override;
    void addResource(int32_t amount) override;

private:
    // The shared mine counter rises (3 wraps to 0) and the site's "mine1" to "mine3" follow.
    void advanceMineImages();
};

} // namespace game
