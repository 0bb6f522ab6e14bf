#include "tools/datagen/Generator.h"

#include "tools/datagen/Fonts.h"
#include "tools/datagen/Kit.h"

#include <cmath>

namespace datagen {

namespace {

// The costs the build stages charge, and the prices the build panel shows for them.
struct SCost {
    int food;
    int wood;
    int gold;
};
const SCost kFarmCost = {20, 10, 0};
const SCost kMillCost = {10, 20, 0};
const SCost kSunTowerCost = {0, 20, 10};

// Where a site's road point lies in its picture: its stand place "p1".
const double kSiteFootX = 70;
const double kSiteFootY = 118;

struct SSite {
    std::string config; // the object configuration's name
    int point;
};

struct SSpawn {
    int point;
    int timing;
    int limit;
    const char* kind;
};

struct SLevelPlan {
    int number;
    SPalette palette;
    std::vector<SPoint> points;
    std::vector<std::pair<int, int>> edges;
    int home;
    std::vector<SSite> sites;
    SCost start;
    bool farm, mill, sun;
    std::vector<SSpawn> spawns;
    std::vector<SXmlElement> objectives;
    std::vector<std::pair<std::string, std::string>> objectiveTexts;
    SXmlElement tutorial;
    std::pair<std::string, std::string> tutorialText;
};

SXmlElement valueElement(const std::string& name, const std::string& value) {
    SXmlElement element(name);
    element.set("Value", value);
    return element;
}

// The sample's level objects are all of one size; their bubble opens centred above them.
const double kObjectWidth = 140;
const double kObjectHeight = 130;

SXmlElement stage(const std::string& name) {
    SXmlElement element("Stage", true);
    element.add(valueElement("stage_name", name));
    element.add(valueElement("bubble_offset",
                             vec3((kObjectWidth - kObjectBubbleWidth) / 2, -kObjectBubbleHeight - 6, 0)));
    return element;
}

void addCost(SXmlElement& element, const SCost& cost) {
    element.add(valueElement("food", std::to_string(cost.food)));
    element.add(valueElement("wood", std::to_string(cost.wood)));
    element.add(valueElement("gold", std::to_string(cost.gold)));
}

SXmlElement nextStage(int number, const std::string& name) {
    SXmlElement element("next_stage");
    element.set("Value", std::to_string(number)).set("Name", name);
    return element;
}

// A build stage: one worker, a few seconds of work, the construction's end.
SXmlElement buildStage(const std::string& name, const SCost& cost, int next, const std::string& built,
                       const std::string& shown) {
    SXmlElement element = stage(name);
    addCost(element, cost);
    element.add(valueElement("work_time", "4000"));
    element.add(valueElement("worker_count", "1"));
    element.add(valueElement("sound", "Hammer_Wood"));
    element.add(valueElement("end_stage_sound", "Building_Ready"));
    element.add(valueElement("specific_function", "end_construction"));
    element.add(
        SXmlElement("finish_anim").set("a", "image").set("b", "hide").set("c", shown).set("d", "show"));
    element.add(valueElement("stageTitle", "Stage_Building"));
    element.add(nextStage(next, built));
    return element;
}

// A working stage that repeats: the building stays alive and yields its income.
SXmlElement workStage(const std::string& name, int self, int food) {
    SXmlElement element = stage(name);
    element.add(valueElement("work_time", "6000"));
    element.add(valueElement("worker_count", "1"));
    if (food != 0) {
        element.add(
            SXmlElement("income").set("Food", std::to_string(food)).set("Wood", "0").set("Gold", "0"));
    }
    element.add(valueElement("sound", "Harv"));
    element.add(valueElement("stageTitle", "Stage_Working"));
    element.add(nextStage(self, name));
    return element;
}

void writeObjectsConfig(CKit& kit) {
    SXmlElement root("GameConfiguration", true);
    {
        SXmlElement& site = root.add("Object", true);
        site.add(valueElement("name", "building_place"));
        site.add(valueElement("nameTitle", "building_place_title"));
        site.add(valueElement("start_stage", "1"));
        // 1: waiting for the player; pressing it opens the build panel and it waits again.
        SXmlElement waiting = stage("default");
        waiting.add(valueElement("specific_function", "build_place_press"));
        waiting.add(valueElement("stageTitle", "Stage_Site"));
        waiting.add(nextStage(1, "default"));
        site.add(waiting);
        site.add(buildStage("farm_build", kFarmCost, 3, "farm_stage1", "farm"));               // 2
        site.add(workStage("farm_stage1", 3, 5));                                              // 3
        site.add(buildStage("mill_build", kMillCost, 5, "mill_stage1", "mill"));               // 4
        site.add(workStage("mill_stage1", 5, 0));                                              // 5
        site.add(buildStage("sun_build", kSunTowerCost, 7, "sun_tower_default", "sun_tower")); // 6
        SXmlElement tower = stage("sun_tower_default");                                        // 7
        tower.add(valueElement("stageTitle", "Stage_Tower"));
        tower.add(SXmlElement("last_stage").set("Visible", "1"));
        site.add(tower);
    }
    {
        // A frozen field that the sun wakes, then keeps growing food.
        SXmlElement& field = root.add("Object", true);
        field.add(valueElement("name", "field"));
        field.add(valueElement("nameTitle", "field_title"));
        field.add(valueElement("start_stage", "1"));
        SXmlElement frozen = stage("field_frozen");
        frozen.add(valueElement("weather", "sun"));
        frozen.add(valueElement("work_time", "3000"));
        frozen.add(valueElement("weather_offset", "0;-60;0"));
        frozen.add(
            SXmlElement("finish_anim").set("a", "image").set("b", "hide").set("c", "green").set("d", "show"));
        frozen.add(valueElement("stageTitle", "Stage_Frozen"));
        frozen.add(nextStage(2, "field_green"));
        field.add(frozen);
        field.add(workStage("field_green", 2, 4));
    }
    kit.data.addFile("scenes/ObjectsConfig.xml", writeXmlDocument(root));
    addTexts(kit, {{"building_place_title", "Building site"},
                   {"field_title", "Frozen field"},
                   {"Stage_Site", "Press to build"},
                   {"Stage_Building", "Being built"},
                   {"Stage_Working", "At work"},
                   {"Stage_Tower", "Sun tower"},
                   {"Stage_Frozen", "Needs sunshine"}});
    for (const char* key : {"building_place_title", "field_title", "Stage_Site", "Stage_Building",
                            "Stage_Working", "Stage_Tower", "Stage_Frozen"}) {
        kit.data.useKey("scenes/ObjectsConfig.xml", key);
    }
}

std::string priceVector(const SCost& cost) {
    return vec3(cost.gold, cost.wood, cost.food);
}

void writeGameConfiguration(CKit& kit) {
    SXmlElement root("Level", true);
    SXmlElement& properties = root.add("Properties", true);
    const std::pair<const char*, SCost> kPrices[] = {{"farm1", kFarmCost},
                                                     {"farm2", {30, 20, 0}},
                                                     {"mill1", kMillCost},
                                                     {"mill2", {20, 30, 0}},
                                                     {"mine1", {0, 30, 20}},
                                                     {"mine2", {0, 40, 30}},
                                                     {"lumbercamp1", {20, 0, 0}},
                                                     {"lumbercamp2", {30, 10, 0}},
                                                     {"sun_tower1", kSunTowerCost},
                                                     {"sun_tower2", {0, 30, 20}},
                                                     {"lightning_tower1", {0, 30, 20}},
                                                     {"lightning_tower2", {0, 40, 30}},
                                                     {"wind_tower1", {0, 25, 15}},
                                                     {"wind_tower2", {0, 35, 25}},
                                                     {"snow_tower1", {0, 30, 30}},
                                                     {"snow_tower2", {0, 40, 40}}};
    for (const auto& price : kPrices) {
        properties.add("vector3d").set("Name", price.first).set("Value", priceVector(price.second));
    }
    kit.data.addFile("scenes/GameConfiguration.xml", writeXmlDocument(root));
}

// The level's ground: its palette's fields, the road drawn along the graph, the home's yard.
CCanvas ground(const SLevelPlan& plan) {
    CCanvas canvas(kDesignWidth, kDesignHeight);
    canvas.verticalGradient(0, 0, kDesignWidth, kDesignHeight, plan.palette.top, plan.palette.bottom);
    for (int i = 0; i < 40; ++i) {
        const double x = std::fmod(i * 337.0 + plan.number * 91.0, kDesignWidth);
        const double y = 120 + std::fmod(i * 211.0 + plan.number * 53.0, kDesignHeight - 160.0);
        canvas.ellipse(x, y, 40 + i % 5 * 8, 14 + i % 3 * 4, withAlpha(plan.palette.ground, 90));
    }
    // Every edge's border first, then every edge's surface, so that the joints stay open.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& edge : plan.edges) {
            const SPoint& a = plan.points[edge.first];
            const SPoint& b = plan.points[edge.second];
            if (pass == 0) {
                canvas.line(a.x, a.y, b.x, b.y, 34, mix(plan.palette.accent, rgb(0, 0, 0), 0.25));
                canvas.ellipse(a.x, a.y, 17, 17, mix(plan.palette.accent, rgb(0, 0, 0), 0.25));
                canvas.ellipse(b.x, b.y, 17, 17, mix(plan.palette.accent, rgb(0, 0, 0), 0.25));
            } else {
                canvas.line(a.x, a.y, b.x, b.y, 26, plan.palette.accent);
            }
        }
    }
    for (const SPoint& point : plan.points) {
        canvas.ellipse(point.x, point.y, 13, 13, plan.palette.accent);
    }
    return canvas;
}

