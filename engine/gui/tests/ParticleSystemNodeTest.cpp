/*
 * Drives a particle system node through its whole life: ageing and moving particles, writing their
 * quads, scheduling its tasks, and saving, loading and cloning its settings. Most tests put
 * hand-made particles straight into the node's array and call run() with a time in milliseconds,
 * so the expected numbers can be worked out by hand. An emitter bound to the node writes into that
 * same array, and the node turns the array into a vertex buffer that a recording driver sees
 * drawn. The scheduling tests hang the node in a scene instead, where collecting render entries or
 * setting an enabled flag puts the node and its emitter on the scene's task manager.
 */
#include "engine/gui/ParticleSystemNode.h"

#include "engine/core/Properties.h"
#include "engine/core/PropertyDataContent.h"
#include "engine/gui/Emitter.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/TaskManager.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/PrimitiveBuffer.h"
#include "tests/support/GuiSupport.h"
#include "tests/support/NavigationSupport.h"
#include "tests/support/NodeClassSupport.h"
#include "tests/support/ParticleSupport.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using tov::CProperties;
using tov::content::CCreationParams;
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
using tov::scene::ParticleArray;
using tov::scene::SAtlasTexture;
using tov::scene::SParticle;
using tov::test::CRecordingDriver;
using tov::test::CRecordingTexture;
using tov::test::STaskScene;
using tov::video::CColor;
using tov::video::CColorF;
using tov::video::S2DVertex;

CRefHolder<CParticleSystemNode> newSystem() {
    // The holder takes over the reference the object is created with, so the node dies with the
    // holder unless something else refers to it. With no parent given, the node has no scene to
    // take a task manager from, and tests using this helper call run() themselves.
    return CRefHolder<CParticleSystemNode>(new CParticleSystemNode(CCreationParams(), nullptr, nullptr));
}

// A 32 x 16 pixel frame at (16, 8) of a 64 x 64 texture: u 0.25 to 0.75, v 0.125 to 0.375.
struct SFrame {
    explicit SFrame(const CRect<float>& pixels = CRect<float>(16, 8, 48, 24))
        : texture(tov::test::newTexture(64, 64)), frame(tov::test::makeFrame(texture.get(), pixels)) {}

    // Must stay declared before frame: members are initialised in declaration order, and frame's
    // initialiser reads texture.get().
    CRefHolder<CRecordingTexture> texture;
    CRefHolder<SAtlasTexture> frame;
};

// A particle at rest at (x, 0), opaque white at scale 1, living lifetime ms.
SParticle restingParticle(float x, uint32_t lifetime) {
    SParticle particle;
    particle.x = x;
    // scale and startScale are set together so that a particle without a grow-in phase already
    // stands at its full size. Velocities, rates and age keep their defaults, and a run therefore
    // changes nothing but the age.
    particle.scale = 1.0f;
    particle.startScale = 1.0f;
    particle.color = CColorF(CColor(0xFFFFFFFFu));
    particle.lifetime = lifetime;
    return particle;
}

// An emitter that records the time of each run and gives birth to one long-lived particle per run.
class CRecordingEmitter final : public CBaseEmitter {
public:
    CRecordingEmitter() : CBaseEmitter(CCreationParams()) {}

    // Notes the time first and then gives birth, so the particle's x is the number of the run that
    // made it: 1 for the first, 2 for the second. Returning true keeps the task scheduled. The
    // lifetime of 1000000 ms outlasts the longest pregen simulated here, 300 steps of 200 ms or
    // 60000 ms, so no birth is lost to ageing.
    bool run(uint32_t elapsed) override {
        runs.push_back(elapsed);
        // An emitter that is not bound to a node has a null array; the run is still recorded then.
        if (ParticleArray* particles = getParticles()) {
            particles->push_back(restingParticle(static_cast<float>(runs.size()), 1000000));
        }
        return true;
    }

    std::vector<uint32_t> runs;

private:
    // Private, so a stack instance or a plain delete does not compile and instances live by
    // reference counting through CRefHolder.
    ~CRecordingEmitter() override = default;
};

// Lists the x of each slot in array order. Resting particles never move, so x serves as their
// identity and shows which particle sits in which slot after deaths.
std::vector<float> xsOf(const ParticleArray& particles) {
    std::vector<float> xs;
    for (const SParticle& particle : particles) {
        xs.push_back(particle.x);
    }
    return xs;
}

// Compares channel by channel with gtest's float tolerance of 4 units in the last place, which
// absorbs rounding but not a difference of one 8-bit colour step.
void expectColor(const CColorF& actual, const CColorF& expected, const char* label) {
    EXPECT_FLOAT_EQ(actual.r, expected.r) << label;
    EXPECT_FLOAT_EQ(actual.g, expected.g) << label;
    EXPECT_FLOAT_EQ(actual.b, expected.b) << label;
    EXPECT_FLOAT_EQ(actual.a, expected.a) << label;
}

} // namespace

TEST(ParticleSystemNode, IsRegisteredUnderItsClassName) {
    CRefHolder<tov::scene::CNodeFactory> factory(new tov::scene::CNodeFactory());
    CRefHolder<CBaseNode> node(factory->createNode(CStringW(u"ParticleSystemNode"), CCreationParams()));
    auto* system = tov::castTo<CParticleSystemNode>(node.get());
    ASSERT_NE(system, nullptr);
    tov::test::expectNodeClass(system, 18, 0, 3, u"ParticleSystemNode");
    EXPECT_EQ(system->getParticles().getAllocated(), 500u);
    // Raising the limit to 600 grows the storage from the initial 500. Lowering it to 100 changes
    // the limit alone, so the two numbers part from here on.
    system->setMaxParticles(600);
    system->setMaxParticles(100);
    EXPECT_EQ(system->getMaxParticles(), 100u);
    EXPECT_EQ(system->getParticles().getAllocated(), 600u) << "grown, never shrunk";
    EXPECT_EQ(system->getPeriod(), 30u);
    const tov::video::CMaterial& material = system->getMaterial();
    EXPECT_EQ(material.materialType, 24u);
    EXPECT_EQ(material.layerCount, 1u);
    EXPECT_EQ(material.layers[0].wrapMode, 0u);
    EXPECT_TRUE(material.layers[0].bilinear);
    EXPECT_TRUE(material.layers[0].trilinear);
    // The three flags are joined with or, so a single one being set fails the check.
    EXPECT_FALSE(material.gouraudShading || material.lighting || material.depthWrite);
    EXPECT_EQ(material.depthTest, 0u);
    EXPECT_FALSE(material.additiveBlending);
}

