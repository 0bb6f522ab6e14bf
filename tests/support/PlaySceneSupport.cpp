/*
 * Sets up a running game in which tests play levels they describe as data. The constructor of
 * SPlaySceneWorld starts the controller, swaps in a recording cursor, adds a player and registers
 * node classes, templates and fake sounds. After that, load() writes a level's files, clears the
 * content cache, fills a new scene from text and sends it the arrival event, while make() stops
 * before that event. Cursor notes and played sounds gather in lists that the take functions empty,
 * so each reading covers what happened since the one before. The description functions only build
 * data, which a test may change before handing it to make() or load().
 */
#include "tests/support/PlaySceneSupport.h"

#include "engine/audio/SoundPack.h"
#include "engine/core/Random.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/SoftwareImage.h"
#include "game/level/GraphMov.h"
#include "game/level/ObjectConfig.h"
#include "game/objects/WeatherTowerNode.h"
#include "game/shell/GameClass.h"
#include "game/shell/GameController.h"
#include "game/shell/SoundCueNames.h"
#include "game/story/DialogScene.h"
#include "game/story/LevelResultsScene.h"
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
    // m_saved was copied in the initializer list, before this seeding, and the oracle is copied
    // after it. In another order the saved state would be the seeded one, or the oracle would draw
    // other numbers than the engine. Drawing from the oracle leaves the engine's generator where
    // it is.
    random->seed(seed);
    oracle = core::CRefHolder<core::CRandom>(new core::CRandom(*random));
}

// The saved state is assigned into the engine's own generator object, so pointers to that object
// stay valid. Nested objects of this type unwind correctly because the inner one ends first.
SSeededRandom::~SSeededRandom() {
    *getEngineServices()->getRandom() = *m_saved.get();
}

CRecordingCursorControl::CRecordingCursorControl() : os::CCursorControl(0) {}

void CRecordingCursorControl::setCursorImage(video::CSoftwareImage* image, int32_t hotX, int32_t hotY) {
    std::string name = "none";
    if (image != nullptr) {
        // The narrowed string is a temporary that lives until the end of this statement, long
        // enough for name to copy its characters.
        name = core::CString(image->getCreationParams().getName()).c_str();
        // For "gui/hand.png" the last slash is at index 3, which leaves "hand.png". Without a
        // slash find_last_of returns npos, npos + 1 wraps to 0 and the whole name is kept.
        name = name.substr(name.find_last_of('/') + 1);
    }
    calls.push_back(name + " " + std::to_string(hotX) + " " + std::to_string(hotY));
}

std::vector<std::string> CRecordingCursorControl::take() {
    std::vector<std::string> taken;
    // The swap hands the notes over and leaves calls empty in one step.
    taken.swap(calls);
    return taken;
}

// The scene can be made without a game controller; its creation parameters then carry a null
// content manager.
CTestPlayScene::CTestPlayScene(scene::CSceneManager* sceneManager)
    : GGamePlayScene(CCreationParams(game::GGameController::getInstance() != nullptr
                                         ? game::GGameController::getInstance()->getContentManager()
                                         : nullptr,
                                     CStringW()),
                     nullptr, sceneManager) {}

// The event's first argument is the scene being left and its second the scene being entered, so an
// arrival passes this scene second and a departure passes it first. The handler is called
// directly, without a navigation by the scene manager. The answer is stored before the event is
// released.
bool CTestPlayScene::preview(bool arrival) {
    CEventSceneNotifyNavigatePreview* event = arrival
                                                  ? new CEventSceneNotifyNavigatePreview(nullptr, this, true)
                                                  : new CEventSceneNotifyNavigatePreview(this, nullptr, true);
    const bool consumed = handleEvent(event);
    event->release();
    return consumed;
}

void CTestPlayScene::replaceEnemyController(game::CEnemyControllerNode* controller) {
    // The new reference is added while the argument is evaluated, before the old one is dropped,
    // so passing the controller already in place does not destroy it. A null controller leaves the
    // scene without one.
    replaceReference(m_enemyController, IReferenceCounted::addRefIfNotNull(controller));
}

void CTestPlayScene::updateObjectives() {
    if (trace != nullptr) {
        // In this and the next two overrides the note is made before the base call, so a step that
        // runs inside another appears after it in the trace.
        trace->push_back("objectives");
    }
    GGamePlayScene::updateObjectives();
}

