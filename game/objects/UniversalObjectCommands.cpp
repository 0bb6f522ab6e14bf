// The stage commands of the universal level object: the dispatch of a stage's command text to
// its operation.

#include "game/objects/UniversalObjectNode.h"

namespace game {

namespace {

struct SStageCommandEntry {
    const char* name;
    CUniversalObjectNode::StageCommand command;
};

// In the order the names are matched; "fireball_blast" breaks as "break_object" does.
const SStageCommandEntry kStageCommands[] = {
    {"build_place_press", &CUniversalObjectNode::buildPlacePress},
    {"end_construction", &CUniversalObjectNode::endConstruction},
    {"altar_ready", &CUniversalObjectNode::altarReady},
    {"altar_finish", &CUniversalObjectNode::altarFinish},
    {"crystal_ready", &CUniversalObjectNode::crystalReady},
    {"crystal_finish", &CUniversalObjectNode::crystalFinish},
    {"attack_object", &CUniversalObjectNode::attackObject},
    {"break_object", &CUniversalObjectNode::breakObject},
    {"attack_object_dark", &CUniversalObjectNode::attackObjectDark},
    {"dark_boss_next", &CUniversalObjectNode::darkBossNext},
    {"break_weather_object", &CUniversalObjectNode::breakWeatherObject},
    {"attack_object_ogre", &CUniversalObjectNode::attackObjectOgre},
    {"pause_finish", &CUniversalObjectNode::pauseFinish},
    {"overground", &CUniversalObjectNode::overground},
    {"weather_active", &CUniversalObjectNode::weatherActive},
    {"boss_timer_start", &CUniversalObjectNode::bossTimerStart},
    {"boss_timer_stop", &CUniversalObjectNode::bossTimerStop},
    {"slow_effect_start", &CUniversalObjectNode::slowEffectStart},
    {"slow_effect_stop", &CUniversalObjectNode::slowEffectStop},
    {"kill_green_boss", &CUniversalObjectNode::killGreenBoss},
    {"grow_field", &CUniversalObjectNode::growField},
    {"snow_factory_work", &CUniversalObjectNode::snowFactoryWork},
    {"snowball_start", &CUniversalObjectNode::snowballStart},
    {"break_snow_field", &CUniversalObjectNode::breakSnowField},
    {"ready_snow_field", &CUniversalObjectNode::readySnowField},
    {"fireball_start", &CUniversalObjectNode::fireballStart},
    {"fireball_blast", &CUniversalObjectNode::breakObject},
    {"gorgul_death", &CUniversalObjectNode::gorgulDeath},
    {"monkey_start", &CUniversalObjectNode::monkeyStart},
    {"uncle_kill", &CUniversalObjectNode::uncleKill},
    {"stone_dam_finish", &CUniversalObjectNode::stoneDamFinish},
};

} // namespace

CUniversalObjectNode::StageCommand CUniversalObjectNode::findStageCommand(const tov::core::CString& name) {
    for (const SStageCommandEntry& entry : kStageCommands) {
        if (name == entry.name) {
            return entry.command;
        }
    }
    return nullptr;
}

void CUniversalObjectNode::runStageCommand(bool finish) {
    const StageDesc* stage = getCurrentStage();
    if (stage == nullptr) {
        return;
    }
    if (StageCommand command =
            findStageCommand(finish ? stage->specificFunction : stage->startSpecificFunction)) {
        (this->*command)();
    }
}

void CUniversalObjectNode::buildPlacePress() {}

void CUniversalObjectNode::endConstruction() {}

void CUniversalObjectNode::altarReady() {}

void CUniversalObjectNode::altarFinish() {}

void CUniversalObjectNode::crystalReady() {}

void CUniversalObjectNode::crystalFinish() {}

void CUniversalObjectNode::breakWeatherObject() {}

void CUniversalObjectNode::attackObjectOgre() {}

void CUniversalObjectNode::pauseFinish() {}

void CUniversalObjectNode::overground() {}

void CUniversalObjectNode::weatherActive() {}

void CUniversalObjectNode::slowEffectStart() {}

void CUniversalObjectNode::slowEffectStop() {}

} // namespace game
