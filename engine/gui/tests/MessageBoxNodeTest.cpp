/*
 * Shows message boxes over an owner scene and follows them from the entry to the answer the owner
 * gets. The tests build an SBoxStage, whose constructor registers the template "Box" and makes
 * scene "A" current; show() then has the owner open a box made from that template. Input and
 * clicks act on the box, stage.run() carries queued work forward, and stage.take() hands over the
 * trace gathered since the last take, so the order of these calls is part of what is tested. A
 * state held by the "hold" probe keeps a transition open until finishHeldState().
 */
#include "engine/gui/MessageBoxNode.h"

#include "engine/gui/ButtonNode.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/NavigationSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tov::content::CCreationParams;
using tov::core::CArray;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CButtonNode;
using tov::scene::CMessageBoxNode;
using tov::scene::CTemplateCollectionNode;
using tov::scene::CTextNode;
using tov::test::addNode;
using tov::test::CStateProbe;
using tov::test::CTraceScene;
using tov::test::SNavigationStage;
using tov::test::Trace;
using tov::test::units;

CArray<CStringW> texts(std::vector<const char16_t*> captions) {
    CArray<CStringW> made;
    for (const char16_t* caption : captions) {
        made.push_back(CStringW(caption));
    }
    return made;
}

// A button part 50 x 30 at (x, 60), hit through a probe of its own.
void addButton(CBaseNode* parent, float x) {
    CButtonNode* button = addNode<CButtonNode>(parent, "Button", CVector3d(x, 60, 0), CVector3d(50, 30, 0));
    addNode<CStateProbe>(button, "face", CVector3d(), CVector3d(50, 30, 0));
}

// Hands event to the manager as the device hands it input, then releases it; whether it was taken.
bool input(SNavigationStage& stage, tov::CEvent* event) {
    // The answer is kept in a local so that the event can be released after the dispatch, which
    // still needs it.
    const bool consumed = stage.manager->dispatch(tov::EVENT_PHASE_HANDLER_THEN_CHILDREN, event);
    event->release();
    return consumed;
}

// A stage whose manager has the template "Box" (200 x 100, depth 7): a title and a body text,
// three direct "Button" children at 0, 60 and 120, a fourth button inside "Row" 40 lower, and a
// probe "hold" that holds the state held (none by default), so that a transition takes time.
struct SBoxStage {
    explicit SBoxStage(const char* held = "") {
        CRefHolder<CTemplateCollectionNode> collection(
            new CTemplateCollectionNode(CCreationParams(), nullptr, nullptr));
        CBaseNode* design = tov::test::addTemplate(collection.get(), "Box");
        design->setBounds(CVector3d(200, 100, 7));
        addNode<CTextNode>(design, "TitleText");
        addNode<CTextNode>(design, "BodyText");
        for (float x : {0.0f, 60.0f, 120.0f}) {
            addButton(design, x);
        }
        // Row's offset adds to the button's own: this button covers x 150 to 200 and y 100 to 130
        // in the box, clear of the direct buttons, which end at y 90.
        CBaseNode* row = addNode<CBaseNode>(design, "Row", CVector3d(0, 40, 0));
        addButton(row, 150);
        addNode<CStateProbe>(design, "hold", CVector3d(), CVector3d(1, 1, 0))->held = CName(held);
        stage.manager->setTemplateCollection(collection.get());
        owner = stage.scene("A", false);
        // With this place and size a 200 x 100 box lands at (200, 150), the origin the input tests
        // add to their points.
        owner->setPosition(CVector3d(100, 50, 3));
        owner->setBounds(CVector3d(400, 300, 0));
        stage.enterChain({owner});
    }

    // Two captions for three direct buttons: the default leaves the third button without one,
    // which several tests rely on.
    CMessageBoxNode* show(std::vector<const char16_t*> captions = {u"Yes", u"No"}) {
        return owner->showMessageBox(CName("Box"), texts(captions), CStringW(u"Title"), CStringW(u"Body"));
    }

    // Looks under the box's own template root, since the probe to finish is the one in this box.
    // Callers use the result unchecked, so the template must still have a CStateProbe named
    // "hold".
    static CStateProbe* hold(const CMessageBoxNode* box) {
        return dynamic_cast<CStateProbe*>(box->getTemplateRoot()->findChildByName(CName("hold"), 1));
    }

