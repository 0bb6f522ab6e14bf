#pragma once

#include "engine/core/Array.h"
#include "engine/core/EventHandler.h"
#include "engine/core/Name.h"
#include "engine/core/PropertyDescriptor.h"
#include "engine/core/Strings.h"
#include "engine/core/Task.h"
#include "engine/io/SerializableObject.h"

#include <cstdint>

namespace tov {

class CProperties;

namespace content {
class CContentManager;
} // namespace content

namespace io {
class IXmlReader;
class IXmlWriter;
} // namespace io

namespace scene {

class CAnimator;
class CBaseNode;

// One step of a node's state ("Base", type id 0): acts on one target node, the owner of the state
// its animator plays. Applied at the start of a play and, for the timed part of a state, run as a
// task of the owning scene's task manager until it reports its completion to its animator (event
// 75). It takes no events (an empty category mask). Reference counted (count 1 for the creator);
// neither the animator nor the target is counted. Main thread only.
class CBaseAction : public IEventHandler,
                    public io::ISerializableObject,
                    public IObjectWithProperties,
                    public core::ITask {
public:
    static constexpr int32_t getStaticTypeId() { return 0; }

    // The registered class name; the base's "Base". Static storage.
    virtual const core::CStringW& getClassName() const;
    // The same text. Static storage.
    virtual const core::CStringW& getTypeName() const;
    virtual int32_t getTypeId() const { return getStaticTypeId(); }
    // True for 0; a derived class tests its own id, then asks its base.
    virtual bool isKindOf(int32_t typeId) const { return typeId == 0; }
    // The node acted on (not owned; may be null).
    virtual void setTarget(CBaseNode* target) { m_target = target; }
    // Positions the action at time (ms) and, with withValues, gives the target the values of that
    // position.
    virtual void apply(float time, bool withValues) = 0;
    // The time reached, in ms.
    virtual float getPosition() const = 0;
    // The whole length, in ms.
    virtual int32_t getDuration() const = 0;
    // Runs the action on taskManager (not owned; null runs it nowhere) and marks it running. True.
    virtual bool start(core::ITaskManager* taskManager);
    // Takes the action off its task manager; with notify the completion is reported (time 0, not
    // wrapped). jumpToEnd asks for the final values first. True.
    virtual bool stop(bool jumpToEnd, bool notify);
    // Reads the action's content from the element named elementName the reader stands on, up to
    // and including its end tag (nothing for an empty element); property values made here belong
    // to contentManager (may be null). False, with an ERR line, when the input ends first (what was
    // read stays) or for a null reader.
    virtual bool loadFromXml(io::IXmlReader* reader, content::CContentManager* contentManager,
                             const core::CStringW& elementName) = 0;
    // Writes the action as an element named elementName with "Type", "Name" when named, and its
    // content. Nothing for a null writer.
    virtual void saveToXml(io::IXmlWriter* writer, const core::CStringW& elementName) const = 0;
    // A new action of the same class (count 1, the caller's) with the same content and no animator
    // or target.
    virtual CBaseAction* clone() const = 0;

    // Nothing: an action keeps no values in property sets.
    void serialize(CProperties*) const override {}
    void deserialize(CProperties*) override {}
    // The base's task does nothing and leaves its task manager.
    bool run(uint32_t elapsed) override;

    // Reports the completion to the animator's own handler when the animator takes scene events:
    // event 75 {this, time in ms, wrapped}. Clears running. The handler's result; false without an
    // animator.
    bool notifyFinished(float time, bool wrapped);

    // The name the animator finds the action by; the empty name for none.
    core::CName getName() const { return m_name; }
    void setName(core::CName name) { m_name = name; }
    // The animator the action reports to, not owned; set and cleared by the animator.
    CAnimator* getAnimator() const { return m_animator; }
    void setAnimator(CAnimator* animator) { m_animator = animator; }
    // The node acted on, not owned; null when none.
    CBaseNode* getTarget() const { return m_target; }
    // Whether the action was started and has not reported its completion.
    bool isRunning() const { return m_running; }

protected:
    // The period of the base and of key frames without a "Period" of their own, in ms.
    static constexpr uint32_t DEFAULT_ACTION_PERIOD = 20;
    // The period of the actions that take no time: they run once, at the first update.
    static constexpr uint32_t INSTANT_ACTION_PERIOD = 1;

    // A fresh action: period 20 ms, no name, animator or target, not running.
    CBaseAction();
    // A copy's name and period; no animator, target or task manager.
    CBaseAction(const CBaseAction& other);
    ~CBaseAction() override = default;

    // For each entry of properties (null: none), the index of the target's property of the same
    // exact name, or -1; empty without a target.
    static void bindProperties(const CProperties* properties, CBaseNode* target,
                               core::CArray<int32_t>& bindings);
    // Gives the target's property bound at bindings[entry] the value; nothing for an unbound entry.
    void setBoundProperty(const core::CArray<int32_t>& bindings, uint32_t entry,
                          const CPropertyDataPtr& value);
    // The opening tag of the action's element: "Type", "Name" when named, then the pairs given;
    // a line break follows.
    void writeStartTag(io::IXmlWriter* writer, const core::CStringW& elementName,
                       core::CArray<core::CStringW> attributeNames = core::CArray<core::CStringW>(),
                       core::CArray<core::CStringW> attributeValues = core::CArray<core::CStringW>()) const;
    // The end tag and a line break.
    static void writeEndTag(io::IXmlWriter* writer, const core::CStringW& elementName);

private:
    core::CName m_name;
    // Neither owned.
    CAnimator* m_animator = nullptr;
    CBaseNode* m_target = nullptr;
    bool m_running = false;
};

} // namespace scene
} // namespace tov
