// The cartoon between levels: the slides each level index starts with, the slide list's records
// and their times, the sixteen slides' layers, captions and states, skipping, continuing, and the
// way on to the world map.
#include "game/story/CartoonScene.h"

#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/platform/Device.h"
#include "engine/scene/SceneNode.h"
#include "game/shell/GameController.h"
#include "game/shell/LogosConfig.h"
#include "game/shell/MapScene.h"
#include "tests/support/HostForms.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MenuSceneSupport.h"
#include "tests/support/ShellSupport.h"
#include "tests/support/StoryScenes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::GCartoonScene;
using namespace tov;
using tov::test::CShellTestWorld;
using tov::test::SSceneNodeDesc;

namespace {

// The layers of the slides in the order they first show, and the parts of layers whose states
// play.
const char* const kLayers[] = {
    "1_bg",      "1_mid",     "1_front",  "1_mid1",   "1_front1", "2_bg",      "2_hero",    "3_bg",
    "3_hero",    "4_bg",      "4_artef",  "5_bg",     "5_hero",   "5_old",     "6_bg",      "6_hero",
    "8_bg",      "8_mid",     "8_front1", "8_front2", "8_front3", "9_bg",      "9_mid",     "9_front",
    "9_hand1",   "9_hand2",   "9_hand3",  "11_bg",    "11_hero",  "12_bg",     "12_mid",    "12_front",
    "12_mid1",   "12_front1", "13_bg",    "13_front", "14_bg",    "14_front1", "14_front2", "14_mid1",
    "14_mid2",   "14_uncle",  "14_head",  "15_bg",    "16_bg",    "16_mid",    "16_front",  "16_mid1",
    "16_front1", "16_salut"};

// Gives a layer the same three state names whether or not a slide plays them, so the scene file
// does not have to know which slide uses which.
std::vector<test::SSceneState> layerStates() {
    return test::plainStates({"work", "rotate", "finish"});
}

// Parts nest inside a layer and have the same states, which gives paths such as
// "Scene/14_bg/hero/mouth".
SSceneNodeDesc layer(const std::string& name, std::vector<SSceneNodeDesc> parts = {}) {
    return SSceneNodeDesc("BaseNode", name, {}, std::move(parts), layerStates());
}

// Builds the node tree the cartoon looks up by name: the two logo sprites and the slide layers
// under "Scene", the two captions under "list", and the two buttons beside them. Renaming a node
// here breaks both the scene's lookups and the paths the tests use.
SSceneNodeDesc cartoonScene() {
    std::vector<SSceneNodeDesc> layers = {SSceneNodeDesc("SpriteNode", "Logo1"),
                                          SSceneNodeDesc("SpriteNode", "Logo2")};
    // Adds the inner parts to the layers that have parts with states of their own. The remaining
    // layers stay without children.
    for (const char* name : kLayers) {
        std::vector<SSceneNodeDesc> parts;
        const std::string layerName = name;
        if (layerName == "2_hero" || layerName == "5_old") {
            parts.push_back(layer("mouth"));
        } else if (layerName == "5_hero") {
            parts.push_back(layer("face"));
        } else if (layerName == "6_hero") {
            parts.push_back(layer("eyes"));
        } else if (layerName == "8_bg") {
            parts.push_back(layer("comet"));
        } else if (layerName == "9_bg") {
            parts = {layer("crystal"), layer("light")};
        } else if (layerName == "11_bg") {
            parts = {layer("uncle"), layer("flash"), layer("hand")};
        } else if (layerName == "14_bg") {
            parts.push_back(layer("hero", {layer("mouth")}));
        } else if (layerName == "14_uncle") {
            parts.push_back(layer("hand"));
        } else if (layerName == "4_artef") {
            parts = {layer("a"), layer("b")};
        }
        layers.push_back(layer(name, std::move(parts)));
    }
    SSceneNodeDesc slides("BaseNode", "Scene", {}, std::move(layers),
                          test::plainStates({"navTo", "default", "Scene1Scale", "Scene2Shake"}));
    SSceneNodeDesc list("BaseNode", "list", {}, {}, test::plainStates({"work"}));
    for (const char* text : {"Text", "Text1"}) {
        list.children.push_back(
            SSceneNodeDesc("TextNode", text, {}, {}, test::plainStates({"work", "work1", "work2"})));
    }
    return test::probedScene("cartoon",
                             {std::move(slides), std::move(list), SSceneNodeDesc("ControlNode", "SkipButton"),
                              SSceneNodeDesc("ControlNode", "ContinueButton")},
                             "GCartoonScene");
}

// A small generated image as a string of bytes, the form writeAsset takes for a file's content.
std::string pngFile() {
    const test::Bytes png =
        test::writePng(test::samplePngRecipe(test::PNG_FIXTURE_RGBA, 8, 4, 4, false, false, 9));
    return std::string(png.begin(), png.end());
}

// One entry of a cartoon file: how long a slide stays, in milliseconds, whether Continue may cut
// it short, and the image it brings.
struct SRecord {
    int time;
    bool skippable;
    const char* image;
};

// A cartoon file of the records.
std::string cartoonFile(const std::vector<SRecord>& records) {
    // The values go into the text unescaped, so an image path must not contain quotes or other
    // markup characters.
    std::string file = "<Logos>";
    for (const SRecord& record : records) {
        file += std::string("<Logo Image=\"") + record.image + "\" Time=\"" + std::to_string(record.time) +
                "\" Skippable=\"" + (record.skippable ? "true" : "false") + "\"/>";
    }
    return file + "</Logos>";
}

// The default of 100 ms is shorter than the 130 ms the tests usually let pass, so one such tick
// ends a slide.
std::vector<SRecord> records(size_t count, int time = 100, bool skippable = false) {
    return std::vector<SRecord>(count, SRecord{time, skippable, "images/cartoon/slide.png"});
}

const char* const kCues[] = {"Comix1_1", "Comix2_1", "Comix3_1", "Comix4_1", "Comix5_1"};

// The game with the cartoon's scene file, the world map, a slide image and the captions.
class CCartoonGame {
public:
    // Writes the files that do not depend on the level index. The cartoon file does, so enter()
    // adds it before starting the game.
    CCartoonGame() {
        world.writeScene("scenes/CartoonScene.tscn", cartoonScene());
        world.writeScene("scenes/MapScene.tscn", {"GMapScene", "map"});
        world.writeAsset("images/cartoon/slide.png", pngFile());
        std::vector<std::pair<std::string, std::string>> captions;
        // The caption of key "Cartoon11" is "c11" and so on, which lets the expected texts name
        // the key they come from.
        for (const char* key : {"11", "12", "13", "14", "15", "16", "17", "21", "22", "31", "32", "41", "42",
                                "51", "52", "53", "54"}) {
            captions.push_back({std::string("Cartoon") + key, std::string("c") + key});
        }
        world.writeStrings(captions);
    }

