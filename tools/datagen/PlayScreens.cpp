#include "tools/datagen/Generator.h"

#include "tools/datagen/Kit.h"

namespace datagen {

namespace {

const char* const kInterface = "Interface";

// The kinds the build panel offers, in its order.
const char* const kBuildKinds[] = {"farm", "mill", "mine", "lumbercamp", "sun", "lightning", "wind"};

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

SSceneNode hidden(SSceneNode node) {
    node.set("bool", "Visible", "false");
    return node;
}

SSceneNode openClose(SSceneNode node) {
    node.state("open").state("close");
    return node;
}

// A bubble: a hidden group with its backing and the texts named.
SSceneNode bubble(CKit& kit, const std::string& name, int w, int h, uint32_t color,
                  const std::vector<std::string>& texts) {
    CCanvas back(w, h);
    back.roundRect(0, 0, w, h, 14, color);
    SSceneNode node("BaseNode", name);
    node.add(kit.picture("bg", kInterface, name + "_bg", back, 0, 0, 0));
    double y = 10;
    for (const std::string& text : texts) {
        node.add(kit.text(text, "", FONT_DARK, 10, y, w - 20, 26));
        y += 30;
    }
    return hidden(node);
}

void writeInterface(CKit& kit) {
    SSceneNode root = kit.root("GBaseSceneNode", {kInterface});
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
    SSceneNode panel = openClose(SSceneNode("BaseNode", "active_panel"));
    panel.at(200, 640, 6);
    int k = 0;
    for (const char* kind : kBuildKinds) {
        const std::string name(kind);
        const double x = k++ * 120;
        SSceneNode button = kit.button(name + "_build", kInterface, name, x, 30, 110, 60, rgb(110, 150, 80));
        panel.add(button);
        SSceneNode prices("BaseNode", name + "_bubble");
        prices.at(x, -20, 1);
        for (int i = 0; i < 3; ++i) {
            const SResourceLook& look = kResources[2 - i];
            prices.add(kit.text(look.name, "0", FONT_DARK, i * 36, 0, 34, 20));
        }
        panel.add(hidden(prices));
        CCanvas lock(110, 60);
        lock.roundRect(0, 0, 110, 60, 10, argb(170, 40, 40, 50));
        panel.add(hidden(kit.picture("close_" + name, kInterface, "build_closed", lock, x, 30, 2)));
    }
    root.add(hidden(panel));
    // The objects panel on the right: six slots, and the holder of the slot animation.
    SSceneNode objects("BaseNode", "objects");
    objects.at(1290, 120, 6);
    for (int i = 1; i <= 6; ++i) {
        CCanvas frame(60, 60);
        frame.roundRect(0, 0, 60, 60, 10, argb(200, 70, 50, 30));
        SSceneNode slot("BaseNode", std::to_string(i));
        slot.at(0, (i - 1) * 70, 0).state("open");
        slot.add(kit.picture("frame", kInterface, "slot_frame", frame, 0, 0, 0));
        slot.add(hidden(SSceneNode("SpriteNode", "hg").at(6, 6, 1).size(48, 48)));
        slot.add(hidden(kit.text("count_text", "x", FONT_WHITE, 30, 38, 14, 20)));
        slot.add(hidden(kit.text("count", "0", FONT_WHITE, 42, 38, 20, 20, 1)));
        objects.add(slot);
    }
    objects.add(SSceneNode("BaseNode", "tmp").state("open"));
    root.add(objects);
    // The bubbles over the level's objects.
    root.add(bubble(kit, "bubble", 240, 160, argb(230, 250, 240, 210),
                    {"title_mid", "text", "1_text", "2_text", "3_text"}));
    root.add(bubble(kit, "simple_bubble", 260, 130, argb(230, 240, 240, 250),
                    {"title", "text", "inc_count_text"}));
    SSceneNode focus =
        bubble(kit, "focus_bubble", 220, 100, argb(230, 250, 250, 220), {"title", "inc_count_text"});
    SSceneNode icons("BaseNode", "res_img_left");
    icons.at(10, 62, 1);
    for (const SResourceLook& look : kResources) {
        icons.add(hidden(kit.picture(look.name, kInterface, std::string("bubble_") + look.name,
                                     iconPicture(28, look.icon, look.color), 0, 0, 0)));
    }
    focus.add(icons);
    root.add(focus);
    root.add(bubble(kit, "del_bubble", 200, 70, argb(230, 250, 220, 220), {"text"}));
    CCanvas marker(60, 40);
    marker.ellipse(30, 20, 28, 16, argb(120, 255, 250, 150));
    root.add(hidden(kit.picture("active_building", kInterface, "active_building", marker, 0, 0, 3)));
    CCanvas arrow(40, 50);
    arrow.polygon({{10, 0}, {30, 0}, {30, 26}, {40, 26}, {20, 50}, {0, 26}, {10, 26}}, rgb(250, 210, 60));
    root.add(hidden(kit.picture("arrow_top", kInterface, "arrow", arrow, 0, 0, 7)));
    root.add(hidden(kit.picture("arrow_tutorial", kInterface, "arrow", arrow, 0, 0, 7).state("default")));
    // The tutorial's hint panel: its texts and picture, placed by the tutorial.
    {
        CCanvas back(420, 150);
        back.roundRect(0, 0, 420, 150, 16, argb(235, 250, 244, 220));
        SSceneNode hint("BaseNode", "tutorial_list");
        hint.at(20, 80, 8);
        hint.add(kit.picture("bg", kInterface, "tutorial_bg", back, 0, 0, 0));
        hint.add(hidden(kit.picture("img", kInterface, "tutorial_img", iconPicture(64, 9, rgb(90, 130, 210)),
                                    10, 40, 1)));
        hint.add(kit.text("text_top", "", FONT_BOLD, 10, 8, 400, 30));
        hint.add(kit.text("text", "", FONT_REGULAR, 80, 40, 330, 100, 1));
        hint.add(kit.text("text_right", "", FONT_REGULAR, 10, 40, 330, 100, 1));
        root.add(hidden(hint));
    }
    // The freeze marks on the clock that the timing spell opens and closes.
    for (const char* name : {"timing_freeze", "clock_freeze"}) {
        CCanvas frost(48, 48);
        frost.ellipse(24, 24, 22, 22, argb(160, 180, 220, 255));
        root.add(openClose(kit.picture(name, kInterface, name, frost, name[0] == 't' ? 600 : 660, 10, 5)));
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

} // namespace

void writePlayScreens(CKit& kit) {
    writeInterface(kit);
    writeObjectIcons(kit);
}

} // namespace datagen
