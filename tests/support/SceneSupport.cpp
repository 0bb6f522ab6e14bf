#include "tests/support/SceneSupport.h"

#include "engine/io/ContentManager.h"
#include "engine/io/MemoryFiles.h"
#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneEvents.h"
#include "tests/support/XmlSupport.h"

namespace tov {
namespace test {

namespace {

// Moves reader to its first "SceneNode" element; false when there is none.
bool findSceneNodeElement(io::IXmlReader* reader) {
    while (reader->read()) {
        if (reader->getNodeType() == io::XML_NODE_ELEMENT &&
            reader->getNodeName() == scene::getSceneNodeElementName()) {
            return true;
        }
    }
    return false;
}

// The state an event of the state or animator families carries, with " stopped" for a stopped
// finish; empty for other events.
std::string stateOf(CEvent* event) {
    core::CName state;
    if (auto* nodeState = dynamic_cast<detail::CEventSceneNodeState*>(event)) {
        state = nodeState->getState();
    } else if (auto* started = castTo<CEventSceneAnimatorStarted>(event)) {
        state = started->getState();
    } else if (auto* finished = castTo<CEventSceneAnimatorFinished>(event)) {
        const std::string text = std::string(" ") + finished->getState().getString().c_str();
        return finished->getStopped() != 0 ? text + " stopped" : text;
    } else {
        return std::string();
    }
    return std::string(" ") + state.getString().c_str();
}

} // namespace

std::string childNames(const scene::CBaseNode* node) {
    std::string names;
    for (uint32_t i = 0; i < node->getChildCount(); ++i) {
        names += (i == 0 ? "" : " ") + std::string(node->getChild(i)->getName().getString().c_str());
    }
    return names;
}

bool CEventLog::handleEvent(CEvent* event) {
    m_log->push_back(m_who + " " + std::to_string(event->getTypeId()) + stateOf(event));
    if (onEvent && event->getTypeId() == onEventId) {
        onEvent(event);
    }
    return consumed.count(event->getTypeId()) != 0;
}

bool loadSceneText(scene::CBaseNode* node, const std::string& text, scene::CNodeFactory* factory) {
    io::CXmlReader* reader = readerOf(text);
    const bool loaded = findSceneNodeElement(reader) && node->loadFromXml(reader, factory);
    reader->release();
    return loaded;
}

std::string savedSceneText(const scene::CBaseNode* node) {
    io::CVirtualFile* file = new io::CVirtualFile(core::CStringW(u"saved.tscn"), 256);
    io::CXmlWriter* writer = new io::CXmlWriter(file);
    node->saveToXml(writer);
    writer->release();
    const std::string bytes = fileBytes(file);
    file->release();
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                             (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    }
    return utf8(text);
}

CTestSceneProcessor::CTestSceneProcessor(scene::CNodeFactory* factory)
    : m_factory(IReferenceCounted::addRefIfNotNull(factory)) {}

CTestSceneProcessor::~CTestSceneProcessor() {
    releaseAndClear(m_factory);
}

content::IContentObject* CTestSceneProcessor::loadContent(content::CContentManager* manager,
                                                          io::IInputFile* file,
                                                          const content::CCreationParams& params) {
    ++loads;
    io::CXmlReader* reader = new io::CXmlReader(file);
    scene::CBaseNode* node = nullptr;
    if (findSceneNodeElement(reader)) {
        const core::CStringW classOverride(reader->getAttributeValue(u"ClassOverride"));
        if (!classOverride.empty()) {
            node = m_factory->createNode(classOverride, params);
        }
        if (node == nullptr) {
            node = m_factory->createNode(core::CStringW(reader->getAttributeValue(u"Type")), params);
        }
    }
    if (node != nullptr) {
        manager->pushBaseFolder(file->getPath());
        const bool loaded = node->loadFromXml(reader, m_factory);
        manager->popBaseFolder();
        if (!loaded) {
            releaseAndClear(node);
        }
    }
    reader->release();
    return node;
}

} // namespace test
} // namespace tov
