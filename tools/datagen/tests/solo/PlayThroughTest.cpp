// The game played on the packed sample data as a person plays it: from the logos through a new
// player, the cartoon and the map into level 1, won, and back to the map; then started again on
// the same data folders. Each run is a process of its own (this program again), the game in it
// in-process on a stepped clock, driven only by input pushed into SDL's event queue.

#include "tools/datagen/Generator.h"

#include "engine/core/Strings.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/platform/Device.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/Driver.h"
#include "engine/video/PngCodec.h"
#include "engine/video/SoftwareImage.h"
#include "game/play/GamePlayScene.h"
#include "game/shell/GameController.h"
#include "game/shell/GameSecrets.h"
#include "game/story/AwardStats.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GameHomes.h"
#include "tests/support/HostForms.h"
#include "tests/support/SampleLayout.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/SdlEventSupport.h"
#include "tests/support/ShellSupport.h"
#include "tests/support/SteppedGame.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualXServer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tov::core::CRefHolder;
using tov::core::CString;
using tov::core::CStringW;

// What the parent hands each run, in its environment.
const char* const kScriptVariable = "TOV_PLAY_SCRIPT"; // "first" or "restart"
const char* const kRunVariable = "TOV_PLAY_RUN";       // the run's folder of screenshots and report
const char* const kLayoutVariable = "TOV_PLAY_LAYOUT"; // the generator's layout file
const char* const kLogVariable = "TOV_PLAY_LOG";       // where the run's output goes

std::string narrow(const CStringW& text) {
    return CString(text).c_str();
}

// ---- The layout file -----------------------------------------------------------------------

using SRect = tov::test::SLayoutRect;
using SProbe = tov::test::SLayoutProbe;
using SScreen = tov::test::SLayoutScreen;

std::string readText(const std::string& path) {
    const std::vector<unsigned char> bytes = tov::test::readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// ---- Screenshots -----------------------------------------------------------------------------

struct SMean {
    double r = 0, g = 0, b = 0;
};

// The mean colour of the image over the design rectangle, mapped through the letterbox.
SMean meanOver(const tov::video::CSoftwareImage& image, const game::SLetterbox& box, const SRect& rect) {
    const tov::core::CSize& size = image.getSize();
    const int x0 = static_cast<int>(std::lround(box.offset + rect.x * box.scale.x));
    const int y0 = static_cast<int>(std::lround(rect.y * box.scale.y));
    const int x1 = static_cast<int>(std::lround(box.offset + (rect.x + rect.w) * box.scale.x));
    const int y1 = static_cast<int>(std::lround((rect.y + rect.h) * box.scale.y));
    SMean mean;
    int count = 0;
    for (int y = std::max(y0, 0); y < std::min<int>(y1, size.height); ++y) {
        for (int x = std::max(x0, 0); x < std::min<int>(x1, size.width); ++x) {
            const uint32_t pixel = image.getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)).color;
            mean.r += (pixel >> 16) & 0xFF;
            mean.g += (pixel >> 8) & 0xFF;
            mean.b += pixel & 0xFF;
            ++count;
        }
    }
    if (count > 0) {
        mean.r /= count;
        mean.g /= count;
        mean.b /= count;
    }
    return mean;
}

// The variance of the pixels' brightness over the whole image (every fourth pixel each way).
double brightnessVariance(const tov::video::CSoftwareImage& image) {
    const tov::core::CSize& size = image.getSize();
    double sum = 0;
    double squares = 0;
    int count = 0;
    for (int32_t y = 0; y < size.height; y += 4) {
        for (int32_t x = 0; x < size.width; x += 4) {
            const uint32_t pixel = image.getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)).color;
            const double value =
                0.299 * ((pixel >> 16) & 0xFF) + 0.587 * ((pixel >> 8) & 0xFF) + 0.114 * (pixel & 0xFF);
            sum += value;
            squares += value * value;
            ++count;
        }
    }
    if (count == 0) {
        return 0;
    }
    const double mean = sum / count;
    return squares / count - mean * mean;
}

// How far a probe's mean may lie from the colour the layout names, per channel: filtering at the
// edges of pictures and the JPEG backdrops move it a little.
constexpr double kProbeTolerance = 24.0;
// A screen whose brightness varies less than this is taken for blank.
constexpr double kLeastVariance = 60.0;

// The time a screen is given to come to rest before its picture is taken.
constexpr uint32_t kSettleMs = 1500;

// ---- One run of the game -----------------------------------------------------------------------

// The game and the script that plays it: steps with frame budgets, input queued for the frame
// loop, screenshots and the report the parent compares.
class CPlay {
public:
    CPlay() : m_game(true) {
        m_layout = tov::test::readSampleLayout(readText(std::getenv(kLayoutVariable)));
        m_folder = std::getenv(kRunVariable);
        m_log = std::getenv(kLogVariable);
        m_game.setFrameListener([this](uint32_t) { onFrame(); });
    }

    tov::test::CSteppedGame& game() { return m_game; }
    const std::vector<std::string>& scenesSeen() const { return m_seen; }

