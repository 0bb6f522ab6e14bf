#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tov {
namespace host {
namespace d3d {

// A fixed set of threads that run one job together: run calls the job once for every index
// from 0 to getCount() - 1, index 0 on the calling thread, and returns when all calls returned.
// Only one thread calls run at a time.
class CRasterWorkers {
public:
    // count threads in all (at least 1); count - 1 of them are started here.
    explicit CRasterWorkers(uint32_t count);
    // Ends and joins the started threads.
    ~CRasterWorkers();
    CRasterWorkers(const CRasterWorkers&) = delete;
    CRasterWorkers& operator=(const CRasterWorkers&) = delete;

    uint32_t getCount() const { return m_count; }
    // Runs job(index) for every index and waits for all of them.
    void run(const std::function<void(uint32_t)>& job);

private:
    void workerLoop(uint32_t index);

    uint32_t m_count;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_done;
    const std::function<void(uint32_t)>* m_job = nullptr;
    uint64_t m_generation = 0;
    uint32_t m_running = 0;
    bool m_stopping = false;
};

} // namespace d3d
} // namespace host
} // namespace tov
