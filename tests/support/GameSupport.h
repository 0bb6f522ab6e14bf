#pragma once

// The world the game's start-up runs in for a test: a working folder of its own with the game's
// data, the device's test world (fake windows, clock and folders), and back-ends that record what
// the game asked of them.

#include "engine/audio/AudioParams.h"
#include "engine/video/VideoParams.h"
#include "tests/support/DeviceSupport.h"
#include "tests/support/NavigationSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkingFolder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game {
class GGameController;
} // namespace game

namespace tov {
namespace test {

class CFakeSoundDriver;
class CRecordingDriver;

// The game's data and host for one test. The working folder is a fresh temporary folder, entered
// for the world's life (tests using it run on one thread); it holds "assets" with a logos scene
// and an empty "data.tca" packed with the default password; the single-instance lock lives in the
// device world's runtime folder, which exists. The device world's registry makes a
// recording video driver (frames recorded) for Direct3D 9 (type 2) and a fake sound driver for OpenAL (type
// 1). Release the controller before the world goes.
class CGameTestWorld {
public:
    CGameTestWorld();
    ~CGameTestWorld();
    CGameTestWorld(const CGameTestWorld&) = delete;
    CGameTestWorld& operator=(const CGameTestWorld&) = delete;

    // Writes bytes to path under the working folder, making its folders.
    void writeFile(const std::string& path, const std::string& bytes);
    // Removes the file or folder at path under the working folder.
    void removeFile(const std::string& path);
    // The path of a file under the working folder.
    std::string file(const std::string& path) const { return m_work.file(path); }
    // The folder the user profile file lives in, as the game's settings make it.
    std::string userDataFolder() const;

    // No back-end for Direct3D 9 any more: the game's video driver cannot come up.
    void withoutVideoDriver();
    // No back-end for OpenAL any more: the game's audio driver cannot come up.
    void withoutAudioDriver();
    // The process-wide device on the world's host with the default parameters; its first
    // reference goes to the controller that takes it over (GGameController::init).
    CInspectableDevice* makeDevice();

    CDeviceTestWorld& devices() { return m_devices; }

    // Each video and audio driver the back-ends were asked for, in order.
    std::vector<video::SVideoParams> videoParams;
    std::vector<audio::SAudioParams> audioParams;
    // The drivers made last, borrowed from the device; null before.
    CRecordingDriver* driver = nullptr;
    CFakeSoundDriver* audio = nullptr;
    // The video drivers made so far.
    int driversMade = 0;

private:
    CTempFolder m_work;
    CScopedWorkingFolder m_entered;
    CDeviceTestWorld m_devices;
};

// The data of a logos scene: a root of class rootClass whose child "Scene" holds the sprites
// "Logo1" and "Logo2" with the states "Swap" and "Swap0".
std::string writeLogosScene(const std::string& rootClass);

} // namespace test
} // namespace tov
