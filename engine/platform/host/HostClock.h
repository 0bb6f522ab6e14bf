#pragma once

#include <cstdint>
#include <memory>

namespace tov {
namespace host {

// The system clocks the device timer reads: a high-resolution counter, which may be missing or
// fail to read, and the millisecond tick count that stands in for it then.
class IHostClock {
public:
    virtual ~IHostClock() = default;

    // True when the system reported a counter frequency.
    virtual bool isCounterAvailable() const = 0;
    // Counter counts per second; meaningful only while the counter is available.
    virtual int64_t getCounterFrequency() const = 0;
    // Stores the counter's current value in count; false, with count untouched, when the read fails.
    virtual bool readCounter(int64_t& count) const = 0;
    // Milliseconds since an arbitrary start, wrapping at 2^32.
    virtual uint32_t getTickCount() const = 0;
};

// The real clock: the counter and the tick count both come from CLOCK_MONOTONIC.
class CMonotonicClock final : public IHostClock {
public:
    // Probes the clock once; without it the counter reports itself unavailable.
    CMonotonicClock();

    bool isCounterAvailable() const override { return m_available; }
    // Microseconds: counter x 1000 then stays within 64 bits for centuries of uptime.
    int64_t getCounterFrequency() const override { return 1000000; }
    bool readCounter(int64_t& count) const override;
    uint32_t getTickCount() const override;

private:
    bool m_available = false;
};

// A clock that tests set by hand; it starts available at 1 MHz with every reading 0.
class CFakeClock final : public IHostClock {
public:
    bool isCounterAvailable() const override { return m_available; }
    int64_t getCounterFrequency() const override { return m_frequency; }
    bool readCounter(int64_t& count) const override;
    uint32_t getTickCount() const override { return m_tickCount; }

    // Sets the value every later counter read gives.
    void setCounter(int64_t count) { m_counter = count; }
    // Sets the counts per second reported.
    void setCounterFrequency(int64_t frequency) { m_frequency = frequency; }
    // Sets whether the system appears to report a counter.
    void setCounterAvailable(bool available) { m_available = available; }
    // Makes every later counter read fail (true) or succeed (false).
    void setReadFails(bool fails) { m_readFails = fails; }
    // Sets the tick count in milliseconds.
    void setTickCount(uint32_t ms) { m_tickCount = ms; }

private:
    int64_t m_counter = 0;
    int64_t m_frequency = 1000000;
    bool m_available = true;
    bool m_readFails = false;
    uint32_t m_tickCount = 0;
};

// The clock of the machine the program runs on; owned by the caller.
std::unique_ptr<IHostClock> createSystemClock();

} // namespace host
} // namespace tov
