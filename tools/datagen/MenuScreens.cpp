/*
 * Draws the pictures of the menu, map, cartoon and loading screens in code and writes the scenes
 * that show them. writeMenuScreens hands one CKit to a writer per screen; a writer paints
 * canvases, gives them to the kit as standalone images or as frames of the shared "MainMenu"
 * atlas, builds a node tree and passes it to writeScene. Dialogs go through openOverlay, get their
 * controls, and end in writeOverlay. Several writers also leave probes with the kit, which tie a
 * place on a screen to the colour or picture expected there. The level loading screen shows bar
 * images that only the intro writer paints, so the two belong together.
 */
#include "tools/datagen/Generator.h"

#include "tools/datagen/Campaign.h"
#include "tools/datagen/Fonts.h"
#include "tools/datagen/Kit.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace datagen {

namespace {

// The fields run top, bottom, ground, accent, ink, the order in which the cartoon writer rebuilds
// a palette from its parts. A colour put in the wrong slot still compiles, since they are plain
// values.
const SPalette kMenuPalette = {rgb(120, 186, 232), rgb(226, 240, 214), rgb(92, 150, 70), rgb(188, 110, 44),
                               rgb(60, 40, 24)};
const SPalette kIntroPalette = {rgb(40, 48, 96), rgb(170, 110, 120), rgb(60, 54, 90), rgb(150, 90, 160),
                                rgb(250, 240, 230)};
const SPalette kMapPalette = {rgb(104, 168, 210), rgb(196, 224, 170), rgb(120, 170, 84), rgb(160, 104, 52),
                              rgb(60, 40, 24)};
// Only the starting point for the cartoon: its backgrounds blend the top and ground colours with
// others by layer number, and take bottom, accent and ink unchanged.
const SPalette kCartoonPalette = {rgb(250, 210, 150), rgb(250, 240, 220), rgb(200, 140, 90),
                                  rgb(120, 70, 140), rgb(50, 30, 20)};
const SPalette kOverlayPalette = {rgb(120, 90, 60), rgb(240, 222, 186), rgb(120, 90, 60), rgb(150, 90, 40),
                                  rgb(50, 34, 20)};
const SPalette kAwardsPalette = {rgb(70, 40, 90), rgb(200, 160, 220), rgb(90, 60, 110), rgb(180, 120, 40),
                                 rgb(250, 240, 230)};

// Button faces. Green goes to the answer that confirms or moves on, red to QUIT and DELETE, and
// blue and brown to the rest. The main menu's probe repaints the PLAY button from kGreen too, so a
// new shade here reaches both the button and its probe.
const uint32_t kGreen = rgb(78, 150, 64);
const uint32_t kBrown = rgb(168, 104, 48);
const uint32_t kBlue = rgb(60, 118, 190);
const uint32_t kRed = rgb(182, 62, 50);

// This one atlas serves the main menu, the dialogs, the map, the awards and the cartoon's small
// layers. Their frame names therefore share one space, and two different pictures need two
// different names.
const char* const kMenu = "MainMenu";
// Painted into both the intro's title and the main menu's banner. Each fits the letters to its own
// width through labelScaleToFit, so a longer title comes out in smaller letters there.
const char* const kTitle = "WEATHERKEEPERS";

// An overlay screen: its root in front of what it opens over, and its "Scene" holding a dimming
// sheet over the scene below and a centred panel of the size.
struct SOverlay {
    // The two nodes are kept apart while a dialog is built: callers fill the scene, and only
    // writeOverlay puts it into the root.
    SSceneNode root;
    SSceneNode scene;
};

// Dividing by 2.0 keeps the half pixel when the free width is odd. Callers add their own offsets
// to this value, so the controls shift together with the panel.
double panelLeft(int w) {
    return (kDesignWidth - w) / 2.0;
}

// Overlays open over the main menu among others: their panels stand below its title and greeting,
// centred in the room under them; a panel taller than that room (the pause menu, over levels
// only) stands in the middle of the screen.
double panelTop(int h) {
    // A panel exactly as tall as the room still goes below the title, with its top at kOverlayTop.
    // Both halves are integer divisions, so tops are whole numbers, unlike panelLeft, which can
    // end in a half.
    const int room = kDesignHeight - kOverlayTop;
    return h <= room ? kOverlayTop + (room - h) / 2 : (kDesignHeight - h) / 2;
}

// The title is painted into the panel picture itself, so each dialog needs its own picture name
// even where sizes match. The overlay comes back unfinished: nothing is written, and the scene is
// not in the root, until writeOverlay runs.
SOverlay openOverlay(CKit& kit, const std::string& file, const std::string& type, const std::string& picture,
                     const std::string& title, int w, int h) {
    SOverlay overlay{kit.root(type, {kMenu}), SSceneNode("SceneNode", "Scene")};
    overlay.root.at(0, 0, overlayDepth(file));
    CCanvas dim(64, 64, argb(120, 20, 12, 6));
    kit.atlas(kMenu).add("dim", dim);
    // The sheet has a single colour, so 64 x 64 pixels stretched over the whole design size look
    // the same as a full-size picture and take little atlas room. It lies at depth 0 and the panel
    // at 1, which leaves the panel undimmed.
    overlay.scene.add(kit.frameSprite("dim", kMenu, "dim", 0, 0, 0)
                          .set("vector3d", "Scale", vec3(kDesignWidth / 64.0, kDesignHeight / 64.0, 1)));
    overlay.scene.add(kit.picture("panel", kMenu, picture, panelPicture(w, h, kOverlayPalette, title),
                                  panelLeft(w), panelTop(h), 1));
    return overlay;
}

// Call this last, once for each openOverlay. It adds the scene to the root as it stands at that
// moment and writes the file at once, so controls have to be in the scene before.
void writeOverlay(CKit& kit, const std::string& file, SOverlay& overlay) {
    overlay.root.add(overlay.scene);
    writeScene(kit.data, kit.layout, file, overlay.root);
}

// Paints two slides, lists them with their times in logos/Logos.xml, and writes a scene with two
// sprites to show them. The sprites name no image here: the slides are tied to the XML list
// through addReference instead.
void writeLogos(CKit& kit) {
    const char* const kFile = "scenes/LogosScene.tscn";
    static const char* const kSlides[] = {"logos/studio.png", "logos/engine.png"};
    static const char* const kWords[][2] = {{"A HOMEGROWN", "PRODUCTION"}, {"MADE WITH", "OUR OWN ENGINE"}};
    SXmlElement logos("Logos", true);
    for (int i = 0; i < 2; ++i) {
        CCanvas slide(kDesignWidth / 2, kDesignHeight / 2, i == 0 ? rgb(24, 30, 44) : rgb(250, 246, 236));
        const uint32_t ink = i == 0 ? rgb(240, 214, 150) : rgb(60, 90, 130);
        slide.ring(kDesignWidth / 4.0, 130, 70, 58, ink);
        slide.ellipse(kDesignWidth / 4.0, 130, 30, 30, ink);
        slide.label(kWords[i][0], 0, 220, kDesignWidth / 2, 40, 4, ink);
        slide.label(kWords[i][1], 0, 270, kDesignWidth / 2, 40, 4, ink);
        kit.image(kSlides[i], slide);
        logos.add("Logo").set("Image", kSlides[i]).set("Time", "1800").set("Skippable", "true");
        kit.data.addReference("logos/Logos.xml", kSlides[i]);
        // The slide is painted at half size and shown at scale 2, so canvas pixel 4, 4 lands at 8,
        // 8 on the screen. The 32 x 32 area from there is canvas 4 to 20, plain background well
        // clear of the ring and the words. The last field tells the slides apart, "1" and "2".
        kit.probe(kFile, {"slide", 8, 8, 32, 32, slide.pixel(4, 4), std::to_string(i + 1)});
    }
    kit.data.addFile("logos/Logos.xml", writeXmlDocument(logos));

    SSceneNode root = kit.root("GLogosScene", {});
    // The intro comes in while the last slide is still drawn: behind it.
    root.at(0, 0, -100);
    SSceneNode scene("SceneNode", "Scene");
    for (const char* name : {"Logo1", "Logo2"}) {
        SSceneNode logo("SpriteNode", name);
        logo.set("vector3d", "Scale", "2;2;1").state("Swap").state("Swap0");
        scene.add(logo);
    }
    root.add(scene);
    writeScene(kit.data, kit.layout, kFile, root);
}

// Writes one scene that serves two looks: the common one, and the level one, whose nodes carry the
// suffix "1". The level pictures are only stored as images here, while the node "Bg" starts with
// the common backdrop.
void writeIntro(CKit& kit) {
    const char* const kFile = "scenes/IntroScene.tscn";
    static const SPalette kLevelLooks[] = {
        {rgb(140, 200, 240), rgb(230, 244, 210), rgb(90, 160, 70), rgb(190, 120, 50), rgb(50, 34, 20)},
        {rgb(230, 190, 120), rgb(250, 230, 190), rgb(190, 140, 70), rgb(160, 90, 40), rgb(50, 34, 20)},
        {rgb(170, 200, 230), rgb(240, 246, 250), rgb(210, 224, 236), rgb(90, 120, 170), rgb(40, 50, 70)},
    };
    static const char* const kLevelImages[] = {"images/loading scene/11.jpg", "images/loading scene/22.jpg",
                                               "images/loading scene/33.jpg"};
    for (int i = 0; i < 3; ++i) {
        // The last argument differs for each picture, 20, 21 and 22, so the three do not share one
        // value as well as one layout.
        const CCanvas levelBackdrop = backdrop(kDesignWidth, kDesignHeight, kLevelLooks[i], 2, 20 + i);
        kit.image(kLevelImages[i], levelBackdrop);
        if (i == 0) {
            kit.probeBackdrop(kFile, levelBackdrop, "level");
        }
    }
    const CCanvas introBackdrop = backdrop(kDesignWidth, kDesignHeight, kIntroPalette, 1, 11);
    kit.image("images/loading scene/Logo.jpg", introBackdrop);
    // The common look's backdrop and, in the level look, the first levels' one.
    kit.probeBackdrop(kFile, introBackdrop, "common");
    SSceneNode root = kit.root("GIntroScene", {});
    SSceneNode scene("SceneNode", "Scene");
    scene.add(kit.imageSprite("Bg", "images/loading scene/Logo.jpg", 0, 0, 0));
    // The title, with air at its sides; within the middle that a 4:3 window shows.
    const int titleW = 960;
    CCanvas title(titleW, 150);
    // The letters have to fit into 960 - 2 * 20 = 920 pixels, and 10 is the largest scale asked
    // for. The canvas stays 960 wide, which is what leaves the air on both sides.
    title.label(kTitle, 0, 0, titleW, 150, labelScaleToFit(kTitle, titleW - 2 * 20, 10), rgb(255, 236, 180),
                argb(200, 40, 20, 40));
    kit.image("images/loading scene/title.png", title);
    scene.add(
        kit.imageSprite("Logo", "images/loading scene/title.png", (kDesignWidth - titleW) / 2.0, 150, 1));
    // The bar: a frame, the empty track whose Bounds the code reads, and the growing fill.
    const int barW = 600;
    // The frame is 12 pixels larger than the track on each side: 600 + 24 wide and 24 + 24 high.
    // The sprites below are set back by the same 12, so the three numbers have to change together.
    CCanvas frame(barW + 24, 48);
    frame.panel(0, 0, barW + 24, 48, 20, 4, rgb(60, 30, 20), rgb(120, 80, 60), rgb(90, 60, 44));
    kit.image("images/loading scene/bar_frame.png", frame);
    CCanvas fill(16, 24);
    fill.verticalGradient(0, 0, 16, 24, rgb(255, 220, 110), rgb(230, 140, 40));
    kit.image("images/loading scene/bar_fill.png", fill);
    CCanvas empty(16, 24, argb(120, 20, 10, 10));
    kit.image("images/loading scene/bar_empty.png", empty);
    const double barX = (kDesignWidth - barW) / 2.0;
    for (const char* suffix : {"", "1"}) {
        // The test asks whether the suffix is the empty string. The common look's bar lies at 600
        // and the level look's at 660; with frames 48 high from 588 and 648, 12 pixels stay free
        // between them.
        const double barY = suffix[0] == 0 ? 600 : 660;
        scene.add(kit.imageSprite(std::string("ProgressBg") + suffix, "images/loading scene/bar_frame.png",
                                  barX - 12, barY - 12, 1));
        SSceneNode track = kit.imageSprite(std::string("ProgressEmpty") + suffix,
                                           "images/loading scene/bar_empty.png", barX, barY, 2);
        // The picture is only 16 pixels wide, and the stretch flag spreads it over the 600 of the
        // node. The width matters beyond looks, because the track's Bounds give the full length of
        // the bar.
        track.size(barW, 24).set("int", "ImageStretchX", "1");
        // The level look binds its track without showing it: drawn, it would lie bare below the
        // common look's bar. Its frame is dark enough inside.
        if (suffix[0] != 0) {
            track.set("bool", "Visible", "false");
        }
        scene.add(track);
        // The fill starts 0 wide, an empty bar, and lies at depth 3 above the track at 2 and the
        // frame at 1.
        scene.add(kit.imageSprite(std::string("Progress") + suffix, "images/loading scene/bar_fill.png", barX,
                                  barY, 3)
                      .size(0, 24)
                      .set("int", "ImageStretchX", "1"));
    }
    // Below the common look's bar, where the level look's track lies: the backdrop shows.
    kit.probePicture(kFile, "track", introBackdrop, 0, 0, static_cast<int>(barX) + 200, 664, 200, 16,
                     "common");
    // The plate covers 380 to 580, ending 8 above the upper bar's frame at 588. Its two texts, 395
    // to 445 and 450 to 570, lie inside it with 20 pixels free at the left and right.
    CCanvas plate(900, 200);
    plate.panel(0, 0, 900, 200, 30, 5, rgb(80, 50, 30), rgb(250, 238, 210), rgb(230, 210, 170));
    kit.image("images/loading scene/plate.png", plate);
    scene.add(
        kit.imageSprite("podlojka", "images/loading scene/plate.png", (kDesignWidth - 900) / 2.0, 380, 1));
    scene.add(kit.text("level", "", FONT_BOLD, (kDesignWidth - 860) / 2.0, 395, 860, 50));
    scene.add(kit.text("text", "", FONT_REGULAR, (kDesignWidth - 860) / 2.0, 450, 860, 120));
    root.add(scene);
    writeScene(kit.data, kit.layout, kFile, root);
}

// Called once for each of two scene files, which get the same content. What is painted here goes
// under the same image and frame names both times, so the drawing must not depend on the file;
// only the scene and its probes do.
void writeMainMenu(CKit& kit, const std::string& file) {
    const CCanvas backdropPicture = backdrop(kDesignWidth, kDesignHeight, kMenuPalette, 2, 3);
    kit.image("images/main menu/bg.png", backdropPicture);
    SSceneNode root = kit.root("GChoiceLevelScene", {kMenu});
    SSceneNode scene("SceneNode", "Scene");
    scene.state("navTo").state("navFrom");
    scene.add(kit.imageSprite("bg_image", "images/main menu/bg.png", 0, 0, 0));
    CCanvas banner(700, 120);
    banner.panel(0, 0, 700, 120, 40, 6, rgb(90, 50, 20), rgb(250, 210, 120), rgb(220, 150, 60));
    // Clear of the banner's border (6) and its round ends.
    banner.label(kTitle, 0, 0, 700, 120, labelScaleToFit(kTitle, 700 - 2 * (6 + 8), 7), kTitleLabelColor,
                 argb(200, 90, 40, 10));
    scene.add(kit.picture("title", kMenu, "title_banner", banner, (kDesignWidth - 700) / 2.0, 40, 1));
    scene.add(kit.text("WelcomeText", "", FONT_WHITE, (kDesignWidth - 800) / 2.0, 176, 800, 44));
    struct SButton {
        const char* name;
        const char* label;
        uint32_t color;
    };
    // Five buttons of 72 with a step of 86 run from 250 to 594, and the last ends at 666. The
    // probe after the loop repeats the first entry's label, size, colour and place by hand, so
    // PLAY has to stay first and a change to it has to be made there as well.
    const SButton kButtons[] = {{"GameButton", "PLAY", kGreen},
                                {"OptionsButton", "OPTIONS", kBrown},
                                {"AuthorsButton", "CREDITS", kBrown},
                                {"ChangeLoginButton", "CHANGE PLAYER", kBlue},
                                {"QuitButton", "QUIT", kRed}};
    double y = 250;
    for (const SButton& button : kButtons) {
        scene.add(kit.button(button.name, kMenu, button.label, (kDesignWidth - 340) / 2.0, y, 340, 72,
                             button.color));
        y += 86;
    }
    // The play button's face left of its label, below its shine.
    kit.probePicture(file, "GameButton", buttonPicture("PLAY", 340, 72, kGreen), (kDesignWidth - 340) / 2,
                     250, 12, 31, 30, 10);
    // The chest and the tree: controls whose "bg" children open and sway under the pointer.
    CCanvas chest(150, 110);
    chest.panel(5, 30, 140, 76, 10, 5, rgb(70, 40, 16), rgb(190, 120, 50), rgb(150, 90, 36));
    chest.panel(0, 8, 150, 36, 14, 5, rgb(70, 40, 16), rgb(210, 140, 60), rgb(170, 100, 40));
    chest.fillRect(66, 36, 18, 22, rgb(240, 200, 80));
    kit.atlas(kMenu).add("chest", chest);
    CCanvas glow(150, 110);
    glow.ellipse(75, 60, 74, 54, argb(90, 255, 230, 120));
    kit.atlas(kMenu).add("chest_glow", glow);
    // The chest's right neighbour in the tree gets the same make-up: a pressable node with its own
    // atlas frame, and a child named "bg" that holds the states to be played.
    SSceneNode sunduk("ButtonNode", "sunduk");
    sunduk.at(kSafeLeft + 30, 590, 3).size(150, 110).set("string", "TemplateName", "Button");
    sunduk.ref("atlasTexture", "Image", kit.atlas(kMenu).frame("chest")).pressable();
    // The child's depth of -1 puts the glow behind the chest, so it shows only around the edges
    // and through gaps. The tree's "bg" uses 1 instead, because its leaves belong in front of the
    // crown.
    sunduk.add(kit.frameSprite("bg", kMenu, "chest_glow", 0, 0, -1).state("open").state("close"));
    scene.add(sunduk);
    CCanvas tree(190, 300);
    tree.fillRect(82, 170, 26, 130, rgb(110, 70, 36));
    tree.ellipse(95, 110, 90, 100, rgb(60, 130, 50));
    tree.ellipse(70, 90, 50, 50, rgb(80, 156, 64));
    kit.atlas(kMenu).add("tree", tree);
    CCanvas leaves(190, 300);
    leaves.ellipse(120, 70, 40, 30, argb(160, 120, 190, 90));
    kit.atlas(kMenu).add("tree_leaves", leaves);
    SSceneNode treeNode("ButtonNode", "tree");
    treeNode.at(kSafeRight - 210, 400, 3).size(190, 300).set("string", "TemplateName", "Button");
    treeNode.ref("atlasTexture", "Image", kit.atlas(kMenu).frame("tree")).pressable();
    treeNode.add(kit.frameSprite("bg", kMenu, "tree_leaves", 0, 0, 1).state("bottom").state("up"));
    scene.add(treeNode);
    // A plain group node: the body and the staff are separate sprites so that each can have its
    // own "work" state. The staff's place, 70 right and 10 up, is relative to the group.
    SSceneNode shaman("BaseNode", "shaman");
    shaman.at(kSafeRight - 310, 600, 3);
    shaman.add(kit.picture("body", kMenu, "shaman_body",
                           figurePicture(70, 110, rgb(120, 60, 140), rgb(230, 190, 150), rgb(250, 220, 80)),
                           0, 0, 0)
                   .state("work"));
    CCanvas staff(20, 120);
    staff.fillRect(8, 10, 5, 110, rgb(120, 80, 40));
    staff.ellipse(10, 10, 9, 9, rgb(120, 220, 250));
    shaman.add(kit.picture("staff", kMenu, "shaman_staff", staff, 70, -10, 1).state("work"));
    scene.add(shaman);
    root.add(scene);
    writeScene(kit.data, kit.layout, file, root);
    kit.probeBackdrop(file, backdropPicture);
}

// A question over the scene below: a panel with a text and two or more buttons in a row.
void writeQuestion(CKit& kit, const std::string& file, const std::string& type, const std::string& picture,
                   const std::string& title, const std::string& question,
                   const std::vector<std::pair<std::string, std::string>>& buttons) {
    // Every question has the same size, so a longer text has to fit the fixed box: it runs from 90
    // to 210 in the panel, and the buttons start at 340 - 100 = 240.
    const int w = 640;
    const int h = 340;
    SOverlay screen = openOverlay(kit, file, type, picture, title, w, h);
    SSceneNode& scene = screen.scene;
    scene.add(kit.text("question", question, FONT_REGULAR, panelLeft(w) + 40, panelTop(h) + 90, w - 80, 120));
    const int bw = 170;
    const double gap = 20;
    // The row is centred by its full width with gaps only between buttons. Two buttons take 2 *
    // 170 + 20 = 360; a single one takes 170 and stands in the middle. Three take 550 and still
    // fit the 640 panel, four would not.
    const double total = buttons.size() * bw + (buttons.size() - 1) * gap;
    double x = (kDesignWidth - total) / 2.0;
    for (const auto& button : buttons) {
        // Decided by the node's name, not by the words on it. "MapButton", "ReplayButton" and
        // "MainMenuButton" also read YES but come out brown.
        const bool yes = button.first == "YesButton" || button.first == "OkButton";
        scene.add(kit.button(button.first, kMenu, button.second, x, panelTop(h) + h - 100, bw, 60,
                             yes ? kGreen : kBrown));
        x += bw + gap;
    }
    writeOverlay(kit, file, screen);
}

// The list is written empty and only its place, size and template are fixed here. It has 140 free
// on both sides of the 700 wide panel.
void writeSelectPlayer(CKit& kit) {
    const char* const kFile = "scenes/SelectPlayerScene.tscn";
    const int w = 700;
    const int h = 540;
    SOverlay screen = openOverlay(kit, kFile, "GSelectPlayerScene", "panel_players", "PLAYERS", w, h);
    SSceneNode& scene = screen.scene;
    SSceneNode list("ListNode", "PlayersList");
    list.at(panelLeft(w) + 140, panelTop(h) + 90, 3)
        .size(420, 5 * 56)
        .set("string", "TemplateName", "PlayersList");
    list.pressable();
    scene.add(list);
    // The three buttons start at 40, 250 and 460, each 190 wide with 20 between them. They begin
    // at 444 in the panel, below the list, which ends at 90 + 280 = 370.
    scene.add(
        kit.button("NewPlayerButton", kMenu, "NEW", panelLeft(w) + 40, panelTop(h) + h - 96, 190, 60, kBlue));
    scene.add(kit.button("DeletePlayerButton", kMenu, "DELETE", panelLeft(w) + 250, panelTop(h) + h - 96, 190,
                         60, kRed));
    scene.add(kit.button("OkButton", kMenu, "OK", panelLeft(w) + 460, panelTop(h) + h - 96, 190, 60, kGreen));
    writeOverlay(kit, kFile, screen);
}

// Shows the name in an edit node laid over a painted field, and keeps a second, hidden text node
// beside it. The two must both exist, as each has its own name and purpose.
void writeNameEntry(CKit& kit) {
    const char* const kFile = "scenes/SelectPlayerInputNameScene.tscn";
    const int w = 640;
    const int h = 360;
    SOverlay screen =
        openOverlay(kit, kFile, "GSelectPlayerInputNameScene", "panel_name", "NEW PLAYER", w, h);
    SSceneNode& scene = screen.scene;
    scene.add(
        kit.text("prompt", "%EnterName%", FONT_REGULAR, panelLeft(w) + 40, panelTop(h) + 84, w - 80, 40));
    // The game keeps the name being typed in "NameText"; the field shows it already.
    scene.add(
        hidden(kit.text("NameText", "", FONT_REGULAR, panelLeft(w) + 40, panelTop(h) + 84, w - 80, 40)));
    CCanvas field(460, 60);
    field.panel(0, 0, 460, 60, 10, 3, rgb(90, 60, 30), rgb(255, 252, 244), rgb(244, 236, 220));
    kit.atlas(kMenu).add("name_field", field);
    scene.add(kit.frameSprite("field", kMenu, "name_field", panelLeft(w) + 90, panelTop(h) + 140, 2));
    SSceneNode edit("EditNode", "EditNode");
    // Inset from the 460 x 60 field by 16 at the sides and 6 at top and bottom, which gives 428 x
    // 48 and keeps the letters off the painted border. It lies at depth 3, above the field at 2.
    edit.at(panelLeft(w) + 106, panelTop(h) + 146, 3).size(428, 48).set("int", "MaxTextLength", "16");
    edit.set("string", "TemplateName", "EditField");
    edit.pressable();
    scene.add(edit);
    scene.add(
        kit.button("OkButton", kMenu, "OK", panelLeft(w) + 120, panelTop(h) + h - 100, 180, 60, kGreen));
    scene.add(kit.button("CancelButton", kMenu, "CANCEL", panelLeft(w) + 340, panelTop(h) + h - 100, 180, 60,
                         kBrown));
    writeOverlay(kit, kFile, screen);
}

// Builds its rows from a table: a label at the left and, 270 further right, either a slider or a
// switch. The controls carry no pictures of their own here, only a template name.
void writeOptions(CKit& kit) {
    const char* const kFile = "scenes/OptionsScene.tscn";
    const int w = 720;
    const int h = 540;
    SOverlay screen = openOverlay(kit, kFile, "GOptionsScene", "panel_options", "OPTIONS", w, h);
    SSceneNode& scene = screen.scene;
    const double left = panelLeft(w) + 40;
    const double top = panelTop(h) + 100;
    struct SRow {
        const char* label;
        const char* name;
        bool slider;
    };
    // Five rows with a step of 72 start 100 below the panel's top. The last begins at 388 and ends
    // at 440, just above the BACK button at 444, so a sixth row needs a taller panel or a smaller
    // step.
    const SRow kRows[] = {{"%Options_Music%", "MusicSlider", true},
                          {"%Options_Sound%", "SoundSlider", true},
                          {"%Options_FullScreen%", "FullscreenButton", false},
                          {"%Options_Cursor%", "CursorButton", false},
                          {"%Options_Tutorial%", "TutorialButton", false}};
    double y = top;
    for (const SRow& row : kRows) {
        scene.add(kit.text(std::string(row.name) + "Label", row.label, FONT_BOLD, left, y, 260, 52, 1));
        SSceneNode control(row.slider ? "SliderNode" : "ButtonNode", row.name);
        if (row.slider) {
            // The slider is 40 high in a row of 52, so 6 more on y centre it beside its label. It
            // ends at 40 + 270 + 380 = 690 of the panel's 720.
            control.at(left + 270, y + 6, 3).size(380, 40).set("string", "TemplateName", "VolumeSlider");
            control.set("float", "MinValue", "0")
                .set("float", "MaxValue", "100")
                .set("float", "DeltaValue", "10");
        } else {
            control.at(left + 270, y, 3).size(120, 52).set("string", "TemplateName", "OnOffBlueButton");
        }
        control.pressable();
        scene.add(control);
        y += 72;
    }
    scene.add(kit.button("BackButton", kMenu, "BACK", (kDesignWidth - 200) / 2.0, panelTop(h) + h - 96, 200,
                         60, kGreen));
    writeOverlay(kit, kFile, screen);
}

// At 580 this panel is the tallest of the overlays here. Six buttons with a step of 80 run from 96
// to 496, and the last ends at 560, which leaves 20 under it.
void writeGameMenu(CKit& kit) {
    const char* const kFile = "scenes/GameMenuScene.tscn";
    const int w = 520;
    const int h = 580;
    SOverlay screen = openOverlay(kit, kFile, "GGameMenuScene", "panel_pause", "PAUSE", w, h);
    SSceneNode& scene = screen.scene;
    // The node names and the words differ in the last row: "MainMenuButton" reads WORLD MAP, and
    // "ExitButton" reads MAIN MENU. Go by the name when looking for the control, and by the second
    // string when changing what the player reads.
    const char* const kButtons[][2] = {{"ResumeButton", "RESUME"},      {"OptionsButton", "OPTIONS"},
                                       {"RestartButton", "RESTART"},    {"AchivementsButton", "AWARDS"},
                                       {"MainMenuButton", "WORLD MAP"}, {"ExitButton", "MAIN MENU"}};
    double y = panelTop(h) + 96;
    for (const auto& button : kButtons) {
        // The name is wrapped in a std::string because comparing two char pointers with == would
        // compare addresses, not letters.
        scene.add(kit.button(button[0], kMenu, button[1], (kDesignWidth - 320) / 2.0, y, 320, 64,
                             std::string(button[0]) == "ResumeButton" ? kGreen : kBrown));
        y += 80;
    }
    writeOverlay(kit, kFile, screen);
}

// The world map's land: meadows under a strip of sky, a river, woods and hills, the snowy north
// and the dark east where the campaign ends.
CCanvas mapPicture() {
    // Paints from back to front, so the order of the steps is the picture: the land covers the
    // sky's last 20 rows, the river runs over hills and snow, and the woods stand over the river.
    CCanvas canvas(kDesignWidth, kDesignHeight);
    canvas.verticalGradient(0, 0, kDesignWidth, 120, rgb(120, 180, 226), rgb(196, 226, 240));
    canvas.verticalGradient(0, 100, kDesignWidth, kDesignHeight - 100, rgb(150, 196, 104), rgb(96, 150, 70));
    // The land's edge against the sky: far hills.
    std::vector<SPoint> hills = {{0, 140}};
    // The two waves add up to at most 22, so the crest stays between 90 and 134, above the base
    // line at 140. The points at both ends of that line close the polygon.
    for (int x = 0; x <= kDesignWidth; x += 40) {
        hills.push_back({double(x), 112 + 14 * std::sin(x / 90.0) + 8 * std::sin(x / 37.0)});
    }
    hills.push_back({double(kDesignWidth), 140});
    canvas.polygon(hills, rgb(120, 170, 96));
    // The snowy north-east and the dusk of the far east.
    canvas.ellipse(1120, 230, 300, 130, withAlpha(rgb(236, 244, 250), 200));
    canvas.ellipse(1180, 560, 260, 170, withAlpha(rgb(130, 110, 160), 110));
    // A river winding down from the hills.
    for (int y = 110; y < kDesignHeight; y += 6) {
        // The ellipses are 12 high and follow each other every 6 rows, so they overlap into one
        // unbroken river. Its middle swings between 560 and 680.
        const double x = 620 + 60 * std::sin(y / 80.0);
        canvas.ellipse(x, y, 20, 6, rgb(90, 150, 210));
    }
    // Woods and fields.
    for (int i = 0; i < 60; ++i) {
        // Multiplying by fixed steps and taking the remainder scatters the spots but gives the
        // same picture on every run, which random numbers would not promise. Heights stay from 150
        // to 20 above the bottom, below the hills. Every third spot is a tree, 20 of the 60; the
        // others are faint field patches.
        const double x = std::fmod(i * 223.0 + 57, kDesignWidth);
        const double y = 150 + std::fmod(i * 131.0 + 29, kDesignHeight - 170.0);
        if (i % 3 == 0) {
            canvas.ellipse(x, y, 16, 18, rgb(64, 116, 56));
            canvas.fillRect(static_cast<int>(x) - 2, static_cast<int>(y) + 14, 4, 8, rgb(100, 70, 40));
        } else {
            canvas.ellipse(x, y, 34, 10, withAlpha(rgb(190, 200, 110), 110));
        }
    }
    canvas.fillRect(0, kDesignHeight - 6, kDesignWidth, 6, rgb(60, 90, 40));
    return canvas;
}

// One list of places drives the flags, the road pictures, the arrows and the badge probes, so
// moving a level means changing only the formula that fills it.
void writeMap(CKit& kit) {
    const char* const kFile = "scenes/MapScene.tscn";
    const CCanvas backdropPicture = mapPicture();
    kit.image("images/map scene/map.png", backdropPicture);
    SSceneNode root = kit.root("GMapScene", {kMenu});
    SSceneNode scene("SceneNode", "Scene");
    scene.state("navTo").state("navFrom");
    scene.add(kit.imageSprite("map", "images/map scene/map.png", 0, 0, 0));
    // The level places along a winding road over the land, six to a row, inside the middle
    // 1024 x 768 that a 4:3 window shows; a level without a scene file stays hidden (the game
    // shows or hides each flag by its scene file), and so the places past the campaign's may meet.
    std::vector<SPoint> places;
    for (int i = 0; i < 45; ++i) {
        // Odd rows run backwards, so the road turns down instead of jumping across. Place 5 is in
        // column 5 of row 0, and place 6, with 5 - 0, is in column 5 of row 1, right below it.
        const int row = i / 6;
        const int column = row % 2 == 0 ? i % 6 : 5 - i % 6;
        // The last column starts at 60 + 5 * 164 = 880 and its flag ends at 936, inside the middle
        // 1024. Rows from the fourth on stay at 160 + 3 * 130 = 550. The first 24 places are
        // therefore distinct, while place 24 falls on place 23.
        places.push_back({kSafeLeft + 60.0 + column * 164, 160.0 + std::min(row, 3) * 130});
    }
    // Each road picture shows the whole way ahead faintly and the way walked up to that level.
    const int shown = static_cast<int>(campaignPlans().size());
    // One picture for each flag, counted from 0, while the flags are named from 1: road/0.png goes
    // with flag "1". The inner loop reads places up to shown - 1, so the campaign may have at most
    // the 45 levels that the list holds.
    for (int i = 0; i < 45; ++i) {
        CCanvas road(kDesignWidth / 2, kDesignHeight / 2);
        for (int pass = 0; pass < 2; ++pass) {
            for (int j = 0; j + 1 < shown; ++j) {
                const bool walked = j < i;
                // The first pass leaves out the walked pieces and the second the ones ahead, so
                // the solid way is painted over the dashes where they meet. For i = 2, pieces 0
                // and 1 are solid and the rest dashed; for i = 0 the whole road is dashed.
                if ((pass == 0) == walked) {
                    continue;
                }
                // The canvas is half the screen's size, so the places are halved as well. The 14
                // is half of 28, the middle of a 56 pixel flag, which makes the road run from
                // centre to centre.
                const double x0 = places[j].x / 2 + 14;
                const double y0 = places[j].y / 2 + 14;
                const double x1 = places[j + 1].x / 2 + 14;
                const double y1 = places[j + 1].y / 2 + 14;
                if (walked) {
                    road.line(x0, y0, x1, y1, 6, argb(240, 240, 200, 120));
                    continue;
                }
                // The way ahead in dashes.
                const double length = std::hypot(x1 - x0, y1 - y0);
                // Dashes of 6 with gaps of 6, the last one cut at the end. A piece 82 long,
                // between two columns, gets seven dashes, the last from 72 to 78; one of 65,
                // between two rows, gets six, the last from 60 to 65. Two places that meet give
                // length 0, and the loop is skipped before anything is divided by it.
                for (double t = 0; t < length; t += 12) {
                    const double t1 = std::min(length, t + 6);
                    road.line(x0 + (x1 - x0) * t / length, y0 + (y1 - y0) * t / length, x0 + (x1 - x0) * t1 / length,
                              y0 + (y1 - y0) * t1 / length, 4, argb(170, 130, 96, 60));
                }
            }
        }
        kit.image("images/map scene/road/" + std::to_string(i) + ".png", road);
    }
    scene.add(
        kit.imageSprite("kontur", "images/map scene/road/0.png", 0, 0, 1).set("vector3d", "Scale", "2;2;1"));
    for (int i = 0; i < 45; ++i) {
        SSceneNode level("ButtonNode", std::to_string(i + 1));
        // The size of 56 is repeated in the road's centre offset, the badge probes, the arrow's
        // place and the bubble's. Changing it here alone would leave those beside the flag.
        level.at(places[i].x, places[i].y, 3).size(56, 56).set("string", "TemplateName", "Map_flag_button");
        level.pressable();
        scene.add(i < shown ? level : hidden(level));
    }
    // The badges of the first two levels, as the player's medals leave them.
    const std::pair<const char*, EBadge> kBadgeStates[] = {
        {"open", BADGE_OPEN}, {"gold", BADGE_GOLD}, {"silver", BADGE_SILVER}, {"bronze", BADGE_BRONZE}};
    for (int i = 0; i < 2; ++i) {
        for (const auto& state : kBadgeStates) {
            SProbe probe =
                badgeProbe("level" + std::to_string(i + 1), 56, badgeColor(state.second), state.first);
            // badgeProbe describes a spot inside a flag standing at 0, 0, so the flag's own place
            // is added to get a spot on the map.
            probe.x += static_cast<int>(places[i].x);
            probe.y += static_cast<int>(places[i].y);
            kit.probe(kFile, probe);
        }
    }
    CCanvas arrow(40, 48);
    arrow.polygon({{4, 0}, {36, 0}, {36, 22}, {20, 46}, {4, 22}}, rgb(200, 40, 30));
    arrow.polygon({{9, 4}, {31, 4}, {31, 20}, {20, 38}, {9, 20}}, rgb(250, 90, 60));
    scene.add(
        kit.picture("arrow", kMenu, "map_arrow", arrow, places[0].x + 8, places[0].y - 52, 4).placedByGame());
    // Uses the frame that the picture call just above put into the atlas, so the arrow is stored
    // once. It marks the second level and starts hidden.
    scene.add(kit.frameSprite("arrow_tutorial", kMenu, "map_arrow", places[1].x + 8, places[1].y - 52, 4)
                  .set("bool", "Visible", "false"));
    CCanvas bubble(170, 80);
    bubble.panel(0, 0, 170, 70, 18, 3, rgb(80, 50, 30), rgb(255, 250, 236), rgb(240, 226, 196));
    bubble.polygon({{75, 68}, {95, 68}, {85, 80}}, rgb(80, 50, 30));
    // The game shows the bubble 5 right of and 35 above a level's flag: its picture stands above
    // the flag and the arrow that marks the current level (35 above the flag, 48 high).
    const SPoint above = bubbleAbove(56, 170, 80);
    const double arrowHeight = 35;
    // The pivot is taken off the node's position, so it has to cancel the game's offset. With the
    // node at 5, -35 from the flag, the bubble's corner lands at above.x and above.y - 35, which
    // is the place over the flag raised by the arrow's 35.
    const SPoint pivot = {5 - above.x, -35 - above.y + arrowHeight};
    SSceneNode bubbleNode = kit.picture("bubble", kMenu, "map_bubble", bubble, 0, 0, 6).placedByGame();
    bubbleNode.set("bool", "Visible", "false").set("vector2d", "ImagePivotPoint", vec2(pivot.x, pivot.y));
    // Children are placed from the node's own point, not from the shifted picture, so the pivot is
    // taken off here too. The text box is 70 high, not 80, because the last 10 rows hold only the
    // tail.
    bubbleNode.add(kit.text("text", "", FONT_BOLD, -pivot.x, -pivot.y, 170, 70));
    scene.add(bubbleNode);
    root.add(scene);
    // These three buttons hang on the root beside "Scene", not inside it as on the main menu, so
    // they are not part of the node that declares "navTo" and "navFrom".
    root.add(kit.button("BackButton", kMenu, "BACK", kSafeLeft + 20, kDesignHeight - 96, 200, 64, kBrown));
    root.add(
        kit.button("AchivmentsButton", kMenu, "AWARDS", kSafeLeft + 240, kDesignHeight - 96, 220, 64, kBlue));
    root.add(kit.button("PlayButton", kMenu, "PLAY", kSafeRight - 250, kDesignHeight - 96, 230, 64, kGreen));
    writeScene(kit.data, kit.layout, kFile, root);
    kit.probeBackdrop(kFile, backdropPicture);
}

// Has a backdrop of its own but no bar images: those come from writeIntro, and renaming or
// dropping them there would leave this scene pointing at nothing.
void writeLoadingLevel(CKit& kit) {
    const char* const kFile = "scenes/LoadingLevelScene.tscn";
    kit.image("images/loading scene/level.png", backdrop(kDesignWidth, kDesignHeight, kIntroPalette, 1, 7));
    SSceneNode root = kit.root("GLoadingLevelScene", {});
    SSceneNode scene("SceneNode", "Scene");
    scene.add(kit.imageSprite("bg", "images/loading scene/level.png", 0, 0, 0));
    const double barX = (kDesignWidth - 600) / 2.0;
    // Track and fill share one place and height, and the fill starts 0 wide above the track. Both
    // pictures are 16 wide and rely on the stretch flag.
    scene.add(kit.imageSprite("ProgressEmpty", "images/loading scene/bar_empty.png", barX, 640, 1)
                  .size(600, 24)
                  .set("int", "ImageStretchX", "1"));
    scene.add(kit.imageSprite("Progress", "images/loading scene/bar_fill.png", barX, 640, 2)
                  .size(0, 24)
                  .set("int", "ImageStretchX", "1"));
    root.add(scene);
    writeScene(kit.data, kit.layout, kFile, root);
}

// Makes all slides of the cartoon as layers of one scene. The number at the front of a layer's
// name is its slide, and "_bg" in it marks a full-screen background; the loop needs no other table
// to choose between the two kinds.
void writeCartoon(CKit& kit) {
    const char* const kFile = "scenes/CartoonScene.tscn";
    static const char* const kLayers[] = {
        "1_bg",    "1_front",  "1_front1", "1_mid",    "1_mid1",  "2_bg",      "2_hero",    "3_bg",
        "3_hero",  "4_artef",  "4_bg",     "5_bg",     "5_hero",  "5_old",     "6_bg",      "6_hero",
        "8_bg",    "8_front1", "8_front2", "8_front3", "8_mid",   "9_bg",      "9_front",   "9_hand1",
        "9_hand2", "9_hand3",  "9_mid",    "11_bg",    "11_hero", "12_bg",     "12_front",  "12_front1",
        "12_mid",  "12_mid1",  "13_bg",    "13_front", "14_bg",   "14_front1", "14_front2", "14_head",
        "14_mid1", "14_mid2",  "14_uncle", "15_bg",    "16_bg",   "16_front",  "16_front1", "16_mid",
        "16_mid1", "16_salut"};
    // Sub-nodes whose states the slides play, by layer.
    static const char* const kParts[][2] = {
        {"2_hero", "mouth"}, {"5_old", "mouth"},   {"5_hero", "face"}, {"6_hero", "eyes"}, {"8_bg", "comet"},
        {"9_bg", "crystal"}, {"9_bg", "light"},    {"11_bg", "uncle"}, {"11_bg", "flash"}, {"11_bg", "hand"},
        {"14_bg", "hero"},   {"14_uncle", "hand"}, {"4_artef", "glow"}};
    SSceneNode root = kit.root("GCartoonScene", {kMenu});
    SSceneNode scene("SceneNode", "Scene");
    for (const char* state : {"navTo", "default", "Scene1Scale", "Scene2Shake"}) {
        scene.state(state);
    }
    const std::vector<std::string> layerStates = {"work", "rotate", "finish"};
    int index = 0;
    for (const char* layer : kLayers) {
        const std::string name(layer);
        const bool background = name.find("_bg") != std::string::npos;
        const std::string picture = "cartoon_" + name;
        CCanvas image = background ? CCanvas(683, 384) : CCanvas(200, 200);
        if (background) {
            // The remainders vary the look from layer to layer without a table: the sky's share
            // goes through 0, 0.2, 0.4, 0.6 and 0.8, the ground's through 0, a third and two
            // thirds. The divisors are doubles, as integer division would give 0 each time.
            const SPalette look = {mix(kCartoonPalette.top, rgb(80, 120, 200), (index % 5) / 5.0),
                                   kCartoonPalette.bottom,
                                   mix(kCartoonPalette.ground, rgb(60, 120, 60), (index % 3) / 3.0),
                                   kCartoonPalette.accent, kCartoonPalette.ink};
            image = backdrop(683, 384, look, index % 3, 100 + index);
            image.outlineRect(0, 0, 683, 384, 6, rgb(40, 24, 16));
        } else {
            image = figurePicture(200, 200, mix(rgb(200, 80, 60), rgb(60, 90, 200), (index % 7) / 7.0),
                                  rgb(240, 200, 160), rgb(250, 230, 90));
        }
        // Backgrounds are big: standalone images; the small layers share the menu atlas.
        SSceneNode node;
        if (background) {
            const std::string path = "images/cartoon/" + name + ".png";
            kit.image(path, image);
            // 683 x 384 at scale 2 covers 1366 x 768. The 50 layers add at most 0.49 to the depth,
            // so backgrounds stay below 1.5 and behind the small layers, which start at 2; that
            // holds up to 100 layers.
            node = kit.imageSprite(name, path, 0, 0, 1 + index * 0.01).set("vector3d", "Scale", "2;2;1");
        } else {
            // Spreads the 200 x 200 figures by remainders: x is at most 20 + 783 + 200 = 1003 from
            // the left of the middle 1024, and y ends by 240 + 159 + 200 = 599, just above the
            // caption at 600. Layer 6, "2_hero", gets x offset 20 + 582 and y 240 + 158.
            node = kit.picture(name, kMenu, picture, image, kSafeLeft + 20 + (index * 97) % (1024 - 240),
                               240 + (index * 53) % 160, 2 + index * 0.01);
        }
        for (const std::string& state : layerStates) {
            node.state(state);
        }
        // Goes through the whole table without stopping at the first match, because a layer can
        // own several parts: "9_bg" has two and "11_bg" three. The parts draw nothing themselves
        // and only carry the states.
        for (const auto& part : kParts) {
            if (name == part[0]) {
                SSceneNode child("BaseNode", part[1]);
                for (const std::string& state : layerStates) {
                    child.state(state);
                }
                node.add(child);
            }
        }
        // The slides lie on top of one another, so every layer starts hidden; otherwise the
        // picture would open with all of them at once.
        node.set("bool", "Visible", "false");
        scene.add(node);
        ++index;
    }
    for (const char* name : {"Logo1", "Logo2"}) {
        scene.add(SSceneNode("SpriteNode", name).state("Swap").state("Swap0"));
    }
    root.add(scene);
    // The caption box, whole inside a sheet of the atlas and the middle that a 4:3 window shows.
    const int captionWidth = 960;
    CCanvas caption(captionWidth, 150);
    caption.panel(0, 0, captionWidth, 150, 26, 5, rgb(80, 50, 30), rgb(255, 250, 236), rgb(240, 226, 196));
    SSceneNode list =
        kit.picture("list", kMenu, "cartoon_caption", caption, (kDesignWidth - captionWidth) / 2.0, 600, 10);
    list.state("work");
    for (const char* name : {"Text", "Text1"}) {
        // The fifth character is the terminator in "Text" and '1' in "Text1", which tells the two
        // lines apart. They run from 14 to 74 and from 78 to 138 inside the 150 high box.
        SSceneNode line = kit.text(name, "", FONT_REGULAR, 30, name[4] == 0 ? 14 : 78, captionWidth - 60, 60);
        line.state("work").state("work1").state("work2");
        list.add(line);
    }
    root.add(list);
    root.add(kit.button("SkipButton", kMenu, "SKIP", kSafeRight - 190, 20, 170, 56, kBrown));
    // Ends at 586, which keeps it 14 above the caption box. Like the caption and SKIP it belongs
    // to the root, not to the scene of the slides.
    root.add(kit.button("ContinueButton", kMenu, "NEXT", kSafeRight - 190, 530, 170, 56, kGreen));
    writeScene(kit.data, kit.layout, kFile, root);
}

// Opens at an overlay's depth but brings a full backdrop instead of the dimming sheet and panel,
// which is why it sets the root's depth itself and does not use openOverlay. The awards between
// the banner and the button come from addAchievementParts.
void writeAchievements(CKit& kit) {
    const char* const kFile = "scenes/AchivmentsScene.tscn";
    const CCanvas backdropPicture = backdrop(kDesignWidth, kDesignHeight, kAwardsPalette, 1, 77);
    kit.image("images/achievements/bg.png", backdropPicture);
    SSceneNode root = kit.root("GAchivmentsScene", {kMenu});
    root.at(0, 0, overlayDepth(kFile));
    SSceneNode scene("SceneNode", "Scene");
    scene.add(kit.imageSprite("bg", "images/achievements/bg.png", 0, 0, 0));
    CCanvas banner(600, 90);
    banner.panel(0, 0, 600, 90, 30, 5, rgb(60, 30, 70), rgb(240, 200, 110), rgb(200, 140, 60));
    banner.label("AWARDS", 0, 0, 600, 90, 6, kTitleLabelColor, argb(200, 70, 30, 10));
    scene.add(kit.picture("title", kMenu, "awards_banner", banner, (kDesignWidth - 600) / 2.0, 30, 1));
    addAchievementParts(kit, scene);
    root.add(scene);
    root.add(kit.button("ExitButton", kMenu, "BACK", kSafeLeft + 20, kDesignHeight - 80, 200, 64, kBrown));
    writeScene(kit.data, kit.layout, kFile, root);
    kit.probeBackdrop(kFile, backdropPicture);
}

// Puts the kit's shared templates together into one scene file of their own, with a collection as
// its root instead of a screen.
void writeMenuTemplates(CKit& kit) {
    SSceneNode root("TemplateCollectionNode", "TemplateCollectionMenu");
    // The screens name their atlas when they ask the kit for a root. This root is made directly,
    // so the atlas that its templates draw from has to be listed by hand.
    root.uses.push_back(kit.atlas(kMenu).collectionPath());
    for (SSceneNode& node : kit.sharedTemplates()) {
        root.add(node);
    }
    writeScene(kit.data, kit.layout, "scenes/TemplateCollectionMenu.tscn", root);
}

} // namespace

