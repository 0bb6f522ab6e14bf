#pragma once

// The play scene's interface as the bubbles, the hover and the pointer handlers see it, and a
// level object whose bubble buttons a test gives.

#include "engine/scene/ControlNode.h"
#include "game/objects/UniversalObjectNode.h"
#include "tests/support/SceneFileWriter.h"

#include <string>
#include <vector>

namespace tov {
namespace scene {
class CNodeFactory;
} // namespace scene

namespace test {

struct SPlaySceneWorld;

// A level object ("TestButtonedObject" in scene files) whose bubble buttons the test adds.
class CButtonedObject : public game::CUniversalObjectNode {
public:
    using game::CUniversalObjectNode::CUniversalObjectNode;

    // A new button named name under parent (which holds it) listed as the object's next bubble
    // button; borrowed.
    scene::CControlNode* addBubbleButton(scene::CBaseNode* parent, const char* name);

protected:
    ~CButtonedObject() override = default;
};

// A plain node named name under parent, which holds it; borrowed.
scene::CBaseNode* addNamedNode(scene::CBaseNode* parent, const char* name);

// "assets/scenes/GameMenuScene.tscn" of world: a scene node named "game_menu".
void writeGameMenuScene(SPlaySceneWorld& world);

// Registers "TestButtonedObject" with factory.
void registerButtonedObject(scene::CNodeFactory* factory);

// A "TestButtonedObject" of the configuration's object name at (x, y).
SSceneNodeDesc buttonedObjectDesc(const std::string& name, float x, float y);

// The play interface (playInterfaceNodes) with the bubbles' parts: "bubble" holding the texts
// "text", "text_mid", "1_text" to "3_text" and "text_warrior" and the probes "1" to "3" and
// "food_warrior"; "simple_bubble" holding the texts "_title" (states "top", "bottom") and
// "_bottom_text", the probe "_need" at (0, 50, 7) (states "1_res", "2_res") with the probe
// "need", the texts "count" and "count1", the sprites "img_object" and "img_object1" and the
// probes "img_food", "img_wood", "img_gold" (states "1", "2"), and the probe "_income" (states
// "top", "bottom") with the probe "income", the text "count", the sprite "img_object" and the
// three resource probes; the build panel's "bubble" with the texts "title", "title_mid" and
// "inc_count_text" and the probe "res_img_left" holding the probes "food", "wood", "gold" and
// "ppl"; the snow kind's "snow_build" and "close_snow" beside the others; the build panel's buttons at (100 +
// 50 i, 200, 0) for the i-th kind; the probes "arrow_top" (state "micro_work"), "start_panel" and
// "press_to_continue" (hidden).
std::vector<SSceneNodeDesc> interactionInterfaceNodes();

} // namespace test
} // namespace tov
