/*
 * Builds the game's sample data in memory, checks it, and writes it to disk as an installation.
 * generateSampleData passes one kit to the writers in turn, then compares the result with the
 * tables kept here: paths, dictionary keys, and the nodes and states looked up in scene files.
 * What the checks find is gathered in the sample's problems, so a bad sample is still generated in
 * full. writeInstallation comes afterwards and packs the files the kit has collected. The tables
 * are written by hand next to loops over the campaign, enemy and object lists, so a new request in
 * the game needs its entry here to be checked.
 */
#include "tools/datagen/Generator.h"

#include "tools/datagen/Campaign.h"
#include "tools/datagen/Checks.h"
#include "tools/datagen/Fonts.h"
#include "tools/datagen/Packer.h"
#include "tools/datagen/Sounds.h"

#include "game/shell/GameSecrets.h"

#include <filesystem>

namespace datagen {

// The extern declaration in Generator.h gives this constant and the next external linkage. Without
// that include, a const at namespace scope would be private to this source file and other files
// could not link to it.
const char* const kLayoutFileName = "layout.xml";
const char* const kGameConfigText =
    "# The sample data is packed with the project's default archive password.\n"
    "# Set ProfilesCryptKey=... and ArchivePassword=... here for an installation of your own.\n";

// The list is built by the lambda on the first call and kept for the rest of the run, so the
// returned reference stays valid. The enemy, object and campaign tables are read at that moment,
// and later changes to them would not show up here.
const std::vector<std::string>& fixedPaths() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> list = {
            // Start-up and the logos.
            "scenes/LogosScene.tscn",
            "logos/Logos.xml",
            "images/cartoon/Cartoon.xml",
            "strings/strings.xml",
            "levels/common/cursor.png",
            // The intro scene and its loading steps.
            "scenes/IntroScene.tscn",
            "images/loading scene/Logo.jpg",
            "images/loading scene/11.jpg",
            "images/loading scene/22.jpg",
            "images/loading scene/33.jpg",
            "sounds/SoundPack.xml",
            "atlasCollection/atlasCollectionMainMenu.xml",
            "atlasCollection/atlasCollectionPeoples.xml",
            "atlasCollection/atlasCollectionPeoplesWarriors.xml",
            "atlasCollection/atlasCollectionBuildings.xml",
            "atlasCollection/atlasCollectionInterface.xml",
            "atlasCollection/atlasCollectionWeather.xml",
            "atlasCollection/atlasCollectionAnimals.xml",
            "atlasCollection/atlasCollectionObjects.xml",
            "scenes/TemplateCollectionMenu.tscn",
            "levels/TemplateCollection.tscn",
            "levels/TemplateWarrior.tscn",
            // The level loading's worker template and cursors.
            "levels/TemplateWorker.tscn",
            "levels/common/cursor_take.png",
            "levels/common/cursor_hit.png",
            "levels/common/cursor_build.png",
            "levels/common/cursor_attack.png",
            "levels/common/cursor_heal.png",
            // The menu screens.
            "scenes/MainMenuScene.tscn",
            "scenes/ChoiceLevelScene.tscn",
            "scenes/MapScene.tscn",
            "scenes/MapTutorScene2.tscn",
            "scenes/CartoonScene.tscn",
            "scenes/SelectPlayerScene.tscn",
            "scenes/SelectPlayerInputNameScene.tscn",
            "scenes/DeletePlayerScene.tscn",
            "scenes/ProfileErrorScene.tscn",
            "scenes/QuitScene.tscn",
            "scenes/OptionsScene.tscn",
            "scenes/AuthorsScene.tscn",
            "scenes/AchivmentsScene.tscn",
            "scenes/GameMenuScene.tscn",
            "scenes/GoToMapScene.tscn",
            "scenes/ReplayScene.tscn",
            "scenes/GoToMainScene.tscn",
            "scenes/ScreenErrorScene.tscn",
            "scenes/SaveErrorScene.tscn",
            "scenes/LoadingLevelScene.tscn",
            // The level and story data.
            "scenes/ObjectsConfig.xml",
            "scenes/GameConfiguration.xml",
            "scenes/AwardsConfig.xml",
            // The play scene's interface and the icons it requests.
            "levels/Interface.tscn",
            // The story scenes the play scene opens, and what they show.
            "scenes/DialogScene.tscn",
            "scenes/LevelResultsScene.tscn",
            "levels/common/achivments/medalWL3/once/66.png",
            "images/dialog/image/GG.png",
        };
        for (const char* font : {"fonts/font_dark.tfnt", "fonts/book_bold.tfnt", "fonts/book_regular.tfnt",
                                 "fonts/book_white.tfnt"}) {
            list.push_back(font);
        }
        // The enemy kinds the levels spawn: the loading step reads their atlases and templates.
        for (const SEnemyLook& enemy : enemyLooks()) {
            // An enemy with an empty file name has no template of its own to request. Without this
            // test the list would demand a file with an empty path. An enemy whose atlas is
            // EnemyOgre adds "atlasCollection/atlasCollectionEnemyOgre.xml" and then its template
            // file.
            if (enemy.file[0] != 0) {
                list.push_back(std::string("atlasCollection/atlasCollection") + enemy.atlas + ".xml");
                list.push_back(enemy.file);
            }
        }
        for (int i = 1; i <= 5; ++i) {
            list.push_back("images/cartoon/Cartoon" + std::to_string(i) + ".xml");
        }
        // The road pictures count from zero and the upper bound is included, so this adds 45
        // paths, from "0.png" to "44.png". The cartoons above count from one.
        for (int i = 0; i <= 44; ++i) {
            list.push_back("images/map scene/road/" + std::to_string(i) + ".png");
        }
        // An object needs two pictures of the same name, one in each folder, so adding an
        // inventory object means drawing both.
        for (const std::string& object : inventoryObjectNames()) {
            list.push_back("images/interface/Objects/" + object + ".png");
            list.push_back("images/interface/obj_in_bubble/" + object + ".png");
        }
        // The level folders follow the plans, so a new plan extends the list by itself. Plan
        // number 7 asks for "levels/7/Scene.tscn" and three files beside it; the tutorial file is
        // requested for each plan without a condition.
        for (const SLevelPlan& plan : campaignPlans()) {
            for (const char* file : {"/Scene.tscn", "/roads.xml", "/config.xml", "/tutorial.xml"}) {
                list.push_back("levels/" + std::to_string(plan.number) + file);
            }
        }
        return list;
    }();
    return paths;
}