    SNavigationStage stage;
    CTraceScene* owner = nullptr;
};

TEST(MessageBoxNodeTest, TheBoxEntersCentredOnItsOwnerAndBecomesCurrent) {
    // Holding "NavTo" keeps the entry open, so that its transition record can be read before it
    // ends.
    SBoxStage s("NavTo");
    CMessageBoxNode* box = s.show();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(s.stage.take(), Trace{"A focus off"}) << "the owner plays no state";
    // Centred this gives (200, 150). The z is the owner's 3; the template's depth of 7 goes into
    // the bounds instead.
    EXPECT_EQ(box->getPosition(), CVector3d(100 + (400 - 200) * 0.5f, 50 + (300 - 100) * 0.5f, 3));
    EXPECT_EQ(box->getBoundsRef(), CVector3d(200, 100, 7));
    EXPECT_EQ(box->getReferenceCount(), 1) << "the manager holds it";
    ASSERT_EQ(s.stage.manager->getChildCount(), 2u);
    EXPECT_EQ(s.stage.manager->getChild(1), box) << "right after the owner";
    EXPECT_EQ(box->getPreviousScene(), s.owner);
    EXPECT_EQ(s.stage.manager->getCurrentScene(), box);
    EXPECT_NE(s.stage.manager->getSceneTaskManager(box), nullptr);
    // The cast starts from a CBaseNode pointer, so the static type gives nothing away and the
    // engine's own kind check has to find the scene.
    EXPECT_EQ(tov::castTo<tov::scene::CSceneNode>(static_cast<CBaseNode*>(box)), box);
    EXPECT_TRUE(box->isKindOf(7) && box->isKindOf(6) && box->isKindOf(5) && !box->isKindOf(9));

    // The single record of the entry, which keeps the owner drawn.
    ASSERT_EQ(s.stage.manager->getTransitions().size(), 1u);
    const tov::scene::STransition& entry = s.stage.manager->getTransitions()[0];
    EXPECT_EQ(entry.from, s.owner);
    EXPECT_TRUE(entry.fromState.empty());
    EXPECT_EQ(entry.to, box);
    EXPECT_EQ(entry.toState, CName("NavTo"));
    EXPECT_TRUE(entry.forward);
    EXPECT_TRUE(entry.keepFromVisible);
    // The owner is the "from" side of the open record, and that is enough to refuse a second box.
    EXPECT_EQ(s.show(), nullptr) << "the owner is in a transition";

    // Finishing the held state completes the entry at once, without a run() in between: focus is
    // set and the record is gone.
    ASSERT_TRUE(SBoxStage::hold(box)->finishHeldState());
    EXPECT_TRUE(box->isFocused());
    EXPECT_TRUE(s.owner->isVisible());
    EXPECT_TRUE(s.stage.manager->getTransitions().empty());
}

TEST(MessageBoxNodeTest, TheTemplatesDirectButtonsShowTheCaptionsAndTextsSetLaterShowAtOnce) {
    SBoxStage s;
    CMessageBoxNode* box = s.show();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getButtonCount(), 3u) << "the button inside Row is not one of the box's";
    // Captions go to the buttons in child order; the third gets an empty text because show()
    // passes two.
    const char16_t* shown[] = {u"Yes", u"No", u""};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(box->getButton(i)->getParent(), box->getTemplateRoot()) << i;
        EXPECT_EQ(units(box->getButton(i)->getText()), shown[i]) << i;
    }
    ASSERT_NE(box->getTitlePart(), nullptr);
    ASSERT_NE(box->getBodyPart(), nullptr);
    EXPECT_EQ(units(box->getTitlePart()->getText()), u"Title") << "given before the template applied";
    EXPECT_EQ(units(box->getBodyPart()->getText()), u"Body");

    // The template has been applied by now, so the setters have to pass the texts on to the parts
    // themselves; nothing runs before the checks.
    box->setTitleText(CStringW(u"Quit?"));
    box->setBodyText(CStringW(u"Progress is lost."));
    box->setButtonTexts(texts({u"1", u"2", u"3", u"4"}));
    EXPECT_EQ(units(box->getTitlePart()->getText()), u"Quit?");
    EXPECT_EQ(units(box->getBodyPart()->getText()), u"Progress is lost.");
    EXPECT_EQ(units(box->getButton(2)->getText()), u"3");
    EXPECT_EQ(box->getButtonTexts().size(), 4u) << "the caption past the last button is kept";

    // A copy keeps neither the texts nor the parts.
    CRefHolder<CBaseNode> copy(box->clone(nullptr, nullptr));
    CMessageBoxNode* clone = tov::castTo<CMessageBoxNode>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->getTitleText().empty());
    EXPECT_EQ(clone->getButtonTexts().size(), 0u);
    EXPECT_EQ(units(clone->getClassName()), u"MessageBoxNode");
}

