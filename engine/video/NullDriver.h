#pragma once

#include "engine/video/BaseDriver.h"

namespace tov {
namespace video {

// The null driver, "Null Device", driver type 0: the base driver with 29 placeholder material
// renderers, one per built-in material type. It draws nothing and never fails.
class CNullDriver final : public CBaseDriver {
public:
    // The base driver on params and fileSystem (one reference held, may be null), then the
    // placeholder renderers registered under the built-in names.
    CNullDriver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem);

protected:
    ~CNullDriver() override = default;
};

} // namespace video
} // namespace tov
