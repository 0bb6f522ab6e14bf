/*
 * Feeds damaged scene text to the scene reader and checks that it ends in an orderly way, with the
 * node tree consistent whether or not the load succeeds. The damage is truncation at each length,
 * random byte changes, and nesting far beyond normal use. Scenes are read either directly into a
 * node with loadSceneText or through SWorld, which puts a content manager over an in-memory file
 * system so that the nested Part.tscn is resolved too. treeIsSound is the check shared by all the
 * tests, and log capture shows which errors were reported.
 */
#include "engine/core/ReferenceCounted.h"
#include "engine/io/ContentManager.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneNode.h"
#include "tests/support/ContentSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using tov::content::CCreationParams;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::scene::CBaseNode;
using tov::scene::CNodeFactory;
using tov::scene::CSceneNode;

// A scene touching every element the readers interpret, states and their actions included.
const std::string kScene = R"(<?xml version="1.0"?>
<SceneNode Type="SceneNode" ClassOverride="">
	<Uses><AtlasTextureCollection Value="ui.xml" /></Uses>
	<Properties>
		<string Name="Name" Value="Root" />
		<vector3d Name="Position" Value="1;2;3" />
		<color Name="TintColor" Value="80ffffff" />
		<properties Name="Nested"><int Name="a" Value="1" /></properties>
		<int Name="PressMode" Value="3" />
	</Properties>
	<States>
		<Properties><string Name="DefaultState" Value="In" /></Properties>
		<State Name="In" NextState="Idle">
			<Animator Type="KeyFrame" Name="k" Period="30" TimeShift="-1">
				<Properties><vector3d Name="Position" Value="0;0;0" /><color Name="TintColor" Value="ffffffff" /></Properties>
				<KeyFrame t="0" Value0="0;0;0" Value1="00ffffff" />
				<KeyFrame t="100" i="3" g="0" Value0="5;5;0" Value1="ffffffff" />
			</Animator>
			<StartAnimator Type="SetProps"><bool Name="Visible" Value="true" /></StartAnimator>
			<EndAnimator Type="SetStates"><State Name="Idle" Children="A; B" /></EndAnimator>
			<Animator Type="Unknown"><Animator Type="SetProps" /></Animator>
		</State>
		<State Name="Idle" />
	</States>
	<SceneNode Type="ControlNode">
		<Properties><string Name="Name" Value="A" /></Properties>
		<SceneNode Type="BaseNode" />
		<SceneNode File="Part.tscn" />
	</SceneNode>
	<SceneNode Type="Unknown"><SceneNode Type="BaseNode" /></SceneNode>
</SceneNode>
)";

// The file that kScene pulls in below node "A". It has states and a child of its own, so cutting
// it short can stop the reader inside a nested file at many kinds of element.
const std::string kPart =
    R"(<SceneNode Type="ControlNode"><Properties><string Name="Name" Value="Part" /></Properties>
<States><State Name="S"><Animator Type="SetProps"><bool Name="Visible" Value="true" /></Animator>
<StartAnimator Type="KeyFrame"><Properties><float Name="f" Value="1" /></Properties><KeyFrame t="5" /></StartAnimator>
</State></States>
<SceneNode Type="BaseNode"><Properties><vector2d Name="PivotPoint" Value="1;1" /></Properties></SceneNode>
</SceneNode>)";

// Every child lists its parent and lives through it alone.
bool treeIsSound(CBaseNode* node) {
    // Walks the tree depth first and stops at the first bad link. A count other than 1 would mean
    // that a child is held elsewhere as well, for instance by an unfinished load. The root's own
    // count is left out, since that belongs to the caller.
    for (uint32_t i = 0; i < node->getChildCount(); ++i) {
        CBaseNode* child = node->getChild(i);
        if (child->getParent() != node || child->getReferenceCount() != 1 || !treeIsSound(child)) {
            return false;
        }
    }
    return true;
}

// Whether the XML reader itself takes the first length bytes of text as a whole scene. It accepts
// a last end tag without its ">", and where only text follows an end tag it hands that end tag out
// once more, so a cut after a direct child's end tag reads as the end of the enclosing element.
bool readsAsComplete(const std::string& text, size_t length) {
    const std::string endTag = "</SceneNode>";
    // The offset just past the last end tag, which leaves out any text behind it. Comparing length
    // + 1 with it also accepts the cut that loses nothing but the final ">".
    const size_t complete = text.rfind(endTag) + endTag.size();
    if (length + 1 >= complete) {
        return true;
    }
    const std::string prefix = text.substr(0, length);
    // The cut counts as complete if the last ">" ends a "</SceneNode>" and at least one character
    // follows it, none of them "<". So "...</SceneNode>" plus a line break passes, while a cut
    // right behind the tag or inside the next one does not. The npos and length tests come before
    // the subtraction, which would otherwise wrap around.
    const size_t lastClose = prefix.rfind('>');
    return lastClose != std::string::npos && lastClose + 1 < prefix.size() &&
           prefix.find('<', lastClose) == std::string::npos && lastClose + 1 >= endTag.size() &&
           prefix.compare(lastClose + 1 - endTag.size(), endTag.size(), endTag) == 0;
}

