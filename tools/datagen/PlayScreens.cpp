#include "tools/datagen/Generator.h"

#include "tools/datagen/Kit.h"

#include <algorithm>

namespace datagen {

namespace {

const char* const kInterface = "Interface";

// The medal clock of the top bar: the phase bar (its length the game's) and the clock face.
const int kMedalBarX = 820;
const int kMedalBarY = 24;
const int kMedalBarWidth = 281;
const int kClockX = 740;
const int kClockY = 6;
const int kClockSize = 64;

// The kinds the build panel offers, in its order.
const char* const kBuildKinds[] = {"farm", "mill", "mine", "lumbercamp", "sun", "lightning", "wind", "snow"};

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

SSceneNode openClose(SSceneNode node) {
    node.state("open", "", {setAtStart("bool", "Visible", "true")});
    node.state("close", "", {setAtStart("bool", "Visible", "false")});
    return node;
}

// A bubble: hidden, its backing its own picture, with the texts named. The game hides every part
// of a bubble before it shows the ones it fills, so the backing is no part of it.
SSceneNode bubble(CKit& kit, const std::string& name, int w, int h, uint32_t color,
                  const std::vector<std::string>& texts) {
    CCanvas back(w, h);
    back.roundRect(0, 0, w, h, 14, color);
    SSceneNode node = kit.picture(name, kInterface, name + "_bg", back, 0, 0, 0);
    double y = 10;
    for (const std::string& text : texts) {
        node.add(kit.text(text, "", FONT_DARK, 10, y, w - 20, 26));
        y += 30;
    }
    return hidden(node);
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
    SSceneNode node = bubble(kit, "bubble", 240, 160, argb(230, 250, 240, 210), {"text", "text_mid"});
    for (int i = 0; i < 3; ++i) {
        const SResourceLook& look = kResources[2 - i];
        const std::string row = std::to_string(i + 1);
        node.add(hidden(kit.picture(row, kInterface, std::string("bubble_") + look.name,
                                    iconPicture(28, look.icon, look.color), 20 + i * 70, 76, 1)));
        node.add(hidden(kit.text(row + "_text", "0", FONT_DARK, 50 + i * 70, 76, 36, 28, 1)));
    }
    node.add(hidden(kit.picture("food_warrior", kInterface, "bubble_food",
                                iconPicture(28, 5, kResources[0].color), 20, 110, 1)));
    node.add(hidden(kit.text("text_warrior", "5", FONT_DARK, 50, 110, 36, 28, 1)));
    return node;
}

// The prices or needed objects, and the yield, of the three resource icons under a part.
void addResourceIcons(CKit& kit, SSceneNode& part, bool twoSlots) {
    for (int i = 0; i < 3; ++i) {
        const SResourceLook& look = kResources[i];
        SSceneNode icon = hidden(kit.picture(std::string("img_") + look.name, kInterface,
                                             std::string("bubble_") + look.name,
                                             iconPicture(28, look.icon, look.color), 10, 0, 1));
        if (twoSlots) {
            // The first price stands in slot 1, the others in slot 2.
            icon.state("1", "", {setAtStart("vector3d", "Position", vec3(10, 0, 1))});
            icon.state("2", "", {setAtStart("vector3d", "Position", vec3(120, 0, 1))});
        }
        part.add(icon);
    }
}

// The bubble over a level object: its stage's title, what the stage needs and what it yields.
// Its backing is its own picture, as the bubbles' (the game hides its parts); a stage's
// "bubble_offset" opens it above the object.
SSceneNode objectBubble(CKit& kit) {
    CCanvas back(kObjectBubbleWidth, kObjectBubbleHeight);
    back.roundRect(0, 0, kObjectBubbleWidth, kObjectBubbleHeight, 14, argb(230, 240, 240, 250));
    SSceneNode node = kit.picture("simple_bubble", kInterface, "simple_bubble_bg", back, 0, 0, 0);
    const double textWidth = kObjectBubbleWidth - 20;
    node.add(kit.text("_title", "", FONT_BOLD, 10, 8, textWidth, 30)
                 .state("top", "", {setAtStart("vector3d", "Position", vec3(10, 8, 5))})
                 .state("bottom", "", {setAtStart("vector3d", "Position", vec3(10, 50, 5))}));
    node.add(kit.text("_bottom_text", "", FONT_DARK, 10, 50, textWidth, 60));
    SSceneNode needs("BaseNode", "_need");
    needs.at(0, 50, 1)
        .state("1_res", "", {setAtStart("vector3d", "Bounds", vec3(130, 30, 0))})
        .state("2_res", "", {setAtStart("vector3d", "Bounds", vec3(240, 30, 0))});
    needs.add(kit.text("need", "Needs", FONT_DARK, 10, -20, 120, 20, 1));
    needs.add(kit.text("count", "0", FONT_DARK, 44, 0, 60, 28, 1));
    needs.add(kit.text("count1", "0", FONT_DARK, 154, 0, 60, 28, 1));
    needs.add(SSceneNode("SpriteNode", "img_object").at(10, 0, 1).size(28, 28));
    needs.add(SSceneNode("SpriteNode", "img_object1").at(120, 0, 1).size(28, 28));
    addResourceIcons(kit, needs, true);
    node.add(hidden(needs));
    SSceneNode income("BaseNode", "_income");
    income.at(0, 90, 1)
        .state("top", "", {setAtStart("vector3d", "Position", vec3(0, 50, 1))})
        .state("bottom", "", {setAtStart("vector3d", "Position", vec3(0, 90, 1))});
    income.add(kit.text("income", "Gives", FONT_DARK, 10, -20, 120, 20, 1));
    income.add(kit.text("count", "0", FONT_DARK, 44, 0, 60, 28, 1));
    income.add(SSceneNode("SpriteNode", "img_object").at(10, 0, 1).size(28, 28));
    addResourceIcons(kit, income, false);
    node.add(hidden(income));
    return hidden(node);
}

// The objectives panel: nine rows, the first three shown, each with its marker; a row moves up
// into the place of a completed one ("2-1", "3-2") and the next comes into the third ("1-3").
void addObjectivesPanel(CKit& kit, SSceneNode& root) {
    const double x = 20;
    const double rowY[] = {70, 104, 138};
    CCanvas dot(14, 14);
    dot.ellipse(7, 7, 6, 6, rgb(250, 210, 60));
    for (int row = 1; row <= 9; ++row) {
        const double y = rowY[std::min(row, 3) - 1];
        SSceneNode text = kit.text("task" + std::to_string(row), "", FONT_WHITE, x + 20, y, 420, 30, 1);
        text.state("2-1", "", {positionMove(x + 20, rowY[1], x + 20, rowY[0], 5, 300)})
            .state("3-2", "", {positionMove(x + 20, rowY[2], x + 20, rowY[1], 5, 300)})
            .state("1-3", "", {positionMove(x + 20, rowY[2] + 34, x + 20, rowY[2], 5, 300)});
        text.add(hidden(kit.picture("m", kInterface, "task_marker", dot, -18, 8, 1)));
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

void writeInterface(CKit& kit) {
    // The game registers no plain base scene; the loading scene's class takes no key or press of
    // its own, so over the field it only holds the panels.
    SSceneNode root = kit.root("GLoadingLevelScene", {kInterface});
    // In front of everything of the field: the objects, the units and the bird.
    root.at(0, 0, kInterfaceDepth);
    // The stock row at the top: a text per resource, each with the star that flashes on income.
    for (int i = 0; i < 3; ++i) {
        const SResourceLook& look = kResources[i];
        const double x = 20 + i * 150;
        root.add(kit.picture(std::string(look.name) + "_icon", kInterface, std::string("stock_") + look.name,
                             iconPicture(36, look.icon, look.color), x, 14, 4));
        SSceneNode text = kit.text(std::string(look.name) + "_text", "0", FONT_WHITE, x + 42, 14, 90, 36, 1);
        CCanvas star(20, 20);
        star.polygon(
            {{10, 0}, {13, 7}, {20, 8}, {14, 12}, {16, 20}, {10, 15}, {4, 20}, {6, 12}, {0, 8}, {7, 7}},
            rgb(255, 240, 120));
        text.add(hidden(kit.picture("star", kInterface, "stock_star", star, 70, -6, 1).state("work")));
        root.add(text);
    }
    // The build panel along the bottom: per kind its button, its price bubble and its lock.
    // Opening shows it and closing hides it. A control, so that the pointer reaches its buttons: a
    // plain node takes no pointer events.
    SSceneNode panel = openClose(SSceneNode("ControlNode", "active_panel"));
    const int buttonWidth = 150;
    const int buttonStep = buttonWidth + 6;
    const int kinds = static_cast<int>(std::size(kBuildKinds));
    panel.at((kDesignWidth - (kinds * buttonStep - 6)) / 2, 640, 6);
    // One label size for the whole row: the size at which the longest name fits.
    int labelScale = 3;
    for (const char* kind : kBuildKinds) {
        labelScale = std::min(labelScale, buttonLabelScale(kind, buttonWidth, 60));
    }
    int k = 0;
    for (const char* kind : kBuildKinds) {
        const std::string name(kind);
        const double x = k++ * buttonStep;
        SSceneNode button = kit.button(name + "_build", kInterface, name, x, 30, buttonWidth, 60,
                                       rgb(110, 150, 80), labelScale);
        panel.add(button);
        // The snow kind has no price of its own: the panel never offers it.
        if (name != "snow") {
            SSceneNode prices("BaseNode", name + "_bubble");
            prices.at(x, -20, 1);
            for (int i = 0; i < 3; ++i) {
                const SResourceLook& look = kResources[2 - i];
                prices.add(kit.text(look.name, "0", FONT_DARK, i * 36, 0, 34, 20));
            }
            panel.add(hidden(prices));
        }
        CCanvas lock(buttonWidth, 60);
        lock.roundRect(0, 0, buttonWidth, 60, 10, argb(110, 40, 40, 50));
        // In front of the button: its face draws at 4, its text part at 5.
        SSceneNode closed = kit.picture("close_" + name, kInterface, "build_closed", lock, x, 30, 6);
        // The game never opens the snow kind's lock: it stays on.
        panel.add(name == "snow" ? closed : hidden(closed));
    }
    // The hint beside a hovered build button: the kind's title, or a tower's, and its yield. The
    // game places it at the button and hides its parts before it fills them: its backing is its
    // own picture, drawn above the place.
    {
        CCanvas back(220, 110);
        back.roundRect(0, 0, 220, 110, 14, argb(235, 250, 244, 220));
        SSceneNode hint = kit.picture("bubble", kInterface, "build_hint_bg", back, 0, 0, 0);
        hint.set("vector2d", "ImagePivotPoint", "0;120");
        hint.add(kit.text("title", "", FONT_BOLD, 10, -110, 200, 30));
        hint.add(kit.text("title_mid", "", FONT_BOLD, 10, -90, 200, 50));
        hint.add(kit.text("inc_count_text", "", FONT_DARK, 60, -60, 100, 30, 1));
        hint.add(resourceIcons(kit, "res_img_left", 20, -60));
        panel.add(hidden(hint));
    }
    root.add(hidden(panel));
    // The objects panel on the right: six slots, and the holder of the slot animation.
    SSceneNode objects("BaseNode", "objects");
    objects.at(1290, 120, 6);
    for (int i = 1; i <= 6; ++i) {
        CCanvas frame(60, 60);
        frame.roundRect(0, 0, 60, 60, 10, argb(200, 70, 50, 30));
        SSceneNode slot("ControlNode", std::to_string(i));
        slot.at(0, (i - 1) * 70, 0).state("open");
        slot.add(kit.picture("frame", kInterface, "slot_frame", frame, 0, 0, 0));
        slot.add(hidden(SSceneNode("SpriteNode", "hg").at(6, 6, 1).size(48, 48)));
        slot.add(hidden(kit.text("count_text", "x", FONT_WHITE, 30, 38, 14, 20)));
        slot.add(hidden(kit.text("count", "0", FONT_WHITE, 42, 38, 20, 20, 1)));
        // Empty until an object comes in: the game opens the slot then.
        objects.add(hidden(slot));
    }
    // The states a slot takes when the slots above it empty: each moves it to its place.
    SSceneNode holder("BaseNode", "tmp");
    holder.state("open");
    for (int i = 1; i <= 6; ++i) {
        holder.state(std::to_string(i), "", {setAtStart("vector3d", "Position", vec3(0, (i - 1) * 70, 0))});
    }
    objects.add(holder);
    root.add(objects);
    // The bubbles over the level's objects.
    root.add(buildingBubble(kit));
    root.add(objectBubble(kit));
    SSceneNode focus = bubble(kit, "focus_bubble", 220, 100, argb(230, 250, 250, 220),
                              {"title", "title_mid", "inc_count_text"});
    focus.add(resourceIcons(kit, "res_img_left", 10, 62));
    root.add(focus);
    root.add(bubble(kit, "del_bubble", 200, 70, argb(230, 250, 220, 220), {"text"}));
    CCanvas marker(60, 40);
    marker.ellipse(30, 20, 28, 16, argb(120, 255, 250, 150));
    root.add(hidden(kit.picture("active_building", kInterface, "active_building", marker, 0, 0, 3)));
    CCanvas arrow(40, 50);
    arrow.polygon({{10, 0}, {30, 0}, {30, 26}, {40, 26}, {20, 50}, {0, 26}, {10, 26}}, rgb(250, 210, 60));
    root.add(hidden(kit.picture("arrow_top", kInterface, "arrow", arrow, 0, 0, 7).state("micro_work")));
    root.add(hidden(kit.picture("arrow_tutorial", kInterface, "arrow", arrow, 0, 0, 7).state("default")));
    // The tutorial's hint panel: its texts and picture, placed by the tutorial, which hides its
    // parts before it shows them: its backing is its own picture.
    {
        CCanvas back(420, 150);
        back.roundRect(0, 0, 420, 150, 16, argb(235, 250, 244, 220));
        SSceneNode hint = kit.picture("tutorial_list", kInterface, "tutorial_bg", back, 20, 80, 8);
        hint.add(hidden(kit.picture("img", kInterface, "tutorial_img", iconPicture(64, 9, rgb(90, 130, 210)),
                                    10, 40, 1)));
        hint.add(kit.text("text_top", "", FONT_BOLD, 10, 8, 400, 30));
        hint.add(kit.text("text", "", FONT_REGULAR, 80, 40, 330, 100, 1));
        hint.add(kit.text("text_right", "", FONT_REGULAR, 10, 40, 330, 100, 1));
        root.add(hidden(hint));
    }
    // The frost over the medal bar and the clock while the freeze skill stops the clock.
    {
        CCanvas bar(kMedalBarWidth + 8, 20);
        bar.roundRect(0, 0, kMedalBarWidth + 8, 20, 8, argb(150, 180, 220, 255));
        root.add(hidden(openClose(kit.picture("timing_freeze", kInterface, "timing_freeze", bar,
                                              kMedalBarX - 4, kMedalBarY - 4, 7))));
        CCanvas face(kClockSize, kClockSize);
        face.ellipse(kClockSize / 2.0, kClockSize / 2.0, kClockSize / 2.0 - 1, kClockSize / 2.0 - 1,
                     argb(140, 180, 220, 255));
        root.add(hidden(
            openClose(kit.picture("clock_freeze", kInterface, "clock_freeze", face, kClockX, kClockY, 7))));
    }
    // The medal clock: the bar of each phase, the markers that slide down as phases end, and the
    // clock face with its hands and the medal marks it shows.
    const std::pair<const char*, uint32_t> bars[] = {
        {"gold", rgb(240, 200, 60)}, {"silver", rgb(200, 200, 210)}, {"bronze", rgb(190, 120, 60)}};
    for (const auto& bar : bars) {
        CCanvas strip(kMedalBarWidth, 12);
        strip.roundRect(0, 0, kMedalBarWidth, 12, 5, bar.second);
        SSceneNode node =
            kit.picture(std::string("timing_") + bar.first, kInterface, std::string("medal_bar_") + bar.first,
                        strip, kMedalBarX, kMedalBarY, 4);
        root.add(bar.first == std::string("gold") ? node : hidden(node));
    }
    for (const char* marker : {"timing_m1", "timing_m2"}) {
        CCanvas notch(10, 20);
        notch.roundRect(0, 0, 10, 20, 3, rgb(80, 60, 40));
        const double x = marker[8] == '1' ? 900 : 1000;
        // The play scene rewrites the slide's two key frames from where the marker stands.
        root.add(kit.picture(marker, kInterface, "medal_marker", notch, x, 20, 5)
                     .state("work", "", {positionMove(x, 20, x, 80, 5, 400)}));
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
    root.add(kit.text("level_text", "", FONT_WHITE, 480, 14, kClockX - 20 - 480, 36));
    root.add(kit.button("menu_button", kInterface, "Menu", 1236, 8, 120, 48, rgb(150, 100, 60)));
    addObjectivesPanel(kit, root);
    root.add(effects(kit, "salut", rgb(250, 210, 90), true));
    root.add(effects(kit, "lightning", rgb(200, 220, 255), false));
    // The start panel the level opens with: its picture, title and text.
    {
        CCanvas back(520, 340);
        back.roundRect(0, 0, 520, 340, 20, argb(240, 250, 240, 215));
        SSceneNode start("BaseNode", "start_panel");
        start.at(423, 200, 9);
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
        kit.layout.control("levels/Interface.tscn", "start_panel", 423, 200, 520, 340);
        root.add(
            hidden(kit.text("press_to_continue", "Click the field to begin", FONT_WHITE, 483, 560, 400, 36)));
    }
    writeScene(kit.data, kit.layout, "levels/Interface.tscn", root);
}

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
    CCanvas shade(kDesignWidth, kDesignHeight);
    shade.fillRect(0, 0, kDesignWidth, kDesignHeight, argb(120, 10, 10, 30));
    scene.add(kit.picture("shade", "MainMenu", "dialog_shade", shade, 0, 0, 0));
    scene.add(kit.imageSprite("pers_left", "images/dialog/image/GG.png", 160, 300, 1));
    scene.add(kit.imageSprite("pers_right", "images/dialog/image/aborigen1.png", 1050, 300, 1));
    // The speech bubbles: "open" shows one, a state per speaker may restyle it.
    const char* const kSides[] = {"bubble_left", "bubble_right"};
    for (int side = 0; side < 2; ++side) {
        CCanvas back(560, 180);
        back.roundRect(0, 0, 560, 180, 24, rgb(252, 248, 232));
        SSceneNode bubbleNode("BaseNode", kSides[side]);
        bubbleNode.at(side == 0 ? 320 : 480, 120, 2).state("open").state("Hero");
        for (const char* speaker : kPortraits) {
            bubbleNode.state(speaker);
        }
        bubbleNode.add(kit.picture("bg", "MainMenu", "dialog_bubble", back, 0, 0, 0));
        bubbleNode.add(kit.text("text", "", FONT_DARK, 24, 20, 512, 140, 1));
        scene.add(bubbleNode);
    }
    scene.add(kit.button("BackButton", "MainMenu", "Next", 1120, 660, 180, 60, rgb(110, 150, 80)));
    scene.add(kit.button("SkipButton", "MainMenu", "Skip", 920, 660, 180, 60, rgb(150, 100, 60)));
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
        slot.add(hidden(kit.text("dic_tag", "", FONT_DARK, 0, 0, 80, 20)));
        row.add(slot);
    }
    scene.add(row);
    // The first win of level 1 earns one badge, the builder's bronze: the game moves a row of one
    // badge 250 to the right.
    SProbe award = badgeProbe("award", kAwardBadgeSize, awardTierColor(0), "bronze");
    award.x += rowX + 250 + slotMargin;
    award.y += rowY + slotMargin;
    kit.probe(kFile, award);
    SSceneNode tooltip = bubble(kit, "bubble", 300, 110, argb(235, 250, 244, 220), {"Name", "Text"});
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
