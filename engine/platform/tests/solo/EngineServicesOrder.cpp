// Own program: it replaces the global allocation functions to see which objects the services make
// and free, in which order, and it needs the process's services not to exist before the test.
#include "engine/platform/EngineServices.h"

#include "engine/core/Random.h"

#include "tests/support/EngineServicesSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

constexpr size_t kLogSize = 4096;

// The addresses handed out or taken back while recording, in order.
struct SAddressLog {
    const void* entries[kLogSize];
    size_t count = 0;
};

bool g_recording = false;
SAddressLog g_allocations;
SAddressLog g_frees;

// Takes the address as a number: a pointer-to-const argument makes the compiler warn that the
// memory behind it, which the caller is freeing, may be read.
void record(SAddressLog& log, uintptr_t address) {
    if (g_recording && address != 0 && log.count < kLogSize) {
        log.entries[log.count++] = reinterpret_cast<const void*>(address);
    }
}

void startRecording() {
    g_allocations.count = 0;
    g_frees.count = 0;
    g_recording = true;
}

void stopRecording() {
    g_recording = false;
}

// Position of p in the log, or -1. Temporaries freed on the way may have held a registry's address
// before it, so creation looks for the last allocation there and destruction for the first free.
long positionOf(const SAddressLog& log, const void* p, bool last) {
    long found = -1;
    for (size_t i = 0; i < log.count; ++i) {
        if (log.entries[i] == p) {
            found = static_cast<long>(i);
            if (!last) {
                break;
            }
        }
    }
    return found;
}

void expectInLogOrder(const SAddressLog& log, bool last,
                      const std::vector<tov::test::SServicesRegistry>& registries, const char* what) {
    long previous = -1;
    for (const tov::test::SServicesRegistry& registry : registries) {
        const long position = positionOf(log, registry.address, last);
        EXPECT_GT(position, previous) << registry.name << " " << what << " after the registry before it";
        previous = position;
    }
}

} // namespace

// Out of line, so the compiler does not pair the inlined malloc with the sized delete of a failed
// construction.
__attribute__((noinline)) void* operator new(size_t size) {
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) {
        std::abort();
    }
    record(g_allocations, reinterpret_cast<uintptr_t>(p));
    return p;
}

__attribute__((noinline)) void operator delete(void* p) noexcept {
    record(g_frees, reinterpret_cast<uintptr_t>(p));
    std::free(p);
}

__attribute__((noinline)) void operator delete(void* p, size_t) noexcept {
    record(g_frees, reinterpret_cast<uintptr_t>(p));
    std::free(p);
}

TEST(EngineServicesOrder, TheFirstCallMakesTheRegistriesInOrderAndLaterCallsNothing) {
    startRecording();
    tov::CEngineServices* services = tov::getEngineServices();
    stopRecording();
    ASSERT_NE(services, nullptr);
    expectInLogOrder(g_allocations, true, tov::test::registriesInOrder(*services), "made");

    startRecording();
    tov::CEngineServices* again = tov::getEngineServices();
    tov::core::CRandom* random = again->getRandom();
    stopRecording();
    EXPECT_EQ(again, services);
    EXPECT_EQ(random, services->getRandom());
    EXPECT_EQ(g_allocations.count, 0u) << "later calls make nothing";
}

TEST(EngineServicesOrder, DestructionReleasesTheRegistriesInOrder) {
    auto* services = new tov::CEngineServices();
    const std::vector<tov::test::SServicesRegistry> registries = tov::test::registriesInOrder(*services);
    startRecording();
    delete services;
    stopRecording();
    expectInLogOrder(g_frees, false, registries, "freed");
}