// The particle in slot i dies when its age reaches its lifetime; the last particle takes its slot
// and is aged in the same run.
TEST(ParticleSystemNode, AParticleDiesInTheRunItsAgeReachesItsLifetime) {
    SFrame frame;
    CRefHolder<CParticleSystemNode> node = newSystem();
    node->setAtlasTexture(frame.frame.get());
    ParticleArray& particles = node->getParticles();
    // With a run of 30 ms, the lifetime of 30 is reached exactly and that particle dies, while 31
    // is one short and survives until the next run of 1 ms.
    const uint32_t lifetimes[] = {1000, 31, 30, 1000, 1000};
    for (uint32_t i = 0; i < 5; ++i) {
        particles.push_back(restingParticle(static_cast<float>(i), lifetimes[i]));
    }
    EXPECT_TRUE(node->run(30));
    EXPECT_EQ(xsOf(particles), (std::vector<float>{0, 1, 4, 3})) << "slot 4 moved into slot 2";
    // Slot 4's particle moved into slot 2 during the run. An age of 30 shows it was aged once: 0
    // would mean the refilled slot was skipped, 60 that it was aged twice.
    for (const SParticle& particle : particles) {
        EXPECT_EQ(particle.age, 30u) << "particle " << particle.x;
    }
    EXPECT_EQ(node->getVertexBuffer()->getPrimitiveCount(), 8u) << "one short of its lifetime, drawn";
    EXPECT_TRUE(node->run(1));
    // Now the particle with lifetime 31 dies in slot 1 and the last one, x 3, takes its place,
    // which gives 0, 3, 4 instead of the order of birth.
    EXPECT_EQ(xsOf(particles), (std::vector<float>{0, 3, 4}));

    particles.push_back(restingParticle(9, 0xFFFFFFFFu));
    // Adding 100 to 0xFFFFFFF0 in 32 bits would wrap round to 84 and make the particle young
    // again. Held at 0xFFFFFFFF, the age equals the lifetime and the particle dies.
    particles.back().age = 0xFFFFFFF0u;
    EXPECT_TRUE(node->run(100));
    EXPECT_EQ(particles.size(), 3u) << "an age that would wrap is held at the largest, which dies";
}

TEST(ParticleSystemNode, EachRunMovesTurnsRecoloursAndScalesByTheElapsedTime) {
    SFrame frame;
    CRefHolder<CParticleSystemNode> node = newSystem();
    node->setAtlasTexture(frame.frame.get());
    SParticle moving = restingParticle(1, 10000);
    moving.y = 2;
    moving.vx = 10;
    moving.vy = -20;
    moving.ax = 100;
    moving.ay = 50;
    moving.angle = 5;
    moving.angularVelocity = 10;
    moving.angularAcceleration = 100;
    moving.scaleRate = 2;
    moving.color = CColorF(CColor(0xFF808080u));
    // Subtracting two float colours gives signed rates a packed colour could not hold: red +1,
    // green -1, blue 0 and alpha -1 per second.
    moving.colorRate = CColorF(CColor(0x00FF0000u)) - CColorF(CColor(0xFF00FF00u));
    node->getParticles().push_back(moving);
    // 100 ms is 0.1 s. Velocity is updated first: vx = 10 + 100 * 0.1 = 20, and then x = 1 + 20 *
    // 0.1 = 3. Moving with the old velocity would give x = 2. The angle follows the same order:
    // the turn rate becomes 10 + 100 * 0.1 = 20 and the angle 5 + 20 * 0.1 = 7.
    ASSERT_TRUE(node->run(100));
    const SParticle& p = node->getParticles()[0];
    // The new velocity moves the particle.
    EXPECT_FLOAT_EQ(p.vx, 20);
    EXPECT_FLOAT_EQ(p.vy, -15);
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.y, 0.5f);
    EXPECT_FLOAT_EQ(p.angularVelocity, 20);
    EXPECT_FLOAT_EQ(p.angle, 7);
    EXPECT_FLOAT_EQ(p.scale, 1.2f);
    const CColorF start(CColor(0xFF808080u));
    EXPECT_FLOAT_EQ(p.color.r, start.r + 0.1f);
    EXPECT_FLOAT_EQ(p.color.g, start.g - 0.1f);
    EXPECT_FLOAT_EQ(p.color.b, start.b);
    EXPECT_FLOAT_EQ(p.color.a, start.a - 0.1f);

    // The grow-in phase: linear from 0 to the start scale, then the scale rate.
    SParticle growing = restingParticle(0, 10000);
    growing.startScale = 2;
    growing.growTime = growing.growRemaining = 100;
    growing.scaleRate = 10;
    node->getParticles()[0] = growing;
    // Each run scales by the time already grown before it: 2 * 0 / 100 = 0, 2 * 30 / 100 = 0.6, 2
    // * 60 / 100 = 1.2. The fourth run finds 10 ms left, less than its 30, and goes to the full
    // start scale of 2. The fifth adds the rate, 10 * 0.03 = 0.3.
    const float scales[] = {0.0f, 0.6f, 1.2f, 2.0f, 2.3f};
    for (uint32_t run = 0; run < 5; ++run) {
        ASSERT_TRUE(node->run(30));
        EXPECT_NEAR(node->getParticles()[0].scale, scales[run], 1e-5) << "run " << run;
    }
}