bool hasErrorLine(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix without scanning the line.
        if (line.rfind("ERR: ", 0) == 0) {
            return true;
        }
    }
    return false;
}

// The scene read from bytes through a content manager whose file system holds the part.
struct SWorld {
    explicit SWorld(const std::string& scene, const std::string& part)
        : fileSystem(new tov::test::CMemoryFileSystem()), processors(new tov::test::CFakeProcessorsManager()),
          factory(new CNodeFactory()) {
        fileSystem->files[u"scenes/Main.tscn"] = scene;
        fileSystem->files[u"scenes/Part.tscn"] = part;
        // Built on the world's factory and handed to the processors manager. The local reference
        // is given up right after registering, which leaves the manager to keep the processor
        // alive.
        tov::test::CTestSceneProcessor* scenes = new tov::test::CTestSceneProcessor(factory.get());
        processors->registerProcessor(scenes);
        scenes->release();
        manager.set(new tov::content::CContentManager(nullptr, fileSystem.get(), processors.get()));
    }

    CBaseNode* load() {
        // The cast gives null both when nothing was loaded and when the content is not a node, so
        // callers test a single result. They put it in a CRefHolder, which may then be empty.
        return dynamic_cast<CBaseNode*>(manager->requestContent(tov::content::CONTENT_TYPE_SCENE_NODE,
                                                                CStringW(u"scenes/Main.tscn"), false));
    }

    // Members are destroyed in reverse order, so the content manager at the end lets go before the
    // file system, processors and factory declared ahead of it. Keep it last.
    CRefHolder<tov::test::CMemoryFileSystem> fileSystem;
    CRefHolder<tov::test::CFakeProcessorsManager> processors;
    CRefHolder<CNodeFactory> factory;
    CRefHolder<tov::content::CContentManager> manager;
};

TEST(SceneFileCorruptInputTest, TruncatedScenesFailCleanly) {
    CRefHolder<CNodeFactory> factory(new CNodeFactory());
    const size_t rootStart = kScene.find("<SceneNode");
    // The search starts at the root element because the XML declaration before it has a ">" of its
    // own. From this offset on a failed load must log an error; for shorter cuts the test asks for
    // none.
    const size_t rootTagEnd = kScene.find('>', rootStart) + 1;
    for (size_t length = 0; length <= kScene.size(); ++length) {
        tov::test::CLogCapture capture;
        CRefHolder<CSceneNode> scene(new CSceneNode(CCreationParams(), nullptr, nullptr));
        const bool loaded = tov::test::loadSceneText(scene.get(), kScene.substr(0, length), factory.get());
        const std::vector<std::string> lines = capture.lines();
        EXPECT_EQ(loaded, readsAsComplete(kScene, length)) << "length " << length;
        if (!loaded && length >= rootTagEnd) {
            EXPECT_TRUE(hasErrorLine(lines)) << "length " << length;
        }
        // Checked after failed loads as well, since the scene may already have received some of
        // its children by then.
        EXPECT_TRUE(treeIsSound(scene.get())) << "length " << length;
    }
}

TEST(SceneFileCorruptInputTest, ATruncatedNestedFileIsPassedOver) {
    for (size_t length = 0; length <= kPart.size(); ++length) {
        SWorld world(kScene, kPart.substr(0, length));
        tov::test::CLogCapture capture;
        CRefHolder<CBaseNode> root(world.load());
        capture.take();
        ASSERT_NE(root.get(), nullptr) << "length " << length;
        EXPECT_TRUE(treeIsSound(root.get())) << "length " << length;
        // The root keeps one child, "A": the sibling of type "Unknown" is dropped together with
        // what it contains. This is an ASSERT because the next check reaches into that child.
        ASSERT_EQ(root->getChildCount(), 1u) << "length " << length;
        // "A" has a BaseNode child of its own, and the part adds a second when it reads as
        // complete. A cut part costs just that one node, and the main scene still loads.
        const uint32_t expected = readsAsComplete(kPart, length) ? 2u : 1u;
        EXPECT_EQ(root->getChild(0)->getChildCount(), expected) << "length " << length;
    }
}