void CTestPlayScene::updateVictory(uint32_t elapsed) {
    if (trace != nullptr) {
        trace->push_back("victory " + std::to_string(elapsed));
    }
    GGamePlayScene::updateVictory(elapsed);
}

void CTestPlayScene::celebrateFinish() {
    if (trace != nullptr) {
        trace->push_back("celebrate");
    }
    GGamePlayScene::celebrateFinish();
}

namespace {

// The order counts: it fixes the order of the panel's children, and interactionInterfaceNodes
// spaces the buttons by it, from farm at x = 100 to wind at x = 400.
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
    // Each literal is turned into a std::string, which lets + join the suffixes below; two
    // character pointers could not be added.
    for (const std::string kind : kBuildKinds) {
        panel.children.push_back(SSceneNodeDesc("ButtonNode", kind + "_build"));
        panel.children.push_back(SSceneNodeDesc("StateProbe", kind + "_bubble", {},
                                                {textDesc("gold"), textDesc("wood"), textDesc("food")}));
        panel.children.push_back(hiddenProbe("close_" + kind));
    }
    // This copies the panel, so every child must have been added before it.
    nodes.push_back(panel);
    SSceneNodeDesc objects("BaseNode", "objects");
    // Slots are named from 1, and the name also sets the place: slot 3 stands at "300;20;0".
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
    nodes.push_back(textDesc("level_text"));
    nodes.push_back(
        SSceneNodeDesc("StateProbe", "start_panel", {{"bool", "Visible", "false"}},
                       {SSceneNodeDesc("SpriteNode", "bg"), textDesc("level"), textDesc("text")}));
    for (const char* bar : {"timing_gold", "timing_silver", "timing_bronze"}) {
        nodes.push_back(SSceneNodeDesc("SpriteNode", bar, {{"vector3d", "Bounds", "281;15;0"}}));
    }
    const char* const markers[][2] = {{"timing_m1", "500;40;0"}, {"timing_m2", "500;100;0"}};
    for (const auto& marker : markers) {
        // Two keys that the clock fills in.
        const std::string slide =
            R"(<Animator Type="KeyFrame"><Properties><vector3d Name="Position" Value="0;0;0"/>)"
            R"(</Properties><KeyFrame t="0" Value0="0;0;0"/><KeyFrame t="100" Value0="0;0;0"/>)"
            R"(</Animator>)";
        // Here the state's third field holds animator XML that drives the marker's own Position,
        // which begins at marker[1].
        nodes.push_back(SSceneNodeDesc("StateProbe", marker[0], {{"vector3d", "Position", marker[1]}}, {},
                                       {{"work", "", slide}}));
    }
    SSceneNodeDesc clock("StateProbe", "clock", {}, {}, plainStates({"work"}));
    for (const char* mark : {"gold", "p_gold", "silver", "p_silver", "bronze", "p_bronze"}) {
        // The search finds "gold" inside "p_gold" as well, so both gold marks start shown and the
        // other four hidden.
        const bool gold = std::string(mark).find("gold") != std::string::npos;
        clock.children.push_back(
            SSceneNodeDesc("StateProbe", mark, {{"bool", "Visible", gold ? "true" : "false"}}));
    }
    clock.children.push_back(SSceneNodeDesc("StateProbe", "arrow_minute"));
    clock.children.push_back(SSceneNodeDesc("StateProbe", "arrow_hour"));
    nodes.push_back(clock);
    return nodes;
}

std::vector<SSceneNodeDesc> levelEndInterfaceNodes(const std::vector<int>& rows) {
    std::vector<SSceneNodeDesc> nodes;
    // The row number serves as name, height and visibility: 3 gives "task3" at "0;3;0", shown, and
    // 4 gives "task4" at "0;4;0", hidden. The nodes follow the order of rows, which need not be
    // sorted.
    for (const int k : rows) {
        nodes.push_back(SSceneNodeDesc("TextNode", "task" + std::to_string(k),
                                       {{"vector3d", "Position", "0;" + std::to_string(k) + ";0"},
                                        {"bool", "Visible", k <= 3 ? "true" : "false"}},
                                       {hiddenProbe("m")}, plainStates({"2-1", "3-2", "1-3"})));
    }
    for (const char* effect : {"salut", "lightning"}) {
        // The first letter tells the two effects apart: "salut" starts hidden and "lightning"
        // shown.
        SSceneNodeDesc holder("StateProbe", effect,
                              {{"bool", "Visible", effect[0] == 's' ? "false" : "true"}});
        for (int i = 0; i < 4; ++i) {
            holder.children.push_back(
                SSceneNodeDesc("StateProbe", std::to_string(i), {}, {}, plainStates({"work"})));
        }
        nodes.push_back(holder);
    }
    return nodes;
}