void writeRoads(CKit& kit, const SLevelPlan& plan, const std::string& folder) {
    SXmlElement root("LevelPaths", true);
    for (size_t i = 0; i < plan.points.size(); ++i) {
        root.add("pos")
            .set("point", vec3(plan.points[i].x, plan.points[i].y, 1))
            .set("ID", std::to_string(i));
    }
    for (const auto& edge : plan.edges) {
        root.add("edge").set("ID1", std::to_string(edge.first)).set("ID2", std::to_string(edge.second));
    }
    kit.data.addFile(folder + "roads.xml", writeXmlDocument(root));
}

void writeConfig(CKit& kit, const SLevelPlan& plan, const std::string& folder) {
    const std::string file = folder + "config.xml";
    SXmlElement root("LevelPaths", true);
    for (const SSpawn& spawn : plan.spawns) {
        root.add("enemyP")
            .set("point", std::to_string(spawn.point))
            .set("active_point", std::to_string(plan.home));
        root.add("Enemy")
            .set("point", std::to_string(spawn.point))
            .set("timing", std::to_string(spawn.timing))
            .set("limit", std::to_string(spawn.limit))
            .set("type1", spawn.kind);
    }
    SXmlElement& properties = root.add("Properties", true);
    properties.add("int").set("Name", "startFood").set("Value", std::to_string(plan.start.food));
    properties.add("int").set("Name", "startWood").set("Value", std::to_string(plan.start.wood));
    properties.add("int").set("Name", "startGold").set("Value", std::to_string(plan.start.gold));
    const std::pair<const char*, bool> kButtons[] = {{"farm_button", plan.farm}, {"mill_button", plan.mill},
                                                     {"mine_button", false},     {"lumbercamp_button", false},
                                                     {"sun_button", plan.sun},   {"lightning_button", false},
                                                     {"wind_button", false},     {"snow_button", false}};
    for (const auto& button : kButtons) {
        properties.add("bool").set("Name", button.first).set("Value", button.second ? "true" : "false");
    }
    SXmlElement& objectives = root.add("Objectives", true);
    for (const SXmlElement& objective : plan.objectives) {
        objectives.add(objective);
    }
    for (const auto& text : plan.objectiveTexts) {
        kit.data.useKey(file, text.first);
    }
    addTexts(kit, plan.objectiveTexts);
    kit.data.addFile(file, writeXmlDocument(root));
}