TEST(SceneFileCorruptInputTest, FlippedBytesFailCleanly) {
    const uint32_t seed = 20240611u;
    // The standard fixes the output of mt19937 for a given seed, and plain remainders are used
    // instead of library distributions, whose results may differ between implementations. A
    // failing round can therefore be repeated from its seed and number.
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (int round = 0; round < 1500; ++round) {
        std::string scene = kScene;
        std::string part = kPart;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i) {
            // About one change in three goes to the nested file and the rest to the main scene.
            // With one to four changes in a round, both files can be damaged together.
            std::string& target = (random() % 3 == 0) ? part : scene;
            target[random() % target.size()] = static_cast<char>(random() % 256);
        }
        SWorld world(scene, part);
        tov::test::CLogCapture capture;
        CRefHolder<CBaseNode> root(world.load());
        CRefHolder<CSceneNode> direct(new CSceneNode(CCreationParams(), nullptr, nullptr));
        // Reads the same bytes a second time without the content manager. The result is not
        // checked, because changed bytes may still form a valid scene.
        tov::test::loadSceneText(direct.get(), scene, world.factory.get());
        if (root) {
            EXPECT_TRUE(treeIsSound(root.get())) << "round " << round;
            // A damaged scene that still loads may hold odd states and actions. Playing them must
            // not break the tree either, hence the same check before and after.
            tov::test::playEveryState(root.get());
            EXPECT_TRUE(treeIsSound(root.get())) << "round " << round;
        }
        capture.take();
        EXPECT_TRUE(treeIsSound(direct.get())) << "round " << round;
    }
}

// The text opening n times, then closing n times.
std::string nested(const std::string& open, const std::string& close, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += open;
    }
    for (int i = 0; i < n; ++i) {
        text += close;
    }
    return text;
}

TEST(SceneFileCorruptInputTest, NestingBeyondAnySceneFails) {
    // Compared with the complete captured log, so this line must appear once and alone, not again
    // for each level as the reader backs out.
    const std::string tooDeep = "ERR: Scene file: scene nodes are nested too deeply";
    const std::string state =
        R"(<States><State Name="S"><StartAnimator Type="SetProps"><bool Name="Visible" )"
        R"(Value="true" /></StartAnimator></State></States>)";
    struct Case {
        const char* label;
        std::string text;
        bool loads;
        std::vector<std::string> lines;
    };
    // Nodes nested 5000 deep are refused, with or without states. Unknown elements just as deep
    // inside a state or an action, and property sets 200 deep, load without a log line: the depth
    // limit applies to nodes and not to what a state contains.
    const Case cases[] = {
        {"nodes", nested("<SceneNode Type=\"BaseNode\">", "</SceneNode>", 5000), false, {tooDeep}},
        {"nodes with states",
         nested("<SceneNode Type=\"BaseNode\">" + state, "</SceneNode>", 5000),
         false,
         {tooDeep}},
        {"elements inside an action",
         "<SceneNode Type=\"BaseNode\"><States><State Name=\"S\"><Animator Type=\"KeyFrame\">" +
             nested("<x>", "</x>", 5000) + "</Animator></State></States></SceneNode>",
         true,
         {}},
        {"elements inside a state",
         "<SceneNode Type=\"BaseNode\"><States><State Name=\"S\">" + nested("<x>", "</x>", 5000) +
             "</State></States></SceneNode>",
         true,
         {}},
        {"property sets inside an action",
         "<SceneNode Type=\"BaseNode\"><States><State Name=\"S\"><Animator Type=\"SetProps\">" +
             nested("<properties Name=\"p\">", "</properties>", 200) +
             "</Animator></State></States></SceneNode>",
         true,
         {}},
    };
    CRefHolder<CNodeFactory> factory(new CNodeFactory());
    for (const Case& c : cases) {
        CRefHolder<CBaseNode> root(new CBaseNode(CCreationParams(), nullptr, nullptr));
        tov::test::CLogCapture capture;
        EXPECT_EQ(tov::test::loadSceneText(root.get(), c.text, factory.get()), c.loads) << c.label;
        EXPECT_EQ(capture.lines(), c.lines) << c.label;
        EXPECT_TRUE(treeIsSound(root.get())) << c.label;
        if (c.loads) {
            // The odd content must not cost the scene the state around it, so "S" still has to be
            // found after the load.
            EXPECT_NE(root->getStateAnimator(tov::core::CName("S")), nullptr) << c.label;
        }
    }
    // The limit leaves room for real scenes.
    CRefHolder<CBaseNode> other(new CBaseNode(CCreationParams(), nullptr, nullptr));
    // 100 levels must load and 5000 must not, so the limit may be moved between these two without
    // changing this test.
    EXPECT_TRUE(tov::test::loadSceneText(
        other.get(), nested("<SceneNode Type=\"BaseNode\">" + state, "</SceneNode>", 100), factory.get()));
}

} // namespace
