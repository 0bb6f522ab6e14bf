/*
 * Checks that scene files in XML turn into the right node trees, and that trees turn back into the
 * right XML. One group of tests parses text straight into a node the test made, with a node
 * factory or none; the other requests paths from a content manager over in-memory files, which
 * brings in nested files, caching and logged errors. Trees, states and actions are flattened into
 * strings by a few helpers, so that a whole structure is compared in one expectation. The literal
 * expected strings therefore depend on the exact format those helpers produce, and a change to a
 * helper must be carried into the tests that use it.
 */
#include "engine/core/Properties.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/io/ContentManager.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SetProps.h"
#include "engine/scene/SetStates.h"
#include "tests/support/ContentSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::scene::CBaseNode;
using tov::scene::CControlNode;
using tov::scene::CNodeFactory;
using tov::scene::CSceneNode;
using tov::test::loadSceneText;
using tov::test::savedSceneText;

// A menu scene with every base and control key, two states (one with actions of all three kinds)
// and a small subtree, one child built through its class override and one read from another file.
const char* const kMenuScene = R"(<?xml version="1.0"?>
<SceneNode Type="SceneNode">
	<Properties>
		<string Name="Name" Value="Menu" />
		<bool Name="Visible" Value="false" />
		<vector3d Name="Position" Value="10;20;0" />
		<vector3d Name="Rotation" Value="0;0;45" />
		<vector3d Name="Scale" Value="2;2;1" />
		<vector3d Name="Bounds" Value="1366;768;0" />
		<vector2d Name="PivotPoint" Value="683;384" />
		<color Name="TintColor" Value="80ffffff" />
		<int Name="NodeLayout" Value="305419776" />
		<bool Name="ChildrenClipped" Value="true" />
		<bool Name="CanBeHit" Value="false" />
		<bool Name="DebugDataVisible" Value="true" />
		<bool Name="BubbleAnimStateEvents" Value="true" />
		<string Name="DefaultFocusObjectName" Value="Play" />
		<string Name="NavLeftObjectName" Value="West" />
		<string Name="NavRightObjectName" Value="East" />
		<string Name="NavDownObjectName" Value="South" />
		<string Name="NavUpObjectName" Value="North" />
		<string Name="TemplateName" Value="MenuTemplate" />
		<bool Name="Enabled" Value="false" />
		<int Name="PressMode" Value="2" />
		<bool Name="WantFocus" Value="false" />
		<bool Name="IsFocusOnHover" Value="true" />
		<bool Name="HoverTrack" Value="false" />
	</Properties>
	<States>
		<Properties>
			<string Name="DefaultState" Value="Shown" />
		</Properties>
		<State Name="Shown" NextState="Idle">
			<Animator Type="KeyFrame" Name="fade" Period="40" TimeShift="-1">
				<Properties>
					<color Name="TintColor" Value="00ffffff" />
					<vector3d Name="Scale" Value="1;1;1" />
				</Properties>
				<KeyFrame t="0" Value0="00ffffff" Value1="0;0;1" />
				<KeyFrame t="500" i="1" Value0="ffffffff" Value1="1;1;1" />
				<KeyFrame t="250" g="1" i="-1" Value0="80ffffff" Value1="2;2;1" />
			</Animator>
			<StartAnimator Type="SetProps" Name="show">
				<bool Name="Visible" Value="true" />
			</StartAnimator>
			<EndAnimator Type="SetStates">
				<State Name="Normal" Children="Play; Quit" />
				<State Name="Focus" />
			</EndAnimator>
		</State>
		<State Name="Idle" />
	</States>
	<SceneNode Type="ControlNode">
		<Properties>
			<string Name="Name" Value="Play" />
			<vector3d Name="Position" Value="100;50;1" />
		</Properties>
		<SceneNode Type="BaseNode">
			<Properties>
				<string Name="Name" Value="Label" />
			</Properties>
		</SceneNode>
	</SceneNode>
	<SceneNode Type="BaseNode" ClassOverride="ControlNode">
		<Properties>
			<string Name="Name" Value="Quit" />
		</Properties>
	</SceneNode>
	<SceneNode File="parts/Panel.tscn" />
</SceneNode>
)";

// The part the menu scene names by "File": a default state and a state of its own.
const char* const kPanelPart = R"(<SceneNode Type="ControlNode">
	<Properties><string Name="Name" Value="Panel" /></Properties>
	<States>
		<Properties><string Name="DefaultState" Value="Hidden" /></Properties>
		<State Name="Hidden"><StartAnimator Type="SetProps"><bool Name="Visible" Value="false" /></StartAnimator></State>
	</States>
	<SceneNode Type="BaseNode"><Properties><string Name="Name" Value="Knob" /></Properties></SceneNode>
</SceneNode>)";

