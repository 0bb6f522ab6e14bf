/*
 * Holds one awards XML text as a raw string literal, so its quotes and line breaks need no
 * escapes.
 */
#include "tests/support/StoryFiles.h"

namespace tov {
namespace test {

// XML names are case-sensitive, so "Level" and "G" are other elements than "level" and "g". The
// award after the root closes makes the text not well-formed.
const char kSampleAwardsConfig[] = R"(<?xml version="1.0"?>
<AwardConfiguration>
  <level Value="99"/>
  <Award>
    <level Value="17"/>
    <file_path Value="levels/common/achivments/medal17.png"/>
    <nameTitle Value="level_17"/>
  </Award>
  <Award>
    <level Value="-1"/>
    <nameTitle Value="enemy_kill"/>
    <tiers>
      <g Value="100"/>
      <s Value="50"/>
    </tiers>
    <b Value="10"/>
    <file_path_g Value="levels/common/achivments/kill_g.png"/>
    <file_path_s Value="levels/common/achivments/kill_s.png"/>
    <file_path_b Value="levels/common/achivments/kill_b.png"/>
    <accumulate Value="0"/>
    <Level Value="5"/>
    <G Value="7"/>
    Text between the values.
  </Award>
  <Award/>
</AwardConfiguration>
<Award><level Value="after"/></Award>
)";

} // namespace test
} // namespace tov
