/*
 * Tests how a button passes its text and image to the parts its template gives it, and how a back
 * button leaves its scene. The helpers fill a template with named nodes, then put a button under
 * the world's panel and tell it the template's name. The button stores both values itself, so they
 * can be set while it has no parts and show up once a template is applied. Reference counts show
 * who holds a part or a frame. The back button runs on a navigation stage instead, where a click
 * takes effect after the stage has run.
 */
#include "engine/gui/ButtonNode.h"

#include "engine/core/Properties.h"
#include "engine/core/PropertyDataContent.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/Dictionary.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/AtlasTexture.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/GuiSupport.h"
#include "tests/support/NavigationSupport.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using tov::CProperties;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRect;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::scene::CBaseNode;
using tov::scene::CButtonNode;
using tov::scene::CSpriteNode;
using tov::scene::CTextNode;
using tov::scene::SAtlasTexture;
using tov::test::addNode;
using tov::test::CControlWorld;
using tov::test::units;

// A frame covering the whole of a new square texture. The holder returned takes over the reference
// makeFrame gives, so a count read later has exactly one reference for the test.
CRefHolder<SAtlasTexture> newFrame(int32_t size) {
    CRefHolder<tov::test::CRecordingTexture> texture = tov::test::newTexture(size, size);
    return CRefHolder<SAtlasTexture>(tov::test::makeFrame(
        texture.get(), CRect<float>(0, 0, static_cast<float>(size), static_cast<float>(size))));
}

// The pointer returned is borrowed. Callers put the parts into the template before this call,
// because they read the button's parts afterwards without calling applyTemplate.
CButtonNode* newButton(CBaseNode* parent, const char* templateName) {
    CButtonNode* button = addNode<CButtonNode>(parent, "button");
    button->setTemplateName(CName(templateName));
    return button;
}

// The parts a template holds under the names "Text" and "Image".
enum EPartKind { PART_NONE, PART_TEXT, PART_SPRITE, PART_PLAIN };

// PART_PLAIN adds a node with the right name but only the base kind, and PART_NONE adds nothing,
// so a test can tell a part of the wrong kind from a missing one.
void addPart(CBaseNode* root, const char* name, EPartKind kind) {
    switch (kind) {
    case PART_TEXT:
        addNode<CTextNode>(root, name);
        break;
    case PART_SPRITE:
        addNode<CSpriteNode>(root, name);
        break;
    case PART_PLAIN:
        addNode<CBaseNode>(root, name);
        break;
    case PART_NONE:
        break;
    }
}

// A button under world's panel whose template "Button" has a text part and a sprite part.
CButtonNode* newButtonWithParts(CControlWorld& world) {
    // The template is filled before the button names it, so that the button finds both parts.
    CBaseNode* root = tov::test::addTemplate(world.templates(), "Button");
    addPart(root, "Text", PART_TEXT);
    addPart(root, "Image", PART_SPRITE);
    return newButton(world.panel(), "Button");
}

TEST(ButtonNodeTest, TheTemplateGivesTheTextAndImagePartsOnlyOfTheirKinds) {
    struct Case {
        const char* label;
        EPartKind text;
        EPartKind image;
        bool textKept;
        bool imageKept;
    };
    // In the swapped row both names are found, but each node is of the other's kind, so neither
    // part is kept.
    const Case cases[] = {
        {"text and sprite", PART_TEXT, PART_SPRITE, true, true},
        {"swapped kinds", PART_SPRITE, PART_TEXT, false, false},
        {"plain nodes", PART_PLAIN, PART_PLAIN, false, false},
        {"text only", PART_TEXT, PART_NONE, true, false},
        {"image only", PART_NONE, PART_SPRITE, false, true},
    };
    CRefHolder<SAtlasTexture> frame = newFrame(16);
    for (const Case& c : cases) {
        // A new world for each case keeps the template "Button" of one case from being found by
        // the next.
        CControlWorld world(false);
        CBaseNode* root = tov::test::addTemplate(world.templates(), "Button");
        addPart(root, "Text", c.text);
        addPart(root, "Image", c.image);
        CButtonNode* button = newButton(world.panel(), "Button");
        // Both values are set even where a part is missing or of the wrong kind, so the setters
        // also run without a part to show them.
        button->setText(CStringW(u"Play"));
        button->setImage(frame.get());
        EXPECT_EQ(button->getTextPart() != nullptr, c.textKept) << c.label;
        EXPECT_EQ(button->getImagePart() != nullptr, c.imageKept) << c.label;
        if (CTextNode* text = button->getTextPart()) {
            // The part has to be the node inside the button's own copy of the template, directly
            // below its root.
            EXPECT_EQ(text->getParent(), button->getTemplateRoot()) << c.label;
            EXPECT_EQ(units(text->getText()), u"Play") << c.label;
        }
        if (CSpriteNode* image = button->getImagePart()) {
            EXPECT_EQ(image->getAtlasTexture(), frame.get()) << c.label;
        }
    }
}