    // Runs frames until done holds; false, with a failure naming the step, the log's tail and a
    // screenshot, when budgetMs of game time pass first.
    bool runUntil(const std::string& step, uint32_t budgetMs, const std::function<bool()>& done) {
        const uint32_t frames = budgetMs / tov::test::CSteppedGame::FRAME_MS;
        for (uint32_t frame = 0; frame < frames; ++frame) {
            if (done()) {
                return true;
            }
            if (!m_game.runFrame()) {
                ADD_FAILURE() << step << ": the game ended";
                return false;
            }
        }
        if (done()) {
            return true;
        }
        // The picture and the log's tail go beside the run's other files; printed, the tail would
        // land in the log itself.
        saveScreenshot(step + "-overrun");
        std::ofstream(m_folder + "/" + step + "-overrun.log") << logTail(60);
        ADD_FAILURE() << step << ": not done within " << budgetMs << " ms (" << frames << " frames); scene "
                      << m_game.currentSceneClass() << "; see " << m_folder << "/" << step << "-overrun.*";
        return false;
    }

    // Runs until the scene of the class is current.
    bool reach(const std::string& step, const std::string& sceneClass, uint32_t budgetMs) {
        return runUntil(step, budgetMs, [&] { return m_game.currentSceneClass() == sceneClass; });
    }

    // reach, then the screen is given kSettleMs to come to rest and its picture is taken (shoot).
    bool arrive(const std::string& step, const std::string& sceneClass, uint32_t budgetMs,
                const std::string& shot, const std::string& screenFile,
                const std::vector<std::string>& states) {
        if (!reach(step, sceneClass, budgetMs)) {
            return false;
        }
        settle(kSettleMs);
        shoot(shot, screenFile, states);
        return true;
    }

    // Runs ms of game time.
    void settle(uint32_t ms) {
        for (uint32_t frame = 0; frame < ms / tov::test::CSteppedGame::FRAME_MS; ++frame) {
            ASSERT_TRUE(m_game.runFrame());
        }
    }

    // Moves the pointer to the centre of the control of the screen's layout and clicks it; false
    // when the layout has no such control.
    bool click(const std::string& screen, const std::string& control) {
        const auto found = m_layout.find(screen);
        if (found == m_layout.end() || found->second.controls.count(control) == 0) {
            ADD_FAILURE() << "the layout has no " << control << " on " << screen;
            return false;
        }
        const SRect& rect = found->second.controls.at(control);
        int x = 0;
        int y = 0;
        tov::test::layoutCentre(letterbox(), rect, x, y);
        const tov::core::CSize& screenSize = m_game.device()->getDriver()->getScreenSize();
        if (x < 0 || y < 0 || x >= screenSize.width || y >= screenSize.height) {
            ADD_FAILURE() << control << " of " << screen << " lies off the " << screenSize.width << " x "
                          << screenSize.height << " screen";
            return false;
        }
        const tov::test::SSdlClick events = tov::test::makeSdlClickEvents(x, y);
        queue({events.move});
        queue({events.down});
        queue({events.up});
        drain();
        return true;
    }

    // A key pressed and released, with the text it types (empty: none).
    void key(SDL_Keycode code, SDL_Scancode scancode, const char* text = "", uint16_t modifiers = KMOD_NONE) {
        std::vector<SDL_Event> press = {tov::test::makeSdlKeyEvent(nullptr, true, code, scancode, modifiers)};
        if (*text) {
            press.push_back(tov::test::makeSdlTextEvent(nullptr, text));
        }
        queue(press);
        queue({tov::test::makeSdlKeyEvent(nullptr, false, code, scancode, modifiers)});
        // A person's pace, past the edit field's key delay.
        for (int i = 0; i < 8; ++i) {
            queue({});
        }
        drain();
    }

    // Types the letters one key at a time.
    void type(const std::string& letters) {
        for (const char letter : letters) {
            const bool upper = letter >= 'A' && letter <= 'Z';
            const char lower = upper ? static_cast<char>(letter - 'A' + 'a') : letter;
            const char text[2] = {letter, 0};
            key(static_cast<SDL_Keycode>(lower), static_cast<SDL_Scancode>(SDL_SCANCODE_A + (lower - 'a')),
                text, upper ? KMOD_LSHIFT : KMOD_NONE);
        }
    }

    // Saves the driver's picture of the screen as name.png in the run's folder and checks it
    // against the screen's probes of no state and those of the states given ("probe=state"), and
    // against a blank screen. The probes' means go into the report.
    void shoot(const std::string& name, const std::string& screenFile,
               const std::vector<std::string>& states) {
        CRefHolder<tov::video::CSoftwareImage> image(saveScreenshot(name));
        ASSERT_TRUE(image) << name;
        EXPECT_GT(brightnessVariance(*image.get()), kLeastVariance) << name << " looks blank";
        const auto screen = m_layout.find(screenFile);
        if (screen == m_layout.end()) {
            return;
        }
        const game::SLetterbox box = letterbox();
        for (const SProbe& probe : screen->second.probes) {
            if (!probe.state.empty() &&
                std::find(states.begin(), states.end(), probe.name + "=" + probe.state) == states.end()) {
                continue;
            }
            // The letterbox of a narrower screen crops the design's sides.
            const double left = box.offset + probe.rect.x * box.scale.x;
            const double right = box.offset + (probe.rect.x + probe.rect.w) * box.scale.x;
            if (left < 0 || right > image->getSize().width) {
                continue;
            }
            const SMean mean = meanOver(*image.get(), box, probe.rect);
            const double expected[] = {static_cast<double>((probe.color >> 16) & 0xFF),
                                       static_cast<double>((probe.color >> 8) & 0xFF),
                                       static_cast<double>(probe.color & 0xFF)};
            const double seen[] = {mean.r, mean.g, mean.b};
            for (int channel = 0; channel < 3; ++channel) {
                EXPECT_NEAR(seen[channel], expected[channel], kProbeTolerance)
                    << name << ": probe " << probe.name << " " << probe.state << " channel " << channel;
            }
            char line[160];
            std::snprintf(line, sizeof(line), "probe %s %s %s %.0f %.0f %.0f", name.c_str(),
                          probe.name.c_str(), probe.state.c_str(), mean.r, mean.g, mean.b);
            m_report.push_back(line);
        }
    }