// Returns a fresh list on each call, unlike fixedPaths. generateSampleData marks these keys as
// used, since no data file mentions them on the game's behalf.
std::vector<std::string> codeKeys() {
    std::vector<std::string> keys = {
        "TitleName", "MainMenu_WelcomeTxt", "Player", "Level", "Level_Complete", "Congrats_gold",
        "Congrats_silver", "Congrats_bronze", "level_not_building_name", "level_not_building_text",
        // The build panel's hints and the building bubble's actions.
        "House", "Mill", "Sawmill", "Factory", "Sun_tower", "Lightning_tower", "Wind_tower", "Snow_tower",
        "Upgrade_building", "Delete_building", "Add_warrior", "SpeedUpWorkers", "StopTime", "RestoreFields",
        "KillAllEnemies", "Mod_rain", "Mod_sun", "Mod_wind", "Mod_lightning", "BuildPlace",
        // The object bubble's weather lines.
        "use_rain", "use_lightning", "use_sun", "use_wind", "use_snow", "use_crystal",
        // The objectives' own rows.
        "Obj_collect_gold", "Obj_collect_wood", "Obj_collect_food", "Obj_add_some_warrior",
        // The achievements screen.
        "Collected", "start_seg"};
    // The range matches the segments in achievementLookups: a segment has both a text "seg1" to
    // "seg11" here and nodes of the same name there, so the two loops change together.
    for (int segment = 1; segment <= 11; ++segment) {
        keys.push_back("seg" + std::to_string(segment));
    }
    // Gives "Level1Text" to "Level45Text". The bound is a number of its own and does not follow
    // campaignPlans(), so a change in the number of levels has to be repeated here.
    for (int level = 1; level <= 45; ++level) {
        keys.push_back("Level" + std::to_string(level) + "Text");
    }
    return keys;
}

