#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tov {
namespace host {

// A loaded module; 0 is none.
using HostModule = uint32_t;
// A function of a module, cast by the caller to its real type.
using HostFunction = void (*)();

// One exported function of a stand-in module.
struct SModuleFunction {
    std::string name;
    HostFunction function = nullptr;
};

// The libraries that exist only on Windows ("d3d9.dll", "d3d8.dll", "d3dx9_30.dll",
// "DBGHELP.DLL"): the stand-ins the program carries register under those names, and the code
// that would load them at run time loads them here. A module is found by its file name, letters
// in either case, whatever folder the caller puts before it; functions are found by their exact
// name. Registration happens by explicit calls; nothing is registered at first. Safe from any
// thread; loading and look-ups do not allocate.
class CModuleRegistry {
public:
    // Registers a module under name with its functions; false when the name is empty or taken.
    bool registerModule(const std::string& name, const std::vector<SModuleFunction>& functions);
    // Removes a module; handles loaded from it stop working. False when it is not registered.
    bool unregisterModule(const std::string& name);
    // Loads the module named by the file name at the end of path ("/" or "\" before it) and
    // counts the load; 0 when no such module is registered.
    HostModule loadModule(const char* path);
    // The function name of a loaded module; null when the handle is not loaded or the module
    // has no such function.
    HostFunction getFunction(HostModule module, const char* name) const;
    // Undoes one load; false when the handle is not loaded.
    bool freeModule(HostModule module);

private:
    struct SModule {
        std::string name;
        std::vector<SModuleFunction> functions;
        HostModule handle = 0;
        int32_t loads = 0;
    };

    const SModule* findLoaded(HostModule module) const;

    mutable std::mutex m_mutex;
    std::vector<SModule> m_modules;
    HostModule m_nextHandle = 1;
};

// The process's registry, made on first use. Adds no ownership.
CModuleRegistry& getModuleRegistry();

} // namespace host
} // namespace tov
