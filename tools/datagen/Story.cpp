#include "tools/datagen/Generator.h"

#include "tools/datagen/Campaign.h"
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

// The level an award belongs to: "level_" and a number is the award of that level; the others
// accumulate over all levels ("-1").
std::string awardLevel(const std::string& key) {
    const std::string prefix = "level_";
    if (key.compare(0, prefix.size(), prefix) != 0 || key.size() == prefix.size()) {
        return "-1";
    }
    for (size_t i = prefix.size(); i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9') {
            return "-1";
        }
    }
    return key.substr(prefix.size());
}

void writeAwards(CKit& kit) {
    const char* const kFile = "scenes/AwardsConfig.xml";
    SXmlElement root("AwardConfiguration", true);
    for (const std::string& key : awardKeys()) {
        // The tiers and texts are those of the achievement of its key, so the results screen
        // shows a tier's badge when the achievements screen lights that tier.
        const SAchievement* achievement = findAchievement(key);
        if (achievement == nullptr) {
            kit.data.addFault("the award " + key + " has no achievement");
            continue;
        }
        const std::string level = awardLevel(key);
        SXmlElement& element = root.add("Award", true);
        element.add("nameTitle").set("Value", key);
        element.add("level").set("Value", level);
        const bool accumulates = level == "-1";
        if (accumulates) {
            // From the highest tier down, as the file lists them.
            static const char* const kTiers[] = {"b", "s", "g"};
            for (int tier = 2; tier >= 0; --tier) {
                element.add(kTiers[tier]).set("Value", std::to_string(achievement->thresholds[tier]));
            }
            for (int tier = 2; tier >= 0; --tier) {
                const std::string path = "images/awards/" + key + "_" + kTiers[tier] + ".png";
                kit.image(path, badgePicture(kAwardBadgeSize, awardTierColor(tier), rgb(255, 255, 255), 1));
                element.add(std::string("file_path_") + kTiers[tier]).set("Value", path);
                kit.data.addReference(kFile, path);
            }
            element.add("accumulate").set("Value", "1");
        } else {
            const std::string path = "images/awards/" + key + ".png";
            kit.image(path, badgePicture(kAwardBadgeSize, rgb(90, 150, 220), rgb(255, 240, 150), 1));
            element.add("file_path").set("Value", path);
            kit.data.addReference(kFile, path);
        }
        // The achievements screen brings the texts.
        kit.data.useKey(kFile, key + "_name");
        kit.data.useKey(kFile, key + "_text");
    }
    kit.data.addFile(kFile, writeXmlDocument(root));
}

} // namespace

void writeStoryFiles(CKit& kit) {
    writeCartoonFile(kit, "images/cartoon/Cartoon.xml", 4);
    // One record per slide of each cartoon, so that each ends on its own last slide.
    const int kSlides[] = {7, 3, 1, 2, 3};
    for (int i = 1; i <= 5; ++i) {
        writeCartoonFile(kit, "images/cartoon/Cartoon" + std::to_string(i) + ".xml", kSlides[i - 1]);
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
            // The cartoon after the campaign's last level tells its end.
            const char* caption = kCaptions[(cartoon + slide) % 7];
            if (key == "Cartoon21") {
                caption = "The frost king bound, the stolen clouds came home to the valley.";
            } else if (key == "Cartoon22") {
                caption = "And the keeper kept the weather, season after season.";
            }
            captions.push_back({key, caption});
            kit.data.useKey("scenes/CartoonScene.tscn", key);
        }
    }
    captions.push_back({"Cartoon", kCaptions[0]});
    kit.data.useKey("scenes/CartoonScene.tscn", "Cartoon");
    addTexts(kit, captions);
    writeAwards(kit);
}

} // namespace datagen
