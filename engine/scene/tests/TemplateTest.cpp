/*
 * Checks how controls build, place, copy and drop the parts that a named template gives them. The
 * helpers build small templates in a collection. A test hands that collection to a world's scene
 * manager, and controls in the scene then look up their template name there and get a template
 * root holding copies of its parts. The tests then examine that root through its parent, its
 * manager, the names of its parts and the reference counts. Order matters throughout: a template's
 * parts and states are set up before a control applies it, because the control works on copies
 * from then on.
 */
#include "engine/core/ReferenceCounted.h"
#include "engine/io/ContentObject.h"
#include "engine/scene/Animator.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CControlNode;
using tov::scene::CTemplateCollectionNode;
using tov::test::CControlWorld;
using tov::test::childNames;
using tov::test::CStateProbe;

// Returns a borrowed pointer: the release gives up the creator's reference, so from there the
// control lives by its parent's. parent must therefore not be null. When parent already stands in
// a scene whose manager has a collection, setTemplateName builds the template root at once, so a
// caller can read getTemplateRoot straight after this call.
CControlNode* newControl(CBaseNode* parent, const char* name, const char* templateName) {
    CControlNode* control = new CControlNode(CCreationParams(), parent, nullptr);
    control->setName(CName(name));
    control->setTemplateName(CName(templateName));
    control->release();
    return control;
}

// A template named name (Bounds 40 x 20) in collection, with probes named parts at (10 i, 5, 0),
// 10 x 10 each; registered when given none of its name yet. Borrowed.
CBaseNode* addTemplate(CTemplateCollectionNode* collection, const char* name,
                       std::vector<const char*> parts) {
    // Made as a child of collection, which keeps the root alive past the release below; the later
    // lines still use the pointer.
    CBaseNode* root = new CBaseNode(CCreationParams(), collection, nullptr);
    root->setName(CName(name));
    root->setBounds(CVector3d(40, 20, 0));
    root->release();
    float x = 0;
    for (const char* part : parts) {
        CStateProbe* probe = CStateProbe::create(root, part);
        probe->setPosition(CVector3d(x, 5, 0));
        probe->setBounds(CVector3d(10, 10, 0));
        x += 10;
    }
    // Called last, when the name that serves as the key and the parts are in place. The result is
    // ignored, so a second template of a taken name would stay a child that findTemplate does not
    // return.
    collection->addTemplate(root);
    return root;
}

// A template of a test: its name and the template of the control among its parts (none: parts
// of their own).
struct STemplate {
    const char* name;
    const char* innerTemplate;
};

// The caller receives the one reference of the new object and puts it in a CRefHolder, which takes
// it over without adding another. The tests that compare reference counts rely on this.
CTemplateCollectionNode* newCollection() {
    return new CTemplateCollectionNode(CCreationParams(), nullptr, nullptr);
}

// The names of the template root's parts, or "no root".
std::string partNames(const CControlNode* control) {
    // A root without parts gives an empty string, which keeps "has an empty root" apart from "has
    // no root"; several tests depend on that difference.
    return control->getTemplateRoot() != nullptr ? childNames(control->getTemplateRoot()) : "no root";
}

// The parts of a control's template root, each control among them followed by its own parts in
// brackets; "no root" without a root.
std::string nestedParts(const CControlNode* control) {
    // Recurses through the template roots of the parts. A control "inner" whose own root holds
    // "Image" gives "inner[Image]", one with an empty root gives "inner[]", and one without a root
    // gives "inner[no root]". Ordinary children of the controls do not appear.
    const CControlNode* root = control->getTemplateRoot();
    if (root == nullptr) {
        return "no root";
    }
    std::string parts;
    for (uint32_t i = 0; i < root->getChildCount(); ++i) {
        const CBaseNode* part = root->getChild(i);
        parts += std::string(i == 0 ? "" : " ") + part->getName().getString().c_str();
        // castTo gives null for a part that is no control, so a probe is written as its bare name
        // without brackets.
        if (const CControlNode* inner = tov::castTo<const CControlNode>(part)) {
            parts += "[" + nestedParts(inner) + "]";
        }
    }
    return parts;
}

