// The kinds of level object the campaign places: each one's stages, as the object configuration
// describes them, and the pictures and parts of its look.

#include "tools/datagen/Campaign.h"

#include "tools/datagen/Canvas.h"

namespace datagen {

namespace {

// Builds the catalogue of object kinds as plain data: each kind gets a list of stages linked by
// name through their next field, plus the pictures and parts that the stages show and hide. Small
// helpers make one kind of stage or part each, larger ones assemble whole kinds such as a building
// site, a field, an altar or a boss, and makeKinds calls them and adjusts the results. Stages,
// pictures and commands are tied together only by strings, so a renamed stage or picture must be
// renamed wherever it is mentioned. The finished list is built on first use and afterwards only
// read, either whole or by a search for a name.
const uint32_t kWood = rgb(150, 106, 60);
const uint32_t kStone = rgb(150, 146, 140);

// Sets only the name and the two titles. Everything else keeps the defaults of SStagePlan, so a
// caller that wants a successor, a work time or a worker must set it afterwards, as the helpers
// below do.
SStagePlan stage(const std::string& name, const std::string& title, const std::string& titleText) {
    SStagePlan plan;
    plan.name = name;
    plan.title = title;
    plan.titleText = titleText;
    return plan;
}

// A stage one worker works for ms by his own clock, then the next. Timed by the worker, the
// stage gives its worker back when it finishes, so that the next stage can call one again.
SStagePlan workStage(const std::string& name, const std::string& title, const std::string& titleText, int ms,
                     const std::string& next) {
    SStagePlan plan = stage(name, title, titleText);
    plan.workers = 1;
    // The sign carries the meaning: a negative time is counted by the worker, a positive one by
    // the stage. A 4000 ms job is stored as -4000, so callers pass a positive ms and must not
    // negate it themselves.
    plan.workTime = -ms;
    plan.next = next;
    // A default for all worked stages. Callers with another kind of work overwrite it after the
    // call, as the farm does with "Harv" and the grove with "Tree".
    plan.sound = "Hammer_Wood";
    return plan;
}

// A stage that waits: the player cannot press it and nothing works it. Its work time is the
// workers' own, none (-1), so that entering it after a worker's stage gives that worker back.
SStagePlan idleStage(const std::string& name, const std::string& title, const std::string& titleText,
                     const std::string& next) {
    SStagePlan plan = stage(name, title, titleText);
    plan.notPress = true;
    // Callers may replace this value: the skill stages of the altars set a positive time here,
    // which turns a waiting stage into one that lasts that long while it still cannot be pressed.
    plan.workTime = -1;
    plan.next = next;
    return plan;
}

// A stage that starts by itself after delayMs and lasts ms.
SStagePlan timedStage(const std::string& name, int delayMs, int ms, const std::string& next) {
    // The titles are left blank because many timed stages are short links in a chain. A stage that
    // should carry a name gets title and titleText from its caller after this returns.
    SStagePlan plan = stage(name, "", "");
    plan.notPress = true;
    plan.stageTime = delayMs;
    plan.workTime = ms;
    plan.next = next;
    return plan;
}

// A stage a weather cloud works: dropped on the object, it acts for ms.
SStagePlan weatherStage(const std::string& name, const std::string& weather, const std::string& title,
                        const std::string& titleText, int ms, const std::string& next) {
    SStagePlan plan = stage(name, title, titleText);
    plan.weather = weather;
    // Stored positive, unlike in workStage, because no worker is sent here and the time belongs to
    // the stage. The stage is also not marked notPress, which sets it apart from the waiting
    // stages.
    plan.workTime = ms;
    plan.next = next;
    return plan;
}

// The base of every part: marker, button and withStates start from it and change only what
// differs. The kind and the visibility stay at the defaults of SLookPart, and the position falls
// back to 0, 0.
SLookPart node(const std::string& name, double x = 0, double y = 0) {
    SLookPart part;
    part.name = name;
    part.x = x;
    part.y = y;
    return part;
}

// Carries a number in the look instead of something placed at a position. The snow giant and the
// plough use it to hold the same road point, 31.
SLookPart marker(const std::string& name, int value) {
    SLookPart part = node(name);
    part.kind = SLookPart::MARKER;
    part.marker = value;
    return part;
}

// A button the object offers on its bubble: hidden until a stage shows it.
SLookPart button(const std::string& name, double x, double y) {
    SLookPart part = node(name, x, y);
    part.kind = SLookPart::BUTTON;
    // The part appears when a stage lists its exact name with "show" in finishAnims. An altar's
    // button, for example, is shown by the end of "altar_wake", so the two strings must stay
    // identical.
    part.visible = false;
    return part;
}

// Takes the part by value and returns the changed copy, so calls can be nested around node(). It
// always overwrites visible: a part that was hidden before becomes visible again unless false is
// passed here.
SLookPart withStates(SLookPart part, std::vector<std::string> states, bool visible = true) {
    part.states = std::move(states);
    part.visible = visible;
    return part;
}

// The broken stages every field shares: what each enemy kind's attack leaves, and the mending.
void addBrokenStages(SObjectKind& kind, const std::string& mended) {
    // One row describes one kind of damage: the stage that starts it, the stage a worker repairs,
    // the picture used for both and the titles of the repair stage.
    struct SBreak {
        const char* start;
        const char* broken;
        const char* picture;
        const char* title;
        const char* text;
    };
    // Each row yields two stages and one picture. With "start_fire_stage" the chain is
    // start_fire_stage, then fire_broken_stage with "burnt" visible, then 3000 ms of a worker's
    // time, and finally the stage passed as mended.
    const SBreak kBreaks[] = {
        {"simple_broken_stage", "broken_stage", "trampled", "Stage_Trampled", "Trampled"},
        {"start_fire_stage", "fire_broken_stage", "burnt", "Stage_Burnt", "Burnt"},
        {"start_roots_stage", "roots_broken_stage", "roots", "Stage_Roots", "Overgrown"},
        {"start_freeze_stage", "freeze_broken_stage", "frost", "Stage_FrostBitten", "Frost-bitten"},
    };
    for (const SBreak& entry : kBreaks) {
        SStagePlan start = idleStage(entry.start, "", "", entry.broken);
        // Hides the crop and shows the damage in one step. The kind must therefore own a picture
        // called "grown", which field() adds; the damage picture is added at the end of this loop.
        start.finishAnims = {{"grown", "hide"}, {entry.picture, "show"}};
        kind.stages.push_back(start);
        SStagePlan broken = workStage(entry.broken, entry.title, entry.text, 3000, mended);
        // The same picture name as in the start stage, so that the repair removes exactly what the
        // damage put up. The crop is not shown again here; that is left to the stages of the field
        // itself.
        broken.finishAnims = {{entry.picture, "hide"}};
        kind.stages.push_back(broken);
        kind.pictures.push_back({entry.picture, SHAPE_STONES, 0, 0});
    }
    // The goblin's and the birdman's raid sets a field back to its start.
    SStagePlan reset = idleStage("reset_stage", "", "", "water_stage");
    reset.finishAnims = {{"trampled", "hide"}, {"grown", "hide"}};
    kind.stages.push_back(reset);
}

// Fills in the identity and the look only, leaving stages, pictures and parts to the caller. The
// title is derived from the name, so "swamp" gets "swamp_title", and renaming a kind changes its
// title too.
SObjectKind kindOf(const std::string& name, const std::string& titleText, EObjectLook look) {
    SObjectKind kind;
    kind.name = name;
    kind.title = name + "_title";
    kind.titleText = titleText;
    kind.look = look;
    return kind;
}

// A building site and everything that can be built on it.
SObjectKind buildingSite(const std::string& name, bool buttons) {
    SObjectKind kind = kindOf(name, "Building site", buttons ? LOOK_SITE_BUTTONS : LOOK_SITE);
    SStagePlan waiting = stage("default", "Stage_Site", "Building site");
    waiting.finishCommand = "build_place_press";
    // Leads back to itself, so finishing it does not choose a building. None of the build stages
    // below is named as a successor here; each is a separate entry into the list, called after its
    // building, such as "farm_build".
    waiting.next = "default";
    kind.stages.push_back(waiting);
    // One row describes one building: its build cost, the stage it becomes, the optional upgraded
    // stage and the price of that upgrade. The strings must not be null, since they are turned
    // into std::string and the first character of second is read.
    struct SBuilt {
        const char* kind;
        SCost cost;
        const char* first;  // the built stage
        const char* second; // its upgrade; empty: none
        const char* title;
        const char* text;
        SCost upgrade;
    };
    const SBuilt kBuilt[] = {
        {"farm", {20, 10, 0}, "farm_stage1", "farm_stage2", "Stage_Farm", "Farm", {0, 20, 10}},
        {"mill", {10, 20, 0}, "mill_stage1", "mill_stage2", "Stage_Mill", "Mill", {0, 30, 10}},
        {"mine", {10, 30, 0}, "mine_stage1", "mine_stage2", "Stage_Mine", "Mine", {20, 30, 0}},
        {"lumbercamp", {20, 0, 0}, "lumbercamp_stage1", "lumbercamp_stage2", "Stage_Lumbercamp",
         "Sawmill", {20, 10, 0}},
        {"sun", {0, 20, 10}, "sun_tower_default", "", "Stage_SunTower", "Sun tower", {}},
        {"wind", {0, 25, 15}, "wind_tower_default", "", "Stage_WindTower", "Wind tower", {}},
        {"lightning", {0, 30, 20}, "lightning_tower_default", "", "Stage_LightningTower",
         "Storm tower", {}},
    };
    for (const SBuilt& built : kBuilt) {
        const std::string kindName(built.kind);
        // The three weather buildings have short names in the table but pictures with a suffix, so
        // "sun" gives "sun_tower" while "mill" stays "mill". The same string is used below to show
        // the picture and to register it, which keeps both in step.
        const std::string picture = kindName == "sun" || kindName == "wind" || kindName == "lightning"
                                        ? kindName + "_tower"
                                        : kindName;
        // Building is a worker's job of 4000 ms that ends in the first working stage. The row
        // "mill" gives "mill_build" followed by "mill_stage1".
        SStagePlan build = workStage(kindName + "_build", "Stage_Building", "Being built", 4000, built.first);
        build.cost = built.cost;
        build.endSound = "Building_Ready";
        build.finishCommand = "end_construction";
        build.finishAnims = {{"image", "hide"}, {picture, "show"}};
        // True when the row names an upgrade. This one flag decides whether the buttons are shown,
        // whether a second level is made and which shape the picture gets.
        const bool production = built.second[0] != 0;
        // Only the variant with buttons, and only for buildings that can be upgraded, reveals
        // them. The entries are added before build is copied into the kind, because a change to
        // build after the push would not reach the stored stage.
        if (buttons && production) {
            build.finishAnims.push_back({"upgrade_button", "show"});
            build.finishAnims.push_back({"remove_button", "show"});
        }
        kind.stages.push_back(build);
        // Runs twice for buildings with an upgrade and once for the others, so the empty second
        // name is never used as a stage name.
        for (int level = 1; level <= (production ? 2 : 1); ++level) {
            const std::string stageName = level == 1 ? built.first : built.second;
            SStagePlan working;
            if (kindName == "farm") {
                // The farm names itself as its successor, so each harvest of 6000 ms is followed
                // by another. A harvest brings 5 food on level 1 and 8 on level 2.
                working = workStage(stageName, built.title, built.text, 6000, stageName);
                working.income.food = level == 1 ? 5 : 8;
                working.sound = "Harv";
            } else if (production) {
                // The mill, the mine and the lumber camp only wait in both of their levels. Their
                // stages hold no income here, unlike the farm's.
                working = idleStage(stageName, built.title, built.text, stageName);
            } else {
                // A tower starts shining once built and keeps at it; it also wakes the level's
                // altars of the weather towers.
                working = timedStage(stageName, 500, 100000000, stageName);
                // timedStage leaves the titles blank, so the tower's name has to be put in here.
                working.title = built.title;
                working.titleText = built.text;
                working.startCommand = "weather_active";
                working.midCommand = "tower_attack";
                working.microTime = 700;
            }
            // Only the first level carries a price for going further. The second level keeps the
            // default, as there is no third one to buy.
            if (level == 1) {
                working.upgradeCost = built.upgrade;
            }
            if (level == 2) {
                working.title += "2";
                // Lowers the first letter by plain ASCII arithmetic: "Farm" becomes "Better farm",
                // since 'F' - 'A' + 'a' is 'f'. The text must start with a capital from A to Z; a
                // lower-case or accented letter would come out wrong.
                working.titleText = "Better " + std::string(1, static_cast<char>(working.titleText[0] - 'A' + 'a')) +
                                    working.titleText.substr(1);
            }
            kind.stages.push_back(working);
        }
        // Added once per building and not once per level, so both levels of a farm share one
        // picture. The build stage is what makes it visible.
        kind.pictures.push_back({picture, kindName == "farm" ? SHAPE_HOUSE : production ? SHAPE_MILL : SHAPE_TOWER,
                                 0, 0});
    }
    kind.iconShape = 4;
    return kind;
}

// A field of one harvest: its stage 1 waits (for rain, or for workers), its stage 2 yields.
SObjectKind field(const std::string& name, const std::string& titleText, const SStagePlan& first,
                  SStagePlan second, uint32_t color) {
    SObjectKind kind = kindOf(name, titleText, LOOK_FIELD);
    SStagePlan waiting = first;
    // Appended to a copy, so anything the caller already put into finishAnims is kept. The end of
    // the first stage shows the crop and the end of the second hides it.
    waiting.finishAnims.push_back({"grown", "show"});
    kind.stages.push_back(waiting);
    second.finishAnims.push_back({"grown", "hide"});
    kind.stages.push_back(second);
    // This assignment replaces the whole list, so it must come before addBrokenStages, which
    // appends the four damage pictures. In the other order those pictures would be lost.
    kind.pictures = {{"image", SHAPE_PATCH, rgb(170, 130, 80), 0}, {"grown", SHAPE_GROVE, color, 0}};
    addBrokenStages(kind, first.name);
    return kind;
}

// An altar that wakes under a worker and then offers its skill's button.
SObjectKind altar(const std::string& name, const std::string& titleText, const std::string& skill,
                  uint32_t color) {
    SObjectKind kind = kindOf(name, titleText, LOOK_PLAIN);
    const std::string buttonName = "button_" + skill;
    SStagePlan wake = workStage("altar_wake", "Stage_AltarAsleep", "Asleep", 3000, "default_stage");
    wake.finishAnims = {{buttonName, "show"}};
    wake.finishCommand = "altar_ready";
    kind.stages.push_back(wake);
    kind.stages.push_back(idleStage("default_stage", "Stage_AltarReady", "Awake", "default_stage"));
    SStagePlan work = idleStage(skill + "_work", "Stage_SkillWork", "At work", "default_stage");
    // Replaces the waiting value of idleStage with a real duration. The stage lasts 15 seconds for
    // "freeze_up" and 10 for the other skills, and the player still cannot press it.
    work.workTime = skill == "freeze_up" ? 15000 : 10000;
    work.finishCommand = "altar_finish";
    kind.stages.push_back(work);
    kind.pictures = {{"image", SHAPE_ALTAR, color, 0}};
    kind.parts = {button(buttonName, 30, -40)};
    return kind;
}

// A boss fought by a warrior: its waiting stages, the fight with its blow at every micro step,
// the win and, when the warrior is beaten, the stage the game puts it in to be fought again.
void addFight(SObjectKind& kind, const std::string& blow, int blowMs, int fightMs, const std::string& title,
              const std::string& titleText) {
    SStagePlan fight = stage("fight", "Stage_Fight", "Fighting");
    fight.notPress = true;
    fight.warriors = 1;
    fight.workTime = fightMs;
    // The blow is repeated within the fight at this step. The magma golem passes 1000 and 3500,
    // which leaves room for three full steps before the fight is won.
    fight.microTime = blowMs;
    fight.midCommand = blow;
    fight.next = "boss_down";
    fight.sound = "Attack_Soldier";
    kind.stages.push_back(fight);
    // Won, the boss falls a moment later; beaten, the warrior leaves him in "attack_object".
    SStagePlan down = timedStage("boss_down", 100, 0, "");
    down.title = "Stage_BossDown";
    down.titleText = "Beaten";
    down.lastVisible = true;
    down.finishAnims = {{"image", "hide"}, {"down", "show"}};
    kind.stages.push_back(down);
    // Uses the caller's title and text again, so the boss is named as he was before the fight. It
    // asks for one warrior and leads back to itself.
    SStagePlan again = stage("attack_object", title, titleText);
    again.warriors = 1;
    again.next = "attack_object";
    kind.stages.push_back(again);
    kind.pictures.push_back({"down", SHAPE_STONES, 0, 0});
}

// A boss that waits for a warrior in its stage, then fights him.
SObjectKind warriorBoss(const std::string& name, const std::string& titleText, const std::string& stageName,
                        const std::string& title, const std::string& blow, int blowMs, int fightMs,
                        const SLookPicture& picture) {
    SObjectKind boss = kindOf(name, titleText, LOOK_PLAIN);
    SStagePlan wait = stage(stageName, title, titleText);
    wait.warriors = 1;
    wait.next = stageName;
    // An assignment, so it has to stand before addFight, which appends the fight to this list.
    // Placed after it, it would wipe out the fight, the defeat and the second try.
    boss.stages = {wait};
    addFight(boss, blow, blowMs, fightMs, title, titleText);
    // Put in front because addFight has already added "down". Inserting keeps both pictures and
    // makes the boss himself the first one.
    boss.pictures.insert(boss.pictures.begin(), picture);
    return boss;
}

// A hidden projectile with a resting place and two states, shared by the magma golem and the frost
// king. A change here alters both.
SLookPart bullet() {
    return withStates(node("bullet", 60, 40), {"work", "fire"}, false);
}

// The order of the list matters to a search by name only if two kinds share a name, because the
// first match wins. Local stages are copied when they are put into a kind, so every change to them
// must come before that or be made on the stored copy.
std::vector<SObjectKind> makeKinds() {
    std::vector<SObjectKind> kinds;
    kinds.push_back(buildingSite("building", false));
    kinds.push_back(buildingSite("building_place", true));
    {
        // The frozen field the sun wakes.
        SStagePlan frozen = weatherStage("field_frozen", "sun", "Stage_Frozen", "Frozen ground", 3000, "field_green");
        SStagePlan green = workStage("field_green", "Stage_Field", "Green field", 5000,
                                     "field_green");
        green.income.food = 4;
        green.sound = "Harv";
        // Assembled by hand instead of with field(), so this kind has none of the shared damage
        // stages. Once thawed it repeats "field_green" for 4 food a harvest, and no stage leads
        // back to the frozen one.
        SObjectKind kind = kindOf("field", "Frozen field", LOOK_FIELD);
        frozen.finishAnims = {{"image", "hide"}, {"grown", "show"}};
        kind.stages = {frozen, green};
        kind.pictures = {{"image", SHAPE_PATCH, rgb(220, 232, 244), 0}, {"grown", SHAPE_GROVE, rgb(110, 170, 70), 0}};
        kinds.push_back(kind);
    }
    {
        // The two stages lead to each other: 3000 ms of rain, then 4000 ms of harvesting for 6
        // food, then dry again. Being first, "water_stage" is also where a repaired field returns.
        SStagePlan dry = weatherStage("water_stage", "rain", "Stage_Dry", "Dry field", 3000, "harvest_stage");
        SStagePlan ripe = workStage("harvest_stage", "Stage_Ripe", "Ripe field", 4000, "water_stage");
        ripe.income.food = 6;
        ripe.sound = "Harv";
        kinds.push_back(field("pump_field", "Field", dry, ripe, rgb(220, 190, 60)));
    }
    {
        // Here the yielding stage is passed first, the reverse of the dry field above. A repaired
        // grove can therefore be cut again at once, while a raid sends it to "water_stage", where
        // it has to be tended before it leads back to cutting.
        SStagePlan cut = workStage("cut_stage", "Stage_Grove", "Grove", 4000, "cut_stage");
        cut.income.wood = 5;
        cut.sound = "Tree";
        SStagePlan tend = workStage("water_stage", "Stage_Saplings", "Saplings", 3000,
                                    "cut_stage");
        SObjectKind grove = field("tr_field", "Grove", cut, tend, rgb(60, 130, 60));
        // Cut, the grove shows its stumps until tended; then its trees again.
        grove.stages[0].finishAnims = {};
        grove.stages[1].finishAnims = {};
        // The indices rely on field() having placed "image" and "grown" first and the damage
        // pictures after them. The names must stay as they are, since the damage stages refer to
        // "grown".
        grove.pictures[0] = {"image", SHAPE_GROVE, rgb(60, 130, 60), 0};
        grove.pictures[1] = {"grown", SHAPE_GROVE, rgb(90, 160, 70), 0};
        kinds.push_back(grove);
    }
    {
        SStagePlan dig = workStage("dig_stage", "Stage_Vein", "Gold vein", 4000, "dig_stage");
        dig.income.gold = 5;
        dig.sound = "Hammer_Stone";
        SStagePlan clear = workStage("water_stage", "Stage_Rubble", "Rubble", 3000,
                                     "dig_stage");
        // Built like the grove, with digging first and clearing second. The four lines after it
        // replace the picture changes and the pictures that field() supplied, by the same fixed
        // positions.
        SObjectKind vein = field("m_field", "Gold vein", dig, clear, rgb(230, 190, 50));
        vein.stages[0].finishAnims = {};
        vein.stages[1].finishAnims = {};
        vein.pictures[0] = {"image", SHAPE_STONES, rgb(230, 190, 50), 0};
        vein.pictures[1] = {"grown", SHAPE_STONES, rgb(240, 210, 90), 0};
        kinds.push_back(vein);
    }
    {
        // The well whose water makes every dry field grow at once.
        SObjectKind well = kindOf("old_well", "Old well", LOOK_PLAIN);
        SStagePlan draw = workStage("well_full", "Stage_Well", "Old well",
                                    3000, "well_empty");
        draw.finishCommand = "grow_field";
        // The empty well leads to itself and cannot be pressed, so the water can be drawn only
        // once.
        well.stages = {draw, idleStage("well_empty", "Stage_WellEmpty", "Empty well", "well_empty")};
        well.pictures = {{"image", SHAPE_WATER, rgb(90, 150, 220), 1}};
        kinds.push_back(well);
    }
    // The third argument is more than a label: the button and the work stage are named after it,
    // and "freeze_up" also selects the longer work time.
    kinds.push_back(altar("all_level_altar", "Altar of haste", "speed_up", rgb(250, 200, 80)));
    kinds.push_back(altar("freeze_altar", "Calm altar", "freeze_up", rgb(140, 200, 250)));
    kinds.push_back(altar("damage_altar", "Thunder altar", "damage_up", rgb(200, 120, 240)));
    {
        // The weed giant: its heart is cut, and the giant withers.
        SObjectKind body = kindOf("30_level_body", "Weed giant", LOOK_PLAIN);
        // Neither stage can be pressed, and "body_stage" repeats itself without ever leading to
        // "death". The blow is struck through the separate heart below, whose end gives the
        // command "kill_green_boss".
        body.stages = {idleStage("body_stage", "Stage_WeedGiant", "Weed giant", "body_stage"),
                       idleStage("death", "Stage_Withered", "Withered", "")};
        body.pictures = {{"image", SHAPE_GIANT, rgb(70, 140, 60), 0}};
        kinds.push_back(body);
        SObjectKind heart = kindOf("green_heart", "Giant's heart", LOOK_PLAIN);
        SStagePlan cut = workStage("heart_stage", "Stage_Heart", "Giant's heart", 8000, "");
        cut.finishCommand = "kill_green_boss";
        heart.stages = {cut};
        heart.pictures = {{"image", SHAPE_CRYSTAL, rgb(90, 200, 70), 0}};
        kinds.push_back(heart);
    }
    {
        // Fog on the road: the wind blows it away.
        SObjectKind fog = kindOf("fog_bank", "Fog", LOOK_PLAIN);
        fog.danger = true;
        SStagePlan blow = weatherStage("fog_stage", "wind", "Stage_Fog", "Thick fog", 3000, "");
        fog.stages = {blow};
        fog.pictures = {{"image", SHAPE_CLOUD, rgb(210, 214, 222), 0}};
        kinds.push_back(fog);
    }
    {
        // The swamp that slows the workers until it is drained.
        SObjectKind swamp = kindOf("swamp", "Swamp", LOOK_PLAIN);
        // A short stage that starts by itself, so the slowing begins without any press, and then
        // hands over to the stage a worker can drain. The start command here and the stop command
        // below form a pair: without the second the effect would not be called off.
        SStagePlan mire = timedStage("mire", 300, 0, "drain");
        mire.startCommand = "slow_effect_start";
        SStagePlan drain = workStage("drain", "Stage_Swamp", "Swamp", 3000, "");
        drain.finishCommand = "slow_effect_stop";
        drain.sound = "Swamp";
        swamp.stages = {mire, drain};
        swamp.pictures = {{"image", SHAPE_WATER, rgb(90, 110, 60), 0}};
        kinds.push_back(swamp);
    }
    {
        // Villagers cut off from home: once the road is free they walk home and back again.
        SObjectKind people = kindOf("aborigen_people", "Villagers", LOOK_PLAIN);
        SStagePlan trapped = idleStage("trapped", "Stage_Trapped", "Cut off", "walk_home");
        trapped.clearRoad = true;
        // Timed by the object: its finish lets the walk home start by itself.
        trapped.workTime = 0;
        trapped.finishDialog = {"Dialog9_", "aborigen1", "worker",
                                {"The road is open! We can go home.", "Go on, we kept it safe for you."}};
        // The villagers' route is trapped, walk_home, visit, walk_back. Both walks have a work
        // time of nearly 28 hours, far longer than any walk, and repeat their update command with
        // a micro step of 30 ms, about 33 times a second.
        SStagePlan home = timedStage("walk_home", 300, 100000000, "visit");
        home.microTime = 30;
        home.midCommand = "people_update";
        home.title = "Stage_GoingHome";
        home.titleText = "Going home";
        SStagePlan visit = timedStage("visit", 2000, 100, "walk_back");
        visit.title = "Stage_Visit";
        visit.titleText = "At home";
        visit.finishAnims = {{"people", "show"}};
        SStagePlan back = timedStage("walk_back", 300, 100000000, "");
        back.microTime = 30;
        // The same pace as on the way out but with the reversed command. The two walks should be
        // changed together, or going home and coming back would run at different speeds.
        back.midCommand = "people_update_reverse";
        back.title = "Stage_GoingBack";
        back.titleText = "Going back";
        back.lastVisible = true;
        back.finishAnims = {{"people", "show"}};
        people.stages = {trapped, home, visit, back};
        people.pictures = {{"image", SHAPE_PATCH, rgb(160, 130, 90), 0}};
        people.parts = {withStates(node("people", 40, 40), {"show"})};
        kinds.push_back(people);
    }
    {
        // An enemy lair: it blocks the road and sends enemies until workers break it.
        SObjectKind lair = kindOf("lair", "Enemy lair", LOOK_PLAIN);
        lair.danger = true;
        SStagePlan smash = workStage("lair_stage", "Stage_Lair", "Enemy lair", 4000, "");
        smash.sound = "Hammer_Stone";
        lair.stages = {smash};
        lair.pictures = {{"image", SHAPE_CAVE, rgb(90, 70, 60), 0}};
        kinds.push_back(lair);
    }
    {
        // A chest under a boulder: the boulder rolled away, the chest can be opened.
        SObjectKind chest = kindOf("box_treasure", "Chest", LOOK_PLAIN);
        SStagePlan open = workStage("box_stage", "Stage_Chest", "Chest", 3000, "");
        open.incomeObject = "treasure";
        open.incomeCount = 1;
        // The level waits a moment before it ends: the chest shows its gold.
        open.income.gold = 10;
        open.finishCommand = "pause_finish";
        open.sound = "Box";
        chest.stages = {open};
        chest.pictures = {{"image", SHAPE_CHEST, rgb(170, 110, 40), 0}};
        chest.parts = {marker("under", 0)};
        chest.iconShape = 3;
        kinds.push_back(chest);
        SObjectKind rock = kindOf("rock", "Boulder", LOOK_PLAIN);
        SStagePlan roll = workStage("rock_stage", "Stage_Rock", "Boulder", 3000, "");
        roll.finishCommand = "overground";
        roll.sound = "Hammer_Stone";
        rock.stages = {roll};
        rock.pictures = {{"image", SHAPE_BOULDER, kStone, 0}};
        kinds.push_back(rock);
    }
    {
        // Fallen stones in a stream: cleared, the stream opens a ford and floods the old one.
        SObjectKind dam = kindOf("stone_dam", "Fallen stones", LOOK_PLAIN);
        SStagePlan clear = workStage("dam_stage", "Stage_Dam", "Fallen stones", 4000, "");
        clear.finishCommand = "stone_dam_finish";
        clear.sound = "Hammer_Stone";
        dam.stages = {clear};
        dam.pictures = {{"image", SHAPE_STONES, kStone, 1}};
        kinds.push_back(dam);
        SObjectKind ford = kindOf("old_ford", "Old ford", LOOK_PLAIN);
        // This kind has a single waiting stage that leads to itself, so nothing in its own data
        // ever changes it. The dam above ends with the command "stone_dam_finish".
        ford.stages = {idleStage("ford_stage", "Stage_Ford", "Old ford", "ford_stage")};
        ford.pictures = {{"image", SHAPE_WATER, rgb(80, 140, 200), 0}};
        kinds.push_back(ford);
    }
    {
        SObjectKind boulder = kindOf("boulder", "Great boulder", LOOK_PLAIN);
        boulder.danger = true;
        boulder.stages = {weatherStage("boulder_stage", "lightning", "Stage_Boulder",
                                       "Great boulder", 3000, "")};
        boulder.pictures = {{"image", SHAPE_BOULDER, rgb(120, 110, 110), 1}};
        kinds.push_back(boulder);
    }
    {
        // A river the snow freezes into a bridge.
        SObjectKind river = kindOf("river", "River", LOOK_PLAIN);
        river.danger = true;
        SStagePlan freeze = weatherStage("river_stage", "snow", "Stage_River", "River",
                                         3000, "ice_stage");
        freeze.finishAnims = {{"image", "hide"}, {"ice", "show"}};
        SStagePlan ice = idleStage("ice_stage", "Stage_Ice", "Ice bridge", "ice_stage");
        river.stages = {freeze, ice};
        // Set on the stored stage, because the list already holds a copy of freeze and a change to
        // the local variable would have no effect. It applies to the freezing stage alone.
        river.stages[0].endDanger = false;
        river.pictures = {{"image", SHAPE_WATER, rgb(60, 120, 200), 0}, {"ice", SHAPE_WATER, rgb(210, 230, 250), 0}};
        kinds.push_back(river);
    }
    {
        // A crystal: dug up, it joins the player and its button grows the fields.
        SObjectKind crystal = kindOf("crystal", "Crystal", LOOK_PLAIN);
        // Two jobs come before the crystal rests: 3000 ms to dig it out and 1500 ms to lift it.
        // The button is already shown after the first, while "crystal_ready" is given only after
        // the second.
        SStagePlan dig = workStage("crystal_dig", "Stage_Crystal", "Buried crystal", 3000, "crystal_lift");
        dig.finishAnims = {{"button_grow_up", "show"}};
        dig.finishCommand = "end_construction";
        dig.sound = "Hammer_Stone";
        SStagePlan charge = workStage("crystal_lift", "Stage_CrystalLoose", "Loose crystal", 1500, "default_stage");
        charge.finishCommand = "crystal_ready";
        SStagePlan ready = idleStage("default_stage", "Stage_CrystalReady", "Crystal",
                                     "default_stage");
        // Follows the altars' naming, with "button_grow_up" beside "grow_up_work". No next field
        // leads here, but after its 8 seconds the crystal returns to "default_stage" and can be
        // used again.
        SStagePlan grow = idleStage("grow_up_work", "Stage_SkillWork", "At work", "default_stage");
        grow.workTime = 8000;
        grow.finishCommand = "crystal_finish";
        crystal.stages = {dig, charge, ready, grow};
        crystal.pictures = {{"image", SHAPE_CRYSTAL, rgb(120, 220, 230), 0}};
        crystal.parts = {button("button_grow_up", 30, -40)};
        crystal.iconShape = 3;
        kinds.push_back(crystal);
    }
    {
        // The ogre camp sends ogres down every road from time to time.
        SObjectKind camp = kindOf("ogre_camp", "Ogre camp", LOOK_PLAIN);
        // Names itself as its successor, so the camp calls again and again: 12000 ms of delay and
        // 300 ms of work make a round of about 12.3 seconds.
        SStagePlan call = timedStage("camp_stage", 12000, 300, "camp_stage");
        call.title = "Stage_Camp";
        call.titleText = "Ogre camp";
        call.finishCommand = "attack_object_ogre";
        camp.stages = {call};
        camp.pictures = {{"image", SHAPE_CAVE, rgb(120, 90, 50), 1}};
        kinds.push_back(camp);
        kinds.push_back(warriorBoss("ogre_boss", "Ogre chief", "boss_stage", "Stage_OgreBoss", "ogre_boss_attack", 2000,
                                    3000, {"image", SHAPE_GIANT, rgb(120, 150, 80), 1}));
    }
    {
        // The shaman's tower: only a warrior in the rain's skin withstands it.
        SObjectKind tower = warriorBoss("shaman_tower", "Shaman tower", "tower_stage", "Stage_ShamanTower",
                                        "sham_tower_attack", 1000, 3000, {"image", SHAPE_TOTEM, rgb(120, 80, 140), 0});
        // Set after the call because warriorBoss has no parameter for it. Without this line the
        // tower would keep the default and not ask for the rain's warrior.
        tower.warriorType = "rain";
        kinds.push_back(tower);
    }
    {
        // The dark lord changes his weather, strikes every warrior and breaks the clouds; a
        // warrior in his weather beats him.
        SObjectKind lord = kindOf("dark_boss", "Dark lord", LOOK_PLAIN);
        lord.warriorType = "sun";
        // Built with stage() so that it stays open to a press while its own clock runs. Left
        // alone, it ends after 20000 + 300 ms, then come the strike and the storm at 600 ms each,
        // so a full round takes about 21.5 seconds.
        SStagePlan wait = stage("dark_wait", "Stage_DarkLord", "Dark lord");
        wait.warriors = 1;
        wait.stageTime = 20000;
        wait.workTime = 300;
        wait.finishCommand = "dark_boss_next";
        wait.next = "dark_strike";
        SStagePlan strike = timedStage("dark_strike", 500, 100, "dark_storm");
        strike.finishCommand = "attack_object_dark";
        SStagePlan storm = timedStage("dark_storm", 500, 100, "dark_wait");
        storm.finishCommand = "break_weather_object";
        lord.stages = {wait, strike, storm};
        addFight(lord, "dark_boss_attack", 1000, 3000, "Stage_DarkLord", "Dark lord");
        lord.pictures.insert(lord.pictures.begin(), {"image", SHAPE_GIANT, rgb(70, 50, 90), 2});
        // The four states bear the names of weathers, and the first agrees with the "sun" that
        // warriorType starts with. Keep the two in step when changing either.
        lord.parts = {withStates(node("marker", 100, 0), {"sun", "lightning", "rain", "wind"})};
        kinds.push_back(lord);
    }
    {
        // The magma golem throws fire at the fields until a warrior beats him.
        SObjectKind golem = kindOf("magma_boss", "Magma golem", LOOK_PLAIN);
        SStagePlan wait = stage("boss_wait", "Stage_Magma", "Magma golem");
        wait.warriors = 1;
        wait.stageTime = 6000;
        wait.workTime = 300;
        // This is a command, although the stage added by addFight bears the same name. Renaming
        // one does not call for renaming the other.
        wait.finishCommand = "attack_object";
        wait.next = "boss_fire";
        // The delay of 1200 ms separates the throw from the damage done by "break_object". With
        // the 6300 ms of waiting before it, an undisturbed round lasts about 7.6 seconds.
        SStagePlan fire = timedStage("boss_fire", 1200, 100, "boss_wait");
        fire.finishCommand = "break_object";
        golem.stages = {wait, fire};
        addFight(golem, "golem_boss_attack", 1000, 3500, "Stage_Magma", "Magma golem");
        golem.pictures.insert(golem.pictures.begin(), {"image", SHAPE_GIANT, rgb(200, 80, 40), 0});
        golem.parts = {bullet(), withStates(node("blast"), {"work"}, false)};
        kinds.push_back(golem);
    }
    {
        // A weather shrine: rebuilt, its four buttons give every warrior a weather.
        SObjectKind shrine = kindOf("weather_shrine", "Weather shrine", LOOK_PLAIN);
        SStagePlan build = workStage("shrine_build", "Stage_Shrine", "Ruined shrine", 3000,
                                     "shrine_ready");
        build.cost = {0, 10, 0};
        build.finishCommand = "end_construction";
        build.endSound = "Building_Ready";
        const char* const kSkills[] = {"rain_up", "sun_up", "wind_up", "lightning_up"};
        // Makes a button for each skill and lets the end of the rebuilding show it. The buttons
        // stand 56 apart, at x = -40, 16, 72 and 128. The limit of 4 must match the number of
        // names in kSkills, which the loop further down walks by itself.
        for (int i = 0; i < 4; ++i) {
            const std::string name = std::string("button_") + kSkills[i];
            build.finishAnims.push_back({name, "show"});
            shrine.parts.push_back(button(name, -40 + i * 56, -44));
        }
        // Must follow the loop, since the stage is copied here and show entries added later would
        // not be in the copy.
        shrine.stages.push_back(build);
        shrine.stages.push_back(
            idleStage("shrine_ready", "Stage_ShrineReady", "Weather shrine",
                      "shrine_ready"));
        // One work stage for each skill, "rain_up_work" and so on, each lasting 10 seconds and
        // returning to "shrine_ready", so the shrine can be used again.
        for (const char* skill : kSkills) {
            SStagePlan work = idleStage(std::string(skill) + "_work", "Stage_SkillWork", "At work",
                                        "shrine_ready");
            work.workTime = 10000;
            shrine.stages.push_back(work);
        }
        shrine.pictures = {{"image", SHAPE_ALTAR, rgb(120, 200, 170), 1}};
        kinds.push_back(shrine);
    }
    {
        // The snow giant, his factory of snowballs, the trap that catches a ball, the field his
        // avalanche breaks and the plough that mends it. Level 15 places them: the factory on road
        // point 16, the trap on 28, the field on 31.
        SObjectKind giant = kindOf("43_level_snow_boss", "Snow giant", LOOK_PLAIN);
        giant.stages = {timedStage("default_stage", 5000, 300, "roll_stage")};
        giant.stages[0].title = "Stage_SnowGiant";
        giant.stages[0].titleText = "Snow giant";
        // The giant's loop runs from "default_stage" through the roll and the avalanche and back.
        // The roll's work time is nearly 28 hours, so in practice it does not end by running out;
        // "snowball_roll" is tied to a step of 100 ms.
        SStagePlan roll = timedStage("roll_stage", 100, 100000000, "avalanche_stage");
        roll.startCommand = "snowball_start";
        roll.midCommand = "snowball_roll";
        roll.microTime = 100;
        roll.title = giant.stages[0].title;
        roll.titleText = giant.stages[0].titleText;
        SStagePlan avalanche = timedStage("avalanche_stage", 300, 100, "default_stage");
        avalanche.finishCommand = "break_snow_field";
        // No next field names this stage or "boss_death" below, so the loop alone never enters
        // them. From here the giant goes on to the avalanche stage, while "boss_death" is his
        // last.
        SStagePlan caught = timedStage("snowball_death", 100, 2000, "avalanche_stage");
        caught.title = "Stage_SnowballCaught";
        caught.titleText = "Ball caught";
        SStagePlan death = idleStage("boss_death", "Stage_SnowGiantDown", "Melted", "");
        death.finishAnims = {{"image", "hide"}, {"down", "show"}};
        death.lastVisible = true;
        giant.stages.push_back(roll);
        giant.stages.push_back(avalanche);
        giant.stages.push_back(caught);
        giant.stages.push_back(death);
        giant.pictures = {{"image", SHAPE_GIANT, rgb(230, 240, 250), 3}, {"down", SHAPE_WATER, rgb(200, 220, 240), 0}};
        // The ball waits at the start of its path, beside the giant; the rolls move it.
        giant.parts = {withStates(node("ball", 140, 259), {"finish"}), marker("linked_object", 31)};
        // Adds three hidden parts for each number, nine in all. For i = 2 they are "red2" at 40,
        // 10, then "dust2" at 40, 90 and "dust22" at 40, 100: the second dust doubles the digit.
        for (int i = 1; i <= 3; ++i) {
            const std::string n = std::to_string(i);
            giant.parts.push_back(withStates(node("red" + n, 20 * i, 10), {"start", "finish"}, false));
            giant.parts.push_back(withStates(node("dust" + n, 20 * i, 90), {"work", "default"}, false));
            giant.parts.push_back(withStates(node("dust" + n + n, 20 * i, 100), {"work", "default"}, false));
        }
        kinds.push_back(giant);

        SObjectKind factory = kindOf("43_level_factory", "Factory", LOOK_PLAIN);
        // Each pair is a stage and its successor, which makes the chain first, second, third,
        // factory_done. Every step takes a worker 3000 ms and gives the same command, so the
        // factory can be worked three times before it stays idle.
        const char* const kSteps[][2] = {{"first", "second"}, {"second", "third"}, {"third", "factory_done"}};
        for (const auto& step : kSteps) {
            SStagePlan work = workStage(step[0], "Stage_Factory", "Factory", 3000, step[1]);
            work.finishCommand = "snow_factory_work";
            work.sound = "Hammer_Stone";
            factory.stages.push_back(work);
        }
        factory.stages.push_back(idleStage("factory_done", "Stage_FactoryDone", "Idle factory", "factory_done"));
        factory.pictures = {{"image", SHAPE_MILL, rgb(180, 190, 210), 1}};
        SLookPart text = node("text", 10, -24);
        text.kind = SLookPart::TEXT;
        factory.parts = {text, withStates(node("dust"), {"default", "work1"}, false),
                         withStates(node("red"), {"default"}, false),
                         withStates(node("termo"), {"default", "work1"}, false)};
        factory.iconShape = 2;
        kinds.push_back(factory);

        SObjectKind trap = kindOf("snow_trap", "Trap", LOOK_PLAIN);
        SStagePlan open = idleStage("default", "Stage_TrapOpen", "Trap", "ready");
        // The two stages name each other as successors, so the trap has no last stage and can be
        // used over and over.
        SStagePlan set = weatherStage("ready", "snow", "Stage_TrapSet", "Trap set", 6000, "default");
        trap.stages = {open, set};
        trap.pictures = {{"image", SHAPE_CAGE, rgb(150, 120, 90), 0}};
        trap.iconShape = 1;
        kinds.push_back(trap);

        SObjectKind snowField = kindOf("snow_field", "Winter field", LOOK_FIELD);
        SStagePlan grow = workStage("snow_green", "Stage_WinterField", "Winter field", 4000, "snow_green");
        grow.income.food = 6;
        grow.sound = "Harv";
        // Bears the same name as the trampling stage of the other fields but goes its own way: it
        // leads to "auto_broken_stage", which cannot be pressed, so no worker can dig the field
        // out directly. That is the plough's task.
        SStagePlan hit = idleStage("simple_broken_stage", "", "", "auto_broken_stage");
        hit.finishAnims = {{"frost", "show"}};
        SStagePlan buried = idleStage("auto_broken_stage", "Stage_Buried", "Buried field",
                                      "snow_green");
        buried.finishAnims = {{"frost", "hide"}};
        snowField.stages = {grow, hit, buried};
        snowField.pictures = {{"image", SHAPE_GROVE, rgb(200, 180, 90), 0}, {"frost", SHAPE_PATCH, rgb(240, 246, 255), 0}};
        kinds.push_back(snowField);

        SObjectKind plough = kindOf("snow_plough", "Snow plough", LOOK_PLAIN);
        SStagePlan push = workStage("plough_stage", "Stage_Plough", "Snow plough", 2000,
                                    "plough_stage");
        push.finishCommand = "ready_snow_field";
        plough.stages = {push};
        plough.pictures = {{"image", SHAPE_STONES, rgb(200, 80, 60), 1}};
        plough.parts = {marker("linked_object", 31)};
        kinds.push_back(plough);
    }
    {
        // The bad santa of level 16 on road point 46: two lamp guards (points 43 and 34) feed his
        // lights; with both out, monkeys run and he can be beaten.
        SObjectKind santa = kindOf("45_level_bad_santa", "Frost king", LOOK_PLAIN);
        // The king's loop has two stages: 6000 ms of delay and 1500 ms of casting, then 300 ms for
        // the blast, about 7.8 seconds a round. Neither stage leads to the monkeys, so the loop
        // goes on until something else puts him there.
        SStagePlan cast = timedStage("cast_stage", 6000, 1500, "blast_stage");
        cast.title = "Stage_Santa";
        cast.titleText = "Frost king";
        cast.startCommand = "fireball_start";
        cast.finishCommand = "attack_object";
        SStagePlan blast = timedStage("blast_stage", 200, 100, "cast_stage");
        blast.finishCommand = "fireball_blast";
        SStagePlan monkeys = idleStage("start_monkey_stage", "Stage_SantaWeak", "Lights out", "santa_weak");
        monkeys.finishCommand = "monkey_start";
        SStagePlan weak = stage("santa_weak", "Stage_SantaBind", "Weak king");
        weak.workers = 1;
        // Negative, so the time is the worker's own, as in workStage. Written out by hand, the
        // stage does without the hammer sound that workStage would set.
        weak.workTime = -3000;
        weak.finishCommand = "uncle_kill";
        weak.next = "santa_weak";
        SStagePlan death = idleStage("uncle_boss_death", "Stage_SantaBound", "Bound", "");
        death.finishAnims = {{"image", "hide"}, {"down", "show"}};
        death.lastVisible = true;
        santa.stages = {cast, blast, monkeys, weak, death};
        santa.pictures = {{"image", SHAPE_GIANT, rgb(200, 40, 40), 3}, {"down", SHAPE_CAGE, rgb(120, 90, 60), 0}};
        santa.parts = {withStates(node("light1", 10, 0), {"work"}), withStates(node("light2", 110, 0), {"work"}),
                       withStates(node("boss"), {"magic"}, false), bullet(), withStates(node("blast"), {"work"}, false)};
        kinds.push_back(santa);
        SObjectKind gorgul = kindOf("gorgul", "Lamp guard", LOOK_PLAIN);
        SStagePlan guard = stage("gorgul_stage", "Stage_Gorgul", "Lamp guard");
        guard.warriors = 1;
        guard.next = "gorgul_stage";
        // Written out instead of using addFight, because the guard strikes no blows and has no
        // fallen picture: his defeat is the command "gorgul_death" at the end of 2500 ms.
        SStagePlan fight = stage("fight", "Stage_Fight", "Fighting");
        fight.notPress = true;
        fight.warriors = 1;
        fight.workTime = 2500;
        fight.finishCommand = "gorgul_death";
        fight.next = "";
        fight.sound = "Attack_Soldier";
        // A copy of the waiting stage, so title and warrior match. Both name and next have to be
        // replaced; with the old next, finishing it would lead back to "gorgul_stage".
        SStagePlan again = guard;
        again.name = "attack_object";
        again.next = "attack_object";
        gorgul.stages = {guard, fight, again};
        gorgul.pictures = {{"image", SHAPE_TOTEM, rgb(220, 200, 90), 1}};
        kinds.push_back(gorgul);
        SObjectKind statue = kindOf("45_level_statue", "Ice statue", LOOK_PLAIN);
        statue.stages = {idleStage("statue_stage", "Stage_Statue", "Ice statue", "statue_stage")};
        statue.pictures = {{"image", SHAPE_TOTEM, rgb(200, 230, 250), 0}};
        kinds.push_back(statue);
    }
    {
        // Level 17: the boss warrior, his sundial and the dynamite that hurts him.
        SObjectKind dial = kindOf("17_level_timer", "Sundial", LOOK_PLAIN);
        // Repeats itself every 8000 ms and gives "boss_timer_stop" at each end. The pause below is
        // not reached through it, but leads back into it with "boss_timer_start".
        SStagePlan count = idleStage("stage_work", "Stage_Sundial", "Sundial", "stage_work");
        count.workTime = 8000;
        count.finishCommand = "boss_timer_stop";
        SStagePlan pause = idleStage("stage_pause", "Stage_Sundial", "Sundial", "stage_work");
        pause.finishCommand = "boss_timer_start";
        dial.stages = {count, pause};
        dial.pictures = {{"image", SHAPE_ALTAR, rgb(230, 210, 150), 2}};
        SLookPart hands = node("timer_anim", 50, 30);
        dial.parts = {hands};
        kinds.push_back(dial);
        SObjectKind dynamite = kindOf("17_level_dinamit_place", "Dynamite", LOOK_PLAIN);
        SStagePlan lay = workStage("empty", "Stage_Dynamite", "Dynamite", 2000, "ready");
        lay.cost = {0, 0, 5};
        // Charged dynamite cannot be pressed and leads back to "empty", so the place can be laid
        // again, at the full cost each time.
        dynamite.stages = {lay, idleStage("ready", "Stage_Charged", "Charged", "empty")};
        dynamite.pictures = {{"image", SHAPE_STONES, rgb(200, 60, 40), 2}};
        kinds.push_back(dynamite);
        SObjectKind prison = kindOf("17_level_prison", "Cage", LOOK_PLAIN);
        SStagePlan locked = idleStage("prison_locked", "Stage_Cage", "Locked cage", "prison_open");
        SStagePlan open = idleStage("prison_open", "Stage_CageOpen", "Open cage", "prison_open");
        // Must be set before the stages are copied into the prison on the next line. Both picture
        // names have to match the two entries below it.
        locked.finishAnims = {{"image", "hide"}, {"open", "show"}};
        prison.stages = {locked, open};
        prison.pictures = {{"image", SHAPE_CAGE, rgb(110, 100, 100), 1}, {"open", SHAPE_CAGE, rgb(150, 140, 130), 0}};
        kinds.push_back(prison);
    }
    return kinds;
}

} // namespace

// The list is built on the first call and kept until the program ends. Since C++11 the
// initialisation of a local static runs once even with several threads. makeKinds must not call
// this function, as entering it again during the initialisation is undefined.
const std::vector<SObjectKind>& objectKinds() {
    static const std::vector<SObjectKind> kinds = makeKinds();
    return kinds;
}

// Walks the list from the front and compares names exactly, with upper and lower case kept apart.
// An unknown name gives nullptr, which callers must check. The pointer refers into the shared
// list, so it stays valid for the rest of the run and must not be deleted.
const SObjectKind* findObjectKind(const std::string& name) {
    for (const SObjectKind& kind : objectKinds()) {
        if (kind.name == name) {
            return &kind;
        }
    }
    return nullptr;
}

} // namespace datagen