// What an action was read as: its class and name, and the content of its kind.
std::string describeAction(const tov::scene::CBaseAction* action) {
    // The name stays in quotes even when it is empty, so an unnamed action shows as SetStates ''
    // and cannot be confused with a missing field.
    std::string out = tov::test::utf8(tov::test::units(action->getClassName())) + " '" +
                      action->getName().getString().c_str() + "'";
    // Entries come out in the set's own index order, each with a leading space, so a set read in a
    // different order gives a different text.
    auto describeSet = [](const tov::CProperties* set) {
        std::string text;
        for (uint32_t i = 0; i < set->getCount(); ++i) {
            text +=
                std::string(" ") + set->getNameAt(i).c_str() + "=" + set->getValueAt(i).toString().c_str();
        }
        return text;
    };
    // The casts are tried in turn, and an action of another kind would give its class and name
    // alone.
    if (const auto* keyFrame = tov::castTo<const tov::scene::CKeyFrame>(action)) {
        out += " period " + std::to_string(keyFrame->getPeriod()) + " shift " +
               std::to_string(keyFrame->getTimeShift());
        // A key frame action may have no property set at all, so the pointer is checked before its
        // entries are counted.
        if (keyFrame->getProperties() != nullptr) {
            out += describeSet(keyFrame->getProperties());
        }
        // Keys are listed as stored and not sorted by t. The menu scene relies on this: its keys
        // are expected as 0, 500, 250, the order of the file.
        for (const tov::scene::CKeyFrameEntry& key : keyFrame->getEntries()) {
            out += " [t " + std::to_string(key.t) + " g " + std::to_string(key.g) + " i " +
                   std::to_string(key.i);
            for (const tov::CPropertyDataPtr& value : key.values) {
                out += std::string(" ") + value.toString().c_str();
            }
            out += "]";
        }
    } else if (const auto* setProps = tov::castTo<const tov::scene::CSetProps>(action)) {
        out += describeSet(setProps->getProperties());
    } else if (const auto* setStates = tov::castTo<const tov::scene::CSetStates>(action)) {
        // A state with no children still gets its colon, so a Normal entry with two children and
        // an empty Focus entry read as "Normal:Play;Quit Focus:".
        for (const tov::scene::CSetStates::SEntry& entry : setStates->getEntries()) {
            out += std::string(" ") + entry.state.getString().c_str() + ":" +
                   tov::test::utf8(tov::test::units(tov::core::joinNames(entry.children)));
        }
    }
    return out;
}

// Calls visit with each action of state: the timed ones ("timed"), then the start and end ones.
void forEachAction(
    const tov::scene::CAnimator* state,
    const std::function<void(const char* list, const tov::scene::CBaseAction* action)>& visit) {
    // The three accessors share one signature, so a table of member pointers lets one loop walk
    // all the lists. The order of the rows is the order in which the expected strings name the
    // actions.
    const struct {
        const char* label;
        tov::scene::CBaseAction* (tov::scene::CAnimator::*at)(uint32_t) const;
    } lists[] = {{"timed", &tov::scene::CAnimator::getAction},
                 {"start", &tov::scene::CAnimator::getStartAction},
                 {"end", &tov::scene::CAnimator::getEndAction}};
    for (const auto& list : lists) {
        // The loop has no count to go by: it ends at the first null, so it needs the accessors to
        // return null for an index just past the end.
        for (uint32_t k = 0; const tov::scene::CBaseAction* action = (state->*list.at)(k); ++k) {
            visit(list.label, action);
        }
    }
}

// The node, its property values by its own list, its states with their actions and its subtree,
// one line each.
void describe(CBaseNode* node, const std::string& indent, std::string& out) {
    // The walk is pre-order: a node's line and its states come before its children. States are
    // indented two spaces beyond the node, actions and child nodes four.
    out += indent + tov::test::utf8(tov::test::units(node->getClassName()));
    const tov::PropertyList& list = node->getPropertyList();
    // Every descriptor in the list is printed, including those still at their default, so a value
    // lost on saving shows up as a difference even though saved files leave defaults out.
    for (const tov::CPropertyDescriptor& descriptor : list) {
        out +=
            std::string(" ") + descriptor.getName().c_str() + "=" + descriptor.get(node).toString().c_str();
    }
    out += "\n";
    for (uint32_t i = 0; i < node->getStateCount(); ++i) {
        const tov::scene::CAnimator* state = node->getStateAnimatorAt(i);
        out += indent + "  state " + state->getStateName().c_str() + " next " +
               state->getNextState().getString().c_str() + "\n";
        forEachAction(state, [&](const char* list, const tov::scene::CBaseAction* action) {
            out += indent + "    " + list + " " + describeAction(action) + "\n";
        });
    }
    for (uint32_t i = 0; i < node->getChildCount(); ++i) {
        // The deeper indent is what records the parent in the text. Without it, a child and a
        // sibling of the same content would look alike.
        describe(node->getChild(i), indent + "    ", out);
    }
}

// Starts the recursive overload with no indent, so two trees can be compared as plain strings
// wherever their roots came from.
std::string describe(CBaseNode* node) {
    std::string out;
    describe(node, "", out);
    return out;
}

// The names of the node and its subtree: "name(child(...) child(...))".
std::string childNames(CBaseNode* node) {
    // An unnamed node contributes an empty name but keeps its brackets, so a root with an unnamed
    // child and a child b reads "root(() b())" and the unnamed one is still counted.
    std::string names = std::string(node->getName().getString().c_str()) + "(";
    for (uint32_t i = 0; i < node->getChildCount(); ++i) {
        // The space goes in front of each child but the first, which leaves none before the
        // closing bracket.
        names += (i ? " " : "") + childNames(node->getChild(i));
    }
    return names + ")";
}

// The caller owns the reference that comes with the new node; the tests hand it straight to a
// CRefHolder. The node has no parent and default creation parameters, so it carries no content
// manager.
CSceneNode* newScene() {
    return new CSceneNode(CCreationParams(), nullptr, nullptr);
}

// A content manager over a memory file system with the test scene processor and a fake atlas
// collection processor.
struct SContentWorld {
    // The processors are registered before the manager is created over them. The manager is set in
    // the body because the registrations have to run after the member initialisers.
    SContentWorld()
        : fileSystem(new tov::test::CMemoryFileSystem()), processors(new tov::test::CFakeProcessorsManager()),
          factory(new CNodeFactory()) {
        tov::test::CTestSceneProcessor* scenes = new tov::test::CTestSceneProcessor(factory.get());
        processors->registerProcessor(scenes);
        // Gives up the reference that came from new; from here on the registry's own reference
        // keeps the processor alive.
        scenes->release();
        atlases = new tov::test::CFakeProcessor(tov::content::CONTENT_TYPE_ATLAS_TEXTURE_COLLECTION, 1);
        processors->registerProcessor(atlases);
        // The raw pointer is kept after this release so that tests can read the load counter. It
        // stays usable for as long as the registry holds the processor.
        atlases->release();
        manager.set(new tov::content::CContentManager(nullptr, fileSystem.get(), processors.get()));
    }

