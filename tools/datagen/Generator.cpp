#include "tools/datagen/Generator.h"

#include "tools/datagen/Fonts.h"
#include "tools/datagen/Packer.h"
#include "tools/datagen/Sounds.h"

#include "game/shell/GameSecrets.h"

#include <filesystem>

namespace datagen {

const char* const kLayoutFileName = "layout.xml";
const char* const kGameConfigText =
    "# The sample data is packed with the project's default archive password.\n"
    "# Set ProfilesCryptKey=... and ArchivePassword=... here for an installation of your own.\n";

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
            "atlasCollection/atlasCollectionEnemyOgre.xml",
            "scenes/TemplateCollectionMenu.tscn",
            "levels/TemplateCollection.tscn",
            "levels/TemplateWarrior.tscn",
            "levels/TemplateOgre.tscn",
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
        for (int i = 1; i <= 5; ++i) {
            list.push_back("images/cartoon/Cartoon" + std::to_string(i) + ".xml");
        }
        for (int i = 0; i <= 44; ++i) {
            list.push_back("images/map scene/road/" + std::to_string(i) + ".png");
        }
        for (const char* object : {"building_place", "field", "farm", "mill", "sun_tower"}) {
            list.push_back(std::string("images/interface/Objects/") + object + ".png");
            list.push_back(std::string("images/interface/obj_in_bubble/") + object + ".png");
        }
        for (int level = 1; level <= 3; ++level) {
            for (const char* file : {"/Scene.tscn", "/roads.xml", "/config.xml", "/tutorial.xml"}) {
                list.push_back("levels/" + std::to_string(level) + file);
            }
        }
        return list;
    }();
    return paths;
}

std::vector<std::string> codeKeys() {
    std::vector<std::string> keys = {"TitleName",
                                     "MainMenu_WelcomeTxt",
                                     "Player",
                                     "Level",
                                     "Level_Complete",
                                     "Congrats_gold",
                                     "Congrats_silver",
                                     "Congrats_bronze",
                                     "level_not_building_name",
                                     "level_not_building_text"};
    for (int level = 1; level <= 45; ++level) {
        keys.push_back("Level" + std::to_string(level) + "Text");
    }
    return keys;
}

void generateSampleData(SSampleData& sample) {
    CKit& kit = sample.kit;
    writeFonts(kit.data);
    sample.cues = writeSounds(kit.data);
    writeMenuScreens(kit);
    writeLevels(kit);
    writeStoryFiles(kit);
    writePlayScreens(kit);
    for (auto& entry : kit.atlases) {
        entry.second.write(kit.data);
    }
    for (const std::string& key : codeKeys()) {
        kit.data.useKey("the game's code", key);
    }
    writeStrings(kit);
    sample.layout = kit.layout.write();
    sample.problems = kit.data.check(fixedPaths(), requiredCueNames(), sample.cues);
}

bool writeInstallation(const SSampleData& sample, const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return writeDiskFile(folder + "/data.tca",
                         packArchive(sample.kit.data.files(), game::kDefaultArchivePassword)) &&
           writeDiskFile(folder + "/game.cfg", kGameConfigText);
}

} // namespace datagen