void writeTutorial(CKit& kit, const SLevelPlan& plan, const std::string& folder) {
    const std::string file = folder + "tutorial.xml";
    kit.data.addFile(file, writeXmlDocument(plan.tutorial));
    kit.data.useKey(file, plan.tutorialText.first);
    addTexts(kit, {plan.tutorialText});
}

// A tutorial of one task that starts after a moment, its arrow over the site's object, and ends by
// itself or once an object of the site's kind stands in its second stage (being built, woken).
SXmlElement oneTaskTutorial(const std::string& key, const SSite& pointAt) {
    SXmlElement root("Tutorial", true);
    SXmlElement& task = root.add("Task", true);
    task.add("Start").set("Type", "time").set("Value", "800");
    task.add("DisableObjects").set("Type", "1");
    task.add("TextHint").set("Name", key);
    task.add("HintPos").set("Name", "right");
    task.add("Duration").set("Value", "7000");
    // The arrow (40 wide, 50 high, pointing down) over the middle of the object's top.
    task.add("Position")
        .set("3df", vec3(kObjectWidth / 2 - 20, -4, 0))
        .set("Object_place_pos", std::to_string(pointAt.point));
    task.add("Finish").set("Type", "object").set("Value", pointAt.config).set("Stage", "2");
    return root;
}

SXmlElement objective(const std::string& type) {
    SXmlElement element("Objective");
    element.set("Type", type);
    return element;
}

