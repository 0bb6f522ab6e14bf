// What stops the walkers at a level object, and the weather cloud attached to it.

#include "game/objects/UniversalObjectNode.h"

#include "game/objects/WeatherNode.h"
#include "tests/support/LevelObjectSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using tov::core::CVector3d;
using tov::test::configXml;
using tov::test::CProbedLevelObject;
using tov::test::keyXml;
using tov::test::objectDesc;
using tov::test::objectXml;
using tov::test::SLevelObjectWorld;
using tov::test::SSceneNodeDesc;
using tov::test::stageXml;
using Calls = std::vector<std::string>;

// A probe part of 10 x 10 at (x, y): probes are hit inside their Bounds.
SSceneNodeDesc zone(const std::string& name, float x, float y) {
    // The box is laid from the part's own position, so a zone at (100, 0) takes in (105, 5), and
    // the 100 units between neighbouring zones keep one probe from hitting two of them.
    SSceneNodeDesc part = tov::test::probeDesc(name, x, y);
    part.properties.push_back({"vector3d", "Bounds", "10;10;0"});
    return part;
}

// Positions inside the zones of an object at (0, 0): its first part "body" at (0, 0) and the zones
// named after them at (100, 0), (200, 0), (300, 0), (400, 0); a point outside every zone.
const CVector3d kBody(5, 5, 0);
const CVector3d kImage(105, 5, 0);
const CVector3d kSecond(205, 5, 0);
const CVector3d kSecondPort(305, 5, 0);
const CVector3d kEnemyZone(405, 5, 0);
// Lies in the "enemy_zone" that a case may hang directly on the object at (500, 0), apart from the
// one its template brings at (400, 0).
const CVector3d kOwnEnemyZone(505, 5, 0);
const CVector3d kNowhere(905, 5, 0);

// One row: name picks both the configured object and the node, danger becomes its "danger" key,
// and zones lists the parts to build. blocked runs parallel to the positions array, so its order
// is fixed and it may hold no more entries than there are positions.
struct SZoneCase {
    const char* label;
    const char* name;
    bool danger;
    std::vector<std::string> zones;
    // What a worker, an enemy and a spirit meet at kBody, kImage, kSecond, kSecondPort, kEnemyZone,
    // kOwnEnemyZone and kNowhere: 'w' worker, 'e' enemy, 's' spirit, '-' nobody.
    std::vector<std::string> blocked;
};

// Danger and zones are checked as separate causes. Danger stops workers and enemies at the body
// and never a spirit, while a zone stops its walkers whether or not the object is dangerous: the
// teleport's "image" and "second" give "es" in both teleport rows.
TEST(DangerZoneTest, DangerTeleportsPortsAndEnemyZonesStopTheirWalkers) {
    const SZoneCase cases[] = {
        {"a teleport out of danger",
         "teleport",
         false,
         {"image", "second"},
         {"-", "es", "es", "-", "-", "-", "-"}},
        {"a teleport in danger",
         "teleport",
         true,
         {"image", "second"},
         {"we", "es", "es", "-", "-", "-", "-"}},
        {"a dangerous lair", "lair", true, {}, {"we", "-", "-", "-", "-", "-", "-"}},
        {"a lair out of danger",
         "lair",
         false,
         {"image", "second", "enemy_zone"},
         {"-", "-", "-", "-", "-", "-", "-"}},
        {"a second port", "portal", false, {"second_port"}, {"-", "-", "-", "e", "-", "-", "-"}},
        {"a dangerous second port", "portal", true, {"second_port"}, {"we", "-", "-", "e", "-", "-", "-"}},
        {"an enemy zone", "fire", true, {"enemy_zone"}, {"we", "-", "-", "-", "e", "-", "-"}},
        {"an enemy zone and an own one",
         "fire",
         true,
         {"enemy_zone", "own"},
         {"we", "-", "-", "-", "e", "e", "-"}},
        {"an own enemy zone alone", "fire", true, {"own"}, {"we", "-", "-", "-", "-", "-", "-"}},
    };
    const CVector3d positions[] = {kBody, kImage, kSecond, kSecondPort, kEnemyZone, kOwnEnemyZone, kNowhere};
    for (const SZoneCase& c : cases) {
        // A fresh world for each row keeps the template "zones" and the danger flag of one case
        // out of the next.
        SLevelObjectWorld world(
            configXml(objectXml(c.name, stageXml("burning"), keyXml("danger", c.danger ? "true" : "false"))));
        std::vector<SSceneNodeDesc> parts = {zone("body", 0, 0)};
        // The entry "own" matches no branch here on purpose: it is not a template part and is
        // added to the object's description further down.
        for (const std::string& name : c.zones) {
            if (name == "image") {
                parts.push_back(zone("image", 100, 0));
            } else if (name == "second") {
                parts.push_back(zone("second", 200, 0));
            } else if (name == "second_port") {
                parts.push_back(zone("second_port", 300, 0));
            } else if (name == "enemy_zone") {
                parts.push_back(zone("enemy_zone", 400, 0));
            }
        }
        // The parts sit in the object's template; the object's own "enemy_zone" beside it.
        world.addTemplate(SSceneNodeDesc("BaseNode", "zones", {}, parts));
        // The template is registered before setUp, because the description refers to it only by
        // the name "zones". The object gets no parts of its own here, so its body and zones come
        // from the template.
        SSceneNodeDesc desc = objectDesc(c.name, {}, 0, 0);
        desc.type = "CUniversalObjectNode";
        desc.properties.push_back({"string", "TemplateName", "zones"});
        // This child has the same name as the template's zone. With both present enemies stop at
        // 405 and at 505; with this one alone they stop at neither, which the last two rows pin
        // down.
        if (std::find(c.zones.begin(), c.zones.end(), "own") != c.zones.end()) {
            desc.children.push_back(zone("enemy_zone", 500, 0));
        }
        CProbedLevelObject* object = world.setUp(desc);
        ASSERT_NE(object, nullptr) << c.label;
        // At scale 1 a window position and a field position are the same number, so the constants
        // can be passed as they stand.
        world.setLetterboxScale(1.0f);
        // isBlocking without a position reports the danger flag alone: the teleport out of danger
        // has two active zones and still answers false.
        ASSERT_EQ(object->isBlocking(), c.danger) << c.label;
        for (size_t i = 0; i < c.blocked.size(); ++i) {
            // Letters are added in the fixed order w, e, s, so the text can be compared whole. A
            // dangerous teleport gives "we" at index 0 and "es" at index 1; an empty result is
            // written as "-".
            std::string met;
            met += object->isBlockingAt(positions[i], false) ? "w" : "";
            met += object->isBlockingAt(positions[i], true) ? "e" : "";
            met += object->isBlockingSpiritAt(positions[i]) ? "s" : "";
            EXPECT_EQ(met.empty() ? "-" : met, c.blocked[i]) << c.label << ", position " << i;
        }
    }
}

