// The real program played as a person plays it: `tov` runs as a child process on an X server of
// the test's own, from a folder holding only the packed sample data and game.cfg, and every input
// reaches it through the X server, as a hand's mouse and keyboard give it, with a person's pauses
// drawn from a seeded generator (TOV_PLAYER_SEED repeats a run). Where to press comes from the
// generator's layout file and the level files, through the window's letterbox; where the game is
// comes from its log and from pictures of the X server's screen. A step that does not arrive in
// its time, a crash, an ERR line or a probe of the wrong colour fails the run, naming the step,
// with a picture and the log's tail beside it. The soak plays the same hand at random.

#include "tools/datagen/Campaign.h"
#include "tools/datagen/Generator.h"
#include "tools/datagen/ScreenFiles.h"

#include "engine/core/ReferenceCounted.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/VirtualFileSystem.h"
#include "game/shell/GameController.h"
#include "game/shell/GameSecrets.h"
#include "game/story/MedalType.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GameHomes.h"
#include "tests/support/SampleLayout.h"
#include "tests/support/HostForms.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualXServer.h"
#include "tests/support/XTestInput.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Last: the X headers' macros (None, Bool) would clash with names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#undef None
#undef Bool

namespace {

using namespace datagen::screens;
using tov::test::SLayoutRect;
using tov::test::SScreenPoint;
using Clock = std::chrono::steady_clock;

// ---- The sample data ---------------------------------------------------------------------------

// The generated data, made once per program.
const datagen::SSampleData& sampleData() {
    static const datagen::SSampleData* const sample = [] {
        auto* made = new datagen::SSampleData();
        datagen::generateSampleData(*made);
        return made;
    }();
    return *sample;
}

const std::map<std::string, tov::test::SLayoutScreen>& layout() {
    static const auto* const screens =
        new std::map<std::string, tov::test::SLayoutScreen>(tov::test::readSampleLayout(sampleData().layout));
    return *screens;
}

// A level object as its level file places it: its name, the place of its picture in design
// pixels, and its order among the objects of that name.
struct SLevelObject {
    std::string name;
    SLayoutRect rect;
};

std::string attributeAfter(const std::string& text, size_t from, size_t to, const std::string& property) {
    const std::string key = "Name=\"" + property + "\" Value=\"";
    const size_t at = text.find(key, from);
    if (at == std::string::npos || at > to) {
        return std::string();
    }
    const size_t start = at + key.size();
    return text.substr(start, text.find('"', start) - start);
}

std::vector<double> numbersOf(const std::string& text) {
    std::vector<double> numbers;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ';');) {
        numbers.push_back(std::atof(part.c_str()));
    }
    return numbers;
}

// The nodes of the type in the scene file's text, in the file's order: their names and places
// (a size of 0 where the node has no bounds).
std::vector<SLevelObject> sceneNodes(const std::string& text, const std::string& type) {
    std::vector<SLevelObject> nodes;
    const std::string marker = "Type=\"" + type + "\"";
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        const size_t end = text.find("</Properties>", at);
        SLevelObject node;
        node.name = attributeAfter(text, at, end, "Name");
        const std::vector<double> position = numbersOf(attributeAfter(text, at, end, "Position"));
        const std::vector<double> bounds = numbersOf(attributeAfter(text, at, end, "Bounds"));
        if (position.size() >= 2) {
            node.rect = SLayoutRect{position[0], position[1], bounds.size() >= 2 ? bounds[0] : 0,
                                    bounds.size() >= 2 ? bounds[1] : 0};
            nodes.push_back(node);
        }
    }
    return nodes;
}

// The text of the sample data's file; empty when there is none.
const std::string& dataFile(const std::string& path) {
    return sampleData().kit.data.file(path);
}

// The level objects of the level's scene file, in the file's order.
std::vector<SLevelObject> levelObjects(int level) {
    std::vector<SLevelObject> objects;
    for (const SLevelObject& object : sceneNodes(dataFile(levelScene(level)), "CUniversalObjectNode")) {
        if (object.rect.w > 0 && object.rect.h > 0) {
            objects.push_back(object);
        }
    }
    return objects;
}

// The place of the part of the template (a node of the level templates' file) relative to the
// template's origin; false when the template has no such part.
bool templatePart(const std::string& templateName, const std::string& part, SLayoutRect& rect) {
    const std::string& templates = dataFile("levels/TemplateCollection.tscn");
    const size_t start = templates.find("<string Name=\"Name\" Value=\"" + templateName + "\" />");
    if (start == std::string::npos) {
        return false;
    }
    // The next template begins one level in from the collection.
    const size_t next = templates.find("\n\t<SceneNode", start);
    const size_t at = templates.find("<string Name=\"Name\" Value=\"" + part + "\" />", start);
    if (at == std::string::npos || at > next) {
        return false;
    }
    const size_t end = templates.find("</Properties>", at);
    const std::vector<double> position = numbersOf(attributeAfter(templates, at, end, "Position"));
    const std::vector<double> bounds = numbersOf(attributeAfter(templates, at, end, "Bounds"));
    if (position.size() < 2 || bounds.size() < 2) {
        return false;
    }
    rect = SLayoutRect{position[0], position[1], bounds[0], bounds[1]};
    return true;
}

// The level's button beside the home that buys a warrior: its place in the home's template,
// moved with the home to where the level file puts it.
bool warriorButton(int level, SLayoutRect& rect) {
    const std::vector<SLevelObject> homes = sceneNodes(dataFile(levelScene(level)), "CHumanControllerNode");
    if (homes.empty() || !templatePart("home", "add_warrior_button", rect)) {
        return false;
    }
    rect.x += homes[0].rect.x;
    rect.y += homes[0].rect.y;
    return true;
}

// Where the charged cloud of the weather hangs: above the foot of its tower.
constexpr double kCloudRise = 45.0;

bool cloudSpot(int level, const std::string& weather, double& x, double& y) {
    for (const SLevelObject& tower : sceneNodes(dataFile(levelScene(level)), "GWeatherTowerNode")) {
        if (tower.name == "altar_" + weather) {
            x = tower.rect.x;
            y = tower.rect.y - kCloudRise;
            return true;
        }
    }
    return false;
}

// ---- The hand's pace ---------------------------------------------------------------------------

// Where on a level object's picture the hand aims, as a fraction of its bounds: the middle of its
// foot, drawn on every look (a scaffold's frame leaves gaps higher up that the field shows through).
constexpr double kObjectAimX = 0.5;
constexpr double kObjectAimY = 0.8;

// The pauses of a person's hand, drawn from a seeded generator.
class CPace {
public:
    explicit CPace(uint32_t seed) : m_random(seed) {}

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    void pause(int low, int high) { std::this_thread::sleep_for(std::chrono::milliseconds(between(low, high))); }
    void beforePress() { pause(100, 600); }
    void whilePressed() { pause(50, 200); }
    void betweenKeys() { pause(40, 150); }
    std::mt19937& random() { return m_random; }

private:
    std::mt19937 m_random;
};

// The run's seed: TOV_PLAYER_SEED when set, else a fresh one; printed so a run can be repeated.
uint32_t runSeed() {
    const char* given = std::getenv("TOV_PLAYER_SEED");
    const uint32_t seed =
        given != nullptr ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10)) : std::random_device()();
    std::printf("person player seed %u (TOV_PLAYER_SEED=%u repeats this run)\n", seed, seed);
    return seed;
}

// ---- Pictures of the X server's screen -----------------------------------------------------------

struct SPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