std::vector<SLevelPlan> levelPlans() {
    std::vector<SLevelPlan> plans;
    {
        // Level 1: the home, a short road and one site; build a farm.
        SLevelPlan plan;
        plan.number = 1;
        plan.palette = {rgb(132, 190, 96), rgb(110, 170, 80), rgb(70, 130, 56), rgb(206, 176, 120),
                        rgb(50, 34, 20)};
        plan.points = {{270, 560}, {390, 520}, {510, 470}, {610, 420}, {690, 380}};
        plan.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 4}};
        plan.home = 0;
        plan.sites = {{"building_place", 4}};
        plan.start = {30, 20, 0};
        plan.farm = true;
        plan.mill = false;
        plan.sun = false;
        plan.objectives = {objective("Obj_universal")
                               .set("Object", "building_place")
                               .set("Count", "1")
                               .set("Need_stage", "3")
                               .set("InfoStr", "Level1_Task1")};
        plan.objectiveTexts = {{"Level1_Task1", "Build a farm"}};
        plan.tutorial = oneTaskTutorial("Tutorial1_1", plan.sites[0]);
        plan.tutorialText = {"Tutorial1_1",
                             "Press the building site, then choose the farm. A worker will build it."};
        plans.push_back(plan);
    }
    {
        // Level 2: a farm and a mill, food to deliver, one ogre on the road.
        SLevelPlan plan;
        plan.number = 2;
        plan.palette = {rgb(180, 186, 96), rgb(150, 160, 76), rgb(110, 120, 50), rgb(210, 180, 120),
                        rgb(50, 34, 20)};
        plan.points = {{250, 580}, {370, 540}, {500, 500},  {610, 440}, {730, 400},
                       {850, 380}, {990, 340}, {1150, 300}, {980, 580}};
        plan.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {6, 8}};
        plan.home = 0;
        plan.sites = {{"building_place", 4}, {"building_place", 8}};
        plan.start = {50, 40, 0};
        plan.farm = true;
        plan.mill = true;
        plan.sun = false;
        plan.spawns = {{7, 30000, 1, "ogre"}};
        plan.objectives = {objective("Obj_universal")
                               .set("Object", "building_place")
                               .set("Count", "1")
                               .set("Need_stage", "5")
                               .set("InfoStr", "Level2_Task1"),
                           objective("Obj_collect_food").set("Value", "40").set("InfoStr", "Level2_Task2")};
        plan.objectiveTexts = {{"Level2_Task1", "Build a mill"}, {"Level2_Task2", "Gather 40 food"}};
        plan.tutorial = oneTaskTutorial("Tutorial2_1", plan.sites[0]);
        plan.tutorialText = {"Tutorial2_1",
                             "Farms grow food and the mill takes it in. Watch out for the ogre!"};
        plans.push_back(plan);
    }
    {
        // Level 3: a sun tower, a frozen field, one enemy to drive off.
        SLevelPlan plan;
        plan.number = 3;
        plan.palette = {rgb(214, 226, 236), rgb(186, 204, 222), rgb(150, 170, 196), rgb(170, 150, 130),
                        rgb(40, 50, 70)};
        plan.points = {{250, 600}, {380, 560},  {510, 520},  {640, 470}, {770, 420},
                       {900, 380}, {1040, 330}, {1150, 290}, {880, 560}};
        plan.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {5, 8}};
        plan.home = 0;
        plan.sites = {{"building_place", 3}, {"field", 8}};
        plan.start = {20, 40, 20};
        plan.farm = true;
        plan.mill = false;
        plan.sun = true;
        plan.spawns = {{7, 25000, 1, "goblin"}};
        plan.objectives = {objective("Obj_universal")
                               .set("Object", "field")
                               .set("Count", "1")
                               .set("Need_stage", "2")
                               .set("InfoStr", "Level3_Task1"),
                           objective("Obj_kill_enemy").set("Value", "1").set("InfoStr", "Level3_Task2")};
        plan.objectiveTexts = {{"Level3_Task1", "Thaw the field"}, {"Level3_Task2", "Drive off an enemy"}};
        plan.tutorial = oneTaskTutorial("Tutorial3_1", plan.sites[1]);
        plan.tutorialText = {"Tutorial3_1",
                             "Build a sun tower, then drag its sunshine onto the frozen field."};
        plans.push_back(plan);
    }
    return plans;
}

