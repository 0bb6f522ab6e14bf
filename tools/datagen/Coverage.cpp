// The coverage table: for each stage command, weather, enemy kind, boss, objective type, award and
// scene class of the game, the levels of the campaign that use it, read from the plans.

#include "tools/datagen/Campaign.h"

#include <algorithm>
#include <functional>
#include <set>

namespace datagen {

namespace {

// The commands of the game's dispatch tables, in their order: those a stage runs at its start
// or finish, those it runs at every micro step, and the bubble buttons' commands.
const char* const kStageCommands[] = {
    "build_place_press", "end_construction",  "altar_ready",        "altar_finish",     "crystal_ready",
    "crystal_finish",    "attack_object",     "break_object",       "attack_object_dark", "dark_boss_next",
    "break_weather_object", "attack_object_ogre", "pause_finish",   "overground",       "weather_active",
    "boss_timer_start",  "boss_timer_stop",   "slow_effect_start",  "slow_effect_stop", "kill_green_boss",
    "grow_field",        "snow_factory_work", "snowball_start",     "break_snow_field", "ready_snow_field",
    "fireball_start",    "fireball_blast",    "gorgul_death",       "monkey_start",     "uncle_kill",
    "stone_dam_finish"};
// usesOf puts start, finish and mid commands of a stage into one set, so the table a name stands
// in decides only the group its row is printed under, not whether a level is found for it.
const char* const kMidCommands[] = {"tower_attack",      "people_update",    "people_update_reverse",
                                    "golem_boss_attack", "ogre_boss_attack", "dark_boss_attack",
                                    "sham_tower_attack", "snowball_roll"};
// Found in a level through object parts named "button_" plus the command; "upgrade" and "remove"
// are also added by usesOf without such a part, for sites that offer production buildings.
const char* const kBubbleCommands[] = {"upgrade", "remove",  "speed_up", "grow_up",     "damage_up",
                                       "freeze_up", "rain_up", "sun_up", "wind_up", "lightning_up"};
// Used as a bare suffix: "rain" is looked up as "cloud rain" and "skill rain", and a button part
// must read "button_rain_up" to count as its skill.
const char* const kWeathers[] = {"rain", "lightning", "sun", "wind", "snow"};
// Compared letter for letter with the kind of each planned spawn, so a kind spelled differently
// here and in the plans ends up as a row without levels.
const char* const kEnemyKinds[] = {"ogre",   "stone_golem", "fire_golem", "birdman", "evil_flower",  "spirit",
                                   "shaman", "goblin",      "snowman",    "yetti",   "boss_warrior", "monkey"};
const char* const kObjectiveTypes[] = {"Obj_universal",    "Obj_collect_food",    "Obj_collect_wood",
                                       "Obj_collect_gold", "Obj_kill_enemy",      "Obj_income_str",
                                       "Obj_weather_warrior", "Obj_add_warrior", "Obj_add_some_warrior"};

// A boss and what its sequence needs of a level: the commands and enemy kinds it is made of.
struct SBoss {
    // Only the label of the row; nothing is matched against it, so it can be reworded freely,
    // whereas the names in uses must equal what usesOf collects.
    const char* name;
    std::vector<const char*> uses;
};
// A level counts for a boss only when it has every name in the list. The boss warrior, for
// instance, needs both timer commands from reachable stages and a "boss_warrior" spawn in the same
// level; two levels with one half each leave the row empty.
const SBoss kBosses[] = {
    {"fire thrower (attack_object, break_object)", {"attack_object", "break_object"}},
    {"golem boss (golem_boss_attack)", {"golem_boss_attack"}},
    {"ogre boss (ogre_boss_attack)", {"ogre_boss_attack"}},
    {"shaman tower (sham_tower_attack)", {"sham_tower_attack"}},
    {"dark boss (attack_object_dark, dark_boss_next, dark_boss_attack)",
     {"attack_object_dark", "dark_boss_next", "dark_boss_attack"}},
    {"green boss (kill_green_boss)", {"kill_green_boss"}},
    {"boss warrior (boss_timer_start, boss_timer_stop)", {"boss_timer_start", "boss_timer_stop", "boss_warrior"}},
    {"snow boss (snow_factory_work, snowball_start, snowball_roll)",
     {"snow_factory_work", "snowball_start", "snowball_roll"}},
    {"bad santa (fireball_start, fireball_blast, gorgul_death)", {"fireball_start", "fireball_blast", "gorgul_death"}},
    {"monkeys (monkey_start)", {"monkey_start", "monkey"}},
    {"uncle (uncle_kill)", {"uncle_kill"}},
};

// The awards of the results screen, and what in a level raises each.
struct SAwardUse {
    // Serves both as the item of the award's coverage row and as the key that awardKeys hands out.
    const char* key;
    // Gets the plan and the set usesOf made from that same plan; coverageOf keeps the two paired
    // by index.
    std::function<bool(const SLevelPlan&, const std::set<std::string>&)> used;
};

// Whether a stage of the kind can come about in the level: a building site builds only the
// kinds the level's build panel offers.
bool reachable(const SLevelPlan& plan, const SObjectKind& kind, const SStagePlan& stage) {
    // Kinds with any other look are not tied to the build panel, so their stages all count.
    if (kind.look != LOOK_SITE && kind.look != LOOK_SITE_BUTTONS) {
        return true;
    }
    // The order must match plan.buttons, since the index of a name here is the index of its
    // button: 0 to 3 are the production buildings, 4 to 6 the weather ones.
    static const char* const kBuilt[] = {"farm", "mill", "mine", "lumbercamp", "sun", "lightning", "wind"};
    for (int i = 0; i < 7; ++i) {
        const std::string prefix = std::string(kBuilt[i]) + "_";
        // The underscore belongs to the prefix, so "mine_1" matches "mine" but "miner" does not.
        // With plan.buttons[2] off, "mine_1" is unreachable and adds nothing to the level. A name
        // shorter than the prefix simply compares unequal.
        if (stage.name.compare(0, prefix.size(), prefix) == 0) {
            return plan.buttons[i];
        }
    }
    // A site stage named after none of the seven buildings does not depend on a button.
    return true;
}

// What a level uses, as names: commands, weathers (as "cloud rain", "skill rain"), enemy kinds,
// objective types, stage names and kinds placed.
std::set<std::string> usesOf(const SLevelPlan& plan) {
    // One flat set holds every sort of name. Prefixes such as "cloud ", "skill ", "kind ", "stage
    // " and "income " keep words like "rain" apart; commands, enemy kinds, objective types and
    // scenes go in bare, so a new bare name must not equal one of another sort.
    std::set<std::string> uses;
    bool production = false;
    // Only the first four buttons count as production; a level that offers just weather buildings
    // leaves this false.
    for (int i = 0; i < 4; ++i) {
        production = production || plan.buttons[i];
    }
    // Gathered before the objects are walked, because a weather stage below counts only if its
    // weather is among these.
    std::set<std::string> towers;
    for (const STowerPlan& tower : plan.towers) {
        towers.insert(tower.weather);
    }
    for (const SPlacement& placement : plan.objects) {
        const SObjectKind* kind = findObjectKind(placement.kind);
        // A placement whose kind is not in the table adds nothing and is not reported here.
        if (kind == nullptr) {
            continue;
        }
        uses.insert("kind " + kind->name);
        for (const SStagePlan& stage : kind->stages) {
            // Skips the whole stage, so its commands, weather, dialogs and incomes do not count
            // either.
            if (!reachable(plan, *kind, stage)) {
                continue;
            }
            for (const std::string* command : {&stage.startCommand, &stage.finishCommand, &stage.midCommand}) {
                if (!command->empty()) {
                    uses.insert(*command);
                }
            }
            // A weather stage is worked by a cloud the level's altar of that weather makes.
            if (!stage.weather.empty() && towers.count(stage.weather) != 0) {
                uses.insert("cloud " + stage.weather);
            }
            if (!stage.startDialog.key.empty() || !stage.finishDialog.key.empty()) {
                uses.insert("GDialogScene");
            }
            uses.insert("stage " + stage.name);
            // Tests for not zero rather than above zero, so a negative amount would count as
            // income too.
            if (stage.income.food != 0) {
                uses.insert("income food");
            }
            if (stage.income.wood != 0) {
                uses.insert("income wood");
            }
            if (stage.income.gold != 0) {
                uses.insert("income gold");
            }
        }
        // Parts belong to the kind, not to a stage, so the reachable test does not apply to them:
        // a button counts as soon as its kind is placed.
        for (const SLookPart& part : kind->parts) {
            if (part.kind == SLookPart::BUTTON && part.name.compare(0, 7, "button_") == 0) {
                // Seven is the length of "button_". From "button_rain_up" this leaves "rain_up",
                // which goes in as a bubble command, and the loop below then adds "skill rain".
                const std::string skill = part.name.substr(7);
                uses.insert(skill);
                for (const char* weather : kWeathers) {
                    if (skill == std::string(weather) + "_up") {
                        uses.insert(std::string("skill ") + weather);
                    }
                }
            }
        }
        // A built production building offers its upgrade and its removal from level 3 on.
        if (kind->look == LOOK_SITE_BUTTONS && production) {
            uses.insert("upgrade");
            uses.insert("remove");
        }
    }
    for (const SSpawnPlan& spawn : plan.spawns) {
        uses.insert(spawn.kind);
    }
    // Has to follow the object loop, which is what enters "monkey_start". The command thereby
    // covers the enemy kind "monkey" even when no spawn names it.
    if (uses.count("monkey_start") != 0) {
        uses.insert("monkey");
    }
    // Objectives are kept as XML elements, so the type is found by looking through their
    // attributes; the value goes in bare, as kObjectiveTypes spells it.
    for (const SXmlElement& objective : plan.objectives) {
        for (const auto& attribute : objective.attributes) {
            if (attribute.first == "Type") {
                uses.insert(attribute.second);
            }
        }
    }
    if (!plan.startDialog.key.empty() || !plan.endDialog.key.empty()) {
        uses.insert("GDialogScene");
    }
    // Entered for every level, so the rows of these two scenes can be empty only when there are no
    // plans.
    uses.insert("GGamePlayScene");
    uses.insert("GLevelResultsScene");
    // The results screen's continue button opens a cartoon after the last level of an episode.
    const int index = plan.number - 1;
    // The index counts from 0, so these are the levels numbered 17, 30, 43 and 45.
    if (index == 16 || index == 29 || index == 42 || index == 44) {
        uses.insert("GCartoonScene");
    }
    return uses;
}

bool has(const std::set<std::string>& uses, const std::string& name) {
    return uses.count(name) != 0;
}

// Built once, on the first call. awardKeys and the award rows both read this list, so their keys
// and order cannot drift apart.
const std::vector<SAwardUse>& awardUses() {
    static const std::vector<SAwardUse> uses = {
        {"building_ready", [](const SLevelPlan&, const std::set<std::string>& u) { return has(u, "end_construction"); }},
        {"food_farm",
         [](const SLevelPlan& p, const std::set<std::string>& u) { return p.buttons[1] && has(u, "income food"); }},
        {"enemy_kill", [](const SLevelPlan& p, const std::set<std::string>&) { return !p.spawns.empty(); }},
        {"sun_ready", [](const SLevelPlan&, const std::set<std::string>& u) { return has(u, "cloud sun"); }},
        {"rain_ready", [](const SLevelPlan&, const std::set<std::string>& u) { return has(u, "cloud rain"); }},
        {"wood_ready", [](const SLevelPlan&, const std::set<std::string>& u) { return has(u, "kind tr_field"); }},
        {"gold_ready", [](const SLevelPlan&, const std::set<std::string>& u) { return has(u, "income gold"); }},
        {"all_towers",
         [](const SLevelPlan& p, const std::set<std::string>&) { return p.buttons[4] || p.buttons[5] || p.buttons[6]; }},
        {"lair_ready", [](const SLevelPlan&, const std::set<std::string>& u) { return has(u, "kind lair"); }},
        {"level_gold_medal", [](const SLevelPlan&, const std::set<std::string>&) { return true; }},
        {"level_2", [](const SLevelPlan& p, const std::set<std::string>&) { return p.number == 2; }},
        {"level_3", [](const SLevelPlan& p, const std::set<std::string>&) { return p.number == 3; }},
        {"level_12", [](const SLevelPlan& p, const std::set<std::string>&) { return p.number == 12; }},
        {"level_13", [](const SLevelPlan& p, const std::set<std::string>&) { return p.number == 13; }},
        {"level_17", [](const SLevelPlan& p, const std::set<std::string>&) { return p.number == 17; }},
    };
    return uses;
}

} // namespace

std::vector<std::string> awardKeys() {
    std::vector<std::string> keys;
    for (const SAwardUse& award : awardUses()) {
        keys.push_back(award.key);
    }
    return keys;
}

std::vector<SCoverageRow> coverageOf(const std::vector<SLevelPlan>& plans) {
    // uses[i] belongs to plans[i]; the rows below rely on that. Each plan is worked through once
    // here instead of once per row.
    std::vector<std::set<std::string>> uses;
    for (const SLevelPlan& plan : plans) {
        uses.push_back(usesOf(plan));
    }
    std::vector<SCoverageRow> rows;
    // Adds a row even when no level matches, since coverageProblems finds gaps by their empty
    // level lists. Levels are stored by plan number, in the order of the plans, not by index.
    const auto row = [&](const std::string& group, const std::string& item,
                         const std::function<bool(size_t)>& usedBy) {
        SCoverageRow entry{group, item, {}};
        for (size_t i = 0; i < plans.size(); ++i) {
            if (usedBy(i)) {
                entry.levels.push_back(plans[i].number);
            }
        }
        rows.push_back(entry);
    };
    // The inner lambda holds name by reference, which is sound because row calls it before
    // returning and does not keep it.
    const auto named = [&](const std::string& group, const std::string& item, const std::string& name) {
        row(group, item, [&](size_t i) { return has(uses[i], name); });
    };
    for (const char* command : kStageCommands) {
        named("stage command", command, command);
    }
    for (const char* command : kMidCommands) {
        named("mid-stage command", command, command);
    }
    for (const char* command : kBubbleCommands) {
        named("bubble command", command, command);
    }
    for (const char* weather : kWeathers) {
        named("weather cloud", weather, std::string("cloud ") + weather);
    }
    // The bubble commands hold a skill for four of the weathers; snow has none.
    for (const char* weather : {"rain", "lightning", "sun", "wind"}) {
        named("weather skill", weather, std::string("skill ") + weather);
    }
    for (const char* kind : kEnemyKinds) {
        named("enemy kind", kind, kind);
    }
    for (const SBoss& boss : kBosses) {
        row("boss", boss.name, [&](size_t i) {
            // all_of is true for an empty list, so a boss entered without uses would count for
            // every level.
            return std::all_of(boss.uses.begin(), boss.uses.end(), [&](const char* use) { return has(uses[i], use); });
        });
    }
    for (const char* type : kObjectiveTypes) {
        named("objective type", type, type);
    }
    for (const SAwardUse& award : awardUses()) {
        row("award", award.key, [&](size_t i) { return award.used(plans[i], uses[i]); });
    }
    for (const char* scene : {"GGamePlayScene", "GDialogScene", "GLevelResultsScene", "GCartoonScene"}) {
        named("scene class", scene, scene);
    }
    return rows;
}

// One level is enough for a row to pass; how often or how late an item appears is not judged.
std::vector<std::string> coverageProblems(const std::vector<SCoverageRow>& rows) {
    std::vector<std::string> problems;
    for (const SCoverageRow& row : rows) {
        if (row.levels.empty()) {
            problems.push_back("coverage: no level uses the " + row.group + " " + row.item);
        }
    }
    return problems;
}

// A row for levels 4 and 9 reads "weather cloud: rain: 4 9"; one without levels ends in "none".
std::string coverageText(const std::vector<SCoverageRow>& rows) {
    std::string text;
    for (const SCoverageRow& row : rows) {
        std::string line = row.group + ": " + row.item + ":";
        for (int level : row.levels) {
            line += " " + std::to_string(level);
        }
        if (row.levels.empty()) {
            line += " none";
        }
        text += line + "\n";
    }
    return text;
}

} // namespace datagen