    // The result belongs to the caller, who must release it or put it in a CRefHolder. A request
    // that gives nothing passes through the cast as null.
    CBaseNode* request(const char16_t* path) {
        return dynamic_cast<CBaseNode*>(
            manager->requestContent(tov::content::CONTENT_TYPE_SCENE_NODE, CStringW(path), false));
    }

    // Members are destroyed in reverse order of declaration, so the manager goes before the
    // factory, processors and file system whose raw pointers were handed out in the constructor.
    // Keep the manager after them.
    CRefHolder<tov::test::CMemoryFileSystem> fileSystem;
    CRefHolder<tov::test::CFakeProcessorsManager> processors;
    CRefHolder<CNodeFactory> factory;
    CRefHolder<tov::content::CContentManager> manager;
    // Not owned here: the registry holds the reference.
    tov::test::CFakeProcessor* atlases;
};

TEST(SceneFileTest, ASceneFileBuildsItsTree) {
    CRefHolder<CNodeFactory> factory(new CNodeFactory());
    CRefHolder<CSceneNode> scene(newScene());
    // The text is parsed directly into the scene, with a factory for the child classes but no
    // content manager. That decides the number of children expected further down.
    ASSERT_TRUE(loadSceneText(scene.get(), kMenuScene, factory.get()));

    EXPECT_EQ(scene->getName(), CName("Menu"));
    EXPECT_FALSE(scene->isVisible());
    EXPECT_TRUE(scene->getPosition() == tov::core::CVector3d(10, 20, 0));
    EXPECT_TRUE(scene->getRotation() == tov::core::CVector3d(0, 0, 45));
    EXPECT_TRUE(scene->getScale() == tov::core::CVector3d(2, 2, 1));
    EXPECT_TRUE(scene->getBounds() == tov::core::CVector3d(1366, 768, 0));
    EXPECT_TRUE(scene->getPivotPoint() == tov::core::CVector2d(683, 384));
    // The eight hex digits of the text map to the packed value in the same order, so "80ffffff"
    // becomes 0x80FFFFFF.
    EXPECT_EQ(scene->getTintColor().color, 0x80FFFFFFu);
    // The file holds the packed word in decimal: 305419776 is 0x12345600.
    EXPECT_EQ(scene->getNodeLayout(), 0x12345600u);
    EXPECT_TRUE(scene->isChildrenClipped());
    EXPECT_FALSE(scene->getCanBeHit());
    EXPECT_TRUE(scene->isDebugDataVisible()) << "read back as written";
    EXPECT_TRUE(scene->isBubbleAnimStateEvents());
    // This value comes from the Properties block inside States and not from the node's own
    // Properties, yet it is read through the node.
    EXPECT_EQ(scene->getDefaultState(), CName("Shown"));
    EXPECT_EQ(scene->getDefaultFocusObject(), CName("Play"));
    EXPECT_EQ(scene->getNavLeftObjectName(), CName("West"));
    EXPECT_EQ(scene->getNavRightObjectName(), CName("East"));
    EXPECT_EQ(scene->getNavDownObjectName(), CName("South"));
    EXPECT_EQ(scene->getNavUpObjectName(), CName("North"));
    EXPECT_EQ(scene->getTemplateName(), CName("MenuTemplate"));
    EXPECT_FALSE(scene->isEnabled());
    EXPECT_EQ(scene->getPressMode(), 2);
    EXPECT_FALSE(scene->isWantFocus());
    EXPECT_TRUE(scene->isFocusOnHover());
    EXPECT_FALSE(scene->isHoverTrack());

    ASSERT_EQ(scene->getStateCount(), 2u);
    const tov::scene::CAnimator* shown = scene->getStateAnimator(CName("Shown"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getNextState(), CName("Idle"));
    EXPECT_EQ(shown->getActionCount(), 1u);
    EXPECT_EQ(shown->getStartActionCount(), 1u);
    EXPECT_EQ(shown->getEndActionCount(), 1u);
    const auto* fade = tov::castTo<tov::scene::CKeyFrame>(shown->getAction(0));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->getName(), CName("fade"));
    // Finding an action by name must give the very object held in the timed list, not an equal
    // copy.
    EXPECT_EQ(shown->findAction(CName("fade")), fade);
    EXPECT_EQ(fade->getPeriod(), 40u);
    EXPECT_EQ(fade->getTimeShift(), -1);
    // The target is not named in the file; the action gets the node whose state it belongs to.
    EXPECT_EQ(fade->getTarget(), scene.get());
    // A key without g or i reads as -1 for both, the same as the explicit i="-1" on the third key.
    // The values of a key line up by position with the action's properties: Value0 is TintColor
    // and Value1 is Scale.
    EXPECT_EQ(describeAction(fade), "KeyFrame 'fade' period 40 shift -1 TintColor=00ffffff Scale=1;1;1 "
                                    "[t 0 g -1 i -1 00ffffff 0;0;1] [t 500 g -1 i 1 ffffffff 1;1;1] "
                                    "[t 250 g 1 i -1 80ffffff 2;2;1]");
    EXPECT_EQ(describeAction(shown->getStartAction(0)), "SetProps 'show' Visible=true");
    // The file has "Play; Quit" with a space after the separator, and the space is gone from the
    // parsed names. Focus has no Children attribute and gives an empty list.
    EXPECT_EQ(describeAction(shown->getEndAction(0)), "SetStates '' Normal:Play;Quit Focus:");
    const tov::scene::CAnimator* idle = scene->getStateAnimator(CName("Idle"));
    ASSERT_NE(idle, nullptr);
    // A state without a NextState attribute has an empty next name.
    EXPECT_TRUE(idle->getNextState().empty());
    EXPECT_EQ(idle->getActionCount() + idle->getStartActionCount() + idle->getEndActionCount(), 0u);

    // The file has three child elements, but the one with a File attribute needs a content manager
    // to load it, so it is passed over here.
    ASSERT_EQ(scene->getChildCount(), 2u);
    CBaseNode* play = scene->getChild(0);
    // Type ids are compared for equality, so a class derived from the expected one would not pass.
    EXPECT_EQ(play->getTypeId(), CControlNode::getStaticTypeId());
    EXPECT_EQ(play->getName(), CName("Play"));
    EXPECT_EQ(play->getParent(), scene.get());
    ASSERT_EQ(play->getChildCount(), 1u);
    EXPECT_EQ(play->getChild(0)->getTypeId(), CBaseNode::getStaticTypeId());
    EXPECT_EQ(play->getChild(0)->getName(), CName("Label"));
    // The element says Type="BaseNode" and ClassOverride="ControlNode".
    EXPECT_EQ(scene->getChild(1)->getTypeId(), CControlNode::getStaticTypeId()) << "the class override wins";
    EXPECT_EQ(scene->getChild(1)->getName(), CName("Quit"));
}

