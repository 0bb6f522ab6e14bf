#pragma once

#include "engine/core/ReferenceCounted.h"
#include "engine/io/ContentProcessor.h"
#include "engine/platform/TaskManager.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneNode.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tov {

namespace scene {
class CBaseAction;
class CNodeFactory;
} // namespace scene

namespace test {

// A base node named name (none when null) under parent, which then holds its only reference and
// the pointer is borrowed; without a parent a new root, its reference the caller's.
scene::CBaseNode* newNode(scene::CBaseNode* parent, const char* name = nullptr);

// Moves a fresh reader over text (Latin-1, no byte-order mark) to its first "SceneNode" element
// and runs node's loadFromXml there; false when there is no such element or the load fails.
bool loadSceneText(scene::CBaseNode* node, const std::string& text, scene::CNodeFactory* factory);

// What node's saveToXml writes, decoded from the writer's UTF-16 (line breaks "\r\n" kept), as
// UTF-8.
std::string savedSceneText(const scene::CBaseNode* node);
// What write writes through an XML writer (no header), decoded the same way.
std::string writtenSceneText(const std::function<void(io::IXmlWriter* writer)>& write);

// Moves a fresh reader over text to its first element and runs action's loadFromXml there with
// that element's name and no content manager; false when there is no element or the load fails.
bool loadActionText(scene::CBaseAction* action, const std::string& text);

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

// A scene file with states of every kind: a looping key frame, property and state actions in all
// three lists, next states, a default state, children with states of their own and a "File" child
// naming "part.tscn" beside it.
extern const char* const kSceneWithStates;

// Puts root into a scene with a task manager (its default states apply), plays each state of the
// first 64 nodes of its tree, runs the task manager over short and very long steps, then stops every
// state with a jump; a copy of the tree made first is released. The number of states played.
size_t playEveryState(scene::CBaseNode* root);

// Appends node's own render entry as a node with content of its own does: nothing for an invisible
// node; a dirty absolute transform is computed first; the entry is {node, texture (may be null),
// the depth of the absolute transform}. Whether it appended one.
bool appendOwnRenderEntry(scene::CBaseNode* node, scene::CRenderList& list,
                          const video::IDeviceTexture* texture = nullptr);

// The names of node's children in order, separated by spaces.
std::string childNames(const scene::CBaseNode* node);
// The nodes of node's tree: node, its children's trees and the template roots of its controls
// with their parts.
size_t countTreeNodes(const scene::CBaseNode* node);

// A scene node with a task manager of its own, as the scene manager gives every scene one: the
// states of the nodes in it play on that manager.
struct STaskScene {
    STaskScene();
    // Attaches root under the scene and makes the scene the owning scene of the tree, so that each
    // node applies its default state.
    void enter(scene::CBaseNode* root);

    core::CRefHolder<scene::CSceneNode> scene;
    core::CRefHolder<core::CTaskManager> tasks;
};

class CEventLog;

// A node "n" under a parent "p", both logging into a shared log, whose states come from scene-file
// text, and a scene with a task manager to play them in.
struct SStateStage {
    explicit SStateStage(std::vector<std::string>* log);
    ~SStateStage();
    SStateStage(const SStateStage&) = delete;
    SStateStage& operator=(const SStateStage&) = delete;

    // A new pair (an earlier one leaves the scene) whose node reads content as the inside of its
    // "SceneNode" element, put into the scene when inScene; false when the text does not load.
    bool build(const std::string& content, bool inScene);
    // Runs the scene's task manager for ms.
    void tick(uint32_t ms) { scene.tasks->update(ms); }

    core::CRefHolder<scene::CNodeFactory> factory;
    core::CRefHolder<CEventLog> nodeLog;
    core::CRefHolder<CEventLog> parentLog;
    STaskScene scene;
    core::CRefHolder<scene::CBaseNode> parent;
    // Held by the parent.
    scene::CBaseNode* node = nullptr;
};

// A listener (pre- or post-) that writes every event its node is offered into a shared log as
// "<who> <type id>", followed for the state and animator events by " <state>" (and " stopped" for
// a stopped finish), for a wrapped action report by " wrapped". It consumes the type ids in consumed, and
// runs onEvent for type onEventId.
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