bool writePng(const std::string& path, const SPicture& picture) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t pixel = picture.at(x, y);
            row[x * 3] = static_cast<png_byte>(pixel >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(pixel >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(pixel);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

// Where the game's window lies on the screen.
struct SWindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// ---- The person --------------------------------------------------------------------------------

std::vector<std::string> linesOfFile(const std::string& path) {
    const std::vector<unsigned char> bytes = tov::test::readFileBytes(path);
    std::vector<std::string> lines;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// OpenAL's lines about a machine without a sound device are no fault of the game.
bool isForgivenError(const std::string& line) {
    return line.find("OpenAL") != std::string::npos || line.find("audio device") != std::string::npos ||
           line.find("sound device") != std::string::npos;
}

// How many times as fast as a real one the stepped clock may run (TOV_PLAYER_PACE sets another
// bound, 0 none). Unbounded, a fast machine runs it many times as fast: each of the hand's
// pauses then lasts seconds in the game, longer than a person's, and fights and fires the levels
// time for a person are over before the hand has answered them.
int steppedPace() {
    const char* value = std::getenv("TOV_PLAYER_PACE");
    return value != nullptr ? std::max(0, std::atoi(value)) : 4;
}

// The game's line at each change of scene: the results, a dialogue or the pause menu coming over
// a level, the way back to it.
const char* const kSceneChange = "OnEventSceneNotifyNavigatePreview";

// How a run is made.
struct SRunSetup {
    int screenWidth = 1366;
    int screenHeight = 768;
    bool steppedClock = true;
    // How the hand moves the pointer: as a mouse does, or warped point by point as input scripts
    // and remote desktops do.
    tov::test::EPointerMotion motion = tov::test::EPointerMotion::Device;
    // Settings for the program's environment ("NAME=value").
    std::vector<std::string> extra;
};

// The program, the X server it shows on, and the hand on that server's pointer and keys. Each
// step returns false once the run has failed; the failure names its step.
class CPerson {
public:
    CPerson(const std::string& folder, const SRunSetup& setup, uint32_t seed)
        : m_folder(folder), m_setup(setup), m_pace(seed), m_homes(folder + "/homes") {}

    ~CPerson() {
        stopProgram();
        if (m_display) {
            XCloseDisplay(m_display);
        }
    }

    // The X server, the installation and the hand; false when there is no X server to use.
    bool prepare() {
        std::filesystem::create_directories(m_folder);
        if (!datagen::writeInstallation(sampleData(), m_folder + "/work")) {
            return fail("install", "the sample data could not be written");
        }
        if (!m_server.start(m_setup.screenWidth, m_setup.screenHeight) || !m_hand.open()) {
            return fail("X server", "no X server with its test extension");
        }
        m_hand.setMotion(m_setup.motion);
        m_display = XOpenDisplay(nullptr);
        return m_display != nullptr || fail("X server", "no connection");
    }

    // Starts the program on the installation; the log is its standard output.
    bool startProgram(const std::string& name) {
        m_log = m_folder + "/" + name + ".log";
        m_logLine = 0;
        m_lines.clear();
        m_logRead = 0;
        m_logRest.clear();
        m_linesChecked = 0;
        std::vector<std::string> arguments = {"-u", "SDL_VIDEODRIVER", "-C", m_folder + "/work"};
        for (const std::string& setting : m_homes.settings()) {
            arguments.push_back(setting);
        }
        arguments.push_back("ALSOFT_DRIVERS=null");
        arguments.push_back("ASAN_OPTIONS=detect_leaks=0");
        if (m_setup.steppedClock) {
            arguments.push_back("TOV_TEST_STEPPED_CLOCK=1");
            arguments.push_back("TOV_TEST_STEPPED_PACE=" + std::to_string(steppedPace()));
        }
        for (const std::string& setting : m_setup.extra) {
            arguments.push_back(setting);
        }
        arguments.push_back(TOV_GAME_PROGRAM_PATH);
        m_child = tov::test::startProgram("/usr/bin/env", arguments, m_log);
        m_running = m_child > 0;
        return m_running || fail("start " + name, "the program did not start");
    }

    // Closes the program as the window's close button does and waits for it to end.
    bool closeProgram(const std::string& step) {
        if (!m_running) {
            return fail(step, "the program is not running");
        }
        if (!healthy(step)) {
            return false;
        }
        ::kill(m_child, SIGTERM);
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        tov::test::SChildExit exit;
        while (!tov::test::pollProgram(m_child, exit)) {
            if (Clock::now() > deadline) {
                ::kill(m_child, SIGKILL);
                while (!tov::test::pollProgram(m_child, exit)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                m_running = false;
                return fail(step, "the program did not end within 20 s");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_running = false;
        return checkErrors(step);
    }

    // ---- What the player sees ----

    // The game's window: the topmost mapped top-level window of a game's size (a window left over
    // from a switch of the window mode lies below it).
    bool window(SWindowPlace& place) {
        Window root = DefaultRootWindow(m_display);
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, root, &root, &parent, &children, &count)) {
            return false;
        }
        long best = 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable ||
                attributes.c_class != InputOutput) {
                continue;
            }
            const long area = static_cast<long>(attributes.width) * attributes.height;
            if (attributes.width >= 640 && attributes.height >= 480) {
                best = area;
                Window child = 0;
                int x = 0;
                int y = 0;
                XTranslateCoordinates(m_display, children[i], root, 0, 0, &x, &y, &child);
                place = SWindowPlace{x, y, attributes.width, attributes.height};
            }
        }
        if (children) {
            XFree(children);
        }
        return best > 0;
    }

    SPicture picture() {
        const int screen = DefaultScreen(m_display);
        return pictureOf(0, 0, DisplayWidth(m_display, screen), DisplayHeight(m_display, screen));
    }

    // The part of the screen from (left, top), of the size: quicker to take than the whole.
    SPicture pictureOf(int left, int top, int width, int height) {
        SPicture shot;
        const int screen = DefaultScreen(m_display);
        left = std::max(left, 0);
        top = std::max(top, 0);
        shot.width = std::min(width, DisplayWidth(m_display, screen) - left);
        shot.height = std::min(height, DisplayHeight(m_display, screen) - top);
        if (shot.width <= 0 || shot.height <= 0) {
            return SPicture();
        }
        XImage* image =
            XGetImage(m_display, DefaultRootWindow(m_display), left, top, static_cast<unsigned>(shot.width),
                      static_cast<unsigned>(shot.height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return SPicture();
        }
        shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                shot.pixels[static_cast<size_t>(y) * shot.width + x] =
                    static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
            }
        }
        XDestroyImage(image);
        return shot;
    }

    void savePicture(const std::string& name) { writePng(m_folder + "/" + name + ".png", picture()); }

    // The screen point of the design point in the window at place, through its letterbox.
    static SScreenPoint onScreen(const SWindowPlace& place, double x, double y) {
        const game::SLetterbox box = game::computeLetterbox(tov::core::CSize(place.width, place.height));
        return SScreenPoint{place.x + static_cast<int>(std::lround(box.offset + x * box.scale.x)),
                            place.y + static_cast<int>(std::lround(y * box.scale.y))};
    }

    // As onScreen; false when the point lies outside the window.
    static bool inWindow(const SWindowPlace& place, double x, double y, SScreenPoint& point) {
        point = onScreen(place, x, y);
        return point.x >= place.x && point.y >= place.y && point.x < place.x + place.width &&
               point.y < place.y + place.height;
    }

    // The screen point of the design point, through the window's letterbox; false when it lies
    // outside the window.
    bool toScreen(double x, double y, SScreenPoint& point) {
        SWindowPlace place;
        return window(place) && inWindow(place, x, y, point);
    }

    // Whether the screen's probes of no state and of the states given ("probe=state") show their
    // colours; what is wrong goes into wrong.
    bool probesShow(const std::string& screenFile, const std::vector<std::string>& states, std::string& wrong) {
        const auto screen = layout().find(screenFile);
        if (screen == layout().end()) {
            wrong = "no probes";
            return false;
        }
        const SPicture shot = picture();
        SWindowPlace place;
        if (shot.pixels.empty() || !window(place)) {
            wrong = "no picture";
            return false;
        }
        bool any = false;
        for (const tov::test::SLayoutProbe& probe : screen->second.probes) {
            const std::string named = probe.name + "=" + probe.state;
            if (!probe.state.empty() && std::find(states.begin(), states.end(), named) == states.end()) {
                continue;
            }
            const SScreenPoint from = onScreen(place, probe.rect.x, probe.rect.y);
            const SScreenPoint to = onScreen(place, probe.rect.x + probe.rect.w, probe.rect.y + probe.rect.h);
            if (from.x < place.x || to.x > place.x + place.width) {
                continue; // cropped by a narrower window
            }
            double sum[3] = {0, 0, 0};
            int count = 0;
            for (int y = std::max(from.y, 0); y < std::min(to.y, shot.height); ++y) {
                for (int x = std::max(from.x, 0); x < std::min(to.x, shot.width); ++x) {
                    const uint32_t pixel = shot.at(x, y);
                    sum[0] += (pixel >> 16) & 0xFF;
                    sum[1] += (pixel >> 8) & 0xFF;
                    sum[2] += pixel & 0xFF;
                    ++count;
                }
            }
            any = true;
            for (int channel = 0; channel < 3 && count > 0; ++channel) {
                const double expected = (probe.color >> (16 - 8 * channel)) & 0xFF;
                if (std::fabs(sum[channel] / count - expected) > kProbeTolerance) {
                    char text[160];
                    std::snprintf(text, sizeof(text), "probe %s %s shows %.0f %.0f %.0f, not %06x", probe.name.c_str(),
                                  probe.state.c_str(), sum[0] / count, sum[1] / count, sum[2] / count,
                                  probe.color & 0xFFFFFFu);
                    wrong = text;
                    return false;
                }
            }
        }
        if (!any) {
            wrong = "no probe applies";
        }
        return any;
    }

    // ---- Waiting ----

    // Waits until shows holds (it names what is wrong meanwhile); the step fails with the last
    // wrong when the time runs out.
    bool waitFor(const std::string& step, int seconds, const std::function<bool(std::string& wrong)>& shows) {
        std::string wrong;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline) {
            if (!healthy(step)) {
                return false;
            }
            if (shows(wrong)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return fail(step, "not there within " + std::to_string(seconds) + " s: " + wrong);
    }

    // Waits until the screen's probes show.
    bool waitScreen(const std::string& step, const std::string& screenFile, const std::vector<std::string>& states,
                    int seconds) {
        return waitFor(step, seconds, [&](std::string& wrong) { return probesShow(screenFile, states, wrong); });
    }

    // The colour of the medal the results screen shows; empty when it shows none.
    std::string resultsMedal(std::string& wrong) {
        for (const char* medal : {"gold", "silver", "bronze"}) {
            if (probesShow(kResults, {std::string("medal=") + medal}, wrong)) {
                return medal;
            }
        }
        return std::string();
    }

    // Whether the results screen shows a medal.
    bool resultsShow() {
        std::string wrong;
        return !resultsMedal(wrong).empty();
    }

    // Whether the results screen is coming: the game leaves the level for it or its Continue
    // button has the focus (a line after the mark). Its medal is no sign yet: the screen may still
    // be coming in over the level, which a press meant for the level would hit (waitResults reads
    // the medal once it has settled); nor is the medal's probe alone, as a level's ground of a
    // like colour shows through it before.
    bool resultsUp() {
        return !lastLog(kSceneChange).empty() ||
               !lastLog("Node was focused: ContinueButton").empty();
    }

    // Waits for the results screen with a medal of any colour: on the stepped clock the game's
    // time runs ahead of the hand's real pauses, so the medal's colour is no measure of the play.
    // The medal shown is kept for the level: the map must show that flag.
    bool waitResults(const std::string& step, int level, int seconds) {
        bool settled = false;
        return waitFor(step, seconds, [this, level, &settled](std::string& wrong) {
            if (lastLog("Node was focused: ContinueButton").empty()) {
                wrong = "the results' Continue button has no focus";
                return false;
            }
            // The screen may still be coming in over the level.
            if (!settled) {
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
                settled = true;
            }
            const std::string medal = resultsMedal(wrong);
            if (medal.empty()) {
                return false;
            }
            m_medals[level] = medal;
            return true;
        });
    }

    // The map's probe of the level's flag as its last win left it ("open" before any).
    std::string mapFlag(int level) const {
        const auto medal = m_medals.find(level);
        return "level" + std::to_string(level) + "=" + (medal != m_medals.end() ? medal->second : "open");
    }

    // The map's probes of the flags of every level won so far.
    std::vector<std::string> wonFlags() const {
        std::vector<std::string> flags;
        for (const auto& medal : m_medals) {
            flags.push_back(mapFlag(medal.first));
        }
        return flags;
    }

    // Marks the log's end: waitLog, seesLog and awaitLog look at what comes after.
    void markLog() { m_logLine = logLines().size(); }

    // The log's whole lines so far; each call reads only what the program has written since.
    const std::vector<std::string>& logLines() {
        std::ifstream in(m_log, std::ios::binary);
        if (!in) {
            return m_lines;
        }
        in.seekg(static_cast<std::streamoff>(m_logRead));
        const std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        m_logRead += chunk.size();
        m_logRest += chunk;
        size_t start = 0;
        for (size_t end; (end = m_logRest.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = m_logRest.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            m_lines.push_back(std::move(line));
        }
        m_logRest.erase(0, start);
        return m_lines;
    }

    // Waits until a line after the mark holds the text, then marks after it.
    bool waitLog(const std::string& step, const std::string& text, int seconds) {
        if (seesLog(step, text, seconds)) {
            return true;
        }
        return m_failure.empty() &&
               fail(step, "\"" + text + "\" not in the log within " + std::to_string(seconds) + " s");
    }

    // Whether a line after the mark holds the text within the seconds (then marks after it); no
    // failure when none does.
    bool seesLog(const std::string& step, const std::string& text, int seconds) {
        bool seen = false;
        return awaitLog(step, text, seconds, seen) && seen;
    }

    // How many lines after the mark hold the text.
    size_t countLog(const std::string& text) {
        const std::vector<std::string>& lines = logLines();
        size_t count = 0;
        for (size_t i = m_logLine; i < lines.size(); ++i) {
            count += lines[i].find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    // Whether holds comes true within the seconds (seen tells); false only when the run failed.
    bool awaitFor(const std::string& step, int seconds, const std::function<bool()>& holds, bool& seen) {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
        while (!(seen = holds())) {
            if (!healthy(step)) {
                return false;
            }
            if (Clock::now() > deadline) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    // The last line after the mark that holds the text; empty when none does.
    std::string lastLog(const std::string& text) {
        const std::vector<std::string>& lines = logLines();
        for (size_t i = lines.size(); i > m_logLine; --i) {
            if (lines[i - 1].find(text) != std::string::npos) {
                return lines[i - 1];
            }
        }
        return std::string();
    }

    // As waitLog, but running out of time is an answer, not a failure: for what a person tries
    // again when it does not come (seen tells which).
    bool awaitLog(const std::string& step, const std::string& text, int seconds, bool& seen) {
        seen = false;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
        while (true) {
            const std::vector<std::string>& lines = logLines();
            for (size_t i = m_logLine; i < lines.size(); ++i) {
                if (lines[i].find(text) != std::string::npos) {
                    m_logLine = i + 1;
                    seen = true;
                    return true;
                }
            }
            if (!healthy(step)) {
                return false;
            }
            if (Clock::now() > deadline) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Lets real time pass while watching the program.
    bool rest(const std::string& step, int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return healthy(step);
    }

    // ---- The hand ----

    // Moves the pointer as a hand does: through points between, a few ms apart.
    void glideTo(SScreenPoint to) {
        const SScreenPoint from = m_hand.pointer();
        const int distance = std::abs(to.x - from.x) + std::abs(to.y - from.y);
        const int steps = std::max(1, std::min(24, distance / 24));
        m_hand.moveAlong(tov::test::glidePath(from, to, steps),
                         [this] { std::this_thread::sleep_for(std::chrono::milliseconds(m_pace.between(4, 14))); });
    }

    void clickPoint(SScreenPoint point) {
        glideTo(point);
        m_pace.beforePress();
        pressHere();
    }

    // The button pressed and let go where the pointer is.
    void pressHere() {
        m_hand.buttonDown(1);
        m_pace.whilePressed();
        m_hand.buttonUp(1);
        ++m_inputs;
    }

    // Moves the held button's pointer as a hand drags: in steps, a frame or two apart.
    void dragTo(SScreenPoint to) {
        const SScreenPoint from = m_hand.pointer();
        m_hand.moveAlong(tov::test::glidePath(from, to, 16),
                         [this] { std::this_thread::sleep_for(std::chrono::milliseconds(m_pace.between(20, 50))); });
    }

    // Clicks the design rectangle at the fractions of its part the window shows (a narrower
    // window crops the design's sides), as a hand aims at what it sees.
    bool clickRect(const std::string& step, const SLayoutRect& rect, double fx = 0.5, double fy = 0.5) {
        SScreenPoint point;
        if (!aimAt(step, rect, fx, fy, point)) {
            return false;
        }
        clickPoint(point);
        return true;
    }

    // Where clickRect presses.
    bool aimAt(const std::string& step, const SLayoutRect& rect, double fx, double fy, SScreenPoint& point) {
        SWindowPlace place;
        if (!window(place)) {
            return fail(step, "no window");
        }
        const game::SLetterbox box = game::computeLetterbox(tov::core::CSize(place.width, place.height));
        const double shownLeft = std::max(rect.x, -static_cast<double>(box.offset) / box.scale.x);
        const double shownRight =
            std::min(rect.x + rect.w, (place.width - static_cast<double>(box.offset)) / box.scale.x);
        if (shownRight <= shownLeft ||
            !inWindow(place, shownLeft + (shownRight - shownLeft) * fx, rect.y + rect.h * fy, point)) {
            return fail(step, "the target lies outside the window");
        }
        return healthy(step);
    }

    // Clicks the screen's control of the layout.
    bool click(const std::string& step, const std::string& screenFile, const std::string& control) {
        const auto screen = layout().find(screenFile);
        if (screen == layout().end() || screen->second.controls.count(control) == 0) {
            return fail(step, "the layout has no " + control + " on " + screenFile);
        }
        return clickRect(step, screen->second.controls.at(control));
    }

    // The level's nth object of the name, from its level file.
    bool levelObject(const std::string& step, int level, const std::string& name, int nth, SLayoutRect& rect) {
        for (const SLevelObject& object : levelObjects(level)) {
            if (object.name == name && nth-- == 0) {
                rect = object.rect;
                return true;
            }
        }
        return fail(step, "level " + std::to_string(level) + " has no " + name);
    }

    // Presses the level object where its picture stands, above its foot.
    bool clickObject(const std::string& step, int level, const std::string& name, int nth) {
        SLayoutRect rect;
        return levelObject(step, level, name, nth, rect) && clickRect(step, rect, kObjectAimX, kObjectAimY);
    }

    bool key(const std::string& step, unsigned long symbol) {
        if (!healthy(step)) {
            return false;
        }
        m_pace.betweenKeys();
        if (!m_hand.keyDown(symbol)) {
            return fail(step, "no key for the symbol");
        }
        m_pace.betweenKeys();
        m_hand.keyUp(symbol);
        ++m_inputs;
        return true;
    }

    bool type(const std::string& step, const std::string& text) {
        if (!healthy(step)) {
            return false;
        }
        if (!m_hand.typeText(text, [this] { m_pace.betweenKeys(); })) {
            return fail(step, "could not type " + text);
        }
        m_inputs += static_cast<int>(text.size());
        return true;
    }

    // ---- Failing ----

    // The program still runs and has logged no ERR line.
    bool healthy(const std::string& step) {
        if (!m_failure.empty()) {
            return false;
        }
        tov::test::SChildExit exit;
        if (m_running && tov::test::pollProgram(m_child, exit)) {
            m_running = false;
            if (m_endAllowed && exit.exited && exit.exitCode == 0) {
                return checkErrors(step);
            }
            return fail(step, exit.exited ? "the program ended with " + std::to_string(exit.exitCode)
                                          : "the program was ended by signal " + std::to_string(exit.signal));
        }
        return checkErrors(step);
    }

    bool checkErrors(const std::string& step) {
        const std::vector<std::string>& lines = logLines();
        for (; m_linesChecked < lines.size(); ++m_linesChecked) {
            const std::string& line = lines[m_linesChecked];
            if ((line.rfind("ERR", 0) == 0 && !isForgivenError(line)) || line.find("runtime error:") != std::string::npos ||
                line.find("AddressSanitizer") != std::string::npos) {
                return fail(step, "the log says: " + line);
            }
        }
        return true;
    }

    // Records the failure of the step with a picture and the log's tail; false.
    bool fail(const std::string& step, const std::string& why) {
        if (!m_failure.empty()) {
            return false;
        }
        m_failure = step + ": " + why;
        std::string file;
        for (char c : step) {
            file += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
        }
        if (m_display) {
            savePicture("failed-" + file);
        }
        const std::vector<std::string> lines = m_log.empty() ? std::vector<std::string>() : linesOfFile(m_log);
        std::ofstream tail(m_folder + "/failed-" + file + ".log");
        for (size_t i = lines.size() > 60 ? lines.size() - 60 : 0; i < lines.size(); ++i) {
            tail << lines[i] << "\n";
            if (i + 15 >= lines.size()) {
                m_failure += "\n  " + lines[i];
            }
        }
        m_failure += "\n  (picture and log tail in " + m_folder + "/failed-" + file + ".*)";
        return false;
    }

    // Whether the program may end by itself (the quit question answered) without failing.
    void allowEnd(bool allowed) { m_endAllowed = allowed; }
    const std::string& failure() const { return m_failure; }
    CPace& pace() { return m_pace; }
    tov::test::CXTestInput& hand() { return m_hand; }
    int inputs() const { return m_inputs; }
    const std::string& folder() const { return m_folder; }
    const tov::test::SGameHomes& homes() const { return m_homes; }
    // A medal won outside this run (a progress written into the player's file).
    void keepMedal(int level, const std::string& medal) { m_medals[level] = medal; }
    pid_t child() const { return m_child; }
    bool running() const { return m_running; }

    // How far a probe's mean may lie from its colour per channel (filtering, JPEG backdrops).
    static constexpr double kProbeTolerance = 24.0;

private:
    void stopProgram() {
        if (!m_running) {
            return;
        }
        ::kill(m_child, SIGKILL);
        tov::test::SChildExit exit;
        while (!tov::test::pollProgram(m_child, exit)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_running = false;
    }

    std::string m_folder;
    SRunSetup m_setup;
    CPace m_pace;
    tov::test::SGameHomes m_homes;
    tov::test::CVirtualXServer m_server;
    tov::test::CXTestInput m_hand;
    Display* m_display = nullptr;
    pid_t m_child = -1;
    bool m_running = false;
    std::string m_log;
    size_t m_logLine = 0;
    // The log read so far: its whole lines, the bytes read, a line not yet ended; the lines
    // checked for errors.
    std::vector<std::string> m_lines;
    size_t m_logRead = 0;
    std::string m_logRest;
    size_t m_linesChecked = 0;
    std::string m_failure;
    // The medal of each level's last win, as its results showed it.
    std::map<int, std::string> m_medals;
    int m_inputs = 0;
    bool m_endAllowed = false;
};

// ---- The per-level plays -------------------------------------------------------------------------

// The seconds of real time a level may take on the stepped clock and on the real one.
constexpr int kLevelSeconds = 90;
constexpr int kRealLevelSeconds = 150;

// Builds the kind on the nth site of the name: the site's press opens the build panel, the kind's
// button starts the building once a worker has walked there.
std::string buildStep(int level, const std::string& site, int nth, const std::string& kind) {
    return "level " + std::to_string(level) + ": build a " + kind + " on " + site + " " + std::to_string(nth);
}

// The site's press opens the build panel and the kind's button is pressed.
bool orderBuilding(CPerson& p, int level, const std::string& site, int nth, const std::string& kind) {
    const std::string step = buildStep(level, site, nth, kind);
    p.markLog();
    if (!p.clickObject(step + ": press the site", level, site, nth) ||
        !p.waitLog(step + ": the press on " + site + " opens its panel", "parent name: level_objects", 5)) {
        return false;
    }
    return p.rest(step, 300) && p.click(step, kInterface, "active_panel/" + kind + "_build");
}

// The order given, the building starts once its builder has walked there. When none comes (an
// enemy on the road turns a builder back, the costs given back), the site is pressed again: a site
// given back opens its panel again ("FINISH default") and takes the order anew.
bool build(CPerson& p, int level, const std::string& site, int nth, const std::string& kind) {
    const std::string step = buildStep(level, site, nth, kind);
    if (!orderBuilding(p, level, site, nth, kind)) {
        return false;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    while (true) {
        bool started = false;
        if (!p.awaitLog(step + ": the building starts", "START " + kind + "_build", 12, started)) {
            return false;
        }
        if (started) {
            return true;
        }
        if (Clock::now() > deadline) {
            return p.fail(step + ": the building starts",
                          "\"START " + kind + "_build\" not in the log within 60 s");
        }
        const size_t opened = p.countLog("FINISH default");
        const auto panelOpens = [&] { return p.countLog("FINISH default") > opened; };
        bool again = false;
        if (!p.clickObject(step + ": press the site again", level, site, nth) ||
            !p.awaitFor(step, 3, panelOpens, again)) {
            return false;
        }
        if (again && !(p.rest(step, 300) && p.click(step, kInterface, "active_panel/" + kind + "_build"))) {
            return false;
        }
    }
}

// The stage of the object's kind that goes on to the named one: its FINISH line in the log tells
// that the object has reached the named stage. Empty when none leads there.
std::string stageBefore(const std::string& kind, const std::string& stage) {
    const datagen::SObjectKind* found = datagen::findObjectKind(kind);
    for (size_t i = 0; found != nullptr && i < found->stages.size(); ++i) {
        if (found->stages[i].next == stage && found->stages[i].name != stage) {
            return found->stages[i].name;
        }
    }
    return std::string();
}

// Rests the hand on the point, stirring, until the game hovers the node the name begins
// ("hover set - NAME..."), within the seconds; seen tells. False only when the run failed.
bool hoverUntil(CPerson& p, const std::string& step, SScreenPoint at, const std::string& name, int seconds,
                bool& seen) {
    p.markLog();
    p.glideTo(at);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!(seen = p.lastLog("hover set - ").find("hover set - " + name) != std::string::npos)) {
        if (Clock::now() > deadline) {
            return true;
        }
        if (!p.rest(step, p.pace().between(250, 450))) {
            return false;
        }
        p.glideTo(SScreenPoint{at.x + p.pace().between(-3, 3), at.y + p.pace().between(-3, 3)});
    }
    return true;
}

// Takes the charged cloud of the weather from above its tower, the button left held. A charging
// cloud takes no pointer: the hand rests on it, stirring, until the game hovers it ("hover set -
// weather..."); the press takes it ("weather press").
bool takeCloud(CPerson& p, int level, const std::string& step, const std::string& weather) {
    double cloudX = 0;
    double cloudY = 0;
    SScreenPoint from;
    if (!cloudSpot(level, weather, cloudX, cloudY)) {
        return p.fail(step, "the level has no tower of " + weather);
    }
    if (!p.toScreen(cloudX, cloudY, from)) {
        return p.fail(step, "the cloud lies outside the window");
    }
    // A cloud coming back to its tower is hovered before it takes a press: the hand lets go and
    // presses again.
    for (int press = 0; press < 5; ++press) {
        bool hovered = false;
        if (!hoverUntil(p, step, from, "weather", 40, hovered)) {
            return false;
        }
        if (!hovered) {
            return p.fail(step, "the cloud over the " + weather + " tower took no pointer within 40 s");
        }
        p.pace().beforePress();
        p.hand().buttonDown(1);
        bool taken = false;
        if (!p.awaitLog(step + ": the press takes the cloud", "weather press", 2, taken)) {
            p.hand().buttonUp(1);
            return false;
        }
        if (taken) {
            p.pace().whilePressed();
            return true;
        }
        p.pace().whilePressed();
        p.hand().buttonUp(1);
        if (!p.rest(step, p.pace().between(400, 800))) {
            return false;
        }
    }
    return p.fail(step, "five presses on the " + weather + " cloud did not take it");
}

// Takes the charged cloud of the weather and drags it, the button held, in steps onto the foot
// of the level's nth object of the name; the button stays down.
bool carryCloud(CPerson& p, int level, const std::string& step, const std::string& weather, const std::string& object,
                int nth) {
    SLayoutRect target;
    if (!p.levelObject(step, level, object, nth, target)) {
        return false;
    }
    SScreenPoint to;
    if (!p.toScreen(target.x + target.w * kObjectAimX, target.y + target.h * kObjectAimY, to)) {
        return p.fail(step, "the cloud's target lies outside the window");
    }
    if (!takeCloud(p, level, step, weather)) {
        return false;
    }
    p.dragTo(to);
    return true;
}

// As carryCloud, and the cloud let go.
bool dragCloud(CPerson& p, int level, const std::string& step, const std::string& weather, const std::string& object,
               int nth) {
    if (!carryCloud(p, level, step, weather, object, nth)) {
        return false;
    }
    p.pace().pause(150, 300);
    p.hand().buttonUp(1);
    return p.rest(step, 300);
}

// Presses the button beside the home; a warrior comes ("people node constructor").
bool buyWarrior(CPerson& p, int level, const std::string& step) {
    SLayoutRect button;
    if (!warriorButton(level, button)) {
        return p.fail(step, "the level's files show no warrior button");
    }
    p.markLog();
    return p.clickRect(step, button) && p.waitLog(step + ": the press", "OnEventSceneNotifyPress", 5) &&
           p.waitLog(step + ": the press on the warrior button", "add_warrior_button", 2) &&
           p.waitLog(step + ": a warrior comes", "people node constructor", 5);
}

// The places on the field where the level's objects' templates put the button of the name, moved
// with each object.
std::vector<SLayoutRect> fieldButtonPlaces(int level, const std::string& button) {
    std::vector<SLayoutRect> places;
    for (const SLevelObject& object : levelObjects(level)) {
        SLayoutRect rect;
        if (templatePart(object.name, button, rect)) {
            rect.x += object.rect.x;
            rect.y += object.rect.y;
            places.push_back(rect);
        }
    }
    return places;
}

// Presses the field's button of the name that a level object put there from its own parts (an
// upgrade, a remove button): the first whose place the pointer finds it at, as the game hovers it.
bool pressFieldButton(CPerson& p, int level, const std::string& step, const std::string& button) {
    for (const SLayoutRect& rect : fieldButtonPlaces(level, button)) {
        SScreenPoint point;
        if (!p.toScreen(rect.x + rect.w / 2, rect.y + rect.h / 2, point)) {
            continue;
        }
        p.markLog();
        p.glideTo(point);
        // The game hovers it a frame or two after the pointer comes: a short stage's button is
        // pressed as soon as it shows it.
        bool hovered = false;
        const auto hovers = [&] { return p.lastLog("hover set - ").find("hover set - " + button) != std::string::npos; };
        if (!p.awaitFor(step, 1, hovers, hovered)) {
            return false;
        }
        if (!hovered) {
            continue;
        }
        p.pace().beforePress();
        p.hand().buttonDown(1);
        p.pace().whilePressed();
        p.hand().buttonUp(1);
        return p.waitLog(step + ": the press", "OnEventSceneNotifyPress", 5) &&
               p.waitLog(step + ": the press on " + button, button, 2);
    }
    return p.fail(step, "no " + button + " on the field where the level's objects put it");
}

// Where the steps of a level have read its log: the line the level began at, and the line after
// the last one a step took, for each sign and for each kind of object.
struct SStageSigns {
    size_t levelLine = 0;
    std::map<std::string, size_t> signLine;
    std::map<std::string, size_t> kindLine;
};

// Whether the log's line is the sign or one of its alternatives ("A|B"): it ends with it, so that
// "FINISH default" is not "FINISH default_stage".
bool isSign(const std::string& line, const std::string& sign) {
    for (const std::string& one : datagen::scriptWords(sign, '|')) {
        if (line.size() >= one.size() && line.compare(line.size() - one.size(), one.size(), one) == 0) {
            return true;
        }
    }
    return false;
}

// Waits for a line of the sign after those the steps before took of it and of the kind, and from
// the line from on, that is an occurrence the level's nth accepts (counted from 1 at the level's
// start; any when null); takes it. A stage reached while another step looked at the log (a
// builder done during the press on a warrior's button) still counts.
bool reachSign(CPerson& p, SStageSigns& signs, const std::string& step, const std::string& kind,
               const std::string& sign, int seconds, size_t from = 0,
               const std::function<bool(size_t)>& nth = nullptr) {
    from = std::max({from, signs.levelLine, signs.signLine[sign], signs.kindLine[kind]});
    const auto seen = [&] {
        const std::vector<std::string>& lines = p.logLines();
        size_t occurrence = 0;
        for (size_t i = signs.levelLine; i < lines.size(); ++i) {
            if (!isSign(lines[i], sign)) {
                continue;
            }
            ++occurrence;
            if (i >= from && (!nth || nth(occurrence))) {
                signs.signLine[sign] = signs.kindLine[kind] = i + 1;
                return true;
            }
        }
        return false;
    };
    bool reached = false;
    if (!p.awaitFor(step, seconds, seen, reached)) {
        return false;
    }
    return reached || p.fail(step, "\"" + sign + "\" not in the log within " + std::to_string(seconds) + " s");
}

// The road point of the level object the last press took: the game names it in the line before
// "parent name: level_objects"; empty when no press took one.
std::string pressedPoint(CPerson& p) {
    const std::vector<std::string>& lines = p.logLines();
    for (size_t i = lines.size(); i > 1; --i) {
        if (lines[i - 1].find("parent name: level_objects") != std::string::npos) {
            const std::string& named = lines[i - 2];
            return named.rfind("INF: ", 0) == 0 ? named.substr(5) : std::string();
        }
    }
    return std::string();
}

// Whether a stage of the kind that which picks has started since the log's mark (its START line).
bool stageStarted(CPerson& p, const std::string& kind, const std::function<bool(const datagen::SStagePlan&)>& which) {
    const datagen::SObjectKind* found = datagen::findObjectKind(kind);
    return found != nullptr && std::any_of(found->stages.begin(), found->stages.end(), [&](const datagen::SStagePlan& stage) {
               return which(stage) && !p.lastLog("START " + stage.name).empty();
           });
}

bool takesUnits(const datagen::SStagePlan& stage) {
    return stage.workers > 0 || stage.warriors > 0;
}

// Whether a unit has come to work on an object of the kind since the log's mark: the START of a
// stage of the kind that takes units. True for a kind with none.
bool unitArrived(CPerson& p, const std::string& kind) {
    const datagen::SObjectKind* found = datagen::findObjectKind(kind);
    const bool any = found != nullptr && std::any_of(found->stages.begin(), found->stages.end(), takesUnits);
    return !any || stageStarted(p, kind, takesUnits);
}

// Presses the level object; its press reaches the game ("parent name: level_objects").
bool clickLevelObject(CPerson& p, int level, const std::string& step, const std::string& name, int nth) {
    p.markLog();
    return p.clickObject(step, level, name, nth) &&
           p.waitLog(step + ": the press on " + name, "parent name: level_objects", 5);
}

// Presses the level's nth object of the name where its picture stands until a unit heads there
// ("continue to_ POINT from_") and starts its work: an object busy with a stage of its own (a
// boss throwing fire) lets a press go by, a unit may be scared off on the way, and a person
// presses again. With untilSent it is done once a unit heads there: what he wears on his way is
// looked at next.
bool pressObject(CPerson& p, int level, const std::string& step, const std::string& name, int nth,
                 bool untilSent = false) {
    for (int press = 0; press < 8; ++press) {
        if (!clickLevelObject(p, level, step, name, nth)) {
            return false;
        }
        const std::string point = pressedPoint(p);
        bool sent = false;
        bool arrived = false;
        if (!p.awaitLog(step, "continue to_ " + point + " from_", 4, sent) ||
            (sent && !untilSent && !p.awaitFor(step, 10, [&] { return unitArrived(p, name); }, arrived))) {
            return false;
        }
        if (sent && untilSent) {
            return p.healthy(step);
        }
        if (arrived) {
            return p.rest(step, 300);
        }
    }
    return p.fail(step, "no one came to work on " + name + " after 8 presses");
}

// The weathers the dark lord wears, in the order he changes them, each at the end of his wait.
const char* const kLordWeathers[] = {"sun", "lightning", "rain", "wind"};

// The stage of the kind that ends with the finish command; empty when none does.
std::string stageEndingWith(const std::string& kind, const std::string& command) {
    const datagen::SObjectKind* found = datagen::findObjectKind(kind);
    for (size_t i = 0; found != nullptr && i < found->stages.size(); ++i) {
        if (found->stages[i].finishCommand == command) {
            return found->stages[i].name;
        }
    }
    return std::string();
}

// An object that changes its weather: it wears its kind's own at first and the next of
// kLordWeathers at each FINISH of its stage that ends with "dark_boss_next".
struct SWeatherChanges {
    std::string sign;
    // The place of its own weather in kLordWeathers.
    size_t own = 0;
};

// The weather changes of the kind's objects; false for a kind that does not change its weather.
bool weatherChanges(const std::string& kind, SWeatherChanges& changes) {
    const datagen::SObjectKind* found = datagen::findObjectKind(kind);
    const std::string changing = stageEndingWith(kind, "dark_boss_next");
    const auto own = std::find(std::begin(kLordWeathers), std::end(kLordWeathers), found ? found->warriorType : "");
    if (changing.empty() || own == std::end(kLordWeathers)) {
        return false;
    }
    changes = {"FINISH " + changing, static_cast<size_t>(own - std::begin(kLordWeathers))};
    return true;
}

// Waits until the object of the kind that changes its weather takes the weather. Only a change
// after the steps before counts: a weather worn for long is soon left.
bool waitObjectWeather(CPerson& p, SStageSigns& signs, const std::string& step, const std::string& kind,
                       const std::string& weather, int seconds) {
    SWeatherChanges changes;
    const auto wanted = std::find(std::begin(kLordWeathers), std::end(kLordWeathers), weather);
    if (!weatherChanges(kind, changes) || wanted == std::end(kLordWeathers)) {
        return p.fail(step, "no " + kind + " that changes its weather to " + weather);
    }
    const size_t count = std::size(kLordWeathers);
    const size_t needed = (static_cast<size_t>(wanted - std::begin(kLordWeathers)) + count - changes.own) % count;
    return reachSign(p, signs, step, kind, changes.sign, seconds, p.logLines().size(),
                     [&](size_t change) { return change % count == needed; });
}

// The weather the object of the kind that changes it (see weatherChanges) wears now; empty for
// another kind.
std::string weatherNow(CPerson& p, const SStageSigns& signs, const std::string& kind) {
    SWeatherChanges changes;
    if (!weatherChanges(kind, changes)) {
        return std::string();
    }
    const std::vector<std::string>& lines = p.logLines();
    const auto made = std::count_if(lines.begin() + static_cast<long>(std::min(signs.levelLine, lines.size())),
                                    lines.end(), [&](const std::string& line) { return isSign(line, changes.sign); });
    return kLordWeathers[(changes.own + static_cast<size_t>(made)) % std::size(kLordWeathers)];
}

// The level's last press sent a warrior at a boss that changes his weather; when the boss took
// another weather before the fight and beat him, he waits in it for the next warrior ("START
// attack_object"): a person gives the warriors that weather at its field button, once the
// beaten one is up again, and sends one more.
bool fightAgainInItsWeather(CPerson& p, int level, SStageSigns& signs, const std::string& step, const std::string& kind,
                            int nth) {
    for (int fight = 0; fight < 3 && !weatherNow(p, signs, kind).empty(); ++fight) {
        bool over = false;
        const auto ends = [&] { return !p.lastLog("START boss_down").empty() || !p.lastLog("START attack_object").empty(); };
        if (!p.awaitFor(step, 20, ends, over)) {
            return false;
        }
        if (p.lastLog("START attack_object").empty()) {
            return true;
        }
        const std::string weather = weatherNow(p, signs, kind);
        if (!p.rest(step, p.pace().between(1500, 2500)) ||
            !pressFieldButton(p, level, step + ": the " + weather + " again", "button_" + weather + "_up") ||
            !pressObject(p, level, step + " again", kind, nth)) {
            return false;
        }
    }
    return true;
}

// Waits until the player's warriors are struck down: the FINISH of a level object's stage that
// ends with the strike on every warrior ("attack_object_dark", a blow no warrior stands), after
// what the steps before took of that object.
bool waitStruck(CPerson& p, int level, SStageSigns& signs, const std::string& step, int seconds) {
    // The hand waits over the warrior button: a fresh warrior is what the strike calls for.
    SLayoutRect button;
    SScreenPoint point;
    if (warriorButton(level, button) && p.toScreen(button.x + button.w / 2, button.y + button.h / 2, point)) {
        p.glideTo(point);
    }
    for (const SLevelObject& object : levelObjects(level)) {
        const std::string striking = stageEndingWith(object.name, "attack_object_dark");
        if (!striking.empty()) {
            return reachSign(p, signs, step, object.name, "FINISH " + striking, seconds);
        }
    }
    return p.fail(step, "no object of the level strikes the warriors");
}

// Waits until a stage of the object of the kind has started (counting) or finished (resting), by
// its START and FINISH lines after those the steps before took.
bool waitStageRuns(CPerson& p, SStageSigns& signs, const std::string& step, const std::string& kind, bool counting,
                   int seconds) {
    const datagen::SObjectKind* found = datagen::findObjectKind(kind);
    if (found == nullptr) {
        return p.fail(step, "no kind " + kind);
    }
    std::string sign;
    for (const datagen::SStagePlan& stage : found->stages) {
        sign += (sign.empty() ? "" : "|") + std::string(counting ? "START " : "FINISH ") + stage.name;
    }
    return reachSign(p, signs, step, kind, sign, seconds);
}

// The real seconds a wait of the script's game ms may take.
int waitSeconds(const std::string& ms) {
    return std::max(10, std::atoi(ms.c_str()) / 1000 * 4);
}

// Whether the step drags a cloud onto the object of the kind and number.
bool isDragOnto(const std::string& step, const std::string& kind, const std::string& nth) {
    const std::vector<std::string> words = datagen::scriptWords(step);
    return words.size() == 4 && words[0] == "drag" && words[2] == kind && words[3] == nth;
}

// A wait for an object's stage and a cloud dropped on it then, as a person does it when the stage
// is short: the cloud taken and held over the object, and let go at a fresh sign of the stage.
bool dropWhenReady(CPerson& p, int level, SStageSigns& signs, const std::string& step, const std::string& weather,
                   const std::string& kind, int nth, const std::string& sign, int seconds) {
    if (!carryCloud(p, level, step, weather, kind, nth)) {
        return false;
    }
    const bool dropped = reachSign(p, signs, step, kind, sign, seconds, p.logLines().size());
    p.hand().buttonUp(1);
    return dropped && p.rest(step, 300);
}

// The stage of the object's kind whose finish ends the object's life (its next is none); empty
// when there is no single one.
std::string lastStage(const std::string& kind) {
    const datagen::SObjectKind* found = datagen::findObjectKind(kind);
    std::string last;
    for (size_t i = 0; found != nullptr && i < found->stages.size(); ++i) {
        if (found->stages[i].next.empty()) {
            if (!last.empty()) {
                return std::string();
            }
            last = found->stages[i].name;
        }
    }
    return last;
}

// The log's sign that the object of the kind has reached the stage: the FINISH of the stage that
// leads there (for "none", of the stage that ends it); for a site given back (its kind's first
// stage) its REMOVE line; else the stage's own START (a command set it) or, for a built stage
// upgraded, its UPGRADE line.
std::string stageSign(const std::string& kind, const std::string& stage) {
    const std::string before = stage == "none" ? lastStage(kind) : stageBefore(kind, stage);
    if (!before.empty()) {
        return "FINISH " + before;
    }
    const datagen::SObjectKind* found = datagen::findObjectKind(kind);
    const bool first = found != nullptr && !found->stages.empty() && found->stages[0].name == stage;
    return first ? "REMOVE " + stage : "UPGRADE " + stage + "|START " + stage;
}

// The log's lines from the level's opening on: it was opened from the map, whose last load begins them.
size_t levelLogStart(const std::vector<std::string>& lines) {
    for (size_t i = lines.size(); i > 0; --i) {
        if (lines[i - 1].find("LOAD KONTUR") != std::string::npos) {
            return i;
        }
    }
    return 0;
}

bool isStock(const std::string& word) {
    return word == "food" || word == "wood" || word == "gold";
}

// The stock ("food", "wood", "gold") as the game logged it last from the level's opening on
// ("STOCK FOOD 12"); the level's start before any change. With coming, each finish of the kind's
// yielding stage after the stock's last delivery counts as delivered: its yield taken in three
// times at the stock's building (the mill, the sawmill, the mine), five times once upgraded, as
// the hints of levels 2 and 4 tell.
int stockAtLeast(CPerson& p, int level, const std::string& resource, const std::string& kind,
                 bool coming = false) {
    const auto of = [&](const datagen::SCost& cost) {
        return resource == "food" ? cost.food : resource == "wood" ? cost.wood : cost.gold;
    };
    std::string upper = resource;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    const std::string logged = "STOCK " + upper + " ";
    const std::string added = "ADD " + upper;
    const std::string building = resource == "food" ? "mill" : resource == "wood" ? "lumbercamp" : "mine";
    const std::vector<std::string>& lines = p.logLines();
    int stock = of(datagen::campaignPlans()[static_cast<size_t>(level - 1)].start);
    int intake = 3;
    size_t delivered = levelLogStart(lines);
    for (size_t i = delivered; i < lines.size(); ++i) {
        const size_t at = lines[i].find(logged);
        if (at != std::string::npos) {
            stock = std::atoi(lines[i].c_str() + at + logged.size());
        }
        delivered = lines[i].find(added) != std::string::npos ? i + 1 : delivered;
        intake = lines[i].find("UPGRADE " + building + "_stage2") != std::string::npos ? 5 : intake;
    }
    const datagen::SObjectKind* found = coming ? datagen::findObjectKind(kind) : nullptr;
    for (size_t s = 0; found != nullptr && s < found->stages.size(); ++s) {
        const int yield = of(found->stages[s].income);
        if (yield != 0) {
            const std::string yielding = "FINISH " + found->stages[s].name;
            for (size_t i = delivered; i < lines.size(); ++i) {
                stock += lines[i].find(yielding) != std::string::npos ? yield * intake : 0;
            }
            break;
        }
    }
    return stock;
}

// Presses the objects of the kind, by the numbers N,N.., in turn every 1.5 s until done holds (it
// names what is awaited), within the real clock's time: the level's own clock may run at the
// game's pace.
bool pressInTurn(CPerson& p, int level, const std::string& step, const std::string& kind,
                 const std::string& numbers, const std::function<bool(std::string& awaited)>& done) {
    const std::vector<std::string> nths = datagen::scriptWords(numbers, ',');
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(kRealLevelSeconds);
    std::string awaited;
    for (size_t press = 0; !done(awaited); ++press) {
        if (Clock::now() > deadline) {
            return p.fail(step, "no " + awaited + " within " + std::to_string(kRealLevelSeconds) + " s");
        }
        SLayoutRect rect;
        SScreenPoint point;
        if (!p.levelObject(step, level, kind, std::atoi(nths[press % nths.size()].c_str()), rect) ||
            !p.aimAt(step, rect, kObjectAimX, kObjectAimY, point)) {
            return false;
        }
        p.glideTo(point);
        p.pace().beforePress();
        // The hand looks before it presses: what came meanwhile (the results coming in over the
        // level, whose buttons the press would hit) ends the presses.
        if (done(awaited)) {
            break;
        }
        p.pressHere();
        if (!p.rest(step, 1500)) {
            return false;
        }
    }
    return p.healthy(step);
}

// The level's last step, a press on the object whose work wins it: when no work of the object's
// kind starts after the press (an enemy on the road turned the worker back), the hand presses
// again, until the work starts or the results come.
bool clickToWin(CPerson& p, int level, const std::string& step, const std::string& name, int nth) {
    const auto worked = [&] {
        return stageStarted(p, name, [](const datagen::SStagePlan&) { return true; }) || p.resultsUp();
    };
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(kRealLevelSeconds);
    while (true) {
        bool seen = false;
        if (!clickLevelObject(p, level, step, name, nth) || !p.awaitFor(step, 12, worked, seen)) {
            return false;
        }
        if (seen) {
            return true;
        }
        if (Clock::now() > deadline) {
            return p.fail(step, "no work on " + name + " within " + std::to_string(kRealLevelSeconds) + " s");
        }
    }
}

// Whether a worker comes to do the work of an object of the kind.
bool workersCome(const std::string& kind) {
    const datagen::SObjectKind* found = datagen::findObjectKind(kind);
    return found != nullptr &&
           std::any_of(found->stages.begin(), found->stages.end(),
                       [](const datagen::SStagePlan& stage) { return stage.workers > 0; });
}

// A dialogue over the level shows its skip button focused.
bool waitDialogue(CPerson& p, const std::string& step, int seconds) {
    return p.waitLog(step, "Node was focused: SkipButton", seconds);
}

// Closes the dialogue over the level by its Skip button: the game navigates back to the level.
bool skipDialogue(CPerson& p, const std::string& step) {
    p.markLog();
    return p.rest(step, p.pace().between(400, 800)) && p.click(step, kDialog, "Scene/SkipButton") &&
           p.waitLog(step + ": back to the level", kSceneChange, 5) &&
           p.rest(step, 800);
}

// Waits until the field's button of the name shows where its object's template puts it: the hand
// rests there, stirring, until the game hovers the button, then moves off onto the free field so
// that the press that follows finds it anew. While it does not come the object is pressed again
// now and then: a press while an enemy blocks the road is refused.
bool awaitFieldButton(CPerson& p, int level, const std::string& step, const std::string& button,
                      int seconds) {
    SScreenPoint at;
    std::string owner;
    int nth = 0;
    std::map<std::string, int> seenOfName;
    for (const SLevelObject& object : levelObjects(level)) {
        SLayoutRect rect;
        const int order = seenOfName[object.name]++;
        if (owner.empty() && templatePart(object.name, button, rect) &&
            p.toScreen(object.rect.x + rect.x + rect.w / 2, object.rect.y + rect.y + rect.h / 2, at)) {
            owner = object.name;
            nth = order;
        }
    }
    const auto free = layout().find(levelScene(level));
    if (owner.empty() || free == layout().end() || free->second.controls.count("field") == 0) {
        return p.fail(step, "no place for " + button + " in the level's files");
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    bool seen = false;
    while (!seen) {
        if (!hoverUntil(p, step, at, button, 3, seen)) {
            return false;
        }
        if (!seen && Clock::now() > deadline) {
            return p.fail(step, button + " not hovered where its object puts it within " +
                                    std::to_string(seconds) + " s");
        }
        // Once more, and back to watching: a worker may have been turned back on his way, or be
        // at work there still, when a press goes by.
        if (!seen && !clickLevelObject(p, level, step + ": press " + owner + " again", owner, nth)) {
            return false;
        }
    }
    const SLayoutRect& field = free->second.controls.at("field");
    SScreenPoint off;
    if (p.toScreen(field.x + field.w / 2, field.y + field.h / 2, off)) {
        p.glideTo(off);
    }
    return p.rest(step, p.pace().between(200, 400));
}

// The count of enemies on the field as the game last logged it ("ENEMIES n"); 0 before any.
int enemiesOnField(CPerson& p) {
    const std::vector<std::string>& lines = p.logLines();
    const std::string marker = "ENEMIES ";
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const size_t at = line->find(marker);
        if (at != std::string::npos) {
            return std::atoi(line->c_str() + at + marker.size());
        }
    }
    return 0;
}

bool awaitEnemies(CPerson& p, const std::string& step, int count, int seconds) {
    return p.waitFor(step, seconds, [&](std::string& wrong) {
        const int now = enemiesOnField(p);
        wrong = std::to_string(now) + " enemies on the field";
        return now >= count;
    });
}

// Where the screen shows a warrior in the skin's body colour: the middle of a patch of that
// colour of a body's size (a red button is larger); false when none shows.
bool findWarrior(CPerson& p, const std::string& skin, SScreenPoint& at) {
    const auto look = std::find_if(datagen::warriorLooks().begin(), datagen::warriorLooks().end(),
                                   [&](const datagen::SWarriorLook& l) { return skin == l.templateName; });
    SWindowPlace place;
    const SPicture shot = p.picture();
    if (look == datagen::warriorLooks().end() || shot.pixels.empty() || !p.window(place)) {
        return false;
    }
    // A close match: a worker's coat lies a few steps from the rain's skin. Fighting, the body
    // shows through the fight's tint.
    constexpr int kTolerance = 5;
    const auto channel = [](uint32_t color, int shift) { return static_cast<int>((color >> shift) & 0xFF); };
    const auto near = [&](uint32_t pixel, uint32_t color) {
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(channel(pixel, shift) - channel(color, shift)) > kTolerance) {
                return false;
            }
        }
        return true;
    };
    uint32_t fighting = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        fighting |=
            static_cast<uint32_t>(channel(look->body, shift) * channel(datagen::kFightTint, shift) / 255)
            << shift;
    }
    const auto matches = [&](int x, int y) {
        if (x < std::max(place.x, 0) || y < std::max(place.y, 0) ||
            x >= std::min(place.x + place.width, shot.width) ||
            y >= std::min(place.y + place.height, shot.height)) {
            return false;
        }
        const uint32_t pixel = shot.at(x, y);
        return near(pixel, look->body) || near(pixel, fighting);
    };
    // The body's size on the screen: 18 x 26 design pixels, split by the belt's stripe.
    const double scale = place.height / 768.0;
    constexpr int kGap = 4;
    std::vector<char> visited(shot.pixels.size(), 0);
    size_t best = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (visited[static_cast<size_t>(y) * shot.width + x] || !matches(x, y)) {
                continue;
            }
            // The patch: matching pixels joined across gaps of a few pixels.
            std::vector<SScreenPoint> patch = {SScreenPoint{x, y}};
            visited[static_cast<size_t>(y) * shot.width + x] = 1;
            int left = x, right = x, top = y, bottom = y;
            for (size_t i = 0; i < patch.size(); ++i) {
                const SScreenPoint from = patch[i];
                for (int dy = -kGap; dy <= kGap; ++dy) {
                    for (int dx = -kGap; dx <= kGap; ++dx) {
                        const int nx = from.x + dx;
                        const int ny = from.y + dy;
                        if (nx < 0 || ny < 0 || nx >= shot.width || ny >= shot.height ||
                            visited[static_cast<size_t>(ny) * shot.width + nx] || !matches(nx, ny)) {
                            continue;
                        }
                        visited[static_cast<size_t>(ny) * shot.width + nx] = 1;
                        patch.push_back(SScreenPoint{nx, ny});
                        left = std::min(left, nx);
                        right = std::max(right, nx);
                        top = std::min(top, ny);
                        bottom = std::max(bottom, ny);
                    }
                }
            }
            const int w = right - left + 1;
            const int h = bottom - top + 1;
            const SScreenPoint middle{(left + right) / 2, (top + bottom) / 2};
            const bool bodySized = w >= 10 * scale && w <= 26 * scale && h >= 16 * scale && h <= 36 * scale &&
                                   patch.size() >= static_cast<size_t>(120 * scale * scale);
            if (bodySized && patch.size() > best) {
                best = patch.size();
                at = middle;
            }
        }
    }
    return best > 0;
}

// Whether the screen shows, near the point, the ring a warrior shows while the cloud carried
// over him would take.
bool ringShows(CPerson& p, SScreenPoint near) {
    constexpr int kReach = 80;
    constexpr int kTolerance = 25;
    const SPicture shot = p.pictureOf(near.x - kReach, near.y - kReach, 2 * kReach, 2 * kReach);
    int count = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const uint32_t pixel = shot.at(x, y);
            bool close = true;
            for (int shift = 0; shift < 24 && close; shift += 8) {
                close =
                    std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                             static_cast<int>((datagen::kWarriorRingColor >> shift) & 0xFF)) <= kTolerance;
            }
            count += close ? 1 : 0;
        }
    }
    return count >= 40;
}

// Takes the weather's cloud and carries it onto the player's warrior, letting it go once his ring
// shows that he would take it. The hand waits with it over the road below the object the
// warrior is sent to next (holdAt, when given), where he passes on his rounds; else it goes to
// meet him, aiming where his last sightings say he walks.
bool carryCloudOntoWarrior(CPerson& p, int level, const std::string& step, const std::string& weather,
                           const SLayoutRect* holdAt) {
    SScreenPoint seen;
    if (!p.waitFor(step + ": the warrior shows", 15, [&](std::string& wrong) {
            wrong = "no warrior on the screen";
            return findWarrior(p, "warrior", seen);
        })) {
        return false;
    }
    SScreenPoint hold = seen;
    if (holdAt != nullptr && !p.toScreen(holdAt->x + holdAt->w * kObjectAimX, 0, hold)) {
        return p.fail(step, "the place to wait lies outside the window");
    }
    hold.y = seen.y;
    if (!takeCloud(p, level, step, weather)) {
        return false;
    }
    Clock::time_point seenAt = Clock::now();
    SScreenPoint before = seen;
    Clock::time_point beforeAt = seenAt;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(40);
    bool ring = false;
    while (!ring) {
        if (Clock::now() > deadline || !p.healthy(step)) {
            p.hand().buttonUp(1);
            return p.fail(step, "the warrior's ring did not show under the cloud within 40 s");
        }
        SScreenPoint now;
        if (findWarrior(p, "warrior", now)) {
            before = seen;
            beforeAt = seenAt;
            seen = now;
            seenAt = Clock::now();
        }
        // Where he walks to, from a fresh sighting near the place; else the hand keeps to it.
        const double age = std::chrono::duration<double>(Clock::now() - seenAt).count();
        const double span = std::chrono::duration<double>(seenAt - beforeAt).count();
        const bool fresh = age < 0.6 && span > 0.05;
        const double lead = fresh ? (age + 0.15) / span : 0;
        SScreenPoint aim{seen.x + static_cast<int>(std::lround((seen.x - before.x) * lead)),
                         seen.y + static_cast<int>(std::lround((seen.y - before.y) * lead))};
        // Over the road below the object he is sent to, the hand waits for him there: he takes
        // the cloud coming up to the turn, so the way to the object is the shortest.
        if (holdAt != nullptr) {
            aim = hold;
        }
        const SScreenPoint from = p.hand().pointer();
        const double distance = std::hypot(aim.x - from.x, aim.y - from.y);
        // The game looks for a taker only as the pointer moves: near him the hand stirs.
        const double reach = distance < 6 ? 0 : std::min(1.0, 120.0 / distance);
        const SScreenPoint to{
            from.x + static_cast<int>(std::lround((aim.x - from.x) * reach)) + p.pace().between(-2, 2),
            from.y + static_cast<int>(std::lround((aim.y - from.y) * reach)) + p.pace().between(-2, 2)};
        // The hand watches for the ring at every step of its move.
        for (const SScreenPoint& point : tov::test::glidePath(from, to, 4)) {
            p.hand().moveAlong({point}, [] {});
            std::this_thread::sleep_for(std::chrono::milliseconds(p.pace().between(10, 25)));
            // A picture may lag a frame behind the pointer: the ring must show again at rest.
            if (ringShows(p, point)) {
                p.hand().moveAlong({SScreenPoint{point.x + 1, point.y}}, [] {});
                std::this_thread::sleep_for(std::chrono::milliseconds(p.pace().between(20, 40)));
                if ((ring = ringShows(p, SScreenPoint{point.x + 1, point.y}))) {
                    break;
                }
            }
        }
    }
    // He walks on: the hand lets go at once.
    p.markLog();
    p.hand().buttonUp(1);
    return p.rest(step, 100);
}

// As carryCloudOntoWarrior, again while the cloud goes back to its tower untaken (the game
// unfocuses it, "Node was unfocused: weather...").
bool dragCloudOntoWarrior(CPerson& p, int level, const std::string& step, const std::string& weather,
                          const SLayoutRect* holdAt) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!carryCloudOntoWarrior(p, level, step, weather, holdAt)) {
            return false;
        }
        // The line comes with the release's frame, within the rest after it.
        if (p.lastLog("Node was unfocused: weather").empty()) {
            p.markLog();
            return true;
        }
    }
    return p.fail(step, "the cloud went back to its tower four times");
}