namespace {

// Appends each of parts under prefix ("prefix/part").
void addUnder(std::vector<std::string>& paths, const std::string& prefix,
              std::initializer_list<const char*> parts) {
    for (const char* part : parts) {
        paths.push_back(prefix + "/" + part);
    }
}

// What the play scene, its tick, the tutorial and the level end find in the interface.
std::vector<std::string> interfaceLookups() {
    // Paths are relative to the root of the interface scene. The order has no meaning for the list
    // itself; it follows the groups of the panel only for reading.
    std::vector<std::string> paths;
    for (const char* stock : {"food_text", "wood_text", "gold_text"}) {
        paths.push_back(stock);
        paths.push_back(std::string(stock) + "/star@work");
    }
    // The build panel: per kind its button, price bubble and lock; the hint bubble of a kind.
    paths.push_back("active_panel@open");
    paths.push_back("active_panel@close");
    for (const char* kind : {"farm", "mill", "mine", "lumbercamp", "sun", "lightning", "wind", "snow"}) {
        const std::string name(kind);
        paths.push_back("active_panel/" + name + "_build");
        paths.push_back("active_panel/close_" + name);
        // The snow kind has a button and a lock in the list but no price bubble, so nothing is
        // asked for under "active_panel/snow_bubble". The eight kinds therefore give 16 paths plus
        // 7 times 3 prices, 37 in all.
        if (name != "snow") {
            addUnder(paths, "active_panel/" + name + "_bubble", {"gold", "wood", "food"});
        }
    }
    addUnder(paths, "active_panel/bubble", {"title", "title_mid", "inc_count_text", "res_img_left"});
    addUnder(paths, "active_panel/bubble/res_img_left", {"food", "wood", "gold", "ppl"});
    // The building bubble and the object bubble.
    addUnder(
        paths, "bubble",
        {"text", "text_mid", "1", "2", "3", "1_text", "2_text", "3_text", "food_warrior", "text_warrior"});
    // addUnder only joins strings with a slash, so a part may carry a state as well: "_title@top"
    // becomes "simple_bubble/_title@top", the state "top" of the node "_title".
    addUnder(paths, "simple_bubble",
             {"_title@top", "_title@bottom", "_bottom_text", "_need@1_res", "_need@2_res", "_income@top",
              "_income@bottom"});
    addUnder(paths, "simple_bubble/_need", {"need", "count", "count1", "img_object", "img_object1"});
    addUnder(paths, "simple_bubble/_income",
             {"income", "count", "img_object", "img_food", "img_wood", "img_gold"});
    // An icon is needed as a node and in two states of its own, so "img_food" gives the plain path
    // and the same path with "@1" and "@2".
    for (const char* icon : {"img_food", "img_wood", "img_gold"}) {
        paths.push_back(std::string("simple_bubble/_need/") + icon);
        paths.push_back(std::string("simple_bubble/_need/") + icon + "@1");
        paths.push_back(std::string("simple_bubble/_need/") + icon + "@2");
    }
    addUnder(paths, "focus_bubble", {"title", "title_mid", "inc_count_text", "res_img_left"});
    // The objects panel: six slots, and the holder of their states.
    for (int slot = 1; slot <= 6; ++slot) {
        // Slot 3 gives "objects/3@open", its three parts such as "objects/3/hg", and
        // "objects/tmp@3". The last one is a state of the shared holder, not of the slot, which is
        // why its number follows the "@".
        const std::string name = "objects/" + std::to_string(slot);
        paths.push_back(name + "@open");
        addUnder(paths, name, {"hg", "count", "count_text"});
        paths.push_back("objects/tmp@" + std::to_string(slot));
    }
    paths.push_back("objects/tmp@open");
    // The medal clock.
    for (const char* bar : {"timing_gold", "timing_silver", "timing_bronze"}) {
        paths.push_back(bar);
    }
    paths.push_back("timing_m1@work");
    paths.push_back("timing_m2@work");
    paths.push_back("clock@work");
    addUnder(paths, "clock",
             {"gold", "p_gold", "silver", "p_silver", "bronze", "p_bronze", "arrow_minute", "arrow_hour"});
    for (const char* freeze : {"timing_freeze", "clock_freeze"}) {
        paths.push_back(std::string(freeze) + "@open");
        paths.push_back(std::string(freeze) + "@close");
    }
    // The start panel, the title and the menu button.
    paths.push_back("level_text");
    addUnder(paths, "start_panel", {"bg", "level", "text"});
    paths.push_back("press_to_continue");
    paths.push_back("menu_button");
    // The objectives panel and the level end.
    for (int row = 1; row <= 9; ++row) {
        // Row 1 gives "task1/m" and the states "task1@2-1", "task1@3-2" and "task1@1-3". The
        // states belong to the row node itself, not to its part "m", and the hyphen is part of the
        // state's name.
        const std::string name = "task" + std::to_string(row);
        addUnder(paths, name, {"m"});
        for (const char* state : {"@2-1", "@3-2", "@1-3"}) {
            paths.push_back(name + state);
        }
    }
    for (const char* effect : {"salut", "lightning"}) {
        // These nodes count from zero, unlike the slots and rows above: "salut/0@work" to
        // "salut/3@work".
        for (int i = 0; i < 4; ++i) {
            paths.push_back(std::string(effect) + "/" + std::to_string(i) + "@work");
        }
    }
    // The tutorial's hint panel and arrows, the markers.
    addUnder(paths, "tutorial_list", {"img", "text", "text_right", "text_top"});
    paths.push_back("arrow_tutorial@default");
    paths.push_back("arrow_top@micro_work");
    paths.push_back("del_bubble");
    paths.push_back("active_building");
    return paths;
}

// What the achievements screen finds in its scene file.
std::vector<std::string> achievementLookups() {
    std::vector<std::string> paths = {"ExitButton",
                                      "Scene/flagHero",
                                      "Scene/txt",
                                      "Scene/2_flag/start_seg",
                                      "Scene/flagAchiv/7_flag/all_medals/img1",
                                      "Scene/flagAchiv/7_flag/all_medals/g1"};
    addUnder(paths, "Scene/flagAchiv", {"1_flag", "4_flag", "7_flag", "8_flag"});
    addUnder(paths, "Scene/bubble", {"Name", "Text", "Text2"});
    addUnder(paths, "Scene", {"1", "2", "3", "Forward", "Backward", "ForwardHero", "BackwardHero"});
    for (int segment = 1; segment <= 11; ++segment) {
        // The segments lie under the second flag, two nodes deep: segment 3 asks for
        // "Scene/2_flag/seg3/seg@black" and so on. "seg" and "img" are separate nodes with
        // different sets of states.
        const std::string name = "Scene/2_flag/seg" + std::to_string(segment);
        addUnder(paths, name,
                 {"seg@black", "seg@normal", "seg@hover_set", "seg@hover_kill", "img@black", "img@normal",
                  "img@visible", "img@invisible"});
    }
    return paths;
}

// What the level objects, the home, the bird, the towers and the clouds find in their templates.
std::vector<std::string> levelTemplateLookups() {
    std::vector<std::string> paths = {
        "building_place/p1", "building_place/timing", "timing_bar/full",        "home/door",
        "home/workers",      "home/warriors",         "home/add_warrior_button"};
    // One weather name leads to two templates: "altar_rain" for the altar and plain "rain" for the
    // cloud. Their parts differ, so a new weather needs both templates complete.
    for (const char* weather : {"rain", "lightning", "sun", "wind", "snow"}) {
        const std::string altar = std::string("altar_") + weather;
        addUnder(paths, altar, {"timing", "anim", "dust@work", "shaman_weather@work"});
        const std::string cloud(weather);
        addUnder(paths, cloud,
                 {"image@blast", "timing_empty", "timing_full", "effect@work", "effect@default", "hit@work",
                  "hit@default", "zone@green", "zone@red"});
    }
    for (const char* enemy : {"birdman", "evil_flower"}) {
        addUnder(paths, enemy, {"worker", "timing", "g1", "n1", "blast@start", "zone", "arrow@show"});
    }
    addUnder(paths, "home/image", {"1", "2", "3"});
    // A bird needs its image node and four diagonal headings on that node, five paths for a bird
    // and 15 for the three.
    for (const char* bird : {"bird1", "bird2", "bird3"}) {
        paths.push_back(std::string(bird) + "/image");
        for (const char* heading : {"@right_top", "@right_bottom", "@left_top", "@left_bottom"}) {
            paths.push_back(std::string(bird) + "/image" + heading);
        }
    }
    return paths;
}

// The walking part and bar of a unit template under name.
std::vector<std::string> unitLookups(const std::string& name) {
    // Used for the worker, the warrior and each enemy that has a template file, so a part or state
    // added here is at once demanded of all of them.
    std::vector<std::string> paths;
    addUnder(paths, name,
             {"worker", "timing", "worker@static", "worker@left_top", "worker@fast_right", "worker@work_left",
              "worker@fight_bottom", "worker@death_static", "worker@fun1"});
    return paths;
}

// A warrior's parts: his walking part and bar, and what weather, wounds and hints show on him.
std::vector<std::string> warriorLookups() {
    // Only the plain warrior is asked for the walking states, through unitLookups. The skins loop
    // then starts with the plain skin too, so "warrior/worker" and "warrior/timing" stand in the
    // list twice.
    std::vector<std::string> paths = unitLookups("warrior");
    for (const char* skin : {"warrior", "warrior_sun", "warrior_rain", "warrior_wind", "warrior_lightning",
                             "warrior_snow"}) {
        addUnder(paths, skin, {"worker", "timing", "health", "arrow@show", "zone_weather", "ring", "anim@work"});
    }
    return paths;
}

} // namespace

