/*
 * Keeps one adapter profile and presenter for the whole process; the setter replaces the pair and
 * the getter copies it out under one mutex, so a reader never gets half an update.
 */
#include "engine/platform/host/d3d/D3DFace.h"

#include "engine/platform/host/d3d/Direct3D9.h"

#include <mutex>

namespace tov {
namespace host {
namespace d3d {

namespace {

std::mutex& setupMutex() {
    // Leaked like the setup it guards, so locking still works during process exit.
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

struct SHostSetup {
    SAdapterProfile profile = getDefaultAdapterProfile();
    IPresenter* presenter = nullptr;
};

SHostSetup& hostSetup() {
    // Never destroyed: the entry points may be called while the process exits.
    static SHostSetup* const setup = new SHostSetup;
    return *setup;
}

} // namespace

void setHostDirect3DSetup(const SAdapterProfile& profile, IPresenter* presenter) {
    std::lock_guard<std::mutex> lock(setupMutex());
    SHostSetup& setup = hostSetup();
    setup.profile = profile;
    // Counted before the old one is released: setting the same presenter again could otherwise
    // drop its last reference.
    IReferenceCounted::addRefIfNotNull(presenter);
    releaseAndClear(setup.presenter);
    setup.presenter = presenter;
}

void getHostDirect3DSetup(SAdapterProfile& profile, IPresenter*& presenter) {
    std::lock_guard<std::mutex> lock(setupMutex());
    const SHostSetup& setup = hostSetup();
    profile = setup.profile;
    presenter = setup.presenter;
    // Taken under the lock, before another thread's set can release the stored reference.
    IReferenceCounted::addRefIfNotNull(presenter);
}

} // namespace d3d
} // namespace host
} // namespace tov