// The place of the object the script's next click presses (the warrior's errand after a drag
// onto him); null when no click follows.
const SLayoutRect* nextClickTarget(CPerson& p, int level, const datagen::SLevelScript& script, size_t from) {
    static SLayoutRect rect;
    for (size_t i = from + 1; i < script.steps.size(); ++i) {
        const std::vector<std::string> words = datagen::scriptWords(script.steps[i]);
        if (words.size() == 3 && words[0] == "click") {
            return p.levelObject(script.steps[i], level, words[1], std::atoi(words[2].c_str()), rect)
                       ? &rect
                       : nullptr;
        }
    }
    return nullptr;
}

// Whether the screen shows the player's warrior in the weather's skin (a while: walking away
// from the view he is not drawn).
bool checkWarriorWeather(CPerson& p, const std::string& step, const std::string& weather) {
    return p.waitFor(step, 5, [&](std::string& wrong) {
        SScreenPoint at;
        wrong = "no warrior in the " + weather + "'s skin on the screen";
        return findWarrior(p, "warrior_" + weather, at);
    });
}

// Plays the level by its steps in the campaign's scripts' table (the table scripts.xml holds), as
// far as a player outside the program can follow them: what it waits for it reads in the log.
//   build SITE NTH KIND           as build does
//   drag WEATHER OBJECT NTH       as dragCloud does
//   warrior                       as buyWarrior does
//   button NAME                   as pressFieldButton does
//   click OBJECT NTH              as pressObject does (the last, of a worker's object: clickToWin)
//   wait MS dialogue              as waitDialogue does
//   dialogue                      as skipDialogue does
//   wait MS stage OBJECT NTH S    the stage's sign in the log (see stageSign, reachSign; S may be
//                                 none); followed by a drag onto the object, as dropWhenReady does
//   check stage OBJECT NTH S      the same, come with the step before
//   wait MS weather OBJECT N W    as waitObjectWeather does
//   wait MS wounded N             as waitStruck does
//   wait MS counting|resting O N  as waitStageRuns does
//   wait MS button NAME           as awaitFieldButton does
//   check freeze                  the stillness skill's stage starts ("START freeze_up_work")
//   wait MS enemies N             the count of enemies the game logs ("ENEMIES n")
//   drag WEATHER warrior 0        as dragCloudOntoWarrior does
//   check weather warrior 0 W     as checkWarriorWeather does
//   press OBJECT N,N.. MS STOCK A as pressInTurn does, until the stock holds A (see stockAtLeast)
//   press OBJECT N,N.. MS ...     as pressInTurn does, until the results or a scene over the level show
//                                 (the level's last step: the stock it waits for wins the level)
// Any other step fails the play, named.
bool playScript(CPerson& p, int level) {
    const datagen::SLevelScript* script = datagen::findLevelScript(level);
    const std::string name = "level " + std::to_string(level);
    if (script == nullptr) {
        return p.fail(name, "no script in the table");
    }
    SStageSigns signs{p.logLines().size(), {}, {}};
    for (size_t i = 0; i < script->steps.size(); ++i) {
        const std::string& text = script->steps[i];
        const std::vector<std::string> words = datagen::scriptWords(text);
        const std::string step = name + ": " + text;
        const bool last = i + 1 == script->steps.size();
        if (words.size() == 4 && words[0] == "build") {
            if (!build(p, level, words[1], std::atoi(words[2].c_str()), words[3])) {
                return false;
            }
        } else if (words.size() == 4 && words[0] == "drag" && words[2] != "warrior") {
            if (!dragCloud(p, level, step, words[1], words[2], std::atoi(words[3].c_str()))) {
                return false;
            }
        } else if (words.size() == 1 && words[0] == "warrior") {
            if (!buyWarrior(p, level, step)) {
                return false;
            }
        } else if (words.size() == 2 && words[0] == "button") {
            if (!pressFieldButton(p, level, step, words[1])) {
                return false;
            }
        } else if (words.size() == 3 && words[0] == "click" && last && workersCome(words[1])) {
            if (!clickToWin(p, level, step, words[1], std::atoi(words[2].c_str()))) {
                return false;
            }
        } else if (words.size() == 3 && words[0] == "click") {
            // The warrior's weather is seen on his way: a fight may soon be over, and the weather too.
            const bool watchedOnHisWay = !last && script->steps[i + 1].rfind("check weather warrior", 0) == 0;
            if (!pressObject(p, level, step, words[1], std::atoi(words[2].c_str()), watchedOnHisWay) ||
                (last && !fightAgainInItsWeather(p, level, signs, step, words[1], std::atoi(words[2].c_str())))) {
                return false;
            }
        } else if (words.size() == 3 && words[0] == "wait" && words[2] == "dialogue") {
            if (!waitDialogue(p, step, waitSeconds(words[1]))) {
                return false;
            }
        } else if (words.size() == 1 && words[0] == "dialogue") {
            if (!skipDialogue(p, step)) {
                return false;
            }
        } else if (words.size() == 6 && words[0] == "wait" && words[2] == "stage" && !last &&
                   isDragOnto(script->steps[i + 1], words[3], words[4])) {
            const std::vector<std::string> drag = datagen::scriptWords(script->steps[++i]);
            if (!dropWhenReady(p, level, signs, step + ", " + script->steps[i], drag[1], words[3],
                               std::atoi(words[4].c_str()), stageSign(words[3], words[5]), waitSeconds(words[1]))) {
                return false;
            }
        } else if (words.size() == 6 && words[0] == "wait" && words[2] == "stage") {
            if (!reachSign(p, signs, step, words[3], stageSign(words[3], words[5]), waitSeconds(words[1]))) {
                return false;
            }
        } else if (words.size() == 6 && words[0] == "press" && !last && isStock(words[4])) {
            const int amount = std::atoi(words[5].c_str());
            if (!pressInTurn(p, level, step, words[1], words[2], [&](std::string& awaited) {
                    awaited = words[4] + " of " + words[5];
                    return stockAtLeast(p, level, words[4], words[1]) >= amount;
                })) {
                return false;
            }
        } else if (words.size() == 5 && words[0] == "check" && words[1] == "stage") {
            if (!reachSign(p, signs, step, words[2], stageSign(words[2], words[4]), 3)) {
                return false;
            }
        } else if (words.size() == 6 && words[0] == "wait" && words[2] == "weather" && words[3] != "warrior") {
            if (!waitObjectWeather(p, signs, step, words[3], words[5], waitSeconds(words[1]))) {
                return false;
            }
        } else if (words.size() == 4 && words[0] == "wait" && words[2] == "wounded") {
            if (!waitStruck(p, level, signs, step, waitSeconds(words[1]))) {
                return false;
            }
        } else if (words.size() == 5 && words[0] == "wait" && (words[2] == "counting" || words[2] == "resting")) {
            if (!waitStageRuns(p, signs, step, words[3], words[2] == "counting", waitSeconds(words[1]))) {
                return false;
            }
        } else if (words.size() == 4 && words[0] == "wait" && words[2] == "button") {
            if (!awaitFieldButton(p, level, step, words[3], waitSeconds(words[1]))) {
                return false;
            }
        } else if (words.size() == 2 && words[0] == "check" && words[1] == "freeze") {
            if (!p.waitLog(step, "START freeze_up_work", 3)) {
                return false;
            }
        } else if (words.size() == 4 && words[0] == "wait" && words[2] == "enemies") {
            if (!awaitEnemies(p, step, std::atoi(words[3].c_str()), waitSeconds(words[1]))) {
                return false;
            }
        } else if (words.size() == 4 && words[0] == "drag" && words[2] == "warrior" && words[3] == "0") {
            if (!dragCloudOntoWarrior(p, level, step, words[1], nextClickTarget(p, level, *script, i))) {
                return false;
            }
        } else if (words.size() == 5 && words[0] == "check" && words[1] == "weather" &&
                   words[2] == "warrior" && words[3] == "0") {
            if (!checkWarriorWeather(p, step, words[4])) {
                return false;
            }
        } else if (words.size() >= 4 && words[0] == "press" && last) {
            // The yield on its way that brings the stock the level asks for wins it: the hand rests
            // once until the results come, so that no press is under way when they do.
            const bool stock = words.size() == 6 && isStock(words[4]);
            const size_t covered = p.countLog(kSceneChange);
            bool held = false;
            if (!pressInTurn(p, level, step, words[1], words[2], [&](std::string& awaited) {
                    awaited = "results";
                    if (stock && !held &&
                        stockAtLeast(p, level, words[4], words[1], true) >= std::atoi(words[5].c_str())) {
                        held = true;
                        bool up = false;
                        if (!p.awaitFor(
                                step, 8, [&] { return p.resultsUp(); }, up)) {
                            return true;
                        }
                    }
                    return p.resultsUp() || p.countLog(kSceneChange) > covered;
                })) {
                return false;
            }
        } else {
            return p.fail(step, "a step this player cannot follow");
        }
    }
    return true;
}

