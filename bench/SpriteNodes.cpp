// Frames of the 2,000-sprite scene as sprite nodes under a scene manager with depth sorting on, a
// tenth of them moved every frame (world transforms, quads, collection, sort, and drawing through
// the quad batcher into the null driver), against the same quads added straight to the batcher;
// and the scene graph's own share of a frame (everything but the drawing) against the same peer.

#include "bench/BenchSupport.h"
#include "bench/SpriteScene.h"
#include "engine/gui/SpriteNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/NullDriver.h"
#include "engine/video/TextureContent.h"
#include "engine/video/VideoParams.h"
#include "tests/support/GuiSupport.h"
#include "tests/support/RecordingDriver.h"

#include <vector>

namespace {

using namespace tov;
namespace scenes = ::bench;

constexpr int kMovedPerFrame = scenes::kSprites / 10;

// The scene, built once: the atlas's 64 cells as frames, one sprite node per sprite under a
// scene root of the manager, and the quads of the first frame for the peer.
struct SSpriteNodeScene {
    video::IDriver* driver = nullptr;
    scene::CSceneManager* manager = nullptr;
    std::vector<scene::CSpriteNode*> sprites;
    scene::CRenderList list;
    std::vector<video::SQuadRecord> quads;
    video::CMaterial material;
    uint32_t frame = 0;
};

SSpriteNodeScene& spriteNodeScene() {
    static SSpriteNodeScene s_scene;
    if (s_scene.driver != nullptr) {
        return s_scene;
    }
    s_scene.driver = new video::CNullDriver(video::SVideoParams(), nullptr);
    // The null driver makes no textures: a texture in memory stands for the atlas.
    core::CRefHolder<test::CRecordingTexture> atlas = test::newTexture(scenes::kAtlas, scenes::kAtlas);
    std::vector<core::CRefHolder<scene::SAtlasTexture>> frames;
    for (int cell = 0; cell < 64; ++cell) {
        const float x = float((cell % 8) * scenes::kCell);
        const float y = float((cell / 8) * scenes::kCell);
        frames.emplace_back(
            test::makeFrame(atlas.get(), core::CRect<float>(x, y, x + scenes::kCell, y + scenes::kCell)));
    }
    s_scene.manager = new scene::CSceneManager(content::CCreationParams(), nullptr, nullptr);
    s_scene.manager->setDepthSorting(true);
    scene::CBaseNode* root = new scene::CBaseNode(content::CCreationParams(), s_scene.manager, nullptr);
    root->release();
    for (const scenes::SSprite& s : scenes::makeSprites()) {
        scene::CSpriteNode* sprite = new scene::CSpriteNode(content::CCreationParams(), root, nullptr);
        sprite->release();
        sprite->setAtlasTexture(frames[size_t(s.cell)].get());
        sprite->setPosition(core::CVector3d(float(s.x), float(s.y), 0));
        sprite->setTintColor(video::CColor(s.tint));
        s_scene.sprites.push_back(sprite);
    }
    s_scene.manager->callUpdateAbsoluteTransform();
    s_scene.manager->updateWorldColor();
    s_scene.material = s_scene.sprites[0]->getMaterial();
    for (const scene::CSpriteNode* sprite : s_scene.sprites) {
        s_scene.quads.push_back(sprite->getQuad());
        s_scene.quads.back().material = &s_scene.material;
    }
    return s_scene;
}

void releaseSpriteNodeScene() {
    SSpriteNodeScene& scene = spriteNodeScene();
    releaseAndClear(scene.manager);
    releaseAndClear(scene.driver);
}

// Moves the next tenth of the sprites one pixel, to the right and back on alternate rounds.
void moveATenth(SSpriteNodeScene& scene) {
    const size_t first = size_t(scene.frame % 10) * kMovedPerFrame;
    const float step = (scene.frame / 10) % 2 == 0 ? 1.0f : -1.0f;
    for (size_t k = first; k < first + kMovedPerFrame; ++k) {
        scene::CSpriteNode* sprite = scene.sprites[k];
        core::CVector3d position = sprite->getPosition();
        position.x += step;
        sprite->setPosition(position);
    }
    ++scene.frame;
}

void drawSpriteNodes() {
    SSpriteNodeScene& scene = spriteNodeScene();
    moveATenth(scene);
    scene.manager->render(scene.driver);
}

// The frame without its drawing: moves, world transforms and quads, collection, sort.
void collectSpriteNodes() {
    SSpriteNodeScene& scene = spriteNodeScene();
    moveATenth(scene);
    for (uint32_t i = 0; i < scene.manager->getChildCount(); ++i) {
        scene.manager->getChild(i)->collectRenderEntries(scene.list);
    }
    scene.list.sort();
    benchmark::DoNotOptimize(scene.list.data());
    scene.list.setCount(0);
}

// The same quads, the same tenth moved by hand, added to the batcher as they are.
void batchQuads() {
    static uint32_t s_frame = 0;
    SSpriteNodeScene& scene = spriteNodeScene();
    const size_t first = size_t(s_frame % 10) * kMovedPerFrame;
    const float step = (s_frame / 10) % 2 == 0 ? 1.0f : -1.0f;
    for (size_t k = first; k < first + kMovedPerFrame; ++k) {
        for (video::S2DVertex& vertex : scene.quads[k].vertices) {
            vertex.x += step;
        }
    }
    ++s_frame;
    video::IQuadBatcher* batcher = scene.driver->getQuadBatcher();
    batcher->flush();
    batcher->begin();
    for (const video::SQuadRecord& quad : scene.quads) {
        batcher->addQuad(quad);
    }
    batcher->end();
}

} // namespace

int main(int argc, char** argv) {
    // Built before any run is timed.
    spriteNodeScene();
    const char* frameLabel = "sprite nodes, 2000 depth-sorted, a tenth moved";
    tov::bench::addSide(frameLabel, tov::bench::kOurs, 0, 1, "frames", drawSpriteNodes);
    tov::bench::addSide(frameLabel, "batcher-direct", 0, 1, "frames", batchQuads);
    const char* shareLabel = "sprite nodes' scene-graph share (no drawing)";
    tov::bench::addSide(shareLabel, tov::bench::kOurs, 0, 1, "frames", collectSpriteNodes);
    tov::bench::addSide(shareLabel, "batcher-direct", 0, 1, "frames", batchQuads);
    const int result = tov::bench::runComparisons(argc, argv);
    releaseSpriteNodeScene();
    return result;
}
