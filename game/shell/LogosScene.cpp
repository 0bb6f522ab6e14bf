/*
 * Shows the start-up slides one after another, then moves on to the intro scene. When navigation
 * to this scene is announced, the node classes are registered and the strings loaded; on arrival
 * the first slide is taken, and from then on run counts its time down and asks for the next.
 * Slides are removed from the front of the controller's list as they are shown, so the list itself
 * records the progress. Escape or a left click does not change the slide directly: it zeroes
 * m_timeLeft and a later run acts on that. An empty list starts one last wait before the scene
 * navigates away.
 */
#include "game/shell/LogosScene.h"

#include "engine/core/Logger.h"
#include "engine/core/Properties.h"
#include "engine/gui/SpriteNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/Dictionary.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/io/XmlReader.h"
#include "engine/platform/Device.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/SceneEvents.h"
#include "engine/video/AtlasTexture.h"
#include "game/objects/UniversalObjectNode.h"
#include "game/objects/WeatherTowerNode.h"
#include "game/play/GamePlayScene.h"
#include "game/shell/AuthorsScene.h"
#include "game/shell/ChoiceLevelScene.h"
#include "game/shell/DeletePlayerScene.h"
#include "game/shell/GameController.h"
#include "game/shell/GameMenuScene.h"
#include "game/shell/IntroScene.h"
#include "game/shell/LoadingLevelScene.h"
#include "game/shell/LogosConfig.h"
#include "game/shell/MapScene.h"
#include "game/shell/OptionsScene.h"
#include "game/shell/QuitScene.h"
#include "game/shell/SelectPlayerInputNameScene.h"
#include "game/shell/SelectPlayerScene.h"
#include "game/shell/StartLevelScene.h"
#include "game/story/AchivmentsScene.h"
#include "game/story/CartoonScene.h"
#include "game/story/DialogScene.h"
#include "game/story/LevelResultsScene.h"
#include "game/units/HumanControllerNode.h"
#include "game/units/PeopleNode.h"
#include "game/units/WarriorNode.h"
#include "game/units/WorkerNode.h"