void writeLevelScene(CKit& kit, const SLevelPlan& plan, const std::string& folder) {
    const std::string file = folder + "Scene.tscn";
    const std::string groundPath = folder + "ground.png";
    const CCanvas groundPicture = ground(plan);
    kit.image(groundPath, groundPicture);
    SSceneNode root = kit.root("GGamePlayScene", {});
    SSceneNode scene("SceneNode", "Scene");
    scene.add(kit.imageSprite("ground", groundPath, 0, 0, 0));
    const SPoint& home = plan.points[plan.home];
    SSceneNode controller("CHumanControllerNode", std::to_string(plan.home));
    controller.at(home.x - 70, home.y - 120, 100).set("string", "TemplateName", "home");
    scene.add(controller);
    // A control, so that the pointer reaches the objects: a plain node takes no pointer events.
    SSceneNode objects("ControlNode", "level_objects");
    for (const SSite& site : plan.sites) {
        const SPoint& point = plan.points[site.point];
        SSceneNode object("CUniversalObjectNode", site.config);
        object.at(point.x - kSiteFootX, point.y - kSiteFootY, 100 + point.y / 10)
            .set("string", "TemplateName", site.config);
        object.size(kObjectWidth, kObjectHeight).pressable();
        objects.add(object);
    }
    scene.add(objects);
    SSceneNode altars("BaseNode", "altars");
    scene.add(altars);
    root.add(scene);
    writeScene(kit.data, kit.layout, file, root);
    // The bottom-left corner, where neither the interface nor the bird comes.
    kit.probePicture(file, "ground", groundPicture, 0, 0, 8, kDesignHeight - 48, 32, 32);
    // A spot of road that nothing covers at the start (the home, the start panel, the
    // interface), and a spot of the field clear of roads, objects and the
    // interface.
    double homeX = 0, homeY = 0, homeW = 0, homeH = 0;
    kit.layout.templateExtent("home", homeX, homeY, homeW, homeH);
    std::vector<SArea> covers = interfaceAreas();
    covers.push_back(startPanelArea());
    covers.push_back({"home", static_cast<int>(home.x - 70 + homeX), static_cast<int>(home.y - 120 + homeY),
                      static_cast<int>(homeW), static_cast<int>(homeH)});
    bool probed = false;
    for (const auto& edge : plan.edges) {
        for (int step = 1; step < 10 && !probed; ++step) {
            const SPoint& a = plan.points[edge.first];
            const SPoint& b = plan.points[edge.second];
            const int x = static_cast<int>(a.x + (b.x - a.x) * step / 10) - 4;
            const int y = static_cast<int>(a.y + (b.y - a.y) * step / 10) - 4;
            bool covered = false;
            for (const SArea& area : covers) {
                covered = covered ||
                          (x < area.x + area.w && area.x < x + 8 && y < area.y + area.h && area.y < y + 8);
            }
            if (!covered) {
                kit.probe(file, {"road", x, y, 8, 8, plan.palette.accent, std::string()});
                probed = true;
            }
        }
    }
    kit.layout.control(file, "field", 1000, 596, 40, 36);
}

// A template whose parts are the object's pictures and its stand place "p1".
SSceneNode siteTemplate(CKit& kit, const std::string& name,
                        const std::vector<std::pair<std::string, CCanvas>>& looks) {
    SSceneNode node("BaseNode", name);
    node.size(kObjectWidth, kObjectHeight);
    bool first = true;
    for (const auto& look : looks) {
        SSceneNode part = kit.picture(first ? "image" : look.first, "Buildings", name + "_" + look.first,
                                      look.second, 0, 0, first ? 0 : 1);
        part.state("show", "", {setAtStart("bool", "Visible", "true")});
        part.state("hide", "", {setAtStart("bool", "Visible", "false")});
        if (!first) {
            part.set("bool", "Visible", "false");
        }
        node.add(part);
        first = false;
    }
    node.add(SSceneNode("BaseNode", "p1").at(kSiteFootX, kSiteFootY, 0));
    // The work bar: a control whose template root holds the "full" sprite.
    node.add(SSceneNode("ControlNode", "timing").at(20, -16, 2).set("string", "TemplateName", "timing_bar"));
    return node;
}

