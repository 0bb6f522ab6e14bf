/*
 * Simulates a cloud of particles and turns it into textured quads in one vertex buffer. The bound
 * emitter and the node's run() share m_particles: the emitter appends, while run() ages and moves
 * the particles, drops the dead and rewrites the quads. collectRenderEntries keeps both tasks
 * scheduled and spends the pregen time, and render draws what the last run left in the buffer. The
 * emitter holds a pointer to the node's storage, so each change of emitter goes through
 * unbindEmitter and bindEmitter, which take that pointer back and lend it out.
 */
#include "engine/gui/ParticleSystemNode.h"

#include "engine/core/MathTypes.h"
#include "engine/core/Properties.h"
#include "engine/core/PropertyDataContent.h"
#include "engine/gui/NodeDrawing.h"
#include "engine/io/ContentManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/DeviceTexture.h"
#include "engine/video/Driver.h"
#include "engine/video/PrimitiveBuffer.h"
#include "engine/video/VideoTypes.h"

#include <cmath>

namespace tov {
namespace scene {

namespace {

constexpr uint32_t kDefaultMaxParticles = 500;
constexpr int32_t kPregenStep = 200;
// Pregen times come from files: the simulation stops after 300 steps.
constexpr int32_t kMaxPregenTime = 60000;

bool buildParticleSystemNodeList(PropertyList& list) {
    using N = CParticleSystemNode;
    // The base node's properties come first, so the particle entries extend that list and keep its
    // order.
    appendPropertyList(list, CBaseNode::getStaticPropertyList());
    list.push_back(makePropertyDescriptor<N, &N::getEmitterName, &N::setEmitterName>("EmitterName"));
    list.push_back(makePropertyDescriptor<N, &N::getAtlasTexture, &N::setAtlasTexture>("AtlasTexture"));
    list.push_back(
        makePropertyDescriptor<N, &N::getAdditiveBlending, &N::setAdditiveBlending>("AdditiveBlending"));
    list.push_back(makePropertyDescriptor<N, &N::isEnabled, &N::setEnabled>("Enabled"));
    list.push_back(makePropertyDescriptor<N, &N::isEmitterEnabled, &N::setEmitterEnabled>("EmitterEnabled"));
    list.push_back(makePropertyDescriptor<N, &N::getPregenTime, &N::setPregenTime>("PregenTime"));
    list.push_back(makePropertyDescriptor<N, &N::getGlobal, &N::setGlobal>("Global"));
    list.push_back(
        makePropertyDescriptor<N, &N::getGlobalParentName, &N::setGlobalParentName>("GlobalParentName"));
    return true;
}

// a + b held at the largest count where the sum passes it.
uint32_t addSaturated(uint32_t a, uint32_t b) {
    // Comparing with the room left cannot overflow itself. An age held at the maximum is at least
    // as large as any lifetime, where a wrapped one would be small again and keep the particle
    // alive.
    return b > UINT32_MAX - a ? UINT32_MAX : a + b;
}

} // namespace

CParticleSystemNode::CParticleSystemNode(const content::CCreationParams& params, CBaseNode* parent,
                                         CSceneManager* sceneManager)
    : CBaseNode(params, parent, sceneManager), m_maxParticles(kDefaultMaxParticles),
      m_vertexBuffer(new video::CPrimitiveBuffer()) {
    setUpImageMaterial(m_material, video::TEXTURE_WRAP_REPEAT);
    m_material.setFlag(video::MATERIAL_FLAG_TRILINEAR, true);
    m_vertexBuffer->setPrimitiveType(video::PRIMITIVE_TRIANGLES);
    m_particles.resizeStorage(kDefaultMaxParticles);
}

CParticleSystemNode::~CParticleSystemNode() {
    releaseAndClear(m_vertexBuffer);
    // m_particles is destroyed only after this body, so the emitter gives up its pointer while the
    // array still exists.
    unbindEmitter();
    releaseAndClear(m_frame);
}

const PropertyList& CParticleSystemNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CParticleSystemNode::getStaticPropertyList() {
    static PropertyList s_list;
    // The initialiser of a function static runs once, so the list is filled on the first call and
    // later calls return it unchanged.
    static const bool s_built = buildParticleSystemNodeList(s_list);
    (void)s_built;
    return s_list;
}

CBaseNode* CParticleSystemNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CParticleSystemNode::getClassName() const {
    static const core::CStringW s_name(u"ParticleSystemNode");
    return s_name;
}

const core::CStringW& CParticleSystemNode::getTypeName() const {
    return getClassName();
}

// Null while the node has no owning scene. collectRenderEntries asks again at each collection, so
// a node enabled before it joins a scene is scheduled later.
core::ITaskManager* CParticleSystemNode::getSceneTaskManager() const {
    const CSceneNode* scene = getOwningScene();
    return scene != nullptr ? scene->getTaskManager() : nullptr;
}

void CParticleSystemNode::unbindEmitter() {
    if (m_emitter == nullptr) {
        return;
    }
    // Whoever else holds it (a task manager it still runs on) must not reach the storage.
    m_emitter->stop();
    m_emitter->setParticles(nullptr);
    releaseAndClear(m_emitter);
}

// Does not start the emitter: setEmitterEnabled does, or the next collection that finds it enabled
// and without a task manager.
void CParticleSystemNode::bindEmitter(CBaseEmitter* emitter) {
    unbindEmitter();
    m_emitter = emitter;
    if (m_emitter == nullptr) {
        return;
    }
    m_emitter->setParticles(&m_particles);
    passEmissionPoint();
    // A copy, which unbindEmitter leaves in place: particles still alive after their emitter is
    // gone go on following its colours.
    m_colorKeys = m_emitter->getColorKeys();
}

void CParticleSystemNode::setEmitterName(const core::CStringW& name) {
    // Comes before the checks, so an empty name simply leaves the node without an emitter.
    unbindEmitter();
    content::CContentManager* manager = getCreationParams().getOwner();
    if (manager == nullptr || name.empty()) {
        return;
    }
    content::IContentObject* cached =
        manager->findContent(CBaseEmitter::CONTENT_TYPE, content::CCreationParams(manager, name));
    // A cached emitter is cloned because an emitter is lent the storage of one node; binding the
    // cached object itself would let a second node redirect the particles of the first.
    content::IContentObject* object =
        cached != nullptr ? cached->clone() : manager->requestContent(CBaseEmitter::CONTENT_TYPE, name, true);
    CBaseEmitter* emitter = dynamic_cast<CBaseEmitter*>(object);
    // Content of another type cannot be bound, so the reference obtained above is given back here
    // instead of being handed to bindEmitter.
    if (emitter == nullptr && object != nullptr) {
        object->release();
    }
    bindEmitter(emitter);
}

core::CStringW CParticleSystemNode::getEmitterName() const {
    if (m_emitter == nullptr) {
        return core::CStringW();
    }
    const content::CCreationParams& params = m_emitter->getCreationParams();
    const core::CStringW& contentName = params.getName();
    if (contentName.empty()) {
        return core::CStringW(m_emitter->getName());
    }
    content::CContentManager* manager = params.getOwner();
    return manager != nullptr ? manager->makeRelativePath(contentName) : contentName;
}

void CParticleSystemNode::setEmitter(CBaseEmitter* emitter) {
    // Binding the same emitter again would stop it for nothing.
    if (emitter == m_emitter) {
        return;
    }
    // bindEmitter takes over a reference, so one is added here and the caller keeps its own.
    bindEmitter(IReferenceCounted::addRefIfNotNull(emitter));
}

void CParticleSystemNode::setAtlasTexture(SAtlasTexture* frame) {
    if (holdFrame(m_frame, frame, m_material)) {
        // sizeVertexBuffer writes coordinates only for the slots it adds and writeQuads writes
        // none, so a new frame has to refresh all existing slots here.
        writeTextureCoordinates(0, m_vertexBuffer->getVertexCount());
    }
}

void CParticleSystemNode::setEnabled(bool enabled) {
    m_enabled = enabled;
    setTaskManager(enabled ? getSceneTaskManager() : nullptr);
}

void CParticleSystemNode::setEmitterEnabled(bool enabled) {
    m_emitterEnabled = enabled;
    if (m_emitter == nullptr) {
        return;
    }
    // Passed before the start, so that the first particles are born at the node's present
    // position.
    passEmissionPoint();
    if (enabled) {
        m_emitter->start(getSceneTaskManager());
    } else {
        m_emitter->stop();
    }
}

void CParticleSystemNode::setPregenTime(int32_t milliseconds) {
    // m_pregenTime is the setting that is saved and copied; m_pendingPregen is what is still to be
    // simulated and drops to 0 once spent. Zero or a negative time simulates nothing.
    m_pregenTime = milliseconds;
    m_pendingPregen = milliseconds;
}

void CParticleSystemNode::setGlobalParentName(core::CName name) {
    m_globalParentName = name;
    // Forgets the ancestor found under the old name, so the next lookup searches again.
    m_globalParent = nullptr;
}

CBaseNode* CParticleSystemNode::findGlobalParent() {
    if (m_globalParentName.empty()) {
        return nullptr;
    }
    // The one found before counts only while it is still an ancestor: a move to another parent or
    // a destroyed ancestor takes it off the chain, and it is never followed then.
    if (m_globalParent != nullptr) {
        for (CBaseNode* ancestor = getParent(); ancestor != nullptr; ancestor = ancestor->getParent()) {
            if (ancestor == m_globalParent) {
                return ancestor;
            }
        }
        m_globalParent = nullptr;
    }
    // Walks upwards, so the nearest ancestor of that name wins. The match is remembered by
    // pointer: renaming that ancestor later does not end it, only leaving the parent chain or
    // setGlobalParentName does.
    for (CBaseNode* ancestor = getParent(); ancestor != nullptr; ancestor = ancestor->getParent()) {
        if (ancestor->getName() == m_globalParentName) {
            m_globalParent = ancestor;
            return ancestor;
        }
    }
    return nullptr;
}

void CParticleSystemNode::setMaxParticles(uint32_t count) {
    // A count below the allocated storage is recorded but frees nothing.
    m_maxParticles = count;
    if (m_particles.getAllocated() < count) {
        m_particles.resizeStorage(count);
    }
}

core::CVector3d CParticleSystemNode::getEmitterPosition() {
    if (!m_global) {
        return core::CVector3d();
    }
    const CBaseNode* parent = findGlobalParent();
    if (parent == nullptr) {
        return getAbsolutePosition();
    }
    // The node's origin in the global parent's space; all zeros stand in for a missing inverse.
    core::CMatrix44 local(0);
    // Elements 12 to 14 of the product hold the translation. With a parent at (100, 50) and the
    // node at (130, 90), neither turned nor scaled, the point is (30, 40).
    local.multiply(parent->getAbsoluteTransform().inverted(), getAbsoluteTransform());
    return core::CVector3d(local[12], local[13], local[14]);
}

void CParticleSystemNode::passEmissionPoint() {
    if (m_emitter != nullptr) {
        const core::CVector3d point = getEmitterPosition();
        m_emitter->setEmissionPoint(core::CVector2d(point.x, point.y));
    }
}

bool CParticleSystemNode::run(uint32_t elapsed) {
    // Returning false takes the task off its manager; collectRenderEntries schedules it again. A
    // run in which the last particle dies still returns true and sets the primitive count to 0,
    // and the next one ends here.
    if (m_particles.empty() || m_frame == nullptr) {
        return false;
    }
    passEmissionPoint();
    // The order matters: the update removes dead particles, the buffer is then sized for the
    // survivors, and writeQuads relies on four vertices being there for each of them.
    updateParticles(elapsed);
    sizeVertexBuffer(m_particles.size());
    writeQuads();
    return true;
}

void CParticleSystemNode::updateParticles(uint32_t elapsed) {
    const float dt = static_cast<float>(elapsed) * 0.001f;
    // growRemaining and growTime count milliseconds, while the speeds and rates below are per
    // second and use dt.
    const float growStep = static_cast<float>(elapsed);
    const uint32_t keyCount = m_colorKeys.size();
    // The keys are spread evenly over the life: five keys lie 0.25 apart. With fewer than two the
    // spacing is not used, so nothing divides by zero.
    const float keySpacing = keyCount >= 2 ? 1.0f / static_cast<float>(keyCount - 1) : 0.0f;
    // The index advances only at the end of the body, for particles that survive.
    for (uint32_t i = 0; i < m_particles.size();) {
        SParticle& p = m_particles[i];
        p.age = addSaturated(p.age, elapsed);
        if (p.age >= p.lifetime) {
            // The particle moved in from the end is aged when slot i is looked at again.
            m_particles.eraseByMovingLast(i);
            continue;
        }
        // Velocity changes before position, so the new speed already counts in this step. From
        // rest with ax = 100 and 30 ms, vx becomes 3 and x moves by 0.09.
        p.vx += p.ax * dt;
        p.vy += p.ay * dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
        p.angularVelocity += p.angularAcceleration * dt;
        p.angle += p.angularVelocity * dt;
        if (keyCount < 2) {
            p.color = p.color + p.colorRate * dt;
        } else {
            const float t = static_cast<float>(p.age) / static_cast<float>(p.lifetime);
            // With five keys, age 600 and lifetime 1000, t is 0.6, k is 2 and f is (0.6 - 0.5) * 4
            // = 0.4, a point between keys 2 and 3.
            const int32_t k = core::truncateToInt(std::floor(t / keySpacing));
            // Age is below lifetime here, but their float quotient can round to 1. That gives the
            // last key, which has no successor, and the particle then keeps the colour it had.
            if (k >= 0 && static_cast<uint32_t>(k) < keyCount - 1) {
                const float f = (t - static_cast<float>(k) * keySpacing) * static_cast<float>(keyCount - 1);
                p.color = video::CColorF(m_colorKeys[k + 1].getInterpolated(m_colorKeys[k], f));
            }
        }
        // Growth from nothing to startScale. With growTime and growRemaining at 90 and runs of 30
        // ms, the scale is 0, then a third of startScale, then the full value, as the remainder
        // reaches 0 in the third run. After that scaleRate takes over.
        if (p.growRemaining > 0.0f && p.growTime > 0.0f) {
            p.scale = (1.0f - p.growRemaining / p.growTime) * p.startScale;
            p.growRemaining -= growStep;
            if (p.growRemaining <= 0.0f) {
                p.scale = p.startScale;
            }
        } else {
            p.scale += p.scaleRate * dt;
        }
        ++i;
    }
}

void CParticleSystemNode::sizeVertexBuffer(uint32_t count) {
    // Set before the early return, because this count limits what is drawn: after a fall from 10
    // particles to 3 the buffer keeps its 40 vertices, but only 6 triangles are used.
    m_vertexBuffer->setPrimitiveCount(2 * count);
    core::CArray<video::S2DVertex>& vertices = m_vertexBuffer->getVertexArray();
    core::CArray<uint16_t>& indices = m_vertexBuffer->getIndexArray();
    const uint32_t oldVertexCount = vertices.size();
    if (oldVertexCount >= 4 * count && indices.size() >= 6 * count) {
        return;
    }
    for (uint32_t v = oldVertexCount; v < 4 * count; ++v) {
        vertices.push_back(video::S2DVertex());
    }
    // Only the new vertices need coordinates; the older ones keep theirs between runs, whichever
    // particle uses the slot.
    writeTextureCoordinates(oldVertexCount, vertices.size());
    for (uint32_t slot = indices.size() / 6; slot < count; ++slot) {
        // 16-bit by design: slots past 16383 wrap onto earlier vertices, all within the buffer.
        const uint16_t first = static_cast<uint16_t>(4 * slot);
        // Two triangles share the diagonal from corner 0 to corner 2: slot 3 gets 12, 13, 14 and
        // 12, 14, 15. The indices depend on the slot alone and are never rewritten.
        for (const uint16_t corner : {0, 1, 2, 0, 2, 3}) {
            indices.push_back(static_cast<uint16_t>(first + corner));
        }
    }
}

void CParticleSystemNode::writeTextureCoordinates(uint32_t first, uint32_t end) {
    if (m_frame == nullptr) {
        return;
    }
    const core::CRect<float>& frame = m_frame->getFrame();
    // Corners run (x1, y1), (x2, y1), (x2, y2), (x1, y2), the same order in which writeQuads
    // places them. Vertex 6 is corner 2 of slot 1 and takes (x2, y2).
    const float us[4] = {frame.x1, frame.x2, frame.x2, frame.x1};
    const float vs[4] = {frame.y1, frame.y1, frame.y2, frame.y2};
    video::S2DVertex* vertices = m_vertexBuffer->getVertices();
    for (uint32_t v = first; v < end; ++v) {
        vertices[v].depth = 0.0f;
        vertices[v].u = us[v % 4];
        vertices[v].v = vs[v % 4];
    }
}

void CParticleSystemNode::writeQuads() {
    const video::IDeviceTexture* texture = getFrameDriverTexture(m_frame);
    // Without a driver texture the size is zero and each quad collapses to a point.
    const core::CSize size = texture != nullptr ? texture->getSourceSize() : core::CSize(0, 0);
    const core::CRect<float>& frame = m_frame->getFrame();
    // The frame's edges are fractions of the texture: 0.25 to 0.5 of a width of 256 is 64, and at
    // scale 0.5 the half width is 16.
    const float frameWidth = (frame.x2 - frame.x1) * static_cast<float>(size.width);
    const float frameHeight = (frame.y2 - frame.y1) * static_cast<float>(size.height);
    // The node's colour is baked into the vertices, so a change of it shows only after the next
    // run.
    const video::CColor tint = getAbsoluteColor();
    video::S2DVertex* vertices = m_vertexBuffer->getVertices();
    for (uint32_t i = 0; i < m_particles.size(); ++i) {
        const SParticle& p = m_particles[i];
        const float halfWidth = frameWidth * p.scale * 0.5f;
        const float halfHeight = frameHeight * p.scale * 0.5f;
        // Rotation works in whole degrees: an angle of 44.9 is drawn as 44, while p.angle itself
        // keeps the fraction.
        const int32_t degrees = core::truncateToInt(p.angle);
        // Only two corners are rotated. The rectangle is symmetric about the particle's position,
        // so the opposite corners are the same offsets negated.
        const core::CVector2d a = core::rotateDegrees(core::CVector2d(-halfWidth, -halfHeight), degrees);
        const core::CVector2d b = core::rotateDegrees(core::CVector2d(halfWidth, -halfHeight), degrees);
        const video::CColor color = p.color.toArgb().modulate(tint);
        // A particle's slot is its present array index. Erasing moves particles between slots,
        // which does no harm because positions and colours of all live slots are rewritten in each
        // run.
        video::S2DVertex* quad = vertices + 4 * i;
        quad[0].x = p.x + a.x;
        quad[0].y = p.y + a.y;
        quad[1].x = p.x + b.x;
        quad[1].y = p.y + b.y;
        quad[2].x = p.x - a.x;
        quad[2].y = p.y - a.y;
        quad[3].x = p.x - b.x;
        quad[3].y = p.y - b.y;
        for (uint32_t corner = 0; corner < 4; ++corner) {
            quad[corner].color = color;
        }
    }
}

void CParticleSystemNode::collectRenderEntries(CRenderList& list) {
    if (!isVisible()) {
        return;
    }
    CBaseNode::collectRenderEntries(list);
    // A task that left its manager because run() returned false has no task manager, so this is
    // where it comes back.
    if (m_enabled && getTaskManager() == nullptr) {
        setTaskManager(getSceneTaskManager());
    }
    if (m_emitterEnabled && m_emitter != nullptr) {
        if (m_emitter->getTaskManager() == nullptr) {
            m_emitter->start(getSceneTaskManager());
        }
        // The pending time waits until an emitter is bound and enabled, since without one there
        // would be no births to simulate.
        if (m_pregenTime > 0 && m_pendingPregen > 0) {
            const int32_t pregen = m_pendingPregen < kMaxPregenTime ? m_pendingPregen : kMaxPregenTime;
            // The last step is a full one: 500 ms takes three steps (500, 300 and 100 left) and
            // simulates 600 ms.
            for (int32_t left = pregen; left > 0; left -= kPregenStep) {
                // The emitter goes first, so that particles born in a step are also moved in it.
                // The node's own step is called directly and so happens even while its task is
                // disabled.
                m_emitter->run(kPregenStep);
                run(kPregenStep);
            }
            m_pendingPregen = 0;
        }
    }
    if (getFrameDriverTexture(m_frame) != nullptr && !m_particles.empty()) {
        CRenderEntry entry;
        entry.node = this;
        entry.texture = nullptr;
        // The z translation of the node's own transform, also when the particles live in another
        // node's space.
        entry.depth = getAbsoluteTransform()[14];
        list.push_back(entry);
    }
}

void CParticleSystemNode::render(video::IDriver* driver) {
    if (!beginFrameDraw(driver, m_frame, m_material)) {
        return;
    }
    if (m_global) {
        const CBaseNode* parent = findGlobalParent();
        // Must be the same space in which getEmitterPosition gives the emission point, or the
        // particles would appear away from the node.
        driver->setTransform(video::TRANSFORM_WORLD,
                             parent != nullptr ? parent->getAbsoluteTransform() : core::getIdentityMatrix());
    } else {
        // The node's depth orders its entry; the quads themselves lie at depth 0.
        core::CMatrix44 world(getAbsoluteTransform());
        world[14] = 0.0f;
        driver->setTransform(video::TRANSFORM_WORLD, world);
    }
    driver->setMaterial(m_material);
    driver->drawVertexBuffer(m_vertexBuffer);
    // The driver keeps its world transform between draws, so the particle space is not left for
    // the next one.
    driver->setTransform(video::TRANSFORM_WORLD, core::getIdentityMatrix());
}

void CParticleSystemNode::copyFrom(const CBaseNode* source, CSceneManager* sceneManager) {
    CBaseNode::copyFrom(source, sceneManager);
    const CParticleSystemNode* system = castTo<const CParticleSystemNode>(source);
    // Copying from itself would release the very emitter that is about to be cloned.
    if (system == nullptr || system == this) {
        return;
    }
    unbindEmitter();
    if (system->m_emitter != nullptr) {
        // clone() yields a new reference, which bindEmitter takes over. The clone is lent this
        // node's storage, so the two systems emit independently.
        bindEmitter(dynamic_cast<CBaseEmitter*>(system->m_emitter->clone()));
    }
    m_material = system->m_material;
    // Follows the material copy, so that the frame is held through this node's own reference and
    // the texture coordinates are written for its own buffer.
    setAtlasTexture(system->m_frame);
    m_material.additiveBlending = system->m_material.additiveBlending;
    setEnabled(system->m_enabled);
    setEmitterEnabled(system->m_emitterEnabled);
    // Arms the full time again, even when the source has already spent its own.
    setPregenTime(system->m_pregenTime);
    m_global = system->m_global;
    setGlobalParentName(system->m_globalParentName);
    // Also covers a source whose emitter is gone but whose keys remain; bindEmitter copies keys
    // only from an emitter.
    m_colorKeys = system->m_colorKeys;
}

void CParticleSystemNode::serialize(CProperties* properties) const {
    CBaseNode::serialize(properties);
    if (properties == nullptr) {
        return;
    }
    if (m_emitter != nullptr) {
        properties->setStringW("EmitterName", getEmitterName());
    }
    if (m_frame != nullptr) {
        properties->setAtlasTexture("ParticleTexture", m_frame);
    }
    if (m_material.additiveBlending) {
        properties->setBool("AdditiveBlending", true);
    }
    // Both enabled flags default to true, so it is false that gets written. A key left out stands
    // for the default.
    if (!m_enabled) {
        properties->setBool("Enabled", false);
    }
    if (!m_emitterEnabled) {
        properties->setBool("EmitterEnabled", false);
    }
    if (m_pregenTime != 0) {
        properties->setInt("PregenTime", m_pregenTime);
    }
    if (m_global) {
        properties->setBool("Global", true);
    }
    if (!m_globalParentName.empty()) {
        properties->setString("GlobalParentName", m_globalParentName.getString());
    }
}

void CParticleSystemNode::deserialize(CProperties* properties) {
    CBaseNode::deserialize(properties);
    if (properties == nullptr) {
        return;
    }
    // The setters are used so that their side effects happen too: holding the frame, scheduling
    // the tasks, arming the pregen. A missing key leaves the present value alone, so defaults hold
    // only for a node that still has them.
    if (properties->hasProperty("ParticleTexture")) {
        setAtlasTexture(getPropertyAtlasTexture(properties->get("ParticleTexture")));
    }
    if (properties->hasProperty("AdditiveBlending")) {
        m_material.additiveBlending = properties->getBool("AdditiveBlending");
    }
    if (properties->hasProperty("Enabled")) {
        setEnabled(properties->getBool("Enabled"));
    }
    if (properties->hasProperty("EmitterEnabled")) {
        setEmitterEnabled(properties->getBool("EmitterEnabled"));
    }
    if (properties->hasProperty("PregenTime")) {
        setPregenTime(properties->getInt("PregenTime"));
    }
    if (properties->hasProperty("Global")) {
        m_global = properties->getBool("Global");
    }
    if (properties->hasProperty("GlobalParentName")) {
        setGlobalParentName(getPropertyName(properties->get("GlobalParentName")));
    }
    if (properties->hasProperty("EmitterName")) {
        // An emitter bound here comes after the enabled flag was handled above, so it is started
        // by the next collection of a visible node.
        setEmitterName(properties->getStringW("EmitterName"));
    }
}

} // namespace scene
} // namespace tov
