/*
 * Moves a task between managers through their removeTask and addTask, never writing m_owner
 * itself, and unschedules the task on destruction.
 */
#include "engine/core/Task.h"

namespace tov {
namespace core {

void ITask::setTaskManager(ITaskManager* manager) {
    if (manager == m_owner) {
        return;
    }
    if (m_owner != nullptr) {
        m_owner->removeTask(this);
    }
    if (manager != nullptr) {
        manager->addTask(this);
    }
}

ITask::~ITask() {
    if (m_owner != nullptr) {
        m_owner->removeTask(this);
    }
}

} // namespace core
} // namespace tov
