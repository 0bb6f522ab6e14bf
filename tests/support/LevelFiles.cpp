/*
 * Supplies level data as XML text, either composed at run time from points and edges or held as
 * fixed literals. Callers pass the text to a reader, for example through loadedFromXml, and check
 * what it took in. Values in the literals mostly differ from field to field, so a mixed-up or
 * skipped element shows in the result. Repeated names and omitted attributes exercise override
 * order and defaults.
 */
#include "tests/support/LevelFiles.h"

#include <cstdio>

namespace tov {
namespace test {

// Each point's ID is its index in the vector, so an edge's two numbers are indexes into points.
// Empty vectors still give a well-formed document with an empty root.
std::string writeRoads(const std::vector<core::CVector3d>& points, const std::vector<RoadEdge>& edges) {
    std::string text = "<?xml version=\"1.0\"?>\n<LevelPaths>\n";
    // The longest "pos" line needs about 91 characters: three floats of up to 15 each, a 20-digit
    // index and the fixed text. A longer format needs a new count, because snprintf cuts off what
    // does not fit.
    char line[160];
    for (size_t i = 0; i < points.size(); ++i) {
        const core::CVector3d& p = points[i];
        // Nine significant digits bring any finite float back unchanged: 0.1f is written as
        // 0.100000001.
        std::snprintf(line, sizeof(line), "  <pos point=\"%.9g;%.9g;%.9g\" ID=\"%zu\"/>\n", p.x, p.y, p.z, i);
        text += line;
    }
    for (const RoadEdge& edge : edges) {
        std::snprintf(line, sizeof(line), "  <edge ID1=\"%d\" ID2=\"%d\"/>\n", edge.first, edge.second);
        text += line;
    }
    return text + "</LevelPaths>\n";
}

// Two ways lead from point 1 to point 3: straight through point 2, 200 long, or round by point 4,
// about 224 long. Point 2 is also the only one whose third coordinate is 0, so a path shows which
// way was taken.
const char kDetourRoads[] = R"(<LevelPaths>
  <pos point="0;0;1" ID="0"/>
  <pos point="100;0;1" ID="1"/>
  <pos point="200;0;0" ID="2"/>
  <pos point="300;0;1" ID="3"/>
  <pos point="200;50;1" ID="4"/>
  <edge ID1="0" ID2="1"/>
  <edge ID1="1" ID2="2"/>
  <edge ID1="2" ID2="3"/>
  <edge ID1="1" ID2="4"/>
  <edge ID1="4" ID2="3"/>
</LevelPaths>
)";

// The text starts right after the opening parenthesis because an XML declaration must be the very
// first thing in a document. Costs run from 1 to 6 and incomes from 7 to 9, so a swapped pair is
// noticed. The two objects named "farm" have different titles, which tells which of them a lookup
// by name returns.
const char kFullObjectConfig[] = R"(<?xml version="1.0"?>
<GameConfiguration>
  <name Value="stray"/>
  <Object>
    <name Value="farm"/>
    <nameTitle Value="Farm_Title"/>
    <sound Value="Farm_Sound"/>
    <start_stage Value="2"/>
    <danger Value="true"/>
    <hit_ready Value="true"/>
    <HP_timer Value="3000"/>
    <warrior_type Value="lightning"/>
    <Stage>
      <stage_name Value="build"/>
      <food Value="1"/>
      <wood Value="2"/>
      <gold Value="3"/>
      <upgrade_food Value="4"/>
      <upgrade_wood Value="5"/>
      <upgrade_gold Value="6"/>
      <need_object Value="key" Count="2" Value1="map"/>
      <income_object Value="grow_success" Count="3"/>
      <income_object_hide Value="artef_full" Count="4"/>
      <weather Value="sun"/>
      <weather_offset Value="1;2;3"/>
      <bubble_offset Value="-4;5.5;0"/>
      <sound Value="Stage_Sound"/>
      <end_stage_sound Value="End_Sound"/>
      <work_time Value="1500"/>
      <micro_work_time Value="250"/>
      <stage_time Value="9000"/>
      <worker_count Value="2" SpeedUp="true"/>
      <warrior_count Value="1"/>
      <income Food="7" Wood="8" Gold="9"/>
      <start_dialog Left="Anna" Right="Bob" String="Dialog_Start"/>
      <finish_dialog Left="Carl" Right="Dora" String="Dialog_End"/>
      <start_danger Value="true"/>
      <end_danger Value="true"/>
      <worker_animation Value="_dig"/>
      <worker_wait_animation Value="wait"/>
      <common_anim A="smoke" B="fire"/>
      <common_anim_reverse Value="true"/>
      <common_resource_counter Type="wood" StepTimer="500"/>
      <start_anim a="door" b="open" c="roof" d="up"/>
      <finish_anim a="door" b="close"/>
      <micro_finish_anim a="x" b="y"/>
      <micro_start_anim a="u" b="v"/>
      <linked_object Value="bridge" ObjectCount="2" Stage="3" StageName="open" Place_pos="true"/>
      <specific_function Value="open_road"/>
      <start_specific_function Value="start_fn"/>
      <specific_mid_function Value="mid_fn"/>
      <next_stage Value="2" Name="built"/>
      <last_stage Visible="1"/>
      <clear_road Value="true"/>
      <not_press Value="true"/>
      <add_objective A="obj1" B="obj2"/>
      <clear_workers_position Value="true"/>
      <stageTitle Value="Stage_Title"/>
      <hit_node Value="ruins"/>
    </Stage>
    <Stage>
      <stage_name Value="built"/>
    </Stage>
  </Object>
  <Object>
    <name Value="farm"/>
    <nameTitle Value="Second_Title"/>
  </Object>
</GameConfiguration>
)";