    // The screen's controls as the window shows them: every control the layout names for the
    // screen lies inside the window, and the pointer moved onto the middle of each one shown (where
    // the game shows it: it moves some) hovers it. root holds the screen's nodes (the current
    // scene, or a play scene's interface).
    void checkControls(const std::string& step, const std::string& screenFile, tov::scene::CBaseNode* root) {
        const auto found = m_layout.find(screenFile);
        ASSERT_NE(found, m_layout.end()) << step << ": the layout has no " << screenFile;
        ASSERT_NE(root, nullptr) << step;
        const game::SLetterbox box = letterbox();
        const tov::core::CSize& screenSize = m_game.device()->getDriver()->getScreenSize();
        m_game.controller()->getSceneManager()->callUpdateAbsoluteTransform();
        int pointed = 0;
        for (const auto& entry : found->second.controls) {
            const SRect& rect = entry.second;
            const double left = box.offset + rect.x * box.scale.x;
            const double right = box.offset + (rect.x + rect.w) * box.scale.x;
            const double bottom = (rect.y + rect.h) * box.scale.y;
            EXPECT_TRUE(left >= -0.5 && right <= screenSize.width + 0.5 && rect.y >= 0 &&
                        bottom <= screenSize.height + 0.5)
                << step << ": " << entry.first << " lies off the " << screenSize.width << " x "
                << screenSize.height << " window, from x " << left << " to " << right;
            auto* control = tov::castTo<tov::scene::CControlNode>(controlAt(root, entry.first, rect));
            if (control == nullptr || !shownOnScreen(control) || !control->getCanBeHit()) {
                continue;
            }
            // A list's middle may hold no item: its first slot is where a player points.
            const tov::core::CVector3d& bounds = control->getBounds();
            const bool list = entry.first.find("PlayersList") != std::string::npos;
            tov::core::CVector3d middle(bounds.x / 2, list ? 28.0f : bounds.y / 2, 0.0f);
            control->getAbsoluteTransform().applyToPoint(middle);
            middle.z = 0.0f;
            // A control whose middle shows nothing (an award slot with no badge) takes no pointer.
            if (control->findNodeAtPoint(middle) == nullptr) {
                continue;
            }
            const int x = static_cast<int>(std::lround(middle.x));
            const int y = static_cast<int>(std::lround(middle.y));
            EXPECT_TRUE(x >= 0 && y >= 0 && x < screenSize.width && y < screenSize.height)
                << step << ": " << entry.first << " shows at " << x << ", " << y << ", off the window";
            move(x, y);
            EXPECT_TRUE(control->isHovered())
                << step << ": the pointer at " << x << ", " << y << " does not hover " << entry.first;
            ++pointed;
        }
        EXPECT_GT(pointed, 0) << step << ": no control of " << screenFile << " is shown";
        report("pointed " + step + " " + std::to_string(pointed));
    }

    // Moves the pointer to the window pixel and lets the frames it takes pass.
    void move(int x, int y) {
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.x = x;
        motion.motion.y = y;
        queue({motion});
        queue({});
        drain();
    }

    // The window's size.
    tov::core::CSize screenSize() const { return m_game.device()->getDriver()->getScreenSize(); }

    // The current scene, and a play scene's interface; null when there is none.
    tov::scene::CSceneNode* currentScene() const {
        return m_game.controller()->getSceneManager()->getCurrentScene();
    }
    tov::scene::CBaseNode* interfaceNode() const {
        auto* level = tov::castTo<game::GGamePlayScene>(currentScene());
        return level != nullptr ? level->getInterfaceNode() : nullptr;
    }

    // The text of the text node at path below the current scene; empty when none.
    std::string textAt(const std::string& path) const {
        tov::scene::CBaseNode* node =
            tov::test::findPath(m_game.controller()->getSceneManager()->getCurrentScene(), path);
        const auto* text = tov::castTo<tov::scene::CTextNode>(node);
        return text ? narrow(text->getText()) : std::string();
    }

    // The user profile file as it is on disk, read by a profile manager of its own with the
    // game's default key.
    CRefHolder<tov::CProfileManager> savedProfiles() const {
        tov::CDevice* device = m_game.device();
        CRefHolder<tov::CProfileManager> saved(
            new tov::CProfileManager(device->getFileSystem(), device->getSettings()));
        saved->setCipherKey(CString(game::kDefaultProfilesCryptKey));
        saved->loadUserProfiles();
        return saved;
    }

