/*
 * Runs the loading screen as a list of weighted steps, played one at a time so the bar can move
 * between them. setLoadingMode says what to load, the arrival handler picks the matching step
 * table and sums its weights, and run then calls a step whenever the interval has passed. The last
 * step of each table opens the next scene. What a step loads is kept in one of three places: by
 * this scene until it is destroyed, by the game controller beyond that, or in the template
 * collection given to the main scene manager.
 */
#include "game/shell/IntroScene.h"

#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/core/Logger.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/Dictionary.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/io/XmlReader.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/AtlasTextureCollection.h"
#include "engine/video/Font.h"
#include "game/play/GamePlayScene.h"
#include "game/shell/GameController.h"
#include "game/shell/LogosConfig.h"
#include "game/shell/SceneParts.h"
#include "game/shell/SoundCueNames.h"

namespace game {

using namespace tov;

namespace {

// Milliseconds that must pass (strictly) between two steps.
constexpr uint32_t kStepInterval = 250;
// The bar moves at most this fraction of its width per run.
constexpr float kBarSteps = 15.0f;

// Shared by all intro scenes of the process. It turns false when the first main menu load picks
// its table, so sounds and fonts are not loaded again on later visits.
bool s_firstStart = true;

// Steps run in table order, and each weight is the step's share of the bar, here 60 in total. The
// step that opens the next scene comes last and weighs 0, so the bar's target is already full when
// it runs.
const LoadingStep kFirstStartSteps[] = {
    {&GIntroScene::loadSoundPack, 20.0f},     {&GIntroScene::loadFonts, 10.0f},
    {&GIntroScene::loadMainMenuAtlas, 10.0f}, {&GIntroScene::loadMenuTemplates, 20.0f},
    {&GIntroScene::openMainMenu, 0.0f},
};
const LoadingStep kMenuSteps[] = {
    {&GIntroScene::loadMainMenuAtlas, 20.0f},
    {&GIntroScene::loadMenuTemplates, 20.0f},
    {&GIntroScene::openMainMenu, 0.0f},
};
const LoadingStep kMapSteps[] = {
    {&GIntroScene::loadMainMenuAtlas, 20.0f},
    {&GIntroScene::loadMenuTemplates, 20.0f},
    {&GIntroScene::openMap, 0.0f},
};
// The idle first step keeps this table at three steps and a total of 40, like the menu and map
// tables, so the bar moves in the same way.
const LoadingStep kCartoonSteps[] = {
    {&GIntroScene::skipStep, 20.0f},
    {&GIntroScene::loadMenuTemplates, 20.0f},
    {&GIntroScene::openCartoon, 0.0f},
};
// The six shared atlases come before the templates, and the level scene opens last, once its
// template collection is set. The weights add up to 130.
const LoadingStep kLevelSteps[] = {
    {&GIntroScene::loadPeoplesAtlas, 20.0f},   {&GIntroScene::loadWarriorsAtlas, 20.0f},
    {&GIntroScene::loadBuildingsAtlas, 20.0f}, {&GIntroScene::loadInterfaceAtlas, 20.0f},
    {&GIntroScene::loadWeatherAtlas, 20.0f},   {&GIntroScene::loadAnimalsAtlas, 20.0f},
    {&GIntroScene::loadLevelTemplates, 10.0f}, {&GIntroScene::openLevel, 0.0f},
};

// N is deduced from the array, so the count always fits the table and a step can be added without
// changing a number elsewhere.
template <uint32_t N>
void takeTable(const LoadingStep (&table)[N], const LoadingStep*& steps, uint32_t& count) {
    steps = table;
    count = N;
}

// An enemy kind a level's "Enemy" elements may name, with what it loads.
struct SEnemyKind {
    // Compared exactly with the attribute values of the level's "Enemy" elements.
    const char* kind;
    const char16_t* atlasCollection;
    const char16_t* templateFile;
    // The node inside templateFile that becomes the template. It need not equal kind:
    // "stone_golem" uses the node "golem".
    const char* templateNode;
};

// A name missing from this table is passed over silently, so a new enemy needs a row here before
// its atlas and template get loaded.
const SEnemyKind kEnemyKinds[] = {
    {"stone_golem", u"atlasCollection/atlasCollectionEnemyStoneGolem.xml", u"levels/TemplateStoneGolem.tscn",
     "golem"},
    {"fire_golem", u"atlasCollection/atlasCollectionEnemyFireGolem.xml", u"levels/TemplateFireGolem.tscn",
     "golem_fire"},
    {"ogre", u"atlasCollection/atlasCollectionEnemyOgre.xml", u"levels/TemplateOgre.tscn", "ogre"},
    {"boss_warrior", u"atlasCollection/atlasCollectionEnemyBossWarrior.xml",
     u"levels/TemplateBossWarrior.tscn", "boss_warrior"},
    {"shaman", u"atlasCollection/atlasCollectionEnemyShaman.xml", u"levels/TemplateShaman.tscn", "shaman"},
    {"goblin", u"atlasCollection/atlasCollectionEnemyGoblin.xml", u"levels/TemplateGoblin.tscn", "goblin"},
    {"spirit", u"atlasCollection/atlasCollectionEnemySpirit.xml", u"levels/TemplateSpirit.tscn", "spirit"},
    {"snowman", u"atlasCollection/atlasCollectionEnemySnowman.xml", u"levels/TemplateSnowman.tscn",
     "snowman"},
    {"yetti", u"atlasCollection/atlasCollectionEnemyYetti.xml", u"levels/TemplateYetti.tscn", "yetti"},
    {"monkey", u"atlasCollection/atlasCollectionEnemyMonkey.xml", u"levels/TemplateMonkey.tscn", "monkey"},
};

// Node names looked up in kWarriorFile; they are added for every level, whatever its configuration
// says.
const char* const kWarriorTemplates[] = {"warrior",      "warrior_sun",       "warrior_rain",
                                         "warrior_wind", "warrior_lightning", "warrior_snow"};

const char16_t kLevelTemplates[] = u"levels/TemplateCollection.tscn";
const char16_t kWarriorFile[] = u"levels/TemplateWarrior.tscn";

void logError(const char* text, const core::CStringW& path) {
    core::getLogger()->log(core::CStringW(text) + path, core::LOG_ERROR);
}

// The level number of the controller's level index (index + 1).
int32_t getLevelNumber() {
    // Without a controller this is level 1.
    GGameController* controller = GGameController::getInstance();
    return (controller != nullptr ? controller->getLevelIndex() : 0) + 1;
}

// The controller's main manager, which is where the template collection is set. It is null without
// a controller, so callers test the result.
scene::CSceneManager* getMainSceneManager() {
    GGameController* controller = GGameController::getInstance();
    return controller != nullptr ? controller->getSceneManager() : nullptr;
}

} // namespace

TOV_GAME_CLASS_NAME(GIntroScene, u"GIntroScene")

GIntroScene::GIntroScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                         scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

// Each entry of the two lists holds one reference that ends here. The level atlases and the fonts
// are not among them: the controller keeps those, so they outlast this scene.
GIntroScene::~GIntroScene() {
    for (content::IContentObject* object : m_heldContent) {
        object->release();
    }
    for (content::IContentObject* object : m_heldParticles) {
        object->release();
    }
    m_enemyKinds.clear();
    core::getLogger()->log("intro destr", core::LOG_INFO);
}

bool GIntroScene::isFirstStart() {
    return s_firstStart;
}

void GIntroScene::setFirstStart(bool first) {
    s_firstStart = first;
}

// Has to be called before the scene is entered, because the navigation handlers read the mode to
// choose the look and the step table.
void GIntroScene::setLoadingMode(int32_t mode, const core::CString& target) {
    m_mode = mode;
    m_target = target;
}

// Sets up the look used for menus, with the logo and the first bar. The parts of the level look
// are hidden here, and showLevelLook turns them on when the mode asks for it.
void GIntroScene::onPostLoad() {
    GBaseScene::onPostLoad();
    scene::CBaseNode* panel = findPart(this, "Scene");
    if (panel == nullptr) {
        return;
    }
    setSpriteImage(findPartAs<scene::CSpriteNode>(panel, "Bg"), u"images/loading scene/Logo.jpg");
    showPart(panel, "ProgressBg1", false);
    showPart(panel, "podlojka", false);
    // updateProgressBar works through these two pointers, so whichever look is active decides
    // which bar moves.
    m_barFrame = findPart(panel, "ProgressEmpty");
    m_bar = findPart(panel, "Progress");
    showPart(panel, "Logo", true);
    showPart(panel, "ProgressBg", true);
    if (m_bar != nullptr) {
        m_bar->setVisible(true);
    }
    showPart(panel, "level", false);
    showPart(panel, "text", false);
}

void GIntroScene::showLevelLook() {
    scene::CBaseNode* panel = findPart(this, "Scene");
    const int32_t n = getLevelNumber();
    // A level without a background of its own keeps the image already set.
    if (const char16_t* background = getLevelBackground(n)) {
        setSpriteImage(findPartAs<scene::CSpriteNode>(panel, "Bg"), background);
    }
    if (panel == nullptr) {
        return;
    }
    // The first bar must be hidden while the fields still point at it; after they move to the
    // second pair below, it could no longer be reached through them. A repeated call hides and
    // shows the second bar and ends in the same state.
    if (m_bar != nullptr) {
        m_bar->setVisible(false);
    }
    if (m_barFrame != nullptr) {
        m_barFrame->setVisible(false);
    }
    showPart(panel, "ProgressBg", false);
    showPart(panel, "Logo", false);
    m_barFrame = findPart(panel, "ProgressEmpty1");
    m_bar = findPart(panel, "Progress1");
    showPart(panel, "ProgressBg1", true);
    if (m_bar != nullptr) {
        m_bar->setVisible(true);
    }
    const core::CStringW number(n);
    if (scene::CTextNode* level = findPartAs<scene::CTextNode>(panel, "level")) {
        level->setText(formatText("Level", number));
    }
    if (scene::CTextNode* text = findPartAs<scene::CTextNode>(panel, "text")) {
        // The dictionary key is built from the number: level 5 reads "Level5Text".
        text->setText(findDictionary()->getText(core::CString("Level") + core::CString(n) + "Text"));
    }
    showPart(panel, "podlojka", true);
    showPart(panel, "level", true);
    showPart(panel, "text", true);
}

bool GIntroScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    if (GBaseScene::OnEventSceneNotifyNavigatePreview(event)) {
        return true;
    }
    // The look changes at the preview, before the arrival, so the level's background is there
    // while the scene comes in.
    if (m_mode == LoadLevel) {
        showLevelLook();
    }
    if (event->getToScene() != this) {
        return false;
    }
    // Stops the music group first, then the groups 0 and 2.
    stopScreenSounds({1, 0, 2});
    return true;
}

