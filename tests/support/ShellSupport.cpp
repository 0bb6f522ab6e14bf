/*
 * Lets a test write game files, start a game controller on a test device and drive it as a player
 * would. Files come first, then start, which makes the device and the controller that the later
 * calls work on. Input has two ways in: events handed straight to the device, often followed by a
 * tick of zero ms, and messages posted to the window's queue, which runFrame pumps. Time has two
 * measures as well: the ms carried by a tick event, and the running total in m_realTime, which
 * only wait moves. The free functions read the scene tree, so that a test can compare names and
 * states as plain strings.
 */
#include "tests/support/ShellSupport.h"

#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/EngineServices.h"
#include "engine/platform/host/HostFakeWindowSystem.h"
#include "engine/platform/host/HostMessages.h"
#include "engine/scene/Animator.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "game/shell/GameController.h"
#include "game/shell/GameSecrets.h"
#include "game/shell/IntroScene.h"
#include "game/shell/LogosScene.h"
#include "tests/support/HostForms.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tov {
namespace test {

namespace {

// Each source character is looked at once, so the ampersand of an entity just written is not
// escaped again. The apostrophe passes through unchanged, which is enough because writeStrings
// puts its attribute in double quotes.
std::string escapeXml(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A control's handler for a press, a hover change or a key, delivered as the tree delivers it.
void deliverTo(scene::CBaseNode* node, CEvent* event) {
    node->dispatch(EVENT_PHASE_HANDLER_ONLY, event);
    // The caller's reference ends here, so an event made with new can be passed in directly and
    // must not be used afterwards.
    event->release();
}

} // namespace

std::vector<SSceneState> plainStates(std::initializer_list<const char*> names) {
    std::vector<SSceneState> states;
    for (const char* name : names) {
        states.push_back({name, "", ""});
    }
    return states;
}

std::vector<SSceneState> transitionStates() {
    return plainStates({"NavTo", "NavFrom", "NavBackTo", "NavBackFrom", "NoTransTo", "NavToSlide",
                        "NavFromSlide", "NavBackToSlide", "NavBackFromSlide"});
}

std::string currentState(const scene::CBaseNode* node) {
    const scene::CAnimator* animator = node != nullptr ? node->getCurrentStateAnimator() : nullptr;
    // The returned string copies the characters before the statement ends, so the result does not
    // depend on the animator or its name living on.
    return animator != nullptr ? animator->getStateName().c_str() : "";
}

// Walks one level per name: for "a/b" the first pass takes "a" and moves start to 2, the second
// takes "b", finds no further slash and stops. An empty path looks for a child with an empty name;
// it does not give back root.
scene::CBaseNode* findPath(const scene::CBaseNode* root, const std::string& path) {
    const scene::CBaseNode* node = root;
    size_t start = 0;
    // The comparison includes path.size(), so "a/" still looks up the empty name after its slash
    // and does not quietly mean "a".
    while (node != nullptr && start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string name =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        node = node->findChildByName(core::CName(name.c_str()), 1);
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return const_cast<scene::CBaseNode*>(node);
}

std::string nameOf(const scene::CBaseNode* node) {
    return node == nullptr ? "-" : node->getName().getString().c_str();
}

CShellTestWorld::CShellTestWorld() = default;

namespace {

// After every other receiver, it counts the time ticks; it consumes nothing.
class CTickCounter final : public IEventHandler {
public:
    CTickCounter() { setEventCategoryMask(EVENT_CATEGORY_FRAME); }
    bool handleEvent(CEvent* event) override {
        // The mask admits the whole frame category, so the type check is what keeps other frame
        // events out of the count.
        if (event->getTypeId() == CEventTimeTick::getStaticTypeId()) {
            ++ticks;
        }
        return false;
    }
    uint32_t ticks = 0;

private:
    // Private because the counter is reference counted: it ends through release, never by delete
    // or by leaving a scope.
    ~CTickCounter() override = default;
};

// The priority past every receiver of the game's.
constexpr int32_t kCounterPriority = 3;
// A bound on the messages one frame may take before its tick.
constexpr uint32_t kMaxPassesPerFrame = 100000;

} // namespace

CShellTestWorld::~CShellTestWorld() {
    // The controller's shut-down lines are no test's subject.
    CLogCapture quiet;
    // Only runFrame makes the counter, so a test that never ran a frame has none to remove. It
    // leaves the device while the controller is still held.
    if (m_tickCounter != nullptr) {
        m_device->removeEventReceiver(m_tickCounter);
        m_tickCounter->release();
    }
    // Done here and not left to the member's own destructor, which would run after quiet has gone
    // and let the shut-down lines through.
    m_controller.set(nullptr);
}

void CShellTestWorld::writeAsset(const std::string& path, const std::string& bytes) {
    m_world.writeFile("assets/" + path, bytes);
}

void CShellTestWorld::writeScene(const std::string& path, const SSceneNodeDesc& root) {
    writeAsset(path, writeSceneFile(root));
}

// The dictionary is read once, inside start, so the texts have to be written before it.
void CShellTestWorld::writeStrings(const std::vector<std::pair<std::string, std::string>>& texts) {
    std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Dictionary>";
    for (const auto& text : texts) {
        file += "<s n=\"" + escapeXml(text.first) + "\">" + escapeXml(text.second) + "</s>";
    }
    writeAsset("strings/strings.xml", file + "</Dictionary>");
}

void CShellTestWorld::writeUncheckedProfileFile() {
    const std::filesystem::path file(m_world.userDataFolder() + "/profile.dat");
    std::error_code error;
    // Makes the folder first, since opening the stream does not create it; the error code overload
    // reports a failure without throwing.
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "<Profiles><CommonProfile><Parameters></Parameters></CommonProfile></Profiles>";
}

void CShellTestWorld::start(bool baseScene) {
    CLogCapture quiet;
    // A game of its own in the process: its first intro loads the sounds and fonts again.
    game::GIntroScene::setFirstStart(true);
    m_device = m_world.makeDevice();
    m_controller.set(new game::GGameController());
    // A failed assertion leaves only this function, and the test body carries on, with neither the
    // game's classes registered nor the dictionary read.
    ASSERT_TRUE(m_controller->init());
    game::GLogosScene::registerGameClasses();
    if (baseScene) {
        // A game scene with no behaviour of its own, for the scenes a test starts from.
        game::registerGameClass<game::GBaseScene>(getEngineServices()->getNodeFactory());
    }
    game::GLogosScene::loadDictionary();
    tick(0);
}

scene::CSceneManager* CShellTestWorld::manager() const {
    return m_controller->getSceneManager();
}

CProfileManager* CShellTestWorld::profiles() const {
    return m_device->getProfileManager();
}

audio::CSoundManager* CShellTestWorld::sounds() const {
    return m_device->getSoundManager();
}

// The elapsed time travels in the event alone and m_realTime stays as it was, so a test that needs
// the device timer to move calls wait as well.
void CShellTestWorld::tick(uint32_t ms) {
    CEvent* event = new CEventTimeTick(ms);
    m_device->postEvent(event);
    event->release();
}

scene::CSceneNode* CShellTestWorld::current() const {
    return manager()->getCurrentScene();
}

scene::CSceneNode* CShellTestWorld::open(const std::string& path) {
    scene::CBaseNode* root =
        m_controller->getContentManager()->createContent<scene::CBaseNode>(wide(path), true);
    scene::CSceneNode* scene = castTo<scene::CSceneNode>(root);
    if (scene != nullptr) {
        manager()->switchToScene(scene, scene::getNavToName());
    }
    // Given up only after the manager has been handed the scene. Content that loaded but is no
    // scene node is released here too.
    tov::releaseContent(root);
    tick(0);
    tick(0);
    // Asks the manager again, as the local pointer no longer holds a reference; if the entry
    // itself moved on, this is the scene it moved to.
    return scene != nullptr ? current() : nullptr;
}

scene::CSceneNode* CShellTestWorld::openOver(const std::string& path, bool keepVisible) {
    scene::CSceneNode* from = current();
    // With no current scene nothing is opened and the result is null, though both ticks still run.
    scene::CSceneNode* scene = from != nullptr ? from->navigateToFile(wide(path), keepVisible) : nullptr;
    tick(0);
    tick(0);
    return scene;
}

void CShellTestWorld::keyUp(uint32_t keyCode, char16_t character) {
    CEvent* event = new CEventKeyUp(character, keyCode, false, false, false);
    m_device->postEvent(event);
    event->release();
}

void CShellTestWorld::keyDown(uint32_t keyCode, char16_t character) {
    CEvent* event = new CEventKeyDown(character, keyCode, false, false, false);
    m_device->postEvent(event);
    event->release();
}

// Both events reach the device before the one tick, so press and release fall into the same
// update. No pointer move is sent; a test that needs one calls pointAt first.
void CShellTestWorld::click(int32_t x, int32_t y) {
    for (CEvent* event : std::initializer_list<CEvent*>{new CEventMouseLeftButtonDown(x, y),
                                                        new CEventMouseLeftButtonUp(x, y)}) {
        m_device->postEvent(event);
        event->release();
    }
    tick(0);
}

void CShellTestWorld::pointAt(int32_t x, int32_t y) {
    CEvent* event = new CEventMouseMove(x, y);
    m_device->postEvent(event);
    event->release();
    tick(0);
}

// The clock moves before the first character too: "ab" with msApart 100 moves it by 200 in all. A
// character outside the basic plane arrives as two key-downs, one for each UTF-16 unit.
void CShellTestWorld::type(const std::u16string& text, uint32_t msApart) {
    for (const char16_t character : text) {
        wait(msApart);
        keyDown(0, character);
        tick(0);
    }
}

void CShellTestWorld::wait(uint32_t ms) {
    m_realTime += ms;
    // The timer is given the total, not the step: two waits of 15 set it to 15 and then to 30.
    m_world.devices().setRealTime(*m_device, m_realTime);
}

bool CShellTestWorld::runFrame(uint32_t ms) {
    if (m_tickCounter == nullptr) {
        auto* counter = new CTickCounter();
        // Points into the counter itself, so it is valid only while m_tickCounter holds its
        // reference.
        m_ticks = &counter->ticks;
        m_tickCounter = counter;
        m_device->addEventReceiver(counter, kCounterPriority);
    }
    wait(ms);
    // Read afresh for each frame, so ticks counted earlier, such as those sent through tick, do
    // not end the loop early.
    const uint32_t before = *m_ticks;
    // A pass may only take a waiting message, hence the repetition. The bound turns a frame that
    // never ticks into a false result where the test would otherwise hang.
    for (uint32_t pass = 0; pass < kMaxPassesPerFrame && *m_ticks == before; ++pass) {
        // A controller that stops ends the frame with false, even if a tick was counted during
        // that same pass.
        if (!m_controller->run()) {
            return false;
        }
    }
    return *m_ticks != before;
}

// Only queues the message: tick alone does not deliver it, whereas click and pointAt skip the
// queue and hand their events to the device at once.
void CShellTestWorld::postMouse(uint32_t message, int32_t x, int32_t y) {
    m_world.devices().windows().postMessage(host::makeMouseMessage(m_device->getWindow(), message, x, y));
}

// The event goes to the control itself with no pointer position involved, so this does not show
// that a real click would hit the control.
void CShellTestWorld::press(scene::CBaseNode* control) {
    ASSERT_NE(control, nullptr);
    deliverTo(control, new CEventScenePress(control));
    tick(0);
}

void CShellTestWorld::hover(scene::CBaseNode* control, bool hovered) {
    scene::CControlNode* target = castTo<scene::CControlNode>(control);
    ASSERT_NE(target, nullptr);
    target->setHovered(hovered);
    tick(0);
}

void CShellTestWorld::addPlayers(std::initializer_list<const char*> names, int32_t active) {
    for (const char* name : names) {
        profiles()->addProfile(wide(name));
    }
    if (active >= 0) {
        // An index among all the manager's profiles, not into names, so players that were there
        // before the call count too.
        profiles()->setActiveProfile(static_cast<uint32_t>(active));
    }
}

std::vector<std::string> CShellTestWorld::playerNames() const {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < profiles()->getProfileCount(); ++i) {
        names.push_back(utf8(profiles()->getProfile(i)->getName()));
    }
    return names;
}

std::string CShellTestWorld::activePlayer() const {
    const CProfile* active = profiles()->getActiveProfile();
    return active != nullptr ? utf8(active->getName()) : "";
}

// Reads the file anew and leaves the running game's manager alone, so changes not yet saved do not
// show. The key is set before the load, which needs it to read the file.
core::CRefHolder<CProfileManager> CShellTestWorld::savedProfiles() const {
    core::CRefHolder<CProfileManager> saved(
        new CProfileManager(m_device->getFileSystem(), m_device->getSettings()));
    saved->setCipherKey(core::CString(game::kDefaultProfilesCryptKey));
    saved->loadUserProfiles();
    return saved;
}

// The cue "click" in group 2 becomes a SoundCue with GroupID 2 that plays click.wav. Names go into
// the XML unescaped and serve as file names, so they must be plain. The .wav files hold
// placeholder text, not audio.
void CShellTestWorld::addCues(const std::vector<std::pair<std::string, int32_t>>& cues) {
    std::string pack = "<SoundPack>";
    for (const auto& cue : cues) {
        pack += "<SoundCue Name=\"" + cue.first + "\" GroupID=\"" + std::to_string(cue.second) +
                "\"><Sound Filename=\"" + cue.first + ".wav\"/></SoundCue>";
        writeAsset("sounds/cues/" + cue.first + ".wav", "sound");
    }
    writeAsset("sounds/cues/Pack.xml", pack + "</SoundPack>");
    core::CRefHolder<audio::CSoundPack> loaded(
        m_controller->getContentManager()->createContent<audio::CSoundPack>(
            core::CStringW(u"sounds/cues/Pack.xml"), true));
    ASSERT_TRUE(loaded);
    loaded->registerCues(sounds());
}

bool CShellTestWorld::isPlaying(const char* cue) const {
    return sounds()->isCuePlaying(core::CName(cue));
}

// If arrive stops "a" out of "a" and "b", the result is just "b". A cue that never began to play
// is absent as well, so a test should name cues it has registered.
std::vector<std::string> CShellTestWorld::cuesPlayingAfterArrival(const std::vector<std::string>& cues,
                                                                  const std::function<void()>& arrive) {
    for (const std::string& cue : cues) {
        sounds()->play(core::CName(cue.c_str()));
    }
    arrive();
    // Runs one update after the arrival without adding time of its own, so that the answer
    // reflects what arrive asked for.
    tick(0);
    std::vector<std::string> playing;
    for (const std::string& cue : cues) {
        if (isPlaying(cue.c_str())) {
            playing.push_back(cue);
        }
    }
    return playing;
}

} // namespace test
} // namespace tov