    void report(const std::string& line) { m_report.push_back(line); }

    // Writes the report beside the screenshots.
    void writeReport() const {
        std::ofstream out(m_folder + "/report.txt", std::ios::trunc);
        for (const std::string& line : m_report) {
            out << line << "\n";
        }
    }

    // The ERR lines the run's output holds so far.
    std::vector<std::string> errorLines() const {
        std::vector<std::string> errors;
        for (const std::string& line : linesOf(readText(m_log))) {
            if (line.rfind("ERR:", 0) == 0) {
                errors.push_back(line);
            }
        }
        return errors;
    }

private:
    static bool shownOnScreen(const tov::scene::CBaseNode* node) {
        for (const tov::scene::CBaseNode* at = node; at != nullptr; at = at->getParent()) {
            if (!at->isVisible()) {
                return false;
            }
        }
        return true;
    }

    // The node at the layout's path below root; a level object, named by its road point once the
    // level bound it, is the child of its parent that stands where the layout puts it.
    static tov::scene::CBaseNode* controlAt(tov::scene::CBaseNode* root, const std::string& path,
                                            const SRect& rect) {
        if (tov::scene::CBaseNode* node = tov::test::findPath(root, path)) {
            return node;
        }
        const size_t slash = path.rfind('/');
        tov::scene::CBaseNode* parent =
            slash == std::string::npos ? nullptr : tov::test::findPath(root, path.substr(0, slash));
        for (uint32_t i = 0; parent != nullptr && i < parent->getChildCount(); ++i) {
            const tov::core::CVector3d& at = parent->getChild(i)->getPosition();
            if (std::fabs(at.x - rect.x) < 0.5f && std::fabs(at.y - rect.y) < 0.5f) {
                return parent->getChild(i);
            }
        }
        return nullptr;
    }

    game::SLetterbox letterbox() const {
        return game::computeLetterbox(m_game.device()->getDriver()->getScreenSize());
    }

    // The events of one frame; an empty batch lets a frame pass.
    void queue(std::vector<SDL_Event> batch) { m_input.push_back(std::move(batch)); }

    // Runs frames until the queued input has been delivered, and one more for its effect.
    void drain() {
        while (!m_input.empty()) {
            if (!m_game.runFrame()) {
                ADD_FAILURE() << "the game ended with input left";
                return;
            }
        }
        m_game.runFrame();
    }

    // Each frame: the current scene's class noted when it changed, and the next batch of input
    // pushed for the pump's next passes.
    void onFrame() {
        const std::string current = m_game.currentSceneClass();
        if (m_seen.empty() || m_seen.back() != current) {
            m_seen.push_back(current);
        }
        if (!m_input.empty()) {
            for (const SDL_Event& event : m_input.front()) {
                m_game.push(event);
            }
            m_input.pop_front();
        }
    }

    tov::video::CSoftwareImage* saveScreenshot(const std::string& name) {
        tov::video::IDriver* driver = m_game.device() ? m_game.device()->getDriver() : nullptr;
        tov::video::CSoftwareImage* image = driver ? driver->createScreenshot() : nullptr;
        if (!image) {
            return nullptr;
        }
        tov::io::IVirtualFileSystem* files = m_game.device()->getFileSystem();
        CRefHolder<tov::io::IOutputFile> file(
            files->openWriteFile(tov::test::wide(m_folder + "/" + name + ".png"), false));
        EXPECT_TRUE(file && tov::video::encodePngImage(file.get(), image)) << name;
        return image;
    }

    std::string logTail(size_t count) const {
        const std::vector<std::string> lines = linesOf(readText(m_log));
        std::string tail;
        for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
            tail += lines[i] + "\n";
        }
        return tail;
    }

    tov::test::CSteppedGame m_game;
    std::map<std::string, SScreen> m_layout;
    std::string m_folder;
    std::string m_log;
    std::deque<std::vector<SDL_Event>> m_input;
    std::vector<std::string> m_seen;
    std::vector<std::string> m_report;
};

// Frame budgets, from the times the game's screens take (ms of game time): two logo slides of
// 1800 ms and the second after them; the loading steps 250 ms apart; the farm's work time and the
// walk to it; the 4000 ms between the win and the results. Each with room for the transitions.
constexpr uint32_t kLogosMs = 2 * 1800 + 1000 + 3000;
constexpr uint32_t kLoadingMs = 8 * 250 + 3000;
constexpr uint32_t kScreenMs = 3000;
constexpr uint32_t kLevelWonMs = 40000;

const char* const kIntro = "scenes/IntroScene.tscn";
const char* const kNameEntry = "scenes/SelectPlayerInputNameScene.tscn";
const char* const kSelection = "scenes/SelectPlayerScene.tscn";
const char* const kMainMenu = "scenes/MainMenuScene.tscn";
const char* const kCartoon = "scenes/CartoonScene.tscn";
const char* const kMap = "scenes/MapScene.tscn";
const char* const kLevel1 = "levels/1/Scene.tscn";
const char* const kInterface = "levels/Interface.tscn";
const char* const kResults = "scenes/LevelResultsScene.tscn";