bool GIntroScene::OnEventSceneNotifyNavigateFinish(CEventSceneNotifyNavigate* event) {
    if (GBaseScene::OnEventSceneNotifyNavigateFinish(event)) {
        return true;
    }
    if (event->getToScene() != this) {
        return false;
    }
    // The old collection is let go before the cache is trimmed, so content that only its templates
    // used can be dropped as well.
    if (scene::CSceneManager* manager = getMainSceneManager()) {
        manager->setTemplateCollection(nullptr);
    }
    trimContentCache();
    // The first step waits a full interval after the arrival, so the loading screen can be seen
    // before the work begins.
    m_stepTimer = 0;
    switch (m_mode) {
    case LoadMainMenu:
        if (s_firstStart) {
            // Cleared as the table is chosen, not when the steps are done.
            s_firstStart = false;
            takeTable(kFirstStartSteps, m_steps, m_stepCount);
        } else {
            takeTable(kMenuSteps, m_steps, m_stepCount);
        }
        break;
    case LoadMenu:
        takeTable(kMenuSteps, m_steps, m_stepCount);
        break;
    case LoadMap:
        takeTable(kMapSteps, m_steps, m_stepCount);
        break;
    case LoadCartoon:
        takeTable(kCartoonSteps, m_steps, m_stepCount);
        break;
    case LoadLevel:
        takeTable(kLevelSteps, m_steps, m_stepCount);
        break;
    // An unknown mode picks no table.
    default:
        break;
    }
    // The sum is what a full bar stands for: 60 at the first start, 40 for menu, map and cartoon,
    // 130 for a level.
    m_totalWeight = 0.0f;
    for (uint32_t i = 0; i < m_stepCount; ++i) {
        m_totalWeight += m_steps[i].weight;
    }
    return true;
}

