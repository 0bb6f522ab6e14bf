#pragma once

#include "engine/io/ContentProcessor.h"
#include "engine/scene/BaseNode.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tov {

namespace scene {
class CNodeFactory;
} // namespace scene

namespace test {

// Moves a fresh reader over text (Latin-1, no byte-order mark) to its first "SceneNode" element
// and runs node's loadFromXml there; false when there is no such element or the load fails.
bool loadSceneText(scene::CBaseNode* node, const std::string& text, scene::CNodeFactory* factory);

// What node's saveToXml writes, decoded from the writer's UTF-16 (line breaks "\r\n" kept), as
// UTF-8.
std::string savedSceneText(const scene::CBaseNode* node);

// A 'snod' processor as the content loaders make it: the root node by "ClassOverride", then by
// "Type", read with the file's path as the top base folder. A failed load gives nothing.
class CTestSceneProcessor : public content::IContentProcessor {
public:
    // Holds a reference to factory.
    explicit CTestSceneProcessor(scene::CNodeFactory* factory);

    uint32_t getContentType() const override { return content::CONTENT_TYPE_SCENE_NODE; }
    content::IContentObject* loadContent(content::CContentManager* manager, io::IInputFile* file,
                                         const content::CCreationParams& params) override;
    // Refused.
    bool saveContent(content::CContentManager*, content::IContentObject*, io::IOutputFile*,
                     uintptr_t) override {
        return false;
    }
    void onContentEvent(CEvent*, content::ContentCacheMap&) override {}

    int loads = 0;

protected:
    ~CTestSceneProcessor() override;

private:
    scene::CNodeFactory* m_factory;
};

// The names of node's children in order, separated by spaces.
std::string childNames(const scene::CBaseNode* node);

// A listener (pre- or post-) that writes every event its node is offered into a shared log as
// "<who> <type id>", followed for the state and animator events by " <state>" (and " stopped" for
// a stopped finish). It consumes the type ids in consumed, and runs onEvent for type onEventId.
class CEventLog : public IEventHandler {
public:
    CEventLog(std::vector<std::string>* log, const char* who) : m_log(log), m_who(who) {}

    bool handleEvent(CEvent* event) override;

    std::set<int32_t> consumed;
    int32_t onEventId = 0;
    std::function<void(CEvent*)> onEvent;

protected:
    ~CEventLog() override = default;

private:
    std::vector<std::string>* m_log;
    std::string m_who;
};

} // namespace test
} // namespace tov
