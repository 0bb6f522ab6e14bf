/*
 * Builds the dialogue and level results scenes as descriptions, innermost nodes first, and reads
 * texts back from a loaded tree. Small local helpers make the text nodes and properties; the
 * finished parts are moved into their parent, and probedScene wraps the whole under the scene's
 * name and class.
 */
#include "tests/support/StoryScenes.h"

#include "engine/gui/TextNode.h"
#include "tests/support/HostForms.h"

#include "tests/support/MenuSceneSupport.h"
#include "tests/support/ShellSupport.h"

#include <utility>
#include <vector>

namespace tov {
namespace test {

namespace {

SSceneNodeDesc textNode(const char* name) {
    return SSceneNodeDesc("TextNode", name);
}

// The value is the three coordinates as text, separated by semicolons, such as "1;2;3".
SSceneProperty position(const std::string& value) {
    return {"vector3d", "Position", value};
}

const SSceneProperty kHidden = {"bool", "Visible", "false"};

} // namespace

std::string textAt(const scene::CBaseNode* root, const std::string& path) {
    // An empty text comes back as "", so "-" tells a missing node, or one of another type, from a
    // text node without text.
    const scene::CTextNode* node = castTo<scene::CTextNode>(findPath(root, path));
    return node != nullptr ? utf8(node->getText()) : "-";
}

SSceneNodeDesc dialogSceneDesc() {
    SSceneNodeDesc left("BaseNode", "bubble_left", {}, {textNode("text")},
                        plainStates({"open", "GG", "Hero_flower", "Hero"}));
    SSceneNodeDesc right("BaseNode", "bubble_right", {}, {textNode("text")}, plainStates({"open"}));
    SSceneNodeDesc scene("SceneNode", "Scene", {},
                         {std::move(left), std::move(right),
                          SSceneNodeDesc("SpriteNode", "pers_left", {position("1;2;3")}),
                          SSceneNodeDesc("SpriteNode", "pers_right", {position("1;2;3")})});
    // The buttons are siblings of "Scene", not children of it, so a path to one does not pass
    // through "Scene".
    return probedScene("dialog",
                       {std::move(scene), SSceneNodeDesc("ControlNode", "SkipButton"),
                        SSceneNodeDesc("ControlNode", "BackButton"),
                        SSceneNodeDesc("ControlNode", "NextButton")},
                       "GDialogScene");
}

// With slots at 0 or below the loop adds nothing and "achiv_medal" is built without children.
SSceneNodeDesc levelResultsSceneDesc(int slots) {
    std::vector<SSceneNodeDesc> row;
    for (int i = 1; i <= slots; ++i) {
        // Names count from 1 and the place follows the name: slot 3 is "3" with the position
        // "30;0;0".
        row.push_back(SSceneNodeDesc("ControlNode", std::to_string(i),
                                     {position(std::to_string(10 * i) + ";0;0")},
                                     {SSceneNodeDesc("SpriteNode", "img"), textNode("dic_tag")}));
    }
    std::vector<SSceneNodeDesc> medals;
    for (const char* medal : {"gold", "silver", "bronze"}) {
        // Each medal is a node of its own and starts hidden, so a visible one was shown after
        // loading; "lenta" below is one node with a state for each medal.
        medals.push_back(SSceneNodeDesc("BaseNode", medal, {kHidden}, {}, plainStates({"work"})));
    }
    std::vector<SSceneNodeDesc> parts = {
        SSceneNodeDesc("BaseNode", "bubble", {kHidden}, {textNode("Name"), textNode("Text")}),
        SSceneNodeDesc("BaseNode", "achiv_medal", {position("100;600;0")}, std::move(row)),
        SSceneNodeDesc("BaseNode", "Award"),
        SSceneNodeDesc("BaseNode", "medal", {}, std::move(medals)),
        SSceneNodeDesc("BaseNode", "lenta", {}, {}, plainStates({"gold", "silver", "bronze"})),
    };
    // The texts join the same list as the groups above, so they too become direct children of
    // "Scene"; this must come before the list is moved away below.
    for (const char* text :
         {"LevelCompleteText", "TimeText", "ResourceText", "BuildingsText", "EnemiesText", "Congrats"}) {
        parts.push_back(textNode(text));
    }
    return probedScene("results",
                       {SSceneNodeDesc("BaseNode", "Scene", {}, std::move(parts)),
                        SSceneNodeDesc("ControlNode", "MainMenuButton"),
                        SSceneNodeDesc("ControlNode", "ContinueButton"),
                        SSceneNodeDesc("ControlNode", "RestartButton")},
                       "GLevelResultsScene");
}

} // namespace test
} // namespace tov