TEST(SceneFileTest, ATreeWrittenBackReadsAsTheSameTree) {
    SContentWorld world;
    // The scene names its part as "parts/Panel.tscn", so the part is stored relative to the
    // scene's own folder.
    world.fileSystem->files[u"scenes/Menu.tscn"] = kMenuScene;
    world.fileSystem->files[u"scenes/parts/Panel.tscn"] = kPanelPart;
    CRefHolder<CBaseNode> scene(world.request(u"scenes/Menu.tscn"));
    ASSERT_NE(scene.get(), nullptr);
    // With a content manager the nested file is loaded too, which makes three children where the
    // plain text load gives two.
    ASSERT_EQ(scene->getChildCount(), 3u);
    EXPECT_EQ(scene->getChild(2)->getName(), CName("Panel"));
    const std::string saved = savedSceneText(scene.get());

    CRefHolder<CSceneNode> reloaded(newScene());
    // This load has no content manager, so the panel can come back only if the saved text holds it
    // inline. A leftover File reference would cost the tree its third child.
    ASSERT_TRUE(loadSceneText(reloaded.get(), saved, world.factory.get())) << saved;
    // Compares the trees by content: classes, property values, states, actions and children. The
    // saved text is attached to the failure message because it is the place to look for the loss.
    EXPECT_EQ(describe(reloaded.get()), describe(scene.get())) << saved;
    // Saving the reloaded tree must give the same text again, so a load and save cycle does not
    // drift. This also covers order and layout, which the line searches below do not.
    EXPECT_EQ(savedSceneText(reloaded.get()), saved);
    EXPECT_TRUE(reloaded->isDebugDataVisible());

    // The packed layout word, the saved key of the default focus object, the actions, the nested
    // file's root inline with its default state among its properties.
    const char* lines[] = {
        "<SceneNode Type=\"SceneNode\">\r\n",
        "<int Name=\"NodeLayout\" Value=\"305419776\" />\r\n",
        "<string Name=\"DefaultFocusObjectName\" Value=\"Play\" />\r\n",
        "<string Name=\"DefaultState\" Value=\"Shown\" />\r\n",
        "<bool Name=\"DebugDataVisible\" Value=\"true\" />\r\n",
        "<State Name=\"Shown\" NextState=\"Idle\">\r\n",
        "<Animator Type=\"KeyFrame\" Name=\"fade\" Period=\"40\" TimeShift=\"-1\">\r\n",
        "<KeyFrame t=\"0\" Value0=\"00ffffff\" Value1=\"0;0;1\" />\r\n",
        "<KeyFrame t=\"500\" i=\"1\" Value0=\"ffffffff\" Value1=\"1;1;1\" />\r\n",
        "<KeyFrame t=\"250\" g=\"1\" Value0=\"80ffffff\" Value1=\"2;2;1\" />\r\n",
        "</Animator>\r\n",
        "<StartAnimator Type=\"SetProps\" Name=\"show\">\r\n",
        "<EndAnimator Type=\"SetStates\">\r\n",
        "<State Name=\"Normal\" Children=\"Play;Quit\" />\r\n",
        "<State Name=\"Focus\" Children=\"\" />\r\n",
        "<State Name=\"Idle\">\r\n",
        "<string Name=\"DefaultState\" Value=\"Hidden\" />\r\n",
        "<SceneNode Type=\"ControlNode\">\r\n",
    };
    // Each search is for one whole line with its CRLF, wherever it stands. The key at t 250 shows
    // that an index of -1 is not written: it has i="-1" in the source and no i here. An
    // attribute-free state such as Idle is written with an opening tag instead of an empty
    // element.
    for (const char* line : lines) {
        EXPECT_NE(saved.find(line), std::string::npos) << line << "\n" << saved;
    }
    // Things that must not be saved: the override, since a node is written under the class it was
    // built as; the file reference, since its content is inline; and a period of 20, which is what
    // a key frame action without a Period attribute reads as. The last entry would mean one
    // Properties block directly inside another.
    for (const char* absent :
         {"AlignmentX", "ClassOverride", "File=", "Period=\"20\"", "<Properties>\r\n\t\t\t<Properties>"}) {
        EXPECT_EQ(saved.find(absent), std::string::npos) << absent;
    }
}

