/*
 * Builds the interface tree and the level object that tests of bubbles, hover and pointer input
 * run on. The helpers in the unnamed namespace return plain scene descriptions;
 * interactionInterfaceNodes takes the list from playInterfaceNodes, swaps or extends entries by
 * name and appends further ones. A description becomes nodes once it is written to a scene file
 * and loaded, so registerButtonedObject has to run on the loading factory before a level with a
 * buttonedObjectDesc is read. The two functions that add nodes work on live nodes instead.
 */
#include "tests/support/PlayInteractionSupport.h"

#include "engine/gui/ButtonNode.h"
#include "engine/scene/NodeFactory.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/PlaySceneSupport.h"

namespace tov {
namespace test {

scene::CControlNode* CButtonedObject::addBubbleButton(scene::CBaseNode* parent, const char* name) {
    // The parent's reference keeps the button alive once release() drops the creating one. The
    // parent must therefore not be null, or the pointer listed and returned would dangle.
    scene::CButtonNode* button = new scene::CButtonNode(content::CCreationParams(), parent, nullptr);
    button->setName(core::CName(name));
    button->release();
    m_bubbleButtons.push_back(button);
    return button;
}

scene::CBaseNode* addNamedNode(scene::CBaseNode* parent, const char* name) {
    scene::CBaseNode* node = new scene::CBaseNode(content::CCreationParams(), parent, nullptr);
    node->setName(core::CName(name));
    node->release();
    return node;
}

void writeGameMenuScene(SPlaySceneWorld& world) {
    world.files.writeFile("assets/scenes/GameMenuScene.tscn", writeEmptyScene("SceneNode", "game_menu"));
}

void registerButtonedObject(scene::CNodeFactory* factory) {
    factory->registerClass(core::CStringW(u"TestButtonedObject"),
                           [](const content::CCreationParams& params) -> scene::CBaseNode* {
                               return new CButtonedObject(params, nullptr, nullptr);
                           });
}

SSceneNodeDesc buttonedObjectDesc(const std::string& name, float x, float y) {
    // Only the type is replaced, so the name still picks the object's configuration entry.
    SSceneNodeDesc desc = levelObjectDesc(name, x, y);
    desc.type = "TestButtonedObject";
    return desc;
}

namespace {

std::vector<SSceneState> states(const std::vector<std::string>& names) {
    std::vector<SSceneState> list;
    for (const std::string& name : names) {
        // The third field is the one that can carry animator XML, as the timing markers of
        // playInterfaceNodes use it; left empty, the state has no animation.
        list.push_back({name, "", ""});
    }
    return list;
}

SSceneNodeDesc text(const std::string& name, const std::vector<std::string>& stateNames = {}) {
    // The text starts as "old", so a test can tell a text that was written, even to nothing, from
    // one left alone.
    return SSceneNodeDesc("TextNode", name, {{"stringw", "Text", "old"}}, {}, states(stateNames));
}

SSceneNodeDesc probe(const std::string& name, const std::vector<std::string>& stateNames = {},
                     std::vector<SSceneNodeDesc> children = {}) {
    return SSceneNodeDesc("StateProbe", name, {}, std::move(children), states(stateNames));
}

SSceneNodeDesc sprite(const std::string& name) {
    return SSceneNodeDesc("SpriteNode", name);
}

std::vector<SSceneNodeDesc> resourceProbes(const std::vector<std::string>& stateNames) {
    return {probe("img_food", stateNames), probe("img_wood", stateNames), probe("img_gold", stateNames)};
}

SSceneNodeDesc hidden(SSceneNodeDesc node) {
    node.properties.push_back({"bool", "Visible", "false"});
    return node;
}

SSceneNodeDesc buildingBubble() {
    return hidden(probe("bubble", {},
                        {text("text"), text("text_mid"), probe("1"), probe("2"), probe("3"), text("1_text"),
                         text("2_text"), text("3_text"), probe("food_warrior"), text("text_warrior")}));
}

SSceneNodeDesc objectBubble() {
    SSceneNodeDesc needs =
        probe("_need", {"1_res", "2_res"},
              {probe("need"), text("count"), text("count1"), sprite("img_object"), sprite("img_object1")});
    needs.properties.push_back({"vector3d", "Position", "0;50;7"});
    for (const SSceneNodeDesc& icon : resourceProbes({"1", "2"})) {
        needs.children.push_back(icon);
    }
    SSceneNodeDesc income =
        probe("_income", {"top", "bottom"}, {probe("income"), text("count"), sprite("img_object")});
    for (const SSceneNodeDesc& icon : resourceProbes({})) {
        income.children.push_back(icon);
    }
    // The braces copy needs and income, so their properties and icons have to be complete by here.
    return hidden(
        probe("simple_bubble", {}, {text("_title", {"top", "bottom"}), text("_bottom_text"), needs, income}));
}

SSceneNodeDesc panelBubble() {
    return probe("bubble", {},
                 {text("title"), text("title_mid"), text("inc_count_text"),
                  probe("res_img_left", {}, {probe("food"), probe("wood"), probe("gold"), probe("ppl")})});
}

} // namespace

std::vector<SSceneNodeDesc> interactionInterfaceNodes() {
    std::vector<SSceneNodeDesc> nodes = playInterfaceNodes();
    for (SSceneNodeDesc& node : nodes) {
        if (node.name == "bubble") {
            // The whole description is replaced, including the hidden flag that playInterfaceNodes
            // gave it, so the builder sets that flag again.
            node = buildingBubble();
        } else if (node.name == "simple_bubble") {
            node = objectBubble();
        } else if (node.name == "active_panel") {
            // Added before the loop below so that it gets a position too: as the eighth button it
            // has place 7 and x = 100 + 50 * 7 = 450.
            node.children.push_back(SSceneNodeDesc("ButtonNode", "snow_build"));
            node.children.push_back(hidden(probe("close_snow")));
            int place = 0;
            for (SSceneNodeDesc& child : node.children) {
                // The length test comes first because size() - 6 would wrap for a shorter name and
                // compare would throw. "farm_build" has 10 characters and matches from index 4;
                // "farm_bubble" and "close_farm" do not match.
                if (child.name.size() > 6 && child.name.compare(child.name.size() - 6, 6, "_build") == 0) {
                    child.properties.push_back(
                        {"vector3d", "Position", std::to_string(100 + 50 * place) + ";200;0"});
                    ++place;
                }
            }
            // Appended after the loop, since growing children inside it would invalidate the
            // iteration.
            node.children.push_back(panelBubble());
        }
    }
    nodes.push_back(probe("arrow_top", {"micro_work"}));
    nodes.push_back(probe("start_panel"));
    nodes.push_back(hidden(probe("press_to_continue")));
    return nodes;
}

} // namespace test
} // namespace tov
