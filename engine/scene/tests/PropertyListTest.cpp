/*
 * Pins down the property descriptor lists of the base, control and scene nodes: which entries they
 * hold, in what order, and what a read or write through an entry does to a node. The first tests
 * compare the static lists with literal name tables and with one another, then test lookup by
 * name. The later ones go through setProperty and getProperty, which find a descriptor in the
 * node's own list and call its setter or getter. They check the outcome through the node's plain
 * getters, the packed layout word, the hook counters of a probe control and the two dirty flags.
 */
#include "engine/core/PropertyDataScalar.h"
#include "engine/core/PropertyDataVector.h"
#include "engine/core/PropertyDescriptor.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using tov::CPropertyDataPtr;
using tov::CPropertyDescriptor;
using tov::PropertyList;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CString;
using tov::core::CVector2d;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CControlNode;
using tov::scene::CSceneNode;
using tov::video::CColor;

// The order is part of what is tested: descriptors are compared with this table position by
// position, and the lookup test expects "Position" at index 2 and "BubbleAnimStateEvents" at 18. A
// new base entry must be put in the same place here.
const std::vector<std::string> kBaseNames = {"Name",
                                             "Visible",
                                             "Position",
                                             "Rotation",
                                             "Scale",
                                             "Bounds",
                                             "PivotPoint",
                                             "TintColor",
                                             "AlignmentX",
                                             "AlignmentY",
                                             "AnchorX",
                                             "AnchorY",
                                             "SizePolicyX",
                                             "SizePolicyY",
                                             "DefaultState",
                                             "ChildrenClipped",
                                             "CanBeHit",
                                             "DebugDataVisible",
                                             "BubbleAnimStateEvents"};

// Holds just the 11 entries a control adds. The expected control list is the 19 base names
// followed by these, so "DefaultFocusObject" sits at index 19 and "HoverTrack" at 29.
const std::vector<std::string> kControlNames = {
    "DefaultFocusObject", "NavLeftObjectName", "NavRightObjectName", "NavDownObjectName", "NavUpObjectName",
    "TemplateName",       "Enabled",           "PressMode",          "WantFocus",         "IsFocusOnHover",
    "HoverTrack"};

// Copies the names into std::string so that whole lists compare by content and a mismatch prints
// readable text. Order and duplicates are kept, so a swapped or repeated entry shows up as a
// difference.
std::vector<std::string> namesOf(const PropertyList& list) {
    std::vector<std::string> names;
    for (const CPropertyDescriptor& descriptor : list) {
        names.emplace_back(descriptor.getName().c_str());
    }
    return names;
}

// A control that counts the calls of its template and enabled-state hooks and lets a test clear
// the dirty flags.
class CProbeControl : public CControlNode {
public:
    // A virtual call made while the base constructor runs does not reach the overrides below, so
    // both counters stand at zero on a new probe whatever that constructor does.
    CProbeControl() : CControlNode(tov::content::CCreationParams(), nullptr, nullptr) {}
    // Counts without calling the inherited hook, so setting a template name on a probe applies no
    // template and needs no template content.
    void applyTemplate() override { ++templateApplications; }
    void updateEnabledState() override { ++enabledUpdates; }
    void clearDirty() {
        // These are inherited members that a test can't reach from outside, which is why clearing
        // them takes a derived class.
        m_transformDirty = false;
        m_colorDirty = false;
    }

    int templateApplications = 0;
    int enabledUpdates = 0;
};

// Looks the name up in the list of the object's actual class. A missing name is recorded as a
// failure, but the caller still gets a valid reference: the static empty descriptor outlives the
// call, where a local one would dangle. ASSERT_NE can't be used here, because it needs a function
// that returns void.
const CPropertyDescriptor& descriptor(const tov::IObjectWithProperties* object, const char* name) {
    const CPropertyDescriptor* found = tov::findProperty(object->getPropertyList(), CString(name));
    EXPECT_NE(found, nullptr) << name;
    static const CPropertyDescriptor s_none;
    return found != nullptr ? *found : s_none;
}

