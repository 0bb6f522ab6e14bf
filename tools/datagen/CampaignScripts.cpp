// What a player who knows each level does to win it with gold, one table of steps in words, for
// the in-process tests and for players outside the program (the generator writes it beside the
// layout).

#include "tools/datagen/Campaign.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace datagen {

// Keeps the winning steps of the campaign levels as plain strings, checks such a table against the
// level plans and writes it out as XML. scriptProblems splits each step into words with
// scriptWords and hands them to a CScriptChecker, whose step method picks the rule for the verb
// and passes any trailing condition on to condition. Problems gather in one shared list and don't
// stop the pass, so a single run reports them together. scriptsDocument does no checking of its
// own and writes whatever steps it is given, so a caller who wants a sound document looks at
// scriptProblems first.
const char* const kScriptsFileName = "scripts.xml";

// The table is built on the first call and lives until the program ends, so callers may keep
// references and pointers into it.
const std::vector<SLevelScript>& campaignScripts() {
    // A step is a verb and its words, parted by spaces; CScriptChecker::step holds the grammar.
    // Objects are named by kind and a number counted from 0, so "building 1" is the second
    // building of the level. A new verb or condition used here must also be added to the checker,
    // or scriptProblems reports the step.
    static const std::vector<SLevelScript> scripts = {
        {1, {"build building 0 farm"}},
        {2,
         {"build building 0 farm", "wait 15000 stage building 0 farm_stage1", "build building 1 mill",
          "wait 15000 stage building 1 mill_stage1", "press building 0 60000 food 40"}},
        // The warrior first: the goblin on the road would turn back the builder of a slow hand.
        {3,
         {"warrior", "build building_place 0 sun", "drag sun field 0",
          "wait 8000 stage field 0 field_green"}},
        {4,
         {"build building_place 0 lumbercamp", "wait 15000 stage building_place 0 lumbercamp_stage1",
          "button upgrade_button", "check stage building_place 0 lumbercamp_stage2",
          "press tr_field 0 60000 wood 45"}},
        {5,
         {"build building_place 0 lumbercamp", "wait 15000 stage building_place 0 lumbercamp_stage1",
          "press tr_field 0 60000 wood 30", "button remove_button", "check stage building_place 0 default",
          "build building_place 0 mine", "wait 15000 stage building_place 0 mine_stage1",
          "press m_field 0 60000 gold 20"}},
        {6,
         {"build building_place 0 mill", "drag rain pump_field 0",
          "wait 8000 stage pump_field 0 harvest_stage", "click old_well 0",
          "wait 15000 stage building_place 0 mill_stage1", "press pump_field 0 60000 food 25"}},
        {7,
         {"click all_level_altar 0", "wait 10000 button button_speed_up", "button button_speed_up",
          "click green_heart 0"}},
        {8, {"build building_place 0 wind", "click swamp 0", "drag wind fog_bank 0"}},
        {9,
         {"click lair 0", "wait 15000 dialogue", "dialogue", "click rock 0", "wait 12000 stage rock 0 none",
          "click box_treasure 0"}},
        {10,
         {"click stone_dam 0", "wait 12000 stage stone_dam 0 none", "build building_place 0 lightning",
          "drag lightning boulder 0"}},
        // Thunder first: ogres soon stand on the road to the altar of stillness and turn its
        // worker back. Thunder again, once its altar is ready, clears the warrior's way.
        {11,
         {"click damage_altar 0", "wait 20000 button button_damage_up", "wait 20000 enemies 2",
          "button button_damage_up", "click freeze_altar 0", "wait 20000 button button_freeze_up",
          "button button_freeze_up", "check freeze", "wait 20000 button button_damage_up",
          "button button_damage_up", "warrior", "click ogre_boss 0"}},
        {12,
         {"warrior", "warrior", "drag snow river 0", "wait 8000 stage river 0 ice_stage", "click crystal 0",
          "wait 15000 button button_grow_up", "click crystal 0", "wait 8000 stage crystal 0 default_stage",
          "button button_grow_up"}},
        // The warrior sent at once after the rain, and seen wearing it on his way: it wears off
        // soon.
        {13, {"warrior", "drag rain warrior 0", "click shaman_tower 0", "check weather warrior 0 rain"}},
        {14,
         {"build building_place 0 lumbercamp", "warrior", "click magma_boss 0",
          "wait 15000 stage building_place 0 lumbercamp_stage1",
          // Cut the groves in turn, mending what the golem burns.
          "press tr_field 0,1 60000 wood 20"}},
        {15,
         {"click 43_level_factory 0", "wait 15000 stage snow_trap 0 ready", "drag snow snow_trap 0",
          "wait 15000 stage 43_level_snow_boss 0 snowball_death",
          "wait 8000 stage snow_field 0 auto_broken_stage", "click snow_plough 0",
          "press 43_level_factory 0 60000 stage 43_level_snow_boss 0 none"}},
        {16,
         {"warrior", "click weather_shrine 0", "wait 12000 button button_sun_up", "button button_sun_up",
          "check weather warrior 0 sun",
          // The dark lord takes the lightning and strikes; a fresh warrior, in his weather, beats him.
          "wait 30000 weather dark_boss 0 lightning", "wait 3000 wounded 0", "warrior",
          "button button_lightning_up", "wait 3000 stage dark_boss 0 dark_wait", "click dark_boss 0"}},
        {17,
         {// Dynamite for the warlord's way, warriors at the lamp guards, the altar woken.
          "click 17_level_dinamit_place 0", "warrior", "warrior", "click gorgul 0", "click gorgul 1",
          "click damage_altar 0", "wait 25000 stage 45_level_bad_santa 0 santa_weak",
          // The warlord runs into the dynamite, hides while the sundial counts and comes out again:
          // then thunder, on him and the monkeys.
          "wait 60000 counting 17_level_timer 0", "wait 12000 resting 17_level_timer 0",
          "wait 5000 button button_damage_up", "button button_damage_up",
          "wait 5000 stage 17_level_prison 0 prison_open", "click 45_level_bad_santa 0"}},
    };
    return scripts;
}