std::string textOf(scene::CBaseNode* node) {
    const scene::CTextNode* text = castTo<scene::CTextNode>(node);
    // Both branches are character pointers, and the returned std::string copies the text before
    // the temporary CString is destroyed.
    return text != nullptr ? core::CString(text->getText()).c_str() : "no text";
}

SSceneNodeDesc playLevelScene(const std::vector<SSceneNodeDesc>& levelObjects,
                              const std::vector<SSceneNodeDesc>& towers) {
    // The fields not set here keep their defaults, so this overload includes the human controller
    // and "level_objects".
    SPlayLevel level;
    level.levelObjects = levelObjects;
    level.towers = towers;
    return playLevelScene(level);
}

SSceneNodeDesc playLevelScene(const SPlayLevel& level) {
    SSceneNodeDesc field("SceneNode", "Scene");
    field.children.push_back(SSceneNodeDesc("SpriteNode", "bg"));
    if (level.levelObjectsNode) {
        field.children.push_back(SSceneNodeDesc("BaseNode", "level_objects", {}, level.levelObjects));
    }
    if (!level.humanController.empty()) {
        field.children.push_back(SSceneNodeDesc(level.humanController, "0"));
    }
    // "altars" is written even when there are no towers, unlike "level_objects", which a level can
    // leave out altogether.
    field.children.push_back(SSceneNodeDesc("BaseNode", "altars", {}, level.towers));
    return SSceneNodeDesc("GGamePlayScene", "", {}, {field});
}

SSceneNodeDesc levelObjectDesc(const std::string& name, float x, float y) {
    // std::to_string writes six decimals, so x = 10.5 becomes "10.500000" in the scene file.
    return SSceneNodeDesc("CUniversalObjectNode", name,
                          {{"vector3d", "Position", std::to_string(x) + ";" + std::to_string(y) + ";0"}});
}

