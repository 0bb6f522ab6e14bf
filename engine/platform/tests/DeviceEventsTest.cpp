/*
 * Checks the device event classes through one table and one loop. Each table row builds an event
 * and states the type id, family, category and payload text expected of it, and the loop holds the
 * event to all of these. The text helpers take the base pointer, cast it with castTo and print the
 * fields, so that rows with quite different payloads compare as plain strings. A second test
 * covers castTo itself, on matching and on foreign types.
 */
#include "engine/platform/DeviceEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

using tov::CEvent;

int g_videoDriverStandIn = 0;
int g_audioDriverStandIn = 0;

// The payload drivers are only carried, never used: any distinct address stands for one.
tov::video::IDriver* videoDriver() {
    // Only the address may be used, since an int lives there and not a driver. It is the same on
    // each call, so a row can build its event with it and later compare getDriver() with a fresh
    // call.
    return reinterpret_cast<tov::video::IDriver*>(&g_videoDriverStandIn);
}
tov::audio::IAudioDriver* audioDriver() {
    return reinterpret_cast<tov::audio::IAudioDriver*>(&g_audioDriverStandIn);
}

std::string flag(bool value) {
    return value ? "1" : "0";
}

std::string keyText(CEvent* event) {
    const tov::CEventKey* key = tov::castTo<tov::CEventKey>(event);
    return "char " + std::to_string(key->getChar()) + " key " + std::to_string(key->getKeyCode()) +
           " shift " + flag(key->isShiftDown()) + " control " + flag(key->isControlDown()) + " alt " +
           flag(key->isAltDown());
}

// Builds on keyText, so a character event must also cast to CEventKey. 0x416 fits one UTF-16 unit
// and shows as both char 1046 and code 1046; 0x1F600 does not fit, so char is 0 and only the code,
// 128512, holds it.
std::string characterText(CEvent* event) {
    return keyText(event) + " code " +
           std::to_string(tov::castTo<tov::CEventCharacter>(event)->getCodePoint());
}

// Works for every pointer event in the table, as the position is read through CEventMouse; the
// wheel row appends its delta to this text.
std::string pointerText(CEvent* event) {
    const tov::CEventMouse* mouse = tov::castTo<tov::CEventMouse>(event);
    return "x " + std::to_string(mouse->getX()) + " y " + std::to_string(mouse->getY());
}

} // namespace