// Takes a base pointer but also reaches control entries such as "PressMode", because
// getPropertyList returns the list of the node's own class. Unlike setPropertyByName, which passes
// over an unknown name, this fails the test on one.
void setProperty(CBaseNode* node, const char* name, const CPropertyDataPtr& value) {
    descriptor(node, name).set(node, value);
}

// Runs the entry's getter on the node. The returned pointer is the sole holder of the value, as
// the reference count check in GettersMakeValuesOfTheirKinds shows.
CPropertyDataPtr getProperty(CBaseNode* node, const char* name) {
    return descriptor(node, name).get(node);
}

TEST(PropertyListTest, ListsHoldTheirEntriesInOrder) {
    // Control entries must follow the base entries, so the expected list starts as a copy of the
    // base table and grows at its end.
    std::vector<std::string> controlNames = kBaseNames;
    controlNames.insert(controlNames.end(), kControlNames.begin(), kControlNames.end());
    struct Case {
        const char* name;
        const PropertyList& list;
        // The {} of the interface row binds this reference to a temporary. Brace initialisation of
        // an aggregate extends that temporary's life to that of cases, so the loop below can still
        // read it.
        const std::vector<std::string>& names;
    } cases[] = {
        {"interface", tov::IObjectWithProperties::getStaticPropertyList(), {}},
        {"base node", CBaseNode::getStaticPropertyList(), kBaseNames},
        {"control node", CControlNode::getStaticPropertyList(), controlNames},
        {"scene node", CSceneNode::getStaticPropertyList(), controlNames},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(namesOf(c.list), c.names) << c.name;
    }
    // The sizes are spelled out as numbers, so dropping an entry from both a list and its name
    // table still fails. 19 base entries and 11 control entries make 30.
    EXPECT_EQ(CBaseNode::getStaticPropertyList().size(), 19u);
    EXPECT_EQ(CControlNode::getStaticPropertyList().size(), 30u);
    // The scene node's list is a copy of its own, not the control's list.
    EXPECT_NE(&CSceneNode::getStaticPropertyList(), &CControlNode::getStaticPropertyList());
}

TEST(PropertyListTest, DerivedListsStartWithTheirBaseEntries) {
    const PropertyList& base = CBaseNode::getStaticPropertyList();
    const PropertyList& control = CControlNode::getStaticPropertyList();
    const PropertyList& scene = CSceneNode::getStaticPropertyList();
    // Compares the accessor functions themselves, so a derived list that kept a name but swapped
    // in another setter or getter fails here although the name comparison passes. Indexing control
    // by base's size relies on the control list being the longer one, 30 against 19.
    for (uint32_t i = 0; i < base.size(); ++i) {
        EXPECT_EQ(control[i].getSetter(), base[i].getSetter()) << base[i].getName().c_str();
        EXPECT_EQ(control[i].getGetter(), base[i].getGetter()) << base[i].getName().c_str();
    }
    // Covers the whole control list, its inherited part included, since the scene node adds no
    // entries of its own.
    for (uint32_t i = 0; i < control.size(); ++i) {
        EXPECT_EQ(scene[i].getSetter(), control[i].getSetter()) << control[i].getName().c_str();
        EXPECT_EQ(scene[i].getGetter(), control[i].getGetter()) << control[i].getName().c_str();
    }
}

TEST(PropertyListTest, EachNodeReturnsItsClassList) {
    CRefHolder<CBaseNode> base(new CBaseNode(tov::content::CCreationParams(), nullptr, nullptr));
    CRefHolder<CControlNode> control(new CControlNode(tov::content::CCreationParams(), nullptr, nullptr));
    CRefHolder<CSceneNode> scene(new CSceneNode(tov::content::CCreationParams(), nullptr, nullptr));
    // Addresses are compared, not contents: the scene and control lists hold the same names and
    // accessors, so only identity tells which class's list a node handed out.
    EXPECT_EQ(&base->getPropertyList(), &CBaseNode::getStaticPropertyList());
    EXPECT_EQ(&control->getPropertyList(), &CControlNode::getStaticPropertyList());
    EXPECT_EQ(&scene->getPropertyList(), &CSceneNode::getStaticPropertyList());
    // The same list object on every call.
    EXPECT_EQ(&scene->getPropertyList(), &scene->getPropertyList());
}