// The stages are written in the given order, and start counts from 1 in that order: with the
// stages "a" and "b", a start of 2 means "b". The danger key is written in both cases, as "true"
// or "false".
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
        // The capture ends with this block, so it takes in the log lines of starting the game and
        // leaves later ones to the test.
        CLogCapture quiet;
        device = files.makeDevice();
        controller.set(new game::GGameController());
        controller->init();
    }
    // cursor is a plain pointer to an object the device holds, so it is usable only as long as the
    // controller keeps the device.
    cursor = new CRecordingCursorControl();
    device->replaceCursor(cursor);
    CProfileManager* profiles = device->getProfileManager();
    profiles->addProfile(CStringW(u"Ann"));
    profiles->setActiveProfileByName(CStringW(u"Ann"));

    writeGameConfiguration("");
    factory.set(new scene::CNodeFactory());
    // The level's scene through the world's factory, the interface and the templates through the
    // engine's, as the content manager loads them.
    for (scene::CNodeFactory* classes : {factory.get(), getEngineServices()->getNodeFactory()}) {
        classes->registerClass(CStringW(u"StateProbe"),
                               [](const CCreationParams& params) -> scene::CBaseNode* {
                                   return new CStateProbe(params, nullptr, nullptr);
                               });
        game::registerGameClass<game::GGamePlayScene>(classes);
        game::registerGameClass<game::GBaseScene>(classes);
        game::registerGameClass<game::GDialogScene>(classes);
        game::registerGameClass<game::GLevelResultsScene>(classes);
        game::registerGameClass<game::CUniversalObjectNode>(classes);
        game::registerGameClass<game::CHumanControllerNode>(classes);
        game::registerGameClass<game::GWeatherTowerNode>(classes);
        game::registerGameClass<game::GPeopleNode>(classes);
        game::registerGameClass<game::CWorkerNode>(classes);
        game::registerGameClass<game::CWarriorNode>(classes);
    }
    m_templates.set(new scene::CTemplateCollectionNode(CCreationParams(), nullptr, nullptr));
    for (const char* bird : {"bird1", "bird2", "bird3"}) {
        // Each template starts as an empty node that the scene text fills in. The holder drops its
        // reference at the end of the pass, so only a root that was added to the collection lives
        // on.
        core::CRefHolder<scene::CBaseNode> root(new scene::CBaseNode(CCreationParams(), nullptr, nullptr));
        const SSceneNodeDesc desc(
            "BaseNode", bird, {},
            {SSceneNodeDesc("StateProbe", "image", {}, {},
                            plainStates({"right_top", "right_bottom", "left_top", "left_bottom"}))});
        // A template whose text does not load is left out and the constructor carries on.
        if (loadSceneText(root.get(), writeSceneFile(desc), factory.get())) {
            m_templates->addTemplate(root.get());
        }
    }
    for (const char* altar : {"altar_sun", "altar_rain"}) {
        core::CRefHolder<scene::CBaseNode> root(new scene::CBaseNode(CCreationParams(), nullptr, nullptr));
        if (loadSceneText(
                root.get(),
                writeSceneFile(SSceneNodeDesc("BaseNode", altar, {}, {SSceneNodeDesc("StateProbe", "dust")})),
                factory.get())) {
            m_templates->addTemplate(root.get());
        }
    }
    controller->getSceneManager()->setTemplateCollection(m_templates.get());

    // One fake sound per cue, named after it, all in group 2.
    std::set<std::string> cues = {"Add_invent"};
    for (uint32_t i = 0; i < game::SoundCueNames::COUNT; ++i) {
        // The set removes repeated names, so each cue is declared once and has one sound file.
        cues.insert(game::SoundCueNames::getText(i));
    }
    std::string pack = "<SoundPack>";
    for (const std::string& cue : cues) {
        // Naming the file after the cue is what lets takeCues turn a played file back into its
        // cue. The names go into the XML below unescaped, so they must not contain markup
        // characters or a slash.
        files.writeFile("assets/sounds/" + cue + ".wav", "sound");
        pack +=
            "<SoundCue Name=\"" + cue + "\" GroupID=\"2\"><Sound Filename=\"" + cue + ".wav\"/></SoundCue>";
    }
    // The pack has to be on disk before createContent reads it in the next statement.
    files.writeFile("assets/sounds/SoundPack.xml", pack + "</SoundPack>");
    audio::CSoundPack* loaded = controller->getContentManager()->createContent<audio::CSoundPack>(
        CStringW(u"sounds/SoundPack.xml"), true);
    // If the pack does not load, no cue is registered and m_sounds stays empty. Otherwise the
    // world keeps the pack until its destructor lets go of it, ahead of the controller.
    if (loaded != nullptr) {
        loaded->registerCues(device->getSoundManager());
        m_sounds.set(loaded);
    }
}

SPlaySceneWorld::~SPlaySceneWorld() {
    // The destruction lines are one test's subject only.
    CLogCapture quiet;
    // The scene, sounds and templates go before the controller whose managers they were made with.
    // Dropping them here rather than leaving it to the members' own destruction, which runs after
    // this body, keeps their log lines inside the capture. Once the controller is gone, device and
    // cursor must not be used.
    scene.set(nullptr);
    m_sounds.set(nullptr);
    m_templates.set(nullptr);
    controller.set(nullptr);
}

void SPlaySceneWorld::writeGameConfiguration(const std::string& properties) {
    // The properties are inserted as they are, so they have to be well-formed XML elements.
    files.writeFile("assets/scenes/GameConfiguration.xml",
                    "<Level><Properties>" + properties + "</Properties></Level>");
}

void SPlaySceneWorld::writeImage(const std::string& path) {
    const Bytes png = writePng(samplePngRecipe(PNG_FIXTURE_RGBA, 8, 4, 4, false, false, 3));
    // Building the string from iterators keeps zero bytes in the image data, where a C string
    // would end at the first one.
    files.writeFile("assets/" + path, std::string(png.begin(), png.end()));
}