bool GIntroScene::run(uint32_t elapsed) {
    GBaseScene::run(elapsed);
    m_stepTimer += elapsed;
    // With runs 16 ms apart, 15 of them give 240 and the 16th gives 256, which starts a step. The
    // rest over 250 is dropped, and even a very long run starts just one step, so the bar gets
    // redrawn between steps.
    if (m_stepTimer > kStepInterval) {
        m_stepTimer = 0;
        // Trims ahead of each step, and goes on doing so at every interval after the table has
        // ended.
        trimContentCache();
        if (m_stepIndex < m_stepCount) {
            const LoadingStep& step = m_steps[m_stepIndex];
            // Held across the step: a last step's navigation may let the manager drop the scene.
            addRef();
            (this->*step.step)();
            // The weight counts once the step has returned, so the bar does not run ahead of the
            // work. It counts for a failed load too: steps report no result, and loading goes on.
            m_targetProgress += step.weight;
            ++m_stepIndex;
            release();
        }
    }
    updateProgressBar();
    return true;
}

void GIntroScene::updateProgressBar() {
    // A total of 0 means no table was summed, and the return avoids dividing by it. Comparing
    // floats exactly works because the clamp below assigns the target itself.
    if (m_totalWeight == 0.0f || m_shownProgress == m_targetProgress) {
        return;
    }
    // Spreads a step's jump over several runs. In a level load each run adds 130 / 15 = 8.67, so a
    // step of 20 shows as 8.67, 17.33 and then 20, a ratio of 0.154.
    m_shownProgress += m_totalWeight / kBarSteps;
    if (m_shownProgress > m_targetProgress) {
        m_shownProgress = m_targetProgress;
    }
    const float ratio = m_shownProgress / m_totalWeight;
    if (m_barFrame != nullptr && m_bar != nullptr) {
        // The width is taken from the frame each time. Scaling the bar's own bounds would multiply
        // the ratios of earlier runs together.
        core::CVector3d bounds = m_barFrame->getBounds();
        bounds.x *= ratio;
        m_bar->setBounds(bounds);
        m_bar->callUpdateAbsoluteTransform();
    }
}

