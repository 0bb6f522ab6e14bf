/*
 * Supplies the pieces that the generator's writers assemble screens from. The helpers draw or
 * accept a picture, register it in an atlas or as a file, and hand back a scene node that refers
 * to it by path. Sizes are taken from the registered pictures, so a picture has to be added before
 * a node is made for it. Alongside the scenes, the probe methods note in the layout which colour
 * is expected at which place of a screen. The templates shared by the controls are built here too,
 * and they draw into the same MainMenu atlas.
 */
#include "tools/datagen/Kit.h"

#include "tools/datagen/Fonts.h"

namespace datagen {

namespace {

const uint32_t kSwitchOn = rgb(58, 120, 200);
const uint32_t kSwitchOff = rgb(176, 60, 48);
const int kFadeMs = 200;

// The feedback of a control's picture: warmer under the pointer, darker while pressed.
void addControlFeedback(SSceneNode& picture) {
    // Each state sets its tint outright, so the states that end something, such as KillPressed or
    // NormalKillHover, must be listed with ffffffff to take the earlier tint off again. The
    // colours are AARRGGBB: fffff2c8 keeps red full and lowers blue the most, which gives the warm
    // look.
    const char* const kStates[][2] = {
        {"Normal", "ffffffff"},         {"Focus", "ffffffff"},       {"KillFocus", "ffffffff"},
        {"NormalHover", "fffff2c8"},    {"FocusHover", "fffff2c8"},  {"NormalKillHover", "ffffffff"},
        {"FocusKillHover", "ffffffff"}, {"Pressed", "ffd8c8b0"},     {"KillPressed", "ffffffff"},
        {"NormalDisable", "ff909090"},  {"FocusDisable", "ff909090"}};
    for (const auto& state : kStates) {
        picture.state(state[0], std::string(), {setAtStart("color", "TintColor", state[1])});
    }
}

// A template's "Image" part showing frame (none: the control sets it), with the feedback.
SSceneNode controlPicture(const std::string& frame) {
    SSceneNode image("SpriteNode", "Image");
    image.at(0, 0, 0);
    // With an empty frame the texture reference is left out altogether, instead of pointing to an
    // empty path. The Button template relies on this, as each button brings its own image.
    if (!frame.empty()) {
        image.ref("atlasTexture", "AtlasTexture", frame);
    }
    addControlFeedback(image);
    return image;
}

} // namespace

CKit::CKit() {
    // The first name is the key that atlas() and root() look up; the second is handed to the atlas
    // with it. An atlas has to be listed here before any writer can use it.
    static const char* const kAtlases[][2] = {
        {"MainMenu", "mainmenu"},   {"Peoples", "peoples"},     {"PeoplesWarriors", "warriors"},
        {"Buildings", "buildings"}, {"Interface", "interface"}, {"Weather", "weather"},
        {"Animals", "animals"},     {"Objects", "objects"},     {"EnemyOgre", "ogre"},
        {"EnemyGoblin", "goblin"},
    };
    for (const auto& entry : kAtlases) {
        atlases.emplace(entry[0], CAtlas(entry[0], entry[1]));
    }
}

CAtlas& CKit::atlas(const std::string& name) {
    // at() throws for an unknown name, so a misspelt atlas stops the generator at once, where
    // operator[] would quietly work on a new entry.
    return atlases.at(name);
}

void CKit::image(const std::string& path, const CCanvas& picture) {
    // The ending decides the encoding, and the comparison is case-sensitive: "Logo.jpg" becomes a
    // JPEG, while "Logo.JPG" would be stored as PNG. The length test comes first because size() is
    // unsigned, and subtracting 4 from a shorter length would wrap round.
    const bool jpeg = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
    data.addFile(path, jpeg ? picture.jpeg(90) : picture.png());
    // Remembered for imageSprite, which sizes its node from this entry. A second picture under the
    // same path replaces the size.
    m_imageSizes[path] = {picture.width(), picture.height()};
}

SFrameSize CKit::imageSize(const std::string& path) const {
    const auto found = m_imageSizes.find(path);
    // An unknown path gives a default size and no error, so image() has to run before a sprite is
    // made for that path.
    return found == m_imageSizes.end() ? SFrameSize() : found->second;
}

SSceneNode CKit::root(const std::string& type, std::vector<std::string> collections) const {
    SSceneNode node(type, std::string());
    // Forward and back, a screen fades in as it comes and out as it goes; the slides and the
    // stay-in-place transition are instant.
    for (const std::string& name : transitionStateNames()) {
        // Only the alpha changes between the two colours, from 00 to FF; the white part is equal
        // in both, so the screen does not shift in colour while it fades. Leaving uses the same
        // pair the other way round.
        if (name == "NavTo" || name == "NavBackTo") {
            node.state(name, std::string(), {tintFade(0x00FFFFFFu, 0xFFFFFFFFu, kFadeMs)});
        } else if (name == "NavFrom" || name == "NavBackFrom") {
            node.state(name, std::string(), {tintFade(0xFFFFFFFFu, 0x00FFFFFFu, kFadeMs)});
        } else {
            // The remaining transitions set full opacity at their start, so a tint left at alpha 0
            // by an earlier fade out does not carry over.
            node.state(name, std::string(), {setAtStart("color", "TintColor", "ffffffff")});
        }
    }
    for (const std::string& collection : collections) {
        // Goes to the map directly because this method is const and atlas() is not. An unknown
        // collection name throws here as well.
        node.uses.push_back(atlases.at(collection).collectionPath());
    }
    return node;
}

SSceneNode CKit::imageSprite(const std::string& name, const std::string& path, double x, double y,
                             double z) const {
    const SFrameSize size = imageSize(path);
    SSceneNode node("SpriteNode", name);
    node.at(x, y, z).size(size.width, size.height).ref("atlasTexture", "AtlasTexture", path);
    return node;
}

SSceneNode CKit::frameSprite(const std::string& name, const std::string& atlasName,
                             const std::string& picture, double x, double y, double z) {
    const CAtlas& source = atlas(atlasName);
    // The node takes the picture's own size. A caller that wants it stretched sets another size on
    // the returned node, as the volume bar in sharedTemplates does.
    const SFrameSize size = source.size(picture);
    SSceneNode node("SpriteNode", name);
    node.at(x, y, z).size(size.width, size.height).ref("atlasTexture", "AtlasTexture", source.frame(picture));
    return node;
}

SSceneNode CKit::picture(const std::string& name, const std::string& atlasName,
                         const std::string& pictureName, CCanvas image, double x, double y, double z) {
    // The picture has to be in the atlas before frameSprite asks for its size and frame. The
    // canvas is taken by value and moved, so a caller that is done with it can avoid a copy.
    atlas(atlasName).add(pictureName, std::move(image));
    return frameSprite(name, atlasName, pictureName, x, y, z);
}

SSceneNode CKit::text(const std::string& name, const std::string& content, EFont font, double x, double y,
                      double w, double h, int align) const {
    SSceneNode node("TextNode", name);
    // Texts lie at depth 5 and buttons at 4, so a text placed over a button is drawn in front of
    // it.
    node.at(x, y, 5).size(w, h).ref("font", "Font", kFonts[font].path);
    node.set("int", "TextHAlign", std::to_string(align))
        .set("int", "TextVAlign", "2")
        .set("bool", "WordWrap", "true");
    // Without content the node has no Text attribute at all, which suits texts that are filled in
    // later.
    if (!content.empty()) {
        node.set("stringw", "Text", content);
    }
    return node;
}

SSceneNode CKit::button(const std::string& name, const std::string& atlasName, const std::string& label,
                        double x, double y, int w, int h, uint32_t color, int labelScale) {
    // A button "Exit" of 120 by 52 gets the face "button_Exit_120x52". Label and colour are not
    // part of the name, so within one atlas, name and size together have to identify one look.
    const std::string face = "button_" + name + "_" + std::to_string(w) + "x" + std::to_string(h);
    atlas(atlasName).add(face, buttonPicture(label, w, h, color, labelScale));
    SSceneNode node("ButtonNode", name);
    // "Button" is the template from sharedTemplates. Its image part has no picture, so the face is
    // given to the button itself through Image.
    node.at(x, y, 4).size(w, h).set("string", "TemplateName", "Button");
    node.ref("atlasTexture", "Image", atlas(atlasName).frame(face));
    node.pressable();
    return node;
}

void CKit::probeBackdrop(const std::string& screen, const CCanvas& picture, const std::string& state) {
    // Samples the square of 32 pixels that starts at (8, 8), so the backdrop must be at least 40
    // pixels wide and high and nothing may cover that corner of the screen.
    probePicture(screen, "backdrop", picture, 0, 0, 8, 8, 32, 32, state);
}

void CKit::probe(const std::string& screen, const std::string& name, int x, int y, uint32_t color) {
    probe(screen, {name, x, y, 32, 32, color, std::string()});
}

// The expected colour is the average over a rectangle given in the picture's own coordinates,
// while left and top say where the picture stands on the screen. With left 100 and x 8 the probe
// lies at 108. The rectangle must lie inside the picture, and w and h must be above zero, since
// their product is the divisor.
void CKit::probePicture(const std::string& screen, const std::string& name, const CCanvas& picture, int left,
                        int top, int x, int y, int w, int h, const std::string& state) {
    uint64_t sums[3] = {0, 0, 0};
    for (int row = y; row < y + h; ++row) {
        for (int column = x; column < x + w; ++column) {
            const uint32_t pixel = picture.pixel(column, row);
            // Red, green and blue are summed apart, because averaging whole pixel values would let
            // one channel run into the next. Alpha is left out, so the area should be opaque.
            sums[0] += (pixel >> 16) & 0xFF;
            sums[1] += (pixel >> 8) & 0xFF;
            sums[2] += pixel & 0xFF;
        }
    }
    // The cast widens the product to 64 bits before multiplying. The divisions below drop the
    // fraction: channel values 10 and 11 average to 10.
    const uint64_t count = static_cast<uint64_t>(w) * h;
    const uint32_t color = rgb(static_cast<uint32_t>(sums[0] / count), static_cast<uint32_t>(sums[1] / count),
                               static_cast<uint32_t>(sums[2] / count));
    probe(screen, {name, left + x, top + y, w, h, color, state});
}

void CKit::probe(const std::string& screen, const SProbe& probe) {
    // The other probe methods end here, so a screen's probes stand in the order of the calls.
    layout.screen(screen).probes.push_back(probe);
}

double overlayDepth(const std::string& file) {
    // In front of one another in the order they may open.
    static const std::pair<const char*, double> kDepths[] = {
        {"scenes/SelectPlayerScene.tscn", 300}, {"scenes/AuthorsScene.tscn", 300},
        {"scenes/MapTutorScene2.tscn", 300},    {"scenes/SelectPlayerInputNameScene.tscn", 400},
        {"scenes/DeletePlayerScene.tscn", 400}, {"scenes/ProfileErrorScene.tscn", 500},
        {"scenes/DialogScene.tscn", 500},       {"scenes/LevelResultsScene.tscn", 500},
        {"scenes/GameMenuScene.tscn", 500},     {"scenes/QuitScene.tscn", 600},
        {"scenes/GoToMapScene.tscn", 600},      {"scenes/ReplayScene.tscn", 600},
        {"scenes/GoToMainScene.tscn", 600},     {"scenes/AchivmentsScene.tscn", 650},
        {"scenes/OptionsScene.tscn", 700},      {"scenes/ScreenErrorScene.tscn", 800},
        {"scenes/SaveErrorScene.tscn", 900}};
    // The path has to match exactly. The menu at 500 and the quit question at 600 keep their order
    // above a level because both are raised by kOverLevelDepth. A file that is not listed gets
    // plain 0, without that base, and scenes with equal depth have no order between them.
    for (const auto& depth : kDepths) {
        if (file == depth.first) {
            return kOverLevelDepth + depth.second;
        }
    }
    return 0;
}

uint32_t badgeColor(EBadge badge) {
    // Indexed by the enum's value with no range check, so the colours must stand in the order of
    // EBadge. sharedTemplates counts through the same four with its button names: flag, gold,
    // silver, bronze.
    static const uint32_t kColors[] = {rgb(70, 150, 70), rgb(230, 186, 40), rgb(190, 196, 206),
                                       rgb(190, 120, 60)};
    return kColors[badge];
}

// The place is relative to the badge's corner. For a badge of 56 it gives x 24, y 44, width 8 and
// height 5, so it is centred on the middle at 28. Multiplying before dividing keeps the rounding
// small; below a size of 11 the height would become 0.
SProbe badgeProbe(const std::string& name, int size, uint32_t color, const std::string& state) {
    // Below the centre, under the mark and inside the face's ring.
    return {name, size * 3 / 7, size * 11 / 14, size / 7, size / 11, color, state};
}

// Returns the templates and, on the way, draws their pictures into the MainMenu atlas. It
// therefore has to run before the atlases are written, or the templates would refer to frames that
// the files lack.
std::vector<SSceneNode> CKit::sharedTemplates() {
    CAtlas& menu = atlas("MainMenu");
    std::vector<SSceneNode> templates;
    {
        SSceneNode button("BaseNode", "Button");
        button.add(controlPicture(std::string()));
        button.add(SSceneNode("TextNode", "Text").at(0, 0, 1).ref("font", "Font", kFonts[FONT_WHITE].path));
        templates.push_back(button);
    }
    static const char* const kBadges[] = {"Map_flag_button", "Map_gold_button", "Map_silver_button",
                                          "Map_bronze_button"};
    for (int i = 0; i < 4; ++i) {
        // The first badge is the flag, with a red mark and 0 as its last argument; the three
        // medals share a white mark and 1. Adding comes before menu.frame() below asks for the
        // same name.
        menu.add(kBadges[i], badgePicture(56, badgeColor(static_cast<EBadge>(i)),
                                          i == 0 ? rgb(220, 40, 40) : rgb(255, 255, 255), i == 0 ? 0 : 1));
        SSceneNode badge("BaseNode", kBadges[i]);
        // Not "Image": a button clears its image part when it has no image of its own.
        SSceneNode face = controlPicture(menu.frame(kBadges[i]));
        face.name = "Face";
        badge.add(face);
        templates.push_back(badge);
    }
    menu.add("switch_on", buttonPicture("ON", 120, 52, kSwitchOn));
    menu.add("switch_off", buttonPicture("OFF", 120, 52, kSwitchOff));
    CCanvas tick(28, 28);
    tick.line(4, 15, 11, 23, 5, rgb(255, 255, 255));
    tick.line(11, 23, 24, 5, 5, rgb(255, 255, 255));
    menu.add("switch_tick", tick);
    // Runs for 1 and then 0, so the blue toggle with "ON" comes first and the red one with "OFF"
    // second.
    for (int on = 1; on >= 0; --on) {
        SSceneNode toggle("BaseNode", on ? "OnOffBlueButton" : "OnOffRedButton");
        // Not "Image": a button clears its image part when it has no image of its own.
        SSceneNode face = controlPicture(menu.frame(on ? "switch_on" : "switch_off"));
        face.name = "Face";
        toggle.add(face);
        // Both toggles carry the tick. It is 28 pixels square, so at (86, 12) it ends 6 pixels
        // before the right edge of the face and is centred in its height of 52.
        toggle.add(frameSprite("g", "MainMenu", "switch_tick", 86, 12, 1));
        templates.push_back(toggle);
    }
    {
        CCanvas track(380, 30);
        track.panel(0, 0, 380, 30, 14, 3, rgb(70, 46, 26), rgb(120, 92, 64), rgb(150, 118, 84));
        menu.add("volume_track", track);
        CCanvas bar(8, 18);
        bar.verticalGradient(0, 0, 8, 18, rgb(250, 210, 90), rgb(220, 140, 30));
        menu.add("volume_bar", bar);
        menu.add("volume_knob", badgePicture(40, rgb(240, 230, 200), rgb(160, 110, 40), 1));
        SSceneNode slider("BaseNode", "VolumeSlider");
        // The parts share the middle line at 20 of the 40 pixels: the track of 30 starts at 5, the
        // bar of 18 at 11, and the knob of 40 at 0. Changing one height means moving its y.
        slider.size(380, 40);
        slider.add(frameSprite("SlidingArea", "MainMenu", "volume_track", 0, 5, 0));
        // The bar picture is only 8 pixels wide and is stretched along the track. It runs from 8
        // to 373, which keeps it inside the track's rounded ends.
        slider.add(frameSprite("Bg1", "MainMenu", "volume_bar", 8, 11, 1)
                       .size(365, 18)
                       .set("int", "ImageStretchX", "1"));
        slider.add(frameSprite("Knob", "MainMenu", "volume_knob", 0, 0, 2));
        templates.push_back(slider);
    }
    {
        // A player's slot. The list gives each slot its item's template, which the game leaves
        // empty: so the slot's pictures are its own parts, not a template's. The mark shows the
        // selected player: the list puts the selected slot into "Focus", and a slot pressed takes
        // the focus.
        CCanvas slot(420, 52);
        slot.panel(0, 0, 420, 52, 12, 2, rgb(96, 70, 40), rgb(246, 232, 200), rgb(226, 206, 166));
        menu.add("player_slot", slot);
        CCanvas selected(420, 52);
        selected.panel(0, 0, 420, 52, 12, 4, rgb(200, 120, 20), rgb(255, 230, 150), rgb(246, 200, 100));
        selected.polygon({{14, 16}, {26, 26}, {14, 36}}, rgb(150, 80, 20));
        menu.add("player_slot_selected", selected);
        SSceneNode list("BaseNode", "PlayersList");
        SSceneNode element("ButtonNode", "Element");
        // Four pixels higher than the slot's picture, which leaves a gap between one slot and the
        // next.
        element.size(420, 56);
        SSceneNode frame = frameSprite("frame", "MainMenu", "player_slot", 0, 0, 0);
        addControlFeedback(frame);
        element.add(frame);
        // Depth 0.5 puts the mark over the frame at 0 and under the text at 1. It starts hidden,
        // so no slot looks selected before the list gives one the focus.
        SSceneNode mark = hidden(frameSprite("mark", "MainMenu", "player_slot_selected", 0, 0, 0.5));
        for (const char* state :
             {"Focus", "FocusHover", "FocusKillHover", "FocusDisable", "Pressed", "KillPressed"}) {
            mark.state(state, std::string(), {setAtStart("bool", "Visible", "true")});
        }
        // This list and the one above together name the eleven states of addControlFeedback, each
        // once. A state missing from both would leave the mark as the previous state had set it.
        for (const char* state : {"Normal", "KillFocus", "NormalHover", "NormalKillHover", "NormalDisable"}) {
            mark.state(state, std::string(), {setAtStart("bool", "Visible", "false")});
        }
        element.add(mark);
        element.add(SSceneNode("TextNode", "Text")
                        .at(36, 0, 1)
                        .size(370, 52)
                        .set("int", "TextVAlign", "2")
                        .ref("font", "Font", kFonts[FONT_BOLD].path));
        list.add(element);
        templates.push_back(list);
    }
    {
        // The name field: the text part the edit node lays out, with its caret inside and the
        // mark of a selected text behind the letters.
        CCanvas caret(3, 36, rgb(60, 36, 20));
        menu.add("edit_caret", caret);
        CCanvas selection(4, 4, rgb(150, 200, 250));
        menu.add("edit_selection", selection);
        SSceneNode field("BaseNode", "EditField");
        SSceneNode text("TextNode", "Text");
        text.size(428, 48).set("int", "TextVAlign", "2").ref("font", "Font", kFonts[FONT_BOLD].path);
        // The caret is 36 high, so at y 6 it is centred in the text's height of 48.
        text.add(frameSprite("Cursor", "MainMenu", "edit_caret", 0, 6, 1));
        SSceneNode selected = frameSprite("Selection", "MainMenu", "edit_selection", 0, 0, -0.5);
        selected.set("bool", "Visible", "false");
        text.add(selected);
        field.add(text);
        templates.push_back(field);
    }
    return templates;
}

} // namespace datagen
