#pragma once

#include "engine/io/ContentProcessor.h"
#include "engine/scene/BaseNode.h"

#include <string>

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

} // namespace test
} // namespace tov