TEST(ButtonNodeTest, ApplyingTheTemplateAgainHoldsOnlyTheNewParts) {
    CControlWorld world(false);
    CButtonNode* button = newButtonWithParts(world);
    button->setText(CStringW(u"Quit"));
    // The template root and the button hold each part; the test holds the first ones too.
    CRefHolder<CTextNode> oldText(tov::IReferenceCounted::addRefIfNotNull(button->getTextPart()));
    CRefHolder<CSpriteNode> oldImage(tov::IReferenceCounted::addRefIfNotNull(button->getImagePart()));
    ASSERT_TRUE(oldText && oldImage);
    EXPECT_EQ(oldText->getReferenceCount(), 3);
    EXPECT_EQ(oldImage->getReferenceCount(), 3);

    // The values are not set again after this call, so the text checked at the end can only come
    // from what the button stored.
    button->applyTemplate();
    EXPECT_EQ(oldText->getReferenceCount(), 1) << "dropped by the root and by the button";
    EXPECT_EQ(oldImage->getReferenceCount(), 1);
    ASSERT_NE(button->getTextPart(), nullptr);
    ASSERT_NE(button->getImagePart(), nullptr);
    // The pointers can be compared because the test still holds the old part; had it been freed,
    // the new one might have been given the same address.
    EXPECT_NE(button->getTextPart(), oldText.get());
    // One reference is the new root's and one the button's, which is the earlier 3 less the one
    // the test took for itself.
    EXPECT_EQ(button->getTextPart()->getReferenceCount(), 2);
    EXPECT_EQ(button->getImagePart()->getReferenceCount(), 2);
    EXPECT_EQ(units(button->getTextPart()->getText()), u"Quit") << "the new part shows the text";
}

TEST(ButtonNodeTest, SetImageRefreshesOrClearsThePart) {
    CControlWorld world(false);
    // There is no text part here, so the references counted below concern the image alone.
    addPart(tov::test::addTemplate(world.templates(), "Button"), "Image", PART_SPRITE);
    CButtonNode* button = newButton(world.panel(), "Button");
    CRefHolder<SAtlasTexture> frame = newFrame(16);
    CRefHolder<SAtlasTexture> other = newFrame(8);
    button->setImage(frame.get());
    CSpriteNode* image = button->getImagePart();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(frame->getReferenceCount(), 3) << "the test's, the button's and the part's";

    // The part was changed behind the button's back; the same frame again refreshes it.
    image->setAtlasTexture(other.get());
    // The button already stores this frame, so a setter that returned early on an equal image
    // would leave the part showing the other one.
    button->setImage(frame.get());
    EXPECT_EQ(image->getAtlasTexture(), frame.get());
    // Setting the same frame twice must neither add a reference nor lose one: the part took back
    // the one it gave up for the other frame.
    EXPECT_EQ(frame->getReferenceCount(), 3);

    // Null has to reach the part as well as the button; if either kept the frame, the count below
    // would be 2 instead of 1.
    button->setImage(nullptr);
    EXPECT_EQ(button->getImage(), nullptr);
    EXPECT_EQ(image->getAtlasTexture(), nullptr);
    EXPECT_EQ(frame->getReferenceCount(), 1);
}

