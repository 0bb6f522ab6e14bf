/*
 * Checks generated data before it is used and returns each problem as a line of text; an empty
 * list means that none was found. The layout checks turn figures and controls into rectangles in
 * design coordinates, then compare them with each other and with the area that stays visible in a
 * narrow window. They share the helpers for rectangles, paths and the choice of screens. The
 * bubble check also loads the object configuration and the texts, while the XML check needs only
 * the files' bytes. The checks keep no state between them and can run in any order.
 */
#include "tools/datagen/Checks.h"

#include "tools/datagen/Generator.h"
#include "tools/datagen/Kit.h"
#include "tools/datagen/ScreenFiles.h"

#include "engine/io/MemoryFiles.h"
#include "engine/io/XmlReader.h"
#include "game/level/ObjectConfig.h"
#include "game/level/WeatherNames.h"

#include <expat.h>

#include <cstring>
#include <set>

namespace datagen {

namespace {

struct SRect {
    double x, y, w, h;
};

// Slack in design units, so rounding in computed positions doesn't raise a problem.
constexpr double kEpsilon = 0.01;

// Rectangles overlap when their spans meet on both axes by more than kEpsilon. Neighbours that
// only touch, such as x 0 to 10 and 10 to 20, don't.
bool overlap(const SRect& a, const SRect& b) {
    return a.x + kEpsilon < b.x + b.w && b.x + kEpsilon < a.x + a.w && a.y + kEpsilon < b.y + b.h &&
           b.y + kEpsilon < a.y + a.h;
}

std::string describe(const SRect& rect) {
    return "(" + number(rect.x) + ", " + number(rect.y) + ", " + number(rect.w) + " x " + number(rect.h) +
           ")";
}

// Where the figure shows, from its own size or its template's parts; false when neither gives one.
bool figureRect(const CLayout& layout, const CLayout::SFigure& figure, SRect& rect) {
    if (figure.w > 0 && figure.h > 0) {
        // The position is where the pivot stands, so the left edge is x - pivotX: x = 100 with
        // pivot 20 starts at 80.
        rect = {figure.x - figure.pivotX, figure.y - figure.pivotY, figure.w, figure.h};
        return true;
    }
    double x, y, w, h;
    if (!figure.templateName.empty() && layout.templateExtent(figure.templateName, x, y, w, h)) {
        // The template's extent is relative to the figure's position, so it is added. rect is
        // filled even when an empty extent makes the result false; callers may use it only on
        // true.
        rect = {figure.x + x, figure.y + y, w, h};
        return w > 0 && h > 0;
    }
    return false;
}

std::string lastName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Files that only hold templates: their parts stand at the origin until a screen uses them.
bool holdsTemplates(const CLayout::SScreen& screen) {
    // rfind with position 0 can match only at the start, so this tests a prefix without searching
    // the whole name.
    return screen.rootType == "TemplateCollectionNode" || lastName(screen.file).rfind("Template", 0) == 0;
}

bool isLevelScene(const std::string& file) {
    // The length test comes first so that size() - 11 can't wrap around.
    return file.rfind("levels/", 0) == 0 && file.size() > 11 &&
           file.compare(file.size() - 11, 11, "/Scene.tscn") == 0;
}

// Across, the limits are the safe columns; down, the full design height.
bool insideMiddle(const SRect& rect) {
    return rect.x >= kSafeLeft - kEpsilon && rect.x + rect.w <= kSafeRight + kEpsilon &&
           rect.y >= -kEpsilon && rect.y + rect.h <= kDesignHeight + kEpsilon;
}

// A shown control of a screen: its path and where it is.
struct SControlPlace {
    std::string path;
    SRect rect;
};

// The controls a screen shows from its start: pressable nodes not hidden and not placed by the
// game, and the rectangles the layout names for no node.
std::vector<SControlPlace> shownControls(const CLayout& layout, const CLayout::SScreen& screen) {
    std::vector<SControlPlace> controls;
    std::set<std::string> figures;
    for (const CLayout::SFigure& figure : screen.figures) {
        // Every figure's path is noted, also that of a hidden or placed one. Otherwise the loop
        // below would take the layout's rectangle for such a node and bring back a control this
        // loop has left out.
        figures.insert(figure.path);
        SRect rect;
        if (figure.press && !figure.hidden && !figure.placed && figureRect(layout, figure, rect)) {
            controls.push_back({figure.path, rect});
        }
    }
    for (const CLayout::SControl& control : screen.controls) {
        if (figures.count(control.path) == 0) {
            controls.push_back({control.path, {control.x, control.y, control.w, control.h}});
        }
    }
    return controls;
}

// The added slash makes it a test of whole path parts: "Scene/a" holds "Scene/a/b" but not
// "Scene/ab". Two equal paths don't count as nested.
bool nested(const std::string& a, const std::string& b) {
    return a.rfind(b + "/", 0) == 0 || b.rfind(a + "/", 0) == 0;
}

// The object configuration the levels' objects run, read through the game's own reader.
tov::core::CRefHolder<game::CObjectConfig> objectConfig(const CDataSet& data) {
    const std::string& bytes = data.file("scenes/ObjectsConfig.xml");
    uint8_t* block = new uint8_t[bytes.empty() ? 1 : bytes.size()];
    std::memcpy(block, bytes.data(), bytes.size());
    tov::core::CRefHolder<tov::io::CMemoryFile> file(
        new tov::io::CMemoryFile(block, static_cast<int32_t>(bytes.size()), u"ObjectsConfig.xml", true));
    tov::core::CRefHolder<tov::io::CXmlReader> reader(new tov::io::CXmlReader(file.get()));
    tov::core::CRefHolder<game::CObjectConfig> config(new game::CObjectConfig());
    // Loading has to finish here, as the holders of the file and the reader end with this
    // function; only the configuration is handed out.
    config->load(reader.get());
    return config;
}

// A key without a text gives an empty string, which checkBubbles takes as nothing to compare.
std::string textOf(const CDataSet& data, const std::string& key) {
    const auto found = data.texts().find(key);
    return found == data.texts().end() ? std::string() : found->second;
}

} // namespace

// Looks at every figure that gives a rectangle and isn't placed by the game, hidden ones included,
// and at the layout's controls. Screens that only hold templates are passed over, as their
// positions mean nothing yet.
std::vector<std::string> checkMiddle(const CKit& kit) {
    std::vector<std::string> problems;
    for (const CLayout::SScreen& screen : kit.layout.screens()) {
        if (holdsTemplates(screen)) {
            continue;
        }
        std::set<std::string> seen;
        std::vector<SControlPlace> places;
        for (const CLayout::SFigure& figure : screen.figures) {
            SRect rect;
            if (!figure.placed && figureRect(kit.layout, figure, rect)) {
                places.push_back({figure.path, rect});
            }
        }
        for (const CLayout::SControl& control : screen.controls) {
            places.push_back({control.path, {control.x, control.y, control.w, control.h}});
        }
        for (const SControlPlace& place : places) {
            // Whatever spans the full design width is taken as background that a narrow window may
            // crop.
            const bool scenery =
                place.rect.x <= kEpsilon && place.rect.x + place.rect.w >= kDesignWidth - kEpsilon;
            // The order matters: a path enters seen only once a rectangle of it lies outside. A
            // node listed both as figure and as control is thus reported once per screen, and a
            // good first rectangle doesn't hide a bad second one.
            if (scenery || insideMiddle(place.rect) || !seen.insert(place.path).second) {
                continue;
            }
            problems.push_back(screen.file + ": " + place.path + " at " + describe(place.rect) +
                               " lies outside the middle that a 4:3 window shows (x " +
                               std::to_string(kSafeLeft) + " to " + std::to_string(kSafeRight) + ")");
        }
    }
    return problems;
}

std::vector<std::string> checkControlsApart(const CKit& kit) {
    std::vector<std::string> problems;
    for (const CLayout::SScreen& screen : kit.layout.screens()) {
        if (holdsTemplates(screen)) {
            continue;
        }
        const std::vector<SControlPlace> controls = shownControls(kit.layout, screen);
        for (size_t i = 0; i < controls.size(); ++i) {
            // Starting at i + 1 compares each pair once and no control with itself.
            for (size_t j = i + 1; j < controls.size(); ++j) {
                // A child normally lies on its parent, so such a pair isn't a problem.
                if (!nested(controls[i].path, controls[j].path) &&
                    overlap(controls[i].rect, controls[j].rect)) {
                    problems.push_back(screen.file + ": " + controls[i].path + " " +
                                       describe(controls[i].rect) + " and " + controls[j].path + " " +
                                       describe(controls[j].rect) + " overlap");
                }
            }
        }
        // Only level scenes are compared with the interface's areas; other screens are done here.
        if (!isLevelScene(screen.file)) {
            continue;
        }
        for (const SControlPlace& control : controls) {
            for (const SArea& area : interfaceAreas()) {
                if (overlap(control.rect, {double(area.x), double(area.y), double(area.w), double(area.h)})) {
                    problems.push_back(screen.file + ": " + control.path + " " + describe(control.rect) +
                                       " lies under the interface's " + area.name);
                }
            }
        }
    }
    return problems;
}

// Works in three passes: the objects' bubbles in level scenes, the level bubbles on the map, and
// bubbles whose title and weather line read the same.
std::vector<std::string> checkBubbles(const CKit& kit) {
    std::vector<std::string> problems;
    const tov::core::CRefHolder<game::CObjectConfig> config = objectConfig(kit.data);
    for (const CLayout::SScreen& screen : kit.layout.screens()) {
        if (!isLevelScene(screen.file)) {
            continue;
        }
        // Collected before any comparison, because each bubble is held against all objects of the
        // scene, its own and later ones included.
        std::vector<SControlPlace> objects;
        for (const CLayout::SFigure& figure : screen.figures) {
            SRect rect;
            if (figure.type == "CUniversalObjectNode" && figureRect(kit.layout, figure, rect)) {
                objects.push_back({figure.path, rect});
            }
        }
        for (size_t index = 0; index < objects.size(); ++index) {
            const SControlPlace& object = objects[index];
            // The configuration is searched by the last part of the node's path, so node and
            // object have to share a name.
            const game::ObjectDesc desc =
                config->findObject(tov::core::CString(lastName(object.path).c_str()));
            for (const game::StageDesc& stage : desc.stages) {
                // The offset counts from the top-left corner of the object's rectangle, not from
                // its pivot: a left edge at 300 and an offset of 20 put the bubble at 320.
                const SRect bubble = {object.rect.x + stage.bubbleOffset.x,
                                      object.rect.y + stage.bubbleOffset.y, double(kObjectBubbleWidth),
                                      double(kObjectBubbleHeight)};
                std::string fault;
                if (!insideMiddle(bubble)) {
                    fault = "lies outside the middle";
                }
                for (size_t other = 0; other < objects.size(); ++other) {
                    // Only the first fault is kept, so a bubble outside the middle isn't also
                    // reported for what it covers.
                    if (fault.empty() && overlap(bubble, objects[other].rect)) {
                        fault = "covers " + (other == index
                                                 ? std::string("the object itself")
                                                 : objects[other].path + " " + describe(objects[other].rect));
                    }
                }
                if (!fault.empty()) {
                    problems.push_back(screen.file + ": the bubble of " + object.path + " in its stage " +
                                       stage.name.c_str() + " " + describe(bubble) + " " + fault);
                    // Ends the stages of this object: one report per object, for its first stage
                    // with a fault.
                    break;
                }
            }
        }
    }
    for (const CLayout::SScreen& screen : kit.layout.screens()) {
        if (screen.file != screens::kMap) {
            continue;
        }
        const CLayout::SFigure* bubble = nullptr;
        for (const CLayout::SFigure& figure : screen.figures) {
            if (figure.path == "Scene/bubble") {
                bubble = &figure;
            }
        }
        for (const CLayout::SFigure& figure : screen.figures) {
            const std::string name = lastName(figure.path);
            // Keeps the nodes directly under Scene whose name is all digits: "Scene/12" passes,
            // "Scene/group/12" and "Scene/bubble" don't. Without a bubble node every figure is
            // skipped.
            if (bubble == nullptr || figure.path != "Scene/" + name || name.empty() ||
                name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            // The map shows its bubble 5 right of and 35 above a level's button.
            const SRect shown = {figure.x + 5 - bubble->pivotX, figure.y - 35 - bubble->pivotY, bubble->w,
                                 bubble->h};
            const SRect flag = {figure.x, figure.y, figure.w, figure.h};
            if (overlap(shown, flag) || !insideMiddle(shown)) {
                problems.push_back(screen.file + ": the bubble of level " + name + " " + describe(shown) +
                                   (overlap(shown, flag) ? " covers its flag" : " lies outside the middle"));
            }
        }
    }
    for (const game::ObjectDesc& desc : config->getObjects()) {
        for (const game::StageDesc& stage : desc.stages) {
            if (stage.weather == game::WEATHER_NONE) {
                continue;
            }
            // A stage title of "-" stands for none of its own, and the object's title is used.
            const tov::core::CString key = stage.stageTitle != "-" ? stage.stageTitle : desc.nameTitle;
            const std::string title = textOf(kit.data, key.c_str());
            const std::string use =
                textOf(kit.data, game::WeatherNameTable::getWeatherUseKey(stage.weather).c_str());
            // The texts are compared, not the keys, so two keys with the same wording are found as
            // well. Empty titles are left out, or two missing texts would count as a repetition.
            if (!title.empty() && title == use) {
                problems.push_back(std::string("scenes/ObjectsConfig.xml: the bubble of ") +
                                   desc.name.c_str() + " in its stage " + stage.name.c_str() + " says \"" +
                                   title + "\" twice");
            }
        }
    }
    return problems;
}

std::vector<std::string> checkStrictXml(const CDataSet& data) {
    std::vector<std::string> problems;
    for (const auto& file : data.files()) {
        const std::string& path = file.first;
        const size_t dot = path.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
        if (extension != ".xml" && extension != ".tscn" && extension != ".tfnt") {
            continue;
        }
        // A copy, since the replacement below must not change the data set.
        std::string bytes = file.second;
        if (path.size() > 12 && path.compare(path.size() - 12, 12, "tutorial.xml") == 0) {
            // The tutorial format names an attribute "3df": its own, read by its own reader.
            for (size_t at = bytes.find(" 3df="); at != std::string::npos; at = bytes.find(" 3df=", at)) {
                // Both strings have five characters, so nothing moves and reported line numbers
                // stay true. XML names can't start with a digit, so the parser would otherwise
                // stop at this attribute.
                bytes.replace(at, 5, " df3=");
            }
        }
        XML_Parser parser = XML_ParserCreate(nullptr);
        // XML_TRUE marks the bytes as the whole document, so an element left open at the end is an
        // error too. Parsing stops at the first error, which gives at most one problem per file.
        if (XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_ERROR) {
            problems.push_back(path + ": line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                               XML_ErrorString(XML_GetErrorCode(parser)) + ", for a strict XML parser");
        }
        // Freed only after the message is built, because the line number and error code are read
        // from the parser.
        XML_ParserFree(parser);
    }
    return problems;
}

} // namespace datagen