// Two lists are kept: the fixed scenes, and a copy of them with the enemies added. The first must
// be declared before the second, whose lambda copies it. Being a list of pairs and not a map, the
// result may name one file more than once, for instance when two enemies share a template file.
const std::vector<std::pair<std::string, std::vector<std::string>>>& sceneLookups() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> lookups = {
        {"levels/Interface.tscn", interfaceLookups()},
        {"scenes/AchivmentsScene.tscn", achievementLookups()},
        {"levels/TemplateCollection.tscn", levelTemplateLookups()},
        {"levels/TemplateWorker.tscn", unitLookups("worker_new")},
        {"levels/TemplateWarrior.tscn", warriorLookups()},
    };
    static const std::vector<std::pair<std::string, std::vector<std::string>>> all = [] {
        std::vector<std::pair<std::string, std::vector<std::string>>> list = lookups;
        for (const SEnemyLook& enemy : enemyLooks()) {
            // The same test as in fixedPaths, so an enemy without a template file is neither
            // requested there nor searched here.
            if (enemy.file[0] != 0) {
                list.push_back({enemy.file, unitLookups(enemy.templateName)});
            }
        }
        return list;
    }();
    return all;
}

// The order matters: the writers fill the kit, the atlases and strings are written from what was
// gathered, and the checks read the finished data. The kit is added to and not reset, so the
// caller passes a fresh sample.
void generateSampleData(SSampleData& sample) {
    CKit& kit = sample.kit;
    writeFonts(kit.data);
    // The returned cue names are kept because the check below compares them with the names the
    // game requires.
    sample.cues = writeSounds(kit.data);
    writeMenuScreens(kit);
    writeLevels(kit);
    writeStoryFiles(kit);
    writePlayScreens(kit);
    // Atlases come after the writers, because kit helpers such as picture and button add pictures
    // to them while scenes are being built. A picture added after this loop would be too late for
    // the files written here.
    for (auto& entry : kit.atlases) {
        entry.second.write(kit.data);
    }
    for (const std::string& key : codeKeys()) {
        kit.data.useKey("the game's code", key);
    }
    writeStrings(kit);
    // The rows the game writes for the objectives of the levels, with their numbers.
    for (const char* key : {"Obj_collect_gold", "Obj_collect_wood", "Obj_collect_food", "Obj_add_some_warrior"}) {
        // A key that is absent is passed over here, as this loop judges only the fit. The test
        // against end() stands first in the condition, so text->second is never read for a missing
        // key.
        const auto text = kit.data.texts().find(key);
        if (text != kit.data.texts().end() &&
            !textFitsBox(FONT_WHITE, text->second, kObjectiveRowWidth, kObjectiveRowHeight)) {
            // The fault is recorded with the data and not in sample.problems, which is assigned
            // afresh by the check below; a problem pushed there at this point would be lost.
            kit.data.addFault(std::string("the objectives' row ") + key + " does not fit its row: " + text->second);
        }
    }
    sample.layout = kit.layout.write();
    // This assigns the list while the steps after it append, so it has to stay the first of them.
    sample.problems = kit.data.check(fixedPaths(), requiredCueNames(), sample.cues);
    for (std::string& problem : kit.data.checkLookups(sceneLookups())) {
        sample.problems.push_back(std::move(problem));
    }
    // The rows are kept in the sample for the caller, and the problems are then derived from those
    // same rows.
    sample.coverage = coverageOf(campaignPlans());
    for (std::string& problem : coverageProblems(sample.coverage)) {
        sample.problems.push_back(std::move(problem));
    }
    for (std::string& problem : scriptProblems(campaignPlans(), campaignScripts())) {
        sample.problems.push_back(std::move(problem));
    }
    sample.scripts = scriptsDocument(campaignPlans(), campaignScripts());
    // The braces run the four checks in the written order, and all are finished before the first
    // result is added. Elements of such a list are const, so the strings are copied here and not
    // moved as above.
    for (const auto& found :
         {checkMiddle(kit), checkControlsApart(kit), checkBubbles(kit), checkStrictXml(kit.data)}) {
        sample.problems.insert(sample.problems.end(), found.begin(), found.end());
    }
}

// Does not look at sample.problems; whether data with problems may be written is for the caller to
// decide.
bool writeInstallation(const SSampleData& sample, const std::string& folder) {
    std::error_code error;
    // The overload with an error code does not throw, and a folder that already exists is no
    // error. The code is not examined: when the folder cannot be made, the writing below fails and
    // gives the false result.
    std::filesystem::create_directories(folder, error);
    // The archive goes first, and the && skips game.cfg when it fails. If only the second write
    // fails, the result is false but data.tca stays in the folder.
    return writeDiskFile(folder + "/data.tca",
                         packArchive(sample.kit.data.files(), game::kDefaultArchivePassword)) &&
           writeDiskFile(folder + "/game.cfg", kGameConfigText);
}

} // namespace datagen
