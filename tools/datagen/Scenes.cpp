/*
 * Turns trees of SSceneNode into scene XML and, in the same walk, gathers where each named node
 * lands. Chained builder calls only fill in fields; writeScene then has sceneElement recurse
 * through the tree, sharing one mutable SWriteContext. That walk registers file references,
 * dictionary keys and node paths in the data set, and adds controls and figures to the layout's
 * screen for the file. For a template collection, the collected figures are afterwards reduced to
 * one extent per template. CLayout::write prints the controls and probes gathered so far, so it
 * has to run after the scenes are written.
 */
#include "tools/datagen/Scenes.h"

#include "tools/datagen/DataSet.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace datagen {

// The flag tells a node placed at 0;0 from one with no position at all: only a node that went
// through here gets a Position property.
SSceneNode& SSceneNode::at(double px, double py, double pz) {
    hasPosition = true;
    x = px;
    y = py;
    z = pz;
    return *this;
}

// Sets the flag that makes sceneElement write Bounds. Without it the node's figure has zero width
// and height, and noteTemplateExtents leaves it out.
SSceneNode& SSceneNode::size(double width, double height) {
    hasSize = true;
    w = width;
    h = height;
    return *this;
}

SSceneNode& SSceneNode::set(const std::string& kind, const std::string& property, const std::string& value) {
    // Appended without looking for an earlier value of the same name. Both would be written, and
    // propertyValue reads the later one.
    properties.push_back({kind, property, value, false});
    return *this;
}

SSceneNode& SSceneNode::ref(const std::string& kind, const std::string& property, const std::string& path) {
    // The path stays root-based here, because the scene it must be made relative to is known only
    // when sceneElement writes the node.
    properties.push_back({kind, property, path, true});
    return *this;
}

SSceneNode& SSceneNode::state(const std::string& stateName, const std::string& next,
                              std::vector<SXmlElement> animators) {
    states.push_back({stateName, next, std::move(animators)});
    return *this;
}

SSceneNode& SSceneNode::add(SSceneNode child) {
    // The tree owns its own child, so later changes to the caller's variable don't reach it;
    // last() does, until the next add may move the children. The chain goes on with the parent,
    // not with the child.
    children.push_back(std::move(child));
    return *this;
}

SSceneNode hidden(SSceneNode node) {
    // An ordinary property, which sceneElement looks up again to mark the figures of this node and
    // of those below it as hidden.
    node.set("bool", "Visible", "false");
    return node;
}

SSceneNode& SSceneNode::pressable() {
    press = true;
    return *this;
}

SSceneNode& SSceneNode::placedByGame() {
    placed = true;
    return *this;
}

CLayout::SScreen& CLayout::screen(const std::string& file) {
    // Finds the screen by file name or appends an empty one, so screens keep the order in which
    // they were first asked for. Appending may move the vector's elements: a reference got earlier
    // must not be used after a call that names a new file.
    for (SScreen& screen : m_screens) {
        if (screen.file == file) {
            return screen;
        }
    }
    m_screens.push_back({file, {}, {}, {}, {}});
    return m_screens.back();
}

void CLayout::control(const std::string& file, const std::string& path, double x, double y, double w,
                      double h) {
    screen(file).controls.push_back({path, x, y, w, h});
}

bool CLayout::templateExtent(const std::string& name, double& x, double& y, double& w, double& h) const {
    // Leaves the four outputs untouched when the name is unknown, so a caller has to look at the
    // result first.
    for (const auto& entry : m_templates) {
        if (entry.first == name) {
            x = entry.second.x;
            y = entry.second.y;
            w = entry.second.w;
            h = entry.second.h;
            return true;
        }
    }
    return false;
}

void CLayout::addTemplateExtent(const std::string& name, double x, double y, double w, double h) {
    // The first extent noted for a name stays; a later one is dropped. The array only receives the
    // values of the lookup, which are not used.
    double known[4];
    if (!templateExtent(name, known[0], known[1], known[2], known[3])) {
        m_templates.push_back({name, {x, y, w, h}});
    }
}

