#pragma once

#include "engine/core/EventHandler.h"
#include "engine/core/ReferenceCounted.h"

#include <cstdint>

namespace tov {
namespace core {

class ITaskManager;

// A timed unit of work run by a task manager at least one period of the manager's clock apart.
// A mix-in beside a node or emitter class; the reference count is the object's one virtual base.
class ITask : public virtual IReferenceCounted {
public:
    ITask() = default;
    // A copy has the period but no manager: it is not scheduled anywhere.
    ITask(const ITask& other) : IReferenceCounted(), m_period(other.m_period) {}
    ITask& operator=(const ITask& other) {
        m_period = other.m_period;
        return *this;
    }

    // The work; elapsed is the manager-clock time in ms since the last run or since the task was
    // added. False asks the manager to drop the task.
    virtual bool run(uint32_t elapsed) = 0;

    // Moves the task to manager: removed from its current one, then added to manager unless null.
    // Nothing happens when manager runs it already.
    void setTaskManager(ITaskManager* manager);
    // The manager that runs the task, not owned; null when none or after it was dropped.
    ITaskManager* getTaskManager() const { return m_owner; }

    // The least manager-clock time between two runs, in ms (30 unless set).
    uint32_t getPeriod() const { return m_period; }
    void setPeriod(uint32_t period) { m_period = period; }

protected:
    // Takes the task out of its manager, when it has one.
    ~ITask() override;

private:
    friend class ITaskManager;

    uint32_t m_period = 30;
    ITaskManager* m_owner = nullptr;
};

// A scheduler of tasks driven by time ticks: an event handler with a clock of its own.
class ITaskManager : public IEventHandler {
public:
    // Schedules task (a reference is taken); null is ignored.
    virtual void addTask(ITask* task) = 0;
    // Unschedules task; a task that is not scheduled is left alone.
    virtual void removeTask(ITask* task) = 0;
    // While inactive the clock stands still and no task runs.
    virtual void setActive(bool active) = 0;
    virtual bool isActive() const = 0;
    // Clock time per real millisecond (1.0 at start).
    virtual void setSpeed(float speed) = 0;
    virtual float getSpeed() const = 0;

protected:
    ~ITaskManager() override = default;

    // Records which manager runs task (null: none); for the managers' own bookkeeping.
    static void setOwnerOf(ITask* task, ITaskManager* owner) { task->m_owner = owner; }
};

} // namespace core
} // namespace tov