void writeLevelTemplates(CKit& kit) {
    std::vector<SSceneNode> templates = kit.sharedTemplates();
    CCanvas site(140, 130);
    site.ellipse(70, 110, 66, 20, argb(140, 120, 90, 50));
    for (int i = 0; i < 4; ++i) {
        site.fillRect(20 + i * 30, 60, 8, 56, rgb(150, 110, 60));
    }
    site.fillRect(14, 70, 112, 6, rgb(120, 84, 44));
    // The board in the middle, where a player presses the site: the fence alone lets clicks
    // between its posts through to the field.
    site.fillRect(46, 48, 48, 30, rgb(190, 150, 90));
    site.fillRect(50, 52, 40, 22, rgb(226, 196, 140));
    CCanvas farm = buildingPicture(140, 130, rgb(220, 190, 130), rgb(190, 70, 50));
    CCanvas mill = buildingPicture(140, 130, rgb(230, 220, 200), rgb(120, 90, 60));
    mill.line(70, 30, 30, 0, 6, rgb(90, 70, 50));
    mill.line(70, 30, 110, 0, 6, rgb(90, 70, 50));
    CCanvas tower(140, 130);
    tower.fillRect(50, 30, 40, 95, rgb(200, 190, 170));
    tower.ellipse(70, 26, 30, 24, rgb(250, 200, 60));
    templates.push_back(siteTemplate(kit, "building_place",
                                     {{"site", site}, {"farm", farm}, {"mill", mill}, {"sun_tower", tower}}));
    CCanvas frozen(140, 130);
    frozen.roundRect(6, 60, 128, 64, 20, rgb(220, 230, 240));
    CCanvas green(140, 130);
    green.roundRect(6, 60, 128, 64, 20, rgb(90, 160, 60));
    for (int i = 0; i < 6; ++i) {
        green.line(20 + i * 20, 118, 20 + i * 20, 70, 4, rgb(200, 220, 80));
    }
    templates.push_back(siteTemplate(kit, "field", {{"frozen", frozen}, {"green", green}}));
    {
        CCanvas back(100, 12);
        back.panel(0, 0, 100, 12, 5, 2, rgb(40, 30, 20), rgb(90, 80, 70), rgb(70, 60, 50));
        CCanvas full(96, 8);
        full.verticalGradient(0, 0, 96, 8, rgb(120, 230, 90), rgb(60, 170, 50));
        SSceneNode bar("BaseNode", "timing_bar");
        bar.add(kit.picture("back", "Interface", "timing_back", back, 0, 0, 0));
        bar.add(
            kit.picture("full", "Interface", "timing_full", full, 2, 2, 1).set("int", "ImageStretchX", "1"));
        templates.push_back(bar);
    }
    {
        SSceneNode home("BaseNode", "home");
        home.add(kit.picture("house", "Buildings", "home",
                             buildingPicture(150, 140, rgb(200, 170, 120), rgb(80, 110, 170)), 0, 0, 0));
        home.add(SSceneNode("BaseNode", "door").at(70, 120, 1));
        SSceneNode workers("BaseNode", "workers");
        for (int i = 0; i < 3; ++i) {
            workers.add(
                kit.picture(std::to_string(i), "Peoples", "worker_home",
                            figurePicture(28, 44, rgb(70, 120, 200), rgb(240, 200, 160), rgb(250, 230, 90)),
                            150 + i * 24, 90, 1)
                    .set("bool", "Visible", "false"));
        }
        home.add(workers);
        home.add(SSceneNode("BaseNode", "warriors"));
        SSceneNode count("BaseNode", "image");
        for (int i = 1; i <= 3; ++i) {
            count.add(kit.picture(std::to_string(i), "Interface", "warrior_count_" + std::to_string(i),
                                  badgePicture(32, rgb(90, 90, 160), rgb(255, 255, 255), 1), 0, -36, 1)
                          .set("bool", "Visible", "false"));
        }
        home.add(count);
        // From level 3 on the controller moves it beside the home onto the field: a warrior for 5 food.
        SSceneNode recruit =
            kit.button("add_warrior_button", "Interface", "+", 20, -56, 56, 48, rgb(150, 60, 50));
        recruit.press = false;
        home.add(recruit.set("bool", "Visible", "false"));
        templates.push_back(home);
    }
    static const uint32_t kBirdColors[] = {rgb(90, 60, 40), rgb(60, 60, 70), rgb(230, 230, 240)};
    for (int i = 0; i < 3; ++i) {
        CCanvas bird(48, 32);
        bird.polygon({{0, 10}, {24, 18}, {48, 10}, {24, 26}}, kBirdColors[i]);
        SSceneNode birdTemplate("BaseNode", "bird" + std::to_string(i + 1));
        SSceneNode image = kit.picture("image", "Animals", "bird" + std::to_string(i + 1), bird, 0, 0, 0);
        for (const char* heading : {"right_top", "right_bottom", "left_top", "left_bottom"}) {
            image.state(heading);
        }
        birdTemplate.add(image);
        templates.push_back(birdTemplate);
    }
    {
        SSceneNode walker("BaseNode", "aborigen");
        walker.add(kit.picture("image", "Peoples", "aborigen",
                               figurePicture(30, 48, rgb(160, 110, 60), rgb(220, 170, 120), rgb(80, 160, 80)),
                               -15, -44, 0));
        templates.push_back(walker);
    }
    static const char* const kClouds[][2] = {{"cloud_rain", "rain"}, {"cloud_sun", "sun"}};
    for (const auto& cloud : kClouds) {
        CCanvas picture(120, 70);
        picture.ellipse(40, 40, 36, 26, rgb(240, 244, 250));
        picture.ellipse(76, 34, 40, 30, rgb(250, 252, 255));
        if (cloud[1][0] == 's') {
            picture.ellipse(96, 20, 16, 16, rgb(250, 210, 60));
        }
        SSceneNode node("BaseNode", cloud[0]);
        node.add(kit.picture("image", "Weather", cloud[0], picture, -60, -35, 0));
        templates.push_back(node);
    }
    SSceneNode root("TemplateCollectionNode", "TemplateCollection");
    for (const char* collection : {"MainMenu", "Buildings", "Interface", "Peoples", "Animals", "Weather"}) {
        root.uses.push_back(kit.atlas(collection).collectionPath());
    }
    for (SSceneNode& node : templates) {
        root.add(node);
    }
    writeScene(kit.data, kit.layout, "levels/TemplateCollection.tscn", root);
}