std::string CLayout::write() const {
    SXmlElement root("Layout", true);
    for (const SScreen& screen : m_screens) {
        // A screen may exist for its figures alone, as writeScene makes one for every scene. Those
        // are not written, so such a screen would be an empty element.
        if (screen.controls.empty() && screen.probes.empty()) {
            continue;
        }
        SXmlElement& element = root.add("Screen", true);
        element.set("File", screen.file);
        for (const SControl& control : screen.controls) {
            element.add("Control")
                .set("Path", control.path)
                .set("Rect", number(control.x) + ";" + number(control.y) + ";" + number(control.w) + ";" +
                                 number(control.h));
        }
        for (const SProbe& probe : screen.probes) {
            char color[16];
            // Eight digits with leading zeros, so 0x00ff00 becomes "0000ff00"; with the closing
            // zero that takes 9 of the 16 characters.
            std::snprintf(color, sizeof(color), "%08x", probe.color);
            SXmlElement& written = element.add("Probe");
            written.set("Name", probe.name)
                .set("Rect", std::to_string(probe.x) + ";" + std::to_string(probe.y) + ";" +
                                 std::to_string(probe.w) + ";" + std::to_string(probe.h))
                .set("Color", color);
            // Left out for a probe that holds in whatever state the screen is.
            if (!probe.state.empty()) {
                written.set("State", probe.state);
            }
        }
    }
    return writeXmlDocument(root);
}

std::vector<std::string> transitionStateNames() {
    return {"NavTo",        "NavFrom",        "NavBackTo",        "NavBackFrom", "NavToSlide",
            "NavFromSlide", "NavBackToSlide", "NavBackFromSlide", "NoTransTo"};
}

std::string relativeTo(const std::string& file, const std::string& target) {
    std::string prefix;
    // Each slash in file is one folder to climb. From "levels/1/Scene.tscn", "images/a.png"
    // becomes "../../images/a.png"; a file in the root gets the target unchanged.
    for (char c : file) {
        if (c == '/') {
            prefix += "../";
        }
    }
    return prefix + target;
}

std::vector<std::string> keysOf(const std::string& text) {
    std::vector<std::string> keys;
    for (size_t at = 0; at < text.size();) {
        // Percent signs are taken in pairs from the left, and the search goes on behind the
        // closing one. "%A% and %B%" gives A and B, while "%a%b%c%" gives a and c, since b lies
        // between two pairs. A sign without a partner ends the search.
        const size_t open = text.find('%', at);
        if (open == std::string::npos) {
            break;
        }
        const size_t close = text.find('%', open + 1);
        if (close == std::string::npos) {
            break;
        }
        // "%%" encloses nothing and gives no key, but still counts as a pair.
        if (close > open + 1) {
            keys.push_back(text.substr(open + 1, close - open - 1));
        }
        at = close + 1;
    }
    return keys;
}