// The start panel taken away; a start dialogue the level opens with is skipped.
bool takeStartPanel(CPerson& p, int level, const std::string& name) {
    p.markLog();
    if (!p.click(name + ": the start panel", kInterface, "start_panel") || !p.rest(name, 400)) {
        return false;
    }
    if (datagen::campaignPlans()[static_cast<size_t>(level - 1)].startDialog.key.empty()) {
        return true;
    }
    // The dialogue shows its skip button focused.
    if (!p.seesLog(name + ": the start dialogue", "Node was focused: SkipButton", 8)) {
        return p.failure().empty();
    }
    if (!p.rest(name, 600) || !p.click(name + ": skip the dialogue", kDialog, "Scene/SkipButton") ||
        !p.rest(name, 800)) {
        return false;
    }
    // What the dialogue's closing logged is no sign of what comes next.
    p.markLog();
    return true;
}

struct SLevelTime {
    int level;
    double seconds;
};

// A hint the map may show over itself after a level is read and closed with its OK.
bool readMapHint(CPerson& p, const std::string& name) {
    if (!p.rest(name, 1500)) {
        return false;
    }
    // Level 1's flag, won by then, shows the map is there and not covered.
    const std::string flag = p.mapFlag(1);
    std::string wrong;
    if (p.probesShow(kMap, {flag}, wrong)) {
        return true;
    }
    p.savePicture("map-hint");
    return p.click(name + ": the map's hint, OK", kMapHint, "Scene/OkButton") &&
           p.waitScreen(name + ": the map after the hint", kMap, {flag}, 10) && p.rest(name, 500);
}