TEST(ButtonNodeTest, WithoutASceneManagerOnlyTheValuesAreStored) {
    CControlWorld world(false);
    tov::test::addTemplate(world.templates(), "Button");
    // Without a parent no one else owns the button, so the holder takes over the reference from
    // addNode and keeps the button alive until it is attached.
    CRefHolder<CButtonNode> button(addNode<CButtonNode>(nullptr, "button"));
    button->setTemplateName(CName("Button"));
    CRefHolder<SAtlasTexture> frame = newFrame(16);
    button->setText(CStringW(u"%Play%"));
    button->setImage(frame.get());
    // The template exists and is named, yet nothing is built from it, since the button reaches no
    // scene manager. The values set before must survive the call.
    button->applyTemplate();
    EXPECT_EQ(button->getTemplateRoot(), nullptr);
    EXPECT_EQ(button->getTextPart(), nullptr);
    EXPECT_EQ(units(button->getText()), u"%Play%") << "stored untranslated";
    EXPECT_EQ(button->getImage(), frame.get());

    // Attached, the parts come and show the values, the text translated by the text node.
    addPart(world.templates()->findTemplate(CName("Button")), "Text", PART_TEXT);
    tov::CDictionary* dictionary = tov::getEngineServices()->getDictionary();
    // The dictionary belongs to the engine services and outlives this test, so it is emptied
    // before use and again at the end, to keep entries from passing between tests.
    dictionary->clear();
    // The percent signs mark the text as a key: "%Play%" is looked up as "Play" and displayed as
    // "Start".
    dictionary->setText("Play", CStringW(u"Start"));
    world.panel()->addChild(button.get());
    // Text and image are not set again after attaching, so the new part must be given the stored
    // ones.
    button->applyTemplate();
    ASSERT_NE(button->getTextPart(), nullptr);
    EXPECT_EQ(units(button->getTextPart()->getDisplayText()), u"Start");
    dictionary->clear();
}

