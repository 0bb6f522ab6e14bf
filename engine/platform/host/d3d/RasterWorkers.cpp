/*
 * Runs one job on a fixed pool of threads plus the caller: run publishes the job's address under
 * the mutex, raises a generation number to wake the threads, does index 0 itself and waits until
 * the running count is back to 0. Each thread keeps the last generation it saw, so it runs a job
 * once and a wake-up without a new job sends it back to waiting.
 */
#include "engine/platform/host/d3d/RasterWorkers.h"

namespace tov {
namespace host {
namespace d3d {

CRasterWorkers::CRasterWorkers(uint32_t count) : m_count(count < 1 ? 1 : count) {
    for (uint32_t i = 1; i < m_count; ++i) {
        m_threads.emplace_back([this, i] { workerLoop(i); });
    }
}

CRasterWorkers::~CRasterWorkers() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_start.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

void CRasterWorkers::run(const std::function<void(uint32_t)>& job) {
    if (m_count == 1) {
        job(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the address is kept; the wait below keeps the job alive until every thread has
        // returned from it.
        m_job = &job;
        m_running = m_count - 1;
        ++m_generation;
    }
    m_start.notify_all();
    job(0);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_running == 0; });
    m_job = nullptr;
}

void CRasterWorkers::workerLoop(uint32_t index) {
    uint64_t seen = 0;
    for (;;) {
        const std::function<void(uint32_t)>* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_start.wait(lock, [&] { return m_stopping || m_generation != seen; });
            if (m_stopping) {
                return;
            }
            seen = m_generation;
            job = m_job;
        }
        (*job)(index);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_running;
        }
        m_done.notify_one();
    }
}

} // namespace d3d
} // namespace host
} // namespace tov