void GIntroScene::loadSoundPack() {
    audio::CSoundPack* pack = loadContent<audio::CSoundPack>(core::CStringW(u"sounds/SoundPack.xml"));
    if (pack == nullptr) {
        return;
    }
    if (audio::CSoundManager* sounds = findSoundManager()) {
        pack->registerCues(sounds);
    }
    // The pack is needed here just to register its cues, so the reference from loadContent ends at
    // once.
    pack->release();
}

void GIntroScene::loadFonts() {
    static const char16_t* const kFonts[] = {u"fonts/font_dark.tfnt", u"fonts/book_bold.tfnt",
                                             u"fonts/book_regular.tfnt", u"fonts/book_white.tfnt"};
    GGameController* controller = GGameController::getInstance();
    for (const char16_t* path : kFonts) {
        if (video::CFont* font = loadContent<video::CFont>(core::CStringW(path))) {
            // The controller takes a reference of its own and keeps it until it goes, so the local
            // one is released. As the fonts stay that long, only the first-start table has this
            // step.
            controller->retainFont(font);
            font->release();
        }
    }
}

void GIntroScene::loadMainMenuAtlas() {
    if (scene::CAtlasTextureCollection* atlas = loadContent<scene::CAtlasTextureCollection>(
            core::CStringW(u"atlasCollection/atlasCollectionMainMenu.xml"))) {
        // The reference from loadContent moves into the list and is not released here; the
        // destructor does that. The menu atlas thus lives at least as long as this loading scene.
        m_heldContent.push_back(atlas);
    }
}

void GIntroScene::skipStep() {}

