#include "engine/gui/Emitter.h"
#include "engine/gui/ParticleCollection.h"
#include "engine/gui/ParticleSystemNode.h"
#include "engine/io/ContentManager.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Material.h"
#include "engine/video/QuadBatcher.h"
#include "engine/video/VideoTypes.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/GuiSupport.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/ParticleSupport.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tov::content::CCreationParams;
using tov::core::CMatrix44;
using tov::core::CName;
using tov::core::CRect;
using tov::core::CRefHolder;
using tov::core::CString;
using tov::core::CStringW;
using tov::core::CVector2d;
using tov::core::CVector3d;
using tov::scene::CBaseEmitter;
using tov::scene::CBaseNode;
using tov::scene::CParticleSystemNode;
using tov::scene::CPointEmitter;
using tov::scene::CRenderList;
using tov::scene::SAtlasTexture;
using tov::scene::SParticle;
using tov::test::CRecordingDriver;
using tov::test::CRecordingTexture;
using tov::test::SLoaderWorld;

// A particle at rest at the origin, living a second.
SParticle oneParticle() {
    SParticle particle;
    particle.scale = 1.0f;
    particle.lifetime = 1000;
    return particle;
}

// The 2D part and the depth translation of a matrix: [0], [1], [4], [5], [12], [13], [14].
std::vector<float> planeOf(const CMatrix44& m) {
    return {m[0], m[1], m[4], m[5], m[12], m[13], m[14]};
}

// A tree "world" (at (100, 50), scale 2) > "mid" (at (5, 5)) > a particle system at (10, 20) with
// depth 3, whose origin lands at (130, 100) on the screen: (15, 25) in the world's space and
// (10, 20) in mid's. The system has a frame, one particle and a point emitter.
struct SParticleTree {
    SParticleTree()
        : texture(tov::test::newTexture(64, 64)),
          frame(tov::test::makeFrame(texture.get(), CRect<float>(0, 0, 16, 16))),
          world(new CBaseNode(CCreationParams(), nullptr, nullptr)),
          mid(new CBaseNode(CCreationParams(), world.get(), nullptr)),
          node(new CParticleSystemNode(CCreationParams(), mid, nullptr)),
          emitter(new CPointEmitter(CCreationParams())) {
        mid->release();
        node->release();
        world->setName(CName("world"));
        world->setPosition(CVector3d(100, 50, 0));
        world->setScale(CVector3d(2, 2, 1));
        mid->setName(CName("mid"));
        mid->setPosition(CVector3d(5, 5, 0));
        node->setPosition(CVector3d(10, 20, 3));
        node->setAtlasTexture(frame.get());
        node->getParticles().push_back(oneParticle());
        node->setEmitter(emitter.get());
        world->updateWorldTransform();
    }

    CRefHolder<CRecordingTexture> texture;
    CRefHolder<SAtlasTexture> frame;
    CRefHolder<CBaseNode> world;
    // Held by their parents.
    CBaseNode* mid;
    CParticleSystemNode* node;
    CRefHolder<CPointEmitter> emitter;
};

} // namespace