TEST(ParticleSystemNode, ColourKeysSpreadOverTheLifeAndReplaceTheRate) {
    const CColor k0(0xFF000000u);
    // The channels that change between keys run from 0 to 0xFE, or 254, so their middle is exactly
    // 127, or 0x7F, with no rounding.
    const CColor k1(0xFF00FE00u);
    const CColor k2(0x00FEFE00u);
    struct Case {
        const char* label;
        std::vector<CColor> keys;
        uint32_t age;
        CColorF expected;
    };
    const CColorF white(CColor(0xFFFFFFFFu));
    // Over a life of 1000 ms three keys sit at 0, 500 and 1000, so ages 250 and 750 fall halfway
    // between neighbours; two keys sit at 0 and 1000. Alpha between 0xFF and 0x00 has its middle
    // at 127.5, and the expected 0x7F means the blend gives whole 8-bit channels. Fewer than two
    // keys leave nothing to blend, and the rate works alone for 0.03 s.
    const Case cases[] = {
        {"three keys at a quarter: the middle of keys 0 and 1",
         {k0, k1, k2},
         250,
         CColorF(CColor(0xFF007F00u))},
        {"three keys at three quarters: the middle of keys 1 and 2",
         {k0, k1, k2},
         750,
         CColorF(CColor(0x7F7FFE00u))},
        {"two keys halfway", {k0, k1}, 500, CColorF(CColor(0xFF007F00u))},
        {"one key: the rate alone", {k1}, 250, white - CColorF(CColor(0x40404040u)) * 0.03f},
        {"no key: the rate alone", {}, 250, white - CColorF(CColor(0x40404040u)) * 0.03f},
    };
    SFrame frame;
    for (const Case& c : cases) {
        CRefHolder<CParticleSystemNode> node = newSystem();
        node->setAtlasTexture(frame.frame.get());
        CRefHolder<CPointEmitter> emitter(new CPointEmitter(CCreationParams()));
        tov::core::CArray<CColor> keys;
        for (const CColor& key : c.keys) {
            keys.push_back(key);
        }
        emitter->setColorKeys(keys);
        // The keys belong to the emitter, and the node reports them once the emitter is bound.
        node->setEmitter(emitter.get());
        ASSERT_EQ(node->getColorKeys().size(), c.keys.size()) << c.label;
        SParticle particle = restingParticle(0, 1000);
        // Starts 30 ms early so that the run of 30 brings the particle to the age in the table,
        // for example 220 to 250. The colour therefore has to be looked up with the age after the
        // run.
        particle.age = c.age - 30;
        // The rate is not zero on purpose: if it were still applied beside the keys, the keyed
        // cases would come out darker than expected.
        particle.colorRate = CColorF(CColor(0x40404040u)) * -1.0f;
        node->getParticles().push_back(particle);
        ASSERT_TRUE(node->run(30)) << c.label;
        expectColor(node->getParticles()[0].color, c.expected, c.label);
    }
}

// Each slot's quad: the frame's pixel size times the scale, centred on the particle, turned by the
// angle cut to whole degrees, coloured by the particle colour times the node's absolute colour.
TEST(ParticleSystemNode, QuadsTakeTheFrameSizeTheScaleAndTheAngleInWholeDegrees) {
    struct Case {
        const char* label;
        float angle;
        float scale;
        int degrees;
    };
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The huge angle is held at INT_MAX when cut to an integer, and 2147483647 % 360 leaves 127
    // degrees. Cutting goes towards zero, so -45.9 becomes -45 and not -46.
    const Case cases[] = {
        {"a 32 x 16 frame at scale 2 gives a 64 x 32 quad", 0.0f, 2.0f, 0},
        {"45.9 draws at 45", 45.9f, 1.0f, 45},
        {"-45.9 draws at -45", -45.9f, 1.0f, -45},
        {"a NaN angle draws unturned", kNaN, 1.0f, 0},
        {"a huge angle saturates", 1e20f, 1.0f, INT_MAX % 360},
    };
    SFrame frame;
    for (const Case& c : cases) {
        CRefHolder<CParticleSystemNode> node = newSystem();
        node->setAtlasTexture(frame.frame.get());
        node->setTintColor(CColor(0x80FF8040u));
        // The vertices take the node's absolute colour, so it is brought up to date before the run
        // that writes them. The node has no parent and the particle is white, which leaves the
        // tint itself as the expected vertex colour.
        node->updateWorldColor();
        SParticle particle = restingParticle(100, 1000);
        particle.y = 50;
        particle.angle = c.angle;
        particle.scale = c.scale;
        node->getParticles().push_back(particle);
        // The shortest run that still writes the quad; the particle is at rest, so position, angle
        // and scale stay as set.
        ASSERT_TRUE(node->run(1)) << c.label;
        const S2DVertex* v = node->getVertexBuffer()->getVertices();
        ASSERT_NE(v, nullptr);
        const double radians = c.degrees * 3.14159265358979323846 / 180.0;
        const double cosine = std::cos(radians);
        const double sine = std::sin(radians);
        // Half of the frame's 32 x 16 pixels, since the corners are measured from the particle's
        // centre.
        const double hw = 16.0 * c.scale;
        const double hh = 8.0 * c.scale;
        // The corners before the turn: top-left, top-right, bottom-right, bottom-left.
        const double corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
        const float us[4] = {0.25f, 0.75f, 0.75f, 0.25f};
        const float vs[4] = {0.125f, 0.125f, 0.375f, 0.375f};
        for (int k = 0; k < 4; ++k) {
            // Ordinary rotation about the centre; with y pointing down, a positive angle turns
            // clockwise on the screen. At 45 degrees and scale 1 the top-left corner (-16, -8)
            // goes to about (-5.66, -16.97), so the vertex lies near (94.34, 33.03).
            const double x = corners[k][0] * cosine - corners[k][1] * sine;
            const double y = corners[k][0] * sine + corners[k][1] * cosine;
            // The expected position is worked out in double and the vertex holds floats, hence the
            // tolerance. The texture coordinates below are compared exactly because eighths and
            // quarters have exact float values.
            EXPECT_NEAR(v[k].x, 100.0 + x, 1e-3) << c.label << ", corner " << k;
            EXPECT_NEAR(v[k].y, 50.0 + y, 1e-3) << c.label << ", corner " << k;
            EXPECT_EQ(v[k].color.color, 0x80FF8040u) << c.label << ", corner " << k;
            EXPECT_EQ(v[k].u, us[k]) << c.label << ", corner " << k;
            EXPECT_EQ(v[k].v, vs[k]) << c.label << ", corner " << k;
            EXPECT_EQ(v[k].depth, 0.0f) << c.label << ", corner " << k;
        }
    }
}