TEST(MessageBoxNodeTest, PartsOfAnotherKindAreLeftOut) {
    SBoxStage s;
    // The design is changed before show(), because the box takes its parts from the template when
    // it is made. The names stay the expected ones while the node kinds are wrong, so a lookup by
    // name alone would pick up all three.
    CBaseNode* design = s.stage.manager->getTemplateCollection()->findTemplate(CName("Box"));
    design->removeAllChildren();
    addNode<tov::scene::CSpriteNode>(design, "TitleText");
    addNode<CBaseNode>(design, "BodyText");
    addNode<CTextNode>(design, "Button");
    CMessageBoxNode* box = s.show();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTitlePart(), nullptr);
    EXPECT_EQ(box->getBodyPart(), nullptr);
    EXPECT_EQ(box->getButtonCount(), 0u);
    EXPECT_EQ(units(box->getTitleText()), u"Title") << "stored all the same";
}

// The close goes in steps: the click is queued, a run sets the result and starts the exit, the
// exit ends when its held state does, and a further run tells the owner and lets the box go.
TEST(MessageBoxNodeTest, APressedButtonClosesTheBoxAndTheOwnerLearnsItsIndexAfterTheExit) {
    SBoxStage s("NavBackFrom");
    // The holder takes over the reference added here. It keeps the box readable after the manager
    // has released it, and it is the one reference counted at the end.
    CRefHolder<CMessageBoxNode> box(tov::IReferenceCounted::addRefIfNotNull(s.show({u"Yes", u"No"})));
    ASSERT_TRUE(box);
    s.stage.run();
    // Drops the trace of the entry, so that the later checks see the exit alone.
    s.stage.take();

    ASSERT_TRUE(box->getButton(2)->click());
    // 0 is also the index of the first button, so the test presses the third, whose result cannot
    // be mistaken for the initial value.
    EXPECT_EQ(box->getResult(), 0) << "not before the press has gone round";
    s.stage.run();
    EXPECT_EQ(box->getResult(), 2) << "the third button, with no caption of its own";
    EXPECT_EQ(s.stage.take(), Trace{"A focus off"}) << "the owner plays no state and is told nothing yet";
    EXPECT_EQ(s.stage.manager->getCurrentScene(), s.owner);
    EXPECT_TRUE(s.stage.manager->isInTransition(box.get()));
    // No further press reaches the box now.
    EXPECT_FALSE(input(s.stage, new tov::CEventMouseLeftButtonDown(210, 220)));

    ASSERT_TRUE(SBoxStage::hold(box.get())->finishHeldState());
    EXPECT_EQ(s.stage.take(), Trace{}) << "told at the next run";
    s.stage.run();
    // The last number is the index of the pressed button; pressing the second one gives "A 48 1"
    // in the next test.
    EXPECT_EQ(s.stage.take(), Trace{"A 48 2"});
    EXPECT_EQ(box->getParent(), nullptr) << "released in the same run";
    EXPECT_EQ(box->getReferenceCount(), 1);
}