TEST(PropertyListTest, LookupsAreExactAndTakeTheFirstMatch) {
    const PropertyList& list = CBaseNode::getStaticPropertyList();
    struct Case {
        const char* name;
        // Position of the entry in the base list, or -1 when no name matches in full. The -1 rows
        // differ by letter case, a trailing space or a missing last letter, are empty, or name
        // something the base list lacks, such as the control's "DefaultFocusObject".
        int32_t index;
    } cases[] = {
        {"Name", 0},
        {"Position", 2},
        {"BubbleAnimStateEvents", 18},
        {"position", -1},
        {"POSITION", -1},
        {"Position ", -1},
        {"Positio", -1},
        {"", -1},
        {"NodeLayout", -1},
        {"DefaultFocusObject", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tov::findPropertyIndex(list, CString(c.name)), c.index) << c.name;
        // Both lookups must agree: the pointer form is non-null exactly when the index form gives
        // 0 or more.
        EXPECT_EQ(tov::findProperty(list, CString(c.name)) != nullptr, c.index >= 0) << c.name;
    }
    // A list holding a name twice finds the first entry.
    PropertyList doubled;
    // Appending the 19 entries twice gives 38, with "Rotation" at 3 and again at 3 + 19 = 22. A
    // search from the end, or one that kept the last match, would return 22.
    tov::appendPropertyList(doubled, list);
    tov::appendPropertyList(doubled, list);
    ASSERT_EQ(doubled.size(), 38u);
    EXPECT_EQ(tov::findPropertyIndex(doubled, CString("Rotation")), 3);
    // The result points into the list that was searched, not to a copy, so it must not be used
    // after that list is gone.
    EXPECT_EQ(tov::findProperty(doubled, CString("Rotation")), &doubled[3]);
}

TEST(PropertyListTest, SetByNameCallsTheSetterOfTheNamedEntryOnly) {
    CRefHolder<CProbeControl> control(new CProbeControl());
    // Taken before any write, to show that the position really changed and did not start out as
    // 1;2;3.
    const CVector3d before = control->getPosition();
    struct Case {
        const char* name;
        CPropertyDataPtr value;
    } cases[] = {
        {"Position", tov::makePropertyData(CVector3d(1, 2, 3))},
        {"TemplateName", tov::makePropertyData(CString("Button"))},
        {"position", tov::makePropertyData(CVector3d(9, 9, 9))},
        {"LifeTime", tov::makePropertyData(int32_t(5))},
        {"", tov::makePropertyData(int32_t(5))},
    };
    // The rows all act on one control, and their order matters. The exact "Position" row comes
    // first, so if "position" matched regardless of case, the later 9;9;9 would overwrite 1;2;3
    // and show. "LifeTime" and the empty name match no entry and must pass without effect.
    for (const Case& c : cases) {
        tov::IObjectWithProperties::setPropertyByName(control.get(), CString(c.name), c.value);
    }
    EXPECT_EQ(control->getPosition(), CVector3d(1, 2, 3)) << "exact names only";
    EXPECT_NE(control->getPosition(), before);
    EXPECT_EQ(control->getTemplateName(), CName("Button"));
    // The count shows that the write ran the template hook once. A write straight into the name
    // field would leave it at 0.
    EXPECT_EQ(control->templateApplications, 1) << "through the entry's setter";
    // No object, nothing to do.
    tov::IObjectWithProperties::setPropertyByName(nullptr, CString("Position"), cases[0].value);
}

