#include "engine/platform/TaskManager.h"

#include "engine/platform/DeviceEvents.h"

#include <cmath>

namespace tov {
namespace core {

namespace {

constexpr uint32_t kReservedTasks = 1024;
constexpr double kTwoTo32 = 4294967296.0;

} // namespace

TOV_BEGIN_EVENT_HANDLER_MAP(CTaskManager, IEventHandler)
TOV_EVENT_HANDLER(CEventTimeTick, onUpdateEvent)
TOV_END_EVENT_HANDLER_MAP()

CTaskManager::CTaskManager() {
    setEventCategoryMask(EVENT_CATEGORY_FRAME);
    m_tasks.resizeStorage(kReservedTasks);
}

CTaskManager::~CTaskManager() {
    // Owners are cleared before any release, so a task dying here does not call back into us.
    for (const STaskEntry& entry : m_tasks) {
        if (entry.task->getTaskManager() == this) {
            setOwnerOf(entry.task, nullptr);
        }
    }
    for (const STaskEntry& entry : m_pendingAdds) {
        if (entry.task->getTaskManager() == this) {
            setOwnerOf(entry.task, nullptr);
        }
    }
    for (const STaskEntry& entry : m_tasks) {
        entry.task->release();
    }
    for (const STaskEntry& entry : m_pendingAdds) {
        entry.task->release();
    }
}

uint32_t CTaskManager::getClockMs() const {
    // Truncated towards zero, then taken modulo 2^32 so that differences of runs stay right.
    double wrapped = std::fmod(std::trunc(m_clock), kTwoTo32);
    if (wrapped < 0.0) {
        wrapped += kTwoTo32;
    }
    return static_cast<uint32_t>(wrapped);
}

void CTaskManager::addTask(ITask* task) {
    if (task == nullptr) {
        return;
    }
    setOwnerOf(task, this);
    const int32_t removed = m_pendingRemovals.indexOf(task);
    if (removed >= 0) {
        // Removed and added again within one update: the old entry simply stays.
        m_pendingRemovals.eraseByMovingLast(static_cast<uint32_t>(removed));
        return;
    }
    task->addRef();
    const STaskEntry entry = {task, getClockMs()};
    if (m_updating) {
        m_pendingAdds.push_back(entry);
    } else {
        m_tasks.push_back(entry);
    }
}

void CTaskManager::removeTask(ITask* task) {
    if (task == nullptr) {
        return;
    }
    setOwnerOf(task, nullptr);
    if (m_updating) {
        m_pendingRemovals.push_back(task);
        return;
    }
    for (uint32_t i = 0; i < m_tasks.size(); ++i) {
        if (m_tasks[i].task == task) {
            m_tasks.eraseByMovingLast(i);
            task->release();
            return;
        }
    }
}

void CTaskManager::update(uint32_t elapsed) {
    m_updating = true;
    if (isActive()) {
        m_clock += static_cast<double>(m_speed) * elapsed;
        const uint32_t now = getClockMs();
        // Adds and removals made by the tasks wait in the pending lists, so the list stays put.
        for (uint32_t i = 0; i < m_tasks.size(); ++i) {
            ITask* const task = m_tasks[i].task;
            if (task->getTaskManager() == nullptr) {
                continue;
            }
            // The difference, not lastRun + period: it stays right when the clock wraps at 2^32.
            const uint32_t sinceLastRun = now - m_tasks[i].lastRun;
            if (sinceLastRun < task->getPeriod()) {
                continue;
            }
            if (task->run(sinceLastRun)) {
                m_tasks[i].lastRun = now;
            } else {
                setOwnerOf(task, nullptr);
            }
        }
    }

    for (uint32_t i = 0; i < m_tasks.size();) {
        ITask* const task = m_tasks[i].task;
        if (task->getReferenceCount() != 1 && task->getTaskManager() == this) {
            ++i;
            continue;
        }
        m_tasks.eraseByMovingLast(i);
        // A task that only we hold dies with this release; cleared first, its destructor does not
        // come back to remove it a second time.
        if (task->getTaskManager() == this) {
            setOwnerOf(task, nullptr);
        }
        task->release();
    }
    m_pendingRemovals.clear();

    for (const STaskEntry& entry : m_pendingAdds) {
        m_tasks.push_back(entry);
    }
    m_pendingAdds.setCount(0);
    m_updating = false;
}

bool CTaskManager::onUpdateEvent(CEventTimeTick* event) {
    update(event->getElapsed());
    return false;
}

} // namespace core
} // namespace tov
