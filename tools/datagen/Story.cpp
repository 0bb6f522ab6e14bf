#include "tools/datagen/Generator.h"

#include "tools/datagen/Xml.h"

namespace datagen {

namespace {

// A cartoon's slides: their display times; the scene shows its own layers for each.
void writeCartoonFile(CKit& kit, const std::string& path, int slides) {
    SXmlElement root("Logos", true);
    for (int i = 0; i < slides; ++i) {
        root.add("Logo").set("Time", std::to_string(4000 + 500 * (i % 3))).set("Skippable", "true");
    }
    kit.data.addFile(path, writeXmlDocument(root));
}

struct SAward {
    const char* key;
    const char* level; // "-1": over all levels
    int gold;
    int silver;
    int bronze;
    const char* name;
    const char* text;
};

const SAward kAwards[] = {
    {"building_ready", "-1", 40, 20, 5, "Builder", "Buildings raised in all levels."},
    {"food_farm", "-1", 400, 200, 50, "Harvester", "Food gathered on farms."},
    {"enemy_kill", "-1", 60, 30, 10, "Guardian", "Enemies driven off the roads."},
    {"sun_ready", "-1", 50, 25, 10, "Sunbringer", "Sunny spells cast."},
    {"level_gold_medal", "-1", 20, 10, 3, "Champion", "Levels won with a gold medal."},
    {"level_2", "2", 0, 0, 0, "Miller", "The mill of level 2 kept turning."},
    {"level_3", "3", 0, 0, 0, "First Frost", "The cold valley of level 3 was saved."},
};

void writeAwards(CKit& kit) {
    const char* const kFile = "scenes/AwardsConfig.xml";
    SXmlElement root("AwardConfiguration", true);
    std::vector<std::pair<std::string, std::string>> texts;
    for (const SAward& award : kAwards) {
        SXmlElement& element = root.add("Award", true);
        element.add("nameTitle").set("Value", award.key);
        element.add("level").set("Value", award.level);
        const bool accumulates = std::string(award.level) == "-1";
        if (accumulates) {
            element.add("g").set("Value", std::to_string(award.gold));
            element.add("s").set("Value", std::to_string(award.silver));
            element.add("b").set("Value", std::to_string(award.bronze));
            static const char* const kTiers[] = {"g", "s", "b"};
            static const uint32_t kTierColors[] = {rgb(232, 190, 50), rgb(196, 202, 212), rgb(196, 126, 64)};
            for (int tier = 0; tier < 3; ++tier) {
                const std::string path =
                    std::string("images/awards/") + award.key + "_" + kTiers[tier] + ".png";
                kit.image(path, badgePicture(96, kTierColors[tier], rgb(255, 255, 255), 1));
                element.add(std::string("file_path_") + kTiers[tier]).set("Value", path);
                kit.data.addReference(kFile, path);
            }
            element.add("accumulate").set("Value", "1");
        } else {
            const std::string path = std::string("images/awards/") + award.key + ".png";
            kit.image(path, badgePicture(96, rgb(90, 150, 220), rgb(255, 240, 150), 1));
            element.add("file_path").set("Value", path);
            kit.data.addReference(kFile, path);
        }
        texts.push_back({std::string(award.key) + "_name", award.name});
        texts.push_back({std::string(award.key) + "_text", award.text});
        kit.data.useKey(kFile, std::string(award.key) + "_name");
        kit.data.useKey(kFile, std::string(award.key) + "_text");
    }
    kit.data.addFile(kFile, writeXmlDocument(root));
    addTexts(kit, texts);
}

} // namespace

void writeStoryFiles(CKit& kit) {
    writeCartoonFile(kit, "images/cartoon/Cartoon.xml", 4);
    for (int i = 1; i <= 5; ++i) {
        writeCartoonFile(kit, "images/cartoon/Cartoon" + std::to_string(i) + ".xml", 3 + i % 3);
    }
    // The captions the cartoon scene looks up: "Cartoon" + cartoon + slide.
    std::vector<std::pair<std::string, std::string>> captions;
    static const char* const kCaptions[] = {"Long ago the valley lived by the weather.",
                                            "The keepers of the weather watched over every field.",
                                            "One night the clouds were stolen.",
                                            "A young keeper set out to bring them home.",
                                            "Villages waited for rain.",
                                            "The first field turned green again.",
                                            "A lost spark of sunlight."};
    const int slides[] = {7, 2, 2, 2, 4};
    for (int cartoon = 1; cartoon <= 5; ++cartoon) {
        for (int slide = 1; slide <= slides[cartoon - 1]; ++slide) {
            const std::string key = "Cartoon" + std::to_string(cartoon) + std::to_string(slide);
            captions.push_back({key, kCaptions[(cartoon + slide) % 7]});
            kit.data.useKey("scenes/CartoonScene.tscn", key);
        }
    }
    captions.push_back({"Cartoon", kCaptions[0]});
    kit.data.useKey("scenes/CartoonScene.tscn", "Cartoon");
    addTexts(kit, captions);
    writeAwards(kit);
}

} // namespace datagen
