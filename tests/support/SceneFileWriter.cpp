/*
 * Turns a tree of node descriptions into scene-file text by appending to a single string. The tree
 * is walked depth first, and each level writes its properties, then its states, then its children,
 * one tab deeper than its parent. Names and values pass through the escaping helper, while element
 * kinds and animator text go in as they are.
 */
#include "tests/support/SceneFileWriter.h"

namespace tov {
namespace test {

namespace {

// Each input character is mapped once, so the ampersand of an inserted entity is not escaped
// again.
std::string escaped(const std::string& text) {
    std::string result;
    for (char c : text) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

// The leading space lets calls be chained straight after an element name or another attribute.
std::string attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + escaped(value) + "\"";
}

void writeNode(const SSceneNodeDesc& node, const std::string& indent, std::string& out) {
    // A file reference wins over all other fields: the type, name, properties, states and children
    // of such a node are not written.
    if (!node.file.empty()) {
        out += indent + "<SceneNode" + attribute("File", node.file) + "></SceneNode>\n";
        return;
    }
    out += indent + "<SceneNode" + attribute("Type", node.type) + ">\n";
    const std::string inner = indent + "\t";
    // The container is left out when it would be empty; the name goes first, ahead of the listed
    // properties.
    if (!node.name.empty() || !node.properties.empty()) {
        out += inner + "<Properties>\n";
        if (!node.name.empty()) {
            out += inner + "\t<string" + attribute("Name", "Name") + attribute("Value", node.name) + " />\n";
        }
        for (const SSceneProperty& property : node.properties) {
            out += inner + "\t<" + property.kind + attribute("Name", property.name) +
                   attribute("Value", property.value) + " />\n";
        }
        out += inner + "</Properties>\n";
    }
    if (!node.states.empty()) {
        out += inner + "<States>\n";
        for (const SSceneState& state : node.states) {
            out += inner + "\t<State" + attribute("Name", state.name);
            if (!state.nextState.empty()) {
                out += attribute("NextState", state.nextState);
            }
            // The animators are XML already; escaping them would turn their elements into plain
            // text.
            out += ">" + state.animators + "</State>\n";
        }
        out += inner + "</States>\n";
    }
    for (const SSceneNodeDesc& child : node.children) {
        writeNode(child, inner, out);
    }
    out += indent + "</SceneNode>\n";
}

} // namespace

std::string writeSceneFile(const SSceneNodeDesc& root) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    writeNode(root, std::string(), out);
    return out;
}

std::string writeEmptyScene(const std::string& type, const std::string& name) {
    SSceneNodeDesc root;
    root.type = type;
    root.name = name;
    return writeSceneFile(root);
}

} // namespace test
} // namespace tov
