/*
 * Plays a picture story by stepping two lists side by side: the fixed slide table, which says
 * which layers, states and captions change, and the controller's slide records, which give image,
 * time and skippability and are used up from the front. The navigation preview fills an empty
 * record list, arrival shows the first slide, and run counts the time down, then takes the next
 * slide or opens the map. The map opens only when no records are left and m_finished is set, so
 * code that ends the cartoon early has to bring about both.
 */
#include "game/story/CartoonScene.h"

#include "engine/core/Logger.h"
#include "engine/gui/SpriteNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/Dictionary.h"
#include "engine/platform/Device.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/AtlasTexture.h"
#include "game/level/DataPaths.h"
#include "game/objects/LevelParts.h"
#include "game/shell/GameController.h"
#include "game/shell/LogosConfig.h"
#include "game/shell/MapScene.h"
#include "game/shell/SceneParts.h"
#include "game/shell/SoundCueNames.h"
#include "game/story/StoryParts.h"

namespace game {

using namespace tov;

namespace {

constexpr uint32_t kKeyEscape = 27;
// How long the last image stays once the slide list has run out, in ms.
constexpr int32_t kLastSlideTime = 1000;

// A state played on the node at a path below "Scene"; a path ending in "/*" plays it on every
// child of the node before it.
struct SNodeState {
    const char* path;
    const char* state;
};

// What one slide changes; lists end at their first null.
struct SSlide {
    // A pointer to a member of SoundCueNames rather than a cue itself, so the cue is looked up
    // when the slide is shown; null plays none.
    core::CName SoundCueNames::*cue;
    const char* sceneState;
    // Hides the children of "Scene" before the slide's layers are shown. Slide 6 leaves it false
    // and names no layers, so its state and caption play over the picture slide 5 left standing.
    bool hideAll;
    // Set on slides 12 and 15, which follow slides with two captions; without it the second
    // caption of slide 11 or 14 could stay beside the new text.
    bool hideText1;
    const char* layers[8];
    SNodeState states[11];
    // The caption keys of "Text" and "Text1" and the states those play; no first key leaves
    // the caption as it is.
    const char* captions[2];
    // Paired by index with captions: showSlide passes an entry on unchecked wherever the caption
    // beside it is set, so each key needs its state.
    const char* captionStates[2];
    // Marks the last slide of a cartoon (7, 10, 11, 13 and 16). It ends the show only if no
    // records are left, since run asks the record list first.
    bool endsCartoon;
};

// Slides 1 to 16.
const SSlide kSlides[] = {
    {&SoundCueNames::Comix1_1,
     "default",
     false,
     false,
     {"1_bg", "1_mid", "1_front", "1_mid1", "1_front1"},
     {{"1_bg", "work"}, {"1_mid", "work"}, {"1_front", "work"}, {"1_mid1", "work"}, {"1_front1", "work"}},
     {"Cartoon11"},
     {"work"},
     false},
    {nullptr,
     nullptr,
     true,
     false,
     {"2_bg", "2_hero"},
     {{"2_bg", "work"}, {"2_hero", "work"}, {"2_hero/mouth", "work"}},
     {"Cartoon12"},
     {"work"},
     false},
    {nullptr,
     nullptr,
     true,
     false,
     {"3_bg", "3_hero"},
     {{"3_bg", "work"}, {"3_hero", "work"}},
     {"Cartoon13"},
     {"work"},
     false},
    {nullptr,
     nullptr,
     true,
     false,
     {"4_bg", "4_artef"},
     {{"4_artef/*", "work"}},
     {"Cartoon14"},
     {"work"},
     false},
    {nullptr,
     nullptr,
     true,
     false,
     {"5_bg", "5_hero", "5_old"},
     {{"5_bg", "work"},
      {"5_hero", "work"},
      {"5_hero/face", "work"},
      {"5_old", "work"},
      {"5_old/mouth", "work"}},
     {"Cartoon15"},
     {"work"},
     false},
    {nullptr, "Scene1Scale", false, false, {}, {}, {"Cartoon16"}, {"work"}, false},
    {nullptr,
     "default",
     true,
     false,
     {"6_bg", "6_hero"},
     {{"6_bg", "work"}, {"6_hero", "work"}, {"6_hero/eyes", "work"}},
     {"Cartoon17"},
     {"work"},
     true},
    {&SoundCueNames::Comix2_1,
     nullptr,
     true,
     false,
     {"8_bg", "8_mid", "8_front1", "8_front2", "8_front3"},
     {{"8_bg", "work"},
      {"8_bg/comet", "work"},
      {"8_mid", "work"},
      {"8_front1", "work"},
      {"8_front2", "work"},
      {"8_front3", "work"}},
     {"Cartoon21"},
     {"work"},
     false},
    {nullptr,
     "Scene2Shake",
     true,
     false,
     {"9_bg", "9_mid", "9_front"},
     {{"9_bg", "work"}, {"9_mid", "work"}, {"9_front", "work"}, {"9_bg/crystal", "rotate"}},
     {"Cartoon22"},
     {"work"},
     false},
    {nullptr,
     "default",
     true,
     false,
     {"9_bg", "9_mid", "9_front", "9_hand1", "9_hand2", "9_hand3"},
     {{"9_bg", "finish"},
      {"9_mid", "finish"},
      {"9_front", "finish"},
      {"9_bg/crystal", "finish"},
      {"9_bg/light", "work"},
      {"9_hand1", "work"},
      {"9_hand2", "work"},
      {"9_hand3", "work"}},
     {},
     {},
     true},
    {&SoundCueNames::Comix3_1,
     nullptr,
     true,
     false,
     {"11_bg", "11_hero"},
     {{"11_bg", "work"},
      {"11_bg/uncle", "work"},
      {"11_bg/flash", "work"},
      {"11_hero", "work"},
      {"11_bg/hand", "work"}},
     {"Cartoon31", "Cartoon32"},
     {"work2", "work1"},
     true},
    {&SoundCueNames::Comix4_1,
     nullptr,
     true,
     true,
     {"12_bg", "12_mid", "12_front", "12_mid1", "12_front1"},
     {{"12_bg", "work"},
      {"12_mid", "work"},
      {"12_front", "work"},
      {"12_mid1", "work"},
      {"12_front1", "work"}},
     {"Cartoon41"},
     {"work"},
     false},
    {nullptr,
     nullptr,
     true,
     false,
     {"13_bg", "13_front"},
     {{"13_bg", "work"}, {"13_front", "work"}},
     {"Cartoon42"},
     {"work"},
     true},
    {&SoundCueNames::Comix5_1,
     nullptr,
     true,
     false,
     {"14_bg", "14_front1", "14_front2", "14_mid1", "14_mid2", "14_uncle", "14_head"},
     {{"14_bg", "work"},
      {"14_bg/hero", "work"},
      {"14_bg/hero/mouth", "work"},
      {"14_front1", "work"},
      {"14_front2", "work"},
      {"14_mid1", "work"},
      {"14_mid2", "work"},
      {"14_uncle", "work"},
      {"14_uncle/hand", "work"},
      {"14_head", "work"}},
     {"Cartoon51", "Cartoon52"},
     {"work1", "work"},
     false},
    {nullptr, nullptr, true, true, {"15_bg"}, {{"15_bg", "work"}}, {"Cartoon53"}, {"work"}, false},
    {nullptr,
     nullptr,
     true,
     false,
     {"16_bg", "16_mid", "16_front", "16_mid1", "16_front1", "16_salut"},
     {{"16_bg", "work"},
      {"16_mid", "work"},
      {"16_front", "work"},
      {"16_mid1", "work"},
      {"16_front1", "work"},
      {"16_salut", "work"}},
     {"Cartoon54"},
     {"work"},
     true},
};

// Follows the table, so a new slide widens the range showSlide accepts; one put in the middle also
// moves the numbers getSlideBefore has to return.
constexpr int32_t kSlideCount = static_cast<int32_t>(sizeof(kSlides) / sizeof(kSlides[0]));

// The slide before the first of the cartoon a level index opens with.
int32_t getSlideBefore(int32_t levelIndex) {
    // Each value is one less than the wanted slide because selectNextLogo adds 1 before showing:
    // index 16 gives 7, so slide 8 comes first. The four indexes count from 0 and match
    // kCartoonLevels of the results scene, so a change in one list has to be made in the other.
    switch (levelIndex) {
    case 16:
        return 7;
    case 29:
        return 10;
    case 42:
        return 11;
    case 44:
        return 13;
    default:
        return 0;
    }
}

void hideChildren(scene::CBaseNode* node) {
    if (node == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < node->getChildCount(); ++i) {
        node->getChild(i)->setVisible(false);
    }
}

void playNodeState(scene::CBaseNode* sceneNode, const SNodeState& entry) {
    const core::CString path(entry.path);
    const int32_t all = path.find("/*");
    if (all < 0) {
        playState(findNodePath(sceneNode, entry.path), entry.state);
        return;
    }
    core::CString holderPath;
    holderPath.assign(path.c_str(), all);
    scene::CBaseNode* holder = findNodePath(sceneNode, holderPath.c_str());
    for (uint32_t i = 0; holder != nullptr && i < holder->getChildCount(); ++i) {
        playState(holder->getChild(i), entry.state);
    }
}

GLogosConfig* getCartoonConfig() {
    GGameController* controller = GGameController::getInstance();
    return controller != nullptr ? controller->getCartoonConfig() : nullptr;
}

int32_t getLevelIndex() {
    GGameController* controller = GGameController::getInstance();
    return controller != nullptr ? controller->getLevelIndex() : 0;
}

} // namespace

TOV_GAME_CLASS_NAME(GCartoonScene, u"GCartoonScene")

GCartoonScene::GCartoonScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                             scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

void GCartoonScene::onPostLoad() {
    GBaseScene::onPostLoad();
    if (scene::CBaseNode* sceneNode = findDirectChild(this, "Scene")) {
        m_logo1 = castTo<scene::CSpriteNode>(findDirectChild(sceneNode, "Logo1"));
        m_logo2 = castTo<scene::CSpriteNode>(findDirectChild(sceneNode, "Logo2"));
    }
    // The cartoon goes on while the window is inactive.
    if (CDevice* device = findDevice()) {
        device->setRunInBackground(true);
    }
}

// Applies a slide in a fixed order: cue and scene state, hiding, layers and their states, caption
// last. Hiding has to come before showing, or the slide's own layers would vanish again.
void GCartoonScene::showSlide(int32_t number) {
    // The records may outnumber the 16 slides; from number 17 on nothing changes here, while
    // selectNextLogo still takes each record's image and time.
    if (number < 1 || number > kSlideCount) {
        return;
    }
    const SSlide& slide = kSlides[number - 1];
    scene::CBaseNode* sceneNode = findDirectChild(this, "Scene");
    scene::CBaseNode* list = findDirectChild(this, "list");
    if (slide.cue != nullptr) {
        playCueOnce(getSoundCueNames().*slide.cue);
    }
    if (slide.sceneState != nullptr) {
        playState(sceneNode, slide.sceneState);
    }
    if (slide.hideAll) {
        hideChildren(sceneNode);
    }
    if (slide.hideText1) {
        setVisibleIfAny(findDirectChild(list, "Text1"), false);
    }
    for (const char* layer : slide.layers) {
        if (layer == nullptr) {
            break;
        }
        setVisibleIfAny(findDirectChild(sceneNode, layer), true);
    }
    for (const SNodeState& entry : slide.states) {
        if (entry.path == nullptr) {
            break;
        }
        playNodeState(sceneNode, entry);
    }
    if (slide.captions[0] != nullptr) {
        static const char* const kCaptionNodes[] = {"Text", "Text1"};
        for (uint32_t i = 0; i < 2 && slide.captions[i] != nullptr; ++i) {
            setTextAt(list, kCaptionNodes[i], findDictionary()->getText(core::CString(slide.captions[i])));
        }
        setVisibleIfAny(list, true);
        playState(list, "work");
        for (uint32_t i = 0; i < 2 && slide.captions[i] != nullptr; ++i) {
            playState(findDirectChild(list, kCaptionNodes[i]), slide.captionStates[i]);
        }
    }
    if (slide.endsCartoon) {
        m_finished = true;
    }
}

bool GCartoonScene::selectNextLogo() {
    playState(findDirectChild(this, "Scene"), "navTo");
    const int32_t levelIndex = getLevelIndex();
    core::CString line("LOGONUMBER = ");
    line.appendInt(m_slideCounter);
    line += " SCENE NUMBER = ";
    line.appendInt(levelIndex);
    core::getLogger()->log(line, core::LOG_INFO);
    // 0 stands for a scene that has shown no slide yet. Only then does the level choose the place
    // in the table; later steps go on by 1.
    if (m_slideCounter == 0) {
        m_slideCounter = getSlideBefore(levelIndex);
    }
    ++m_slideCounter;
    showSlide(m_slideCounter);

    GLogosConfig* config = getCartoonConfig();
    if (config != nullptr && !config->getSlides().empty()) {
        core::CArray<GLogosConfig::SLogo>& slides = config->getSlides();
        // A copy, because erase(0) below removes the element a reference would point to.
        const GLogosConfig::SLogo record = slides[0];
        // A path that isSafeDataPath refuses gives no image, yet the record still counts: its time
        // and skippable flag are used.
        scene::SAtlasTexture* image =
            isSafeDataPath(record.Image) ? loadContent<scene::SAtlasTexture>(record.Image) : nullptr;
        m_countdown = record.Time;
        m_skippable = record.Skippable;
        slides.erase(0);
        if (m_logo2 != nullptr) {
            // The old image has to move to Logo1 before Logo2 gets the new one; the other way
            // round both would hold the new image.
            if (m_logo1 != nullptr) {
                m_logo1->setAtlasTexture(m_logo2->getAtlasTexture());
            }
            m_logo2->setAtlasTexture(image);
        }
        tov::releaseContent(image);
        return true;
    }
    if (m_logo2 != nullptr) {
        if (m_logo1 != nullptr) {
            m_logo1->setAtlasTexture(m_logo2->getAtlasTexture());
        }
        m_logo2->setAtlasTexture(nullptr);
    }
    m_finished = true;
    m_countdown = kLastSlideTime;
    return false;
}

bool GCartoonScene::run(uint32_t elapsed) {
    if (!GBaseScene::run(elapsed)) {
        return false;
    }
    // The count is signed and falling below zero is what ends the slide. With 1000 ms and runs of
    // 16 ms, 62 runs leave 8 and the 63rd gives -8.
    m_countdown -= static_cast<int32_t>(elapsed);
    if (m_countdown >= 0) {
        return true;
    }
    GLogosConfig* config = getCartoonConfig();
    // Records left keep the cartoon going even past a slide marked as last. An unfinished cartoon
    // goes on without records too: selectNextLogo then shows one more slide for a second and sets
    // m_finished.
    if ((config != nullptr && !config->getSlides().empty()) || !m_finished) {
        selectNextLogo();
        return true;
    }
    scene::CSceneNode* loaded = loadContent<scene::CSceneNode>(core::CStringW(u"scenes/MapScene.tscn"));
    GMapScene* map = castTo<GMapScene>(loaded);
    if (map == nullptr) {
        tov::releaseContent(loaded);
        return false;
    }
    navigateTo(map, false, scene::getNavFromName(), scene::getNavToName());
    map->release();
    return false;
}

// Meets both conditions run tests before it opens the map. m_skippable is not looked at, so
// "SkipButton" and Escape end the cartoon on any slide, while "ContinueButton" is bound by the
// flag.
void GCartoonScene::skip() {
    if (GLogosConfig* config = getCartoonConfig()) {
        config->getSlides().setCount(0);
    }
    if (m_logo1 != nullptr) {
        m_logo1->setAtlasTexture(nullptr);
    }
    if (m_logo2 != nullptr) {
        m_logo2->setAtlasTexture(nullptr);
    }
    m_finished = true;
    m_countdown = 0;
}

bool GCartoonScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    if (GBaseScene::OnEventSceneNotifyNavigatePreview(event)) {
        return true;
    }
    // Done before the target test, so the layers are also hidden when another scene is the target.
    hideChildren(findDirectChild(this, "Scene"));
    if (event->getToScene() != this) {
        return false;
    }
    GLogosConfig* config = getCartoonConfig();
    if (config != nullptr && config->getSlides().empty()) {
        // The controller is not null here, as config came from it. Loading now lets the arrival
        // handler find the first record.
        GGameController::getInstance()->loadCartoonConfig();
    }
    return true;
}

bool GCartoonScene::OnEventSceneNotifyNavigateFinish(CEventSceneNotifyNavigate* event) {
    if (GBaseScene::OnEventSceneNotifyNavigateFinish(event)) {
        return true;
    }
    if (event->getToScene() != this) {
        return false;
    }
    selectNextLogo();
    return true;
}

bool GCartoonScene::OnEventKeyUp(CEventKeyUp* event) {
    if (event->getKeyCode() == kKeyEscape) {
        skip();
    }
    return true;
}

bool GCartoonScene::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    const scene::CBaseNode* control = event->getControl();
    if (hasName(control, "SkipButton")) {
        skip();
        return true;
    }
    if (hasName(control, "ContinueButton")) {
        // The flag is cleared so that further presses do nothing until selectNextLogo takes the
        // next record's flag. A press on a slide that may not be skipped is still taken.
        if (m_skippable) {
            m_countdown = 0;
            m_skippable = false;
        }
        return true;
    }
    return false;
}

} // namespace game