// The walking part "worker" of a unit: its figure, facing by the state each move plays (prefix +
// direction, prefix + "static"), red while fighting and fading when it dies.
SSceneNode walkingPart(CKit& kit, const std::string& atlas, const std::string& picture, CCanvas figure) {
    const double w = figure.width();
    const double h = figure.height();
    SSceneNode part("BaseNode", "worker");
    part.add(kit.picture("image", atlas, picture, std::move(figure), -w / 2, 4 - h, 0));
    static const char* const kPrefixes[] = {"", "fast_", "work_", "cargo_", "fight_", "death_"};
    static const char* const kDirections[] = {"top",  "bottom",   "right_top",    "left_bottom", "right",
                                              "left", "left_top", "right_bottom", "static"};
    for (const char* prefix : kPrefixes) {
        const std::string kind(prefix);
        const char* tint = kind == "fight_" ? "ffff9080" : kind == "death_" ? "60ffffff" : "ffffffff";
        for (const char* direction : kDirections) {
            const bool left = std::string(direction).compare(0, 4, "left") == 0;
            part.state(kind + direction, "",
                       {setAtStart("vector3d", "Scale", left ? "-1;1;1" : "1;1;1"),
                        setAtStart("color", "TintColor", tint)});
        }
    }
    for (const char* cheer : {"fun1", "fun2"}) {
        part.state(cheer, "", {setAtStart("vector3d", "Scale", cheer[3] == '1' ? "1;1;1" : "-1;1;1")});
    }
    return part;
}

// The health or work bar over a unit of that height, hidden until the unit shows it.
SSceneNode unitBar(double height) {
    SSceneNode bar("ControlNode", "timing");
    bar.at(-50, -height - 18, 2).set("string", "TemplateName", "timing_bar").set("bool", "Visible", "false");
    return bar;
}

// An enemy's template: its walking figure, its bar and the marks its actions show.
SSceneNode enemyTemplate(CKit& kit, const std::string& name, const std::string& atlas, CCanvas figure) {
    const double height = figure.height();
    SSceneNode enemy("BaseNode", name);
    enemy.add(walkingPart(kit, atlas, name, std::move(figure)));
    enemy.add(unitBar(height));
    CCanvas mark(18, 18);
    mark.ellipse(9, 9, 8, 8, rgb(220, 60, 40));
    for (const char* part : {"g1", "n1"}) {
        enemy.add(kit.picture(part, atlas, name + "_mark", mark, -9, -height - 40, 3)
                      .set("bool", "Visible", "false")
                      .state("open", "", {setAtStart("bool", "Visible", "true")}));
    }
    CCanvas blast(64, 64);
    blast.ellipse(32, 32, 30, 30, argb(160, 250, 200, 90));
    enemy.add(kit.picture("blast", atlas, name + "_blast", blast, -32, -height / 2 - 32, 4)
                  .set("bool", "Visible", "false")
                  .state("start", "", {setAtStart("bool", "Visible", "true")}));
    CCanvas ring(120, 48);
    ring.ellipse(60, 24, 58, 22, argb(90, 240, 80, 60));
    enemy.add(kit.picture("zone", atlas, name + "_zone", ring, -60, -24, -1).set("bool", "Visible", "false"));
    CCanvas frost(60, 60);
    frost.ellipse(30, 30, 28, 28, argb(140, 180, 220, 255));
    enemy.add(kit.picture("frost", atlas, name + "_frost", frost, -30, -height / 2 - 30, 3)
                  .set("bool", "Visible", "false"));
    enemy.add(SSceneNode("BaseNode", "anim").state("work"));
    return enemy;
}

} // namespace