TEST(MessageBoxNodeTest, OnlyTheDirectButtonsGetInputAndClose) {
    SBoxStage s;
    // Held by the test too: the box goes in the run that tells its owner.
    CRefHolder<CMessageBoxNode> held(tov::IReferenceCounted::addRefIfNotNull(s.show()));
    CMessageBoxNode* box = held.get();
    ASSERT_NE(box, nullptr);
    s.stage.settle();
    CBaseNode* row = box->getTemplateRoot()->findChildByName(CName("Row"), 1);
    CButtonNode* deeper = tov::castTo<CButtonNode>(row->findChildByName(CName("Button"), 1));
    ASSERT_NE(deeper, nullptr);
    // The presses below are given in window pixels, so the parts' absolute transforms must be up
    // to date first.
    box->callUpdateAbsoluteTransform();

    // In window pixels the box lies at (200, 150). Over the deeper button only the box itself is
    // hit (its template parts are all its own).
    input(s.stage, new tov::CEventMouseLeftButtonDown(200 + 160, 150 + 110));
    EXPECT_FALSE(deeper->isPressedDown()) << "offered no input";
    // Ends the press before the next step, so that no button state carries over.
    input(s.stage, new tov::CEventMouseLeftButtonUp(0, 0));
    // Its press, made by code, goes past the box to the owner's side.
    ASSERT_TRUE(deeper->click());
    // The run gives the click's event time to go round; the box staying current shows that it was
    // not taken for an answer.
    s.stage.run();
    EXPECT_EQ(s.stage.manager->getCurrentScene(), box);
    EXPECT_FALSE(s.stage.manager->isInTransition(box));

    // (70, 70) in the box is inside the second button, which covers x 60 to 110 and y 60 to 90.
    EXPECT_TRUE(input(s.stage, new tov::CEventMouseLeftButtonDown(200 + 70, 150 + 70)));
    EXPECT_TRUE(box->getButton(1)->isPressedDown());
    input(s.stage, new tov::CEventMouseLeftButtonUp(200 + 70, 150 + 70));
    // No state is held on this stage, so a single run sets the result, plays the exit, tells the
    // owner and removes the box.
    s.stage.run();
    EXPECT_EQ(box->getResult(), 1);
    EXPECT_EQ(s.stage.take().back(), "A 48 1") << "the exit played at once, told in the same run";
    EXPECT_EQ(box->getParent(), nullptr);
}

// Each refusal must return null. Where the case adds no scene of its own, the manager's child
// count must also stay as it was, so no half-made box is left behind.
TEST(MessageBoxNodeTest, ShowMessageBoxRefuses) {
    enum ECase { NULL_OWNER, OWNER_IN_TRANSITION, MISSING_TEMPLATE, NO_COLLECTION, NO_SCENE_MANAGER };
    const struct {
        const char* label;
        ECase which;
    } cases[] = {
        {"a null owner", NULL_OWNER},
        {"an owner in a transition", OWNER_IN_TRANSITION},
        {"a missing template", MISSING_TEMPLATE},
        {"no collection", NO_COLLECTION},
        {"an owner without a scene manager", NO_SCENE_MANAGER},
    };
    for (const auto& c : cases) {
        SBoxStage s;
        CName name("Box");
        CMessageBoxNode* box = nullptr;
        // Counted before the case acts, on a stage made afresh for each case.
        const uint32_t children = s.stage.manager->getChildCount();
        switch (c.which) {
        case NULL_OWNER:
            box = s.stage.manager->showMessageBox(nullptr, name, texts({}), CStringW(), CStringW());
            break;
        case OWNER_IN_TRANSITION: {
            CTraceScene* next = s.stage.scene("B");
            // The refused owner is the incoming scene here, while the first test covers the
            // outgoing one. The navigation brings in a scene itself, which is why this case is
            // left out of the count check.
            ASSERT_TRUE(s.stage.manager->navigateTo(s.owner, next));
            box = next->showMessageBox(name, texts({}), CStringW(), CStringW());
            break;
        }
        case MISSING_TEMPLATE:
            box = s.owner->showMessageBox(CName("Missing"), texts({}), CStringW(), CStringW());
            break;
        case NO_COLLECTION:
            s.stage.manager->setTemplateCollection(nullptr);
            box = s.show();
            break;
        case NO_SCENE_MANAGER: {
            // Made without a parent, so there is no manager above it to show a box.
            CRefHolder<tov::scene::CSceneNode> alone(
                new tov::scene::CSceneNode(CCreationParams(), nullptr, nullptr));
            box = alone->showMessageBox(name, texts({}), CStringW(), CStringW());
            break;
        }
        }
        EXPECT_EQ(box, nullptr) << c.label;
        if (c.which != OWNER_IN_TRANSITION) {
            EXPECT_EQ(s.stage.manager->getChildCount(), children) << c.label;
        }
    }
}

} // namespace