TEST(TemplateTest, ACollectionRegistersItsChildrenAndTheFirstOfANameWins) {
    CRefHolder<tov::scene::CNodeFactory> factory(new tov::scene::CNodeFactory());
    CRefHolder<CBaseNode> made(
        factory->createNode(tov::core::CStringW(u"TemplateCollectionNode"), CCreationParams()));
    CTemplateCollectionNode* collection = tov::castTo<CTemplateCollectionNode>(made.get());
    ASSERT_NE(collection, nullptr);
    EXPECT_NE(collection->getContentFlags() & tov::content::CONTENT_FLAG_SHARE, 0u) << "shared, not cloned";
    // Two children share the name "Button" and differ only in their own child, and a third of
    // another type is named "Panel". That makes three children but two distinct names to register.
    ASSERT_TRUE(tov::test::loadSceneText(collection, R"(<SceneNode Type="TemplateCollectionNode">
        <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="Button" /></Properties>
            <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="first" /></Properties></SceneNode>
        </SceneNode>
        <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="Button" /></Properties>
            <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="second" /></Properties></SceneNode>
        </SceneNode>
        <SceneNode Type="ControlNode"><Properties><string Name="Name" Value="Panel" /></Properties></SceneNode>
    </SceneNode>)",
                                         factory.get()));
    EXPECT_EQ(collection->getChildCount(), 3u) << "the second Button stays a plain child";
    EXPECT_EQ(collection->getTemplateCount(), 2u);
    // Compares node addresses, since both Buttons carry the same name and only identity tells
    // which one was registered.
    EXPECT_EQ(collection->findTemplate(CName("Button")), collection->getChild(0));
    EXPECT_EQ(collection->findTemplate(CName("Panel")), collection->getChild(2));
    EXPECT_EQ(collection->findTemplate(CName("Missing")), nullptr);

    // A copy registers its own copies.
    CRefHolder<CBaseNode> copy(collection->clone(nullptr, nullptr));
    CTemplateCollectionNode* copied = tov::castTo<CTemplateCollectionNode>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getTemplateCount(), 2u);
    // The lookup in the copy has to give the copy's own child. An entry taken over from the source
    // would point at a node of the other collection.
    EXPECT_EQ(copied->findTemplate(CName("Button")), copied->getChild(0));
}

TEST(TemplateTest, AddTemplateRefusesNullAndATakenName) {
    CRefHolder<CTemplateCollectionNode> collection(newCollection());
    CRefHolder<CBaseNode> first(new CBaseNode(CCreationParams(), nullptr, nullptr));
    first->setName(CName("Row"));
    CRefHolder<CBaseNode> second(new CBaseNode(CCreationParams(), nullptr, nullptr));
    second->setName(CName("Row"));
    EXPECT_FALSE(collection->addTemplate(nullptr));
    EXPECT_TRUE(collection->addTemplate(first.get()));
    // One reference is the test's holder and one the collection's. The refused second node stays
    // at 1 further down, which shows that a refusal takes no reference.
    EXPECT_EQ(first->getReferenceCount(), 2) << "the collection holds its own";
    EXPECT_FALSE(collection->addTemplate(second.get()));
    EXPECT_EQ(second->getReferenceCount(), 1);
    EXPECT_EQ(collection->findTemplate(CName("Row")), first.get());
    EXPECT_EQ(collection->getTemplateCount(), 1u);
}

