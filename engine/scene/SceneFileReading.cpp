/*
 * Logs scene file errors together with the name of the file being read, and skips an element so
 * that a failed skip leaves one such line and returns false.
 */
#include "engine/scene/SceneFileReading.h"

#include "engine/core/Logger.h"

namespace tov {
namespace scene {

void logSceneFileError(const io::IXmlReader* reader, const char* what) {
    core::getLogger()->log(io::withXmlFileName(core::CStringW(core::CString("Scene file: ") + what), reader),
                           core::LOG_ERROR);
}

bool skipSceneElement(io::IXmlReader* reader) {
    if (io::skipXmlElement(reader)) {
        return true;
    }
    logSceneFileError(reader, "the input ends inside an element");
    return false;
}

} // namespace scene
} // namespace tov