// The buffer grows to the largest count seen and never shrinks; the primitive count alone follows
// the live particles. A new frame reaches every slot, drawn or not.
TEST(ParticleSystemNode, TheVertexBufferKeepsItsSlotsWhenParticlesDie) {
    SFrame frame;
    CRefHolder<CParticleSystemNode> node = newSystem();
    node->setAtlasTexture(frame.frame.get());
    for (uint32_t i = 0; i < 40; ++i) {
        // The first 30 particles live 2 ms and die in the second run, and the last 10 outlive the
        // test.
        node->getParticles().push_back(restingParticle(static_cast<float>(i), i < 30 ? 2 : 1000));
    }
    ASSERT_TRUE(node->run(1));
    // Fetched once and read again after later runs and after a change of frame, so the node has to
    // keep the same buffer object throughout.
    const tov::video::CPrimitiveBuffer* buffer = node->getVertexBuffer();
    EXPECT_EQ(buffer->getPrimitiveCount(), 80u);
    ASSERT_TRUE(node->run(1));
    EXPECT_EQ(node->getParticles().size(), 10u);
    // 40 slots of 4 vertices and 6 indices remain, while the 10 survivors need only 20 triangles.
    EXPECT_EQ(buffer->getVertexCount(), 160u);
    EXPECT_EQ(buffer->getIndexCount(), 240u);
    EXPECT_EQ(buffer->getPrimitiveCount(), 20u);
    EXPECT_EQ(buffer->getPrimitiveType(), 6u);
    const uint16_t* indices = buffer->getIndices();
    for (uint32_t slot = 0; slot < 40; ++slot) {
        // Two triangles share the diagonal from the first to the third corner; slot 1 gives 4, 5,
        // 6 and 4, 6, 7. The pattern depends on the slot alone, so indices need no rewriting when
        // particles change places.
        const uint16_t first = static_cast<uint16_t>(4 * slot);
        const std::vector<uint16_t> expected = {
            first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
            first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)};
        EXPECT_EQ(std::vector<uint16_t>(indices + 6 * slot, indices + 6 * slot + 6), expected)
            << "slot " << slot;
    }

    CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    node->render(driver.get());
    ASSERT_EQ(driver->draws.size(), 1u);
    EXPECT_EQ(driver->draws[0].primitiveCount, 20u);
    EXPECT_EQ(driver->draws[0].vertexCount, 160u);
    EXPECT_EQ(driver->draws[0].primitiveType, 6u);

    // Covers the full width and the upper half of the 64 x 64 texture: u 0 to 1, v 0 to 0.5.
    SFrame other(CRect<float>(0, 0, 64, 32));
    node->setAtlasTexture(other.frame.get());
    // Vertex 156 is 4 * 39, the start of the last slot, far beyond the 10 drawn. No run comes
    // between setting the frame and reading, so setAtlasTexture itself has to rewrite the
    // coordinates.
    const S2DVertex* last = buffer->getVertices() + 156;
    EXPECT_EQ(last[2].u, 1.0f) << "an undrawn slot takes the new frame";
    EXPECT_EQ(last[2].v, 0.5f);
    EXPECT_EQ(last[0].u, 0.0f);
    EXPECT_EQ(node->getMaterial().layers[0].texture, other.texture.get());
}

TEST(ParticleSystemNode, WithoutParticlesOrAFrameTheTaskLeaves) {
    SFrame frame;
    CRefHolder<CParticleSystemNode> node = newSystem();
    EXPECT_FALSE(node->run(30)) << "neither";
    node->getParticles().push_back(restingParticle(0, 1000));
    // A false result is how a task asks to leave its task manager. The run returns before ageing,
    // so a missing frame pauses the particles instead of letting them die unseen.
    EXPECT_FALSE(node->run(30)) << "no frame";
    EXPECT_EQ(node->getParticles()[0].age, 0u) << "kept as it is until a frame is set";
    node->setAtlasTexture(frame.frame.get());
    EXPECT_TRUE(node->run(30));
    node->setAtlasTexture(nullptr);
    EXPECT_EQ(node->getAtlasTexture(), nullptr);
    EXPECT_FALSE(node->run(30));
    // Of the four runs, the one with both a particle and a frame did the ageing.
    EXPECT_EQ(node->getParticles()[0].age, 30u);
}

