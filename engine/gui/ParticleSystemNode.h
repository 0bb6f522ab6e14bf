#pragma once

#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/Task.h"
#include "engine/gui/Emitter.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/Material.h"

#include <cstdint>

namespace tov {

namespace video {
class CPrimitiveBuffer;
} // namespace video

namespace scene {

class SAtlasTexture;

// Moves and draws a cloud of particles ("ParticleSystemNode", type id 18). The particles are born
// by an emitter bound by name (a clone of the cached one, or one read from its file), which runs
// as a task of its own and appends to the node's storage; the node's own task (30 ms) ages,
// moves, turns, recolours and scales them, drops the dead ones and rebuilds one textured quad per
// particle in a vertex buffer drawn in one call. Particles live in the node's space, or with
// "Global" in the space of the ancestor named "GlobalParentName", or without one in window
// pixels. Both tasks run on the task manager of the node's owning scene.
class CParticleSystemNode : public CBaseNode, public core::ITask {
    TOV_NODE_TYPE(CParticleSystemNode, CBaseNode, 18)

    // As the base node's constructor: no frame, no emitter, both tasks enabled, no pregen, local
    // space, storage for 500 particles and an empty vertex buffer.
    CParticleSystemNode(const content::CCreationParams& params, CBaseNode* parent,
                        CSceneManager* sceneManager);

    // The base node's list, then "EmitterName", "AtlasTexture", "AdditiveBlending", "Enabled",
    // "EmitterEnabled", "PregenTime", "Global", "GlobalParentName".
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    using CBaseNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "ParticleSystemNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // The base node's collection; then schedules what is enabled and not yet scheduled on the
    // owning scene's task manager, runs the pregen once an emitter is bound and enabled, and
    // appends one entry {this, no texture, depth} while a frame with a driver texture is set and
    // a particle lives. An invisible node adds nothing.
    void collectRenderEntries(CRenderList& list) override;
    // Flushes the quad batcher (other nodes' quads go first), sets the particle space as the world
    // transform, draws the vertex buffer with the node's material, and sets the world transform
    // back to the identity. Nothing without a driver (not owned) or a driver texture.
    void render(video::IDriver* driver) override;
    // The base node's copy; from a particle system also a clone of its emitter, its material,
    // frame, flags, pregen time, space and colour keys (not its particles).
    void copyFrom(const CBaseNode* source, CSceneManager* sceneManager) override;
    // The base node's keys, then "EmitterName", "ParticleTexture", "AdditiveBlending", "Enabled",
    // "EmitterEnabled", "PregenTime", "Global", "GlobalParentName" where they differ from their
    // defaults ("EmitterName" while an emitter is bound).
    void serialize(CProperties* properties) const override;
    // The base node's keys, then each of those present, "EmitterName" last so that the emitter is
    // bound in the space just read. A value of another kind reads as false, 0 or null.
    void deserialize(CProperties* properties) override;

    // The particle update of elapsed ms. False (the task manager drops the task until the next
    // collection schedules it) when there are no particles or no frame.
    bool run(uint32_t elapsed) override;

    // Binds a clone of the emitter cached as 'pemt' under name by the node's content manager, or
    // else the emitter requested as 'pemt' content at name (relative to its base folders), in
    // place of the bound one; none without a content manager or when neither gives one.
    void setEmitterName(const core::CStringW& name);
    // Empty without an emitter; the emitter's "Name" when it has no content name; else its
    // content name relative to its content manager's base folder.
    core::CStringW getEmitterName() const;
    // Binds emitter (may be null) with a reference of the node's own in place of the bound one.
    void setEmitter(CBaseEmitter* emitter);
    // The bound emitter, not referenced for the caller; null when none.
    CBaseEmitter* getEmitter() const { return m_emitter; }