// The dialogue a level's win opens with, read and skipped (it shows its skip button focused).
bool readEndDialogue(CPerson& p, int level, const std::string& name) {
    if (datagen::campaignPlans()[static_cast<size_t>(level - 1)].endDialog.key.empty()) {
        return true;
    }
    return p.waitLog(name + ": the dialogue of the win", "Node was focused: SkipButton", 60) &&
           p.rest(name, 1200) && p.click(name + ": skip the dialogue of the win", kDialog, "Scene/SkipButton") &&
           p.rest(name, 800);
}

// After the campaign's last level the results lead to the closing cartoon, skipped as the first
// one is; the map comes after it.
bool skipEndCartoon(CPerson& p, int level, const std::string& name) {
    if (level != static_cast<int>(datagen::campaignPlans().size())) {
        return true;
    }
    if (!p.waitLog(name + ": the closing cartoon", "LOGONUMBER", 20) || !p.rest(name, 1500)) {
        return false;
    }
    p.savePicture("closing-cartoon");
    // On a fast clock the cartoon may have run to its end, and the map come, meanwhile.
    return !p.lastLog("LOAD KONTUR").empty() || p.click(name + ": skip the closing cartoon", kCartoon, "SkipButton");
}

// From the map: the level opened, begun, played by its script to the results and back to the map
// with the flag of the medal its results showed.
bool playLevel(CPerson& p, int level, int seconds, bool pauseOnce = false) {
    const std::string name = "level " + std::to_string(level);
    const std::string screen = levelScene(level);
    if (!p.click(name + ": open it on the map", kMap, "Scene/" + std::to_string(level)) ||
        !p.waitScreen(name + ": the level shows", screen, {}, 40) || !p.rest(name, 800)) {
        return false;
    }
    p.savePicture("level" + std::to_string(level) + "-start");
    // The first press takes the start panel away, the next on a free spot begins the level.
    if (!takeStartPanel(p, level, name) || !p.click(name + ": begin on the field", screen, "field") ||
        !p.rest(name, 400)) {
        return false;
    }
    if (pauseOnce) {
        if (!p.click(name + ": the menu button", kInterface, "menu_button") ||
            !p.waitLog(name + ": the pause menu opens", kSceneChange, 10) || !p.rest(name, 500)) {
            return false;
        }
        p.savePicture("pause-menu");
        if (!p.click(name + ": resume", kPauseMenu, "Scene/ResumeButton") || !p.rest(name, 800)) {
            return false;
        }
    }
    if (!playScript(p, level) || !readEndDialogue(p, level, name) || !p.waitResults(name + ": won", level, seconds) ||
        !p.rest(name, 1500)) {
        return false;
    }
    p.savePicture("level" + std::to_string(level) + "-results");
    // The map may come with a hint over it at once: its arrival is read in the log.
    p.markLog();
    return p.click(name + ": continue from the results", kResults, "Scene/ContinueButton") &&
           skipEndCartoon(p, level, name) && p.waitLog(name + ": back on the map", "LOAD KONTUR", 30) &&
           readMapHint(p, name);
}

