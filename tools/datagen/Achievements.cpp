#include "tools/datagen/Generator.h"

#include "tools/datagen/Kit.h"

namespace datagen {

namespace {

// Passed with each picture, sprite and button made here, and it names the atlas the tick is added
// to.
const char* const kMenu = "MainMenu";

// One screen of awards; name becomes the name of the page's scene node. A page is laid out three
// cells to a row, so six achievements fill two rows.
struct SPage {
    const char* name;
    std::vector<SAchievement> achievements;
};

// The pages in their order on the screen.
const SPage kPages[] = {
    {"1_flag",
     {{"building_ready", {1, 10, 40}, "Builder", "Buildings raised in all levels."},
      {"food_farm", {50, 200, 400}, "Harvester", "Food gathered on farms."},
      {"enemy_kill", {10, 30, 60}, "Guardian", "Enemies driven off the roads."},
      {"workers_ready", {1, 5, 15}, "Good Company", "Workers who joined the keepers."},
      {"gold_ready", {20, 100, 300}, "Gold Digger", "Gold brought home."},
      {"wood_ready", {5, 20, 50}, "Woodcutter", "Trees cleared for their wood."}}},
    {"4_flag",
     {{"level_2", {0, 0, 0}, "Miller", "The mill of level 2 kept turning."},
      {"level_3", {0, 0, 0}, "First Frost", "The cold valley of level 3 was saved."},
      {"level_12", {0, 0, 0}, "Fire Fighter", "The burning forest was put out."},
      {"level_13", {0, 0, 0}, "Rain Dancer", "The rainy hills were crossed."},
      {"level_17", {0, 0, 0}, "Spring Keeper", "The first season came to its end."},
      {"level_18", {0, 0, 0}, "Sun Walker", "The sun warriors joined the keepers."}}},
    {"7_flag",
     {{"sun_tower", {0, 0, 0}, "Sun Tower", "A sun tower was raised."},
      {"wind_tower", {0, 0, 0}, "Wind Tower", "A wind tower was raised."},
      {"lightning_tower", {0, 0, 0}, "Lightning Tower", "A lightning tower was raised."},
      {"level_not_building", {0, 0, 0}, "Light Touch", "A level won without raising a building."},
      {"buildings_upgrade", {0, 0, 0}, "Master Builder", "Buildings were made better."},
      {"all_medals", {0, 0, 0}, "Weatherkeeper", "Every other award of the game was won."}}},
    {"8_flag",
     {{"sun_ready", {5, 25, 50}, "Sunbringer", "Sunny spells cast."},
      {"rain_ready", {5, 25, 50}, "Rainmaker", "Rainy spells cast."},
      {"all_towers", {1, 5, 10}, "Tower Keeper", "Weather towers raised."},
      {"level_gold_medal", {3, 10, 20}, "Champion", "Levels won with a gold medal."},
      {"aborigen_ready", {1, 5, 16}, "Friend of the Valley", "Villagers helped."},
      {"lair_ready", {1, 3, 6}, "Lair Breaker", "Enemy lairs destroyed."}}},
};

// The cells of a page, three by two inside the middle that a 4:3 window shows.
const int kCellWidth = 300;
const int kCellHeight = 200;
const int kCellsLeft = kSafeLeft + 12;
const int kCellsTop = 196;
// The hero's road: eleven pieces across the middle.
const int kSegmentWidth = 88;
const int kSegmentStep = 92;
// The pagers and the tabs' row.
const int kPagerY = 612;

// The tint of what is not collected yet; the game tints it white when it is.
const char* const kDim = "ff585058";
// Set on the threshold numbers only, so single awards never use it.
const char* const kThresholdTint = "ff9088a0";

// Three zero thresholds mark an award won once, such as level_2; one nonzero value is enough for
// three tiers, as with {1, 10, 40}.
bool isTiered(const SAchievement& achievement) {
    return achievement.thresholds[0] != 0 || achievement.thresholds[1] != 0 || achievement.thresholds[2] != 0;
}

// One achievement's cell: its badges (one per tier), the marks shown when collected, the tier
// thresholds and its name.
SSceneNode achievementCell(CKit& kit, const SAchievement& achievement, double x, double y) {
    SSceneNode cell("ControlNode", achievement.key);
    cell.at(x, y, 2).size(kCellWidth, kCellHeight);
    CCanvas back(kCellWidth, kCellHeight);
    back.panel(0, 0, kCellWidth, kCellHeight, 18, 3, rgb(60, 36, 70), rgb(246, 236, 250), rgb(222, 206, 232));
    cell.add(kit.picture("frame", kMenu, "achievement_cell", back, 0, 0, 0));
    CCanvas tick(30, 30);
    tick.ellipse(15, 15, 14, 14, rgb(70, 150, 70));
    tick.line(7, 16, 13, 22, 4, rgb(255, 255, 255));
    tick.line(13, 22, 23, 8, 4, rgb(255, 255, 255));
    kit.atlas(kMenu).add("achievement_tick", tick);
    const int tiers = isTiered(achievement) ? 3 : 1;
    for (int tier = 0; tier < tiers; ++tier) {
        const std::string n = std::to_string(tier + 1);
        const double bx = tiers == 1 ? 102 : 12 + tier * 96;
        SSceneNode badge = kit.picture(
            "img" + n, kMenu, "achievement_badge" + n,
            badgePicture(84, awardTierColor(tiers == 1 ? 2 : tier), rgb(255, 255, 255), tiers == 1 ? 2 : 1),
            bx, 14, 1);
        // The first badge stands dim until lit; the higher tiers appear when reached.
        cell.add(tier == 0 ? badge.set("color", "TintColor", kDim) : hidden(badge));
        cell.add(hidden(kit.frameSprite("g" + n, kMenu, "achievement_tick", bx + 60, 74, 2)));
        if (tiers == 3) {
            cell.add(
                kit.text("text" + n, std::to_string(achievement.thresholds[tier]), FONT_DARK, bx, 100, 84, 30)
                    .set("color", "TintColor", kThresholdTint));
        }
    }
    cell.add(kit.text("caption", std::string("%") + achievement.key + "_name%", FONT_BOLD, 10, 136,
                      kCellWidth - 20, kCellHeight - 140));
    return cell;
}

// The hero's path: eleven pieces of road across the screen, each with its landmark.
SSceneNode heroPath(CKit& kit) {
    // Controls, so the pointer reaches the segments they hold and hovering one lifts it.
    SSceneNode path("ControlNode", "2_flag");
    // Where the road starts: a sign under its first piece, shown while no piece is pointed at
    // (the game writes the road's line into "txt" meanwhile, so the sign says nothing itself).
    CCanvas sign(64, 72);
    sign.fillRect(29, 30, 6, 42, rgb(110, 70, 36));
    sign.polygon({{4, 4}, {48, 4}, {60, 17}, {48, 30}, {4, 30}}, rgb(60, 36, 20));
    sign.polygon({{7, 7}, {47, 7}, {56, 17}, {47, 27}, {7, 27}}, rgb(230, 200, 130));
    path.add(kit.picture("start_seg", kMenu, "hero_road_start", sign, kCellsLeft, 492, 3));
    CCanvas road(kSegmentWidth, 28);
    road.roundRect(0, 0, kSegmentWidth, 28, 12, rgb(230, 200, 130));
    road.roundRect(4, 4, kSegmentWidth - 8, 20, 9, rgb(200, 160, 90));
    for (int i = 1; i <= 11; ++i) {
        const double x = kCellsLeft + (i - 1) * kSegmentStep;
        const double y = 360 + ((i % 2 == 0) ? -60 : 40);
        SSceneNode segment("ControlNode", "seg" + std::to_string(i));
        segment.at(x, y, i == 11 ? 3 : 2).size(kSegmentWidth, 100);
        SSceneNode piece = kit.picture("seg", kMenu, "hero_road", road, 0, 60, 2);
        piece.state("black", "", {setAtStart("color", "TintColor", "ff303030")})
            .state("normal", "", {setAtStart("color", "TintColor", "ffffffff")})
            .state("hover_set", "", {setAtStart("vector3d", "Scale", "1.1;1.1;1")})
            .state("hover_kill", "", {setAtStart("vector3d", "Scale", "1;1;1")});
        segment.add(piece);
        SSceneNode landmark = kit.picture("img", kMenu, "hero_landmark" + std::to_string(i),
                                          iconPicture(56, 4 + i % 6, rgb(90 + i * 12, 150, 220 - i * 10)),
                                          (kSegmentWidth - 56) / 2, 0, 3);
        landmark.state("black", "", {setAtStart("color", "TintColor", "ff303030")})
            .state("normal", "", {setAtStart("color", "TintColor", "ffffffff")})
            .state("visible", "", {setAtStart("bool", "Visible", "true")})
            .state("invisible", "", {setAtStart("bool", "Visible", "false")});
        segment.add(hidden(landmark));
        path.add(segment);
    }
    return path;
}

// The pages about the hero.
SSceneNode heroPages(CKit& kit) {
    // Text key and text of each page, in page order. The key is used twice below, as %key% in the
    // page and as the entry given to addTexts.
    static const char* const kStories[][2] = {
        {"Hero_page1", "The young keeper grew up by the river, listening to the rain."},
        {"Hero_page2", "The old keepers taught the ways of sun, wind and lightning."},
        {"Hero_page3", "Now every valley waits for the keeper's clouds."}};
    SSceneNode holder("BaseNode", "flagHero");
    std::vector<std::pair<std::string, std::string>> texts;
    int i = 0;
    for (const auto& story : kStories) {
        SSceneNode page("BaseNode", std::string("hero") + std::to_string(i + 1));
        // The index picks the portrait's name and its color as well: red goes 70, 110, 150 while
        // blue goes 200, 160, 120. A fifth page would still keep both within a byte.
        page.add(kit.picture("portrait", kMenu, "hero_portrait" + std::to_string(i + 1),
                             figurePicture(200, 300, rgb(70 + 40 * i, 120, 200 - 40 * i), rgb(240, 200, 160),
                                           rgb(250, 230, 90)),
                             240, 220, 2));
        page.add(kit.text("text", std::string("%") + story[0] + "%", FONT_WHITE, 500, 260, 620, 200, 1));
        // Only the first page is shown at the start; the rest wait for the hero pagers.
        holder.add(i == 0 ? page : hidden(page));
        texts.push_back({story[0], story[1]});
        ++i;
    }
    addTexts(kit, texts);
    return holder;
}

} // namespace

// Compares by content, page after page, and gives null for an unknown key. The result points into
// the constant table, so it stays valid for the rest of the program and must not be freed.
const SAchievement* findAchievement(const std::string& key) {
    for (const SPage& page : kPages) {
        for (const SAchievement& achievement : page.achievements) {
            if (key == achievement.key) {
                return &achievement;
            }
        }
    }
    return nullptr;
}

// Tiers count from 0 to 2 here, while node names count from 1. The index is not checked, so
// callers have to keep to that range.
uint32_t awardTierColor(int tier) {
    static const uint32_t kTierColors[] = {rgb(196, 126, 64), rgb(196, 202, 212), rgb(232, 190, 50)};
    return kTierColors[tier];
}

void addAchievementParts(CKit& kit, SSceneNode& scene) {
    std::vector<std::pair<std::string, std::string>> texts;
    // The pages and their holder are controls, so the pointer reaches the cells and hovering one
    // opens its tooltip.
    SSceneNode pages("ControlNode", "flagAchiv");
    int pageIndex = 0;
    for (const SPage& page : kPages) {
        SSceneNode node("ControlNode", page.name);
        int cell = 0;
        for (const SAchievement& achievement : page.achievements) {
            node.add(achievementCell(kit, achievement, kCellsLeft + (cell % 3) * (kCellWidth + 50),
                                     kCellsTop + (cell / 3) * (kCellHeight + 10)));
            texts.push_back({std::string(achievement.key) + "_name", achievement.name});
            texts.push_back({std::string(achievement.key) + "_text", achievement.text});
            ++cell;
        }
        pages.add(pageIndex++ == 0 ? node : hidden(node));
    }
    scene.add(pages);
    scene.add(hidden(heroPath(kit)));
    scene.add(hidden(heroPages(kit)));
    scene.add(hidden(kit.text("txt", "", FONT_WHITE, kCellsLeft + 100, 546, 1024 - 24 - 100, 72, 1)));
    // The tabs, and the pagers of the two kinds of pages.
    static const char* const kTabs[][2] = {{"1", "AWARDS"}, {"2", "JOURNEY"}, {"3", "HERO"}};
    for (int i = 0; i < 3; ++i) {
        scene.add(kit.button(kTabs[i][0], kMenu, kTabs[i][1], kDesignWidth / 2.0 - 330 + i * 230, 134, 200,
                             52, rgb(120, 80, 150)));
    }
    const double pagers = kDesignWidth / 2.0;
    scene.add(kit.button("Backward", kMenu, "<", pagers - 80, kPagerY, 70, 64, rgb(60, 118, 190)));
    scene.add(kit.button("Forward", kMenu, ">", pagers + 10, kPagerY, 70, 64, rgb(60, 118, 190)));
    scene.add(hidden(kit.button("BackwardHero", kMenu, "<", pagers - 80, kPagerY, 70, 64, rgb(78, 150, 64))));
    scene.add(hidden(kit.button("ForwardHero", kMenu, ">", pagers + 10, kPagerY, 70, 64, rgb(78, 150, 64))));
    // The tooltip: the game places it 55 right of and 30 below a cell's corner; its picture
    // stands over the cell's lower part, as wide as the cell, and opaque.
    const int tipWidth = kCellWidth;
    const int tipHeight = 166;
    const double pivotX = 55;
    const double pivotY = 30 - 100;
    CCanvas back(tipWidth, tipHeight);
    back.panel(0, 0, tipWidth, tipHeight, 16, 3, rgb(60, 36, 70), rgb(255, 250, 236), rgb(246, 238, 218));
    SSceneNode bubble("BaseNode", "bubble");
    bubble.add(kit.picture("bg", kMenu, "achievement_tooltip", back, -pivotX, -pivotY, 0));
    bubble.add(kit.text("Name", "", FONT_BOLD, 12 - pivotX, 6 - pivotY, tipWidth - 24, 58));
    bubble.add(kit.text("Text", "", FONT_REGULAR, 12 - pivotX, 66 - pivotY, tipWidth - 24, 60, 1));
    bubble.add(kit.text("Text2", "", FONT_DARK, 12 - pivotX, 130 - pivotY, tipWidth - 24, 28, 1));
    scene.add(hidden(bubble).placedByGame());
    addTexts(kit, texts);
}

} // namespace datagen
