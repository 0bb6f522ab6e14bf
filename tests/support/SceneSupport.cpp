/*
 * Builds, loads, plays and saves small node trees for tests. Scene text goes through an XML reader
 * into a node's loadFromXml, and comes back through a UTF-16 writer as UTF-8. STaskScene supplies
 * the scene and task manager that states play on; SStateStage adds a parent and a node whose
 * listeners share one log. That log is held by plain pointer, so it must outlive the listeners.
 */
#include "tests/support/SceneSupport.h"

#include "engine/io/ContentManager.h"
#include "engine/io/MemoryFiles.h"
#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseAction.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneEvents.h"
#include "tests/support/XmlSupport.h"

namespace tov {
namespace test {

namespace {

// Moves reader to its first "SceneNode" element; false when there is none.
bool findSceneNodeElement(io::IXmlReader* reader) {
    // The reader is left standing on the element found, which is where loadFromXml takes over.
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
    // The suffix brings its own leading space, so an event without one leaves no blank at the end
    // of its log line. A finish returns early because it may add " stopped"; the plain state and
    // started events share the last return.
    core::CName state;
    if (auto* nodeState = dynamic_cast<detail::CEventSceneNodeState*>(event)) {
        state = nodeState->getState();
    } else if (auto* started = castTo<CEventSceneAnimatorStarted>(event)) {
        state = started->getState();
    } else if (auto* finished = castTo<CEventSceneAnimatorFinished>(event)) {
        const std::string text = std::string(" ") + finished->getState().getString().c_str();
        return finished->getStopped() != 0 ? text + " stopped" : text;
    } else if (auto* action = castTo<CEventSceneActionFinished>(event)) {
        return action->isWrapped() ? " wrapped" : "";
    } else {
        return std::string();
    }
    return std::string(" ") + state.getString().c_str();
}

} // namespace

// In each KeyFrame, Value0 and Value1 follow the order of the animator's Properties: in "In",
// Value0 is the TintColor and Value1 the Position. "In" leads to "Loop", which names no next
// state. "Loop" has two key frames at t 300, so a segment of no length is covered too.
const char* const kSceneWithStates = R"(<?xml version="1.0"?>
<SceneNode Type="SceneNode">
	<Properties><string Name="Name" Value="Root" /><bool Name="BubbleAnimStateEvents" Value="true" /></Properties>
	<States>
		<Properties><string Name="DefaultState" Value="In" /></Properties>
		<State Name="In" NextState="Loop">
			<Animator Type="KeyFrame" Name="fade" Period="10">
				<Properties><color Name="TintColor" Value="00ffffff" /><vector3d Name="Position" Value="0;0;0" /></Properties>
				<KeyFrame t="0" Value0="00ffffff" Value1="0;0;0" />
				<KeyFrame t="200" i="2" Value0="ffffffff" Value1="10;20;0" />
			</Animator>
			<StartAnimator Type="SetProps"><bool Name="Visible" Value="true" /></StartAnimator>
			<EndAnimator Type="SetStates"><State Name="Glow" Children="Button; Label" /><State Name="Dim" /></EndAnimator>
		</State>
		<State Name="Loop">
			<Animator Type="KeyFrame" TimeShift="-1">
				<Properties><vector3d Name="Scale" Value="1;1;1" /><float Name="Missing" Value="1" /></Properties>
				<KeyFrame t="0" Value0="1;1;1" Value1="0" />
				<KeyFrame t="300" i="30" Value0="2;2;1" Value1="1" />
				<KeyFrame t="300" i="0" g="0" Value0="1;1;1" Value1="0" />
			</Animator>
			<EndAnimator Type="SetProps"><vector3d Name="Scale" Value="1;1;1" /></EndAnimator>
		</State>
		<State Name="Out"><Animator Type="SetStates"><State Name="Out" /></Animator></State>
	</States>
	<SceneNode Type="ControlNode">
		<Properties><string Name="Name" Value="Button" /></Properties>
		<States>
			<State Name="Glow" NextState="Dim"><Animator Type="KeyFrame" TimeShift="50">
				<Properties><int Name="AnchorX" Value="0" /></Properties>
				<KeyFrame t="0" Value0="0" /><KeyFrame t="100" Value0="3" /></Animator></State>
			<State Name="Dim"><StartAnimator Type="SetProps"><color Name="TintColor" Value="80808080" /></StartAnimator></State>
			<State Name="Out" />
		</States>
		<SceneNode Type="BaseNode"><Properties><string Name="Name" Value="Label" /></Properties>
			<States><State Name="Glow"><StartAnimator Type="SetStates"><State Name="Glow" /></StartAnimator></State></States>
		</SceneNode>
	</SceneNode>
	<SceneNode File="part.tscn" />
</SceneNode>
)";

size_t playEveryState(scene::CBaseNode* root) {
    // The copy is made before the tree enters the stage, and is dropped at once: only cloning and
    // releasing are exercised.
    content::IContentObject* copy = root->clone();
    releaseAndClear(copy);
    STaskScene stage;
    stage.enter(root);
    std::vector<core::CRefHolder<scene::CBaseNode>> nodes;
    // Each listed node is held by a reference, so it stays valid even if a state being played
    // takes it out of the tree.
    nodes.emplace_back(IReferenceCounted::addRefIfNotNull(root));
    // The list grows while it is walked, level by level, hence the index instead of an iterator.
    // Both loops check the limit: a root with 100 children gives the root and its first 63
    // children.
    for (size_t i = 0; i < nodes.size() && nodes.size() < 64; ++i) {
        for (uint32_t k = 0; k < nodes[i]->getChildCount() && nodes.size() < 64; ++k) {
            nodes.emplace_back(IReferenceCounted::addRefIfNotNull(nodes[i]->getChild(k)));
        }
    }
    size_t played = 0;
    for (const core::CRefHolder<scene::CBaseNode>& node : nodes) {
        // At most eight states of a node are played, so the result can't pass 64 * 8 = 512. An
        // index without an animator isn't counted.
        for (uint32_t i = 0; i < node->getStateCount() && i < 8; ++i) {
            if (scene::CAnimator* state = node->getStateAnimatorAt(i)) {
                node->applyState(state->getStateId(), nullptr, core::CName());
                stage.tasks->update(20);
                ++played;
            }
        }
    }
    // The steps include an empty one and one of 4000000000 ms, which fits uint32_t but is beyond
    // the signed 32-bit range. The closing 20 ms step runs the manager once more after that jump.
    for (uint32_t ms : {0u, 20u, 1000u, 60000u, 4000000000u, 20u}) {
        stage.tasks->update(ms);
    }
    for (const core::CRefHolder<scene::CBaseNode>& node : nodes) {
        node->stopStateAnimators(1);
    }
    // The stage ends with this function, so the tree leaves its scene first and goes back to the
    // caller without a parent.
    stage.scene->removeChild(root);
    return played;
}

bool appendOwnRenderEntry(scene::CBaseNode* node, scene::CRenderList& list,
                          const video::IDeviceTexture* texture) {
    if (!node->isVisible()) {
        return false;
    }
    // The depth below is read from the absolute transform, so a dirty one has to be brought up to
    // date first, or the entry would carry the depth of an earlier position.
    if (node->isTransformDirty()) {
        node->updateWorldTransform();
    }
    scene::CRenderEntry entry;
    entry.node = node;
    entry.texture = texture;
    entry.depth = node->getAbsoluteTransform()[14];
    list.push_back(entry);
    return true;
}

// A template root is counted in addition to the children: a control with two leaf children and a
// template root with one leaf gives 1 + 2 + 2 = 5. The node must not be null.
size_t countTreeNodes(const scene::CBaseNode* node) {
    size_t count = 1;
    for (uint32_t i = 0; i < node->getChildCount(); ++i) {
        count += countTreeNodes(node->getChild(i));
    }
    const scene::CControlNode* control = castTo<const scene::CControlNode>(node);
    if (control != nullptr && control->getTemplateRoot() != nullptr) {
        count += countTreeNodes(control->getTemplateRoot());
    }
    return count;
}

// A child with an empty name still gets its separator, so "a", "" and "b" give two spaces between
// a and b.
std::string childNames(const scene::CBaseNode* node) {
    std::string names;
    for (uint32_t i = 0; i < node->getChildCount(); ++i) {
        names += (i == 0 ? "" : " ") + std::string(node->getChild(i)->getName().getString().c_str());
    }
    return names;
}

STaskScene::STaskScene()
    : scene(new scene::CSceneNode(content::CCreationParams(), nullptr, nullptr)),
      tasks(new core::CTaskManager()) {
    // The manager is set before any tree enters, since entering applies default states and those
    // need it to play on.
    scene->setTaskManager(tasks.get());
}

void STaskScene::enter(scene::CBaseNode* root) {
    // The root is attached first, so that it is already part of the tree when the owning scene is
    // set. There is no scene manager, only the scene.
    scene->addChild(root);
    scene->setSceneManager(nullptr, scene.get());
}

// Both listeners write into the same vector, so the order of its lines is the order in which the
// node and its parent were offered events.
SStateStage::SStateStage(std::vector<std::string>* log)
    : factory(new scene::CNodeFactory()), nodeLog(new CEventLog(log, "n")),
      parentLog(new CEventLog(log, "p")) {}

SStateStage::~SStateStage() = default;

bool SStateStage::build(const std::string& content, bool inScene) {
    // The tree of an earlier build leaves the scene, and its running states with it.
    if (parent) {
        parent->detachFromParent();
    }
    parent.set(new scene::CBaseNode(content::CCreationParams(), nullptr, nullptr));
    node = new scene::CBaseNode(content::CCreationParams(), parent.get(), nullptr);
    // The parent took its own reference in the constructor; giving up the creator's leaves the
    // parent as the sole holder.
    node->release();
    node->setName(core::CName("n"));
    // After a failed load the new pair stays in place, but without listeners and outside the
    // scene.
    if (!loadSceneText(node, "<SceneNode Type=\"BaseNode\">" + content + "</SceneNode>", factory.get())) {
        return false;
    }
    // The listeners come after the load, so loading isn't logged, and before the scene is entered,
    // so the events of the default state are.
    node->addPreListener(nodeLog.get());
    parent->addPreListener(parentLog.get());
    if (inScene) {
        scene.enter(parent.get());
    }
    return true;
}

bool CEventLog::handleEvent(CEvent* event) {
    // The line is written before onEvent runs, so events the callback sets off are logged after
    // their cause. Type 7 with state "In" at the node reads "n 7 In".
    m_log->push_back(m_who + " " + std::to_string(event->getTypeId()) + stateOf(event));
    if (onEvent && event->getTypeId() == onEventId) {
        onEvent(event);
    }
    // Looked up after the callback, which can therefore still change whether this very event is
    // consumed.
    return consumed.count(event->getTypeId()) != 0;
}

scene::CBaseNode* newNode(scene::CBaseNode* parent, const char* name) {
    scene::CBaseNode* node = new scene::CBaseNode(content::CCreationParams(), parent, nullptr);
    if (name != nullptr) {
        node->setName(core::CName(name));
    }
    if (parent != nullptr) {
        node->release();
    }
    return node;
}

bool loadSceneText(scene::CBaseNode* node, const std::string& text, scene::CNodeFactory* factory) {
    io::CXmlReader* reader = readerOf(text);
    // Without a "SceneNode" element the node's loadFromXml isn't called, and the node stays as it
    // was.
    const bool loaded = findSceneNodeElement(reader) && node->loadFromXml(reader, factory);
    reader->release();
    return loaded;
}

std::string savedSceneText(const scene::CBaseNode* node) {
    return writtenSceneText([node](io::IXmlWriter* writer) { node->saveToXml(writer); });
}

bool loadActionText(scene::CBaseAction* action, const std::string& text) {
    io::CXmlReader* reader = readerOf(text);
    bool loaded = false;
    while (reader->read()) {
        if (reader->getNodeType() == io::XML_NODE_ELEMENT) {
            const core::CStringW element(reader->getNodeName());
            loaded = action->loadFromXml(reader, nullptr, element);
            // Only the first element is tried; its result stands whatever follows it in the text.
            break;
        }
    }
    reader->release();
    return loaded;
}

std::string writtenSceneText(const std::function<void(io::IXmlWriter* writer)>& write) {
    io::CVirtualFile* file = new io::CVirtualFile(core::CStringW(u"saved.tscn"), 256);
    io::CXmlWriter* writer = new io::CXmlWriter(file);
    write(writer);
    // Released before the bytes are fetched, so that anything written while the writer goes away
    // is among them.
    writer->release();
    const std::string bytes = fileBytes(file);
    file->release();
    std::u16string text;
    // Two bytes make one unit, low byte first: AC 20 becomes U+20AC. The casts to uint8_t keep a
    // byte such as AC from being sign-extended into the high half. A single byte left at the end
    // is ignored.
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
    // Counted before the file is read, so failed loads are included.
    ++loads;
    io::CXmlReader* reader = new io::CXmlReader(file);
    scene::CBaseNode* node = scene::loadSceneFileRoot(reader, m_factory, manager, params);
    reader->release();
    return node;
}

} // namespace test
} // namespace tov
