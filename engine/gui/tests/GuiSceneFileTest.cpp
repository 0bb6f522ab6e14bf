/*
 * Loads sprite, nine-grid and text nodes from scene text and checks the values they end up with.
 * SLoadedScene does the loading through a node factory and looks up the three nodes by name; a
 * test must see complete() succeed before it uses them. One scene holds values of the expected
 * kinds and is also saved and read again, while the other holds values of the wrong kinds. The
 * first test also uses the engine's shared dictionary, which must be filled before the text node
 * is read.
 */
#include "engine/gui/NineGridSpriteNode.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/Dictionary.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/NodeFactory.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CString;
using tov::core::CVector2d;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CNineGridSpriteNode;
using tov::scene::CSpriteNode;
using tov::scene::CTextNode;
using tov::test::units;

// Gives null if the child is missing, which complete() relies on to report a node that was not
// made.
template <class T> T* child(const CBaseNode* root, const char* name) {
    return tov::castTo<T>(root->findChildByName(CName(CString(name)), 1));
}

// A scene text read under a root through a factory of the engine's classes, and its three nodes
// of the gui classes, named "sprite", "panel" and "caption" (null where missing).
struct SLoadedScene {
    // Members are initialized in the order of their declaration, not of this list. The text has to
    // be loaded before the lookups, and the factory and root have to exist before the loading, so
    // the fields below must keep their order.
    explicit SLoadedScene(const char* text)
        : factory(new tov::scene::CNodeFactory()), root(new CBaseNode(CCreationParams(), nullptr, nullptr)),
          loaded(tov::test::loadSceneText(root.get(), text, factory.get())),
          sprite(child<CSpriteNode>(root.get(), "sprite")),
          panel(child<CNineGridSpriteNode>(root.get(), "panel")),
          caption(child<CTextNode>(root.get(), "caption")) {}

    // The loading result alone is not enough, as the node pointers are used without further checks
    // once this is true.
    bool complete() const { return loaded && sprite != nullptr && panel != nullptr && caption != nullptr; }

    CRefHolder<tov::scene::CNodeFactory> factory;
    CRefHolder<CBaseNode> root;
    bool loaded;
    // These three pointers hold no reference. They point into the tree under root and are valid
    // only as long as it is.
    CSpriteNode* sprite;
    CNineGridSpriteNode* panel;
    CTextNode* caption;
};

const char* const kScene = R"(<SceneNode Type="BaseNode">
<SceneNode Type="SpriteNode"><Properties><string Name="Name" Value="sprite"/>
  <int Name="ImageStretchX" Value="3"/><vector2d Name="ImagePivotPoint" Value="4;5"/>
  <int Name="WrapType" Value="0"/><bool Name="FlipY" Value="true"/><int Name="BlendType" Value="1"/>
</Properties></SceneNode>
<SceneNode Type="NineGridSpriteNode"><Properties><string Name="Name" Value="panel"/>
  <vector2d Name="TopLeftDelta" Value="4;6"/><vector2d Name="BottomRightDelta" Value="8;2"/>
</Properties></SceneNode>
<SceneNode Type="TextNode"><Properties><string Name="Name" Value="caption"/>
  <float Name="FontScale" Value="1.5"/><int Name="TextHAlign" Value="2"/><bool Name="WordWrap" Value="true"/>
  <stringw Name="Text" Value="%Title%!"/>
</Properties></SceneNode>
</SceneNode>)";

// The same keys with values of other kinds, and one unknown to the nodes.
const char* const kBrokenScene = R"(<SceneNode Type="BaseNode">
<SceneNode Type="SpriteNode"><Properties><string Name="Name" Value="sprite"/>
  <string Name="ImageStretchX" Value="three"/><int Name="ImagePivotPoint" Value="4"/>
  <float Name="WrapType" Value="2"/><int Name="FlipY" Value="1"/><string Name="AtlasTexture" Value="x.png"/>
</Properties></SceneNode>
<SceneNode Type="NineGridSpriteNode"><Properties><string Name="Name" Value="panel"/>
  <bool Name="TopLeftDelta" Value="true"/><stringw Name="BottomRightDelta" Value="8;2"/>
  <bool Name="Reset" Value="true"/>
</Properties></SceneNode>
<SceneNode Type="TextNode"><Properties><string Name="Name" Value="caption"/>
  <string Name="FontScale" Value="2"/><vector2d Name="TextHAlign" Value="2;2"/><int Name="Text" Value="12"/>
  <int Name="Font" Value="3"/><int Name="Unknown" Value="3"/>