TEST(TemplateTest, AControlShowsTheTemplatePartsOfItsManagersCollection) {
    CControlWorld world(false);
    // The template name is set while the manager has no collection, so the control stays without a
    // root until setTemplateCollection reaches the controls already in the scene.
    CControlNode* control = newControl(world.panel(), "button", "Button");
    CStateProbe* own = CStateProbe::create(control, "own");
    own->setPosition(CVector3d(60, 0, 0));
    own->setBounds(CVector3d(10, 10, 0));
    EXPECT_EQ(partNames(control), "no root") << "no collection yet";

    CRefHolder<CTemplateCollectionNode> collection(newCollection());
    addTemplate(collection.get(), "Button", {"Image", "Text"});
    world.manager()->setTemplateCollection(collection.get());
    EXPECT_EQ(world.manager()->getTemplateCollection(), collection.get());
    CControlNode* root = control->getTemplateRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(partNames(control), "Image Text");
    // The root takes the template's own 40 x 20 bounds, set in addTemplate.
    EXPECT_EQ(root->getBoundsRef(), CVector3d(40, 20, 0));
    // The root knows the control as its parent, yet the control does not count it among its
    // children. Code that walks getChildCount and getChild therefore misses the parts and has to
    // ask for getTemplateRoot as well.
    EXPECT_EQ(root->getParent(), control);
    EXPECT_TRUE(root->isUnlisted());
    EXPECT_EQ(root->getSceneManager(), world.manager());
    EXPECT_EQ(root->getOwningScene(), world.scene());
    EXPECT_EQ(root->getChild(0)->getOwningScene(), world.scene());
    EXPECT_EQ(control->getChildCount(), 1u) << "the root is none of the children";
    // A search by name from the control does not enter the template root, so part names cannot
    // clash with those of the control's children. The same search started at the root finds the
    // part.
    EXPECT_EQ(control->findChildByName(CName("Image"), -1), nullptr);
    EXPECT_NE(root->findChildByName(CName("Image"), 1), nullptr);

    // Drawn and hit like a first child, and moved with the control.
    control->setPosition(CVector3d(100, 200, 0));
    tov::scene::CRenderList list;
    world.scene()->collectRenderEntries(list);
    std::string drawn;
    for (const tov::scene::CRenderEntry& entry : list) {
        drawn += std::string(drawn.empty() ? "" : " ") + entry.node->getName().getString().c_str();
    }
    EXPECT_EQ(drawn, "Image Text own");
    // "Text" is the second part, at (10, 5) in the root; with the control at (100, 200) that makes
    // (110, 205).
    EXPECT_EQ(root->getChild(1)->getAbsolutePosition(), CVector3d(110, 205, 0));
    // The point is (15, 10) in the control, inside "Text", which covers x 10 to 20 and y 5 to 15.
    // The answer is the control and not the part, whereas a real child such as own, covering x 160
    // to 170, is returned itself.
    EXPECT_EQ(control->findNodeAtPoint(CVector3d(115, 210, 0)), control) << "a part is the control's";
    EXPECT_EQ(control->findNodeAtPoint(CVector3d(165, 205, 0)), own);
    // The point is (35, 10) in the control: inside the root's 40 x 20 bounds but on neither part,
    // which end at x 20. The bounds of the root alone catch no hit.
    EXPECT_EQ(control->findNodeAtPoint(CVector3d(135, 210, 0)), nullptr);
    control->setCanBeHit(false);
    EXPECT_FALSE(control->hitTest(CVector3d(115, 210, 0)));
    control->setCanBeHit(true);

    // A clipped control registers itself once, for its parts and children both.
    control->setChildrenClipped(true);
    // Emptied so that the single entry expected below comes from this pass alone.
    list.clear();
    world.scene()->collectRenderEntries(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].node, control);

    // An empty name, or one the collection lacks, empties the root.
    for (const char* name : {"", "Missing"}) {
        // Applied again in each round so that there are parts to remove; after the first round the
        // root is already empty and the second name would prove nothing.
        control->setTemplateName(CName("Button"));
        control->setTemplateName(CName(name));
        // The root object itself stays and only its parts go, so a pointer to the root outlives a
        // change of template name.
        EXPECT_EQ(control->getTemplateRoot(), root) << name;
        EXPECT_EQ(partNames(control), "") << name;
    }

    // A new collection is applied again; dropping it leaves the parts as they are.
    control->setTemplateName(CName("Button"));
    CRefHolder<CTemplateCollectionNode> other(newCollection());
    addTemplate(other.get(), "Button", {"Icon"});
    world.manager()->setTemplateCollection(other.get());
    EXPECT_EQ(partNames(control), "Icon");
    world.manager()->setTemplateCollection(nullptr);
    EXPECT_EQ(world.manager()->getTemplateCollection(), nullptr);
    EXPECT_EQ(partNames(control), "Icon");
}

TEST(TemplateTest, TheTemplateRootFollowsItsControlAndGoesWithIt) {
    CControlWorld world(false);
    CRefHolder<CTemplateCollectionNode> collection(newCollection());
    addTemplate(collection.get(), "Button", {"Image"});
    world.manager()->setTemplateCollection(collection.get());
    EXPECT_EQ(collection->getReferenceCount(), 2) << "the manager holds its own";
    CControlNode* control = newControl(world.panel(), "button", "Button");
    // Takes a reference of the test's own, so that the root can still be examined after its
    // control is destroyed.
    CRefHolder<CControlNode> root(tov::IReferenceCounted::addRefIfNotNull(control->getTemplateRoot()));
    ASSERT_NE(root.get(), nullptr);

    // The panel holds the only reference to the control, and removeChild gives it up. This extra
    // one keeps the control alive through both removals, until the release further down destroys
    // it.
    control->addRef();
    world.panel()->removeChild(control);
    EXPECT_EQ(root->getSceneManager(), nullptr);
    EXPECT_EQ(root->getChild(0)->getSceneManager(), nullptr);
    world.panel()->addChild(control);
    EXPECT_EQ(root->getSceneManager(), world.manager());
    EXPECT_EQ(root->getOwningScene(), world.scene());

    // Gone with its control: a root that lives on has no parent to reach.
    world.panel()->removeChild(control);
    control->release();
    EXPECT_EQ(root->getParent(), nullptr);
    // Only the test's reference is left, so the control gave up its own when it was destroyed.
    EXPECT_EQ(root->getReferenceCount(), 1);
}