namespace {

struct SWriteContext {
    CDataSet& data;
    CLayout::SScreen& screen;
    const std::string& path;
    // The nearest node above that takes no pointer events (empty: none), which would keep them
    // from a pressable node below it.
    std::string plainAncestor;
    // What the nodes above pass on to a node's figure: their scale, and whether one starts
    // hidden or is moved by the game.
    double scaleX = 1;
    // Scales are products over all nodes above. Each sceneElement call changes these fields for
    // its children and must put them back, or its siblings would inherit them.
    double scaleY = 1;
    bool hidden = false;
    bool placed = false;
};

// The value of the node's property (the last one set); empty when it has none.
std::string propertyValue(const SSceneNode& node, const std::string& name) {
    // Searches only what set and ref stored. The name, position and size live in fields of their
    // own and are not found here.
    std::string value;
    for (const SSceneProperty& property : node.properties) {
        if (property.name == name) {
            value = property.value;
        }
    }
    return value;
}

// The first two components of a "x;y" or "x;y;z" value; each 0 when missing.
void readPair(const std::string& text, double fallback, double& x, double& y) {
    // The fallback stands only for an empty text. A text with one number, such as "2", gives 2 and
    // 0 whatever the fallback is.
    x = fallback;
    y = fallback;
    if (text.empty()) {
        return;
    }
    // atof stops at the first character that is no part of a number, so "2;3;1" reads as 2 here
    // and as 3 below, with the third component ignored.
    x = std::atof(text.c_str());
    const size_t semicolon = text.find(';');
    y = semicolon == std::string::npos ? 0.0 : std::atof(text.c_str() + semicolon + 1);
}

// Node kinds that are no controls: they pass no pointer event on to their children.
bool takesNoPointer(const std::string& type) {
    return type == "BaseNode" || type == "SpriteNode" || type == "TextNode";
}

SXmlElement sceneElement(SWriteContext& context, const SSceneNode& node, const std::string& parentPath,
                         double originX, double originY) {
    SXmlElement element("SceneNode", true);
    // A nested scene is a bare link: it returns before any path, figure or control is noted, so
    // its contents are unknown to this screen's layout.
    if (!node.file.empty()) {
        element.set("File", relativeTo(context.path, node.file));
        context.data.addReference(context.path, node.file);
        return element;
    }
    element.set("Type", node.type);
    if (!node.uses.empty()) {
        SXmlElement& uses = element.add("Uses", true);
        for (const std::string& collection : node.uses) {
            uses.add("AtlasTextureCollection").set("Value", relativeTo(context.path, collection));
            context.data.addReference(context.path, collection);
        }
    }
    // Built apart from the element and attached only when something went in, so a node without
    // properties gets no empty block.
    SXmlElement properties("Properties", true);
    if (!node.name.empty()) {
        properties.add("string").set("Name", "Name").set("Value", node.name);
    }
    if (node.hasPosition) {
        properties.add("vector3d").set("Name", "Position").set("Value", vec3(node.x, node.y, node.z));
    }
    if (node.hasSize) {
        properties.add("vector3d").set("Name", "Bounds").set("Value", vec3(node.w, node.h, 0));
    }
    for (const SSceneProperty& property : node.properties) {
        std::string value = property.value;
        if (property.reference) {
            // The data set is given the root-based path, the file the relative one.
            context.data.addReference(context.path, property.value);
            value = relativeTo(context.path, property.value);
        }
        if (property.kind == "stringw" || property.kind == "string") {
            for (const std::string& key : keysOf(value)) {
                context.data.useKey(context.path, key);
            }
        }
        properties.add(property.kind).set("Name", property.name).set("Value", value);
    }
    if (!properties.children.empty()) {
        element.add(std::move(properties));
    }
    const std::string nodePath = parentPath.empty() ? node.name : parentPath + "/" + node.name;
    if (!node.states.empty()) {
        SXmlElement& states = element.add("States", true);
        for (const SSceneState& state : node.states) {
            // A state is registered as the node's path, "@" and the state's name, for example
            // "Menu/Play@NavTo".
            context.data.addNodePath(context.path, nodePath + "@" + state.name);
            SXmlElement& stateElement = states.add("State", true);
            stateElement.set("Name", state.name);
            if (!state.next.empty()) {
                stateElement.set("NextState", state.next);
            }
            for (const SXmlElement& animator : state.animators) {
                stateElement.add(animator);
            }
        }
    }
    // The offset from the parent is scaled by the nodes above, not by the node's own scale, so
    // this must come before context.scaleX is multiplied. With a parent at 100 scaled by 2, a
    // child at 10 lands at 100 + 10 * 2 = 120.
    const double nodeX = originX + (node.hasPosition ? node.x * context.scaleX : 0.0);
    const double nodeY = originY + (node.hasPosition ? node.y * context.scaleY : 0.0);
    if (!nodePath.empty()) {
        context.data.addNodePath(context.path, nodePath);
    }
    // Kept to restore the context after the children are written. The struct holds references and
    // so can't be assigned back whole; a new inherited field needs its own line at the end.
    const SWriteContext outer = context;
    double scaleX = 1;
    double scaleY = 1;
    readPair(propertyValue(node, "Scale"), 1.0, scaleX, scaleY);
    context.scaleX *= scaleX;
    context.scaleY *= scaleY;
    // Hidden and placed only ever switch on going down: a visible node under a hidden one still
    // counts as hidden.
    context.hidden = context.hidden || propertyValue(node, "Visible") == "false";
    context.placed = context.placed || node.placed;
    if (!nodePath.empty()) {
        CLayout::SFigure figure;
        figure.path = nodePath;
        figure.type = node.type;
        figure.x = nodeX;
        figure.y = nodeY;
        // The size takes the node's own scale too: a width of 40 scaled by 3 under a parent scaled
        // by 2 gives 240.
        figure.w = node.hasSize ? node.w * context.scaleX : 0.0;
        figure.h = node.hasSize ? node.h * context.scaleY : 0.0;
        readPair(propertyValue(node, "ImagePivotPoint"), 0.0, figure.pivotX, figure.pivotY);
        figure.pivotX *= context.scaleX;
        figure.pivotY *= context.scaleY;
        figure.templateName = propertyValue(node, "TemplateName");
        figure.placed = context.placed;
        figure.hidden = context.hidden;
        figure.press = node.press;
        context.screen.figures.push_back(figure);
    }
    if (node.press) {
        context.screen.controls.push_back({nodePath, nodeX, nodeY, node.w, node.h});
        // A plain node pressed is hit-tested by its scene; a control must be reached by the events.
        if (!context.plainAncestor.empty() && !takesNoPointer(node.type)) {
            context.data.addFault(context.path + ": " + nodePath + " is pressed, yet " +
                                  context.plainAncestor + " above it takes no pointer events");
        }
    }
    const std::string above = context.plainAncestor;
    // The first plain node on the way down stays for its whole subtree; deeper ones don't replace
    // it. A node without a path can't be recorded, as the empty string means none.
    if (above.empty() && takesNoPointer(node.type) && !nodePath.empty()) {
        context.plainAncestor = nodePath;
    }
    for (const SSceneNode& child : node.children) {
        element.add(sceneElement(context, child, nodePath, nodeX, nodeY));
    }
    context.plainAncestor = above;
    context.scaleX = outer.scaleX;
    context.scaleY = outer.scaleY;
    context.hidden = outer.hidden;
    context.placed = outer.placed;
    return element;
}

// The extent of each template of a collection: the union of its shown parts' rectangles, from its
// origin.
void noteTemplateExtents(CLayout& layout, const CLayout::SScreen& screen, const SSceneNode& root) {
    for (const SSceneNode& child : root.children) {
        bool any = false;
        double left = 0, top = 0, right = 0, bottom = 0;
        const std::string prefix = child.name + "/";
        for (const CLayout::SFigure& figure : screen.figures) {
            // The slash in the prefix keeps "Button" from matching the parts of "Button2", and
            // rfind from position 0 tests only the start of the path.
            if (figure.hidden || figure.w <= 0 || figure.h <= 0 ||
                (figure.path != child.name && figure.path.rfind(prefix, 0) != 0)) {
                continue;
            }
            // The pivot moves the rectangle's corner, and the template's position is taken off.
            // For a template at 100, a part at 110 with pivot 10 and width 50 spans 0 to 50;
            // another at 130 without pivot, 40 wide, spans 30 to 70, so the union is 0 to 70.
            const double x = figure.x - figure.pivotX - child.x;
            const double y = figure.y - figure.pivotY - child.y;
            left = any ? std::min(left, x) : x;
            top = any ? std::min(top, y) : y;
            right = any ? std::max(right, x + figure.w) : x + figure.w;
            bottom = any ? std::max(bottom, y + figure.h) : y + figure.h;
            any = true;
        }
        // A template without a shown, sized part gets no extent, and templateExtent then answers
        // false for it.
        if (any) {
            layout.addTemplateExtent(child.name, left, top, right - left, bottom - top);
        }
    }
}

} // namespace

