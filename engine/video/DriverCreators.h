#pragma once

#include "engine/video/VideoParams.h"

namespace tov {

namespace io {
class IVirtualFileSystem;
} // namespace io

namespace video {

class IDriver;

// The driver creators. Each takes the video parameters and the device's file system (the driver
// holds one reference) and returns a started driver with one reference for the caller, or null
// when it cannot start; the caller logs the failure.

// The null driver; never null.
IDriver* createNullDriver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem);
// The Direct3D 9 back-end, the one the game selects.
IDriver* createD3D9Driver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem);
// The OpenGL back-end; a fullscreen caller switches the display mode first.
IDriver* createGLDriver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem);
// The Direct3D 8 back-end.
IDriver* createD3D8Driver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem);

} // namespace video
} // namespace tov