    // The game started, the cartoon file of the level index holding the records, the cartoon
    // entered at that level index. The log of the entry goes to log when given.
    GCartoonScene* enter(int32_t index, const std::vector<SRecord>& slides,
                         std::vector<std::string>* log = nullptr) {
        // The order matters: the file must exist before the game starts, and the level index must
        // be set before the scene opens, because the scene picks its first slide from it on entry.
        world.writeAsset(test::utf8(game::getCartoonFile(index)), cartoonFile(slides));
        world.start();
        world.addCues({{"Comix1_1", 2}, {"Comix2_1", 2}, {"Comix3_1", 2}, {"Comix4_1", 2}, {"Comix5_1", 2}});
        world.controller()->setLevelIndex(index);
        // Begins after the start, so the log holds what opening the scene wrote and not the start
        // of the game.
        test::CLogCapture capture;
        cartoon = castTo<GCartoonScene>(world.open("scenes/CartoonScene.tscn"));
        if (log != nullptr) {
            *log = capture.lines();
        }
        return cartoon;
    }

    // Paths begin below the cartoon's root, as in "Scene/Logo1".
    scene::CBaseNode* part(const char* path) const { return test::findPath(cartoon, path); }
    // The slide layers shown, in the scene's order.
    std::string layers() const {
        // The two logo sprites are children of "Scene" as well, so a visible one would appear in
        // this string. The expected strings without them also say that they are hidden.
        std::string shown;
        const scene::CBaseNode* slides = part("Scene");
        for (uint32_t i = 0; i < slides->getChildCount(); ++i) {
            if (slides->getChild(i)->isVisible()) {
                shown += (shown.empty() ? "" : " ") +
                         std::string(slides->getChild(i)->getName().getString().c_str());
            }
        }
        return shown;
    }
    std::string caption(const char* node) const { return test::textAt(cartoon, std::string("list/") + node); }
    // Null when the sprite shows no image.
    scene::SAtlasTexture* logo(const char* name) const {
        return castTo<scene::CSpriteNode>(part((std::string("Scene/") + name).c_str()))->getAtlasTexture();
    }
    // Looks at the class of the current scene, not at its file, so a scene of another class under
    // the map's file name does not count.
    bool onMap() const { return castTo<game::GMapScene>(world.current()) != nullptr; }
    // The records still waiting. A slide takes its record off the list when it starts, so the
    // slide on show is not counted.
    size_t slidesLeft() const { return world.controller()->getCartoonConfig()->getSlides().size(); }
    // The answer tells whether the cartoon took the press, not whether the press changed anything.
    bool press(const char* control) { return test::notifyPress(world, cartoon, part(control)); }