// Whether the classes come in this order among the scenes seen.
::testing::AssertionResult cameInOrder(const std::vector<std::string>& seen,
                                       const std::vector<std::string>& expected) {
    size_t next = 0;
    for (const std::string& scene : seen) {
        if (next < expected.size() && scene == expected[next]) {
            ++next;
        }
    }
    std::string all;
    for (const std::string& scene : seen) {
        all += scene + " ";
    }
    if (next == expected.size()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "missing " << expected[next] << " among " << all;
}

void playFirstRun(CPlay& play) {
    ASSERT_TRUE(play.reach("logos", "GLogosScene", kScreenMs));
    play.settle(600);
    play.shoot("01-logos", "scenes/LogosScene.tscn", {"slide=1"});
    ASSERT_TRUE(play.reach("logos to intro", "GIntroScene", kLogosMs));
    play.shoot("02-intro", kIntro, {"backdrop=common", "track=common"});
    // No player yet: the main menu opens the player selection and the name entry over itself.
    ASSERT_TRUE(play.arrive("intro to name entry", "GSelectPlayerInputNameScene", kLoadingMs + kScreenMs,
                            "03-name-entry", kNameEntry, {}));

    // The field holds the proposed name: the caret to its end, the name erased, "Tester" typed.
    ASSERT_TRUE(play.click(kNameEntry, "Scene/EditNode"));
    play.key(SDLK_END, SDL_SCANCODE_END);
    for (int i = 0; i < 16; ++i) {
        play.key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    }
    play.type("Tester");
    play.shoot("04-name-typed", kNameEntry, {});
    ASSERT_TRUE(play.click(kNameEntry, "Scene/OkButton"));
    ASSERT_TRUE(play.arrive("name entry to selection", "GSelectPlayerScene", kScreenMs, "05-selection",
                            kSelection, {}));
    ASSERT_TRUE(play.click(kSelection, "Scene/OkButton"));
    ASSERT_TRUE(
        play.arrive("selection to main menu", "GChoiceLevelScene", kScreenMs, "06-main-menu", kMainMenu, {}));

    // The first game: the cartoon, skipped, then the map.
    ASSERT_TRUE(play.click(kMainMenu, "Scene/GameButton"));
    ASSERT_TRUE(play.arrive("main menu to cartoon", "GCartoonScene", kLoadingMs, "07-cartoon", kCartoon, {}));
    ASSERT_TRUE(play.click(kCartoon, "SkipButton"));
    ASSERT_TRUE(play.arrive("cartoon to map", "GMapScene", kLoadingMs, "08-map", kMap, {"level1=open"}));

    // Level 1 stands under the arrow: one press starts it.
    ASSERT_TRUE(play.click(kMap, "Scene/1"));
    ASSERT_TRUE(play.arrive("map to level 1's loading", "GIntroScene", kScreenMs, "09-level-loading", kIntro,
                            {"backdrop=level"}));
    ASSERT_TRUE(play.arrive("map to level 1", "GGamePlayScene", kLoadingMs, "10-level-start", kLevel1, {}));
    ASSERT_TRUE(play.click(kInterface, "start_panel"));
    ASSERT_TRUE(play.click(kLevel1, "field"));
    ASSERT_TRUE(play.click(kLevel1, "Scene/level_objects/building"));
    play.settle(300);
    play.shoot("11-build-panel", kLevel1, {});
    ASSERT_TRUE(play.click(kInterface, "active_panel/farm_build"));
    // The gold medal, and the builder's bronze badge for the farm.
    ASSERT_TRUE(play.arrive("level 1 won", "GLevelResultsScene", kLevelWonMs, "12-results", kResults,
                            {"medal=gold", "award=bronze"}));
    ASSERT_TRUE(play.click(kResults, "Scene/ContinueButton"));
    ASSERT_TRUE(play.arrive("results to map", "GMapScene", kLoadingMs, "13-map-after", kMap,
                            {"level1=gold", "level2=open"}));

    // With no player yet the main menu hands over to the name entry in the frame it arrives, so
    // the name entry is the first screen a frame shows after the intro.
    EXPECT_TRUE(
        cameInOrder(play.scenesSeen(), {"GLogosScene", "GIntroScene", "GSelectPlayerInputNameScene",
                                        "GSelectPlayerScene", "GChoiceLevelScene", "GCartoonScene",
                                        "GMapScene", "GGamePlayScene", "GLevelResultsScene", "GMapScene"}));

    // The win as the profile file holds it.
    CRefHolder<tov::CProfileManager> saved = play.savedProfiles();
    const tov::CProfile* player = saved->getActiveProfile();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(narrow(player->getName()), "Tester");
    EXPECT_EQ(player->getInt("Level1"), 1) << "won within the gold timing";
    EXPECT_GT(player->getFloat("timeLevel1"), 0.0f);
    EXPECT_EQ(player->getInt("Level2"), 4);
    EXPECT_TRUE(player->getBool("Cartoon"));
    for (uint32_t i = 0; i < game::AwardStats::KEY_COUNT; ++i) {
        EXPECT_TRUE(player->hasProperty(game::AwardStats::getKey(i))) << game::AwardStats::getKey(i);
    }
    EXPECT_EQ(player->getInt("building_ready"), 1);
    EXPECT_EQ(player->getInt("enemy_kill"), 0);
    for (uint32_t i = 0; i < player->getCount(); ++i) {
        const CString& name = player->getNameAt(i);
        play.report(std::string("profile ") + name.c_str() + "=" + player->getString(name).c_str());
    }
}

void playRestart(CPlay& play) {
    // The saved player is active: the main menu greets them without the player screens.
    ASSERT_TRUE(play.arrive("restart to main menu", "GChoiceLevelScene", kLogosMs + kLoadingMs,
                            "01-main-menu", kMainMenu, {}));
    EXPECT_EQ(play.game().currentSceneClass(), "GChoiceLevelScene");
    EXPECT_NE(play.textAt("Scene/WelcomeText").find("Tester"), std::string::npos)
        << play.textAt("Scene/WelcomeText");
    // The cartoon was seen: the game button leads to the map.
    ASSERT_TRUE(play.click(kMainMenu, "Scene/GameButton"));
    ASSERT_TRUE(play.reach("main menu to map", "GMapScene", kLoadingMs));
    play.settle(kSettleMs);
    // Level 1 carries its gold flag, level 2 is open.
    play.shoot("02-map", kMap, {"level1=gold", "level2=open"});
    for (const std::string& scene : play.scenesSeen()) {
        EXPECT_NE(scene, "GSelectPlayerScene");
        EXPECT_NE(scene, "GSelectPlayerInputNameScene");
        EXPECT_NE(scene, "GCartoonScene");
    }
}

const char* const kOptions = "scenes/OptionsScene.tscn";
const char* const kCredits = "scenes/AuthorsScene.tscn";
const char* const kQuit = "scenes/QuitScene.tscn";
const char* const kDelete = "scenes/DeletePlayerScene.tscn";
const char* const kAwards = "scenes/AchivmentsScene.tscn";
const char* const kPause = "scenes/GameMenuScene.tscn";

// A new player in a 1024 x 768 window: Full screen switched off in the options where the
// desktop allows a window, then every screen a player meets, each with its controls inside the
// window and under the pointer where the layout says, into level 1, won, and back to the map.
void playWindowRun(CPlay& play) {
    ASSERT_TRUE(play.arrive("intro to name entry", "GSelectPlayerInputNameScene",
                            kLogosMs + kLoadingMs + kScreenMs, "01-name-entry", kNameEntry, {}));
    ASSERT_TRUE(play.click(kNameEntry, "Scene/OkButton"));
    ASSERT_TRUE(play.reach("name entry to selection", "GSelectPlayerScene", kScreenMs));
    ASSERT_TRUE(play.click(kSelection, "Scene/OkButton"));
    ASSERT_TRUE(play.arrive("selection to main menu", "GChoiceLevelScene", kScreenMs, "02-main-menu-full",
                            kMainMenu, {}));
    const auto isWindow = [&] { return play.screenSize().width == 1024 && play.screenSize().height == 768; };
    if (!isWindow()) {
        // A desktop above 800 pixels: the options switch Full screen off for a 1024 x 768 window.
        ASSERT_TRUE(play.click(kMainMenu, "Scene/OptionsButton"));
        ASSERT_TRUE(play.reach("main menu to options", "GOptionsScene", kScreenMs));
        play.settle(kSettleMs);
        ASSERT_TRUE(play.click(kOptions, "Scene/FullscreenButton"));
        play.settle(kSettleMs);
        ASSERT_TRUE(isWindow()) << play.screenSize().width << " x " << play.screenSize().height;
        ASSERT_TRUE(play.click(kOptions, "Scene/BackButton"));
        ASSERT_TRUE(play.reach("options to main menu", "GChoiceLevelScene", kScreenMs));
        play.settle(kSettleMs);
    }
    play.report("window " + std::to_string(play.screenSize().width) + " x " +
                std::to_string(play.screenSize().height));
    play.checkControls("the main menu", kMainMenu, play.currentScene());
    play.shoot("03-main-menu", kMainMenu, {});
    struct SOverlayStep {
        const char* open;
        const char* sceneClass;
        const char* file;
        const char* shot;
        const char* close;
    };
    const SOverlayStep overlays[] = {
        {"Scene/OptionsButton", "GOptionsScene", kOptions, "04-options", "Scene/BackButton"},
        {"Scene/AuthorsButton", "GAuthorsScene", kCredits, "05-credits", "Scene/OkButton"},
        {"Scene/QuitButton", "GQuitScene", kQuit, "06-quit", "Scene/NoButton"}};
    for (const SOverlayStep& overlay : overlays) {
        ASSERT_TRUE(play.click(kMainMenu, overlay.open));
        ASSERT_TRUE(play.arrive(overlay.open, overlay.sceneClass, kScreenMs, overlay.shot, overlay.file, {}));
        play.checkControls(overlay.shot, overlay.file, play.currentScene());
        ASSERT_TRUE(play.click(overlay.file, overlay.close));
        ASSERT_TRUE(play.reach(overlay.close, "GChoiceLevelScene", kScreenMs));
        play.settle(kSettleMs);
    }
    // The player screens: the selection, a second name entry, the delete question.
    ASSERT_TRUE(play.click(kMainMenu, "Scene/ChangeLoginButton"));
    ASSERT_TRUE(play.arrive("main menu to selection", "GSelectPlayerScene", kScreenMs, "07-selection",
                            kSelection, {}));
    play.checkControls("the selection", kSelection, play.currentScene());
    ASSERT_TRUE(play.click(kSelection, "Scene/NewPlayerButton"));
    ASSERT_TRUE(play.arrive("selection to name entry", "GSelectPlayerInputNameScene", kScreenMs,
                            "08-name-entry", kNameEntry, {}));
    play.checkControls("the name entry", kNameEntry, play.currentScene());
    ASSERT_TRUE(play.click(kNameEntry, "Scene/CancelButton"));
    ASSERT_TRUE(play.reach("name entry to selection", "GSelectPlayerScene", kScreenMs));
    play.settle(kSettleMs);
    ASSERT_TRUE(play.click(kSelection, "Scene/DeletePlayerButton"));
    ASSERT_TRUE(play.arrive("selection to delete question", "GDeletePlayerScene", kScreenMs, "09-delete",
                            kDelete, {}));
    EXPECT_NE(play.textAt("Scene/question").find("Player"), std::string::npos)
        << play.textAt("Scene/question");
    play.checkControls("the delete question", kDelete, play.currentScene());
    ASSERT_TRUE(play.click(kDelete, "Scene/NoButton"));
    ASSERT_TRUE(play.reach("delete question to selection", "GSelectPlayerScene", kScreenMs));
    play.settle(kSettleMs);
    ASSERT_TRUE(play.click(kSelection, "Scene/OkButton"));
    ASSERT_TRUE(play.reach("selection to main menu", "GChoiceLevelScene", kScreenMs));
    play.settle(kSettleMs);
    // The cartoon, the map and the awards.
    ASSERT_TRUE(play.click(kMainMenu, "Scene/GameButton"));
    ASSERT_TRUE(play.arrive("main menu to cartoon", "GCartoonScene", kLoadingMs, "10-cartoon", kCartoon, {}));
    play.checkControls("the cartoon", kCartoon, play.currentScene());
    ASSERT_TRUE(play.click(kCartoon, "SkipButton"));
    ASSERT_TRUE(play.arrive("cartoon to map", "GMapScene", kLoadingMs, "11-map", kMap, {"level1=open"}));
    play.checkControls("the map", kMap, play.currentScene());
    play.shoot("12-map-bubble", kMap, {});
    ASSERT_TRUE(play.click(kMap, "AchivmentsButton"));
    ASSERT_TRUE(play.arrive("map to awards", "GAchivmentsScene", kScreenMs, "13-awards", kAwards, {}));
    play.checkControls("the awards", kAwards, play.currentScene());
    ASSERT_TRUE(play.click(kAwards, "Scene/2"));
    play.settle(kSettleMs);
    play.checkControls("the journey", kAwards, play.currentScene());
    play.shoot("14-journey", kAwards, {});
    ASSERT_TRUE(play.click(kAwards, "Scene/3"));
    play.settle(kSettleMs);
    play.checkControls("the hero", kAwards, play.currentScene());
    play.shoot("15-hero", kAwards, {});
    ASSERT_TRUE(play.click(kAwards, "ExitButton"));
    ASSERT_TRUE(play.reach("awards to map", "GMapScene", kScreenMs));
    play.settle(kSettleMs);
    // Level 1, its interface, the pause menu and the results.
    ASSERT_TRUE(play.click(kMap, "Scene/1"));
    ASSERT_TRUE(play.reach("map to level 1's loading", "GIntroScene", kScreenMs));
    ASSERT_TRUE(play.arrive("map to level 1", "GGamePlayScene", kLoadingMs, "16-level-start", kLevel1, {}));
    ASSERT_TRUE(play.click(kInterface, "start_panel"));
    ASSERT_TRUE(play.click(kLevel1, "field"));
    play.checkControls("level 1", kLevel1, play.currentScene());
    play.checkControls("level 1's interface", kInterface, play.interfaceNode());
    ASSERT_TRUE(play.click(kLevel1, "Scene/level_objects/building"));
    play.settle(300);
    play.checkControls("the build panel", kInterface, play.interfaceNode());
    play.shoot("17-build-panel", kLevel1, {});
    ASSERT_TRUE(play.click(kInterface, "menu_button"));
    ASSERT_TRUE(play.arrive("level 1 to pause", "GGameMenuScene", kScreenMs, "18-pause", kPause, {}));
    play.checkControls("the pause menu", kPause, play.currentScene());
    ASSERT_TRUE(play.click(kPause, "Scene/ResumeButton"));
    ASSERT_TRUE(play.reach("pause to level 1", "GGamePlayScene", kScreenMs));
    play.settle(kSettleMs);
    ASSERT_TRUE(play.click(kLevel1, "Scene/level_objects/building"));
    play.settle(300);
    ASSERT_TRUE(play.click(kInterface, "active_panel/farm_build"));
    ASSERT_TRUE(play.arrive("level 1 won", "GLevelResultsScene", kLevelWonMs, "19-results", kResults,
                            {"medal=gold", "award=bronze"}));
    play.checkControls("the results", kResults, play.currentScene());
    ASSERT_TRUE(play.click(kResults, "Scene/ContinueButton"));
    ASSERT_TRUE(play.arrive("results to map", "GMapScene", kLoadingMs, "20-map-after", kMap,
                            {"level1=gold", "level2=open"}));
}

// One run, in the process the parent started: the script the environment names.
TEST(PlayThroughRun, PlaysTheScript) {
    const char* script = std::getenv(kScriptVariable);
    if (script == nullptr) {
        GTEST_SKIP() << "started by the PlayThrough tests";
    }
    CPlay play;
    ASSERT_TRUE(play.game().start());
    if (std::string(script) == "restart") {
        playRestart(play);
    } else if (std::string(script) == "window") {
        playWindowRun(play);
    } else {
        playFirstRun(play);
    }
    play.writeReport();
    play.game().stop();
    for (const std::string& line : play.errorLines()) {
        ADD_FAILURE() << line;
    }
}

// The folders of one installation: the working folder with data.tca and game.cfg only, the
// user and common data folders, and the run's folder of screenshots, log and report.
struct SInstallation {
    std::string work;
    tov::test::SGameHomes homes;
};

// Runs this program once more with the script on the installation; false when it failed (its
// log's tail printed).
bool runScript(const SInstallation& where, const std::string& script, const std::string& runFolder,
               const std::string& layout, bool offscreen) {
    std::filesystem::remove_all(runFolder);
    std::filesystem::create_directories(runFolder);
    const std::string log = runFolder + "/game.log";
    std::vector<std::string> arguments = {"/usr/bin/env", "-u", "SDL_VIDEODRIVER", "-C", where.work};
    if (offscreen) {
        arguments.push_back("SDL_VIDEODRIVER=offscreen");
    }
    for (const std::string& setting : where.homes.settings()) {
        arguments.push_back(setting);
    }
    for (const std::string& setting :
         {std::string("ALSOFT_DRIVERS=null"), std::string(kScriptVariable) + "=" + script,
          std::string(kRunVariable) + "=" + runFolder, std::string(kLayoutVariable) + "=" + layout,
          std::string(kLogVariable) + "=" + log, tov::test::getTestProgramPath(),
          std::string("--gtest_filter=PlayThroughRun.PlaysTheScript")}) {
        arguments.push_back(setting);
    }
    const tov::test::SChildExit exit = tov::test::runProgram("/usr/bin/env", arguments, log);
    if (exit.exited && exit.exitCode == 0) {
        return true;
    }
    const std::vector<std::string> lines = linesOf(readText(log));
    std::string tail;
    for (size_t i = lines.size() > 60 ? lines.size() - 60 : 0; i < lines.size(); ++i) {
        tail += lines[i] + "\n";
    }
    ADD_FAILURE() << script << " run in " << runFolder << " failed (exit " << exit.exitCode << ", signal "
                  << exit.signal << "):\n"
                  << tail;
    return false;
}

// The sample data, generated and its layout written, for the runs of a test.
class PlayThrough : public ::testing::Test {
protected:
    void SetUp() override {
        datagen::generateSampleData(m_sample);
        ASSERT_TRUE(m_sample.problems.empty());
        m_layout = m_folder.file(datagen::kLayoutFileName);
        ASSERT_TRUE(datagen::writeDiskFile(m_layout, m_sample.layout));
    }

    // Starts the virtual X server of the size; true when the runs fall back to SDL's offscreen
    // video instead.
    bool offscreen(int width, int height) {
        return !tov::test::CVirtualXServer::isInstalled() || !m_server.start(width, height);
    }

    // A fresh installation of the sample data under the temporary folder's name.
    SInstallation install(const char* name) {
        const std::string root = m_folder.file(name);
        SInstallation where{root + "/work", tov::test::SGameHomes(root)};
        EXPECT_TRUE(datagen::writeInstallation(m_sample, where.work));
        return where;
    }

    datagen::SSampleData m_sample;
    tov::test::CTempFolder m_folder;
    std::string m_layout;
    tov::test::CVirtualXServer m_server;
};

// Two first runs from fresh folders and a restart on the first one's folders; the two first runs
// leave the same profile and see the same probes.
TEST_F(PlayThrough, FromTheLogosToAWonLevelAndBackAgain) {
    const bool headless = offscreen(1366, 768);
    const std::string runs = TOV_PLAY_OUTPUT_DIR;
    const std::vector<SInstallation> installations = {install("a"), install("b")};
    const bool first = runScript(installations[0], "first", runs + "/first", m_layout, headless);
    const bool second = runScript(installations[1], "first", runs + "/second", m_layout, headless);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(readText(runs + "/first/report.txt"), readText(runs + "/second/report.txt"));
    std::vector<std::string> work;
    for (const auto& entry : std::filesystem::directory_iterator(installations[0].work)) {
        work.push_back(entry.path().filename().string());
    }
    std::sort(work.begin(), work.end());
    EXPECT_EQ(work, (std::vector<std::string>{"data.tca", "game.cfg"}));
    EXPECT_TRUE(runScript(installations[0], "restart", runs + "/restart", m_layout, headless));
}

// A new player at a person's screens in a 1024 x 768 window, on a desktop taller than 800
// pixels so that Full screen may go off: every screen's controls inside the window and each under
// the pointer where the layout puts it.
TEST_F(PlayThrough, InAFourByThreeWindow) {
    const bool headless = offscreen(1600, 900);
    EXPECT_TRUE(
        runScript(install("w"), "window", std::string(TOV_PLAY_OUTPUT_DIR) + "/window", m_layout, headless));
}

} // namespace
