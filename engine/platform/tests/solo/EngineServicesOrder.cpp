// Own program: it replaces the global allocation functions to see which objects the services make
// and free, in which order, and it needs the process's services not to exist before the test.
#include "engine/platform/EngineServices.h"

#include "tests/support/EngineServicesSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

constexpr size_t kLogSize = 4096;
bool g_recording = false;
const void* g_log[kLogSize];
size_t g_logged = 0;

// Takes the address as a number: a pointer-to-const argument makes the compiler warn that the
// memory behind it, which the caller is freeing, may be read.
void record(uintptr_t address) {
    if (g_recording && address != 0 && g_logged < kLogSize) {
        g_log[g_logged++] = reinterpret_cast<const void*>(address);
    }
}

void startRecording() {
    g_logged = 0;
    g_recording = true;
}

// The recorded addresses, copied out once recording has stopped.
std::vector<const void*> stopRecording() {
    g_recording = false;
    return std::vector<const void*>(g_log, g_log + g_logged);
}

// Position of p in the log, or -1.
long positionOf(const std::vector<const void*>& log, const void* p) {
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i] == p) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

void expectInLogOrder(const std::vector<const void*>& log,
                      const std::vector<tov::test::SServicesRegistry>& registries, const char* what) {
    long previous = -1;
    for (const tov::test::SServicesRegistry& registry : registries) {
        const long position = positionOf(log, registry.address);
        EXPECT_GT(position, previous) << registry.name << " " << what << " after the registry before it";
        previous = position;
    }
}

} // namespace

void* operator new(size_t size) {
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) {
        std::abort();
    }
    record(reinterpret_cast<uintptr_t>(p));
    return p;
}

void operator delete(void* p) noexcept {
    record(reinterpret_cast<uintptr_t>(p));
    std::free(p);
}

void operator delete(void* p, size_t) noexcept {
    record(reinterpret_cast<uintptr_t>(p));
    std::free(p);
}

TEST(EngineServicesOrder, TheFirstCallMakesTheRegistriesInOrderAndLaterCallsNothing) {
    startRecording();
    tov::CEngineServices* services = tov::getEngineServices();
    const std::vector<const void*> first = stopRecording();
    ASSERT_NE(services, nullptr);
    expectInLogOrder(first, tov::test::registriesInOrder(*services), "made");

    startRecording();
    EXPECT_EQ(tov::getEngineServices(), services);
    EXPECT_EQ(tov::getEngineServices()->getRandom(), services->getRandom());
    EXPECT_TRUE(stopRecording().empty()) << "later calls make nothing";
}

TEST(EngineServicesOrder, DestructionReleasesTheRegistriesInOrder) {
    auto* services = new tov::CEngineServices();
    const std::vector<tov::test::SServicesRegistry> registries = tov::test::registriesInOrder(*services);
    startRecording();
    delete services;
    const std::vector<const void*> freed = stopRecording();
    expectInLogOrder(freed, registries, "freed");
}
