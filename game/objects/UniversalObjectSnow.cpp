// The two scripted boss levels. In the first a factory hits the snow boss step by step while the
// boss rolls a snowball along a fixed path, which a weather cloud at place 28 can stop; in the
// second the gorgul deaths put out the bad santa's two lights. The objects reach one another by
// configuration name and by the road point they stand on.

#include "game/objects/UniversalObjectNode.h"

#include "engine/gui/TextNode.h"
#include "engine/io/Dictionary.h"
#include "engine/platform/EngineServices.h"
#include "game/objects/LevelParts.h"

#include <cmath>

namespace game {

using tov::core::CString;
using tov::core::CVector3d;
using tov::scene::CBaseNode;

namespace {

// The snow boss's three hits kill it; the factory works in as many steps.
constexpr int32_t SNOW_BOSS_HITS = 3;
// The object whose weather cloud stops the snowball, and the factory the ball hits at its end.
constexpr int32_t SNOWBALL_STOP_PLACE = 28;
constexpr int32_t FACTORY_PLACE = 16;
// The segment on which the ball can be stopped.
constexpr int32_t SNOWBALL_STOP_SEGMENT = 2;
// How far the ball rolls per step, and its depth.
constexpr float SNOWBALL_STEP = 5.0f;
constexpr float SNOWBALL_DEPTH = 300.0f;
// The ball's path in the boss's parts' coordinates.
const tov::core::CVector2d kSnowballPath[] = {{140, 259},  {43, 323},   {-36, 421}, {-99, 455},
                                              {-184, 476}, {-305, 516}, {-389, 480}};
constexpr int32_t SNOWBALL_SEGMENTS =
    static_cast<int32_t>(sizeof(kSnowballPath) / sizeof(kSnowballPath[0])) - 1;
// The road points of the gorguls that put out the bad santa's first and second light, and the
// object a gorgul's death hits.
constexpr int32_t FIRST_LIGHT_PLACE = 43;
constexpr int32_t SECOND_LIGHT_PLACE = 34;
constexpr int32_t GORGUL_TARGET_PLACE = 46;
// The bad santa's lights: 0 both lit, 2 the first out, 1 the second out, 3 both out.
constexpr int32_t LIGHTS_FIRST_OUT = 2;
constexpr int32_t LIGHTS_SECOND_OUT = 1;
constexpr int32_t LIGHTS_OUT = 3;

// The name of a part followed by n, or by n written twice.
CString numbered(const char* name, int32_t n, bool twice = false) {
    CString text(name);
    text.appendInt(n);
    if (twice) {
        text.appendInt(n);
    }
    return text;
}

// The segment's length in the plane.
float segmentLength(int32_t index) {
    const tov::core::CVector2d& from = kSnowballPath[index];
    const tov::core::CVector2d& to = kSnowballPath[index + 1];
    return std::sqrt((to.x - from.x) * (to.x - from.x) + (to.y - from.y) * (to.y - from.y));
}

} // namespace

void CUniversalObjectNode::showFactoryText(int32_t count, bool shown) {
    tov::scene::CTextNode* text = tov::castTo<tov::scene::CTextNode>(findPart("text"));
    if (text == nullptr) {
        return;
    }
    if (!shown) {
        text->setText(tov::core::CStringW());
        return;
    }
    CString number;
    number.appendInt(count);
    const tov::core::CStringW none;
    text->setText(tov::getEngineServices()->getDictionary()->format(
        CString("43_factory_current"), tov::core::CStringW(number), none, none, none));
}

void CUniversalObjectNode::snowFactoryWork() {
    const int32_t stage = m_desc.startStage;
    showFactoryText(SNOW_BOSS_HITS - stage, stage != SNOW_BOSS_HITS);
    if (CUniversalObjectNode* boss = findLevelObject("43_level_snow_boss")) {
        boss->takeScriptedHit(0);
        m_scene->addInventoryObject(CString("factory_success"), 1);
    }
}

void CUniversalObjectNode::takeScriptedHit(int32_t hitterPlace) {
    const CString& name = m_desc.name;
    if (name == "43_level_snow_boss") {
        hitSnowBoss();
    } else if (name == "43_level_factory") {
        // The factory goes back one step.
        if (m_desc.startStage == 2) {
            for (const char* part : {"dust", "red", "termo"}) {
                playOnPart(part, "default");
            }
            setStage(CString("first"));
            showFactoryText(3);
        } else if (m_desc.startStage == 3) {
            playOnPart("dust", "work1");
            playOnPart("termo", "work1");
            setStage(CString("second"));
            showFactoryText(2);
        }
    } else if (name == "45_level_bad_santa") {
        int32_t& lights = m_desc.scriptCounter;
        if (hitterPlace == FIRST_LIGHT_PLACE) {
            setPartVisible("light1", false);
            lights = lights == LIGHTS_SECOND_OUT ? LIGHTS_OUT : LIGHTS_FIRST_OUT;
        }
        if (hitterPlace == SECOND_LIGHT_PLACE) {
            setPartVisible("light2", false);
            lights = lights == LIGHTS_FIRST_OUT ? LIGHTS_OUT : LIGHTS_SECOND_OUT;
        }
        if (lights == LIGHTS_OUT) {
            setStage(CString("start_monkey_stage"));
            finishStage(nullptr);
        }
    }
}

void CUniversalObjectNode::hitSnowBoss() {
    const int32_t hits = ++m_desc.scriptCounter;
    if (hits >= 1 && hits <= SNOW_BOSS_HITS) {
        playOnPart(numbered("red", hits).c_str(), "start");
        playOnPart(numbered("dust", hits).c_str(), "work");
        playOnPart(numbered("dust", hits, true).c_str(), "work");
    }
    if (hits < SNOW_BOSS_HITS) {
        playOnPart("image", numbered("move", hits).c_str());
        if (getStageName() == "default_stage") {
            m_workElapsed = 1.0f;
        }
        return;
    }
    setStage(CString("boss_death"));
    finishStage(nullptr);
}

void CUniversalObjectNode::placeSnowball(int32_t index, float distance) {
    CBaseNode* ball = findPart("ball");
    if (ball == nullptr) {
        return;
    }
    const tov::core::CVector2d& from = kSnowballPath[index];
    const tov::core::CVector2d& to = kSnowballPath[index + 1];
    const float length = segmentLength(index);
    const float along = length > 0.0f ? distance / length : 0.0f;
    ball->setPosition(
        CVector3d(from.x + (to.x - from.x) * along, from.y + (to.y - from.y) * along, SNOWBALL_DEPTH));
}

void CUniversalObjectNode::snowballStart() {
    m_desc.scriptStep = 0;
    m_desc.scriptDistance = SNOWBALL_STEP;
    // The ball starts one unit along its path.
    placeSnowball(0, 1.0f);
    if (CUniversalObjectNode* stop = m_scene->getObjectByPlace(SNOWBALL_STOP_PLACE)) {
        stop->setStage(CString("default"));
        stop->finishStage(nullptr);
    }
}

void CUniversalObjectNode::snowballRoll() {
    const int32_t segment = m_desc.scriptStep;
    // Past the last point the ball has nowhere to roll until it starts again.
    if (segment < 0 || segment >= SNOWBALL_SEGMENTS) {
        return;
    }
    m_desc.scriptDistance += SNOWBALL_STEP;
    placeSnowball(segment, m_desc.scriptDistance);

    CUniversalObjectNode* stop = m_scene->getObjectByPlace(SNOWBALL_STOP_PLACE);
    if (segment == SNOWBALL_STOP_SEGMENT && stop != nullptr && stop->getStageName() == "ready" &&
        stop->hasAttachedWeather()) {
        m_scene->addInventoryObject(CString("snowball_success"), 1);
        setStage(CString("snowball_death"));
        startStage(nullptr);
    }

    if (tov::core::truncateToInt(m_desc.scriptDistance) < tov::core::truncateToInt(segmentLength(segment))) {
        return;
    }
    m_desc.scriptStep = segment + 1;
    m_desc.scriptDistance = 0.0f;
    if (m_desc.scriptStep < SNOWBALL_SEGMENTS) {
        return;
    }
    playOnPart("ball", "finish");
    finishStage(nullptr);
    if (stop != nullptr) {
        stop->setStage(CString("ready"));
        stop->finishStage(nullptr);
    }
    // The ball that got through undoes one of the factory's hits.
    const int32_t hits = m_desc.scriptCounter;
    if (hits == 1 || hits == 2) {
        playOnPart("image", numbered("move_back", hits).c_str());
        m_scene->removeInventoryObject(CString("factory_success"), 1);
        playOnPart(numbered("red", hits).c_str(), "finish");
        playOnPart(numbered("dust", hits).c_str(), "default");
        playOnPart(numbered("dust", hits, true).c_str(), "default");
        --m_desc.scriptCounter;
        if (CUniversalObjectNode* factory = m_scene->getObjectByPlace(FACTORY_PLACE)) {
            factory->takeScriptedHit(0);
        }
    }
}

void CUniversalObjectNode::fireballStart() {
    const int32_t lights = m_desc.scriptCounter;
    if (lights >= LIGHTS_OUT) {
        return;
    }
    if (lights == 0 || lights == LIGHTS_SECOND_OUT) {
        playOnPart("light1", "work");
    }
    if (lights == 0 || lights == LIGHTS_FIRST_OUT) {
        playOnPart("light2", "work");
    }
    playOnPart("boss", "magic");
}

void CUniversalObjectNode::gorgulDeath() {
    if (CUniversalObjectNode* santa = m_scene->getObjectByPlace(GORGUL_TARGET_PLACE)) {
        santa->takeScriptedHit(m_place);
    }
}

} // namespace game
