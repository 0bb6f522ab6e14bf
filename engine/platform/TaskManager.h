#pragma once

#include "engine/core/Array.h"
#include "engine/core/EventHandler.h"
#include "engine/core/Task.h"

#include <cstdint>

namespace tov {

class CEventTimeTick;

namespace core {

// One scheduled task: the manager holds one reference to it. lastRun is the manager clock (whole
// ms, modulo 2^32) of the task's last run or of its addition.
struct STaskEntry {
    ITask* task;
    uint32_t lastRun;
};

// Runs its tasks on every time tick, each at its own period, on a clock of its own that runs at
// a chosen speed and can be paused. Register it with the device to receive the ticks (category
// mask 2). Tasks may add and remove tasks, themselves included, from inside run.
class CTaskManager : public ITaskManager {
    TOV_DECLARE_EVENT_HANDLER_MAP()
    // An active manager at speed 1.0 with room for 1024 tasks; count 1.
    CTaskManager();

    // Takes a reference and schedules task from the current clock; while an update runs the task
    // joins after it. A task removed in this same update stays scheduled as it was instead. A task
    // added twice is scheduled twice.
    void addTask(ITask* task) override;
    // The task's manager becomes null. While an update runs the task leaves at its end; otherwise its
    // first entry leaves now (the last entry takes its place) and the reference is released.
    void removeTask(ITask* task) override;
    void setActive(bool active) override { m_active = active; }
    bool isActive() const override { return m_active; }
    void setSpeed(float speed) override { m_speed = speed; }
    float getSpeed() const override { return m_speed; }

    // Advances the clock by speed x elapsed ms (when active) and runs every task that is due with
    // the clock time since its last run; then releases the tasks that returned false, were removed
    // or are held by nobody else, and schedules the tasks added meanwhile.
    virtual void update(uint32_t elapsed);
    // Updates by the tick's elapsed time; false, so the tick goes on to later receivers.
    virtual bool onUpdateEvent(CEventTimeTick* event);

protected:
    // Releases every task; tasks that live on no longer name this manager.
    ~CTaskManager() override;

private:
    // The clock in whole ms, modulo 2^32.
    uint32_t getClockMs() const;

    bool m_active = true;
    float m_speed = 1.0f;
    bool m_updating = false;
    CArray<STaskEntry> m_tasks;
    CArray<STaskEntry> m_pendingAdds;
    CArray<ITask*> m_pendingRemovals;
    // Double, not float: a float clock takes inexact steps after 2^24 ms (4.7 hours) and stops
    // advancing at 15 ms ticks after about 75 hours, which would stop every task.
    double m_clock = 0.0;
};

} // namespace core
} // namespace tov