void SPlaySceneWorld::writeLevel(const SPlayLevel& level) {
    // Level indexes count from 0 and folders from 1, so index 0 writes to "assets/levels/1/". A
    // test that wants another level has to set it on the controller first.
    const std::string folder = "assets/levels/" + std::to_string(controller->getLevelIndex() + 1) + "/";
    files.writeFile(folder + "roads.xml", writeRoads(level.points, level.edges));
    files.writeFile(folder + "config.xml", "<LevelPaths><Properties>" + level.properties + "</Properties>" +
                                               level.config + "</LevelPaths>");
    if (level.tutorial.empty()) {
        // One world can write several levels in turn. Removing the file keeps the tutorial of an
        // earlier level from being read for this one; the interface and worker template below are
        // removed for the same reason.
        files.removeFile(folder + "tutorial.xml");
    } else {
        files.writeFile(folder + "tutorial.xml", level.tutorial);
    }
    files.writeFile("assets/scenes/ObjectsConfig.xml", level.objects);
    // An empty list stands for the default interface, so a level cannot ask for an interface
    // without children this way. To have no interface at all, it clears interfaceFile.
    const std::vector<SSceneNodeDesc> nodes =
        level.interface.empty() ? playInterfaceNodes() : level.interface;
    if (level.interfaceFile) {
        files.writeFile("assets/levels/Interface.tscn",
                        writeSceneFile(SSceneNodeDesc("GBaseSceneNode", "interface", {}, nodes)));
    } else {
        files.removeFile("assets/levels/Interface.tscn");
    }
    if (level.workerTemplateFile) {
        const SSceneNodeDesc worker(
            "BaseNode", "worker_new", {},
            {SSceneNodeDesc("StateProbe", "body"), SSceneNodeDesc("StateProbe", "shadow")},
            plainStates({"fast_static"}));
        files.writeFile("assets/levels/TemplateWorker.tscn",
                        writeSceneFile(SSceneNodeDesc("SceneNode", "template", {}, {worker})));
    } else {
        files.removeFile("assets/levels/TemplateWorker.tscn");
    }
}

CTestPlayScene* SPlaySceneWorld::make(const SPlayLevel& level) {
    writeLevel(level);
    // The files may have changed since a scene before read them.
    controller->getContentManager()->clearCache();
    // This drops the scene held before, so pointers from an earlier make() or load() must not be
    // used afterwards. The object is created here and the text is loaded into it, which makes it a
    // CTestPlayScene although the description names the class GGamePlayScene.
    scene.set(new CTestPlayScene(controller->getSceneManager()));
    if (!loadSceneText(scene.get(), writeSceneFile(playLevelScene(level)), factory.get())) {
        // A scene that loaded only in part is not kept; interfaceNode() then returns null as well.
        scene.set(nullptr);
    }
    return scene.get();
}

CTestPlayScene* SPlaySceneWorld::load(const SPlayLevel& level) {
    if (make(level) == nullptr) {
        return nullptr;
    }
    // The arrival makes the scene read the files written by make(), so changes to a level have to
    // be written before this point.
    scene->preview(true);
    // Called for their emptying effect, these two have to follow the arrival, or its cues and
    // cursors would turn up in the test's first reading.
    takeCues();
    takeCursors();
    return scene.get();
}

scene::CBaseNode* SPlaySceneWorld::interfacePart(const char* name) const {
    const game::GBaseScene* node = interfaceNode();
    // A depth of 1 limits the search to direct children. That matters for "bubble", a name that
    // interactionInterfaceNodes also uses for a node inside "active_panel".
    return node != nullptr ? node->findChildByName(CName(name), 1) : nullptr;
}

std::vector<std::string> SPlaySceneWorld::takeCues() {
    std::vector<std::string> cues;
    if (files.audio != nullptr) {
        for (const std::string& played : *files.audio->played) {
            // "sounds/<cue>.wav" names its cue.
            const size_t start = played.find_last_of('/') + 1;
            // In "sounds/Add_invent.wav" the name starts at index 7 and the dot is at 17, so 10
            // characters are taken: "Add_invent". Searching for the last dot allows dots within a
            // cue's name.
            cues.push_back(played.substr(start, played.rfind('.') - start));
        }
        // The list is cleared in place because the audio object goes on using the same one.
        files.audio->played->clear();
    }
    return cues;
}

CProfile* SPlaySceneWorld::player() const {
    // The profile manager is asked on each call, so the result follows a change of the active
    // profile.
    return device->getProfileManager()->getActiveProfile();
}

} // namespace test
} // namespace tov