    // Holds frame (may be null) with a reference of its own: the material takes its driver
    // texture and every vertex slot its corners' texture coordinates. Without a frame nothing is
    // drawn and the task leaves at its next run.
    void setAtlasTexture(SAtlasTexture* frame);
    // The frame, not referenced for the caller; null when none.
    SAtlasTexture* getAtlasTexture() const { return m_frame; }
    // Blends onto the frame buffer with a destination factor of one.
    void setAdditiveBlending(bool additive) { m_material.additiveBlending = additive; }
    bool getAdditiveBlending() const { return m_material.additiveBlending; }
    // Schedules the node's task on the owning scene's task manager at once (true) or takes it out
    // of its manager (false): while disabled the particles stay as the last run left them.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // Gives a bound emitter the emission point and starts it on the owning scene's task manager
    // (true) or stops it (false).
    void setEmitterEnabled(bool enabled);
    bool isEmitterEnabled() const { return m_emitterEnabled; }
    // Milliseconds simulated, in steps of 200 ms and at most 60,000 ms, at the first collection
    // with a bound and enabled emitter; setting it arms the pregen again.
    void setPregenTime(int32_t milliseconds);
    int32_t getPregenTime() const { return m_pregenTime; }
    // The pregen time not yet simulated, ms.
    int32_t getPendingPregen() const { return m_pendingPregen; }
    // Whether the particles live in the global parent's space (or the window's) instead of the
    // node's own.
    void setGlobal(bool global) { m_global = global; }
    bool getGlobal() const { return m_global; }
    // The name of the ancestor whose space "Global" particles live in; the empty name for none.
    void setGlobalParentName(core::CName name);
    core::CName getGlobalParentName() const { return m_globalParentName; }
    // The ancestor named by the global parent name, borrowed: the one found before while it is
    // still an ancestor, else the nearest that bears the name now; null when none does.
    CBaseNode* findGlobalParent();
    // Grows the particle storage to at least count particles (it never shrinks); 500 at first.
    void setMaxParticles(uint32_t count);
    uint32_t getMaxParticles() const { return m_maxParticles; }
    // Where the emitter emits, in the particle space: (0, 0, 0) without "Global"; with it the
    // node's origin in the global parent's space, or in window pixels without a global parent.
    core::CVector3d getEmitterPosition();

    // The live particles, unordered.
    ParticleArray& getParticles() { return m_particles; }
    const ParticleArray& getParticles() const { return m_particles; }
    // The colours over a particle's life, copied from the emitter when it was bound.
    const core::CArray<video::CColor>& getColorKeys() const { return m_colorKeys; }
    // The quads of the last run: four vertices and six indices per slot, 2 x the live count
    // drawn. Owned by the node.
    const video::CPrimitiveBuffer* getVertexBuffer() const { return m_vertexBuffer; }
    // The material every quad draws with.
    const video::CMaterial& getMaterial() const { return m_material; }

protected:
    // Releases the vertex buffer, stops and releases the emitter and releases the frame.
    ~CParticleSystemNode() override;

private:
    // Stops the bound emitter, takes the node's storage from it and releases it.
    void unbindEmitter();
    // Makes emitter (a reference handed over; may be null) the bound one, lending it the storage,
    // the emission point and taking its colour keys.
    void bindEmitter(CBaseEmitter* emitter);
    // The task manager of the owning scene, not owned; null when there is none.
    core::ITaskManager* getSceneTaskManager() const;
    // Gives the bound emitter the emission point; nothing without one.
    void passEmissionPoint();
    // Ages, moves, recolours and scales every particle by elapsed ms, dropping the dead.
    void updateParticles(uint32_t elapsed);
    // Sizes the vertex buffer for count particle slots (it never shrinks).
    void sizeVertexBuffer(uint32_t count);
    // Writes the corner texture coordinates of the frame into vertices first to end.
    void writeTextureCoordinates(uint32_t first, uint32_t end);
    // Writes the positions and colours of every live particle's quad.
    void writeQuads();

    SAtlasTexture* m_frame = nullptr;
    video::CMaterial m_material;
    CBaseEmitter* m_emitter = nullptr;
    // An ancestor, not owned; only used after findGlobalParent has seen it among the ancestors.
    CBaseNode* m_globalParent = nullptr;
    core::CArray<video::CColor> m_colorKeys;
    bool m_enabled = true;
    bool m_emitterEnabled = true;
    int32_t m_pregenTime = 0;
    int32_t m_pendingPregen = 0;
    bool m_global = false;
    core::CName m_globalParentName;
    uint32_t m_maxParticles;
    ParticleArray m_particles;
    video::CPrimitiveBuffer* m_vertexBuffer;
};

} // namespace scene
} // namespace tov
