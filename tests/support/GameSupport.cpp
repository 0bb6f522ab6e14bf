/*
 * Builds the surroundings a game start-up needs and keeps hold of what it asks for. The
 * constructor enters the working folder, registers back-ends with the device world and writes the
 * starting data. When a device later asks for a driver, the back-end notes the parameters and
 * publishes the new driver in a public field. Tests change files or take back-ends away before
 * they start the game.
 */
#include "tests/support/GameSupport.h"

#include "game/shell/GameSecrets.h"
#include "tests/support/GameHomes.h"
#include "tests/support/PackedArchiveWriter.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/SceneFileWriter.h"
#include "tests/support/SoundSupport.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tov {
namespace test {

// m_entered takes its path from m_work, so m_work has to be declared first; destruction in reverse
// order then leaves the folder before m_work goes.
CGameTestWorld::CGameTestWorld() : m_entered(m_work.path()) {
    // The single-instance lock of a copy started here goes into the world's runtime folder.
    std::error_code error;
    std::filesystem::create_directories(m_devices.folder().file("runtime"), error);
    // The back-ends capture this, so they may run only while the world lives.
    m_devices.drivers().registerVideoDriver(
        video::DRIVER_DIRECT3D9, [this](const video::SVideoParams& params, io::IVirtualFileSystem* files) {
            videoParams.push_back(params);
            // A second driver replaces the pointer to the first, while videoParams keeps the
            // entries of both.
            driver = new CRecordingDriver(params.windowSize, files);
            driver->driverType = video::DRIVER_DIRECT3D9;
            driver->recordFrames = true;
            ++driversMade;
            return static_cast<video::IDriver*>(driver);
        });
    m_devices.drivers().registerAudioDriver(
        audio::AUDIO_DRIVER_OPENAL,
        [this](const audio::SAudioParams& params, io::IVirtualFileSystem*, audio::CSoundLoaderRegistry*) {
            audioParams.push_back(params);
            audio = new CFakeSoundDriver();
            return static_cast<audio::IAudioDriver*>(audio);
        });
    writeFile("assets/scenes/LogosScene.tscn", writeLogosScene("SceneNode"));
    writeFile("data.tca", writePackedArchive({}, SPackedArchiveOptions(game::kDefaultArchivePassword)));
}

CGameTestWorld::~CGameTestWorld() = default;

void CGameTestWorld::writeFile(const std::string& path, const std::string& bytes) {
    const std::filesystem::path target(m_work.file(path));
    // Errors are dropped here, and a failed write is not reported either; it shows only when the
    // file is read.
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void CGameTestWorld::removeFile(const std::string& path) {
    std::error_code error;
    // Takes a folder with all its contents; a missing path is no error.
    std::filesystem::remove_all(m_work.file(path), error);
}

std::string CGameTestWorld::userDataFolder() const {
    return gameUserDataFolder(m_devices.folder().file("data"));
}

void CGameTestWorld::withoutVideoDriver() {
    // Replaces the constructor's registration under the same type, so call it before the game asks
    // for its driver.
    m_devices.drivers().registerVideoDriver(video::DRIVER_DIRECT3D9, nullptr);
}

void CGameTestWorld::withoutAudioDriver() {
    m_devices.drivers().registerAudioDriver(audio::AUDIO_DRIVER_OPENAL, nullptr);
}

CInspectableDevice* CGameTestWorld::makeDevice() {
    return new CInspectableDevice(m_devices.makeHost());
}

std::string writeLogosScene(const std::string& rootClass) {
    // Both sprites get the same two states, with the other fields left empty.
    const std::vector<SSceneState> fades = {{"Swap", "", ""}, {"Swap0", "", ""}};
    return writeSceneFile(
        {rootClass,
         "",
         {},
         {{"SceneNode",
           "Scene",
           {},
           {{"SpriteNode", "Logo1", {}, {}, fades}, {"SpriteNode", "Logo2", {}, {}, fades}}}}});
}

} // namespace test
} // namespace tov