// Returns a pointer into the static table, or null when no entry has that level, so the caller
// must test it. The loop has to take the entry by reference: the address of a copy would dangle
// after the return.
const SLevelScript* findLevelScript(int level) {
    for (const SLevelScript& script : campaignScripts()) {
        if (script.level == level) {
            return &script;
        }
    }
    return nullptr;
}

// Splits at the separator and drops empty pieces, so doubled, leading or trailing separators yield
// no empty words, and an empty step yields an empty list. The same function splits a step at
// spaces and the object numbers of a press at commas: "0,1" becomes "0" and "1".
std::vector<std::string> scriptWords(const std::string& step, char separator) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < step.size()) {
        // For the last word find returns npos, which min cuts down to the length of the step; at
        // then becomes one more than the length and the loop ends.
        const size_t end = std::min(step.find(separator, at), step.size());
        if (end > at) {
            words.push_back(step.substr(at, end - at));
        }
        at = end + 1;
    }
    return words;
}

namespace {

// Accepts one to eight decimal digits, with no sign or point. The largest value is thus 99999999,
// which fits a 32-bit long, so the atol in object can't overflow.
bool isCount(const std::string& word) {
    return !word.empty() && word.size() < 9 && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What a step or condition names that the level must hold; problems go to out with where.
class CScriptChecker {
public:
    // The plan and the problem list are held by reference and must outlive the checker;
    // scriptProblems makes a new checker for each step, because where names that step.
    CScriptChecker(const SLevelPlan& plan, std::string where, std::vector<std::string>& out)
        : m_plan(plan), m_where(std::move(where)), m_out(out) {}

    void fail(const std::string& what) { m_out.push_back(m_where + ": " + what); }

    // The nth object of the kind the level places ("warrior": the player's nth warrior).
    void object(const std::string& kind, const std::string& nth) {
        // The number is tested before the kind, so a warrior needs a well-formed number too,
        // though the plan isn't asked how many warriors there are.
        if (!isCount(nth)) {
            fail("\"" + nth + "\" is no count");
            return;
        }
        if (kind == "warrior") {
            return;
        }
        const long placed = std::count_if(m_plan.objects.begin(), m_plan.objects.end(),
                                          [&](const SPlacement& p) { return p.kind == kind; });
        // Numbers count from 0, so the number must be below the count placed: with two buildings
        // placed, 0 and 1 pass and 2 fails, since 2 <= 2.
        if (placed <= std::atol(nth.c_str())) {
            fail("the level has no " + kind + " " + nth);
        }
    }

    // Returns whether the name is known, so that a drag can skip its tower test after a bad name
    // and report it only once.
    bool weather(const std::string& name) {
        static const std::set<std::string> kNames = {"rain", "lightning", "sun", "wind", "snow"};
        if (kNames.count(name) == 0) {
            fail("\"" + name + "\" is no weather");
            return false;
        }
        return true;
    }

    // The condition in words from first on.
    void condition(const std::vector<std::string>& w, size_t first) {
        // The subtraction is unsigned, so first must not be beyond the end of w. The callers test
        // the word count beforehand, which also leaves at least the condition's own name to read.
        const size_t n = w.size() - first;
        const std::string what = n > 0 ? w[first] : std::string();
        // Counts the words after the condition's name: "stage rock 0 none" has n = 4 and passes
        // args(3). A false result must keep the caller from reading further words, as they may not
        // be there.
        const auto args = [&](size_t count) {
            if (n != count + 1) {
                fail("the condition " + what + " takes " + std::to_string(count) + " words");
                return false;
            }
            return true;
        };
        if (what == "stage") {
            // The stage name itself is not checked, only the object that should reach it.
            if (args(3)) {
                object(w[first + 1], w[first + 2]);
            }
        } else if (what == "button") {
            // The result can be dropped, since args has already recorded a wrong count and no
            // further word is read. The button's name is not looked up.
            args(1);
        } else if (what == "food" || what == "wood" || what == "gold" || what == "enemies") {
            if (args(1) && !isCount(w[first + 1])) {
                fail("\"" + w[first + 1] + "\" is no count");
            }
        } else if (what == "dialogue" || what == "freeze") {
            args(0);
        } else if (what == "weather") {
            if (args(3)) {
                object(w[first + 1], w[first + 2]);
                weather(w[first + 3]);
            }
        } else if (what == "wounded") {
            if (args(1)) {
                object("warrior", w[first + 1]);
            }
        } else if (what == "counting" || what == "resting") {
            if (args(2)) {
                object(w[first + 1], w[first + 2]);
            }
        } else {
            fail("no condition \"" + what + "\"");
        }
    }

    void step(const std::vector<std::string>& w) {
        // The position of a name here is its index in m_plan.buttons, so the two must keep the
        // same order: "lumbercamp" is found at 3 and tests buttons[3]. Adding a name needs a
        // matching entry there.
        static const char* const kBuilt[] = {"farm", "mill", "mine", "lumbercamp", "sun", "lightning", "wind"};
        // An empty step has no words; its verb is then empty and it ends in the last branch as an
        // unknown step.
        const std::string verb = w.empty() ? std::string() : w[0];
        const auto words = [&](size_t count) {
            if (w.size() != count + 1) {
                fail(verb + " takes " + std::to_string(count) + " words");
                return false;
            }
            return true;
        };
        if (verb == "build") {
            if (words(3)) {
                object(w[1], w[2]);
                const auto kind = std::find(std::begin(kBuilt), std::end(kBuilt), w[3]);
                // The end test must come first, as an unknown name would otherwise index past the
                // last button.
                if (kind == std::end(kBuilt) || !m_plan.buttons[kind - std::begin(kBuilt)]) {
                    fail("the build panel offers no " + w[3]);
                }
            }
        } else if (verb == "click") {
            if (words(2)) {
                object(w[1], w[2]);
            }
        } else if (verb == "button") {
            words(1);
        } else if (verb == "warrior" || verb == "dialogue") {
            words(0);
        } else if (verb == "drag") {
            if (words(3)) {
                const bool known = weather(w[1]);
                object(w[2], w[3]);
                // A weather can be dragged only if a tower of this level's plan makes it. The
                // object was checked before this, so one step can report both a missing object and
                // a missing tower.
                if (known && std::none_of(m_plan.towers.begin(), m_plan.towers.end(),
                                 [&](const STowerPlan& tower) { return tower.weather == w[1]; })) {
                    fail("no tower makes " + w[1]);
                }
            }
        } else if (verb == "press") {
            // Five words are the least: the verb, the kind, the numbers, the time and the
            // condition's name. In "press building 0 60000 food 40" the condition starts at index
            // 4 and has the two words "food 40".
            if (w.size() < 5) {
                fail("press takes an object, its numbers, a time and a condition");
                return;
            }
            // A word of nothing but commas splits into no numbers, and the loop below would then
            // pass it without a single check.
            if (scriptWords(w[2], ',').empty()) {
                fail("press names no object");
            }
            for (const std::string& nth : scriptWords(w[2], ',')) {
                object(w[1], nth);
            }
            if (!isCount(w[3])) {
                fail("\"" + w[3] + "\" is no time");
            }
            condition(w, 4);
        } else if (verb == "wait") {
            if (w.size() < 3 || !isCount(w[1])) {
                fail("wait takes a time and a condition");
                return;
            }
            condition(w, 2);
        } else if (verb == "check") {
            if (w.size() < 2) {
                fail("check takes a condition");
                return;
            }
            condition(w, 1);
        } else {
            fail("no step \"" + verb + "\"");
        }
    }

private:
    const SLevelPlan& m_plan;
    // Put before each message, for example: script: level 2 step 3 "build building 1 mill".
    std::string m_where;
    std::vector<std::string>& m_out;
};

} // namespace

// Checks both ways: each plan needs a script with at least one step, and each script needs a plan
// of its level. An empty result means nothing was found.
std::vector<std::string> scriptProblems(const std::vector<SLevelPlan>& plans, const std::vector<SLevelScript>& scripts) {
    std::vector<std::string> problems;
    for (const SLevelPlan& plan : plans) {
        const auto script = std::find_if(scripts.begin(), scripts.end(),
                                         [&](const SLevelScript& s) { return s.level == plan.number; });
        if (script == scripts.end() || script->steps.empty()) {
            problems.push_back("script: level " + std::to_string(plan.number) + " has no script");
            continue;
        }
        for (size_t i = 0; i < script->steps.size(); ++i) {
            // Steps are numbered from 1 in the messages, though i counts from 0.
            CScriptChecker checker(plan,
                                   "script: level " + std::to_string(plan.number) + " step " + std::to_string(i + 1) +
                                       " \"" + script->steps[i] + "\"",
                                   problems);
            checker.step(scriptWords(script->steps[i]));
        }
    }
    for (const SLevelScript& script : scripts) {
        if (std::none_of(plans.begin(), plans.end(), [&](const SLevelPlan& p) { return p.number == script.level; })) {
            problems.push_back("script: no level " + std::to_string(script.level));
        }
    }
    return problems;
}

// The plans set the order and choice of the levels: a plan without a script still gets its Level
// element, only without steps, while a script whose level has no plan is left out. For level 1 the
// File is "levels/1/Scene.tscn".
std::string scriptsDocument(const std::vector<SLevelPlan>& plans, const std::vector<SLevelScript>& scripts) {
    SXmlElement root("Scripts", true);
    for (const SLevelPlan& plan : plans) {
        SXmlElement& level = root.add("Level", true);
        level.set("Number", std::to_string(plan.number))
            .set("File", "levels/" + std::to_string(plan.number) + "/Scene.tscn")
            .set("Gold", std::to_string(plan.goldMs))
            .set("Silver", std::to_string(plan.silverMs))
            .set("Bronze", std::to_string(plan.bronzeMs));
        for (const SLevelScript& script : scripts) {
            if (script.level == plan.number) {
                for (const std::string& step : script.steps) {
                    // Each step becomes its own element, in playing order, with its words unsplit
                    // in one attribute, so a reader has to split them again.
                    level.add("Step").set("Do", step);
                }
            }
        }
    }
    return writeXmlDocument(root);
}

} // namespace datagen