// The one entry point here. A new screen needs its writer called from this list, and one that adds
// menu frames has to use names not yet taken by the others.
void writeMenuScreens(CKit& kit) {
    writeMenuTemplates(kit);
    writeLogos(kit);
    writeIntro(kit);
    writeMainMenu(kit, "scenes/MainMenuScene.tscn");
    writeMainMenu(kit, "scenes/ChoiceLevelScene.tscn");
    writeSelectPlayer(kit);
    writeNameEntry(kit);
    // The scene type is chosen by the kind of dialog: those with only an OK share "GAuthorsScene",
    // and the leave or restart questions share "GQuitScene". Each still passes its own panel name,
    // because its title is part of that picture.
    writeQuestion(kit, "scenes/DeletePlayerScene.tscn", "GDeletePlayerScene", "panel_delete", "DELETE PLAYER",
                  "%DeletePlayer_Question%", {{"YesButton", "YES"}, {"NoButton", "NO"}});
    writeQuestion(kit, "scenes/ProfileErrorScene.tscn", "GAuthorsScene", "panel_profile_error", "PROFILES",
                  "%ProfileError_Text%", {{"OkButton", "OK"}});
    writeQuestion(kit, "scenes/ScreenErrorScene.tscn", "GAuthorsScene", "panel_screen_error", "SCREEN",
                  "%ScreenError_Text%", {{"OkButton", "OK"}});
    writeQuestion(kit, "scenes/SaveErrorScene.tscn", "GAuthorsScene", "panel_save_error", "NOT SAVED",
                  "%SaveError_Text%", {{"OkButton", "OK"}});
    writeQuestion(kit, "scenes/MapTutorScene2.tscn", "GAuthorsScene", "panel_map_hint", "HINT",
                  "%MapTutor2_Text%", {{"OkButton", "OK"}});
    writeQuestion(kit, "scenes/AuthorsScene.tscn", "GAuthorsScene", "panel_credits", "CREDITS",
                  "%Credits_Text%", {{"OkButton", "OK"}});
    writeQuestion(kit, "scenes/QuitScene.tscn", "GQuitScene", "panel_quit", "QUIT", "%Quit_Question%",
                  {{"YesButton", "YES"}, {"NoButton", "NO"}});
    writeQuestion(kit, "scenes/GoToMapScene.tscn", "GQuitScene", "panel_to_map", "WORLD MAP",
                  "%GoToMap_Question%", {{"MapButton", "YES"}, {"NoButton", "NO"}});
    writeQuestion(kit, "scenes/ReplayScene.tscn", "GQuitScene", "panel_replay", "RESTART",
                  "%Replay_Question%", {{"ReplayButton", "YES"}, {"NoButton", "NO"}});
    writeQuestion(kit, "scenes/GoToMainScene.tscn", "GQuitScene", "panel_to_main", "MAIN MENU",
                  "%GoToMain_Question%", {{"MainMenuButton", "YES"}, {"NoButton", "NO"}});
    writeOptions(kit);
    writeGameMenu(kit);
    writeMap(kit);
    writeLoadingLevel(kit);
    writeCartoon(kit);
    writeAchievements(kit);
}

} // namespace datagen
