#pragma once

#include "engine/core/Array.h"
#include "engine/core/Name.h"
#include "engine/core/Task.h"
#include "engine/scene/BaseNode.h"

#include <cstdint>

namespace tov {

class CProperties;

namespace scene {

class CTemplateCollectionNode;

// Keeps making copies of templates while enabled ("SpawnerNode", type id 20): after a random
// start delay, at a random rate, each copy a clone of a template picked at random from the scene
// manager's collection, placed under the spawner at a random offset and rotation. A task of the
// owning scene's task manager, so it follows that scene's time. Its copies stay its children
// until other code removes them. Ranges are (min, max) pairs drawn with the engine's generator.
// Main thread only.
class CSpawnerNode : public CBaseNode, public core::ITask {
    TOV_NODE_TYPE(CSpawnerNode, CBaseNode, 20)

public:
    // As the base node's constructor; enabled, ghost copies, one object per second living 1000 ms,
    // no start delay, offset or rotation, no templates and no object properties.
    CSpawnerNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    // The base node's list, then "ObjTemplate", "Enabled", "IsSpawnedObjectGhost" and the six
    // ranges from "ObjectsSpawnStartDelayRange" to "ObjectsRotationDeltaRange".
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    using CBaseNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "SpawnerNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // The base node's; then an enabled spawner that is on no task manager joins its owning scene's.
    void collectRenderEntries(CRenderList& list) override;
    // The base node's copy (which clones the listed copies too); from a spawner also its settings,
    // a new start delay, its template names, its enabled flag and its object properties (the same
    // set, shared).
    void copyFrom(const CBaseNode* source, CSceneManager* sceneManager) override;
    // Both resolve the template names with the collection now in force; false.
    bool OnEventSceneManagerAttach(CEventSceneManagerAttach* event) override;
    bool OnEventSceneTemplatesChanged(CEventSceneTemplatesChanged* event) override;

    // The base node's keys, then those that differ from the defaults: "ObjTemplate",
    // "IsSpawnedObjectGhost", "Enabled", the six ranges and "ObjectsProperties".
    void serialize(CProperties* properties) const override;
    // The base node's keys, then each spawner key present; a new start delay is drawn whether the
    // delay key is there or not.
    void deserialize(CProperties* properties) override;

    // Adds the elapsed ms (of the owning scene's clock) and spawns what the rate asks for, at most
    // kMaxObjectsPerRun; the rest below one period stays for the next run. Always true.
    bool run(uint32_t elapsed) override;

    // Enabling draws a new start delay and joins the owning scene's task manager (leaving the
    // current one; none without an owning scene); disabling clears the time kept and leaves it.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // Takes the names of a ";"-separated text (trimmed, empty pieces left out) and resolves them
    // with the scene manager's collection when the spawner has a scene manager.
    void setTemplateNames(const core::CString& text);
    // The names joined by ";"; empty for none.
    core::CString getTemplateNamesText() const;
    const core::CArray<core::CName>& getTemplateNames() const { return m_templateNames; }
    // Replaces the templates by those of collection named by the names, in name order (names it
    // lacks are left out, and so is a template whose copy would hold a spawner making it again,
    // directly or through other templates, with an ERR line naming it). Nothing for a null
    // collection.
    void resolveTemplates(CTemplateCollectionNode* collection);
    uint32_t getTemplateCount() const { return m_templates.size(); }
    // The template at index (below getTemplateCount; not checked), borrowed.
    CBaseNode* getTemplate(uint32_t index) const { return m_templates[index]; }
    // Makes n copies (nothing for n < 1 or without templates), fewer when the spawner would hold
    // more than kMaxChildren children; each picks its template with one raw draw, gives it the
    // object properties, a "LifeTime", an offset and a rotation, and clones it under the spawner,
    // marked unlisted when ghost, made visible.
    void spawn(int32_t n);

    // Whether the copies are unlisted (never saved or copied with the spawner).
    bool isSpawnedObjectGhost() const { return m_ghost; }
    void setSpawnedObjectGhost(bool ghost) { m_ghost = ghost; }
    // The ranges; setting one only stores it.
    const core::CVector2d& getStartDelayRange() const { return m_startDelayRange; }
    void setStartDelayRange(const core::CVector2d& range) { m_startDelayRange = range; }
    const core::CVector2d& getPerSecRange() const { return m_perSecRange; }
    void setPerSecRange(const core::CVector2d& range) { m_perSecRange = range; }
    const core::CVector2d& getLifeTimeRange() const { return m_lifeTimeRange; }
    void setLifeTimeRange(const core::CVector2d& range) { m_lifeTimeRange = range; }
    const core::CVector2d& getXDeltaRange() const { return m_xDeltaRange; }
    void setXDeltaRange(const core::CVector2d& range) { m_xDeltaRange = range; }
    const core::CVector2d& getYDeltaRange() const { return m_yDeltaRange; }
    void setYDeltaRange(const core::CVector2d& range) { m_yDeltaRange = range; }
    const core::CVector2d& getRotationDeltaRange() const { return m_rotationDeltaRange; }
    void setRotationDeltaRange(const core::CVector2d& range) { m_rotationDeltaRange = range; }
    // The values given to the picked template before each copy, borrowed; null when none.
    CProperties* getObjectsProperties() const { return m_objectsProperties; }
    // Holds properties (may be null) with a reference of its own, the same set, not a copy.
    void setObjectsProperties(CProperties* properties);
    // Milliseconds of spawning time not used yet; negative while the start delay runs.
    float getAccumulator() const { return m_accumulator; }

    // The most copies one run makes, however much time it has.
    static constexpr int32_t kMaxObjectsPerRun = 1000;
    // The most children a spawner holds, its copies among them: copies are never removed by the
    // spawner, so spawning pauses while it holds this many.
    static constexpr uint32_t kMaxChildren = 1000;

protected:
    // Releases the templates and the object properties; the task part leaves its task manager.
    ~CSpawnerNode() override;

private:
    // accumulator = -(a draw from the start delay range).
    void drawStartDelay();
    // The owning scene's task manager; null when none.
    core::ITaskManager* getOwningTaskManager() const;
    void releaseTemplates();

    core::CArray<core::CName> m_templateNames;
    // One reference each.
    core::CArray<CBaseNode*> m_templates;
    float m_accumulator = 0.0f;
    bool m_enabled = true;
    bool m_ghost = true;
    core::CVector2d m_startDelayRange;
    core::CVector2d m_perSecRange;
    core::CVector2d m_lifeTimeRange;
    core::CVector2d m_xDeltaRange;
    core::CVector2d m_yDeltaRange;
    core::CVector2d m_rotationDeltaRange;
    // One reference.
    CProperties* m_objectsProperties = nullptr;
};

} // namespace scene
} // namespace tov
