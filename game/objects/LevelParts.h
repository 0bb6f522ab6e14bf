#pragma once

// The part lookups and state plays the level's nodes share: a part is a direct child found by
// name; the play scene's interface parts are the direct children of its interface node, the scene
// layer's those of its child "Scene". Every step on a missing node is skipped.

#include "engine/core/MathTypes.h"
#include "engine/core/Name.h"
#include "engine/core/Strings.h"

namespace tov {
namespace scene {
class CAnimator;
class CBaseNode;
class CSpriteNode;
} // namespace scene
} // namespace tov

namespace game {

class CUniversalObjectNode;
class IGamePlayScene;

// The direct child of node named name, borrowed; null when node is null or has no such child.
tov::scene::CBaseNode* findDirectChild(const tov::scene::CBaseNode* node, const char* name);
// The same for a name interned already: per-frame paths name parts with TOV_NAME, interned once.
tov::scene::CBaseNode* findDirectChild(const tov::scene::CBaseNode* node, tov::core::CName name);
// The play scene's interface part named name, borrowed; null without the scene, its interface
// or the part.
tov::scene::CBaseNode* findInterfacePart(const IGamePlayScene* scene, const char* name);
// The play scene's scene-layer part named name, borrowed; null without the scene, its layer or the
// part.
tov::scene::CBaseNode* findSceneLayerPart(const IGamePlayScene* scene, const char* name);
// The scene's level object at index of its list as a universal object, borrowed; null outside
// the list or for another kind.
CUniversalObjectNode* levelObjectAt(const IGamePlayScene* scene, uint32_t index);

// The "full" sprite of a bar: a direct child of the template root of bar, a control; borrowed,
// null when bar is no control or has no such sprite.
tov::scene::CSpriteNode* findBarSprite(const tov::scene::CBaseNode* bar);

// Plays state on node, without a fallback; nothing for a null node.
void playState(tov::scene::CBaseNode* node, const char* state);
void playState(tov::scene::CBaseNode* node, tov::core::CName state);
// Sets node's Visible; nothing for a null node.
void setVisibleIfAny(tov::scene::CBaseNode* node, bool visible);

// The animator of node's state, borrowed; null for a null node or a state it lacks.
tov::scene::CAnimator* findStateAnimator(const tov::scene::CBaseNode* node, const char* state);
// Where a state's flight ends: value (a new vector property value) becomes the first value of the
// second key of the animator's first action, a key-frame animation. False, changing nothing, for
// a null animator or when a link is missing (the action, a key-frame action, a second key, a first
// value).
bool setFlightEnd(tov::scene::CAnimator* animator, const tov::core::CVector3d& value);
// The scale of node's scene manager (the letterbox scale); (1, 1, 1) without one.
tov::core::CVector3d getSceneScale(const tov::scene::CBaseNode* node);

} // namespace game