// The batch of other nodes goes first; the buffer draws in one call in the particle space with the
// node's material, and the world transform is the identity again afterwards.
TEST(ParticleDrawing, FlushesThenDrawsTheBufferAndRestoresTheIdentity) {
    SParticleTree tree;
    tree.node->setAdditiveBlending(true);
    ASSERT_TRUE(tree.node->run(1));
    CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    tov::video::CMaterial spriteMaterial;
    tov::video::SQuadRecord quad;
    quad.material = &spriteMaterial;
    driver->getQuadBatcher()->begin();
    driver->getQuadBatcher()->addQuad(quad);
    driver->clearRecord();

    tree.node->render(driver.get());
    EXPECT_EQ(driver->calls, (std::vector<std::string>{"setMaterial", "drawPrimitiveList", "setTransform",
                                                       "setMaterial", "drawPrimitiveList", "setTransform"}));
    ASSERT_EQ(driver->draws.size(), 2u);
    ASSERT_EQ(driver->transforms.size(), 2u);
    EXPECT_EQ(driver->transforms[0].state, 1u);
    CMatrix44 expected(tree.node->getAbsoluteTransform());
    expected[14] = 0.0f;
    EXPECT_EQ(planeOf(driver->transforms[0].matrix), planeOf(expected)) << "the node's own, at depth 0";
    EXPECT_EQ(tree.node->getAbsoluteTransform()[14], 3.0f);
    EXPECT_FALSE(driver->transforms[0].matrix.isKnownIdentity());
    EXPECT_EQ(driver->transforms[1].state, 1u);
    EXPECT_TRUE(driver->transforms[1].matrix.testIdentity());

    const tov::test::SRecordedDraw& draw = driver->draws[1];
    EXPECT_EQ(draw.primitiveType, 6u);
    EXPECT_EQ(draw.primitiveCount, 2u);
    EXPECT_EQ(draw.vertexCount, 4u);
    EXPECT_EQ(draw.indexType, 0u);
    EXPECT_EQ(draw.material.materialType, 24u);
    EXPECT_EQ(draw.material.layers[0].texture, tree.texture.get());
    EXPECT_TRUE(draw.material.additiveBlending);
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

// Without "Global" the particles live in the node's space; with it in the named ancestor's, or
// without one in window pixels. The emitter is told where to emit at each run.
TEST(ParticleDrawing, TheSpaceDecidesTheEmissionPointAndTheWorldTransform) {
    struct Case {
        const char* label;
        bool global;
        const char* parentName;
        CVector3d emission;
        // Whose absolute transform is drawn with: "node" (at depth 0), "world", "mid" or "identity".
        std::string space;
    };
    const Case cases[] = {
        {"the node's own space", false, "world", CVector3d(0, 0, 0), "node"},
        {"the named ancestor's space", true, "world", CVector3d(15, 25, 3), "world"},
        {"the nearest ancestor of the name", true, "mid", CVector3d(10, 20, 3), "mid"},
        {"no ancestor of the name: window pixels", true, "nowhere", CVector3d(130, 100, 3), "identity"},
        {"no name: window pixels", true, "", CVector3d(130, 100, 3), "identity"},
    };
    for (const Case& c : cases) {
        SParticleTree tree;
        tree.node->setGlobal(c.global);
        tree.node->setGlobalParentName(CName(c.parentName));
        EXPECT_EQ(tree.node->getEmitterPosition(), c.emission) << c.label;
        ASSERT_TRUE(tree.node->run(1)) << c.label;
        EXPECT_EQ(tree.emitter->getEmissionPoint(), CVector2d(c.emission.x, c.emission.y)) << c.label;

        CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
        tree.node->render(driver.get());
        ASSERT_EQ(driver->transforms.size(), 2u) << c.label;
        CMatrix44 expected(tov::core::getIdentityMatrix());
        if (c.space == "node") {
            expected = tree.node->getAbsoluteTransform();
            expected[14] = 0.0f;
        } else if (c.space == "world") {
            expected = tree.world->getAbsoluteTransform();
        } else if (c.space == "mid") {
            expected = tree.mid->getAbsoluteTransform();
        }
        EXPECT_EQ(planeOf(driver->transforms[0].matrix), planeOf(expected)) << c.label;
    }

    // A global parent without an inverse puts the emission at its origin.
    SParticleTree flat;
    flat.world->setScale(CVector3d(0, 0, 1));
    flat.world->updateWorldTransform();
    flat.node->setGlobal(true);
    flat.node->setGlobalParentName(CName("world"));
    EXPECT_EQ(flat.node->getEmitterPosition(), CVector3d(0, 0, 0));
}

// The ancestor found is used only while it is still an ancestor: a node moved elsewhere, or whose
// ancestor went, looks again and never follows the old pointer.
TEST(ParticleDrawing, AGlobalParentThatIsNoLongerAnAncestorIsLookedForAgain) {
    SParticleTree tree;
    tree.node->setGlobal(true);
    tree.node->setGlobalParentName(CName("world"));
    ASSERT_EQ(tree.node->findGlobalParent(), tree.world.get());
    CRefHolder<CParticleSystemNode> held(tree.node);
    tree.node->addRef();

    // Moved under a parent of another tree, whose old tree then goes.
    CRefHolder<CBaseNode> other(new CBaseNode(CCreationParams(), nullptr, nullptr));
    other->setPosition(CVector3d(7, 8, 0));
    tree.node->setParent(other.get());
    tree.world.set(nullptr);
    other->updateWorldTransform();
    EXPECT_EQ(tree.node->findGlobalParent(), nullptr);
    EXPECT_EQ(tree.node->getEmitterPosition(), CVector3d(17, 28, 3)) << "window pixels";
    CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    tree.node->render(driver.get());
    ASSERT_FALSE(driver->transforms.empty());
    EXPECT_TRUE(driver->transforms[0].matrix.testIdentity());

    // Under a new ancestor of the name, that one.
    CRefHolder<CBaseNode> second(new CBaseNode(CCreationParams(), nullptr, nullptr));
    second->setName(CName("world"));
    second->setPosition(CVector3d(1, 1, 0));
    other->setParent(second.get());
    second->updateWorldTransform();
    EXPECT_EQ(tree.node->findGlobalParent(), second.get());
    EXPECT_EQ(tree.node->getEmitterPosition(), CVector3d(17, 28, 3));

    // The ancestor destroyed while the node's own branch lives on.
    other->detachFromParent();
    second.set(nullptr);
    EXPECT_EQ(tree.node->findGlobalParent(), nullptr);
    driver->clearRecord();
    tree.node->render(driver.get());
    ASSERT_FALSE(driver->transforms.empty());
    EXPECT_TRUE(driver->transforms[0].matrix.testIdentity());
}

TEST(ParticleDrawing, OneEntryAfterTheChildrenWhileAFrameAndAParticleAreThere) {
    struct Case {
        const char* label;
        bool visible;
        bool frameWithTexture;
        bool particle;
        std::vector<const CBaseNode*> entries;
    };
    SParticleTree tree;
    CBaseNode* child = new tov::scene::CParticleSystemNode(CCreationParams(), tree.node, nullptr);
    child->release();
    auto* childSystem = static_cast<CParticleSystemNode*>(child);
    childSystem->setAtlasTexture(tree.frame.get());
    childSystem->getParticles().push_back(oneParticle());
    const Case cases[] = {
        {"drawn", true, true, true, {child, tree.node}},
        {"invisible: nothing of its subtree", false, true, true, {}},
        {"a frame without a driver texture", true, false, true, {child}},
        {"no particle", true, true, false, {child}},
    };
    CRefHolder<SAtlasTexture> bare(tov::test::makeFrame(nullptr, CRect<float>(0, 0, 1, 1)));
    for (const Case& c : cases) {
        tree.node->setVisible(c.visible);
        tree.node->setAtlasTexture(c.frameWithTexture ? tree.frame.get() : bare.get());
        tree.node->getParticles().setCount(c.particle ? 1 : 0);
        CRenderList list;
        tree.node->collectRenderEntries(list);
        std::vector<const CBaseNode*> entries;
        for (const tov::scene::CRenderEntry& entry : list) {
            entries.push_back(entry.node);
            EXPECT_EQ(entry.texture, nullptr) << c.label;
        }
        EXPECT_EQ(entries, c.entries) << c.label;
        if (!c.entries.empty() && c.entries.back() == tree.node) {
            EXPECT_EQ(list[list.size() - 1].depth, 3.0f) << c.label;
        }
    }
}

// A collection's emitters are cached by name; a node that names one binds a clone of it, and a
// name that is not cached is read as an emitter file.
TEST(ParticleBinding, ANodeBindsACloneOfTheNamedEmitterOrTheEmitterFileOfThatPath) {
    SLoaderWorld world;
    world.addFile(u"fx/collection.xml", tov::test::writtenParticleCollection());
    world.addFile(u"fx/spark.xml", tov::test::writtenEmitterFile(false));
    CRefHolder<tov::content::IContentObject> collection(
        world.request(tov::content::CONTENT_TYPE_PARTICLE_COLLECTION, u"fx/collection.xml"));
    ASSERT_TRUE(collection);
    auto* cachedB =
        dynamic_cast<CBaseEmitter*>(world.find(tov::content::CONTENT_TYPE_PARTICLE_EMITTER, u"B"));
    ASSERT_NE(cachedB, nullptr);
    const std::string scene = R"(<SceneNode Type="BaseNode">
<SceneNode Type="ParticleSystemNode"><Properties><string Name="Name" Value="fire"/>
  <stringw Name="EmitterName" Value="B"/><bool Name="Global" Value="true"/>
</Properties></SceneNode>
<SceneNode Type="ParticleSystemNode"><Properties><string Name="Name" Value="sparks"/>
  <stringw Name="EmitterName" Value="fx/spark.xml"/>
</Properties></SceneNode>
<SceneNode Type="ParticleSystemNode"><Properties><string Name="Name" Value="none"/>
  <stringw Name="EmitterName" Value="fx/missing.xml"/>
</Properties></SceneNode>
</SceneNode>)";
    world.addFile(u"scene.tscn", scene);
    CRefHolder<CBaseNode> root(
        dynamic_cast<CBaseNode*>(world.request(tov::content::CONTENT_TYPE_SCENE_NODE, u"scene.tscn")));
    ASSERT_TRUE(root);
    auto systemNamed = [&](const char* name) {
        return tov::castTo<CParticleSystemNode>(root->findChildByName(CName(name), 1));
    };

    CParticleSystemNode* fire = systemNamed("fire");
    ASSERT_NE(fire, nullptr);
    CBaseEmitter* bound = fire->getEmitter();
    ASSERT_NE(bound, nullptr);
    EXPECT_NE(bound, cachedB) << "an emitter of its own";
    EXPECT_EQ(bound->getTypeId(), tov::scene::CRectangleEmitter::getStaticTypeId());
    EXPECT_EQ(tov::test::settingsText(bound), tov::test::settingsText(cachedB));
    EXPECT_EQ(bound->getParticles(), &fire->getParticles());
    EXPECT_EQ(fire->getColorKeys().size(), cachedB->getColorKeys().size());
    EXPECT_EQ(tov::test::units(fire->getEmitterName()), u"B");
    EXPECT_EQ(cachedB->getReferenceCount(), 2) << "the cache and the collection";
    EXPECT_EQ(cachedB->getParticles(), nullptr) << "the template is never bound";

    CParticleSystemNode* sparks = systemNamed("sparks");
    ASSERT_NE(sparks, nullptr);
    ASSERT_NE(sparks->getEmitter(), nullptr);
    EXPECT_EQ(sparks->getEmitter()->getName(), CString("Spark"));
    EXPECT_EQ(sparks->getEmitter()->getParticles(), &sparks->getParticles());
    EXPECT_EQ(tov::test::units(sparks->getEmitterName()), u"fx/spark.xml") << "its path";

    CParticleSystemNode* none = systemNamed("none");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getEmitter(), nullptr);
    EXPECT_TRUE(none->getEmitterName().empty());

    // Written again, each keeps the name it was bound by.
    const std::string saved = tov::test::savedSceneText(root.get());
    EXPECT_NE(saved.find("Value=\"B\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("Value=\"fx/spark.xml\""), std::string::npos) << saved;

    // Without a content manager nothing is bound.
    CRefHolder<CParticleSystemNode> loose(new CParticleSystemNode(CCreationParams(), nullptr, nullptr));
    loose->setEmitterName(CStringW(u"B"));
    EXPECT_EQ(loose->getEmitter(), nullptr);
}