// The first collection with a bound, enabled emitter simulates the pregen time in 200 ms steps,
// the emitter's run before the node's each time; at most 300 steps.
TEST(ParticleSystemNode, PregenRunsInStepsOf200MsAtTheFirstCollectionOnly) {
    struct Case {
        int32_t pregen;
        size_t steps;
    };
    // The steps are the time divided by 200, rounded up: 500 gives 3, so 600 ms are simulated, and
    // 199 gives 1. 60001 would need 301 and is held at 300. Zero and negative times give none.
    const Case cases[] = {{500, 3},  {200, 1},     {199, 1},     {0, 0},
                          {-400, 0}, {60000, 300}, {60001, 300}, {INT_MAX, 300}};
    SFrame frame;
    for (const Case& c : cases) {
        CRefHolder<CParticleSystemNode> node = newSystem();
        node->setAtlasTexture(frame.frame.get());
        CRefHolder<CRecordingEmitter> emitter(new CRecordingEmitter());
        node->setEmitter(emitter.get());
        node->setPregenTime(c.pregen);
        EXPECT_EQ(node->getPendingPregen(), c.pregen);
        CRenderList list;
        node->collectRenderEntries(list);
        EXPECT_EQ(emitter->runs, std::vector<uint32_t>(c.steps, 200)) << "pregen " << c.pregen;
        // A positive time is used up and becomes 0. A zero or negative one is left as it stands,
        // and the configured pregen time stays unchanged in both cases.
        EXPECT_EQ(node->getPendingPregen(), c.pregen > 0 ? 0 : c.pregen) << "pregen " << c.pregen;
        EXPECT_EQ(node->getPregenTime(), c.pregen);
        // Without steps there is no particle, and reading slot 0 would be out of range.
        if (c.steps != 0) {
            // Born first, aged by every node run after it.
            EXPECT_EQ(node->getParticles()[0].age, 200 * c.steps) << "pregen " << c.pregen;
            EXPECT_EQ(node->getParticles().back().age, 200u) << "pregen " << c.pregen;
        }
        node->collectRenderEntries(list);
        EXPECT_EQ(emitter->runs.size(), c.steps) << "pregen " << c.pregen << ": once only";
    }

    CRefHolder<CParticleSystemNode> node = newSystem();
    CRefHolder<CRecordingEmitter> emitter(new CRecordingEmitter());
    node->setPregenTime(500);
    // Disabled before the emitter is bound, so the first collection finds an emitter it may not
    // run and keeps the pregen pending.
    node->setEmitterEnabled(false);
    node->setEmitter(emitter.get());
    CRenderList list;
    node->collectRenderEntries(list);
    EXPECT_TRUE(emitter->runs.empty()) << "waits for the emitter to be enabled";
    node->setEmitterEnabled(true);
    node->collectRenderEntries(list);
    EXPECT_EQ(emitter->runs.size(), 3u);
    node->setPregenTime(400);
    node->collectRenderEntries(list);
    // 400 ms add two steps to the three already recorded. The emitter's steps run even though this
    // node has no frame.
    EXPECT_EQ(emitter->runs.size(), 5u) << "setting it again arms it again";
    EXPECT_TRUE(list.empty()) << "no frame, no entry";
}

// Both tasks join the owning scene's task manager; a scene without one shows what the pregen made,
// frozen, until it gets one.
TEST(ParticleSystemNode, TasksJoinTheOwningScenesTaskManagerAndThePregenRunsWithoutOne) {
    SFrame frame;
    CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    CRefHolder<tov::scene::CSceneManager> manager(
        new tov::scene::CSceneManager(CCreationParams(), nullptr, nullptr));
    STaskScene stage;
    // The scene starts without a task manager, so nothing but the pregen can advance the particles
    // in the first two renders.
    stage.scene->setTaskManager(nullptr);
    manager->addChild(stage.scene.get());
    CParticleSystemNode* node = new CParticleSystemNode(CCreationParams(), nullptr, nullptr);
    stage.enter(node);
    // The scene keeps the node alive from here, so the creation reference is given up and the raw
    // pointer is good for as long as the scene holds the node.
    node->release();
    node->setAtlasTexture(frame.frame.get());
    CRefHolder<CPointEmitter> emitter(new CPointEmitter(CCreationParams()));
    // 100000 ms is far beyond the time simulated, so the particle counts below show births alone.
    emitter->setLifeTimeRange(CVector2d(100000, 100000));
    node->setEmitter(emitter.get());
    node->setPregenTime(500);

    manager->render(driver.get());
    EXPECT_EQ(node->getTaskManager(), nullptr);
    EXPECT_EQ(emitter->getTaskManager(), nullptr);
    // The 500 ms are rounded up to three steps of 200, each giving birth to 2 particles; 6 quads
    // make the 12 triangles drawn.
    ASSERT_EQ(node->getParticles().size(), 6u) << "600 ms at 10 a second";
    ASSERT_EQ(driver->draws.size(), 1u);
    EXPECT_EQ(driver->draws[0].primitiveCount, 12u);
    // Kept as a baseline: the second render must leave it as it is, and the later update must add
    // exactly its own 100 ms.
    const uint32_t age = node->getParticles()[0].age;
    manager->render(driver.get());
    EXPECT_EQ(node->getParticles().size(), 6u) << "frozen";
    EXPECT_EQ(node->getParticles()[0].age, age);

    stage.scene->setTaskManager(stage.tasks.get());
    // Setting the manager on the scene is followed by a render, because the collection is where
    // both tasks look for a manager to join.
    manager->render(driver.get());
    EXPECT_EQ(node->getTaskManager(), stage.tasks.get());
    EXPECT_EQ(emitter->getTaskManager(), stage.tasks.get());
    stage.tasks->update(100);
    EXPECT_EQ(node->getParticles()[0].age, age + 100);
    EXPECT_EQ(node->getParticles().size(), 7u);
    // Locals are destroyed in reverse order, so stage goes before manager; detaching the scene
    // here leaves the manager without it by then.
    manager->removeAllChildren();
}

