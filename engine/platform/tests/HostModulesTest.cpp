// The registry of stand-in modules that the run-time library loading reaches.
#include "engine/platform/host/HostModules.h"

#include <gtest/gtest.h>

using namespace tov::host;

namespace {

// Returns a different number from writeDump, so calling a looked-up pointer proves which function
// the registry handed back.
int createNine() {
    return 9;
}
int writeDump() {
    return 1;
}

// The registry stores one generic pointer type. A caller must cast back to int (*)() before
// calling, as the tests do, because calling through a different function type is undefined.
HostFunction asFunction(int (*function)()) {
    return reinterpret_cast<HostFunction>(function);
}

// GoogleTest builds a new fixture for each test, so loads, frees and removals in one test cannot
// reach another.
class HostModules : public ::testing::Test {
protected:
    // One name is registered in lower case and one in upper case, so the lookups show that case is
    // ignored on both sides. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(registry.registerModule("d3d9.dll", {{"Direct3DCreate9", asFunction(createNine)}}));
        ASSERT_TRUE(registry.registerModule("DBGHELP.DLL", {{"MiniDumpWriteDump", asFunction(writeDump)}}));
    }

    CModuleRegistry registry;
};

TEST_F(HostModules, APresentModuleGivesItsFunctionsWhateverFolderOrCaseTheCallerUses) {
    // Both kinds of slash must be accepted as folder separators, whatever the platform the test
    // runs on.
    const char* paths[] = {"DBGHELP.DLL", "dbghelp.dll", "C:\\Game\\DBGHELP.DLL", "/opt/game/DbgHelp.dll"};
    for (const char* path : paths) {
        const HostModule module = registry.loadModule(path);
        ASSERT_NE(module, 0u) << path;
        const HostFunction function = registry.getFunction(module, "MiniDumpWriteDump");
        ASSERT_NE(function, nullptr) << path;
        EXPECT_EQ(reinterpret_cast<int (*)()>(function)(), 1) << path;
        // Pairs the load above, so each path starts with the module not loaded.
        EXPECT_TRUE(registry.freeModule(module)) << path;
    }
    const HostModule d3d9 = registry.loadModule("d3d9.dll");
    EXPECT_EQ(reinterpret_cast<int (*)()>(registry.getFunction(d3d9, "Direct3DCreate9"))(), 9);
}

TEST_F(HostModules, AMissingModuleOrFunctionGivesNothing) {
    struct Case {
        const char* path;
    };
    // Only the folder and the case are forgiven: "d3d9" does not gain an extension, and a path
    // ending in a separator names no module.
    const Case missing[] = {{"d3d8.dll"}, {"d3dx9_30.dll"}, {"d3d9"}, {"d3d9.dll\\"}, {""}, {nullptr}};
    for (const Case& c : missing) {
        EXPECT_EQ(registry.loadModule(c.path), 0u) << (c.path ? c.path : "null");
    }
    const HostModule module = registry.loadModule("d3d9.dll");
    // Unlike module names, function names are compared exactly, so a different case or a trailing
    // space finds nothing.
    const char* names[] = {"Direct3DCreate8", "direct3dcreate9", "Direct3DCreate9 ", ""};
    for (const char* name : names) {
        EXPECT_EQ(registry.getFunction(module, name), nullptr) << name;
    }
    EXPECT_EQ(registry.getFunction(module, nullptr), nullptr);
    // 0 is what a failed load returns, so passing it on unchecked gives null instead of a
    // function.
    EXPECT_EQ(registry.getFunction(0, "Direct3DCreate9"), nullptr);
}

TEST_F(HostModules, LoadsAreCountedAndAFreedOrRemovedModuleStopsWorking) {
    // Both loads give the same handle and raise its count to 2. The first free leaves 1 and the
    // function can still be found; the second reaches 0, after which the lookup gives null and a
    // third free is refused.
    const HostModule first = registry.loadModule("d3d9.dll");
    const HostModule second = registry.loadModule("D3D9.DLL");
    EXPECT_EQ(first, second);
    EXPECT_TRUE(registry.freeModule(first));
    EXPECT_NE(registry.getFunction(first, "Direct3DCreate9"), nullptr) << "still loaded once";
    EXPECT_TRUE(registry.freeModule(first));
    EXPECT_EQ(registry.getFunction(first, "Direct3DCreate9"), nullptr);
    EXPECT_FALSE(registry.freeModule(first));

    // Removal takes effect even while a load is outstanding: the count of 1 does not keep the
    // handle alive.
    const HostModule loaded = registry.loadModule("d3d9.dll");
    ASSERT_TRUE(registry.unregisterModule("D3D9.dll"));
    EXPECT_EQ(registry.getFunction(loaded, "Direct3DCreate9"), nullptr);
    EXPECT_FALSE(registry.freeModule(loaded));
    EXPECT_EQ(registry.loadModule("d3d9.dll"), 0u);
    EXPECT_FALSE(registry.unregisterModule("d3d9.dll"));

    // Registered again without the function: a test's way of making it lack one.
    ASSERT_TRUE(registry.registerModule("d3d9.dll", {}));
    const HostModule bare = registry.loadModule("d3d9.dll");
    EXPECT_NE(bare, 0u);
    // If the handle were reused, a caller still holding the old one would silently reach the new
    // module.
    EXPECT_NE(bare, loaded) << "a new registration gets a new handle";
    EXPECT_EQ(registry.getFunction(bare, "Direct3DCreate9"), nullptr);
}

// The duplicate check ignores case too, so "Dbghelp.dll" collides with "DBGHELP.DLL". An empty
// name is refused, but an empty function list is allowed.
TEST_F(HostModules, ANameIsRegisteredOnce) {
    EXPECT_FALSE(registry.registerModule("Dbghelp.dll", {}));
    EXPECT_FALSE(registry.registerModule("", {}));
    EXPECT_TRUE(registry.registerModule("d3d8.dll", {}));
}

} // namespace