// From the start of a fresh installation to the map: logos, intro, a new player with the name
// typed, the selection, the main menu (windowed: Full screen switched off in the options), the
// cartoon skipped.
bool startAsNewPlayer(CPerson& p, const std::string& name, bool windowed = false) {
    if (!p.startProgram("first") || !p.waitScreen("logos", kLogos, {"slide=1"}, 30) ||
        !p.waitScreen("intro", kIntro, {"backdrop=common"}, 30)) {
        return false;
    }
    p.savePicture("01-intro");
    p.markLog();
    if (!p.waitLog("the name entry", "Node was focused: EditNode", 40) || !p.rest("the name entry", 800)) {
        return false;
    }
    if (!p.type("the name entry: type the name", name) || !p.rest("the name entry", 500)) {
        return false;
    }
    p.savePicture("02-name-typed");
    if (!p.click("the name entry: OK", kNameEntry, "Scene/OkButton") ||
        !p.waitLog("the selection", "Node was focused: PlayersList", 10) || !p.rest("the selection", 800) ||
        !p.click("the selection: OK", kSelection, "Scene/OkButton") ||
        !p.waitScreen("the main menu", kMainMenu, {}, 20) || !p.rest("the main menu", 800)) {
        return false;
    }
    p.savePicture("03-main-menu");
    if (windowed) {
        p.markLog();
        if (!p.click("the main menu: options", kMainMenu, "Scene/OptionsButton") ||
            !p.waitLog("the options", "Node was focused: BackButton", 10) || !p.rest("the options", 800) ||
            !p.click("the options: full screen off", kOptions, "Scene/FullscreenButton") ||
            !p.rest("the options: a window", 3000)) {
            return false;
        }
        SWindowPlace place;
        if (!p.window(place) || place.width != 1024 || place.height != 768) {
            return p.fail("the options: a window", "the window is " + std::to_string(place.width) + " x " +
                                                       std::to_string(place.height) + ", not 1024 x 768");
        }
        p.savePicture("03-options-windowed");
        if (!p.click("the options: back", kOptions, "Scene/BackButton") ||
            !p.waitScreen("the main menu again", kMainMenu, {}, 20) || !p.rest("the main menu", 800)) {
            return false;
        }
    }
    p.markLog();
    if (!p.click("the main menu: PLAY", kMainMenu, "Scene/GameButton") ||
        !p.waitLog("the cartoon", "LOGONUMBER", 20) || !p.rest("the cartoon", 1500) ||
        !p.click("the cartoon: skip", kCartoon, "SkipButton") ||
        !p.waitScreen("the map", kMap, {"level1=open"}, 30) || !p.rest("the map", 800)) {
        return false;
    }
    p.savePicture("04-map");
    return true;
}

