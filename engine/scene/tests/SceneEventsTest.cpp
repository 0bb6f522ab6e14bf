/*
 * Checks the scene event classes: the ids each event answers to, its category and class name, and
 * the nodes, states or results it carries. One table builds an event of each listed class and
 * compares the full set of kinds it claims, so an unwanted relation fails as surely as a missing
 * one. The second test reads constructor arguments back and confirms that events do not keep their
 * nodes alive. Events are handled through raw pointers and must be released by the code that made
 * them.
 */
#include "engine/scene/SceneEvents.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/scene/BaseNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using tov::CEvent;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::scene::CBaseNode;

// Collects all the ids that isKindOf accepts into one ascending text, such as "0 8 45 46".
// Comparing that text checks the accepted and the refused ids at once.
std::string kindsOf(const CEvent* event) {
    std::string kinds;
    // The range runs past the expected ids on both sides, from the negative -1 to well above 84,
    // so a match on an id outside the table is caught too.
    for (int32_t id = -1; id <= 128; ++id) {
        if (event->isKindOf(id)) {
            kinds += (kinds.empty() ? "" : " ") + std::to_string(id);
        }
    }
    return kinds;
}

TEST(SceneEventsTest, NotificationsAreKindsOfTheirPartnersOnly) {
    CRefHolder<CBaseNode> a(new CBaseNode(CCreationParams(), nullptr, nullptr));
    struct Case {
        int32_t id;
        const char* kinds;
        // A factory instead of a finished event, so events are created one at a time in the loop,
        // which also releases them.
        std::function<CEvent*()> make;
    };
    const CName shown("Shown");
    // Every row has 0, 8 and its own id. Some notifications add a partner: 65 is also a 64, and 53
    // is also a 52. 46 and 47 both count as 45 but not as each other. The lambdas capture a and
    // shown by reference, so both must be declared before this table and outlive it.
    const Case cases[] = {
        {45, "0 8 45", [&] { return new tov::CEventSceneNavigate(nullptr, nullptr, true); }},
        {46, "0 8 45 46", [&] { return new tov::CEventSceneNotifyNavigate(nullptr, nullptr, true, false); }},
        {47, "0 8 45 47", [&] { return new tov::CEventSceneNotifyNavigatePreview(nullptr, nullptr, true); }},
        {48, "0 8 48", [&] { return new tov::CEventSceneNotifyMessageBoxResult(2); }},
        {53, "0 8 52 53", [&] { return new tov::CEventSceneNotifyPressedSet(nullptr, a.get()); }},
        {55, "0 8 54 55", [&] { return new tov::CEventSceneNotifyPressedKill(a.get(), nullptr); }},
        {57, "0 8 56 57", [&] { return new tov::CEventSceneNotifyHoverSet(nullptr, a.get()); }},
        {59, "0 8 58 59", [&] { return new tov::CEventSceneNotifyHoverKill(a.get(), nullptr); }},
        {61, "0 8 60 61", [&] { return new tov::CEventSceneNotifyFocusSet(nullptr, a.get()); }},
        {63, "0 8 62 63", [&] { return new tov::CEventSceneNotifyFocusKill(a.get(), nullptr); }},
        {64, "0 8 64", [&] { return new tov::CEventSceneClick(a.get()); }},
        {65, "0 8 64 65", [&] { return new tov::CEventSceneNotifyClick(a.get()); }},
        {66, "0 8 66", [&] { return new tov::CEventScenePress(a.get()); }},
        {67, "0 8 66 67", [&] { return new tov::CEventSceneNotifyPress(a.get()); }},
        {68, "0 8 68", [&] { return new tov::CEventSceneNotifyValueChanged(a.get()); }},
        {69, "0 8 69", [&] { return new tov::CEventSceneNotifyListSelectionChanged(a.get(), 1); }},
        {70, "0 8 70", [&] { return new tov::CEventSceneNotifyListItemPress(a.get(), 1, shown); }},
        {71, "0 8 71", [&] { return new tov::CEventSceneNotifyListItemCheck(a.get(), 1, true); }},
        {72, "0 8 72", [&] { return new tov::CEventSceneNotifyListItemHover(a.get(), 1); }},
        {73, "0 8 73", [&] { return new tov::CEventSceneNotifyListItemHoverKill(a.get(), 1); }},
        {78, "0 8 78", [&] { return new tov::CEventSceneNotifyStateStarted(a.get(), shown); }},
        {80, "0 8 80", [&] { return new tov::CEventSceneNotifyStateFinished(a.get(), shown); }},
        {82, "0 8 82", [&] { return new tov::CEventSceneStateStarted(a.get(), shown); }},
        {84, "0 8 84", [&] { return new tov::CEventSceneStateFinished(a.get(), shown); }},
    };
    for (const Case& c : cases) {
        CEvent* event = c.make();
        EXPECT_EQ(event->getTypeId(), c.id) << c.id;
        EXPECT_EQ(kindsOf(event), c.kinds) << c.id;
        // The same literal text is expected from all these classes, so the name can't be used to
        // tell events apart; the type id does that. Wrapping it in a string compares characters,
        // not pointers.
        EXPECT_EQ(std::u16string(event->getClassName()), u"#thisClassName") << c.id;
        EXPECT_EQ(event->getCategory(), uint32_t(tov::EVENT_CATEGORY_SCENE)) << c.id;
        EXPECT_EQ(event->getReferenceCount(), 1) << c.id;
        // The count was 1, so this drops the last reference. The checks above are EXPECTs, which
        // carry on after a failure, so the release is still reached.
        event->release();
    }
    // The class-level ids must agree with the ids of the objects in the table, here its rows 61,
    // 67 and 82.
    EXPECT_EQ(tov::CEventSceneNotifyFocusSet::getStaticTypeId(), 61);
    EXPECT_EQ(tov::CEventSceneNotifyPress::getStaticTypeId(), 67);
    EXPECT_EQ(tov::CEventSceneStateStarted::getStaticTypeId(), 82);
}

TEST(SceneEventsTest, PayloadsComeBackAsGiven) {
    CRefHolder<CBaseNode> a(new CBaseNode(CCreationParams(), nullptr, nullptr));
    CRefHolder<CBaseNode> b(new CBaseNode(CCreationParams(), nullptr, nullptr));
    // Two different nodes are passed, the old one first, so an event that swapped them would fail.
    tov::CEventSceneNotifyHoverKill* kill = new tov::CEventSceneNotifyHoverKill(a.get(), b.get());
    EXPECT_EQ(kill->getOldNode(), a.get());
    EXPECT_EQ(kill->getNewNode(), b.get());
    kill->release();
    tov::CEventSceneNotifyClick* click = new tov::CEventSceneNotifyClick(b.get());
    EXPECT_EQ(click->getControl(), b.get());
    click->release();
    tov::CEventSceneNotifyStateStarted* started =
        new tov::CEventSceneNotifyStateStarted(a.get(), CName("Open"));
    EXPECT_EQ(started->getNode(), a.get());
    EXPECT_EQ(started->getState(), CName("Open"));
    started->release();
    tov::CEventSceneNotifyMessageBoxResult* result = new tov::CEventSceneNotifyMessageBoxResult(2);
    EXPECT_EQ(result->getResult(), 2);
    result->release();
    // The events hold no references to the nodes they name.
    EXPECT_EQ(a->getReferenceCount(), 1);
    EXPECT_EQ(b->getReferenceCount(), 1);
}

} // namespace