// The enemy kinds the sample levels spawn: the kind the level names, its template and atlas.
const std::vector<SEnemyLook>& enemyLooks() {
    static const std::vector<SEnemyLook> looks = {
        {"ogre",
         "ogre",
         "EnemyOgre",
         "levels/TemplateOgre.tscn",
         56,
         72,
         {rgb(110, 150, 70), rgb(150, 190, 100), rgb(90, 50, 30)}},
        {"goblin",
         "goblin",
         "EnemyGoblin",
         "levels/TemplateGoblin.tscn",
         40,
         52,
         {rgb(150, 90, 60), rgb(120, 170, 90), rgb(240, 220, 80)}},
    };
    return looks;
}

namespace {

// Scenes of a game class holding the unit templates under their names.
void writeUnitTemplates(CKit& kit) {
    static const char* const kWarriors[] = {"warrior",      "warrior_sun",       "warrior_rain",
                                            "warrior_wind", "warrior_lightning", "warrior_snow"};
    static const uint32_t kSkins[] = {rgb(150, 60, 50),   rgb(240, 190, 50),  rgb(60, 110, 200),
                                      rgb(150, 200, 220), rgb(170, 120, 220), rgb(240, 250, 255)};
    SSceneNode warriors = kit.root("GAuthorsScene", {"PeoplesWarriors"});
    for (int i = 0; i < 6; ++i) {
        SSceneNode warrior("BaseNode", kWarriors[i]);
        warrior.add(walkingPart(kit, "PeoplesWarriors", kWarriors[i],
                                figurePicture(36, 56, kSkins[i], rgb(240, 200, 160), rgb(90, 60, 40))));
        warrior.add(unitBar(56));
        warriors.add(warrior);
    }
    writeScene(kit.data, kit.layout, "levels/TemplateWarrior.tscn", warriors);

    for (const SEnemyLook& enemy : enemyLooks()) {
        SSceneNode root = kit.root("GAuthorsScene", {enemy.atlas});
        root.add(enemyTemplate(
            kit, enemy.templateName, enemy.atlas,
            figurePicture(enemy.width, enemy.height, enemy.colors[0], enemy.colors[1], enemy.colors[2])));
        writeScene(kit.data, kit.layout, enemy.file, root);
    }

    SSceneNode workers = kit.root("GAuthorsScene", {"Peoples"});
    SSceneNode worker("BaseNode", "worker_new");
    worker.add(walkingPart(kit, "Peoples", "worker",
                           figurePicture(30, 48, rgb(70, 120, 200), rgb(240, 200, 160), rgb(250, 230, 90))));
    worker.add(unitBar(48));
    workers.add(worker);
    writeScene(kit.data, kit.layout, "levels/TemplateWorker.tscn", workers);
}

void writeCursors(CKit& kit) {
    static const char* const kCursors[] = {"cursor",       "cursor_take",   "cursor_hit",
                                           "cursor_build", "cursor_attack", "cursor_heal"};
    static const uint32_t kColors[] = {rgb(250, 246, 230), rgb(120, 200, 250), rgb(250, 200, 80),
                                       rgb(160, 220, 120), rgb(240, 90, 70),   rgb(250, 140, 200)};
    for (int i = 0; i < 6; ++i) {
        CCanvas cursor(32, 32);
        cursor.polygon({{2, 2}, {24, 16}, {14, 18}, {20, 30}, {16, 31}, {10, 20}, {2, 27}}, rgb(40, 26, 16));
        cursor.polygon({{4, 5}, {20, 15}, {12, 16}, {17, 28}, {15, 28}, {10, 17}, {4, 23}}, kColors[i]);
        kit.image(std::string("levels/common/") + kCursors[i] + ".png", cursor);
    }
}

} // namespace

void writeLevels(CKit& kit) {
    writeObjectsConfig(kit);
    writeGameConfiguration(kit);
    writeLevelTemplates(kit);
    writeUnitTemplates(kit);
    writeCursors(kit);
    for (const SLevelPlan& plan : levelPlans()) {
        const std::string folder = "levels/" + std::to_string(plan.number) + "/";
        writeRoads(kit, plan, folder);
        writeConfig(kit, plan, folder);
        writeTutorial(kit, plan, folder);
        writeLevelScene(kit, plan, folder);
    }
    // The objects' panel pictures the scene files do not name; the atlases the levels load carry them.
    CAtlas& objects = kit.atlas("Objects");
    objects.add("field_icon", iconPicture(40, 7, rgb(90, 160, 60)));
    objects.add("farm_icon", iconPicture(40, 4, rgb(190, 70, 50)));
}

} // namespace datagen
