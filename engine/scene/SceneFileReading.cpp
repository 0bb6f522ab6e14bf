/*
 * Reports scene file reading failures to the log at error level, and turns a failed element skip
 * into such a report plus false.
 */
#include "engine/scene/SceneFileReading.h"

#include "engine/core/Logger.h"

namespace tov {
namespace scene {

void logSceneFileError(const char* what) {
    core::getLogger()->log(core::CString("Scene file: ") + what, core::LOG_ERROR);
}

bool skipSceneElement(io::IXmlReader* reader) {
    if (io::skipXmlElement(reader)) {
        return true;
    }
    logSceneFileError("the input ends inside an element");
    return false;
}

} // namespace scene
} // namespace tov
