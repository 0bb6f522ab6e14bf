#include "tools/datagen/Generator.h"

#include "tools/datagen/Fonts.h"
#include "tools/datagen/Kit.h"

#include <algorithm>

namespace datagen {

namespace {

const char* const kInterface = "Interface";

// The interface's bar along the top: the stock, the level's title, the medal clock and the menu
// button, on a plate inside the middle that a 4:3 window shows.
const int kBarLeft = kSafeLeft + 12;
const int kBarWidth = 1000;
const int kBarHeight = 66;
// The medal clock: the phase bar (its length the game's) and the clock face.
const int kMedalBarX = 810;
const int kMedalBarY = 26;
const int kMedalBarWidth = 281;
const int kMedalBarHeight = 15;
const int kClockX = 736;
const int kClockY = 1;
const int kClockSize = 64;
// The objectives panel under the bar, on the left: three rows.
const int kTasksX = kBarLeft;
const int kTasksY = 72;
const int kTasksWidth = 440;
// A row's text runs from beside its marker to the plate's edge.
static_assert(kObjectiveRowWidth == kTasksWidth - 44, "the objectives' rows fill the plate");
const int kTasksHeight = 112;
// The objects panel on the right: six slots.
const int kSlotSize = 60;
const int kSlotStep = 66;
const int kSlotsX = kSafeRight - 16 - kSlotSize;
const int kSlotsY = 230;
// The build panel along the bottom: one button per kind with its costs above it.
const int kBuildButtonWidth = 132;
const int kBuildButtonHeight = 60;
const int kBuildButtonStep = kBuildButtonWidth + 6;
const int kBuildPanelY = 640;
const int kCostHeight = 26;
// The hint beside a hovered build button: the game places it 30 right of and 10 below the
// button; its picture stands centred above the button's costs.
const int kBuildHintWidth = 180;
const int kBuildHintHeight = 96;

// The kinds the build panel offers, in its order, with their faces' labels and icons. The game
// never offers the snow kind from the panel: its button stays hidden.
struct SBuildLook {
    const char* kind;
    const char* label;
    int icon;
    uint32_t color;
};
const SBuildLook kBuildKinds[] = {
    {"farm", "Farm", 4, rgb(230, 120, 90)},   {"mill", "Mill", 14, rgb(240, 230, 210)},
    {"mine", "Mine", 8, rgb(240, 200, 60)},   {"lumbercamp", "Sawmill", 7, rgb(130, 190, 90)},
    {"sun", "Sun", 6, rgb(250, 200, 60)},     {"lightning", "Lightning", 11, rgb(250, 230, 120)},
    {"wind", "Wind", 12, rgb(220, 240, 250)}, {"snow", "Snow", 13, rgb(240, 250, 255)},
};
const int kOfferedKinds = 7;

// The objects a level holds or shows in a bubble: each has a panel icon and a bubble icon.
const char* const kObjectIcons[] = {"building_place", "field", "farm", "mill", "sun_tower"};

// The resource rows of the bubbles, with their icon kinds and colours.
struct SResourceLook {
    const char* name;
    int icon;
    uint32_t color;
};
const SResourceLook kResources[] = {
    {"food", 5, rgb(220, 120, 60)},
    {"wood", 7, rgb(120, 160, 70)},
    {"gold", 8, rgb(240, 200, 60)},
    {"ppl", 9, rgb(90, 130, 210)},
};

// The backing of the bubbles and tooltips: opaque, so that nothing under them shows through.
const uint32_t kBubbleColor = rgb(250, 244, 222);
const uint32_t kBubbleEdge = rgb(120, 90, 60);

SSceneNode openClose(SSceneNode node) {
    node.state("open", "", {setAtStart("bool", "Visible", "true")});
    node.state("close", "", {setAtStart("bool", "Visible", "false")});
    return node;
}

CCanvas bubbleBacking(int w, int h) {
    CCanvas back(w, h);
    back.panel(0, 0, w, h, 14, 2, kBubbleEdge, kBubbleColor, mix(kBubbleColor, rgb(230, 214, 180), 0.6));
    return back;
}

// A bubble the game places: hidden, its backing its own picture drawn from (-pivotX, -pivotY) of
// the place, with the texts named in rows below its top. The game hides every part of a bubble
// before it shows the ones it fills, so the backing is no part of it.
SSceneNode bubble(CKit& kit, const std::string& atlas, const std::string& name, int w, int h,
                  const std::vector<std::string>& texts, double pivotX = 0, double pivotY = 0) {
    SSceneNode node = kit.picture(name, atlas, name + "_bg", bubbleBacking(w, h), 0, 0, 0);
    if (pivotX != 0 || pivotY != 0) {
        node.set("vector2d", "ImagePivotPoint", vec2(pivotX, pivotY));
    }
    double y = 8;
    for (const std::string& text : texts) {
        node.add(kit.text(text, "", FONT_DARK, 10 - pivotX, y - pivotY, w - 20, 26));
        y += 30;
    }
    return hidden(node).placedByGame();
}

// The four resource icons of a bubble under name, all hidden; the bubble shows the one it needs.
SSceneNode resourceIcons(CKit& kit, const std::string& name, double x, double y) {
    SSceneNode icons("BaseNode", name);
    icons.at(x, y, 1);
    for (const SResourceLook& look : kResources) {
        icons.add(hidden(kit.picture(look.name, kInterface, std::string("bubble_") + look.name,
                                     iconPicture(28, look.icon, look.color), 0, 0, 0)));
    }
    return icons;
}

// The bubble beside a bubble button or the warrior button: the action's title, the three price
// rows with their markers, and the warrior's food price.
SSceneNode buildingBubble(CKit& kit) {
    SSceneNode node = bubble(kit, kInterface, "bubble", 240, 150, {"text", "text_mid"});
    for (int i = 0; i < 3; ++i) {
        const SResourceLook& look = kResources[2 - i];
        const std::string row = std::to_string(i + 1);
        node.add(hidden(kit.picture(row, kInterface, std::string("bubble_") + look.name,
                                    iconPicture(28, look.icon, look.color), 14 + i * 74, 72, 1)));
        node.add(hidden(kit.text(row + "_text", "0", FONT_DARK, 44 + i * 74, 72, 40, 28, 1)));
    }
    node.add(hidden(kit.picture("food_warrior", kInterface, "bubble_food",
                                iconPicture(28, 5, kResources[0].color), 14, 108, 1)));
    node.add(hidden(kit.text("text_warrior", "5", FONT_DARK, 44, 108, 40, 28, 1)));
    return node;
}

// The object bubble's rows: a caption, then the first slot's icon and amount and the second's.
const double kRowCaptionX = 10;
const double kRowSlotX[] = {84, 178};
const double kRowY = 18;

// The prices or needed objects, and the yield, of the three resource icons under a part.
void addResourceIcons(CKit& kit, SSceneNode& part, bool twoSlots) {
    for (int i = 0; i < 3; ++i) {
        const SResourceLook& look = kResources[i];
        SSceneNode icon = hidden(kit.picture(std::string("img_") + look.name, kInterface,
                                             std::string("bubble_") + look.name,
                                             iconPicture(28, look.icon, look.color), kRowSlotX[0], kRowY, 1));
        if (twoSlots) {
            // The first price stands in slot 1, the others in slot 2.
            icon.state("1", "", {setAtStart("vector3d", "Position", vec3(kRowSlotX[0], kRowY, 1))});
            icon.state("2", "", {setAtStart("vector3d", "Position", vec3(kRowSlotX[1], kRowY, 1))});
        }
        part.add(icon);
    }
}

// The bubble over a level object: its stage's title, what the stage needs and what it yields.
// The game moves the needs row to y 27 (alone) or 22 (above the yield) and the yield row to the
// states' places; each row's parts stand kRowY below its place, under the title.
SSceneNode objectBubble(CKit& kit) {
    SSceneNode node = kit.picture("simple_bubble", kInterface, "simple_bubble_bg",
                                  bubbleBacking(kObjectBubbleWidth, kObjectBubbleHeight), 0, 0, 0);
    const double textWidth = kBubbleTitleWidth;
    const double alone = (kObjectBubbleHeight - kBubbleTitleHeight) / 2.0;
    node.add(kit.text("_title", "", FONT_BOLD, 10, alone, textWidth, kBubbleTitleHeight)
                 .state("top", "", {setAtStart("vector3d", "Position", vec3(10, 4, 5))})
                 .state("bottom", "", {setAtStart("vector3d", "Position", vec3(10, alone, 5))}));
    node.add(kit.text("_bottom_text", "", FONT_DARK, 10, 42, textWidth, 64));
    SSceneNode needs("BaseNode", "_need");
    needs.at(0, 27, 1)
        .state("1_res", "", {setAtStart("vector3d", "Bounds", vec3(170, 30, 0))})
        .state("2_res", "", {setAtStart("vector3d", "Bounds", vec3(270, 30, 0))});
    needs.add(kit.text("need", "Needs", FONT_DARK, kRowCaptionX, kRowY, 70, 28, 1));
    needs.add(kit.text("count", "0", FONT_DARK, kRowSlotX[0] + 32, kRowY, 58, 28, 1));
    needs.add(kit.text("count1", "0", FONT_DARK, kRowSlotX[1] + 32, kRowY, 58, 28, 1));
    needs.add(SSceneNode("SpriteNode", "img_object").at(kRowSlotX[0], kRowY, 1).size(28, 28));
    needs.add(SSceneNode("SpriteNode", "img_object1").at(kRowSlotX[1], kRowY, 1).size(28, 28));
    addResourceIcons(kit, needs, true);
    node.add(hidden(needs));
    SSceneNode income("BaseNode", "_income");
    income.at(0, 62, 1)
        .state("top", "", {setAtStart("vector3d", "Position", vec3(0, 22, 1))})
        .state("bottom", "", {setAtStart("vector3d", "Position", vec3(0, 62, 1))});
    income.add(kit.text("income", "Gives", FONT_DARK, kRowCaptionX, kRowY, 70, 28, 1));
    income.add(kit.text("count", "0", FONT_DARK, kRowSlotX[0] + 32, kRowY, 58, 28, 1));
    income.add(SSceneNode("SpriteNode", "img_object").at(kRowSlotX[0], kRowY, 1).size(28, 28));
    addResourceIcons(kit, income, false);
    node.add(hidden(income));
    return hidden(node).placedByGame();
}

// The objectives panel: nine rows on its plate, the first three shown, each with its marker; a row
// moves up into the place of a completed one ("2-1", "3-2") and the next comes into the third
// ("1-3").
void addObjectivesPanel(CKit& kit, SSceneNode& root) {
    CCanvas plate(kTasksWidth, kTasksHeight);
    plate.panel(0, 0, kTasksWidth, kTasksHeight, 14, 3, rgb(60, 40, 24), rgb(120, 88, 56), rgb(96, 68, 42));
    root.add(kit.picture("tasks_plate", kInterface, "tasks_plate", plate, kTasksX, kTasksY, 3));
    const double x = kTasksX + 32;
    const double rowY[] = {kTasksY + 3.0, kTasksY + 39.0, kTasksY + 75.0};
    CCanvas dot(14, 14);
    dot.ellipse(7, 7, 6, 6, rgb(250, 210, 60));
    for (int row = 1; row <= 9; ++row) {
        const double y = rowY[std::min(row, 3) - 1];
        SSceneNode text =
            kit.text("task" + std::to_string(row), "", FONT_WHITE, x, y, kObjectiveRowWidth, kObjectiveRowHeight, 1);
        text.state("2-1", "", {positionMove(x, rowY[1], x, rowY[0], 5, 300)})
            .state("3-2", "", {positionMove(x, rowY[2], x, rowY[1], 5, 300)})
            .state("1-3", "", {positionMove(x, rowY[2] + 36, x, rowY[2], 5, 300)});
        text.add(hidden(kit.picture("m", kInterface, "task_marker", dot, -20, 10, 1)));
        root.add(row <= 3 ? text : hidden(text));
    }
}

// Four sparks of an effect under name, each playing "work"; fireworks start hidden.
SSceneNode effects(CKit& kit, const std::string& name, uint32_t color, bool hiddenAtStart) {
    SSceneNode node("BaseNode", name);
    node.at(0, 0, 1500);
    CCanvas spark(48, 48);
    spark.ellipse(24, 24, 22, 22, withAlpha(color, 200));
    spark.ellipse(24, 24, 10, 10, rgb(255, 255, 255));
    for (int i = 0; i < 4; ++i) {
        SSceneNode part = hidden(kit.picture(std::to_string(i), kInterface, name + "_spark", spark,
                                             300 + i * 220, 200 + (i % 2) * 80, 0));
        part.state("work", "", {setAtStart("bool", "Visible", "true")});
        node.add(part);
    }
    return hiddenAtStart ? hidden(node) : node;
}

// The build panel along the bottom: per kind its button (icon and name), its costs and its lock.
// Opening shows it and closing hides it. A control, so that the pointer reaches its buttons: a
// plain node takes no pointer events.
SSceneNode buildPanel(CKit& kit) {
    SSceneNode panel = openClose(SSceneNode("ControlNode", "active_panel"));
    const int left = (kDesignWidth - (kOfferedKinds * kBuildButtonStep - 6)) / 2;
    panel.at(left, kBuildPanelY, 6);
    CCanvas costPlate(kBuildButtonWidth, kCostHeight);
    costPlate.panel(0, 0, kBuildButtonWidth, kCostHeight, 9, 2, kBubbleEdge, kBubbleColor, kBubbleColor);
    CCanvas lock(kBuildButtonWidth, kBuildButtonHeight);
    lock.roundRect(0, 0, kBuildButtonWidth - 2, kBuildButtonHeight - 4, kBuildButtonHeight / 3,
                   argb(210, 50, 50, 60));
    lock.draw(iconPicture(30, 15, rgb(200, 200, 210)), (kBuildButtonWidth - 2 - 30) / 2,
              (kBuildButtonHeight - 4 - 30) / 2);
    int k = 0;
    for (const SBuildLook& look : kBuildKinds) {
        const std::string name(look.kind);
        const bool offered = k < kOfferedKinds;
        // The snow kind, never offered, stands where the last kind does, hidden with its lock.
        const double x = std::min(k, kOfferedKinds - 1) * kBuildButtonStep;
        ++k;
        const std::string face = "build_" + name;
        kit.atlas(kInterface)
            .add(face, iconButtonPicture(look.label, iconPicture(28, look.icon, look.color),
                                         kBuildButtonWidth, kBuildButtonHeight, rgb(110, 150, 80)));
        SSceneNode button("ButtonNode", name + "_build");
        button.at(x, kCostHeight + 4, 4)
            .size(kBuildButtonWidth, kBuildButtonHeight)
            .set("string", "TemplateName", "Button")
            .ref("atlasTexture", "Image", kit.atlas(kInterface).frame(face))
            .pressable();
        panel.add(offered ? button : hidden(button));
        if (offered) {
            // What the kind costs, food, wood and gold, each beside its icon; the game writes the
            // amounts and tints them by the stock.
            SSceneNode costs =
                kit.picture(name + "_bubble", kInterface, "build_cost_plate", costPlate, x, 0, 1);
            for (int i = 0; i < 3; ++i) {
                const SResourceLook& resource = kResources[i];
                const double slot = 4 + i * 43;
                costs.add(kit.picture(std::string(resource.name) + "_icon", kInterface,
                                      std::string("cost_") + resource.name,
                                      iconPicture(18, resource.icon, resource.color), slot, 4, 1));
                costs.add(kit.text(resource.name, "0", FONT_DARK, slot + 19, 0, 24, kCostHeight, 1));
            }
            panel.add(costs);
        }
        // In front of the button: its face draws at 4, its text part at 5.
        SSceneNode closed =
            kit.picture("close_" + name, kInterface, "build_closed", lock, x, kCostHeight + 4, 6);
        panel.add(hidden(closed));
    }
    // The hint beside a hovered build button: the kind's title, or a tower's, and its yield. The
    // game places it and hides its parts before it fills them: its backing is its own picture.
    {
        const double pivotX = 30 - (kBuildButtonWidth - kBuildHintWidth) / 2.0;
        const double pivotY = 10 + kCostHeight + 4 + kBuildHintHeight + 2;
        SSceneNode hint = kit.picture("bubble", kInterface, "build_hint_bg",
                                      bubbleBacking(kBuildHintWidth, kBuildHintHeight), 0, 0, 0);
        hint.set("vector2d", "ImagePivotPoint", vec2(pivotX, pivotY));
        hint.add(kit.text("title", "", FONT_BOLD, 8 - pivotX, 4 - pivotY, kBuildHintWidth - 16, 34));
        hint.add(kit.text("title_mid", "", FONT_BOLD, 8 - pivotX, 8 - pivotY, kBuildHintWidth - 16, 80));
        hint.add(kit.text("inc_count_text", "", FONT_DARK, 60 - pivotX, 50 - pivotY, 80, 30, 1));
        hint.add(resourceIcons(kit, "res_img_left", 24 - pivotX, 51 - pivotY));
        panel.add(hidden(hint).placedByGame());
    }
    return hidden(panel);
}

void writeInterface(CKit& kit) {
    // The game registers no plain base scene; the loading scene's class takes no key or press of
    // its own, so over the field it only holds the panels.
    SSceneNode root = kit.root("GLoadingLevelScene", {kInterface});
    // In front of everything of the field: the objects, the units and the bird.
    root.at(0, 0, kInterfaceDepth);
    CCanvas bar(kBarWidth, kBarHeight);
    bar.roundRect(0, 0, kBarWidth, kBarHeight, 16, rgb(60, 40, 24));
    bar.panel(3, 0, kBarWidth - 6, kBarHeight - 3, 14, 0, rgb(60, 40, 24), rgb(130, 96, 60),
              rgb(100, 72, 44));
    root.add(kit.picture("top_bar", kInterface, "top_bar", bar, kBarLeft, 0, 3));
    // The stock row: a text per resource, each with the star that flashes on income.
    for (int i = 0; i < 3; ++i) {
        const SResourceLook& look = kResources[i];
        const double x = kBarLeft + 12 + i * 120;
        root.add(kit.picture(std::string(look.name) + "_icon", kInterface, std::string("stock_") + look.name,
                             iconPicture(36, look.icon, look.color), x, 14, 4));
        SSceneNode text = kit.text(std::string(look.name) + "_text", "0", FONT_WHITE, x + 40, 15, 76, 36, 1);
        CCanvas star(20, 20);
        star.polygon(
            {{10, 0}, {13, 7}, {20, 8}, {14, 12}, {16, 20}, {10, 15}, {4, 20}, {6, 12}, {0, 8}, {7, 7}},
            rgb(255, 240, 120));
        text.add(hidden(kit.picture("star", kInterface, "stock_star", star, 56, -6, 1).state("work")));
        root.add(text);
    }
    root.add(buildPanel(kit));
    // The objects panel on the right: six slots, and the holder of the slot animation.
    SSceneNode objects("BaseNode", "objects");
    objects.at(kSlotsX, kSlotsY, 6);
    for (int i = 1; i <= 6; ++i) {
        CCanvas frame(kSlotSize, kSlotSize);
        frame.panel(0, 0, kSlotSize, kSlotSize, 10, 3, rgb(60, 40, 24), rgb(120, 88, 56), rgb(96, 68, 42));
        SSceneNode slot("ControlNode", std::to_string(i));
        slot.at(0, (i - 1) * kSlotStep, 0).state("open");
        slot.add(kit.picture("frame", kInterface, "slot_frame", frame, 0, 0, 0));
        slot.add(hidden(SSceneNode("SpriteNode", "hg").at(6, 6, 1).size(48, 48)));
        slot.add(hidden(kit.text("count_text", "x", FONT_WHITE, 22, 36, 16, 24)));
        slot.add(hidden(kit.text("count", "0", FONT_WHITE, 38, 36, 22, 24, 1)));
        // Empty until an object comes in: the game opens the slot then.
        objects.add(hidden(slot));
    }
    // The states a slot takes when the slots above it empty: each moves it to its place.
    SSceneNode holder("BaseNode", "tmp");
    holder.state("open");
    for (int i = 1; i <= 6; ++i) {
        holder.state(std::to_string(i), "",
                     {setAtStart("vector3d", "Position", vec3(0, (i - 1) * kSlotStep, 0))});
    }
    objects.add(holder);
    root.add(objects);
    // The bubbles over the level's objects.
    root.add(buildingBubble(kit));
    root.add(objectBubble(kit));
    SSceneNode focus =
        bubble(kit, kInterface, "focus_bubble", 220, 100, {"title", "title_mid", "inc_count_text"});
    focus.add(resourceIcons(kit, "res_img_left", 10, 62));
    root.add(focus);
    root.add(bubble(kit, kInterface, "del_bubble", 200, 70, {"text"}));
    CCanvas marker(60, 40);
    marker.ellipse(30, 20, 28, 16, argb(120, 255, 250, 150));
    root.add(hidden(kit.picture("active_building", kInterface, "active_building", marker, 0, 0, 3))
                 .placedByGame());
    CCanvas arrow(40, 50);
    arrow.polygon({{10, 0}, {30, 0}, {30, 26}, {40, 26}, {20, 50}, {0, 26}, {10, 26}}, rgb(250, 210, 60));
    root.add(hidden(kit.picture("arrow_top", kInterface, "arrow", arrow, 0, 0, 7).state("micro_work"))
                 .placedByGame());
    root.add(hidden(kit.picture("arrow_tutorial", kInterface, "arrow", arrow, 0, 0, 7).state("default"))
                 .placedByGame());
    // The tutorial's hint panel: its texts and picture, placed by the tutorial (at 274 or 774,
    // 65), which hides its parts before it shows them: its backing is its own picture.
    {
        SSceneNode hint =
            kit.picture("tutorial_list", kInterface, "tutorial_bg", bubbleBacking(420, 150), 0, 0, 8);
        hint.add(hidden(kit.picture("img", kInterface, "tutorial_img", iconPicture(64, 9, rgb(90, 130, 210)),
                                    10, 40, 1)));
        hint.add(kit.text("text_top", "", FONT_BOLD, 10, 6, 400, 34));
        hint.add(kit.text("text", "", FONT_REGULAR, 80, 40, 330, 100, 1));
        hint.add(kit.text("text_right", "", FONT_REGULAR, 10, 40, 330, 100, 1));
        root.add(hidden(hint).placedByGame());
    }
    // The frost over the medal bar and the clock while the freeze skill stops the clock.
    {
        CCanvas frost(kMedalBarWidth + 8, kMedalBarHeight + 8);
        frost.roundRect(0, 0, kMedalBarWidth + 8, kMedalBarHeight + 8, 8, argb(150, 180, 220, 255));
        root.add(hidden(openClose(kit.picture("timing_freeze", kInterface, "timing_freeze", frost,
                                              kMedalBarX - 4, kMedalBarY - 4, 7))));
        CCanvas face(kClockSize, kClockSize);
        face.ellipse(kClockSize / 2.0, kClockSize / 2.0, kClockSize / 2.0 - 1, kClockSize / 2.0 - 1,
                     argb(140, 180, 220, 255));
        root.add(hidden(
            openClose(kit.picture("clock_freeze", kInterface, "clock_freeze", face, kClockX, kClockY, 7))));
    }
    // The medal clock: the bar of each phase on its track, the markers that slide down as phases
    // end, and the clock face with its hands and the medal marks it shows. The game shrinks the
    // phase's bar and hides it when the phase ends, showing no other: the later phases' bars lie
    // behind it from the start, each uncovered as the one in front shrinks.
    {
        CCanvas track(kMedalBarWidth + 4, kMedalBarHeight + 4);
        track.roundRect(0, 0, kMedalBarWidth + 4, kMedalBarHeight + 4, 7, rgb(50, 34, 20));
        root.add(kit.picture("timing_track", kInterface, "medal_track", track, kMedalBarX - 2, kMedalBarY - 2,
                             3.5));
    }
    const std::pair<const char*, uint32_t> bars[] = {
        {"gold", rgb(240, 200, 60)}, {"silver", rgb(200, 200, 210)}, {"bronze", rgb(190, 120, 60)}};
    double depth = 4.3;
    for (const auto& bar : bars) {
        CCanvas strip(kMedalBarWidth, kMedalBarHeight);
        strip.roundRect(0, 0, kMedalBarWidth, kMedalBarHeight, 6, bar.second);
        // Clipped to the Bounds the game shrinks.
        root.add(kit.picture(std::string("timing_") + bar.first, kInterface,
                             std::string("medal_bar_") + bar.first, strip, kMedalBarX, kMedalBarY, depth)
                     .set("int", "ImageStretchX", "3"));
        depth -= 0.1;
    }
    for (int m = 1; m <= 2; ++m) {
        CCanvas notch(10, 23);
        notch.roundRect(0, 0, 10, 23, 3, rgb(80, 60, 40));
        const double x = kMedalBarX + m * kMedalBarWidth / 3.0 - 5;
        const double y = kMedalBarY - 4;
        // The play scene rewrites the slide's two key frames from where the marker stands.
        root.add(kit.picture("timing_m" + std::to_string(m), kInterface, "medal_marker", notch, x, y, 5)
                     .state("work", "", {positionMove(x, y, x, y + 60, 5, 400)}));
    }
    {
        CCanvas face(kClockSize, kClockSize);
        face.ellipse(kClockSize / 2.0, kClockSize / 2.0, kClockSize / 2.0 - 2, kClockSize / 2.0 - 2,
                     rgb(250, 246, 230));
        SSceneNode clock = kit.picture("clock", kInterface, "clock_face", face, kClockX, kClockY, 4);
        clock.state("work");
        for (const char* hand : {"arrow_minute", "arrow_hour"}) {
            CCanvas line(4, 26);
            line.roundRect(0, 0, 4, 26, 2, rgb(40, 40, 50));
            clock.add(kit.picture(hand, kInterface, std::string("clock_") + hand, line, 30, 6, 1));
        }
        for (const auto& bar : bars) {
            const bool gold = bar.first == std::string("gold");
            CCanvas dot(14, 14);
            dot.ellipse(7, 7, 6, 6, bar.second);
            SSceneNode mark =
                kit.picture(bar.first, kInterface, std::string("clock_mark_") + bar.first, dot, 4, 4, 2);
            SSceneNode pointer = kit.picture(std::string("p_") + bar.first, kInterface,
                                             std::string("clock_pointer_") + bar.first, dot, 46, 4, 2);
            clock.add(gold ? mark : hidden(mark));
            clock.add(gold ? pointer : hidden(pointer));
        }
        root.add(clock);
    }
    // The level's title, between the stock row and the clock.
    const double titleX = kBarLeft + 12 + 3 * 120;
    root.add(kit.text("level_text", "", FONT_WHITE, titleX, 15, kClockX - 8 - titleX, 36));
    root.add(kit.button("menu_button", kInterface, "Menu", kBarLeft + kBarWidth - 88, 9, 80, 48,
                        rgb(150, 100, 60)));
    addObjectivesPanel(kit, root);
    root.add(effects(kit, "salut", rgb(250, 210, 90), true));
    root.add(effects(kit, "lightning", rgb(200, 220, 255), false));
    // The start panel the level opens with: its picture, title and text.
    {
        CCanvas back(520, 340);
        back.panel(0, 0, 520, 340, 20, 4, kBubbleEdge, kBubbleColor,
                   mix(kBubbleColor, rgb(230, 214, 180), 0.6));
        SSceneNode start("BaseNode", "start_panel");
        start.at(startPanelArea().x, startPanelArea().y, 9);
        start.add(kit.picture("frame", kInterface, "start_panel_bg", back, 0, 0, 0));
        // The level's loading picture comes in at the screen's size: stretched into the box.
        start.add(SSceneNode("SpriteNode", "bg")
                      .at(20, 60, 1)
                      .size(200, 150)
                      .set("int", "ImageStretchX", "1")
                      .set("int", "ImageStretchY", "1")
                      .set("int", "WrapType", "2"));
        start.add(kit.text("level", "", FONT_BOLD, 20, 16, 480, 36));
        start.add(kit.text("text", "", FONT_REGULAR, 240, 60, 260, 240, 1));
        root.add(hidden(start));
        kit.layout.control("levels/Interface.tscn", "start_panel", startPanelArea().x, startPanelArea().y,
                           startPanelArea().w, startPanelArea().h);
        CCanvas plate(420, 44);
        plate.panel(0, 0, 420, 44, 14, 3, rgb(60, 40, 24), rgb(120, 88, 56), rgb(96, 68, 42));
        SSceneNode hint = kit.picture("press_to_continue", kInterface, "press_plate", plate, 473, 556, 9);
        hint.add(kit.text("text", "Click the field to begin", FONT_WHITE, 10, 4, 400, 36));
        root.add(hidden(hint));
    }
    writeScene(kit.data, kit.layout, "levels/Interface.tscn", root);
}

} // namespace

const SArea& startPanelArea() {
    static const SArea area = {"start panel", (kDesignWidth - 520) / 2, 200, 520, 340};
    return area;
}

const std::vector<SArea>& interfaceAreas() {
    static const std::vector<SArea> areas = {
        {"top bar", kBarLeft, 0, kBarWidth, kBarHeight},
        {"objectives panel", kTasksX, kTasksY, kTasksWidth, kTasksHeight},
        {"objects panel", kSlotsX, kSlotsY, kSlotSize, 5 * kSlotStep + kSlotSize},
        {"build panel", (kDesignWidth - (kOfferedKinds * kBuildButtonStep - 6)) / 2, kBuildPanelY,
         kOfferedKinds * kBuildButtonStep - 6, kCostHeight + 4 + kBuildButtonHeight},
    };
    return areas;
}

namespace {

// The icons the objects panel and the object bubble request by object name.
void writeObjectIcons(CKit& kit) {
    int kind = 0;
    for (const char* name : kObjectIcons) {
        const uint32_t color = rgb(80 + 30 * kind, 160 - 20 * kind, 90 + 25 * kind);
        kit.image(std::string("images/interface/Objects/") + name + ".png",
                  iconPicture(48, 4 + kind % 4, color));
        kit.image(std::string("images/interface/obj_in_bubble/") + name + ".png",
                  iconPicture(28, 4 + kind % 4, color));
        ++kind;
    }
}

// The speakers the sample data's dialogues may show; "GG" stands for the hero.
const char* const kPortraits[] = {"GG", "aborigen1", "worker", "ogre", "king"};

void writeDialog(CKit& kit) {
    int i = 0;
    for (const char* name : kPortraits) {
        const uint32_t body = rgb(70 + 35 * i, 120 + 20 * i, 200 - 30 * i);
        kit.image(std::string("images/dialog/image/") + name + ".png",
                  figurePicture(160, 240, body, rgb(240, 200, 160), rgb(250, 230, 90)));
        ++i;
    }
    SSceneNode root = kit.root("GDialogScene", {"MainMenu"});
    root.at(0, 0, overlayDepth("scenes/DialogScene.tscn"));
    SSceneNode scene("SceneNode", "Scene");
    CCanvas shade(64, 64, argb(120, 10, 10, 30));
    scene.add(kit.picture("shade", "MainMenu", "dialog_shade", shade, 0, 0, 0)
                  .set("vector3d", "Scale", vec3(kDesignWidth / 64.0, kDesignHeight / 64.0, 1)));
    // The hero on the left; the game moves the speaker on the right to the place its portrait
    // table gives (x 764 to 894), so the bubbles speak from between the two.
    scene.add(kit.imageSprite("pers_left", "images/dialog/image/GG.png", kSafeLeft + 20, 300, 1));
    scene.add(kit.imageSprite("pers_right", "images/dialog/image/aborigen1.png", 880, 200, 1).placedByGame());
    const int bubbleLeft = kSafeLeft + 200;
    const int bubbleWidth = 380;
    const int bubbleHeight = 190;
    // The speech bubbles: "open" shows one, a state per speaker may restyle it.
    const char* const kSides[] = {"bubble_left", "bubble_right"};
    for (int side = 0; side < 2; ++side) {
        CCanvas back(bubbleWidth, bubbleHeight);
        back.panel(side == 0 ? 16 : 0, 0, bubbleWidth - 16, bubbleHeight, 24, 3, rgb(90, 70, 50),
                   rgb(252, 248, 232), rgb(240, 232, 210));
        // The tail toward the speaker.
        const double tip = side == 0 ? 0 : bubbleWidth;
        const double base = side == 0 ? 19 : bubbleWidth - 19;
        back.polygon({{base, 120}, {tip, 150}, {base, 150}}, rgb(90, 70, 50));
        back.polygon({{base + (side == 0 ? 1 : -1), 126}, {tip + (side == 0 ? 8 : -8), 146}, {base, 146}},
                     rgb(240, 232, 210));
        SSceneNode bubbleNode("BaseNode", kSides[side]);
        bubbleNode.at(bubbleLeft, 150, 2).state("open").state("Hero");
        for (const char* speaker : kPortraits) {
            bubbleNode.state(speaker);
        }
        bubbleNode.add(kit.picture("bg", "MainMenu", std::string("dialog_") + kSides[side], back, 0, 0, 0));
        bubbleNode.add(
            kit.text("text", "", FONT_DARK, side == 0 ? 40 : 24, 18, bubbleWidth - 64, bubbleHeight - 36, 1));
        scene.add(bubbleNode);
    }
    // Back steps a line back, Skip closes; any other control, Next, shows the next line.
    scene.add(kit.button("BackButton", "MainMenu", "Back", kSafeLeft + 230, 672, 170, 60, rgb(90, 110, 170)));
    scene.add(kit.button("NextButton", "MainMenu", "Next", kSafeLeft + 420, 672, 170, 60, rgb(110, 150, 80)));
    scene.add(
        kit.button("SkipButton", "MainMenu", "Skip", kSafeRight - 190, 672, 170, 60, rgb(150, 100, 60)));
    root.add(scene);
    writeScene(kit.data, kit.layout, "scenes/DialogScene.tscn", root);
}

// The level's figures on the results screen, one row each: its icon, its label and the figure
// the game writes into the text node.
struct SFigureRow {
    const char* node;
    const char* name; // of the row's icon and label
    const char* key;
    const char* label;
};
const SFigureRow kFigureRows[] = {
    {"TimeText", "time", "Results_time", "Time"},
    {"ResourceText", "resources", "Results_resources", "Resources gathered"},
    {"BuildingsText", "buildings", "Results_buildings", "Buildings raised"},
    {"EnemiesText", "enemies", "Results_enemies", "Enemies driven off"},
};

// The icons of the figure rows, in their order: a clock, the three resources, a house, an enemy.
std::vector<CCanvas> figureIcons() {
    const int size = 28;
    const int small = 16;
    CCanvas resources(size, size);
    resources.draw(iconPicture(small, kResources[1].icon, kResources[1].color), 6, 0);
    resources.draw(iconPicture(small, kResources[0].icon, kResources[0].color), 0, size - small);
    resources.draw(iconPicture(small, kResources[2].icon, kResources[2].color), size - small, size - small);
    return {iconPicture(size, 10, rgb(90, 130, 210)), resources, iconPicture(size, 4, rgb(190, 70, 50)),
            iconPicture(size, 9, rgb(170, 60, 60))};
}

void writeLevelResults(CKit& kit) {
    const char* const kFile = "scenes/LevelResultsScene.tscn";
    CCanvas badge = badgePicture(kAwardBadgeSize, rgb(200, 120, 220), rgb(255, 255, 255), 2);
    kit.image("levels/common/achivments/medalWL3/once/66.png", badge);
    SSceneNode root = kit.root("GLevelResultsScene", {"MainMenu"});
    // Over the level it was won in, which stays drawn under it.
    root.at(0, 0, overlayDepth(kFile));
    SSceneNode scene("SceneNode", "Scene");
    const SPalette palette{rgb(40, 60, 110), rgb(90, 120, 170), rgb(60, 90, 60), rgb(240, 200, 60),
                           rgb(255, 255, 255)};
    scene.add(kit.picture("bg", "MainMenu", "results_panel",
                          panelPicture(760, 600, palette, "Level complete"), 303, 84, 0));
    // Below the panel's title bar (its lower edge at 84 + 68).
    scene.add(kit.text("LevelCompleteText", "", FONT_BOLD, 343, 164, 680, 36));
    scene.add(kit.text("Congrats", "", FONT_REGULAR, 343, 204, 680, 30));
    // Right of the medal: per row the icon, the label and the figure, right-aligned.
    const std::vector<CCanvas> icons = figureIcons();
    std::vector<std::pair<std::string, std::string>> labels;
    for (size_t i = 0; i < icons.size(); ++i) {
        const SFigureRow& row = kFigureRows[i];
        const double y = 250 + 40.0 * i;
        scene.add(kit.picture(std::string(row.name) + "_icon", "MainMenu", std::string("results_") + row.name,
                              icons[i], 566, y + 3, 1));
        scene.add(kit.text(std::string(row.name) + "_label", std::string("%") + row.key + "%", FONT_REGULAR,
                           604, y, 236, 34, 1));
        scene.add(kit.text(row.node, "", FONT_BOLD, 846, y, 140, 34, 3));
        labels.push_back({row.key, row.label});
    }
    addTexts(kit, labels);
    // The medal won and the ribbon that takes its colour.
    SSceneNode medals("BaseNode", "medal");
    medals.at(383, 250, 2);
    static const struct {
        const char* name;
        uint32_t color;
    } kMedals[] = {
        {"gold", rgb(240, 200, 60)}, {"silver", rgb(200, 205, 215)}, {"bronze", rgb(190, 120, 60)}};
    SSceneNode ribbon("BaseNode", "lenta");
    ribbon.at(383, 230, 1);
    for (const auto& medal : kMedals) {
        medals.add(hidden(kit.picture(medal.name, "MainMenu", std::string("results_") + medal.name,
                                      badgePicture(140, medal.color, rgb(255, 255, 255), 0), 0, 0, 0)
                              .state("work")));
        ribbon.state(medal.name);
    }
    scene.add(medals);
    scene.add(ribbon);
    for (const auto& medal : kMedals) {
        SProbe probe = badgeProbe("medal", 140, medal.color, medal.name);
        probe.x += 383;
        probe.y += 250;
        kit.probe(kFile, probe);
    }
    // The awards row: slots "1" to "6" with their picture and the tag their tooltip reads. Row and
    // slots are controls, so the pointer reaches the slots and hovering one opens its tooltip.
    scene.add(kit.text("Award", "Awards", FONT_BOLD, 343, 420, 680, 34));
    const int rowX = 393;
    const int rowY = 460;
    const int slotSize = 80;
    const int slotMargin = (slotSize - kAwardBadgeSize) / 2;
    SSceneNode row("ControlNode", "achiv_medal");
    row.at(rowX, rowY, 2);
    for (int i = 1; i <= 6; ++i) {
        SSceneNode slot("ControlNode", std::to_string(i));
        slot.at((i - 1) * 96, 0, 0).size(slotSize, slotSize).pressable();
        slot.add(SSceneNode("SpriteNode", "img")
                     .at(slotMargin, slotMargin, 0)
                     .size(kAwardBadgeSize, kAwardBadgeSize));
        slot.add(hidden(kit.text("dic_tag", "", FONT_DARK, 0, 0, 80, 22)));
        row.add(slot);
    }
    scene.add(row);
    // The first win of level 1 earns one badge, the builder's bronze: the game moves a row of one
    // badge 250 to the right.
    SProbe award = badgeProbe("award", kAwardBadgeSize, awardTierColor(0), "bronze");
    award.x += rowX + 250 + slotMargin;
    award.y += rowY + slotMargin;
    kit.probe(kFile, award);
    // The game shows the tooltip 55 right of and 30 below a slot: its picture stands above the slot.
    const SPoint above = bubbleAbove(slotSize, 300, 110);
    const SPoint pivot = {55 - above.x, 30 - above.y};
    SSceneNode tooltip = bubble(kit, "MainMenu", "bubble", 300, 110, {}, pivot.x, pivot.y);
    tooltip.add(kit.text("Name", "", FONT_BOLD, 10 - pivot.x, 6 - pivot.y, 280, 34));
    tooltip.add(kit.text("Text", "", FONT_DARK, 10 - pivot.x, 42 - pivot.y, 280, 60));
    scene.add(tooltip);
    scene.add(kit.button("MainMenuButton", "MainMenu", "Menu", 363, 580, 190, 60, rgb(150, 100, 60)));
    scene.add(kit.button("RestartButton", "MainMenu", "Replay", 588, 580, 190, 60, rgb(90, 110, 170)));
    scene.add(kit.button("ContinueButton", "MainMenu", "Continue", 813, 580, 190, 60, rgb(110, 150, 80)));
    root.add(scene);
    writeScene(kit.data, kit.layout, kFile, root);
}

} // namespace

void writePlayScreens(CKit& kit) {
    writeInterface(kit);
    writeObjectIcons(kit);
    writeDialog(kit);
    writeLevelResults(kit);
}

} // namespace datagen