TEST(SceneFileTest, ANodeWritesOnlyItsNonDefaultValues) {
    CRefHolder<CBaseNode> node(new CBaseNode(CCreationParams(), nullptr, nullptr));
    // With nothing to write, the Properties element is left out altogether and the root still gets
    // separate opening and closing tags.
    EXPECT_EQ(savedSceneText(node.get()), "<SceneNode Type=\"BaseNode\">\r\n</SceneNode>\r\n");

    CRefHolder<CControlNode> control(new CControlNode(CCreationParams(), nullptr, nullptr));
    control->setName(CName("ok"));
    control->setEnabled(false);
    // Passing the parent to the constructor attaches the child, and the parent then holds its own
    // reference, so the release below does not destroy it.
    CBaseNode* child = new CBaseNode(CCreationParams(), control.get(), nullptr);
    // So small a z counts as the default: no Position appears in the expected text, while the
    // Scale with a z of 1.5 does. An exact comparison of floats would write it.
    child->setPosition(tov::core::CVector3d(0, 0, 0.0000005f));
    child->setScale(tov::core::CVector3d(1, 1, 1.5f));
    child->release();
    // The whole text is compared, which fixes tabs per level, CRLF line ends, Name ahead of
    // Enabled, and properties ahead of child nodes.
    EXPECT_EQ(savedSceneText(control.get()), "<SceneNode Type=\"ControlNode\">\r\n"
                                             "\t<Properties>\r\n"
                                             "\t\t<string Name=\"Name\" Value=\"ok\" />\r\n"
                                             "\t\t<bool Name=\"Enabled\" Value=\"false\" />\r\n"
                                             "\t</Properties>\r\n"
                                             "\t<SceneNode Type=\"BaseNode\">\r\n"
                                             "\t\t<Properties>\r\n"
                                             "\t\t\t<vector3d Name=\"Scale\" Value=\"1;1;1.5\" />\r\n"
                                             "\t\t</Properties>\r\n"
                                             "\t</SceneNode>\r\n"
                                             "</SceneNode>\r\n");
    // A null destination is reported as failure by the return value.
    EXPECT_FALSE(node->saveToXml(nullptr));
}

TEST(SceneFileTest, ChildClassesComeFromTheOverrideThenTheType) {
    // The override is tried first. When it names no known class, the type is used, and when
    // neither gives a class the element is dropped. Type names match by exact case, so "scenenode"
    // finds nothing.
    struct Case {
        const char* label;
        const char* attributes;
        const char* expected;
    } cases[] = {
        {"override over type", R"(Type="BaseNode" ClassOverride="ControlNode")", "ControlNode(inner) after"},
        {"unknown override", R"(Type="SceneNode" ClassOverride="Nope")", "SceneNode(inner) after"},
        {"empty override", R"(Type="SceneNode" ClassOverride="")", "SceneNode(inner) after"},
        {"type in the wrong case", R"(Type="scenenode")", "after"},
        {"neither known", R"(Type="NoSuchNode" ClassOverride="Nope")", "after"},
        {"no class at all", "", "after"},
    };
    CRefHolder<CNodeFactory> factory(new CNodeFactory());
    for (const Case& c : cases) {
        // The varied element has a child of its own and a sibling after it. The pair shows that a
        // dropped element takes its subtree with it, so "inner" does not move up to the root, and
        // that reading resumes at "after".
        const std::string text =
            std::string("<SceneNode Type=\"BaseNode\"><SceneNode ") + c.attributes +
            "><SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"inner\" "
            "/></Properties></SceneNode></SceneNode><SceneNode Type=\"BaseNode\"><Properties>"
            "<string Name=\"Name\" Value=\"after\" /></Properties></SceneNode></SceneNode>";
        CRefHolder<CBaseNode> root(new CBaseNode(CCreationParams(), nullptr, nullptr));
        // An element whose class is unknown does not make the load fail.
        EXPECT_TRUE(loadSceneText(root.get(), text, factory.get())) << c.label;
        std::string shape;
        for (uint32_t i = 0; i < root->getChildCount(); ++i) {
            CBaseNode* child = root->getChild(i);
            if (!shape.empty()) {
                shape += " ";
            }
            // A child with children is shown by its class and its first child's name, a leaf by
            // its own name. That keeps the class in view for the varied element and gives plain
            // "after" for the sibling.
            if (child->getChildCount() != 0) {
                shape += tov::test::utf8(tov::test::units(child->getClassName())) + "(" +
                         child->getChild(0)->getName().getString().c_str() + ")";
            } else {
                shape += child->getName().getString().c_str();
            }
        }
        EXPECT_EQ(shape, c.expected) << c.label;
    }
}

TEST(SceneFileTest, ElementsAreReadInTheirOwnScope) {
    // The cases turn on where an element ends. An empty element must not take in what follows it:
    // an empty root leaves the second root unread, and an empty child leaves its sibling a
    // sibling. An unknown element such as Extra is transparent instead, so the node inside it
    // becomes a child of the enclosing node.
    struct Case {
        const char* label;
        const char* text;
        const char* names;
    } cases[] = {
        {"an empty child element ends itself",
         R"(<SceneNode Type="BaseNode"><SceneNode Type="BaseNode" /><SceneNode Type="BaseNode"><Properties><string Name="Name" Value="b" /></Properties></SceneNode></SceneNode>)",
         "root(() b())"},
        {"an empty root element has no content",
         R"(<SceneNode Type="BaseNode" /><SceneNode Type="BaseNode"><Properties><string Name="Name" Value="x" /></Properties></SceneNode>)",
         "root()"},
        {"properties after the children still apply",
         R"(<SceneNode Type="BaseNode"><SceneNode Type="BaseNode" /><Properties><string Name="Name" Value="late" /></Properties></SceneNode>)",
         "late(())"},
        {"unknown elements are not interpreted",
         R"(<SceneNode Type="BaseNode"><Extra><SceneNode Type="BaseNode"><Properties><string Name="Name" Value="c" /></Properties></SceneNode></Extra></SceneNode>)",
         "root(c())"},
        {"empty Properties, States and Uses",
         R"(<SceneNode Type="BaseNode"><Properties /><States /><Uses /><SceneNode Type="BaseNode" /></SceneNode>)",
         "root(())"},
    };
    CRefHolder<CNodeFactory> factory(new CNodeFactory());
    for (const Case& c : cases) {
        CRefHolder<CBaseNode> root(new CBaseNode(CCreationParams(), nullptr, nullptr));
        // The name is set before loading, so it survives when the text gives none and is replaced
        // when it does: compare "root(())" with "late(())".
        root->setName(CName("root"));
        EXPECT_TRUE(loadSceneText(root.get(), c.text, factory.get())) << c.label;
        EXPECT_EQ(childNames(root.get()), c.names) << c.label;
    }
}