// For atlases the level needs after this scene is gone: the controller holds its own reference
// until its releaseContent. A missing atlas is skipped without stopping the load.
void GIntroScene::retainAtlas(const char16_t* path) {
    if (scene::CAtlasTextureCollection* atlas =
            loadContent<scene::CAtlasTextureCollection>(core::CStringW(path))) {
        GGameController::getInstance()->retainContent(atlas);
        atlas->release();
    }
}

void GIntroScene::loadPeoplesAtlas() {
    retainAtlas(u"atlasCollection/atlasCollectionPeoples.xml");
}

void GIntroScene::loadWarriorsAtlas() {
    retainAtlas(u"atlasCollection/atlasCollectionPeoplesWarriors.xml");
}

void GIntroScene::loadBuildingsAtlas() {
    retainAtlas(u"atlasCollection/atlasCollectionBuildings.xml");
}

void GIntroScene::loadInterfaceAtlas() {
    retainAtlas(u"atlasCollection/atlasCollectionInterface.xml");
}

void GIntroScene::loadWeatherAtlas() {
    retainAtlas(u"atlasCollection/atlasCollectionWeather.xml");
}

void GIntroScene::loadAnimalsAtlas() {
    retainAtlas(u"atlasCollection/atlasCollectionAnimals.xml");
}

void GIntroScene::loadMenuTemplates() {
    scene::CBaseNode* root =
        loadContent<scene::CBaseNode>(core::CStringW(u"scenes/TemplateCollectionMenu.tscn"));
    if (root == nullptr) {
        return;
    }
    scene::CSceneManager* manager = getMainSceneManager();
    // A root of another type is not set, and the manager then stays without a collection, as the
    // arrival left it.
    if (scene::CTemplateCollectionNode* collection = castTo<scene::CTemplateCollectionNode>(root)) {
        if (manager != nullptr) {
            manager->setTemplateCollection(collection);
        }
    }
    // Gives back this function's reference in both cases; the manager keeps the collection it was
    // given.
    root->release();
}

void GIntroScene::loadLevelTemplates() {
    scene::CBaseNode* root = loadContent<scene::CBaseNode>(core::CStringW(kLevelTemplates));
    // The collection and root are the same object, so just root is released, once, on each path.
    scene::CTemplateCollectionNode* collection = castTo<scene::CTemplateCollectionNode>(root);
    if (collection == nullptr) {
        // Without the collection there is nowhere to add the level's templates.
        tov::releaseContent(root);
        logError("Could not load the level templates ", core::CStringW(kLevelTemplates));
        return;
    }
    scene::CBaseNode* warriorRoot = loadContent<scene::CBaseNode>(core::CStringW(kWarriorFile));
    if (GBaseScene* warriors = castTo<GBaseScene>(warriorRoot)) {
        // The warriors are picked out of their scene one by one and join the level's own
        // collection, so play finds all templates in one place. A missing warrior file is logged,
        // and the enemies are still loaded.
        for (const char* name : kWarriorTemplates) {
            collection->addTemplate(findPart(warriors, name));
        }
    } else {
        logError("Could not load the warrior templates ", core::CStringW(kWarriorFile));
    }
    loadEnemyTemplates(collection);
    // Set after the warriors and enemies have been added, so the manager gets the complete
    // collection, and before root is released below.
    if (scene::CSceneManager* manager = getMainSceneManager()) {
        manager->setTemplateCollection(collection);
    }
    tov::releaseContent(root);
    tov::releaseContent(warriorRoot);
    // Comes after the releases, so that what only the loaded files still used can leave the cache.
    trimContentCache();
}

void GIntroScene::readEnemyKinds() {
    io::IVirtualFileSystem* files = findFileSystem();
    core::CStringW path(u"levels/");
    path += core::CStringW(getLevelNumber());
    path += u"/config.xml";
    // The holder releases the reader on every way out. Without a file system, or a file for this
    // level, the list of kinds stays as it is and no enemy templates are loaded.
    core::CRefHolder<io::IXmlReader> reader(files != nullptr ? files->openXmlReader(path) : nullptr);
    if (!reader) {
        return;
    }
    static const core::CStringW kEnemy(u"Enemy");
    static const core::CStringW kLevelPaths(u"LevelPaths");
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        if (type == io::XML_NODE_ELEMENT && reader->getNodeName() == kEnemy) {
            // The first three attributes are not kinds; each one from index 3 on names a kind,
            // whatever the attribute is called. An element with five attributes adds the values at
            // 3 and 4. Attribute order in the file therefore matters, and repeated names are kept
            // here.
            for (int32_t i = 3; i < reader->getAttributeCount(); ++i) {
                m_enemyKinds.push_back(core::CString(reader->getAttributeValueAt(i)));
            }
        } else if (type == io::XML_NODE_ELEMENT_END && reader->getNodeName() == kLevelPaths) {
            // Reading ends at the closing "LevelPaths", so "Enemy" elements further down are not
            // seen.
            break;
        }
    }
}