// "mill1" is 1;2;3 in the first set and 5;6;7 in the second, while "farm1" occurs only in the
// first and shows whether earlier values survive. "mine1" sits outside the property sets, so its
// presence in the result means that the wrong element was read.
const char kTwoPropertySets[] = R"(<?xml version="1.0"?>
<Level>
  <Properties>
    <vector3d Name="farm1" Value="10;20;30"/>
    <vector3d Name="mill1" Value="1;2;3"/>
    <float Name="worker_speed_run" Value="2.5"/>
    <int Name="farm1_income" Value="4"/>
  </Properties>
  <Costs>
    <vector3d Name="mine1" Value="9;9;9"/>
  </Costs>
  <Properties>
    <vector3d Name="mill1" Value="5;6;7"/>
    <int Name="lumbercamp2_income" Value="3"/>
  </Properties>
</Level>
)";

// IDs stop at 2 because the points of kFullLevelConfig continue at 3.
const char kConfigRoads[] = R"(<LevelPaths>
  <pos point="0;0;1" ID="0"/>
  <pos point="100;0;1" ID="1"/>
  <pos point="200;0;1" ID="2"/>
  <edge ID1="0" ID2="1"/>
  <edge ID1="1" ID2="2"/>
</LevelPaths>
)";

// The edge from 2 to 3 refers to a point that only kConfigRoads defines, so that text has to be
// loaded first. In the second property set "gold_timing" goes from 90000 to 80000, but "startGold"
// is not repeated. The closing "warriorP" shows whether reading goes on after the nested
// objectives.
const char kFullLevelConfig[] = R"(<?xml version="1.0"?>
<LevelPaths>
  <pos point="300;0;1" ID="3"/>
  <pos point="400;50;0" ID="4"/>
  <edge ID1="2" ID2="3"/>
  <edge ID1="3" ID2="4"/>
  <warriorP point="1"/>
  <warriorP point="4"/>
  <enemyP point="4" active_point="3"/>
  <Enemy point="4" timing="20000" limit="3" first_ready="1" full_limit="10" need_object="key"
         stop_object="crown" type1="ogre" type2="golem" type3="yeti"/>
  <Enemy timing="5000" limit="2" type1="birdman"/>
  <Start_dialog Left="Zed" Right="Yan" String="Old_Start"/>
  <Start_dialog Left="Anna" Right="Bob" String="Level_Start"/>
  <End_dialog Left="Carl" Right="Dora" String="Level_End_1"/>
  <End_dialog Left="Erik" String="Level_End_2"/>
  <Properties>
    <int Name="gold_timing" Value="90000"/>
    <int Name="startGold" Value="50"/>
    <int Name="farm_button" Value="1"/>
  </Properties>
  <Properties>
    <int Name="gold_timing" Value="80000"/>
    <bool Name="wind_button" Value="false"/>
  </Properties>
  <Objectives>
    <Objective Type="Obj_collect_gold" Value="100" InfoStr="Gold_Info"/>
    <Objective Type="Obj_universal" Object="farm" Count="2" Need_stage="3" InfoStr="Farm_Info" Invisible="1"/>
    <Objective Type="Obj_unknown" Value="1"/>
  </Objectives>
  <warriorP point="2"/>
</LevelPaths>
)";

// The gold value of 100.9 separates cutting off the fraction, which gives 100, from rounding,
// which gives 101.
const char kAllObjectives[] = R"(<Objectives>
  <Objective Type="Obj_universal" Object="farm" Count="2" Need_stage="3" Need_stage_name="ripe"
             InfoStr="Farm_Info" Value="0" Invisible="0" RedColor="1" AllStage="0" SuperObj="1" NeedSuperObj="1"/>
  <Objective Type="Obj_collect_gold" Value="100.9" Invisible="0" InfoStr="Gold_Info"/>
  <Objective Type="Obj_collect_wood" Value="30" Invisible="0" InfoStr="Wood_Info"/>
  <Objective Type="Obj_collect_food" Value="20" Invisible="0" InfoStr="Food_Info"/>
  <Objective Type="Obj_add_warrior" InfoStr="Warrior_Info"/>
  <Objective Type="Obj_add_some_warrior" Value="3" InfoStr="Warriors_Info"/>
  <Objective Type="Obj_kill_enemy" Value="5" InfoStr="Kill_Info" Invisible="0" SuperObj="1"/>
  <Objective Type="Obj_income_str" Count="2" InfoStr="Income_Info" Object="grow_success" Invisible="0"
             SuperObj="0" NeedSuperObj="0"/>
  <Objective Type="Obj_weather_warrior" Count="1" InfoStr="Weather_Info" SolderType="rain" Invisible="0" SuperObj="0"/>
</Objectives>
)";

// The bare second entry of each kind shows the reader's defaults beside a fully specified first
// entry.
const char kLogosFile[] = R"(<?xml version="1.0"?>
<Logos>
  <Logo Image="logos/first.png" Time="2000" Skippable="true"/>
  <Logo/>
  <MMLogo Image="logos/menu.png" Pos="10;-20.5" URL="http://example.invalid/a"/>
  <MMLogo/>
</Logos>
)";

} // namespace test
} // namespace tov