// The rows show six 4-bit fields packed into one 32-bit word, from the top down: AlignmentX in
// bits 28 to 31, then AlignmentY, AnchorX, AnchorY, SizePolicyX, and SizePolicyY in bits 8 to 11.
// The low eight bits belong to none of them and must survive every write.
TEST(PropertyListTest, LayoutFieldsSetOnlyTheirOwnBits) {
    struct Case {
        uint32_t start;
        const char* field;
        // Only the low four bits are stored. 0x12 written to SizePolicyY keeps 2, and -1 written
        // to SizePolicyX fills the field with F.
        int32_t value;
        // The whole word after the write, so a change to a neighbouring field fails too. Writing
        // AnchorX = 0xA to 0x12345600 replaces just the digit 3 and gives 0x12A45600.
        uint32_t word;
        // AlignmentX is read back as a signed 4-bit number: a stored C is 12 - 16 = -4 and F is
        // -1, while 7 stays 7. AnchorX and SizePolicyX read back unsigned, as 10 and 15.
        int32_t readBack;
    } cases[] = {
        {0x12345600u, "AlignmentY", 3, 0x13345600u, 3},
        {0x12345600u, "AlignmentX", 0x1F, 0xF2345600u, -1},
        {0x12345600u, "AnchorX", 0xA, 0x12A45600u, 10},
        {0x12345600u, "AnchorY", 0, 0x12305600u, 0},
        {0x12345600u, "SizePolicyX", -1, 0x1234F600u, 15},
        {0x12345600u, "SizePolicyY", 0x12, 0x12345200u, 2},
        {0x000000FFu, "SizePolicyY", 7, 0x000007FFu, 7},
        {0u, "AlignmentX", 12, 0xC0000000u, -4},
        {0u, "AlignmentX", 7, 0x70000000u, 7},
        {0xFFFFFFFFu, "AlignmentY", 0, 0xF0FFFFFFu, 0},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.field) + " = " + std::to_string(c.value);
        CRefHolder<CBaseNode> node(new CBaseNode(tov::content::CCreationParams(), nullptr, nullptr));
        // Loads the full word first, so the row starts from known bits in the fields it does not
        // write.
        node->setNodeLayout(c.start);
        setProperty(node.get(), c.field, tov::makePropertyData(c.value));
        EXPECT_EQ(node->getNodeLayout(), c.word) << label;
        const CPropertyDataPtr read = getProperty(node.get(), c.field);
        // The kind is asserted before the value is read, so a getter that returned some other kind
        // ends the test here instead of having its number compared.
        ASSERT_TRUE(read->isKindOf(tov::PROPERTY_DATA_INT)) << label;
        EXPECT_EQ(tov::getPropertyInt(read), c.readBack) << label;
    }
    // AlignmentY 3 then AlignmentX 2: top byte 0x23, the rest 0.
    CRefHolder<CBaseNode> node(new CBaseNode(tov::content::CCreationParams(), nullptr, nullptr));
    // Two writes to one node without reloading the word between them: the second must keep the 3
    // that the first one stored.
    setProperty(node.get(), "AlignmentY", tov::makePropertyData(int32_t(3)));
    setProperty(node.get(), "AlignmentX", tov::makePropertyData(int32_t(2)));
    EXPECT_EQ(node->getNodeLayout(), 0x23000000u);
    // A value of another kind is 0.
    setProperty(node.get(), "AlignmentX", tov::makePropertyData(2.5f));
    EXPECT_EQ(node->getNodeLayout(), 0x03000000u);
}