// Through the scene manager: the scene it switched to has a task manager of its own, which the
// device's ticks drive, and the particle system's tasks go with the scene when it is released.
TEST(ParticleSystemNode, RunsOnTheTaskManagerOfTheSceneTheManagerSwitchedTo) {
    tov::test::SSceneDeviceWorld world;
    tov::test::SNavigationStage stage;
    tov::test::CTraceScene* scene = stage.scene("A", false);
    SFrame frame;
    CParticleSystemNode* node = new CParticleSystemNode(CCreationParams(), scene, nullptr);
    // The scene passed as the parent holds the node, so the creation reference can go.
    node->release();
    node->setAtlasTexture(frame.frame.get());
    CRefHolder<CPointEmitter> emitter(new CPointEmitter(CCreationParams()));
    emitter->setLifeTimeRange(CVector2d(100000, 100000));
    node->setEmitter(emitter.get());
    stage.enterChain({scene});
    tov::core::ITaskManager* tasks = scene->getTaskManager();
    ASSERT_NE(tasks, nullptr);

    CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    stage.manager->render(driver.get());
    EXPECT_EQ(node->getTaskManager(), tasks);
    EXPECT_EQ(emitter->getTaskManager(), tasks);
    // Posts 100 ms of device time. The event is reference counted, and the release gives back the
    // reference it was created with.
    auto tick = [&world] {
        tov::CEvent* event = new tov::CEventTimeTick(100);
        world.device->postEvent(event);
        event->release();
    };
    // The node's task finds nothing yet and leaves; the emitter gives birth to one particle.
    tick();
    ASSERT_EQ(node->getParticles().size(), 1u) << "100 ms at 10 a second";
    EXPECT_EQ(node->getTaskManager(), nullptr);
    stage.manager->render(driver.get());
    EXPECT_EQ(node->getTaskManager(), tasks) << "back at the next collection";
    tick();
    ASSERT_EQ(node->getParticles().size(), 2u);
    EXPECT_EQ(node->getParticles()[0].age, 100u);
    // Drops the draws recorded by the earlier renders, so the count below belongs to the next
    // render alone: two particles, two triangles each.
    driver->clearRecord();
    stage.manager->render(driver.get());
    ASSERT_EQ(driver->draws.size(), 1u);
    EXPECT_EQ(driver->draws[0].primitiveCount, 4u);

    // Released from the manager, the scene's task manager goes and takes both tasks with it.
    ASSERT_TRUE(stage.manager->switchToScene(nullptr));
    stage.run();
    EXPECT_EQ(stage.manager->getSceneTaskManager(scene), nullptr);
    EXPECT_EQ(node->getTaskManager(), nullptr);
    EXPECT_EQ(emitter->getTaskManager(), nullptr);
    // The task manager's reference is gone, and the node's is still there, so the node itself has
    // outlived the task manager.
    EXPECT_EQ(emitter->getReferenceCount(), 2) << "the test's and the node's";
}

TEST(ParticleSystemNode, EnabledFlagsScheduleAndStopEachTask) {
    SFrame frame;
    STaskScene stage;
    CParticleSystemNode* node = new CParticleSystemNode(CCreationParams(), nullptr, nullptr);
    stage.enter(node);
    node->release();
    node->setAtlasTexture(frame.frame.get());
    CRefHolder<CRecordingEmitter> emitter(new CRecordingEmitter());
    node->setEmitter(emitter.get());
    node->getParticles().push_back(restingParticle(0, 1000));
    EXPECT_EQ(node->getTaskManager(), nullptr) << "binding starts nothing";
    EXPECT_EQ(emitter->getTaskManager(), nullptr);

    // Both flags go off before the first collection, which would otherwise schedule the two tasks.
    node->setEnabled(false);
    node->setEmitterEnabled(false);
    CRenderList list;
    node->collectRenderEntries(list);
    EXPECT_EQ(node->getTaskManager(), nullptr);
    EXPECT_EQ(emitter->getTaskManager(), nullptr);
    node->setEnabled(true);
    EXPECT_EQ(node->getTaskManager(), stage.tasks.get()) << "at once";
    node->setEmitterEnabled(true);
    EXPECT_EQ(emitter->getTaskManager(), stage.tasks.get());
    // The emitter's single run adds a second particle beside the resting one, and its stopping
    // later must not stop the node's task.
    stage.tasks->update(30);
    EXPECT_EQ(emitter->runs.size(), 1u);
    node->setEmitterEnabled(false);
    EXPECT_EQ(emitter->getTaskManager(), nullptr);
    stage.tasks->update(30);
    EXPECT_EQ(emitter->runs.size(), 1u);
    ASSERT_EQ(node->getParticles().size(), 2u);
    // Two updates of 30 ms, one with the emitter running and one without it.
    EXPECT_EQ(node->getParticles()[0].age, 60u) << "what lives goes on ageing";

    // A run that finds no particle leaves the manager; the next collection schedules it again.
    node->getParticles().clear();
    // Gives the emptied array the room for 500 a new node has, so the run sees an ordinary system
    // in which nothing lives.
    node->getParticles().resizeStorage(500);
    stage.tasks->update(30);
    EXPECT_EQ(node->getTaskManager(), nullptr);
    // The list has already been through one collection; emptying it makes the final check speak
    // for the second one alone.
    list.setCount(0);
    node->collectRenderEntries(list);
    EXPECT_EQ(node->getTaskManager(), stage.tasks.get());
    node->setEnabled(false);
    EXPECT_EQ(node->getTaskManager(), nullptr);
    EXPECT_TRUE(list.empty()) << "nothing lives, no entry";
}