TEST(TemplateTest, ADetachedTemplateRootLeavesItsControlAndTheNextTemplateBuildsANewOne) {
    CControlWorld world(false);
    CRefHolder<CTemplateCollectionNode> collection(newCollection());
    addTemplate(collection.get(), "Site", {"Ground"});
    addTemplate(collection.get(), "Farm", {"Roof", "Door"});
    world.manager()->setTemplateCollection(collection.get());
    CControlNode* control = newControl(world.panel(), "farm", "Farm");
    // Holding the old root also keeps its address from being used again, which gives the later
    // comparison of old and new root its meaning.
    CRefHolder<CControlNode> old(tov::IReferenceCounted::addRefIfNotNull(control->getTemplateRoot()));
    ASSERT_NE(old.get(), nullptr);

    control->detachTemplateRoot();
    EXPECT_EQ(control->getTemplateRoot(), nullptr);
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(old->getSceneManager(), nullptr);
    EXPECT_EQ(old->getReferenceCount(), 1) << "only the test holds it now";
    EXPECT_EQ(childNames(old.get()), "Roof Door") << "its parts go with it";
    control->detachTemplateRoot();
    EXPECT_EQ(control->getTemplateRoot(), nullptr) << "a second detach finds nothing";

    // After a detach there is no root to refill, so applying a template has to make one. With a
    // root in place, a change of name keeps the same object.
    control->setTemplateName(CName("Site"));
    ASSERT_NE(control->getTemplateRoot(), nullptr);
    EXPECT_NE(control->getTemplateRoot(), old.get());
    EXPECT_EQ(partNames(control), "Ground");
    EXPECT_EQ(childNames(old.get()), "Roof Door") << "the new template leaves the old root alone";
}

TEST(TemplateTest, ACopyShowsTheSourcesPartsBeforeAnyTemplateEvent) {
    CControlWorld world(false);
    CRefHolder<CTemplateCollectionNode> collection(newCollection());
    addTemplate(collection.get(), "Button", {"Image", "Text"});
    world.manager()->setTemplateCollection(collection.get());
    CControlNode* control = newControl(world.panel(), "button", "Button");
    // Cloned without a parent, so this copy has no scene manager and thus no collection to build
    // from. Any parts it shows must have been copied from the source's root.
    CRefHolder<CBaseNode> loose(control->clone(nullptr, nullptr));
    CControlNode* copies[] = {tov::castTo<CControlNode>(control->clone(world.panel(), nullptr)),
                              tov::castTo<CControlNode>(loose.get())};
    for (CControlNode* copy : copies) {
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(partNames(copy), "Image Text");
        EXPECT_NE(copy->getTemplateRoot()->getChild(0), control->getTemplateRoot()->getChild(0));
        EXPECT_EQ(copy->getTemplateRoot()->getParent(), copy);
        // The copied root does not carry over the 40 x 20 bounds that the source's root took from
        // its template; code that measures a fresh copy must not rely on them.
        EXPECT_EQ(copy->getTemplateRoot()->getBoundsRef(), CVector3d(100, 100, 0)) << "until applied";
        EXPECT_EQ(copy->getChildCount(), 0u);
    }
    EXPECT_EQ(copies[0]->getTemplateRoot()->getSceneManager(), world.manager());
}