TEST(DeviceEvents, EveryClassWithItsKindsCategoryAndPayload) {
    struct Case {
        // Used only to label a failure, so it can carry a remark such as "without a character".
        const char* name;
        std::function<CEvent*()> create;
        int32_t typeId;
        int32_t family;
        uint32_t category;
        std::function<std::string(CEvent*)> payload;
        std::string expected;
    };
    using namespace tov;
    // For events without a payload: the empty text matches the "" in their rows.
    const auto none = [](CEvent*) { return std::string(); };
    // The category is not the family number: family 5 goes with category 8. The values are picked
    // to expose conversions: 4000000000 is above the signed 32-bit maximum of 2147483647, so a
    // signed elapsed time would fail.
    const Case cases[] = {
        {"CEventVideoDriverReleased", [] { return new CEventVideoDriverReleased; }, 10, 1, 1, none, ""},
        {"CEventVideoDriverCreated", [] { return new CEventVideoDriverCreated(videoDriver()); }, 11, 1, 1,
         [](CEvent* e) { return flag(castTo<CEventVideoDriverCreated>(e)->getDriver() == videoDriver()); },
         "1"},
        {"CEventAudioDriverReleased", [] { return new CEventAudioDriverReleased; }, 12, 1, 1, none, ""},
        {"CEventAudioDriverCreated", [] { return new CEventAudioDriverCreated(audioDriver()); }, 13, 1, 1,
         [](CEvent* e) { return flag(castTo<CEventAudioDriverCreated>(e)->getDriver() == audioDriver()); },
         "1"},
        {"CEventDisplayChange", [] { return new CEventDisplayChange(32, 1920, 1080); }, 14, 1, 1,
         [](CEvent* e) {
             // Three different numbers, so swapped constructor arguments or getters would show.
             const CEventDisplayChange* d = castTo<CEventDisplayChange>(e);
             return std::to_string(d->getBitsPerPixel()) + " " + std::to_string(d->getWidth()) + "x" +
                    std::to_string(d->getHeight());
         },
         "32 1920x1080"},
        {"CEventWindowResized", [] { return new CEventWindowResized(1366, -768); }, 15, 1, 1,
         [](CEvent* e) {
             // The negative height must come back with its sign.
             const CEventWindowResized* r = castTo<CEventWindowResized>(e);
             return std::to_string(r->getWidth()) + "x" + std::to_string(r->getHeight());
         },
         "1366x-768"},
        {"CEventTimeTick", [] { return new CEventTimeTick(4000000000u); }, 19, 2, 2,
         [](CEvent* e) { return std::to_string(castTo<CEventTimeTick>(e)->getElapsed()); }, "4000000000"},
        {"CEventRender", [] { return new CEventRender; }, 20, 2, 2, none, ""},
        {"CEventWindowActivate", [] { return new CEventWindowActivate(true); }, 22, 2, 2,
         [](CEvent* e) { return flag(castTo<CEventWindowActivate>(e)->isActive()); }, "1"},
        {"CEventApplicationActivate", [] { return new CEventApplicationActivate(false); }, 23, 2, 2,
         [](CEvent* e) { return flag(castTo<CEventApplicationActivate>(e)->isActive()); }, "0"},
        {"CEventSystemFlowCloseRequest", [] { return new CEventSystemFlowCloseRequest; }, 24, 2, 2, none, ""},
        {"CEventApplicationClose", [] { return new CEventApplicationClose; }, 25, 2, 2, none, ""},
        {"CEventMouseMove", [] { return new CEventMouseMove(3, -4); }, 26, 5, 8, pointerText, "x 3 y -4"},
        {"CEventMouseLeftButtonDown", [] { return new CEventMouseLeftButtonDown(5, 6); }, 27, 5, 8,
         pointerText, "x 5 y 6"},
        {"CEventMouseRightButtonDown", [] { return new CEventMouseRightButtonDown(7, 8); }, 28, 5, 8,
         pointerText, "x 7 y 8"},
        {"CEventMouseMiddleButtonDown", [] { return new CEventMouseMiddleButtonDown(9, 10); }, 29, 5, 8,
         pointerText, "x 9 y 10"},
        {"CEventMouseLeftButtonUp", [] { return new CEventMouseLeftButtonUp(-11, 12); }, 30, 5, 8,
         pointerText, "x -11 y 12"},
        {"CEventMouseRightButtonUp", [] { return new CEventMouseRightButtonUp(13, -14); }, 31, 5, 8,
         pointerText, "x 13 y -14"},
        {"CEventMouseMiddleButtonUp", [] { return new CEventMouseMiddleButtonUp(15, 16); }, 32, 5, 8,
         pointerText, "x 15 y 16"},
        {"CEventMouseWheel", [] { return new CEventMouseWheel(17, 18, -1.5f); }, 36, 5, 8,
         [](CEvent* e) {
             // std::to_string prints a float with six decimals, hence "-1.500000" for -1.5f.
             return pointerText(e) + " delta " + std::to_string(castTo<CEventMouseWheel>(e)->getDelta());
         },
         "x 17 y 18 delta -1.500000"},
        {"CEventKeyDown", [] { return new CEventKeyDown(u'\u00e9', 69, true, false, true); }, 37, 4, 4,
         keyText, "char 233 key 69 shift 1 control 0 alt 1"},
        {"CEventKeyDown without a character", [] { return new CEventKeyDown(0, 13, false, true, false); }, 37,
         4, 4, keyText, "char 0 key 13 shift 0 control 1 alt 0"},
        {"CEventKeyUp", [] { return new CEventKeyUp(u'a', 65, false, true, true); }, 38, 4, 4, keyText,
         "char 97 key 65 shift 0 control 1 alt 1"},
        {"CEventCharacter", [] { return new CEventCharacter(0x416); }, 39, 4, 4, characterText,
         "char 1046 key 0 shift 0 control 0 alt 0 code 1046"},
        {"CEventCharacter beyond one unit", [] { return new CEventCharacter(0x1F600); }, 39, 4, 4,
         characterText, "char 0 key 0 shift 0 control 0 alt 0 code 128512"},
    };
    for (const Case& c : cases) {
        tov::core::CRefHolder<CEvent> event(c.create());
        // Held here alone, the event must count exactly one reference; a surplus one would outlive
        // the holder.
        EXPECT_EQ(event->getReferenceCount(), 1) << c.name;
        EXPECT_EQ(event->getTypeId(), c.typeId) << c.name;
        EXPECT_EQ(event->getCategory(), c.category) << c.name;
        EXPECT_EQ(std::u16string(event->getClassName()), u"#thisClassName") << c.name;
        // Kinds run from the root 0 through the family to the event's own id. Families 4 and 5
        // share the further kind 3, so a key down has {0, 3, 4, 37} and a time tick {0, 2, 19}.
        std::set<int32_t> kinds = {0, c.family, c.typeId};
        if (c.family == 4 || c.family == 5) {
            kinds.insert(3);
        }
        // Trying every id, from below zero to well past the table's highest, 39, catches a kind
        // claimed wrongly as well as one missing.
        for (int32_t id = -1; id <= 90; ++id) {
            EXPECT_EQ(event->isKindOf(id), kinds.count(id) == 1) << c.name << ", kind " << id;
        }
        EXPECT_EQ(c.payload(event.get()), c.expected) << c.name;
    }
}

TEST(DeviceEvents, CastsStayWithinTheFamily) {
    using namespace tov;
    // A cast across families finds nothing; within the family the object itself.
    core::CRefHolder<CEvent> tick(new CEventTimeTick(15));
    EXPECT_EQ(castTo<CEventSystemFlow>(tick.get()), tick.get());
    EXPECT_EQ(castTo<CEventDevice>(tick.get()), nullptr);
    // Sharing family 2 is not enough: the tick's own id is 19 and the render event's 20.
    EXPECT_EQ(castTo<CEventRender>(tick.get()), nullptr);
    core::CRefHolder<CEvent> key(new CEventKeyUp(u'a', 65, false, false, false));
    EXPECT_EQ(castTo<CEventInput>(key.get()), key.get());
    EXPECT_EQ(castTo<CEventMouse>(key.get()), nullptr);
    // Key up and key down carry the same payload, yet neither sibling stands in for the other.
    EXPECT_EQ(castTo<CEventKeyDown>(key.get()), nullptr);
}
