#pragma once

// Scene files for the tests, written from a compact description of their node tree: each node's
// class, name, properties, states and children. Containers are always written with end tags.

#include <string>
#include <utility>
#include <vector>

namespace tov {
namespace test {

// One property of a node: the element of its value kind ("string", "bool", "int", "float",
// "vector2d", "vector3d", "color", "stringw", ...), its key and its value as text.
struct SSceneProperty {
    std::string kind;
    std::string name;
    std::string value;
};

// One state of a node: its name, the state that follows it (empty: none) and the state's
// animators as scene-file text.
struct SSceneState {
    std::string name;
    std::string nextState;
    std::string animators;
};

// One node: the class its "Type" names, its "Name" (empty: none), further properties, states and
// children in order. A node with file set is a "File" reference to another scene file instead,
// and writes nothing else.
struct SSceneNodeDesc {
    SSceneNodeDesc(std::string nodeType = std::string(), std::string nodeName = std::string(),
                   std::vector<SSceneProperty> nodeProperties = {},
                   std::vector<SSceneNodeDesc> nodeChildren = {}, std::vector<SSceneState> nodeStates = {})
        : type(std::move(nodeType)), name(std::move(nodeName)), properties(std::move(nodeProperties)),
          children(std::move(nodeChildren)), states(std::move(nodeStates)) {}
    // A reference to the scene file at path.
    static SSceneNodeDesc fileReference(const std::string& path) {
        SSceneNodeDesc node;
        node.file = path;
        return node;
    }

    std::string type;
    std::string name;
    std::vector<SSceneProperty> properties;
    std::vector<SSceneNodeDesc> children;
    std::vector<SSceneState> states;
    std::string file;
};

// The text of a scene file whose root node is root, after an XML declaration. Attribute values
// are escaped.
std::string writeSceneFile(const SSceneNodeDesc& root);

// A scene file of a scene with no children: class type, named name.
std::string writeEmptyScene(const std::string& type, const std::string& name = std::string());

} // namespace test
} // namespace tov