TEST(TemplateTest, APressWaitsForTheTemplatePartsAsForAChild) {
    CControlWorld world(false);
    CRefHolder<CTemplateCollectionNode> collection(newCollection());
    CBaseNode* button = addTemplate(collection.get(), "Button", {"Image"});
    // Set on the template's probe before the manager gets the collection, because the control's
    // part is a copy made when the template is applied and takes the setting along.
    tov::castTo<CStateProbe>(button->getChild(0))->held = CControlNode::getPressStateId();
    addTemplate(collection.get(), "Empty", {});
    world.manager()->setTemplateCollection(collection.get());

    CControlNode* control = newControl(world.panel(), "button", "Button");
    CStateProbe* own = CStateProbe::create(control, "own");
    own->held = CControlNode::getPressStateId();
    // The control's own copy of the probe. Finishing the state on the template's probe would not
    // end this control's press.
    CStateProbe* part = tov::castTo<CStateProbe>(control->getTemplateRoot()->getChild(0));
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(control->click());
    EXPECT_EQ(part->shown.back(), "Press");
    EXPECT_TRUE(own->finishHeldState());
    EXPECT_TRUE(control->isPressPending()) << "the parts still play Press";
    // 65 is queued by the click itself, while 67 follows only when the last holder, child or part,
    // has finished Press. Here own is done and the part is not, so 67 must still be absent.
    EXPECT_EQ(world.runQueue(), "65");
    EXPECT_TRUE(part->finishHeldState());
    EXPECT_FALSE(control->isPressPending());
    EXPECT_EQ(world.runQueue(), "67");

    // Without children and without parts, a press is over inside click.
    for (const char* name : {"Missing", "Empty"}) {
        CControlNode* bare = newControl(world.panel(), "bare", name);
        ASSERT_TRUE(bare->click()) << name;
        EXPECT_FALSE(bare->isPressPending()) << name;
        EXPECT_EQ(world.runQueue(), "65 67") << name;
    }
}

TEST(TemplateTest, TheTemplatesStatesComeWithTheirPartsAndStopWithTheChildren) {
    CControlWorld world(false);
    CRefHolder<CTemplateCollectionNode> collection(newCollection());
    CBaseNode* button = addTemplate(collection.get(), "Button", {"Image"});
    tov::scene::CAnimator* idle = new tov::scene::CAnimator(CName("Idle"));
    // The state has to be on the template before a control applies it, since the root receives
    // copies of the states at that moment. The template's reference keeps idle valid for the
    // comparison below.
    button->addState(idle);
    idle->release();
    world.manager()->setTemplateCollection(collection.get());
    CControlNode* control = newControl(world.panel(), "button", "Button");
    CControlNode* root = control->getTemplateRoot();
    ASSERT_NE(root->getStateAnimator(CName("Idle")), nullptr);
    EXPECT_NE(root->getStateAnimator(CName("Idle")), idle) << "a copy of the template's";
    root->applyState(CName("Idle"), nullptr, CName());
    EXPECT_EQ(root->getCurrentStateAnimator(), root->getStateAnimator(CName("Idle")));
    // Called on the control, not on the root: stopping the children's animators has to include the
    // template root although it is not listed as a child.
    control->stopChildStateAnimators(0);
    EXPECT_EQ(root->getCurrentStateAnimator(), nullptr);
}

