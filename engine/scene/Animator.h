#pragma once

#include "engine/core/Array.h"
#include "engine/core/EventHandler.h"
#include "engine/core/Name.h"
#include "engine/core/PropertyDescriptor.h"
#include "engine/core/Strings.h"
#include "engine/io/SerializableObject.h"

#include <cstdint>

namespace tov {

class CEventSceneActionFinished;

namespace content {
class CContentManager;
} // namespace content

namespace core {
class ITaskManager;
} // namespace core

namespace io {
class IXmlReader;
class IXmlWriter;
} // namespace io

namespace scene {

class CBaseAction;
class CBaseNode;
class CNodeFactory;
class CSceneManager;

// One named state of a node: the state's name, the state that follows it when it finishes
// normally, and three lists of actions on the owner: start actions applied once when a play
// begins, timed actions that run on the owning scene's task manager and decide when the state has
// finished, and end actions applied once when the play ends or is stopped. Its events (76 started,
// 77 finished) go to its owner's own handler. Reference counted (count 1 for the creator); the
// owner is not counted, each action is. Main thread only.
class CAnimator : public IObjectWithProperties, public IEventHandler, public io::ISerializableObject {
    // Routes 75 to OnEventSceneActionFinished.
    TOV_DECLARE_EVENT_HANDLER_MAP()

    // The animator of the state stateName: no actions, no owner, no next state, not running; its
    // mask takes the scene category and bit 12.
    explicit CAnimator(core::CName stateName);

    // One entry, "Name": the state name as text; writing it interns the text as the state name.
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    // Nothing: an animator keeps no values in property sets.
    void serialize(CProperties*) const override {}
    void deserialize(CProperties*) override {}

    // The owner's dispatch in the same phase, when there is an owner whose mask accepts the event's
    // category; otherwise false.
    bool passToParent(int32_t phase, CEvent* event) override;

    // The node whose state this is (not owned; may be null): it receives the animator's events
    // and becomes the target of every action. The node sets itself when it takes the state.
    void setOwner(CBaseNode* owner);
    CBaseNode* getOwner() const { return m_owner; }
    // The state's name, and its text (narrow, the name table's storage).
    core::CName getStateId() const { return m_stateName; }
    core::CName getStateNameId() const { return m_stateName; }
    const core::CString& getStateName() const { return m_stateName.getString(); }
    void setStateName(core::CName stateName) { m_stateName = stateName; }
    // The state the owner applies after this one finished normally; the empty name for none.
    core::CName getNextState() const { return m_nextState; }
    void setNextState(core::CName nextState) { m_nextState = nextState; }
    // The state reported by the last play (the empty name before the first).
    core::CName getPlayingState() const { return m_playingState; }
    // Whether timed actions of the current play have not reported their completion yet.
    bool isRunning() const { return m_running != 0; }
    // Whether the end actions of the current play were applied.
    bool isEnded() const { return m_ended; }

    // Append action (null is ignored) to the timed, start or end actions, with a reference of the
    // animator's; the action reports to this animator and acts on the owner.
    void addAction(CBaseAction* action);
    void addStartAction(CBaseAction* action);
    void addEndAction(CBaseAction* action);
    // Takes action out of whichever list holds it (a timed one is stopped first, with its report),
    // unlinks it and drops the list's reference. Nothing when no list holds it.
    void removeAction(CBaseAction* action);
    // Stops the timed actions silently, unlinks every action and drops them all.
    void clearActions();
    // The timed action at index, borrowed; null past the end.
    CBaseAction* getAction(uint32_t index) const;
    CBaseAction* getStartAction(uint32_t index) const;
    CBaseAction* getEndAction(uint32_t index) const;
    uint32_t getActionCount() const { return m_actions.size(); }
    uint32_t getStartActionCount() const { return m_startActions.size(); }
    uint32_t getEndActionCount() const { return m_endActions.size(); }
    // The first action of the list named name, borrowed; null when none.
    CBaseAction* findAction(core::CName name) const;
    CBaseAction* findStartAction(core::CName name) const;
    CBaseAction* findEndAction(core::CName name) const;

    // Starts the state, reporting it as state (empty: the animator's own name): 76 to the owner,
    // the start actions and then the timed actions applied at time 0, then the timed actions run
    // on taskManager (the owning scene's, not owned). Without timed actions 77 (not stopped)
    // follows at once; without a task manager the play never reports that it finished.
    void play(core::ITaskManager* taskManager, core::CName state = core::CName());
    // Ends the current play: the timed actions stop (jumpToEnd: at their final values first), the
    // end actions are applied unless this play applied them already, and 77 (stopped) goes to the
    // owner while the play is running.
    void stop(bool jumpToEnd);
    // A timed action finished: forwarded to the owner's own handler first; when it was the last
    // one running the play is finished (the end actions, unless it wrapped, then 77 not stopped).
    // False.
    virtual bool OnEventSceneActionFinished(CEventSceneActionFinished* event);

    // A new animator (count 1, the caller's) with the same name, next state and clones of the
    // actions, and no owner.
    CAnimator* clone() const;
    // Drops every action, then reads the content of the "State" element the reader stands on, up
    // to and including its end tag (nothing for an empty element): one action per "Animator",
    // "StartAnimator" and "EndAnimator" element, made by its "Type" through factory (null: the
    // engine services') with values of contentManager; an unknown type is passed over whole. The
    // scene manager and owner are those the state is read for. False, with an ERR line, when the
    // input ends first (what was read stays), or for a null reader.
    bool loadFromXml(io::IXmlReader* reader, CSceneManager* sceneManager, CBaseNode* owner,
                     content::CContentManager* contentManager, CNodeFactory* factory = nullptr);
    // Writes "State" with "Name" and, when set, "NextState", then the timed, start and end actions
    // and the end tag, each tag on a line of its own. Nothing for a null writer.
    void saveToXml(io::IXmlWriter* writer) const;

protected:
    // Drops the actions as clearActions does.
    ~CAnimator() override;

private:
    using ActionList = core::CArray<CBaseAction*>;

    // Passes a finished report {this, the playing state, stopped} to the owner's own handler.
    void reportFinished(int32_t stopped);
    // Links action to this animator and the owner and appends it to list.
    void appendAction(ActionList& list, CBaseAction* action);
    // Applies every action of list at time 0 with values.
    static void applyAll(const ActionList& list);

    // Not owned.
    CBaseNode* m_owner = nullptr;
    core::CName m_stateName;
    core::CName m_nextState;
    core::CName m_playingState;
    uint32_t m_running = 0;
    bool m_ended = false;
    // Counts plays and stops, so that a play learns of one begun or ended inside its own steps.
    uint32_t m_serial = 0;
    // One reference each.
    ActionList m_actions;
    ActionList m_startActions;
    ActionList m_endActions;
};

} // namespace scene
} // namespace tov
