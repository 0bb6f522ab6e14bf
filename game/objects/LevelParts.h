#pragma once

// The part lookups and state plays the level's nodes share: a part is a direct child found by
// name; the play scene's interface parts are the direct children of its interface node, the scene
// layer's those of its child "Scene". Every step on a missing node is skipped.

#include "engine/core/Strings.h"

namespace tov {
namespace scene {
class CBaseNode;
class CSpriteNode;
} // namespace scene
} // namespace tov

namespace game {

class IGamePlayScene;

// The direct child of node named name, borrowed; null when node is null or has no such child.
tov::scene::CBaseNode* findDirectChild(const tov::scene::CBaseNode* node, const char* name);
// The play scene's interface part named name, borrowed; null without the scene, its interface
// or the part.
tov::scene::CBaseNode* findInterfacePart(const IGamePlayScene* scene, const char* name);
// The play scene's scene-layer part named name, borrowed; null without the scene, its layer or the
// part.
tov::scene::CBaseNode* findSceneLayerPart(const IGamePlayScene* scene, const char* name);

// The "full" sprite of a bar: a direct child of the template root of bar, a control; borrowed,
// null when bar is no control or has no such sprite.
tov::scene::CSpriteNode* findBarSprite(const tov::scene::CBaseNode* bar);

// Plays state on node, without a fallback; nothing for a null node.
void playState(tov::scene::CBaseNode* node, const char* state);
// Sets node's Visible; nothing for a null node.
void setVisibleIfAny(tov::scene::CBaseNode* node, bool visible);

} // namespace game