</Properties></SceneNode>
</SceneNode>)";

} // namespace

TEST(GuiSceneFiles, SceneFilesMakeTheNodesWithTheirValuesAndSaveThemAgain) {
    // The dictionary belongs to the engine services and outlives the test, so it is cleared here
    // and again at the end to keep Title from reaching other tests.
    tov::CDictionary* dictionary = tov::getEngineServices()->getDictionary();
    dictionary->clear();
    dictionary->setText("Title", tov::core::CStringW(u"Level"));
    const SLoadedScene scene(kScene);
    ASSERT_TRUE(scene.complete());
    const CSpriteNode* sprite = scene.sprite;
    const CNineGridSpriteNode* panel = scene.panel;
    const CTextNode* caption = scene.caption;
    EXPECT_EQ(sprite->getImageStretchX(), 3);
    // The scene gives no ImageStretchY, so this is the node's default, untouched by the 3 read for
    // X.
    EXPECT_EQ(sprite->getImageStretchY(), 2);
    EXPECT_EQ(sprite->getImagePivotPoint(), CVector2d(4, 5));
    EXPECT_EQ(sprite->getWrapType(), 0);
    EXPECT_TRUE(sprite->getFlipY());
    EXPECT_EQ(sprite->getMaterial().materialType, 25u);
    EXPECT_EQ(panel->getTopLeftDelta(), CVector2d(4, 6));
    EXPECT_EQ(panel->getBottomRightDelta(), CVector2d(8, 2));
    EXPECT_EQ(caption->getFontScale(), 1.5f);
    EXPECT_EQ(caption->getTextHAlign(), 2);
    EXPECT_TRUE(caption->getWordWrap());
    // The text keeps its placeholder, so that saving writes %Title% and not the translation; only
    // the display text has it replaced.
    EXPECT_EQ(units(caption->getText()), u"%Title%!");
    EXPECT_EQ(units(caption->getDisplayText()), u"Level!") << "translated as it is read";

    // What is saved reads back into the same tree.
    const std::string saved = tov::test::savedSceneText(scene.root.get());
    const SLoadedScene again(saved.c_str());
    ASSERT_TRUE(again.complete());
    // Comparing the two saved texts covers all the values that are written, including those
    // without a check of their own above. A value lost or changed in reading would make the second
    // text differ.
    EXPECT_EQ(tov::test::savedSceneText(again.root.get()), saved);
    EXPECT_NE(saved.find("Type=\"NineGridSpriteNode\""), std::string::npos);
    dictionary->clear();
}

TEST(GuiSceneFiles, ValuesOfAnotherKindReadAsZeroFalseOrNull) {
    const SLoadedScene scene(kBrokenScene);
    // Wrong kinds and the unknown key must not fail the loading or keep a node from being made.
    ASSERT_TRUE(scene.complete());
    const CSpriteNode* sprite = scene.sprite;
    const CNineGridSpriteNode* panel = scene.panel;
    const CTextNode* caption = scene.caption;
    // The string "three" overwrites the field with zero instead of leaving it as it was.
    EXPECT_EQ(sprite->getImageStretchX(), 0);
    EXPECT_EQ(sprite->getImagePivotPoint(), CVector2d(0, 0));
    // Numbers are not converted between kinds either: the float 2 reads as 0 here, and the int 1
    // for FlipY below reads as false.
    EXPECT_EQ(sprite->getWrapType(), 0);
    EXPECT_FALSE(sprite->getFlipY());
    EXPECT_EQ(sprite->getAtlasTexture(), nullptr);
    EXPECT_EQ(panel->getTopLeftDelta(), CVector2d(0, 0));
    // The text "8;2" would make a valid vector, but a stringw value is not parsed as one.
    EXPECT_EQ(panel->getBottomRightDelta(), CVector2d(0, 0));
    EXPECT_EQ(caption->getFontScale(), 0.0f);
    EXPECT_EQ(caption->getTextHAlign(), 0);
    // Text is the exception to the zero rule, so the int 12 arrives as "12".
    EXPECT_EQ(units(caption->getText()), u"12") << "any kind gives its text";
    EXPECT_EQ(caption->getFont(), nullptr);
    // The bounds are 100 by 100 even with no font and a font scale of zero.
    EXPECT_EQ(caption->getBounds(), CVector3d(100, 100, 0));
}
