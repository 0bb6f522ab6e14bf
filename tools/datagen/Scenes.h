#pragma once

// Scene files from a description of their node trees. References to other files (frames, fonts,
// nested scenes, atlas collections) are given from the data's root and written relative to the
// scene file, as the content manager resolves them; each is noted in the data set, and so is
// every dictionary key a text uses. Pressable nodes and probe areas go into the layout.

#include "tools/datagen/Xml.h"

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

class CDataSet;

struct SSceneProperty {
    std::string kind; // "string", "int", "float", "bool", "vector3d", "color", "stringw", ...
    std::string name;
    std::string value;
    bool reference = false; // the value is a path from the data's root
};

// One state: its name, what follows it and its animators as XML.
struct SSceneState {
    std::string name;
    std::string next;
    std::vector<SXmlElement> animators;
};

struct SSceneNode {
    SSceneNode() = default;
    SSceneNode(std::string nodeType, std::string nodeName)
        : type(std::move(nodeType)), name(std::move(nodeName)) {}

    // Builders returning the node, for chains.
    SSceneNode& at(double px, double py, double pz = 0.0);
    SSceneNode& size(double w, double h);
    SSceneNode& set(const std::string& kind, const std::string& property, const std::string& value);
    // A property whose value is a path from the data's root (a frame, a font).
    SSceneNode& ref(const std::string& kind, const std::string& property, const std::string& path);
    SSceneNode& state(const std::string& stateName, const std::string& next = std::string(),
                      std::vector<SXmlElement> animators = {});
    SSceneNode& add(SSceneNode child);
    // The node is something a player presses: its rectangle goes into the layout.
    SSceneNode& pressable();
    // The game moves the node (a bubble, a marker): where the file puts it says nothing of where
    // it shows, so the layout's checks pass it and what it holds over.
    SSceneNode& placedByGame();
    // The last child added.
    SSceneNode& last() { return children.back(); }

    std::string type;
    std::string name;
    std::string file; // a nested scene file (from the root); nothing else is written then
    bool hasPosition = false;
    double x = 0, y = 0, z = 0;
    bool hasSize = false;
    double w = 0, h = 0;
    std::vector<SSceneProperty> properties;
    std::vector<SSceneState> states;
    std::vector<SSceneNode> children;
    std::vector<std::string> uses; // atlas collections (from the root)
    bool press = false;
    bool placed = false;
};

// A colour the layout expects over a design rectangle; a probe with a state holds only while the
// screen shows that state (a level's medal, one slide of several).
struct SProbe {
    std::string name;
    int x, y, w, h;
    uint32_t color;
    std::string state;
};

// The layout of the data: per screen, the pressable controls and the probe areas.
class CLayout {
public:
    struct SControl {
        std::string path; // node names from the root's children down, "/" separated
        double x, y, w, h;
    };
    // A node that draws or takes the pointer, where the file puts it on the design screen (its
    // ancestors' positions and scales applied); kept for the checks, not written.
    struct SFigure {
        std::string path;
        std::string type;
        double x, y, w, h;             // w and h 0: the node has no Bounds
        double pivotX = 0, pivotY = 0; // a sprite's ImagePivotPoint, scaled
        std::string templateName;      // a control's template, whose parts give it its size
        bool placed = false;           // the game moves it or a node above it
        bool hidden = false;           // it or a node above it starts hidden
        bool press = false;
    };
    struct SScreen {
        std::string file;
        std::vector<SControl> controls;
        std::vector<SProbe> probes;
        std::vector<SFigure> figures;
        std::string rootType;
    };

    SScreen& screen(const std::string& file);
    // A rectangle a player presses that no node's bounds give (a free spot of a field, a panel).
    void control(const std::string& file, const std::string& path, double x, double y, double w, double h);
    // The "Layout" document.
    std::string write() const;
    const std::vector<SScreen>& screens() const { return m_screens; }
    // The extent of a template's shown parts from its origin, as the template collections give it;
    // false when no collection written holds the template.
    bool templateExtent(const std::string& name, double& x, double& y, double& w, double& h) const;
    void addTemplateExtent(const std::string& name, double x, double y, double w, double h);

private:
    std::vector<SScreen> m_screens;
    struct SExtent {
        double x, y, w, h;
    };
    std::vector<std::pair<std::string, SExtent>> m_templates;
};

// The transition states every screen root carries, without animators.
std::vector<std::string> transitionStateNames();

// The node, not visible until the game shows it.
SSceneNode hidden(SSceneNode node);

// Writes the scene file at path with root, noting its references and keys; pressable nodes go
// into layout under path.
void writeScene(CDataSet& data, CLayout& layout, const std::string& path, const SSceneNode& root);

// The path from the folder of file to the root-based path target.
std::string relativeTo(const std::string& file, const std::string& target);

// The dictionary keys a text uses: every %key% in it.
std::vector<std::string> keysOf(const std::string& text);

} // namespace datagen

namespace datagen {

// Animators of states: a property set at the state's start, and a key-frame fade of TintColor
// from one colour to another over ms.
SXmlElement setAtStart(const std::string& kind, const std::string& property, const std::string& value);
SXmlElement tintFade(uint32_t from, uint32_t to, int ms);
// A key-frame move of Position from one point to another over ms (the first track of its state).
SXmlElement positionMove(double fromX, double fromY, double toX, double toY, double z, int ms);

} // namespace datagen