// Under TOV_TEST_OUTPUT_DIR, or under TOV_PLAYER_OUTPUT when set: runs side by side keep apart.
std::string outputFolder(const std::string& name) {
    const char* root = std::getenv("TOV_PLAYER_OUTPUT");
    const std::string folder = std::string(root != nullptr ? root : TOV_TEST_OUTPUT_DIR) + "/" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

#define SKIP_WITHOUT_X_SERVER()                                                                                     \
    if (!tov::test::CVirtualXServer::isInstalled()) {                                                              \
        GTEST_SKIP() << "no Xvfb";                                                                                 \
    }

// ---- The campaign ------------------------------------------------------------------------------

#ifdef NDEBUG

// Printed, and kept in the run's folder as times.txt.
void reportTimes(const CPerson& p, const std::vector<SLevelTime>& times) {
    std::ofstream file(p.folder() + "/times.txt");
    for (const SLevelTime& time : times) {
        char line[64];
        std::snprintf(line, sizeof(line), "level %d won in %.1f s", time.level, time.seconds);
        std::printf("%s\n", line);
        file << line << "\n";
    }
}

// Every level in map order to a win, on the stepped clock; the pause menu once, a restart, a
// level left for the map and won again; then a start again on the same folders keeps the
// progress.
TEST(PersonPlayer, WinsEveryLevelOfTheCampaignAndKeepsTheProgress) {
    SKIP_WITHOUT_X_SERVER();
    ASSERT_TRUE(sampleData().problems.empty());
    CPerson p(outputFolder("campaign"), SRunSetup(), runSeed());
    ASSERT_TRUE(p.prepare()) << p.failure();
    ASSERT_TRUE(startAsNewPlayer(p, "Zoë Ray")) << p.failure();

    std::vector<SLevelTime> times;
    const int levels = static_cast<int>(datagen::campaignPlans().size());
    for (int level = 1; level <= levels; ++level) {
        const Clock::time_point start = Clock::now();
        if (level == 2) {
            // A restart from the pause menu, then the level left for the map and opened again.
            const std::string name = "level 2";
            ASSERT_TRUE(p.click(name + ": open it", kMap, "Scene/2") &&
                        p.waitScreen(name + ": the level shows", levelScene(2), {}, 40) && p.rest(name, 800) &&
                        takeStartPanel(p, 2, name) && p.click(name + ": the menu", kInterface, "menu_button") &&
                        p.waitLog(name + ": the pause menu", kSceneChange, 10) && p.rest(name, 500) &&
                        p.click(name + ": restart", kPauseMenu, "Scene/RestartButton") && p.rest(name, 800) &&
                        p.click(name + ": restart, sure", kReplay, "Scene/ReplayButton") &&
                        p.waitScreen(name + ": restarted", levelScene(2), {}, 40) && p.rest(name, 800) &&
                        takeStartPanel(p, 2, name + " again") &&
                        p.click(name + ": the menu again", kInterface, "menu_button") &&
                        p.waitLog(name + ": the pause menu again", kSceneChange, 10) && p.rest(name, 500) &&
                        p.click(name + ": to the map", kPauseMenu, "Scene/MainMenuButton") && p.rest(name, 800) &&
                        p.click(name + ": to the map, sure", kGoToMap, "Scene/MapButton") &&
                        p.waitScreen(name + ": back on the map", kMap, {p.mapFlag(1), p.mapFlag(2)}, 30) &&
                        p.rest(name, 800))
                << p.failure();
        }
        ASSERT_TRUE(playLevel(p, level, kLevelSeconds, level == 1)) << p.failure();
        times.push_back({level, secondsSince(start)});
    }
    reportTimes(p, times);
    ASSERT_TRUE(p.waitScreen("the map after the campaign", kMap, p.wonFlags(), 10)) << p.failure();
    ASSERT_TRUE(p.closeProgram("closing the game")) << p.failure();

    // Again on the same folders: the player is greeted, the map keeps the medals.
    ASSERT_TRUE(p.startProgram("again") && p.waitScreen("again: the main menu", kMainMenu, {}, 60) &&
                p.rest("again", 800) && p.click("again: PLAY", kMainMenu, "Scene/GameButton") &&
                p.waitScreen("again: the map keeps the progress", kMap, p.wonFlags(), 30))
        << p.failure();
    p.savePicture("again-map");
    ASSERT_TRUE(p.closeProgram("closing the game again")) << p.failure();
}

// A new player, the name typed, wins levels 1 to last from the map, each within seconds; the
// times are printed and kept.
void winLevels(const std::string& run, const SRunSetup& setup, const std::string& name, bool windowed, int seconds,
               int last) {
    CPerson p(outputFolder(run), setup, runSeed());
    ASSERT_TRUE(p.prepare()) << p.failure();
    ASSERT_TRUE(startAsNewPlayer(p, name, windowed)) << p.failure();
    std::vector<SLevelTime> times;
    for (int level = 1; level <= last; ++level) {
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(playLevel(p, level, seconds)) << p.failure();
        times.push_back({level, secondsSince(start)});
    }
    reportTimes(p, times);
    ASSERT_TRUE(p.closeProgram("closing the game")) << p.failure();
}

// A desktop of 1920 x 1080, larger than the window, and the pointer warped point by point as
// input scripts move it.
SRunSetup windowSetup() {
    SRunSetup setup;
    setup.screenWidth = 1920;
    setup.screenHeight = 1080;
    setup.motion = tov::test::EPointerMotion::Warp;
    return setup;
}

// Levels 1 and 2 full screen on the real clock: the same hand, the game's own time.
TEST(PersonPlayer, WinsLevelsOneAndTwoOnTheRealClock) {
    SKIP_WITHOUT_X_SERVER();
    SRunSetup setup;
    setup.steppedClock = false;
    winLevels("real-clock", setup, "Ana Ö", false, kRealLevelSeconds, 2);
}

// On a desktop larger than the window: Full screen switched off in the options, then the window
// of 1024 x 768 plays every level of the campaign.
TEST(PersonPlayer, WinsInAWindowSmallerThanTheDesktop) {
    SKIP_WITHOUT_X_SERVER();
    winLevels("window", windowSetup(), "Li Wei", true, kLevelSeconds, static_cast<int>(datagen::campaignPlans().size()));
}

// The player's file written as if the levels before first had been won with gold and first were
// open, the cartoon seen: the progress a player of the whole campaign brings to that level.
bool writeProgress(CPerson& p, const std::string& player, int first) {
    const std::string folder = tov::test::gameUserDataFolder(p.homes().data);
    tov::core::CRefHolder<tov::io::CVirtualFileSystem> files(new tov::io::CVirtualFileSystem(nullptr));
    files->setUserDataFolder(tov::test::wide(folder));
    tov::core::CRefHolder<tov::CProfileManager> profiles(new tov::CProfileManager(files.get(), nullptr));
    profiles->setCipherKey(tov::core::CString(game::kDefaultProfilesCryptKey));
    game::setProfileDefaults(profiles.get());
    profiles->load();
    tov::CProfile* profile = profiles->findProfile(tov::test::wide(player));
    if (profile == nullptr) {
        return p.fail("the progress", "no player " + player + " in " + folder);
    }
    for (int level = 1; level < first; ++level) {
        profile->setInt(tov::core::CString(("Level" + std::to_string(level)).c_str()), game::MEDAL_GOLD);
        p.keepMedal(level, "gold");
    }
    profile->setInt(tov::core::CString(("Level" + std::to_string(first)).c_str()), game::MEDAL_OPEN);
    profile->setBool("Cartoon", true);
    profile->setBool("Level2MapTutor", true);
    return profiles->saveUserProfiles() || p.fail("the progress", "the player's file could not be written");
}

// For work on a part of the campaign: TOV_PLAYER_LEVELS=FIRST-LAST (or one level) plays those
// levels in map order from a player file that holds the wins before them. Not a test of the
// campaign (that is the run above, from a fresh player); run it with
// --gtest_also_run_disabled_tests --gtest_filter=*FromKeptProgress.
TEST(PersonPlayer, DISABLED_WinsLevelsFromKeptProgress) {
    SKIP_WITHOUT_X_SERVER();
    const char* range = std::getenv("TOV_PLAYER_LEVELS");
    int first = 1;
    int last = 0;
    if (range == nullptr || std::sscanf(range, "%d-%d", &first, &last) < 1) {
        GTEST_SKIP() << "TOV_PLAYER_LEVELS names no levels";
    }
    last = last < first ? first : last;
    CPerson p(outputFolder("from-level-" + std::to_string(first)), SRunSetup(), runSeed());
    ASSERT_TRUE(p.prepare()) << p.failure();
    ASSERT_TRUE(startAsNewPlayer(p, "Zoë Ray")) << p.failure();
    ASSERT_TRUE(p.closeProgram("closing the game")) << p.failure();
    ASSERT_TRUE(writeProgress(p, "Zoë Ray", first)) << p.failure();
    ASSERT_TRUE(p.startProgram("kept") && p.waitScreen("the main menu", kMainMenu, {}, 60) &&
                p.rest("the main menu", 800) && p.click("the main menu: PLAY", kMainMenu, "Scene/GameButton") &&
                p.waitScreen("the map", kMap, p.wonFlags(), 30) && p.rest("the map", 800))
        << p.failure();
    std::vector<SLevelTime> times;
    for (int level = first; level <= last; ++level) {
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(playLevel(p, level, kLevelSeconds)) << p.failure();
        times.push_back({level, secondsSince(start)});
    }
    reportTimes(p, times);
    ASSERT_TRUE(p.closeProgram("closing the game")) << p.failure();
}

// The player catches the fault it exists for: with the cursor handling that threw the pointer
// back to a stale place (the last button's, as the old read met it on a desktop), the hover on
// level 1's building site throws the pointer back to where the field was clicked, and the step
// fails at the site, in the window where the passing run above wins it.
TEST(PersonPlayer, FailsAtTheBuildingSiteWithTheOldCursorWarp) {
    SKIP_WITHOUT_X_SERVER();
    SRunSetup setup = windowSetup();
    setup.extra.push_back("TOV_TEST_OLD_CURSOR_WARP=1");
    CPerson p(outputFolder("old-cursor-warp"), setup, runSeed());
    ASSERT_TRUE(p.prepare()) << p.failure();
    ASSERT_TRUE(startAsNewPlayer(p, "Old Warp", true)) << p.failure();
    EXPECT_FALSE(playLevel(p, 1, kLevelSeconds));
    EXPECT_NE(p.failure().find("the press on building opens its panel"), std::string::npos) << p.failure();
    std::printf("failed as it should: %s\n", p.failure().c_str());
}

#endif

// ---- The soak ----------------------------------------------------------------------------------

// The resident memory of the process in kB; 0 when unknown.
long residentKb(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

// The processor time the process has taken, in clock ticks; 0 when unknown.
long processorTicks(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long user = 0;
    long system = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) {
            user = std::atol(field.c_str());
        } else if (i == 15) {
            system = std::atol(field.c_str());
            break;
        }
    }
    return user + system;
}