void GIntroScene::loadEnemyTemplates(scene::CTemplateCollectionNode* collection) {
    readEnemyKinds();
    // One flag for each row of kEnemyKinds, so a kind named by several elements is loaded once.
    // With "ogre", "goblin", "ogre" the third name finds its row taken and matches no other.
    bool loaded[sizeof(kEnemyKinds) / sizeof(kEnemyKinds[0])] = {};
    for (const core::CString& name : m_enemyKinds) {
        for (uint32_t k = 0; k < sizeof(kEnemyKinds) / sizeof(kEnemyKinds[0]); ++k) {
            const SEnemyKind& kind = kEnemyKinds[k];
            if (loaded[k] || !(name == kind.kind)) {
                continue;
            }
            // Marked before loading, so a file that fails is not tried again for the next element
            // of the same kind.
            loaded[k] = true;
            retainAtlas(kind.atlasCollection);
            scene::CBaseNode* root = loadContent<scene::CBaseNode>(core::CStringW(kind.templateFile));
            if (GBaseScene* templates = castTo<GBaseScene>(root)) {
                collection->addTemplate(findPart(templates, kind.templateNode));
            }
            tov::releaseContent(root);
            // Kind names are unique in the table, so no later row can match.
            break;
        }
    }
}

void GIntroScene::openScene(const char16_t* path) {
    // A null result is logged and nothing more. run has moved past the last step by then, so the
    // opening is not tried again and the loading screen stays.
    if (navigateToFile(core::CStringW(path), false, scene::getNavFromName(), scene::getNavToName()) ==
        nullptr) {
        logError("Could not open the scene ", core::CStringW(path));
    }
}

void GIntroScene::openMainMenu() {
    openScene(u"scenes/MainMenuScene.tscn");
}

void GIntroScene::openMap() {
    openScene(u"scenes/MapScene.tscn");
}

void GIntroScene::openCartoon() {
    if (GGameController* controller = GGameController::getInstance()) {
        // The cartoon's slides are appended to this configuration, so those of an earlier cartoon
        // must go before the scene opens.
        controller->getCartoonConfig()->getSlides().clear();
    }
    openScene(u"scenes/CartoonScene.tscn");
}

void GIntroScene::openLevel() {
    GGameController* controller = GGameController::getInstance();
    if (controller != nullptr && controller->getOverlaySceneManager() != nullptr) {
        // Empties the overlay manager, so no scene from before stays current there when the level
        // starts.
        controller->getOverlaySceneManager()->switchToScene(nullptr, scene::getNavToName());
    }
    core::CStringW path(u"levels/");
    path += core::CStringW(getLevelNumber());
    path += u"/Scene.tscn";
    scene::CBaseNode* root = loadContent<scene::CBaseNode>(path);
    GGamePlayScene* play = castTo<GGamePlayScene>(root);
    scene::CSceneManager* manager = getSceneManager();
    // The file's root has to be a GGamePlayScene. Otherwise what was loaded is released, and the
    // return comes before the menu music stops or the scene changes.
    if (play == nullptr || manager == nullptr) {
        tov::releaseContent(root);
        logError("Could not open the level scene ", path);
        return;
    }
    trimContentCache();
    if (audio::CSoundManager* sounds = findSoundManager()) {
        // The menu music ends only once the level has loaded.
        sounds->stopCue(getSoundCueNames().Music_Menu, 0);
    }
    manager->switchToScene(play, scene::getNavToName());
    // play is the same object as root, so this gives back the one reference loadContent returned,
    // after the manager has taken the scene over.
    play->release();
}

} // namespace game