// An emitter the node lets go of (rebound, or the node destroyed) is stopped and loses the
// storage, even when a task manager still holds it.
TEST(ParticleSystemNode, AnEmitterLetGoIsStoppedAndLosesTheStorage) {
    STaskScene stage;
    CParticleSystemNode* node = new CParticleSystemNode(CCreationParams(), nullptr, nullptr);
    stage.enter(node);
    // Leaves the scene as the node's owner, so that removeAllChildren below really destroys the
    // node.
    node->release();
    CRefHolder<CPointEmitter> first(new CPointEmitter(CCreationParams()));
    CRefHolder<CPointEmitter> second(new CPointEmitter(CCreationParams()));
    node->setEmitter(first.get());
    // Binding alone schedules nothing. Setting the flag does so at once, even though it is true
    // already by default.
    node->setEmitterEnabled(true);
    ASSERT_EQ(first->getTaskManager(), stage.tasks.get());
    node->setEmitter(second.get());
    EXPECT_EQ(first->getTaskManager(), nullptr);
    EXPECT_EQ(first->getParticles(), nullptr);
    // The test's holder is the last one left: both the node and the task manager have given up
    // their references.
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_EQ(second->getParticles(), &node->getParticles());
    // The test's and the node's references; a third would mean that rebinding had already
    // scheduled the new emitter.
    EXPECT_EQ(second->getReferenceCount(), 2);
    node->setEmitterEnabled(true);
    stage.scene->removeAllChildren();
    EXPECT_EQ(second->getTaskManager(), nullptr);
    EXPECT_EQ(second->getParticles(), nullptr);
    EXPECT_EQ(second->getReferenceCount(), 1);
    // Runs the task manager after the node and its particle array are gone. A task left behind
    // would work on freed storage here.
    stage.tasks->update(1000);
}

TEST(ParticleSystemNode, DefaultsWriteNoKeysAndEveryKeyReadsBack) {
    CRefHolder<CParticleSystemNode> plain = newSystem();
    CRefHolder<CProperties> defaults(new CProperties(nullptr));
    plain->serialize(defaults.get());
    CRefHolder<CBaseNode> base(new CBaseNode(CCreationParams(), nullptr, nullptr));
    CRefHolder<CProperties> baseKeys(new CProperties(nullptr));
    base->serialize(baseKeys.get());
    // A plain node writes keys too, so the counts are compared instead of expecting zero.
    EXPECT_EQ(defaults->getCount(), baseKeys->getCount()) << "none of its own";

    SFrame frame;
    CRefHolder<CParticleSystemNode> node = newSystem();
    CRefHolder<CPointEmitter> emitter(new CPointEmitter(CCreationParams()));
    emitter->setName(CString("Sparks"));
    node->setEmitter(emitter.get());
    node->setAtlasTexture(frame.frame.get());
    // Each value from here to the global parent name differs from its default, since a setting at
    // its default writes no key.
    node->setAdditiveBlending(true);
    node->setEnabled(false);
    node->setEmitterEnabled(false);
    node->setPregenTime(750);
    node->setGlobal(true);
    node->setGlobalParentName(CName("world"));
    CRefHolder<CProperties> keys(new CProperties(nullptr));
    node->serialize(keys.get());
    std::vector<std::string> names;
    // The inherited keys come first and are skipped by their count, which leaves the particle
    // system's own keys in the order they are written.
    for (uint32_t i = baseKeys->getCount(); i < keys->getCount(); ++i) {
        names.push_back(keys->getNameAt(i).c_str());
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"EmitterName", "ParticleTexture", "AdditiveBlending", "Enabled",
                                        "EmitterEnabled", "PregenTime", "Global", "GlobalParentName"}));
    // Just the name of the emitter is stored, not its settings, so a reader has to find the
    // emitter elsewhere.
    EXPECT_EQ(tov::test::units(keys->getStringW("EmitterName")), u"Sparks") << "the emitter's name";
    EXPECT_EQ(tov::getPropertyAtlasTexture(keys->get("ParticleTexture")), frame.frame.get());

    CRefHolder<CParticleSystemNode> again = newSystem();
    again->deserialize(keys.get());
    EXPECT_EQ(again->getAtlasTexture(), frame.frame.get());
    EXPECT_TRUE(again->getAdditiveBlending());
    EXPECT_FALSE(again->isEnabled());
    EXPECT_FALSE(again->isEmitterEnabled());
    EXPECT_EQ(again->getPregenTime(), 750);
    // Reading the time arms the pregen just as setPregenTime does.
    EXPECT_EQ(again->getPendingPregen(), 750);
    EXPECT_TRUE(again->getGlobal());
    EXPECT_EQ(again->getGlobalParentName(), CName("world"));
    EXPECT_EQ(again->getEmitter(), nullptr) << "no content manager to find it with";
}

TEST(ParticleSystemNode, ValuesOfAnotherKindReadAsFalseZeroOrNull) {
    SFrame frame;
    CRefHolder<CParticleSystemNode> node = newSystem();
    node->setAtlasTexture(frame.frame.get());
    // Set to true beforehand, so the false found afterwards has to come from reading the keys and
    // not from the defaults.
    node->setAdditiveBlending(true);
    node->setGlobal(true);
    CRefHolder<CProperties> keys(new CProperties(nullptr));
    keys->setString("ParticleTexture", CString("spark.png"));
    keys->setInt("AdditiveBlending", 1);
    // An integer 1 does not count as true. The flag is true by default, so a badly typed key
    // switches the node off instead of being ignored.
    keys->setInt("Enabled", 1);
    keys->setString("EmitterEnabled", CString("true"));
    keys->setFloat("PregenTime", 250.0f);
    keys->setInt("Global", 1);
    keys->setInt("GlobalParentName", 5);
    node->deserialize(keys.get());
    EXPECT_EQ(node->getAtlasTexture(), nullptr);
    EXPECT_FALSE(node->getAdditiveBlending());
    EXPECT_FALSE(node->isEnabled());
    EXPECT_FALSE(node->isEmitterEnabled());
    EXPECT_EQ(node->getPregenTime(), 0) << "a float is not an int";
    EXPECT_EQ(node->getPendingPregen(), 0);
    EXPECT_FALSE(node->getGlobal());
    EXPECT_EQ(node->getGlobalParentName(), CName("5")) << "any kind gives its text";
}

