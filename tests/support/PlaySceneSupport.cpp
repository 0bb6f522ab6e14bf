#include "tests/support/PlaySceneSupport.h"

#include "engine/audio/SoundPack.h"
#include "engine/core/Random.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/SoftwareImage.h"
#include "game/level/GraphMov.h"
#include "game/level/ObjectConfig.h"
#include "game/objects/WeatherTowerNode.h"
#include "game/shell/GameClass.h"
#include "game/shell/GameController.h"
#include "game/shell/SoundCueNames.h"
#include "game/units/WarriorNode.h"
#include "game/units/WorkerNode.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/SoundSupport.h"
#include "tests/support/XmlSupport.h"

#include <set>

namespace tov {
namespace test {

using content::CCreationParams;
using core::CName;
using core::CStringW;

SSeededRandom::SSeededRandom(uint32_t seed)
    : seed(seed), m_saved(new core::CRandom(*getEngineServices()->getRandom())) {
    core::CRandom* random = getEngineServices()->getRandom();
    random->seed(seed);
    oracle = core::CRefHolder<core::CRandom>(new core::CRandom(*random));
}

SSeededRandom::~SSeededRandom() {
    *getEngineServices()->getRandom() = *m_saved.get();
}

CRecordingCursorControl::CRecordingCursorControl() : os::CCursorControl(0) {}

void CRecordingCursorControl::setCursorImage(video::CSoftwareImage* image, int32_t hotX, int32_t hotY) {
    std::string name = "none";
    if (image != nullptr) {
        name = core::CString(image->getCreationParams().getName()).c_str();
        name = name.substr(name.find_last_of('/') + 1);
    }
    calls.push_back(name + " " + std::to_string(hotX) + " " + std::to_string(hotY));
}

std::vector<std::string> CRecordingCursorControl::take() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
}

CTestPlayScene::CTestPlayScene(scene::CSceneManager* sceneManager)
    : GGamePlayScene(CCreationParams(game::GGameController::getInstance() != nullptr
                                         ? game::GGameController::getInstance()->getContentManager()
                                         : nullptr,
                                     CStringW()),
                     nullptr, sceneManager) {}

void CTestPlayScene::bindLevel(game::GGraphMov* graph, game::CObjectConfig* config,
                               game::GBaseScene* interfaceNode) {
    const CProfile* player = getDevice()->getProfileManager()->getActiveProfile();
    m_customCursor = player == nullptr || !player->getBool("WindowsCursor");
    replaceReference(m_graph, IReferenceCounted::addRefIfNotNull(graph));
    replaceReference(m_objectConfig, IReferenceCounted::addRefIfNotNull(config));
    m_levelSceneNode = castTo<scene::CSceneNode>(findChildByName(CName("Scene"), 1));
    if (m_levelSceneNode == nullptr) {
        return;
    }
    replaceReference(m_interfaceNode, IReferenceCounted::addRefIfNotNull(interfaceNode));
    if (m_interfaceNode != nullptr) {
        m_interfaceNode->setParent(m_levelSceneNode);
    }
    for (uint32_t i = 0; i < m_levelSceneNode->getChildCount() && m_humanController == nullptr; ++i) {
        m_humanController = castTo<game::CHumanControllerNode>(m_levelSceneNode->getChild(i));
    }
    if (m_humanController != nullptr) {
        m_humanController->initLevel(this);
    }
    if (const scene::CBaseNode* objects = m_levelSceneNode->findChildByName(CName("level_objects"), 1)) {
        for (uint32_t i = 0; i < objects->getChildCount(); ++i) {
            if (game::CUniversalObjectNode* object =
                    castTo<game::CUniversalObjectNode>(objects->getChild(i))) {
                m_levelObjects.push_back(object);
                object->setUp(this);
            }
        }
    }
    m_enemyController =
        new game::CEnemyControllerNode(CCreationParams(), m_levelSceneNode, getSceneManager());
    m_enemyController->setName(CName("EnemyNode"));
    m_enemyController->setPosition(core::CVector3d(0, 0, 1));
    m_enemyController->initLevel(this);
    if (scene::CBaseNode* altars = m_levelSceneNode->findChildByName(CName("altars"), 1)) {
        while (altars->getChildCount() != 0) {
            scene::CBaseNode* node = altars->getChild(altars->getChildCount() - 1);
            game::GWeatherTowerNode* tower = castTo<game::GWeatherTowerNode>(node);
            if (tower != nullptr) {
                tower->attachToScene(this);
            }
            node->setParent(m_levelSceneNode);
            if (tower != nullptr) {
                m_weatherTowers.push_back(tower);
            }
        }
    }
    updateBlockedPoints();
}

void CTestPlayScene::loadCursorImages() {
    content::CContentManager* content = game::GGameController::getInstance()->getContentManager();
    const auto load = [content](const char16_t* path) {
        return content->createContent<video::CSoftwareImage>(CStringW(path), true);
    };
    replaceReference(m_cursorTake, load(u"levels/common/cursor_take.png"));
    replaceReference(m_cursorNormal, load(u"levels/common/cursor.png"));
    replaceReference(m_cursorHit, load(u"levels/common/cursor_hit.png"));
    replaceReference(m_cursorBuild, load(u"levels/common/cursor_build.png"));
    replaceReference(m_cursorAttack, load(u"levels/common/cursor_attack.png"));
    replaceReference(m_cursorHeal, load(u"levels/common/cursor_heal.png"));
}

namespace {

const char* const kBuildKinds[] = {"farm", "mill", "mine", "lumbercamp", "sun", "lightning", "wind"};

// States without animation: playing one makes it the node's current state at once.
std::vector<SSceneState> plainStates(const std::vector<std::string>& names) {
    std::vector<SSceneState> states;
    for (const std::string& name : names) {
        states.push_back({name, "", ""});
    }
    return states;
}

SSceneNodeDesc textDesc(const std::string& name, const std::string& text = std::string()) {
    return SSceneNodeDesc("TextNode", name, {{"stringw", "Text", text}});
}

SSceneNodeDesc hiddenProbe(const std::string& name) {
    return SSceneNodeDesc("StateProbe", name, {{"bool", "Visible", "false"}});
}

} // namespace

std::vector<SSceneNodeDesc> playInterfaceNodes() {
    std::vector<SSceneNodeDesc> nodes;
    for (const char* stock : {"food_text", "wood_text", "gold_text"}) {
        SSceneNodeDesc text = textDesc(stock, "0");
        text.children.push_back(SSceneNodeDesc("StateProbe", "star", {}, {}, plainStates({"work"})));
        nodes.push_back(text);
    }
    for (const char* bubble : {"bubble", "simple_bubble", "focus_bubble"}) {
        nodes.push_back(hiddenProbe(bubble));
    }
    SSceneNodeDesc panel("StateProbe", "active_panel", {}, {}, plainStates({"open", "close"}));
    for (const std::string kind : kBuildKinds) {
        panel.children.push_back(SSceneNodeDesc("ButtonNode", kind + "_build"));
        panel.children.push_back(SSceneNodeDesc("StateProbe", kind + "_bubble", {},
                                                {textDesc("gold"), textDesc("wood"), textDesc("food")}));
        panel.children.push_back(hiddenProbe("close_" + kind));
    }
    nodes.push_back(panel);
    SSceneNodeDesc objects("BaseNode", "objects");
    for (int place = 1; place <= 6; ++place) {
        const std::string x = std::to_string(100 * place);
        objects.children.push_back(SSceneNodeDesc(
            "StateProbe", std::to_string(place),
            {{"bool", "Visible", "false"}, {"vector3d", "Position", x + ";20;0"}},
            {SSceneNodeDesc("SpriteNode", "hg"),
             SSceneNodeDesc("TextNode", "count", {{"stringw", "Text", "1"}, {"bool", "Visible", "false"}}),
             hiddenProbe("count_text")},
            plainStates({"open", "-"})));
    }
    objects.children.push_back(
        SSceneNodeDesc("BaseNode", "tmp", {}, {}, plainStates({"1", "2", "3", "4", "5", "6", "open"})));
    nodes.push_back(objects);
    for (const char* freeze : {"timing_freeze", "clock_freeze"}) {
        nodes.push_back(SSceneNodeDesc("StateProbe", freeze, {}, {}, plainStates({"open", "close"})));
    }
    return nodes;
}

SSceneNodeDesc playLevelScene(const std::vector<SSceneNodeDesc>& levelObjects,
                              const std::vector<SSceneNodeDesc>& towers) {
    SSceneNodeDesc field("SceneNode", "Scene");
    field.children.push_back(SSceneNodeDesc("SpriteNode", "bg"));
    field.children.push_back(SSceneNodeDesc("BaseNode", "level_objects", {}, levelObjects));
    field.children.push_back(SSceneNodeDesc("CHumanControllerNode", "0"));
    field.children.push_back(SSceneNodeDesc("BaseNode", "altars", {}, towers));
    return SSceneNodeDesc("GGamePlayScene", "", {}, {field});
}

SSceneNodeDesc levelObjectDesc(const std::string& name, float x, float y) {
    return SSceneNodeDesc("CUniversalObjectNode", name,
                          {{"vector3d", "Position", std::to_string(x) + ";" + std::to_string(y) + ";0"}});
}

std::string objectConfigEntry(const std::string& name, const std::vector<std::string>& stages, int32_t start,
                              bool danger) {
    std::string stageText;
    for (const std::string& stage : stages) {
        stageText += stageXml(stage);
    }
    return objectXml(name, stageText,
                     keyXml("start_stage", std::to_string(start)) +
                         keyXml("danger", danger ? "true" : "false"));
}

SPlaySceneWorld::SPlaySceneWorld() {
    {
        CLogCapture quiet;
        device = files.makeDevice();
        controller.set(new game::GGameController());
        controller->init();
    }
    cursor = new CRecordingCursorControl();
    device->replaceCursor(cursor);
    CProfileManager* profiles = device->getProfileManager();
    profiles->addProfile(CStringW(u"Ann"));
    profiles->setActiveProfileByName(CStringW(u"Ann"));

    writeGameConfiguration("");
    factory.set(new scene::CNodeFactory());
    factory->registerClass(CStringW(u"StateProbe"), [](const CCreationParams& params) -> scene::CBaseNode* {
        return new CStateProbe(params, nullptr, nullptr);
    });
    game::registerGameClass<game::GGamePlayScene>(factory.get());
    game::registerGameClass<game::CUniversalObjectNode>(factory.get());
    game::registerGameClass<game::CHumanControllerNode>(factory.get());
    game::registerGameClass<game::GWeatherTowerNode>(factory.get());
    game::registerGameClass<game::GPeopleNode>(factory.get());
    game::registerGameClass<game::CWorkerNode>(factory.get());
    game::registerGameClass<game::CWarriorNode>(factory.get());

    // One fake sound per cue, named after it, all in group 2.
    std::set<std::string> cues = {"Add_invent"};
    for (uint32_t i = 0; i < game::SoundCueNames::COUNT; ++i) {
        cues.insert(game::SoundCueNames::getText(i));
    }
    std::string pack = "<SoundPack>";
    for (const std::string& cue : cues) {
        files.writeFile("assets/sounds/" + cue + ".wav", "sound");
        pack +=
            "<SoundCue Name=\"" + cue + "\" GroupID=\"2\"><Sound Filename=\"" + cue + ".wav\"/></SoundCue>";
    }
    files.writeFile("assets/sounds/SoundPack.xml", pack + "</SoundPack>");
    audio::CSoundPack* loaded = controller->getContentManager()->createContent<audio::CSoundPack>(
        CStringW(u"sounds/SoundPack.xml"), true);
    if (loaded != nullptr) {
        loaded->registerCues(device->getSoundManager());
        m_sounds.set(loaded);
    }
}

SPlaySceneWorld::~SPlaySceneWorld() {
    // The destruction lines are one test's subject only.
    CLogCapture quiet;
    scene.set(nullptr);
    m_interface.set(nullptr);
    m_sounds.set(nullptr);
    controller.set(nullptr);
}

void SPlaySceneWorld::writeGameConfiguration(const std::string& properties) {
    files.writeFile("assets/scenes/GameConfiguration.xml",
                    "<Level><Properties>" + properties + "</Properties></Level>");
}

void SPlaySceneWorld::writeImage(const std::string& path) {
    const Bytes png = writePng(samplePngRecipe(PNG_FIXTURE_RGBA, 8, 4, 4, false, false, 3));
    files.writeFile("assets/" + path, std::string(png.begin(), png.end()));
}

CTestPlayScene* SPlaySceneWorld::load(const SPlayLevel& level) {
    scene.set(new CTestPlayScene(controller->getSceneManager()));
    if (!loadSceneText(scene.get(), writeSceneFile(playLevelScene(level.levelObjects, level.towers)),
                       factory.get())) {
        scene.set(nullptr);
        return nullptr;
    }
    m_graph = loadedFromXml(writeRoads(level.points, level.edges), &game::GGraphMov::loadRoads);
    const std::string config = "<LevelPaths><Properties>" + level.properties + "</Properties></LevelPaths>";
    core::CRefHolder<io::CXmlReader> reader(readerOf(config));
    m_graph->loadConfig(reader.get());
    m_config = loadedFromXml(level.objects, &game::CObjectConfig::load);
    m_interface.set(new game::GBaseScene(CCreationParams(), nullptr, controller->getSceneManager()));
    const std::vector<SSceneNodeDesc> nodes =
        level.interface.empty() ? playInterfaceNodes() : level.interface;
    loadSceneText(m_interface.get(), writeSceneFile(SSceneNodeDesc("SceneNode", "interface", {}, nodes)),
                  factory.get());
    scene->bindLevel(m_graph.get(), m_config.get(), m_interface.get());
    return scene.get();
}

scene::CBaseNode* SPlaySceneWorld::interfacePart(const char* name) const {
    return m_interface ? m_interface->findChildByName(CName(name), 1) : nullptr;
}

std::vector<std::string> SPlaySceneWorld::takeCues() {
    std::vector<std::string> cues;
    if (files.audio != nullptr) {
        for (const std::string& played : *files.audio->played) {
            // "sounds/<cue>.wav" names its cue.
            const size_t start = played.find_last_of('/') + 1;
            cues.push_back(played.substr(start, played.rfind('.') - start));
        }
        files.audio->played->clear();
    }
    return cues;
}

CProfile* SPlaySceneWorld::player() const {
    return device->getProfileManager()->getActiveProfile();
}

} // namespace test
} // namespace tov