TEST(SceneFileTest, StatesKeepTheFirstOfANameAndTheLastStatesElement) {
    CRefHolder<CNodeFactory> factory(new CNodeFactory());
    CRefHolder<CBaseNode> node(new CBaseNode(CCreationParams(), nullptr, nullptr));
    // Two rules meet in this text. The second States element replaces the first, so Old is gone;
    // within one States element the first state of a name stays, so the second Open is discarded
    // together with its NextState of Second.
    ASSERT_TRUE(loadSceneText(node.get(), R"(<SceneNode Type="BaseNode">
        <States><State Name="Old" /></States>
        <States>
            <State Name="Open" NextState="First"><Animator Type="SetStates"><State Name="Open" Children="a;b" /></Animator></State>
            <State Name="Open" NextState="Second" />
            <Properties><int Name="DefaultState" Value="7" /></Properties>
        </States>
    </SceneNode>)",
                              factory.get()));
    EXPECT_EQ(node->getStateCount(), 1u);
    EXPECT_EQ(node->getStateAnimator(CName("Old")), nullptr);
    ASSERT_NE(node->getStateAnimator(CName("Open")), nullptr);
    // The nested "State" of the action does not end the state.
    const tov::scene::CAnimator* open = node->getStateAnimator(CName("Open"));
    EXPECT_EQ(open->getNextState(), CName("First"));
    ASSERT_EQ(open->getActionCount(), 1u);
    EXPECT_EQ(describeAction(open->getAction(0)), "SetStates '' Open:a;b");
    // The default state is declared as an int with value 7 and still arrives as the name "7". It
    // also stands after the states in its element, so its position there does not matter.
    EXPECT_EQ(node->getDefaultState(), CName("7"));
}

TEST(SceneFileTest, StateElementsAreReadInTheirOwnScope) {
    // A State element may hold actions, and an action may itself hold elements called State or
    // KeyFrame, so the reader has to know which level it is on. The expected strings name the
    // list, class and name of the actions that survive.
    struct Case {
        const char* label;
        const char* states;
        const char* expected;
    };
    // An action of unknown or absent type is skipped to its matching end tag, nested actions
    // included, and the State inside it neither starts a new state nor ends A. An unknown element
    // such as Other is looked through, so the StartAnimator in it is kept. A KeyFrame standing
    // directly in a state is ignored.
    const Case cases[] = {
        {"an empty state ends itself",
         R"(<State Name="A" /><State Name="B"><Animator Type="SetProps"><bool Name="Visible" Value="false" />)"
         R"(</Animator></State>)",
         "A | B: timed SetProps '' Visible=false"},
        {"an empty action takes nothing after it",
         R"(<State Name="A"><Animator Type="KeyFrame" /><KeyFrame t="5" /><Properties><int Name="x" Value="1" />)"
         R"(</Properties><Animator Type="SetProps" /></State>)",
         "A: timed KeyFrame '' period 20 shift 0, timed SetProps ''"},
        {"an action of no known type is passed over whole",
         R"(<State Name="A"><Animator Type="Nope"><Animator Type="SetProps"><bool Name="Visible" Value="false" />)"
         R"(</Animator><StartAnimator Type="SetProps" /></Animator><Animator Name="untyped"><State Name="B" />)"
         R"(</Animator><EndAnimator Type="SetStates" /></State>)",
         "A: end SetStates ''"},
        {"other elements are not interpreted",
         R"(<State Name="A"><Other><StartAnimator Type="SetProps" Name="s" /></Other><KeyFrame t="1" /></State>)",
         "A: start SetProps 's'"},
        {"lists keep document order",
         R"(<State Name="A"><EndAnimator Type="SetProps" Name="e1" /><Animator Type="SetStates" Name="t1" />)"
         R"(<StartAnimator Type="SetProps" Name="s1" /><EndAnimator Type="SetStates" Name="e2" />)"
         R"(<Animator Type="SetProps" Name="t2" /></State>)",
         "A: timed SetStates 't1', timed SetProps 't2', start SetProps 's1', end SetProps 'e1', end "
         "SetStates 'e2'"},
    };
    CRefHolder<CNodeFactory> factory(new CNodeFactory());
    for (const Case& c : cases) {
        CRefHolder<CBaseNode> node(new CBaseNode(CCreationParams(), nullptr, nullptr));
        ASSERT_TRUE(loadSceneText(node.get(),
                                  std::string("<SceneNode Type=\"BaseNode\"><States>") + c.states +
                                      "</States></SceneNode>",
                                  factory.get()))
            << c.label;
        std::string shape;
        for (uint32_t i = 0; i < node->getStateCount(); ++i) {
            const tov::scene::CAnimator* state = node->getStateAnimatorAt(i);
            shape += std::string(i != 0 ? " | " : "") + state->getStateName().c_str();
            std::string actions;
            // The first action is introduced by a colon and later ones by a comma, so a state
            // without actions prints as its bare name. Document order holds within a list, but the
            // lists are printed timed, start, end, which is why e1 comes after s1 although it is
            // first in the text.
            forEachAction(state, [&](const char* list, const tov::scene::CBaseAction* action) {
                actions += std::string(actions.empty() ? ": " : ", ") + list + " " + describeAction(action);
            });
            shape += actions;
        }
        EXPECT_EQ(shape, c.expected) << c.label;
    }
}