TEST(PropertyListTest, GettersMakeValuesOfTheirKinds) {
    CRefHolder<CControlNode> node(new CControlNode(tov::content::CCreationParams(), nullptr, nullptr));
    // The values set here differ from one another, so a getter wired to the wrong field shows up.
    // Properties left unset are expected at the values a new control has, such as Scale 1;1;1 and
    // Bounds 100;100;0.
    node->setName(CName("panel"));
    node->setPosition(CVector3d(1.0f, 2.0f, 3.0f));
    node->setPivotPoint(CVector2d(4.0f, 5.0f));
    node->setTintColor(CColor(0x80FF0000u));
    node->setDefaultState(CName("Shown"));
    node->setNavUpObjectName(CName("upper"));
    node->setPressMode(2);
    struct Case {
        const char* name;
        int32_t kind;
        // The value as toString prints it: vector parts are joined by semicolons, and a colour is
        // eight lower-case hex digits with no prefix, so 0x80FF0000 reads "80ff0000".
        const char* text;
    } cases[] = {
        {"Name", tov::PROPERTY_DATA_STRING, "panel"},
        {"Visible", tov::PROPERTY_DATA_BOOL, "true"},
        {"Position", tov::PROPERTY_DATA_VECTOR3D, "1;2;3"},
        {"Rotation", tov::PROPERTY_DATA_VECTOR3D, "0;0;0"},
        {"Scale", tov::PROPERTY_DATA_VECTOR3D, "1;1;1"},
        {"Bounds", tov::PROPERTY_DATA_VECTOR3D, "100;100;0"},
        {"PivotPoint", tov::PROPERTY_DATA_VECTOR2D, "4;5"},
        {"TintColor", tov::PROPERTY_DATA_COLOR, "80ff0000"},
        {"AnchorY", tov::PROPERTY_DATA_INT, "0"},
        {"DefaultState", tov::PROPERTY_DATA_STRING, "Shown"},
        {"ChildrenClipped", tov::PROPERTY_DATA_BOOL, "false"},
        {"CanBeHit", tov::PROPERTY_DATA_BOOL, "true"},
        {"DebugDataVisible", tov::PROPERTY_DATA_BOOL, "false"},
        {"BubbleAnimStateEvents", tov::PROPERTY_DATA_BOOL, "false"},
        {"DefaultFocusObject", tov::PROPERTY_DATA_STRING, ""},
        {"NavUpObjectName", tov::PROPERTY_DATA_STRING, "upper"},
        {"TemplateName", tov::PROPERTY_DATA_STRING, ""},
        {"Enabled", tov::PROPERTY_DATA_BOOL, "true"},
        {"PressMode", tov::PROPERTY_DATA_INT, "2"},
        {"WantFocus", tov::PROPERTY_DATA_BOOL, "true"},
        {"IsFocusOnHover", tov::PROPERTY_DATA_BOOL, "false"},
        {"HoverTrack", tov::PROPERTY_DATA_BOOL, "true"},
    };
    for (const Case& c : cases) {
        const CPropertyDataPtr value = getProperty(node.get(), c.name);
        // Must be an ASSERT, because the next lines reach through the pointer.
        ASSERT_FALSE(value.empty()) << c.name;
        EXPECT_EQ(value->getTypeId(), c.kind) << c.name;
        EXPECT_STREQ(value.toString().c_str(), c.text) << c.name;
        // One reference means that the getter built a value for this call and kept no hold on it,
        // so a caller that changes it can't alter the node.
        EXPECT_EQ(value->getReferenceCount(), 1) << c.name;
    }
}