TEST(TemplateTest, SavingWritesNoPartsAndAttachingTheLoadedControlRebuildsThem) {
    CControlWorld world(false);
    CRefHolder<CTemplateCollectionNode> collection(newCollection());
    addTemplate(collection.get(), "Button", {"Image"});
    world.manager()->setTemplateCollection(collection.get());
    CControlNode* control = newControl(world.panel(), "button", "Button");
    // Only the template's name survives in the text, so a saved control follows whatever its
    // collection holds when it is loaded, and parts cannot appear twice.
    const std::string saved = tov::test::savedSceneText(control);
    EXPECT_NE(saved.find("\"TemplateName\" Value=\"Button\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Image"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("TemplateRoot"), std::string::npos) << saved;

    CRefHolder<tov::scene::CNodeFactory> factory(new tov::scene::CNodeFactory());
    CControlNode* loaded = new CControlNode(CCreationParams(), nullptr, nullptr);
    ASSERT_TRUE(tov::test::loadSceneText(loaded, saved, factory.get()));
    // The loaded control has a template name but stands outside a scene, so it has no manager to
    // ask for a collection.
    EXPECT_EQ(partNames(loaded), "no root");
    world.panel()->addChild(loaded);
    loaded->release();
    // Attaching, as the manager does when the scene enters: to the scene, then through its tree.
    tov::CEventSceneManagerAttach* attach = new tov::CEventSceneManagerAttach(world.manager());
    EXPECT_FALSE(world.scene()->dispatch(tov::EVENT_PHASE_HANDLER_THEN_CHILDREN, attach));
    attach->release();
    EXPECT_EQ(partNames(loaded), "Image");
}

// A control is refused a template that is already being shown around it. For A and B naming each
// other, the control shows A, its inner control shows B, and the inner control of that one asks
// for A again. It logs the error and keeps an empty root, hence "inner[inner[]]" and not "no
// root".
TEST(TemplateTest, TemplatesApplyInsideTemplatesButNotInsideThemselves) {
    struct Case {
        const char* label;
        std::vector<STemplate> templates;
        const char* applied;
        const char* parts; // nestedParts of the control
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"nested", {{"Card", "Button"}, {"Button", nullptr}}, "Card", "inner[Image]", {}},
        {"itself", {{"Loop", "Loop"}}, "Loop", "inner[]", {"ERR: Template includes itself: Loop"}},
        {"through another",
         {{"A", "B"}, {"B", "A"}},
         "A",
         "inner[inner[]]",
         {"ERR: Template includes itself: A"}},
    };
    for (const Case& c : cases) {
        CControlWorld world(false);
        CRefHolder<CTemplateCollectionNode> collection(newCollection());
        for (const STemplate& t : c.templates) {
            if (t.innerTemplate == nullptr) {
                addTemplate(collection.get(), t.name, {"Image"});
            } else {
                CBaseNode* made = addTemplate(collection.get(), t.name, {});
                // The collection stands outside the scene here, so this control has no manager and
                // stays unexpanded inside the template. Only its copies under the tested control
                // get parts.
                newControl(made, "inner", t.innerTemplate);
            }
        }
        world.manager()->setTemplateCollection(collection.get());
        // Started after the collection is set, so the lines are those of building the one control
        // below.
        tov::test::CLogCapture capture;
        CControlNode* control = newControl(world.panel(), "control", c.applied);
        const std::vector<std::string> lines = capture.lines();
        const std::string parts = nestedParts(control);
        EXPECT_EQ(parts, c.parts) << c.label;
        EXPECT_EQ(lines, c.errors) << c.label;
    }
}

TEST(TemplateTest, TemplatesIncludingThemselvesStopWhenTheirCollectionIsInTheTree) {
    struct Case {
        const char* label;
        std::vector<STemplate> templates;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        // One line for each control refused: the part inside the template itself, then the part
        // the control's copy brought along.
        {"itself",
         {{"Loop", "Loop"}},
         {"ERR: Template includes itself: Loop", "ERR: Template includes itself: Loop"}},
        {"through another",
         {{"A", "B"}, {"B", "A"}},
         {"ERR: Template includes itself: B", "ERR: Template includes itself: A",
          "ERR: Template includes itself: A"}},
    };
    for (const Case& c : cases) {
        CControlWorld world(false);
        CRefHolder<CTemplateCollectionNode> collection(newCollection());
        for (const STemplate& t : c.templates) {
            CBaseNode* made = addTemplate(collection.get(), t.name, {});
            // Each template in this table names an inner one, so the null case of STemplate does
            // not arise here.
            newControl(made, "inner", t.innerTemplate);
        }
        // The collection is a node of the scene, as a scene file that holds its templates has it.
        world.panel()->addChild(collection.get());
        // Started before setTemplateCollection, unlike in the test above: with the collection in
        // the scene, the controls inside the templates are reached by that call and log their
        // refusals there.
        tov::test::CLogCapture capture;
        world.manager()->setTemplateCollection(collection.get());
        CControlNode* control = newControl(world.panel(), "control", c.templates[0].name);
        const std::vector<std::string> lines = capture.lines();
        // A template that went on expanding inside itself would add nodes without end; the bound
        // turns such growth into a failed expectation.
        EXPECT_LT(tov::test::countTreeNodes(world.scene()), 40u) << c.label;
        EXPECT_NE(control->getTemplateRoot(), nullptr) << c.label;
        EXPECT_EQ(lines, c.errors) << c.label;
        // A copy of the whole tree copies what it shows and no more.
        CRefHolder<CBaseNode> copy(world.panel()->clone(nullptr, nullptr));
        // Equal counts show that cloning neither expands a refused control further nor adds parts
        // on top of those it copied.
        EXPECT_EQ(tov::test::countTreeNodes(copy.get()), tov::test::countTreeNodes(world.panel())) << c.label;
    }
}

} // namespace