namespace game {

using namespace tov;

namespace {

constexpr uint32_t kKeyEscape = 27;
// How long the last image stays after the slides ran out, in ms.
constexpr int32_t kFinishTime = 1000;

void logInfo(const char* message) {
    core::getLogger()->log(message, core::LOG_INFO);
}

// The name is built on the first call and reused after that, so swapping slides does not construct
// it again.
const core::CName& getSwapName() {
    static const core::CName s_name("Swap");
    return s_name;
}

const core::CName& getSwap0Name() {
    static const core::CName s_name("Swap0");
    return s_name;
}

} // namespace

TOV_GAME_CLASS_NAME(GLogosScene, u"GLogosScene")

GLogosScene::GLogosScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                         scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

// Makes the node classes known to the factory that creates nodes by class. It runs while
// navigation to this scene is still being announced, ahead of the intro scene that run opens
// later; a new scene or node class of this kind needs its own line here.
void GLogosScene::registerGameClasses() {
    scene::CNodeFactory* factory = getEngineServices()->getNodeFactory();
    registerGameClass<GWeatherTowerNode>(factory);
    registerGameClass<GPeopleNode>(factory);
    registerGameClass<GGameMenuScene>(factory);
    registerGameClass<GIntroScene>(factory);
    registerGameClass<GCartoonScene>(factory);
    registerGameClass<GAchivmentsScene>(factory);
    registerGameClass<GLoadingLevelScene>(factory);
    registerGameClass<GOptionsScene>(factory);
    registerGameClass<GSelectPlayerScene>(factory);
    registerGameClass<GSelectPlayerInputNameScene>(factory);
    registerGameClass<GGamePlayScene>(factory);
    registerGameClass<GQuitScene>(factory);
    registerGameClass<GDeletePlayerScene>(factory);
    registerGameClass<GAuthorsScene>(factory);
    registerGameClass<GChoiceLevelScene>(factory);
    registerGameClass<GMapScene>(factory);
    registerGameClass<GLevelResultsScene>(factory);
    registerGameClass<GStartLevelScene>(factory);
    registerGameClass<CWorkerNode>(factory);
    registerGameClass<CWarriorNode>(factory);
    registerGameClass<CHumanControllerNode>(factory);
    registerGameClass<CUniversalObjectNode>(factory);
    registerGameClass<GDialogScene>(factory);
}

void GLogosScene::loadDictionary() {
    CDevice* device = findDevice();
    io::IVirtualFileSystem* files = device ? device->getFileSystem() : nullptr;
    // Without a device there is no file system and so no reader, which means the return below also
    // covers a null device; the code after it can use device unchecked.
    core::CRefHolder<io::IXmlReader> reader(
        files ? files->openXmlReader(core::CStringW(u"strings/strings.xml")) : nullptr);
    if (!reader) {
        return;
    }
    CDictionary* dictionary = getEngineServices()->getDictionary();
    dictionary->load(reader.get());
    // The caption comes from the dictionary, so it can only be looked up after the load above.
    const core::CStringW caption = dictionary->getText("TitleName");
    device->getSettings()->setStringW("TitleCaption", caption);
    device->setWindowTitle(caption);
}

void GLogosScene::onPostLoad() {
    GBaseScene::onPostLoad();
    if (scene::CBaseNode* slides = findChildByName(core::CName("Scene"), 1)) {
        // The two sprites keep fixed depths, 1 for the back and 2 for the front. Slides change by
        // passing pictures between them, not by moving the nodes.
        m_back = castTo<scene::CSpriteNode>(slides->findChildByName(core::CName("Logo1"), 1));
        m_front = castTo<scene::CSpriteNode>(slides->findChildByName(core::CName("Logo2"), 1));
        if (m_back) {
            m_back->setPosition(core::CVector3d(0.0f, 0.0f, 1.0f));
        }
        if (m_front) {
            m_front->setPosition(core::CVector3d(0.0f, 0.0f, 2.0f));
        }
    }
    if (CDevice* device = findDevice()) {
        device->setRunInBackground(true);
    }
}

// Zeroing the time leaves the change to run: with 16 ms elapsed, m_timeLeft becomes -16 and the
// next slide is due. Clearing m_skippable makes repeated input harmless until another slide sets
// it. The result is true even for a slide that cannot be skipped, so the input counts as handled
// either way.
bool GLogosScene::skipLogo() {
    if (m_skippable) {
        m_timeLeft = 0;
        m_skippable = false;
    }
    return true;
}

bool GLogosScene::selectNextLogo() {
    GGameController* controller = GGameController::getInstance();
    core::CArray<GLogosConfig::SLogo>* slides =
        controller ? &controller->getLogosConfig()->getSlides() : nullptr;
    if (!slides || slides->empty()) {
        // With no slides left, the last picture moves to the back sprite and the front one is
        // emptied. m_skippable is left as it was, so the final wait can also be cut short if the
        // last slide was skippable and was not skipped.
        if (m_front) {
            if (m_back) {
                m_back->applyState(getSwapName(), nullptr, core::CName());
                m_back->setAtlasTexture(m_front->getAtlasTexture());
            }
            m_front->setAtlasTexture(nullptr);
        }
        m_finished = true;
        m_timeLeft = kFinishTime;
        return false;
    }
    logInfo("GLogosScene::selectNextLogo() - Swap");
    // A copy, because the entry is erased from the list below while its values are still in use.
    const GLogosConfig::SLogo slide = (*slides)[0];
    content::CContentManager* content = controller->getContentManager();
    // image may be null here; the slide still uses up its place in the list and its display time,
    // so a missing picture does not stop the show.
    scene::SAtlasTexture* image =
        content ? content->createContent<scene::SAtlasTexture>(slide.Image, true) : nullptr;
    logInfo("GLogosScene::selectNextLogo() - after createContent<scene::SAtlasTexture>");
    m_timeLeft = slide.Time;
    m_skippable = slide.Skippable;
    slides->erase(0);
    if (m_front) {
        if (m_back) {
            m_back->applyState(getSwapName(), nullptr, core::CName());
            // The old picture has to reach the back sprite before the front one receives the new
            // image, or it would be lost.
            m_back->setAtlasTexture(m_front->getAtlasTexture());
        }
        // The state depends on the picture the front still holds, so it is chosen before the new
        // one is set: the first slide finds none and takes "Swap0", a later one replacing a
        // picture takes "Swap".
        m_front->applyState(m_front->getAtlasTexture() ? getSwapName() : getSwap0Name(), nullptr,
                            core::CName());
        m_front->setAtlasTexture(image);
    }
    tov::releaseContent(image);
    return true;
}

bool GLogosScene::OnEventKeyUp(CEventKeyUp* event) {
    return event->getKeyCode() == kKeyEscape && skipLogo();
}

bool GLogosScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    // When the base handler reports the event as handled, neither the classes nor the strings are
    // loaded here.
    if (GBaseScene::OnEventSceneNotifyNavigatePreview(event)) {
        return true;
    }
    if (event->getToScene() != this) {
        return false;
    }
    registerGameClasses();
    loadDictionary();
    return true;
}

bool GLogosScene::OnEventSceneNotifyNavigateFinish(CEventSceneNotifyNavigate* event) {
    if (GBaseScene::OnEventSceneNotifyNavigateFinish(event)) {
        return true;
    }
    if (event->getToScene() != this) {
        return false;
    }
    selectNextLogo();
    return true;
}

bool GLogosScene::run(uint32_t elapsed) {
    GBaseScene::run(elapsed);
    // A slide of 1000 ms at 16 ms per run has 8 ms left after 62 runs and changes on the 63rd, at
    // -8. The overshoot is not carried over, as the next slide sets its own full time.
    m_timeLeft -= static_cast<int32_t>(elapsed);
    if (m_timeLeft >= 0) {
        return true;
    }
    GGameController* controller = GGameController::getInstance();
    // Both conditions are needed: the final wait must have been started, and the list must still
    // be empty. Slides added during that wait are shown before the scene leaves.
    if (m_finished && (!controller || controller->getLogosConfig()->getSlides().empty())) {
        navigateToIntroScene(LoadMainMenu, core::CString());
        return false;
    }
    selectNextLogo();
    return true;
}

bool GLogosScene::passToChildren(int32_t phase, CEvent* event) {
    // Tested before the base call, so a left press anywhere skips the slide and is not passed on
    // to the child nodes. The phase is not looked at; a second call for the same press changes
    // nothing, because skipLogo has already cleared m_skippable.
    if (event->isKindOf(CEventMouseLeftButtonDown::getStaticTypeId())) {
        return skipLogo();
    }
    return GBaseScene::passToChildren(phase, event);
}

} // namespace game