    CShellTestWorld world;
    // Held by the scene manager while current.
    GCartoonScene* cartoon = nullptr;
};

TEST(CartoonSceneTest, EverySlideShowsItsLayersCaptionAndStates) {
    CCartoonGame game;
    struct Slide {
        const char* layers;
        const char* text;
        const char* text1;
        bool text1Shown;
        const char* sceneState;
        const char* textStates;
        const char* cue;
        // A part whose state the slide plays, and that state.
        const char* part;
        const char* partState;
    };
    // Row by row the slides 1 to 16. Slides 5 and 6 share their layers, and 9's layers stay for
    // 10, which adds the hands. Text1 keeps its last caption after it is hidden, which is why
    // "c32" still stands in the rows for 12 and 13. In textStates the state of Text comes first
    // and that of Text1 second, with "-" for none.
    const Slide slides[] = {
        {"1_bg 1_mid 1_front 1_mid1 1_front1", "c11", "", true, "default", "work -", "Comix1_1", "1_front1",
         "work"},
        {"2_bg 2_hero", "c12", "", true, "navTo", "work -", nullptr, "2_hero/mouth", "work"},
        {"3_bg 3_hero", "c13", "", true, "navTo", "work -", nullptr, "3_hero", "work"},
        {"4_bg 4_artef", "c14", "", true, "navTo", "work -", nullptr, "4_artef/b", "work"},
        {"5_bg 5_hero 5_old", "c15", "", true, "navTo", "work -", nullptr, "5_old/mouth", "work"},
        {"5_bg 5_hero 5_old", "c16", "", true, "Scene1Scale", "work -", nullptr, "5_hero/face", "work"},
        {"6_bg 6_hero", "c17", "", true, "default", "work -", nullptr, "6_hero/eyes", "work"},
        {"8_bg 8_mid 8_front1 8_front2 8_front3", "c21", "", true, "navTo", "work -", "Comix2_1",
         "8_bg/comet", "work"},
        {"9_bg 9_mid 9_front", "c22", "", true, "Scene2Shake", "work -", nullptr, "9_bg/crystal", "rotate"},
        {"9_bg 9_mid 9_front 9_hand1 9_hand2 9_hand3", "c22", "", true, "default", "work -", nullptr,
         "9_bg/crystal", "finish"},
        {"11_bg 11_hero", "c31", "c32", true, "navTo", "work2 work1", "Comix3_1", "11_bg/hand", "work"},
        {"12_bg 12_mid 12_front 12_mid1 12_front1", "c41", "c32", false, "navTo", "work work1", "Comix4_1",
         "12_front", "work"},
        {"13_bg 13_front", "c42", "c32", false, "navTo", "work work1", nullptr, "13_front", "work"},
        {"14_bg 14_front1 14_front2 14_mid1 14_mid2 14_uncle 14_head", "c51", "c52", false, "navTo",
         "work1 work", "Comix5_1", "14_bg/hero/mouth", "work"},
        {"15_bg", "c53", "c52", false, "navTo", "work work", nullptr, "15_bg", "work"},
        {"16_bg 16_mid 16_front 16_mid1 16_front1 16_salut", "c54", "c52", false, "navTo", "work work",
         nullptr, "16_salut", "work"},
    };
    // Two records more than there are slides, so that the end can show what happens when records
    // outlast them.
    ASSERT_NE(game.enter(0, records(18)), nullptr);
    for (int number = 1; number <= 16; ++number) {
        const Slide& slide = slides[number - 1];
        // The first slide is on show as soon as the scene is entered, so only the later ones need
        // time to pass.
        if (number > 1) {
            if (slide.cue != nullptr) {
                // Checked before the tick, so a cue found playing afterwards was started by this
                // slide and not by an earlier one.
                EXPECT_FALSE(game.world.isPlaying(slide.cue)) << number;
            }
            game.world.tick(130);
        }
        ASSERT_EQ(game.cartoon->getSlideCounter(), number);
        EXPECT_EQ(game.layers(), slide.layers) << number;
        EXPECT_EQ(game.caption("Text"), slide.text) << number;
        EXPECT_EQ(game.caption("Text1"), slide.text1) << number;
        EXPECT_EQ(game.part("list/Text1")->isVisible(), slide.text1Shown) << number;
        EXPECT_TRUE(game.part("list")->isVisible()) << number;
        EXPECT_EQ(test::currentState(game.part("Scene")), slide.sceneState) << number;
        const std::string text1State = test::currentState(game.part("list/Text1"));
        EXPECT_EQ(test::currentState(game.part("list/Text")) + " " + (text1State.empty() ? "-" : text1State),
                  slide.textStates)
            << number;
        EXPECT_EQ(test::currentState(game.part((std::string("Scene/") + slide.part).c_str())),
                  slide.partState)
            << number;
        if (slide.cue != nullptr) {
            EXPECT_TRUE(game.world.isPlaying(slide.cue)) << number;
        }
        // With level index 0 the cartoon counts as finished from slide 7 on, yet the later slides
        // still come: as long as records are left, being finished does not open the map.
        EXPECT_EQ(game.cartoon->isFinished(), number >= 7) << number;
    }
    // Slide 4 plays two parts, and its row has room for one. The state is still there after the
    // later slides.
    EXPECT_EQ(test::currentState(game.part("Scene/4_artef/a")), "work");
    // Past the last slide the records still count on, and nothing changes.
    game.world.tick(130);
    EXPECT_EQ(game.cartoon->getSlideCounter(), 17);
    EXPECT_EQ(game.layers(), slides[15].layers);
    EXPECT_EQ(game.caption("Text"), "c54");
    game.world.tick(130);
    EXPECT_EQ(game.cartoon->getSlideCounter(), 18);
    // No record is waiting, but the last one is still running its time, so the map has to wait for
    // one more tick.
    EXPECT_EQ(game.slidesLeft(), 0u);
    EXPECT_FALSE(game.onMap());
    game.world.tick(130);
    EXPECT_TRUE(game.onMap()) << "the records ran out after the cartoon had finished";
}

TEST(CartoonSceneTest, TheLevelIndexPicksTheFirstSlide) {
    struct Case {
        int32_t index;
        int first;
        const char* cue;
    };
    // The index 5 has no start of its own and falls back to slide 1, as index 0 does.
    const Case cases[] = {{0, 1, "Comix1_1"},   {16, 8, "Comix2_1"},  {29, 11, "Comix3_1"},
                          {42, 12, "Comix4_1"}, {44, 14, "Comix5_1"}, {5, 1, "Comix1_1"}};
    for (const Case& c : cases) {
        // A new game for each case, since the level index is read when the scene is entered.
        CCartoonGame game;
        std::vector<std::string> log;
        ASSERT_NE(game.enter(c.index, records(3), &log), nullptr) << c.index;
        EXPECT_EQ(game.cartoon->getSlideCounter(), c.first) << c.index;
        EXPECT_TRUE(game.world.isPlaying(c.cue)) << c.index;
        // The line carries the slide counter from before the change: 0 on entry, and the number of
        // the first slide when the second one starts. For index 16 these are 0 and then 8.
        EXPECT_TRUE(test::containsLine(log, "INF: LOGONUMBER = 0 SCENE NUMBER = " + std::to_string(c.index)))
            << c.index;
        EXPECT_TRUE(game.world.device()->isRunInBackground()) << c.index;
        EXPECT_EQ(game.slidesLeft(), 2u) << "the entry reloaded the list and the first slide took a record";
        test::CLogCapture capture;
        game.world.tick(130);
        EXPECT_TRUE(test::containsLine(capture.lines(), "INF: LOGONUMBER = " + std::to_string(c.first) +
                                                            " SCENE NUMBER = " + std::to_string(c.index)))
            << c.index;
    }
}

TEST(CartoonSceneTest, TheMapOpensWhenTheRecordsAndTheCartoonAreOver) {
    struct Case {
        const char* name;
        size_t records;
        // Slide numbers after each run of 130 ms, 0 for the map.
        std::vector<int> slides;
    };
    // Index 16 starts on slide 8, and its cartoon is over with slide 10. Three records match that
    // exactly. With one record the cartoon is not over when the list runs dry, so slide 9 stays
    // for eight ticks, about a second, and the ninth opens the map. With five records the slides
    // run on into 11 and 12 before the map comes.
    const Case cases[] = {
        {"as many records as slides", 3, {9, 10, 0}},
        {"fewer records", 1, {9, 9, 9, 9, 9, 9, 9, 9, 0}},
        {"more records", 5, {9, 10, 11, 12, 0}},
    };
    for (const Case& c : cases) {
        CCartoonGame game;
        ASSERT_NE(game.enter(16, records(c.records)), nullptr) << c.name;
        EXPECT_EQ(game.cartoon->getSlideCounter(), 8) << c.name;
        for (size_t i = 0; i < c.slides.size(); ++i) {
            // Comes before the slide counter is read, because the cartoon pointer is good only
            // while the cartoon is the current scene.
            ASSERT_FALSE(game.onMap()) << c.name << " run " << i;
            game.world.tick(130);
            if (c.slides[i] == 0) {
                EXPECT_TRUE(game.onMap()) << c.name << " run " << i;
            } else {
                EXPECT_EQ(game.cartoon->getSlideCounter(), c.slides[i]) << c.name << " run " << i;
            }
        }
    }
}

TEST(CartoonSceneTest, TheImagesPassFromTheFrontSpriteToTheBackOne) {
    CCartoonGame game;
    // The same bytes under another name. The textures are compared by address, so the second image
    // needs a file of its own to be told from the first.
    game.world.writeAsset("images/cartoon/other.png", pngFile());
    // The third path leads to the first image again, but through "..", which is refused.
    ASSERT_NE(game.enter(16, {{100, false, "images/cartoon/slide.png"},
                              {100, false, "images/cartoon/other.png"},
                              {100, false, "images/cartoon/../cartoon/slide.png"}}),
              nullptr);
    // A new image goes to Logo2, and what Logo2 showed before moves to Logo1. On the first slide
    // there is nothing to move, so Logo1 is empty.
    scene::SAtlasTexture* first = game.logo("Logo2");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(game.logo("Logo1"), nullptr);
    game.world.tick(130);
    EXPECT_EQ(game.logo("Logo1"), first);
    ASSERT_NE(game.logo("Logo2"), nullptr);
    EXPECT_NE(game.logo("Logo2"), first);
    scene::SAtlasTexture* second = game.logo("Logo2");
    {
        test::CLogCapture capture;
        game.world.tick(130);
        EXPECT_TRUE(test::containsLine(capture.lines(),
                                       "ERR: Refused a path from data: images/cartoon/../cartoon/slide.png"));
    }
    // The move takes place even though the new image was refused.
    EXPECT_EQ(game.logo("Logo1"), second);
    EXPECT_EQ(game.logo("Logo2"), nullptr) << "a refused image shows as one that does not load";
    EXPECT_EQ(game.cartoon->getCountdown(), 100) << "its time still counts";
    // Slide 10 ended the cartoon with the last record.
    game.world.tick(130);
    EXPECT_TRUE(game.onMap());
}

TEST(CartoonSceneTest, EscapeOrSkipButtonOpensTheMapAtTheNextRun) {
    for (const char* how : {"Escape", "SkipButton"}) {
        CCartoonGame game;
        // Slides of five seconds cannot run out during this test, so the map can only come from
        // the skipping.
        ASSERT_NE(game.enter(0, records(7, 5000)), nullptr) << how;
        game.world.tick(130);
        ASSERT_EQ(game.cartoon->getSlideCounter(), 1) << how;
        if (std::string(how) == "Escape") {
            EXPECT_TRUE(test::keyUpIn(game.world, game.cartoon, 27)) << how;
        } else {
            EXPECT_TRUE(game.press("SkipButton")) << how;
        }
        // Skipping drops the waiting records and both images, marks the cartoon finished and sets
        // the countdown to 0. The map itself is left to the next run, so the scene is not replaced
        // while it is still handling the input.
        EXPECT_EQ(game.slidesLeft(), 0u) << how;
        EXPECT_EQ(game.logo("Logo1"), nullptr) << how;
        EXPECT_EQ(game.logo("Logo2"), nullptr) << how;
        EXPECT_TRUE(game.cartoon->isFinished()) << how;
        EXPECT_EQ(game.cartoon->getCountdown(), 0) << how;
        EXPECT_FALSE(game.onMap()) << how;
        game.world.tick(30);
        EXPECT_TRUE(game.onMap()) << how;
    }
}

TEST(CartoonSceneTest, ContinueCutsOnlyASkippableSlideAndOtherInputChangesNothing) {
    CCartoonGame game;
    // Three slides for three situations: one without any time, one that Continue must leave alone
    // and one it may cut.
    ASSERT_NE(game.enter(16, {{0, false, "images/cartoon/slide.png"},
                              {500, false, "images/cartoon/slide.png"},
                              {500, true, "images/cartoon/slide.png"}}),
              nullptr);
    EXPECT_EQ(game.cartoon->getCountdown(), 0);
    game.world.tick(30);
    EXPECT_EQ(game.cartoon->getSlideCounter(), 9) << "a slide of no time lasts to the next run";

    // The press is taken although it changes nothing, so the answer alone does not show whether a
    // slide was cut.
    EXPECT_TRUE(game.press("ContinueButton"));
    EXPECT_EQ(game.cartoon->getCountdown(), 500) << "not skippable";
    // Both keys are taken as well, without cutting the slide or leaving the scene.
    EXPECT_TRUE(test::keyUpIn(game.world, game.cartoon, 13));
    EXPECT_TRUE(test::keyUpIn(game.world, game.cartoon, 65));
    EXPECT_FALSE(game.press("list")) << "another control";
    EXPECT_EQ(game.cartoon->getCountdown(), 500);
    EXPECT_EQ(game.cartoon->getSlideCounter(), 9);
    EXPECT_EQ(game.world.current(), game.cartoon) << "Enter does not go back";

    // Longer than the 500 ms of slide 9, so the skippable third record is now on show.
    game.world.tick(530);
    ASSERT_EQ(game.cartoon->getSlideCounter(), 10);
    EXPECT_TRUE(game.cartoon->isSkippable());
    EXPECT_TRUE(game.press("ContinueButton"));
    // Continue ends the slide by setting its countdown to 0 and does not change the slide itself.
    // It also clears the skippable mark, which makes a second press on the same slide harmless.
    EXPECT_EQ(game.cartoon->getCountdown(), 0);
    EXPECT_FALSE(game.cartoon->isSkippable());
    game.world.tick(10);
    EXPECT_TRUE(game.press("ContinueButton"));
    EXPECT_EQ(game.cartoon->getCountdown(), 0) << "the second press does nothing";
}

TEST(CartoonSceneTest, AMapThatDoesNotOpenEndsTheTaskOnTheLastSlide) {
    for (const char* map : {"missing", "foreign"}) {
        CCartoonGame game;
        // The constructor has already written a working map, so it is removed or replaced here,
        // before enter() starts the game. The path for removal includes the "assets" folder, which
        // writeScene adds by itself.
        if (std::string(map) == "missing") {
            game.world.game().removeFile("assets/scenes/MapScene.tscn");
        } else {
            // A scene file that exists but whose root is not the map's class, so the failure lies
            // in what it holds and not in a missing file.
            game.world.writeScene("scenes/MapScene.tscn", test::probedScene("foreign"));
        }
        ASSERT_NE(game.enter(16, records(1)), nullptr) << map;
        // Skipping is the shortest way to the step that opens the map: the next run tries it.
        EXPECT_TRUE(test::keyUpIn(game.world, game.cartoon, 27)) << map;
        game.world.tick(30);
        EXPECT_EQ(game.world.current(), game.cartoon) << map;
        // A task without a manager is no longer run, so the failed opening is not tried again on
        // later frames, and the cartoon stays as the current scene.
        EXPECT_EQ(game.cartoon->core::ITask::getTaskManager(), nullptr) << map << ": the task ended";
    }
}

} // namespace