void writeScene(CDataSet& data, CLayout& layout, const std::string& path, const SSceneNode& root) {
    // Stays valid during the walk because sceneElement asks the layout for no other screen.
    CLayout::SScreen& screen = layout.screen(path);
    screen.rootType = root.type;
    SWriteContext context{data, screen, path, std::string()};
    // Layout paths start below the root, whose name the game never looks up.
    SSceneNode top = root;
    // The childless copy yields the root's own attributes, properties and states. The real
    // children are then added with an empty parent path, so a button is "Play" and not
    // "Root/Play".
    top.children.clear();
    SXmlElement element = sceneElement(context, top, std::string(), 0.0, 0.0);
    const double x = root.hasPosition ? root.x : 0.0;
    const double y = root.hasPosition ? root.y : 0.0;
    for (const SSceneNode& child : root.children) {
        element.add(sceneElement(context, child, std::string(), x, y));
    }
    data.addFile(path, writeXmlDocument(element));
    // Must follow the walk, since the extents are computed from the figures it collected.
    if (root.type == "TemplateCollectionNode") {
        noteTemplateExtents(layout, layout.screen(path), root);
    }
}

} // namespace datagen

namespace datagen {

SXmlElement setAtStart(const std::string& kind, const std::string& property, const std::string& value) {
    SXmlElement animator("StartAnimator", true);
    animator.set("Type", "SetProps");
    animator.add(kind).set("Name", property).set("Value", value);
    return animator;
}

namespace {

// A key-frame animator that eases the property (of kind) from one value to the other in ms.
SXmlElement twoKeyAnimator(const char* kind, const char* property, const std::string& from,
                           const std::string& to, int ms) {
    SXmlElement animator("Animator", true);
    animator.set("Type", "KeyFrame").set("Period", "10");
    // The property is declared with its starting value, the same one the key at time 0 holds; the
    // second key holds the end value at ms.
    animator.add("Properties", true).add(kind).set("Name", property).set("Value", from);
    animator.add("KeyFrame").set("t", "0").set("Value0", from);
    animator.add("KeyFrame").set("t", std::to_string(ms)).set("i", "2").set("Value0", to);
    return animator;
}

} // namespace

SXmlElement tintFade(uint32_t from, uint32_t to, int ms) {
    char fromText[16];
    char toText[16];
    // Zero-padded, so that a colour whose top byte is 0 keeps all eight digits.
    std::snprintf(fromText, sizeof(fromText), "%08x", from);
    std::snprintf(toText, sizeof(toText), "%08x", to);
    return twoKeyAnimator("color", "TintColor", fromText, toText, ms);
}

SXmlElement positionMove(double fromX, double fromY, double toX, double toY, double z, int ms) {
    // Both ends share z, so the move leaves the node's depth as it is.
    return twoKeyAnimator("vector3d", "Position", vec3(fromX, fromY, z), vec3(toX, toY, z), ms);
}

} // namespace datagen