// The screen the probes say is shown; else the screen that holds the control the log last named
// as focused (hovering a control focuses it); empty when neither tells.
std::string shownScreen(CPerson& p) {
    static const std::string kScreens[] = {kLogos,  kIntro,        kMainMenu,     kMap,
                                           kAwards, levelScene(1), levelScene(2), levelScene(3)};
    for (const std::string& screen : kScreens) {
        std::string wrong;
        if (p.probesShow(screen, {}, wrong)) {
            return screen;
        }
    }
    if (p.resultsShow()) {
        return kResults;
    }
    const std::vector<std::string>& lines = p.logLines();
    const std::string marker = "Node was focused: ";
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const size_t at = line->find(marker);
        if (at == std::string::npos || at + marker.size() >= line->size()) {
            continue;
        }
        const std::string control = line->substr(at + marker.size());
        for (const auto& screen : layout()) {
            for (const auto& entry : screen.second.controls) {
                const std::string& path = entry.first;
                if (path == control ||
                    (path.size() > control.size() && path.compare(path.size() - control.size(), control.size(), control) == 0 &&
                     path[path.size() - control.size() - 1] == '/')) {
                    return screen.first;
                }
            }
        }
        return std::string();
    }
    return std::string();
}

// The controls a hand may press on the screen: a level's and its interface's.
std::vector<std::pair<std::string, SLayoutRect>> controlsOf(const std::string& screen) {
    std::vector<std::pair<std::string, SLayoutRect>> controls;
    for (const std::string& file : {screen, screen.rfind("levels/", 0) == 0 ? std::string(kInterface) : std::string()}) {
        const auto found = layout().find(file);
        if (found != layout().end()) {
            controls.insert(controls.end(), found->second.controls.begin(), found->second.controls.end());
        }
    }
    return controls;
}

// Random input for a time: clicks weighted towards the current screen's controls, moves, drags,
// Escape, Enter and letters. It fails on a crash, a sanitizer report, an ERR line, a hang (the
// window's picture unchanged for 10 s while the game's own animations run) or resident memory
// growing by more than 20% from the first tenth of the run to the last.
TEST(PersonSoak, RandomInputLeavesTheGameSound) {
    SKIP_WITHOUT_X_SERVER();
#ifdef NDEBUG
    if (std::getenv("TOV_SOAK_SECONDS") == nullptr) {
        GTEST_SKIP() << "the soak runs on the sanitized Debug build (tools/soak runs it longer)";
    }
#endif
    const char* given = std::getenv("TOV_SOAK_SECONDS");
    const int seconds = given != nullptr ? std::max(10, std::atoi(given)) : 60;
    CPerson p(outputFolder("soak"), SRunSetup(), runSeed());
    ASSERT_TRUE(p.prepare()) << p.failure();
    // First as a player: the common screens and level 1 are loaded once, so that the memory
    // measured is what the random input's screens take again and again.
    ASSERT_TRUE(startAsNewPlayer(p, "Soak") && playLevel(p, 1, kLevelSeconds)) << p.failure();

    std::mt19937& random = p.pace().random();
    std::map<std::string, int> screensReached;
    std::map<std::string, int> inputsSent;
    std::vector<long> memory;
    std::vector<double> memoryAt;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastChange = start;
    std::vector<uint32_t> lastPicture;
    size_t lastLogLines = 0;
    long lastCpu = 0;
    std::string screen;
    int restarts = 0;
    p.allowEnd(true);
    const char* const letters = "abcdefghijklmnopqrstuvwxyz ";
    while (secondsSince(start) < seconds) {
        ASSERT_TRUE(p.healthy("soak")) << p.failure();
        // A frame shows in a new picture or in the log's lines about hover and focus the hand's
        // input makes: neither for 10 s is a hang.
        const SPicture shot = p.picture();
        const size_t logLines = p.logLines().size();
        const long cpu = processorTicks(p.child());
        // A still screen with nothing to hover still runs its frame loop, which takes time.
        const bool loopRuns = cpu > lastCpu + 10;
        if (shot.pixels != lastPicture || logLines != lastLogLines || loopRuns) {
            lastCpu = cpu;
            lastPicture = shot.pixels;
            lastLogLines = logLines;
            lastChange = Clock::now();
        } else if (secondsSince(lastChange) > 10) {
            ASSERT_TRUE(p.fail("soak", "no new frame for 10 s")) << p.failure();
        }
        const std::string now = shownScreen(p);
        if (!now.empty()) {
            screen = now;
            ++screensReached[screen];
        }
        memory.push_back(residentKb(p.child()));
        memoryAt.push_back(secondsSince(start));

        const int choice = std::uniform_int_distribution<int>(0, 99)(random);
        const std::vector<std::pair<std::string, SLayoutRect>> controls = controlsOf(screen);
        if (choice < 55 && !controls.empty()) {
            const auto& control = controls[std::uniform_int_distribution<size_t>(0, controls.size() - 1)(random)];
            ++inputsSent["click " + screen + " " + control.first];
            ASSERT_TRUE(p.clickRect("soak: click " + control.first, control.second)) << p.failure();
        } else if (choice < 70) {
            ++inputsSent["click anywhere"];
            p.clickRect("soak: click", SLayoutRect{0, 0, 1366, 768}, std::uniform_real_distribution<double>(0.05, 0.95)(random),
                        std::uniform_real_distribution<double>(0.05, 0.95)(random));
        } else if (choice < 78) {
            ++inputsSent["move"];
            SScreenPoint point;
            if (p.toScreen(std::uniform_real_distribution<double>(0, 1366)(random),
                           std::uniform_real_distribution<double>(0, 768)(random), point)) {
                p.glideTo(point);
            }
        } else if (choice < 84) {
            ++inputsSent["drag"];
            SScreenPoint from;
            SScreenPoint to;
            if (p.toScreen(std::uniform_real_distribution<double>(100, 1266)(random),
                           std::uniform_real_distribution<double>(100, 668)(random), from) &&
                p.toScreen(std::uniform_real_distribution<double>(100, 1266)(random),
                           std::uniform_real_distribution<double>(100, 668)(random), to)) {
                p.glideTo(from);
                p.pace().beforePress();
                p.hand().buttonDown(1);
                p.pace().whilePressed();
                p.glideTo(to);
                p.pace().whilePressed();
                p.hand().buttonUp(1);
            }
        } else if (choice < 88) {
            ++inputsSent["Escape"];
            p.key("soak: Escape", XK_Escape);
        } else if (choice < 92) {
            ++inputsSent["Enter"];
            p.key("soak: Enter", XK_Return);
        } else {
            ++inputsSent["letter"];
            p.type("soak: letter", std::string(1, letters[std::uniform_int_distribution<int>(0, 26)(random)]));
        }
        ASSERT_TRUE(p.healthy("soak")) << p.failure();
        // The quit question answered yes ends the game: it is started again.
        if (!p.running()) {
            ++screensReached["(quit, started again)"];
            ASSERT_TRUE(p.startProgram("soak-" + std::to_string(++restarts))) << p.failure();
            lastPicture.clear();
            lastChange = Clock::now();
        }
    }
    for (const auto& reached : screensReached) {
        std::printf("screen %s seen %d times\n", reached.first.c_str(), reached.second);
    }
    for (const auto& input : inputsSent) {
        std::printf("input %s: %d\n", input.first.c_str(), input.second);
    }
    // Resident memory: the mean of the first tenth against that of the last.
    const double tenth = secondsSince(start) / 10;
    double first = 0;
    double last = 0;
    int firstCount = 0;
    int lastCount = 0;
    for (size_t i = 0; i < memory.size(); ++i) {
        if (memory[i] == 0) {
            continue;
        }
        if (memoryAt[i] <= tenth) {
            first += memory[i];
            ++firstCount;
        } else if (memoryAt[i] >= 9 * tenth) {
            last += memory[i];
            ++lastCount;
        }
    }
    ASSERT_GT(firstCount, 0);
    ASSERT_GT(lastCount, 0);
    std::printf("resident memory %.0f kB in the first tenth, %.0f kB in the last\n", first / firstCount,
                last / lastCount);
    EXPECT_LE(last / lastCount, 1.2 * first / firstCount) << "resident memory grew by more than 20%";
    EXPECT_TRUE(p.closeProgram("soak: closing the game")) << p.failure();
}

} // namespace