TEST(SceneFileTest, TypedSceneRequestsGiveScenesOnly) {
    SContentWorld world;
    world.fileSystem->files[u"scenes/Menu.tscn"] =
        R"(<SceneNode Type="SceneNode"><Properties><string Name="Name" Value="Menu" /></Properties></SceneNode>)";
    world.fileSystem->files[u"scenes/Plain.tscn"] = R"(<SceneNode Type="BaseNode" />)";
    CSceneNode* menu = world.manager->createContent<CSceneNode>(CStringW(u"scenes/Menu.tscn"), false);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getName(), CName("Menu"));
    // The cache has its own object, so the copy handed out has one reference, and the release
    // below gives it up.
    EXPECT_EQ(menu->getReferenceCount(), 1) << "the caller's own copy";
    menu->release();

    // The file loads, but its root is a BaseNode, so a request for a scene node gives null.
    EXPECT_EQ(world.manager->createContent<CSceneNode>(CStringW(u"scenes/Plain.tscn"), false), nullptr);
    // The lookup result is not released here: the single reference counted below is the cache's.
    tov::content::IContentObject* cached =
        world.manager->findContent(tov::content::CONTENT_TYPE_SCENE_NODE,
                                   CCreationParams(world.manager.get(), CStringW(u"scenes/Plain.tscn")));
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->getReferenceCount(), 1) << "the refused copy was released";
    // The earlier refusal does not spoil the path. The same file can still be requested as the
    // base class.
    CBaseNode* plain = world.manager->createContent<CBaseNode>(CStringW(u"scenes/Plain.tscn"), false);
    ASSERT_NE(plain, nullptr);
    plain->release();
    // A file that does not exist gives null as well, so the caller cannot tell it from a file of
    // the wrong class by the result alone.
    EXPECT_EQ(world.manager->createContent<CSceneNode>(CStringW(u"scenes/Missing.tscn"), false), nullptr);
}

TEST(SceneFileTest, NestedFilesResolveBesideTheFileThatNamesThem) {
    SContentWorld world;
    // The parts test path resolution at two levels. "../atlas/ui.xml" is taken from scenes/menu
    // and becomes scenes/atlas/ui.xml. Button.tscn is named inside Panel.tscn and so is looked for
    // in scenes/menu/parts, not beside Main.tscn.
    world.fileSystem->files[u"scenes/menu/Main.tscn"] = R"(<SceneNode Type="SceneNode">
        <Properties><string Name="Name" Value="Main" /></Properties>
        <Uses><AtlasTextureCollection Value="../atlas/ui.xml" /><Other Value="x" /></Uses>
        <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="Before" /></Properties></SceneNode>
        <SceneNode File="parts/Panel.tscn" />
        <SceneNode File="parts/Missing.tscn"><SceneNode Type="BaseNode" /></SceneNode>
        <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="After" /></Properties></SceneNode>
    </SceneNode>)";
    world.fileSystem->files[u"scenes/menu/parts/Panel.tscn"] = R"(<SceneNode Type="ControlNode">
        <Properties><string Name="Name" Value="Panel" /></Properties>
        <SceneNode File="Button.tscn" />
    </SceneNode>)";
    world.fileSystem->files[u"scenes/menu/parts/Button.tscn"] =
        R"(<SceneNode Type="ControlNode"><Properties><string Name="Name" Value="Button" /></Properties></SceneNode>)";
    world.fileSystem->files[u"scenes/atlas/ui.xml"] = "atlas";

    CRefHolder<CBaseNode> main(world.request(u"scenes/menu/Main.tscn"));
    ASSERT_NE(main.get(), nullptr);
    // The missing include leaves no node behind, and the inline child written inside that element
    // is dropped with it. After is still read, so one absent part does not end the load.
    EXPECT_EQ(childNames(main.get()), "Main(Before() Panel(Button()) After())");
    EXPECT_EQ(main->getChild(1)->getTypeId(), CControlNode::getStaticTypeId());
    EXPECT_EQ(main->getChild(1)->getParent(), main.get());
    EXPECT_EQ(main->getChild(1)->getReferenceCount(), 1) << "the parent holds the nested root alone";
    // Files are opened in document order and depth first: Button comes right after the Panel that
    // names it and before Missing. The list also records the failed attempt on Missing, while the
    // Other entry under Uses opens nothing.
    EXPECT_EQ(world.fileSystem->opened,
              (std::vector<std::u16string>{u"scenes/menu/Main.tscn", u"scenes/atlas/ui.xml",
                                           u"scenes/menu/parts/Panel.tscn", u"scenes/menu/parts/Button.tscn",
                                           u"scenes/menu/parts/Missing.tscn"}));
    EXPECT_EQ(world.atlases->loads, 1);
    EXPECT_NE(
        world.manager->findContent(tov::content::CONTENT_TYPE_ATLAS_TEXTURE_COLLECTION,
                                   CCreationParams(world.manager.get(), CStringW(u"scenes/atlas/ui.xml"))),
        nullptr)
        << "the cache keeps the collection";

    // A second request is served from the cache as a fresh copy.
    CRefHolder<CBaseNode> again(world.request(u"scenes/menu/Main.tscn"));
    ASSERT_NE(again.get(), nullptr);
    // The copies must be separate objects, so that changing one tree leaves the other as it was.
    EXPECT_NE(again.get(), main.get());
    EXPECT_EQ(childNames(again.get()), childNames(main.get()));
    // Still the five opens of the first request: neither the nested parts nor the missing file are
    // tried again.
    EXPECT_EQ(world.fileSystem->opened.size(), 5u);
}