TEST(PropertyListTest, SettersApplyTheirKindOrItsDefault) {
    struct Case {
        const char* label;
        const char* property;
        CPropertyDataPtr value;
        // Rows look at different getters, and some at a hook counter as well, so each brings its
        // own check instead of an expected value.
        std::function<bool(const CProbeControl&)> holds;
    };
    // Name-like properties take the text of whatever they get: the int 5 becomes "5" and the float
    // 1.5 becomes "1.5". The others need their own kind and otherwise fall back to its default,
    // not to a conversion. So Visible set from the int 1 turns false, and TintColor set from the
    // text "ffffffff" becomes 0.
    const Case cases[] = {
        {"Name from an int", "Name", tov::makePropertyData(int32_t(5)),
         [](const CProbeControl& n) { return n.getName() == CName("5"); }},
        {"Name from a wide text", "Name", tov::makePropertyData(u"wide"),
         [](const CProbeControl& n) { return n.getName() == CName("wide"); }},
        {"Name from nothing", "Name", CPropertyDataPtr(),
         [](const CProbeControl& n) { return n.getName().empty(); }},
        {"Visible from an int", "Visible", tov::makePropertyData(int32_t(1)),
         [](const CProbeControl& n) { return !n.isVisible(); }},
        {"Position from an int", "Position", tov::makePropertyData(int32_t(7)),
         [](const CProbeControl& n) { return n.getPosition() == CVector3d(); }},
        {"Position", "Position", tov::makePropertyData(CVector3d(1, 2, 3)),
         [](const CProbeControl& n) { return n.getPosition() == CVector3d(1, 2, 3); }},
        {"Scale from nothing", "Scale", CPropertyDataPtr(),
         [](const CProbeControl& n) { return n.getScale() == CVector3d(); }},
        {"PivotPoint from a 3-D vector", "PivotPoint", tov::makePropertyData(CVector3d(1, 2, 3)),
         [](const CProbeControl& n) { return n.getPivotPoint() == CVector2d(); }},
        {"TintColor from a text", "TintColor", tov::makePropertyData("ffffffff"),
         [](const CProbeControl& n) { return n.getTintColor().color == 0u; }},
        {"DefaultState from a float", "DefaultState", tov::makePropertyData(1.5f),
         [](const CProbeControl& n) { return n.getDefaultState() == CName("1.5"); }},
        {"CanBeHit from a text", "CanBeHit", tov::makePropertyData("true"),
         [](const CProbeControl& n) { return !n.getCanBeHit(); }},
        {"ChildrenClipped", "ChildrenClipped", tov::makePropertyData(true),
         [](const CProbeControl& n) { return n.isChildrenClipped(); }},
        {"DebugDataVisible", "DebugDataVisible", tov::makePropertyData(true),
         [](const CProbeControl& n) { return n.isDebugDataVisible(); }},
        {"BubbleAnimStateEvents", "BubbleAnimStateEvents", tov::makePropertyData(true),
         [](const CProbeControl& n) { return n.isBubbleAnimStateEvents(); }},
        {"DefaultFocusObject", "DefaultFocusObject", tov::makePropertyData("ok"),
         [](const CProbeControl& n) { return n.getDefaultFocusObject() == CName("ok"); }},
        {"NavLeftObjectName", "NavLeftObjectName", tov::makePropertyData("west"),
         [](const CProbeControl& n) { return n.getNavLeftObjectName() == CName("west"); }},
        {"NavRightObjectName", "NavRightObjectName", tov::makePropertyData("east"),
         [](const CProbeControl& n) { return n.getNavRightObjectName() == CName("east"); }},
        {"NavDownObjectName", "NavDownObjectName", tov::makePropertyData("south"),
         [](const CProbeControl& n) { return n.getNavDownObjectName() == CName("south"); }},
        {"Enabled from an int", "Enabled", tov::makePropertyData(int32_t(1)),
         [](const CProbeControl& n) { return !n.isEnabled() && n.enabledUpdates == 1; }},
        {"PressMode 3", "PressMode", tov::makePropertyData(int32_t(3)),
         [](const CProbeControl& n) { return n.getPressMode() == 3; }},
        {"PressMode 4", "PressMode", tov::makePropertyData(int32_t(4)),
         [](const CProbeControl& n) { return n.getPressMode() == 1; }},
        {"PressMode -1", "PressMode", tov::makePropertyData(int32_t(-1)),
         [](const CProbeControl& n) { return n.getPressMode() == 1; }},
        {"PressMode from a bool", "PressMode", tov::makePropertyData(true),
         [](const CProbeControl& n) { return n.getPressMode() == 0; }},
        {"WantFocus", "WantFocus", tov::makePropertyData(false),
         [](const CProbeControl& n) { return !n.isWantFocus(); }},
        {"IsFocusOnHover", "IsFocusOnHover", tov::makePropertyData(true),
         [](const CProbeControl& n) { return n.isFocusOnHover(); }},
        {"HoverTrack", "HoverTrack", tov::makePropertyData(false),
         [](const CProbeControl& n) { return !n.isHoverTrack(); }},
        {"TemplateName", "TemplateName", tov::makePropertyData("Button"),
         [](const CProbeControl& n) {
             // The probe is new for this row, so a count of 1 means that setting the name ran the
             // hook exactly once.
             return n.getTemplateName() == CName("Button") && n.templateApplications == 1;
         }},
    };
    for (const Case& c : cases) {
        CRefHolder<CProbeControl> node(new CProbeControl());
        // Gives PressMode a known value that the setter has to leave alone when it refuses one. 4
        // and -1 lie outside 0 to 3 and keep the 1, 3 is accepted, and a bool falls back to 0,
        // which is in range and so replaces the 1.
        node->setPressMode(1);
        setProperty(node.get(), c.property, c.value);
        EXPECT_TRUE(c.holds(*node.get())) << c.label;
    }
}