// "AtlasTexture" of the property list and "ParticleTexture" of files reach the one frame.
TEST(ParticleSystemNode, ThePropertyListNamesTheFrameAtlasTexture) {
    const tov::PropertyList& list = CParticleSystemNode::getStaticPropertyList();
    // The inherited properties come first in the list; starting at their count leaves the ones
    // this class adds.
    const uint32_t base = CBaseNode::getStaticPropertyList().size();
    std::vector<std::string> names;
    for (uint32_t i = base; i < list.size(); ++i) {
        names.push_back(list[i].getName().c_str());
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"EmitterName", "AtlasTexture", "AdditiveBlending", "Enabled",
                                        "EmitterEnabled", "PregenTime", "Global", "GlobalParentName"}));
    SFrame frame;
    CRefHolder<CParticleSystemNode> node = newSystem();
    const tov::CPropertyDescriptor* atlas = tov::findProperty(list, CString("AtlasTexture"));
    ASSERT_NE(atlas, nullptr);
    // Goes through the descriptor, as code that knows only the property list would, and then
    // checks that the key written to files leads back to the same frame object.
    atlas->set(node.get(), tov::makePropertyData(frame.frame.get()));
    EXPECT_EQ(node->getAtlasTexture(), frame.frame.get());
    EXPECT_EQ(tov::getPropertyAtlasTexture(atlas->get(node.get())), frame.frame.get());
    CRefHolder<CProperties> keys(new CProperties(nullptr));
    node->serialize(keys.get());
    CRefHolder<CParticleSystemNode> read = newSystem();
    read->deserialize(keys.get());
    EXPECT_EQ(read->getAtlasTexture(), frame.frame.get());

    const tov::CPropertyDescriptor* pregen = tov::findProperty(list, CString("PregenTime"));
    ASSERT_NE(pregen, nullptr);
    // A float given to an integer property reads as 0 and is not rounded to 2 or 3. Text is more
    // lenient: the integer 7 below becomes "7".
    pregen->set(node.get(), tov::makePropertyData(2.5f));
    EXPECT_EQ(node->getPregenTime(), 0);
    pregen->set(node.get(), tov::makePropertyData(int32_t(300)));
    EXPECT_EQ(tov::getPropertyInt(pregen->get(node.get())), 300);
    const tov::CPropertyDescriptor* parent = tov::findProperty(list, CString("GlobalParentName"));
    ASSERT_NE(parent, nullptr);
    parent->set(node.get(), tov::makePropertyData(int32_t(7)));
    EXPECT_EQ(tov::getPropertyText(parent->get(node.get())), CString("7"));
}

// A copy binds a clone of the source's emitter and takes its settings; the particles stay behind.
TEST(ParticleSystemNode, ClonesBindAnEmitterOfTheirOwn) {
    SFrame frame;
    STaskScene stage;
    CParticleSystemNode* source = new CParticleSystemNode(CCreationParams(), nullptr, nullptr);
    stage.enter(source);
    source->release();
    // A derived emitter with every setting changed shows that the clone keeps the concrete type
    // and that no setting falls back to its default.
    CRefHolder<tov::scene::CRectangleEmitter> emitter(new tov::scene::CRectangleEmitter(CCreationParams()));
    tov::test::setEverySetting(emitter.get(), "Smoke");
    source->setEmitter(emitter.get());
    source->setAtlasTexture(frame.frame.get());
    source->setAdditiveBlending(true);
    source->setEmitterEnabled(false);
    source->setPregenTime(400);
    source->setGlobal(true);
    source->setGlobalParentName(CName("world"));
    source->getParticles().push_back(restingParticle(0, 1000));
    CRenderList list;
    // A collection with the emitter disabled leaves the pregen pending, so the copy made next has
    // a full 400 ms to inherit.
    source->collectRenderEntries(list);
    ASSERT_EQ(source->getPendingPregen(), 400) << "the emitter is disabled";

    CParticleSystemNode* copy = tov::castTo<CParticleSystemNode>(source->clone(stage.scene.get(), nullptr));
    ASSERT_NE(copy, nullptr);
    CBaseEmitter* bound = copy->getEmitter();
    ASSERT_NE(bound, nullptr);
    EXPECT_NE(bound, emitter.get());
    EXPECT_EQ(bound->getTypeId(), emitter->getTypeId());
    EXPECT_EQ(tov::test::settingsText(bound), tov::test::settingsText(emitter.get()));
    // The cloned emitter has to feed the copy's own array; pointing at the source's would put its
    // births into the wrong system.
    EXPECT_EQ(bound->getParticles(), &copy->getParticles());
    EXPECT_EQ(bound->getTaskManager(), nullptr) << "its emitter is disabled too";
    EXPECT_EQ(copy->getAtlasTexture(), frame.frame.get());
    EXPECT_EQ(copy->getMaterial().layers[0].texture, frame.texture.get());
    EXPECT_TRUE(copy->getAdditiveBlending());
    EXPECT_FALSE(copy->isEmitterEnabled());
    // The copy is scheduled without a collection of its own, unlike a node that has merely had its
    // emitter bound.
    EXPECT_EQ(copy->getTaskManager(), stage.tasks.get()) << "enabled in the scene it was made in";
    EXPECT_EQ(copy->getPregenTime(), 400);
    EXPECT_EQ(copy->getPendingPregen(), 400);
    EXPECT_TRUE(copy->getGlobal());
    EXPECT_EQ(copy->getGlobalParentName(), CName("world"));
    EXPECT_EQ(copy->getColorKeys().size(), emitter->getColorKeys().size());
    // The source holds one particle at this point, so an empty array shows that particles are not
    // copied, and the storage is the 500 of a new node.
    EXPECT_TRUE(copy->getParticles().empty());
    EXPECT_EQ(copy->getParticles().getAllocated(), 500u);
    stage.scene->removeAllChildren();
}