TEST(SceneFileTest, AFileThatIncludesItselfStops) {
    SContentWorld world;
    world.fileSystem->files[u"loop/A.tscn"] = R"(<SceneNode Type="BaseNode">
        <Properties><string Name="Name" Value="A" /></Properties>
        <SceneNode File="B.tscn" />
    </SceneNode>)";
    // B names its includer as "./A.tscn". The guard has to compare resolved paths, because the raw
    // text differs from the "loop/A.tscn" that was requested.
    world.fileSystem->files[u"loop/B.tscn"] = R"(<SceneNode Type="BaseNode">
        <Properties><string Name="Name" Value="B" /></Properties>
        <SceneNode File="./A.tscn" />
    </SceneNode>)";
    // The capture has to exist before the request, since the error is logged during the load.
    tov::test::CLogCapture capture;
    CRefHolder<CBaseNode> root(world.request(u"loop/A.tscn"));
    const std::vector<std::string> lines = capture.lines();
    ASSERT_NE(root.get(), nullptr);
    // The load as a whole succeeds: B is kept as a child of A, and just the include that would
    // repeat A is left out.
    EXPECT_EQ(childNames(root.get()), "A(B())") << "the guard stops at the first repeat";
    EXPECT_EQ(lines, std::vector<std::string>{"ERR: Scene file includes itself: loop/A.tscn"});
}

TEST(SceneFileTest, OneLoadMakesABoundedNumberOfNodes) {
    // Each file includes the next one twice, 18 levels deep: 262,143 nodes unbounded.
    constexpr int kLevels = 18;
    SContentWorld world;
    for (int level = 0; level < kLevels; ++level) {
        const std::string next = "F" + std::to_string(level + 1) + ".tscn";
        std::string text = "<SceneNode Type=\"BaseNode\">";
        // The last level includes nothing. Level n is reached 2 to the power n times, so 18 levels
        // add up to 2^18 - 1 nodes.
        if (level + 1 < kLevels) {
            text += "<SceneNode File=\"" + next + "\"/><SceneNode File=\"" + next + "\"/>";
        }
        text += "</SceneNode>";
        const std::string path = "deep/F" + std::to_string(level) + ".tscn";
        // The iterator copy widens each char by itself, which is right here because the generated
        // paths are plain ASCII.
        world.fileSystem->files[std::u16string(path.begin(), path.end())] = text;
    }
    tov::test::CLogCapture capture;
    CRefHolder<CBaseNode> root(world.request(u"deep/F0.tscn"));
    const std::vector<std::string> lines = capture.lines();
    // Unlike a missing or repeated include, passing the bound fails the whole request instead of
    // returning a partial tree.
    EXPECT_EQ(root.get(), nullptr) << "a load past the bound gives nothing";
    // The message appears once and names the file that was requested, not the nested one being
    // read when the bound was passed.
    EXPECT_EQ(lines, std::vector<std::string>{"ERR: Scene file makes more than 100000 nodes: deep/F0.tscn"});
    EXPECT_EQ(world.manager->findContent(tov::content::CONTENT_TYPE_SCENE_NODE,
                                         CCreationParams(world.manager.get(), CStringW(u"deep/F1.tscn"))),
              nullptr)
        << "no file cut at the bound is cached";

    // A file of the sample data's size loads whole, and so do the same files after the refusal.
    CRefHolder<CBaseNode> part(world.request(u"deep/F8.tscn"));
    ASSERT_NE(part.get(), nullptr);
    // F8 to F17 are 10 levels, so the full tree has 2^10 - 1 = 1023 nodes. An exact count shows
    // that no part was left out because of the failed load before it.
    EXPECT_EQ(tov::test::countTreeNodes(part.get()), (1u << (kLevels - 8)) - 1);
}

TEST(SceneFileTest, AFileThatFailsIsReadOncePerLoadHoweverOftenItIsIncluded) {
    // Each file includes the next one twice and is cut before its root's end, 18 levels deep:
    // read once per include, that is 262,143 reads and as many error lines.
    constexpr int kLevels = 18;
    SContentWorld world;
    for (int level = 0; level < kLevels; ++level) {
        const std::string next = "F" + std::to_string(level + 1) + ".tscn";
        // No closing tag is added at any level, which is what makes every one of these files fail
        // to parse.
        std::string text = "<SceneNode Type=\"BaseNode\">";
        if (level + 1 < kLevels) {
            text += "<SceneNode File=\"" + next + "\"/><SceneNode File=\"" + next + "\"/>";
        }
        const std::string path = "cut/F" + std::to_string(level) + ".tscn";
        world.fileSystem->files[std::u16string(path.begin(), path.end())] = text;
    }
    tov::test::CLogCapture capture;
    CRefHolder<CBaseNode> root(world.request(u"cut/F0.tscn"));
    EXPECT_EQ(root.get(), nullptr);
    const std::vector<std::string> lines = capture.lines();
    // There are 18 files and 18 lines. Each file below F0 is named twice by the one above it, so
    // the second include has to reuse the known failure without reading or logging again.
    EXPECT_EQ(lines.size(), static_cast<size_t>(kLevels)) << "one line for each cut file";

    // A later load reads a failed file again.
    tov::test::CLogCapture again;
    // F17 has already failed in the first load. A fresh error line proves that the memory of
    // failures lasts for one load, so a file mended in between could be picked up.
    CRefHolder<CBaseNode> last(world.request(u"cut/F17.tscn"));
    EXPECT_EQ(last.get(), nullptr);
    EXPECT_EQ(again.lines().size(), 1u);
}

TEST(SceneFileTest, WithoutAFactoryOrAContentManagerChildrenArePassedOver) {
    CRefHolder<CBaseNode> node(new CBaseNode(CCreationParams(), nullptr, nullptr));
    // The load still reports success. The nested child is skipped with its whole subtree, the File
    // and Uses entries have no manager to go to, and the Properties after them are still applied,
    // which the name "alone" shows.
    ASSERT_TRUE(loadSceneText(node.get(), R"(<SceneNode Type="BaseNode">
        <SceneNode Type="BaseNode"><SceneNode Type="BaseNode" /></SceneNode>
        <SceneNode File="Other.tscn" />
        <Uses><AtlasTextureCollection Value="ui.xml" /></Uses>
        <Properties><string Name="Name" Value="alone" /></Properties>
    </SceneNode>)",
                              nullptr));
    EXPECT_EQ(childNames(node.get()), "alone()");
}

} // namespace