TEST(PropertyListTest, SettersMarkTheDirtyFlags) {
    struct Case {
        const char* label;
        // Either a direct setter call or a write through a property entry. Both routes must raise
        // the same flag.
        std::function<void(CProbeControl&)> change;
        bool transformDirty;
        bool colorDirty;
    };
    // Position, rotation, scale, bounds and pivot mark the transform, the tint marks the colour,
    // and no row marks both. The "Position entry" row passes an int and the "Rotation entry" row
    // passes nothing: the default is applied in their place, and that counts as a change too.
    // Layout, visibility, hit, name and enabled writes mark neither flag.
    const Case cases[] = {
        {"setPosition", [](CProbeControl& n) { n.setPosition(CVector3d(1, 0, 0)); }, true, false},
        {"setRotation", [](CProbeControl& n) { n.setRotation(CVector3d(0, 0, 90)); }, true, false},
        {"setScale", [](CProbeControl& n) { n.setScale(CVector3d(2, 2, 1)); }, true, false},
        {"setBounds", [](CProbeControl& n) { n.setBounds(CVector3d(5, 5, 0)); }, true, false},
        {"setPivotPoint", [](CProbeControl& n) { n.setPivotPoint(CVector2d(1, 1)); }, true, false},
        {"setTintColor", [](CProbeControl& n) { n.setTintColor(CColor(0x80FFFFFFu)); }, false, true},
        {"Position entry",
         [](CProbeControl& n) { setProperty(&n, "Position", tov::makePropertyData(int32_t(0))); }, true,
         false},
        {"Rotation entry", [](CProbeControl& n) { setProperty(&n, "Rotation", CPropertyDataPtr()); }, true,
         false},
        {"Scale entry",
         [](CProbeControl& n) { setProperty(&n, "Scale", tov::makePropertyData(CVector3d())); }, true, false},
        {"Bounds entry",
         [](CProbeControl& n) { setProperty(&n, "Bounds", tov::makePropertyData(CVector3d())); }, true,
         false},
        {"PivotPoint entry",
         [](CProbeControl& n) { setProperty(&n, "PivotPoint", tov::makePropertyData(CVector2d())); }, true,
         false},
        {"TintColor entry",
         [](CProbeControl& n) { setProperty(&n, "TintColor", tov::makePropertyData(CColor())); }, false,
         true},
        {"AlignmentX entry",
         [](CProbeControl& n) { setProperty(&n, "AlignmentX", tov::makePropertyData(int32_t(1))); }, false,
         false},
        {"Visible entry", [](CProbeControl& n) { setProperty(&n, "Visible", tov::makePropertyData(false)); },
         false, false},
        {"CanBeHit entry",
         [](CProbeControl& n) { setProperty(&n, "CanBeHit", tov::makePropertyData(false)); }, false, false},
        {"Name entry", [](CProbeControl& n) { setProperty(&n, "Name", tov::makePropertyData("n")); }, false,
         false},
        {"Enabled entry", [](CProbeControl& n) { setProperty(&n, "Enabled", tov::makePropertyData(false)); },
         false, false},
    };
    for (const Case& c : cases) {
        CRefHolder<CProbeControl> node(new CProbeControl());
        // A new node starts with both flags raised. They have to be cleared before the change, or
        // the rows that expect true would pass without the setter doing anything.
        EXPECT_TRUE(node->isTransformDirty()) << c.label << ": a new node";
        EXPECT_TRUE(node->isColorDirty()) << c.label << ": a new node";
        node->clearDirty();
        c.change(*node.get());
        // Both flags are compared in every row, so a setter that marks more than it should fails
        // as well as one that marks too little.
        EXPECT_EQ(node->isTransformDirty(), c.transformDirty) << c.label;
        EXPECT_EQ(node->isColorDirty(), c.colorDirty) << c.label;
    }
}

} // namespace
