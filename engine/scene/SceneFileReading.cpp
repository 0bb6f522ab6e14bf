#include "engine/scene/SceneFileReading.h"

#include "engine/core/Logger.h"

namespace tov {
namespace scene {

void logSceneFileError(const char* what) {
    core::getLogger()->log(core::CString("Scene file: ") + what, core::LOG_ERROR);
}

bool skipSceneElement(io::IXmlReader* reader) {
    if (reader->isEmptyElement()) {
        return true;
    }
    uint32_t depth = 0;
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        if (type == io::XML_NODE_ELEMENT && !reader->isEmptyElement()) {
            ++depth;
        } else if (type == io::XML_NODE_ELEMENT_END) {
            if (depth == 0) {
                return true;
            }
            --depth;
        }
    }
    logSceneFileError("the input ends inside an element");
    return false;
}

} // namespace scene
} // namespace tov