TEST(ButtonNodeTest, TextAndImageAreSavedOnlyWhenSetAndAnImageOfAnotherKindClearsIt) {
    CRefHolder<CButtonNode> button(addNode<CButtonNode>(nullptr, "button"));
    CRefHolder<CProperties> saved(new CProperties(nullptr));
    button->serialize(saved.get());
    EXPECT_FALSE(saved->hasProperty("Text"));
    EXPECT_FALSE(saved->hasProperty("Image"));

    CRefHolder<SAtlasTexture> frame = newFrame(16);
    button->setText(CStringW(u"Go"));
    button->setImage(frame.get());
    // A new set of properties replaces the empty one, and the holder takes over its only
    // reference.
    saved.set(new CProperties(nullptr));
    button->serialize(saved.get());
    EXPECT_EQ(units(saved->getStringW("Text")), u"Go");
    EXPECT_EQ(tov::getPropertyAtlasTexture(saved->get("Image")), frame.get());

    // Read back into a fresh button; then the properties, one of them of another kind.
    CRefHolder<CButtonNode> loaded(addNode<CButtonNode>(nullptr, "loaded"));
    loaded->deserialize(saved.get());
    EXPECT_EQ(units(loaded->getText()), u"Go");
    EXPECT_EQ(loaded->getImage(), frame.get());
    const tov::CPropertyDescriptor* image = tov::findProperty(loaded->getPropertyList(), "Image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(tov::getPropertyAtlasTexture(image->get(loaded.get())), frame.get());
    // The number is no atlas texture, so the property sets a null image and the frame loaded
    // before is dropped.
    image->set(loaded.get(), tov::makePropertyData(int32_t(3)));
    EXPECT_EQ(loaded->getImage(), nullptr);
    const tov::CPropertyDescriptor* text = tov::findProperty(loaded->getPropertyList(), "Text");
    ASSERT_NE(text, nullptr);
    // Unlike the image, the text accepts a number: 12 is stored as the string "12" and clears
    // nothing.
    text->set(loaded.get(), tov::makePropertyData(int32_t(12)));
    EXPECT_EQ(units(loaded->getText()), u"12") << "the text form of any value";
}

TEST(ButtonNodeTest, AClonesPartsComeFromItsOwnTemplate) {
    CControlWorld world(false);
    CButtonNode* button = newButtonWithParts(world);
    CRefHolder<SAtlasTexture> frame = newFrame(16);
    button->setText(CStringW(u"Back"));
    button->setImage(frame.get());

    // The values are copied at once but the parts are not: sharing them would let a change to the
    // clone's text show on the source button.
    CRefHolder<CBaseNode> copy(button->clone(nullptr, nullptr));
    CButtonNode* clone = tov::castTo<CButtonNode>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(units(clone->getText()), u"Back");
    EXPECT_EQ(clone->getImage(), frame.get());
    EXPECT_EQ(clone->getTextPart(), nullptr) << "not the source's parts";
    // The clone has no parent given, yet it can apply the template here, and its parts must then
    // be nodes other than the source's.
    clone->applyTemplate();
    ASSERT_NE(clone->getTextPart(), nullptr);
    EXPECT_NE(clone->getTextPart(), button->getTextPart());
    EXPECT_EQ(units(clone->getTextPart()->getText()), u"Back");
    EXPECT_EQ(clone->getImagePart()->getAtlasTexture(), frame.get());
}

TEST(ButtonNodeTest, ABackButtonTakesTheSceneBackAndTheSceneStillSeesThePress) {
    tov::test::SNavigationStage stage;
    tov::test::CTraceScene* a = stage.scene("A");
    tov::test::CTraceScene* b = stage.scene("B");
    // B is entered after A and becomes the current scene, so going back from it leads to A.
    stage.enterChain({a, b});
    tov::scene::CBackButtonNode* back = addNode<tov::scene::CBackButtonNode>(b, "back");
    EXPECT_TRUE(back->isKindOf(9) && back->isKindOf(10));
    // What B's own handler is offered: the press of the control named.
    std::vector<std::string> log;
    CRefHolder<tov::test::CEventLog> listener(new tov::test::CEventLog(&log, "B"));
    std::string pressed;
    // The handler below casts the event without a check and relies on this id to be called for
    // presses alone.
    listener->onEventId = tov::CEventSceneNotifyPress::getStaticTypeId();
    listener->onEvent = [&pressed](tov::CEvent* event) {
        pressed =
            static_cast<tov::CEventSceneNotifyPress*>(event)->getControl()->getName().getString().c_str();
    };
    b->addPreListener(listener.get());

    ASSERT_TRUE(back->click());
    EXPECT_EQ(stage.manager->getCurrentScene(), b) << "not before the press has gone round";
    // Drops what was traced so far, so that the trace read after the run holds only the way back.
    stage.take();
    stage.run();
    EXPECT_EQ(stage.manager->getCurrentScene(), a);
    const tov::test::Trace trace = stage.take();
    // The entries are looked for one by one, so other entries and the order among these three are
    // left open.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "B state NavBackFrom"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "A state NavBackTo"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "B 45 B>A back"), trace.end());
    // The scene being left still got the press, with the button's own name in it, although the
    // same press took the manager to A.
    EXPECT_EQ(pressed, "back");
    // The handler writes to the local strings and the log, which are destroyed before the stage
    // and its scene B, so the listener must not stay attached.
    b->removePreListener(listener.get());

    // Without a scene manager a press goes nowhere.
    CRefHolder<tov::scene::CBackButtonNode> alone(addNode<tov::scene::CBackButtonNode>(nullptr, "alone"));
    // The click is still accepted, but no press is left pending that nothing could ever complete.
    EXPECT_TRUE(alone->click());
    EXPECT_FALSE(alone->isPressPending());
}

} // namespace