// The configuration has no "danger" key, so the object starts harmless. After setDanger the very
// next query must answer differently, with no new setUp or stage change between.
TEST(DangerZoneTest, TheDangerFlagCanChangeDuringPlay) {
    SLevelObjectWorld world(configXml(objectXml("fire", stageXml("burning"))));
    CProbedLevelObject* fire = world.setUp(objectDesc("fire", {zone("body", 0, 0)}, 0, 0));
    ASSERT_NE(fire, nullptr);
    world.setLetterboxScale(1.0f);
    EXPECT_FALSE(fire->isBlockingAt(kBody, false));
    fire->setDanger(true);
    EXPECT_TRUE(fire->isBlockingAt(kBody, false));
    EXPECT_TRUE(fire->isBlockingAt(kBody, true));
    EXPECT_FALSE(fire->isBlockingSpiritAt(kBody)) << "spirits pass any danger";
}

TEST(DangerZoneTest, RemovingTheAttachedWeatherEndsItsEffectOnce) {
    SLevelObjectWorld world(configXml(objectXml("field", stageXml("wet", keyXml("work_time", "3000")))));
    CProbedLevelObject* field = world.setUp(objectDesc("field"));
    ASSERT_NE(field, nullptr);
    // Empties the log of whatever setUp recorded, so that the next check sees only the calls of
    // removeAttachedWeather.
    world.takeCalls();
    field->removeAttachedWeather();
    EXPECT_EQ(world.takeCalls(), Calls{}) << "no cloud";

    game::GWeatherNode* rain = world.cloud(game::WEATHER_RAIN);
    // Selection is switched off before the cloud is held, so the isActive check after the removal
    // starts from a cloud that was made unavailable.
    rain->setSelectable(false);
    field->holdCloud(rain);
    EXPECT_TRUE(field->hasAttachedWeather());
    field->removeAttachedWeather();
    EXPECT_FALSE(field->hasAttachedWeather());
    EXPECT_EQ(field->getWeatherCloud(), nullptr);
    // Comparing the whole log, not searching it, also proves that the cloud was removed once and
    // that nothing else was called.
    EXPECT_EQ(world.takeCalls(), Calls{"removeWeatherNode cloud"});
    EXPECT_TRUE(rain->isActive()) << "the effect ended: the cloud can be picked again";
    field->removeAttachedWeather();
    EXPECT_EQ(world.takeCalls(), Calls{}) << "a second call does nothing";
}

} // namespace
