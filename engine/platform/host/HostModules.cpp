/*
 * Keeps a table of named modules whose functions come from registration, and answers load, look-up
 * and free requests against it. A load matches the last part of a path and counts itself on the
 * entry; getFunction then works only while that count is above zero. One mutex guards the table:
 * each public method takes it once, and the private look-up relies on its caller holding it.
 */
#include "engine/platform/host/HostModules.h"

#include <cstring>
#include <strings.h>

namespace tov {
namespace host {

namespace {
// Returns a pointer into path, so nothing is allocated. A path that ends in a separator gives an
// empty name, which matches no module because registration refuses empty names.
const char* getFileName(const char* path) {
    const char* name = path;
    for (const char* c = path; *c; ++c) {
        if (*c == '/' || *c == '\\') {
            name = c + 1;
        }
    }
    return name;
}
} // namespace

bool CModuleRegistry::registerModule(const std::string& name, const std::vector<SModuleFunction>& functions) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (name.empty()) {
        return false;
    }
    for (const SModule& module : m_modules) {
        if (strcasecmp(module.name.c_str(), name.c_str()) == 0) {
            return false;
        }
    }
    SModule module;
    module.name = name;
    module.functions = functions;
    // Handles count upwards and a removed module's number is not handed out again, so a stale
    // handle finds nothing instead of a newer module.
    module.handle = m_nextHandle++;
    m_modules.push_back(module);
    return true;
}

bool CModuleRegistry::unregisterModule(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_modules.begin(); it != m_modules.end(); ++it) {
        if (strcasecmp(it->name.c_str(), name.c_str()) == 0) {
            m_modules.erase(it);
            return true;
        }
    }
    return false;
}

HostModule CModuleRegistry::loadModule(const char* path) {
    if (!path) {
        return 0;
    }
    const char* name = getFileName(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (SModule& module : m_modules) {
        if (strcasecmp(module.name.c_str(), name) == 0) {
            ++module.loads;
            return module.handle;
        }
    }
    return 0;
}

// The caller must hold m_mutex for as long as it uses the result, which points into m_modules.
const CModuleRegistry::SModule* CModuleRegistry::findLoaded(HostModule module) const {
    for (const SModule& entry : m_modules) {
        if (entry.handle == module) {
            return entry.loads > 0 ? &entry : nullptr;
        }
    }
    return nullptr;
}

HostFunction CModuleRegistry::getFunction(HostModule module, const char* name) const {
    if (!name) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const SModule* loaded = findLoaded(module);
    if (!loaded) {
        return nullptr;
    }
    for (const SModuleFunction& function : loaded->functions) {
        if (std::strcmp(function.name.c_str(), name) == 0) {
            return function.function;
        }
    }
    return nullptr;
}

bool CModuleRegistry::freeModule(HostModule module) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (SModule& entry : m_modules) {
        if (entry.handle == module && entry.loads > 0) {
            // At zero loads the entry stays registered, and a later load gives the same handle
            // again.
            --entry.loads;
            return true;
        }
    }
    return false;
}

CModuleRegistry& getModuleRegistry() {
    // Never destroyed: a crash handler may look a module up while the process exits.
    static CModuleRegistry* const registry = new CModuleRegistry;
    return *registry;
}

} // namespace host
} // namespace tov
