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

class CBaseNode;
class CSceneManager;

// One named state of a node: the state's name, the state that follows it when it finishes
// normally, and the content of its "State" element, kept as read so that saving writes it back
// unchanged. Its events (76 started, 77 finished) go to its owner's own handler. Reference counted
// (count 1 for the creator); the owner is not counted. Main thread only.
class CAnimator : public IObjectWithProperties, public IEventHandler, public io::ISerializableObject {
    // Routes 75 to OnEventSceneActionFinished.
    TOV_DECLARE_EVENT_HANDLER_MAP()

    // The animator of the state stateName: no owner, no next state, not running; its mask takes
    // the scene category and bit 12.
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

    // The node whose state this is and which receives the animator's events, not owned; the node
    // sets itself when it takes the state.
    void setOwner(CBaseNode* owner) { m_owner = owner; }
    CBaseNode* getOwner() const { return m_owner; }
    // The state's name, and its text (narrow, the name table's storage).
    core::CName getStateNameId() const { return m_stateName; }
    const core::CString& getStateName() const { return m_stateName.getString(); }
    void setStateName(core::CName stateName) { m_stateName = stateName; }
    // The state the owner applies after this one finished normally; the empty name for none.
    core::CName getNextState() const { return m_nextState; }
    void setNextState(core::CName nextState) { m_nextState = nextState; }
    // The state reported by the last play (the empty name before the first).
    core::CName getPlayingState() const { return m_playingState; }
    // Whether timed parts of the current play have not finished yet.
    bool isRunning() const { return m_running != 0; }

    // Starts the state, reporting it as state (empty: the animator's own name): 76 to the owner;
    // with a task manager (the owning scene's, not owned) the play is over at once and 77 (not
    // stopped) follows; without one the state never reports that it finished.
    void play(core::ITaskManager* taskManager, core::CName state = core::CName());
    // Ends the current play; 77 (stopped) goes to the owner only while the play is running.
    // jumpToEnd asks the timed parts to take their final values first.
    void stop(bool jumpToEnd);
    // A timed part of the play finished: forwarded to the owner's own handler first; the play is
    // finished (77, not stopped) when it was the last one running. False.
    virtual bool OnEventSceneActionFinished(CEventSceneActionFinished* event);

    // A new animator (count 1, the caller's) with the same name, next state and content, and no
    // owner.
    CAnimator* clone() const;
    // Keeps the elements inside the "State" element the reader stands on, up to and including its
    // end tag (nothing for an empty element); the scene manager, owner and content manager are
    // those the state's content is read for. False when the input ends first (the content read so
    // far stays) or for a null reader.
    bool loadFromXml(io::IXmlReader* reader, CSceneManager* sceneManager, CBaseNode* owner,
                     content::CContentManager* contentManager);
    // Writes "State" with "Name" and, when set, "NextState", the kept content and the end tag, each
    // tag on a line of its own. Nothing for a null writer.
    void saveToXml(io::IXmlWriter* writer) const;
    // Elements and end tags kept from the file, in document order.
    uint32_t getContentSize() const { return m_content.size(); }

protected:
    ~CAnimator() override = default;

private:
    struct SXmlTag {
        bool isEnd = false;
        bool isEmpty = false;
        core::CStringW name;
        core::CArray<core::CStringW> attributeNames;
        core::CArray<core::CStringW> attributeValues;
    };

    // Passes a finished report {this, the playing state, stopped} to the owner's own handler.
    void reportFinished(int32_t stopped);

    // Not owned.
    CBaseNode* m_owner = nullptr;
    core::CName m_stateName;
    core::CName m_nextState;
    core::CName m_playingState;
    uint32_t m_running = 0;
    bool m_ended = false;
    core::CArray<SXmlTag> m_content;
};

} // namespace scene
} // namespace tov
