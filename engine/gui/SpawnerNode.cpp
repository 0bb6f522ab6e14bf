/*
 * Turns elapsed scene time into clones of template nodes. One float, the accumulator, drives it:
 * enabling sets it to minus a drawn start delay, each run adds the elapsed milliseconds, and once
 * it is positive, whole periods are taken out of it and handed to spawn as a count. Template names
 * are the lasting setting; the node pointers spawn picks from are derived from them and rebuilt
 * when the names change, a scene manager is attached or the templates change. A template that
 * would lead back to itself is refused at that point, so spawn needs no such check.
 */
#include "engine/gui/SpawnerNode.h"

#include "engine/core/Logger.h"
#include "engine/core/Properties.h"
#include "engine/core/PropertyDataContent.h"
#include "engine/core/Random.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"

#include <cmath>

namespace tov {
namespace scene {

namespace {

// These two serve both as the constructor's start values and as what serialize compares against. A
// range equal to its default is not saved, so changing a number here also changes what saved data
// without that key loads as.
const core::CVector2d kDefaultPerSecRange(1.0f, 1.0f);
const core::CVector2d kDefaultLifeTimeRange(1000.0f, 1000.0f);

core::CRandom* generator() {
    return getEngineServices()->getRandom();
}

float draw(const core::CVector2d& range) {
    return generator()->range(range.x, range.y);
}

// The names given here are the same strings serialize and deserialize use as keys, so a rename has
// to be made in all three places. The result is there only to initialise the static flag in
// getStaticPropertyList.
bool buildSpawnerList(PropertyList& list) {
    appendPropertyList(list, CBaseNode::getStaticPropertyList());
    list.push_back(makePropertyDescriptor<CSpawnerNode, &CSpawnerNode::getTemplateNamesText,
                                          &CSpawnerNode::setTemplateNames>("ObjTemplate"));
    list.push_back(
        makePropertyDescriptor<CSpawnerNode, &CSpawnerNode::isEnabled, &CSpawnerNode::setEnabled>("Enabled"));
    list.push_back(makePropertyDescriptor<CSpawnerNode, &CSpawnerNode::isSpawnedObjectGhost,
                                          &CSpawnerNode::setSpawnedObjectGhost>("IsSpawnedObjectGhost"));
    list.push_back(makePropertyDescriptor<CSpawnerNode, &CSpawnerNode::getStartDelayRange,
                                          &CSpawnerNode::setStartDelayRange>("ObjectsSpawnStartDelayRange"));
    list.push_back(
        makePropertyDescriptor<CSpawnerNode, &CSpawnerNode::getPerSecRange, &CSpawnerNode::setPerSecRange>(
            "ObjectsPerSecRange"));
    list.push_back(makePropertyDescriptor<CSpawnerNode, &CSpawnerNode::getLifeTimeRange,
                                          &CSpawnerNode::setLifeTimeRange>("ObjectsLifeTimeRange"));
    list.push_back(
        makePropertyDescriptor<CSpawnerNode, &CSpawnerNode::getXDeltaRange, &CSpawnerNode::setXDeltaRange>(
            "ObjectsXDeltaRange"));
    list.push_back(
        makePropertyDescriptor<CSpawnerNode, &CSpawnerNode::getYDeltaRange, &CSpawnerNode::setYDeltaRange>(
            "ObjectsYDeltaRange"));
    list.push_back(makePropertyDescriptor<CSpawnerNode, &CSpawnerNode::getRotationDeltaRange,
                                          &CSpawnerNode::setRotationDeltaRange>("ObjectsRotationDeltaRange"));
    return true;
}

// Whether a copy of design would hold a spawner that makes design again: through the templates
// the spawners below it name and those the controls below it show, followed through collection.
bool spawnsItself(const CTemplateCollectionNode* collection, const CBaseNode* design) {
    // Holds templates already queued, so a loop among other templates (B names C, C names B) is
    // walked once and the search ends. The design itself need not be in it, since reaching it ends
    // the search.
    core::CArray<const CBaseNode*> seen;
    core::CArray<const CBaseNode*> pending;
    pending.push_back(design);
    // Reaching name: true when it is design; a template not met yet is searched as well.
    auto reach = [&](core::CName name) {
        const CBaseNode* found = name.empty() ? nullptr : collection->findTemplate(name);
        if (found == design) {
            return true;
        }
        if (found != nullptr && seen.indexOf(found) < 0) {
            seen.push_back(found);
            pending.push_back(found);
        }
        return false;
    };
    while (!pending.empty()) {
        const CBaseNode* node = pending.back();
        pending.erase(pending.size() - 1);
        if (const CSpawnerNode* spawner = castTo<const CSpawnerNode>(node)) {
            // Reads the names, not the resolved templates, so the answer does not depend on
            // whether that spawner has resolved its own yet.
            for (const core::CName& name : spawner->getTemplateNames()) {
                if (reach(name)) {
                    return true;
                }
            }
        }
        if (const CControlNode* control = castTo<const CControlNode>(node)) {
            if (reach(control->getTemplateName())) {
                return true;
            }
        }
        for (uint32_t i = 0; i < node->getChildCount(); ++i) {
            pending.push_back(node->getChild(i));
        }
    }
    return false;
}

// Exact comparison: a range is saved whenever it is not the very default.
bool differs(const core::CVector2d& range, const core::CVector2d& defaultRange) {
    return range.x != defaultRange.x || range.y != defaultRange.y;
}

void writeRange(CProperties* properties, const char* key, const core::CVector2d& range,
                const core::CVector2d& defaultRange) {
    if (differs(range, defaultRange)) {
        properties->setVector2d(key, range);
    }
}

// A missing key leaves the range as it was, which is the default only on a node whose range has
// not been changed before.
void readRange(CProperties* properties, const char* key, core::CVector2d& range) {
    if (properties->hasProperty(key)) {
        range = getPropertyVector2d(properties->get(key));
    }
}

} // namespace

// The enabled flag starts out true, but no task manager is joined here; that happens in setEnabled
// or, failing that, in collectRenderEntries.
CSpawnerNode::CSpawnerNode(const content::CCreationParams& params, CBaseNode* parent,
                           CSceneManager* sceneManager)
    : CBaseNode(params, parent, sceneManager), m_perSecRange(kDefaultPerSecRange),
      m_lifeTimeRange(kDefaultLifeTimeRange) {}

CSpawnerNode::~CSpawnerNode() {
    releaseTemplates();
    releaseAndClear(m_objectsProperties);
}

const PropertyList& CSpawnerNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CSpawnerNode::getStaticPropertyList() {
    static PropertyList s_list;
    // Initialised once, on the first call, after the list it fills; later calls return the
    // finished list.
    static const bool s_built = buildSpawnerList(s_list);
    (void)s_built;
    return s_list;
}

CBaseNode* CSpawnerNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CSpawnerNode::getClassName() const {
    static const core::CStringW s_name(u"SpawnerNode");
    return s_name;
}

const core::CStringW& CSpawnerNode::getTypeName() const {
    return getClassName();
}

core::ITaskManager* CSpawnerNode::getOwningTaskManager() const {
    const CSceneNode* scene = getOwningScene();
    return scene != nullptr ? scene->getTaskManager() : nullptr;
}

void CSpawnerNode::collectRenderEntries(CRenderList& list) {
    CBaseNode::collectRenderEntries(list);
    // Enabled before it belonged to a scene with a task manager: it starts running now.
    if (m_enabled && getTaskManager() == nullptr) {
        // Draws no new start delay, so one drawn earlier by deserialize or setEnabled still
        // applies in full. If there is still no task manager to join, the next call tries again.
        setTaskManager(getOwningTaskManager());
    }
}

void CSpawnerNode::drawStartDelay() {
    // Negative time is the delay: a draw of 1500 gives -1500, and with runs of 100 ms the first 15
    // only bring it up to 0, where run still spawns nothing.
    m_accumulator = -draw(m_startDelayRange);
}

// Enabling a spawner that is already running starts it over: the time it had kept is replaced by a
// fresh delay.
void CSpawnerNode::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (enabled) {
        drawStartDelay();
        setTaskManager(getOwningTaskManager());
    } else {
        m_accumulator = 0.0f;
        setTaskManager(nullptr);
    }
}

void CSpawnerNode::setObjectsProperties(CProperties* properties) {
    assignReference(m_objectsProperties, properties);
}

void CSpawnerNode::setTemplateNames(const core::CString& text) {
    // The names are kept even without a scene manager; OnEventSceneManagerAttach resolves them
    // later.
    m_templateNames = core::splitNames(text, true);
    if (CSceneManager* manager = getSceneManager()) {
        resolveTemplates(manager->getTemplateCollection());
    }
}

core::CString CSpawnerNode::getTemplateNamesText() const {
    return core::CString(core::joinNames(m_templateNames));
}

void CSpawnerNode::releaseTemplates() {
    for (CBaseNode* node : m_templates) {
        node->release();
    }
    m_templates.clear();
}

void CSpawnerNode::resolveTemplates(CTemplateCollectionNode* collection) {
    // Returns before the release, so without a collection the templates resolved earlier stay in
    // use.
    if (collection == nullptr) {
        return;
    }
    releaseTemplates();
    for (const core::CName& name : m_templateNames) {
        CBaseNode* found = collection->findTemplate(name);
        if (found == nullptr) {
            continue;
        }
        // Each copy would spawn copies of its own, for ever.
        if (spawnsItself(collection, found)) {
            core::getLogger()->log(core::CString("Template spawns itself: ") + name.getString(),
                                   core::LOG_ERROR);
            continue;
        }
        // Matched by the release in releaseTemplates, one for each entry. A name held twice is
        // entered twice, with two references, and is then picked twice as often.
        found->addRef();
        m_templates.push_back(found);
    }
}

bool CSpawnerNode::OnEventSceneManagerAttach(CEventSceneManagerAttach* event) {
    CSceneManager* manager = event->getSceneManager();
    if (manager != nullptr) {
        resolveTemplates(manager->getTemplateCollection());
    }
    return false;
}

bool CSpawnerNode::OnEventSceneTemplatesChanged(CEventSceneTemplatesChanged* event) {
    // A collection of another kind casts to null, which leaves the current templates in place.
    resolveTemplates(castTo<CTemplateCollectionNode>(event->getTemplateCollection()));
    return false;
}

bool CSpawnerNode::run(uint32_t elapsed) {
    m_accumulator += static_cast<float>(elapsed);
    if (m_accumulator <= 0.0f) {
        return true;
    }
    // The rate is drawn anew on each run past the delay, so the period may differ from run to run
    // while the time kept carries over.
    const float rate = draw(m_perSecRange);
    const float period = 1000.0f / rate;
    // In floating point first: a huge rate gives a count far past any int. A zero rate gives an
    // infinite period and no objects, a negative one a negative count.
    const float count = std::trunc(m_accumulator / period);
    // Written as a negated test so that a count that is not a number also ends here. The
    // accumulator is left whole, so time too short for one object keeps adding up.
    if (!(count >= 1.0f)) {
        return true;
    }
    // An infinite rate leaves no period to keep a rest of.
    m_accumulator = period > 0.0f ? std::fmod(m_accumulator, period) : 0.0f;
    // Objects above the cap are dropped, not postponed, because the accumulator already holds only
    // the rest below one period. The comparison is made in float, so the cast sees only counts
    // below the cap.
    spawn(count < static_cast<float>(kMaxObjectsPerRun) ? static_cast<int32_t>(count) : kMaxObjectsPerRun);
    return true;
}

void CSpawnerNode::spawn(int32_t n) {
    if (n < 1 || m_templates.empty()) {
        return;
    }
    // Counts all children, not just copies: with 990 children and n of 50, 10 copies are made. At
    // the limit n becomes 0 and the loop does not run.
    const uint32_t room = getChildCount() < kMaxChildren ? kMaxChildren - getChildCount() : 0;
    if (static_cast<uint32_t>(n) > room) {
        n = static_cast<int32_t>(room);
    }
    static const core::CString s_lifeTime("LifeTime");
    // Held across the copies, whose default states reach handlers.
    addRef();
    for (int32_t i = 0; i < n; ++i) {
        // The early return for an empty list also keeps this remainder from dividing by zero.
        CBaseNode* source = m_templates[generator()->nextMwc() % m_templates.size()];
        if (m_objectsProperties != nullptr) {
            for (uint32_t p = 0; p < m_objectsProperties->getCount(); ++p) {
                // The values are written to the shared template itself, not to the copy, so they
                // must be set before the clone and remain on the template afterwards.
                setPropertyByName(source, m_objectsProperties->getNameAt(p),
                                  m_objectsProperties->getValueAt(p));
            }
        }
        // Comes after the object properties, so a "LifeTime" among those is overridden by the
        // drawn one, cut to whole units.
        setPropertyByName(source, s_lifeTime, makePropertyData(core::truncateToInt(draw(m_lifeTimeRange))));
        // Separate statements fix the order of the draws, y before x; as function arguments their
        // order would be unspecified, and with it which random number goes to which axis.
        const float y = draw(m_yDeltaRange);
        const float x = draw(m_xDeltaRange);
        // The drawn offset replaces the template's own x and y; only its z is kept. The rotation
        // is replaced entirely, with x and y set to 0.
        source->setPosition(core::CVector3d(x, y, source->getPosition().z));
        source->setRotation(core::CVector3d(0.0f, 0.0f, draw(m_rotationDeltaRange)));
        // The spawner holds the copy's only reference.
        CBaseNode* copy = source->clone(this, getSceneManager());
        if (m_ghost) {
            copy->setUnlisted(true);
        }
        copy->setVisible(true);
    }
    // May drop the last reference if a handler let go of the others, so no member may be used
    // after it.
    release();
}

void CSpawnerNode::copyFrom(const CBaseNode* source, CSceneManager* sceneManager) {
    CBaseNode::copyFrom(source, sceneManager);
    const CSpawnerNode* spawner = castTo<const CSpawnerNode>(source);
    if (spawner == nullptr || spawner == this) {
        return;
    }
    m_ghost = spawner->m_ghost;
    m_startDelayRange = spawner->m_startDelayRange;
    drawStartDelay();
    m_perSecRange = spawner->m_perSecRange;
    m_lifeTimeRange = spawner->m_lifeTimeRange;
    m_xDeltaRange = spawner->m_xDeltaRange;
    m_yDeltaRange = spawner->m_yDeltaRange;
    m_rotationDeltaRange = spawner->m_rotationDeltaRange;
    m_templateNames = spawner->m_templateNames;
    if (CSceneManager* manager = getSceneManager()) {
        resolveTemplates(manager->getTemplateCollection());
    }
    // Has to follow the copying of the start delay range, since enabling draws from it. The
    // source's remaining time is not taken over.
    setEnabled(spawner->m_enabled);
    setObjectsProperties(spawner->m_objectsProperties);
}

void CSpawnerNode::serialize(CProperties* properties) const {
    CBaseNode::serialize(properties);
    if (properties == nullptr) {
        return;
    }
    if (!m_templateNames.empty()) {
        // Saves the names, not the resolved templates, so a name the collection lacks or that was
        // refused is kept in the saved data.
        properties->setString("ObjTemplate", getTemplateNamesText());
    }
    if (!m_ghost) {
        properties->setBool("IsSpawnedObjectGhost", false);
    }
    if (!m_enabled) {
        properties->setBool("Enabled", false);
    }
    writeRange(properties, "ObjectsSpawnStartDelayRange", m_startDelayRange, core::CVector2d());
    writeRange(properties, "ObjectsPerSecRange", m_perSecRange, kDefaultPerSecRange);
    writeRange(properties, "ObjectsLifeTimeRange", m_lifeTimeRange, kDefaultLifeTimeRange);
    writeRange(properties, "ObjectsXDeltaRange", m_xDeltaRange, core::CVector2d());
    writeRange(properties, "ObjectsYDeltaRange", m_yDeltaRange, core::CVector2d());
    writeRange(properties, "ObjectsRotationDeltaRange", m_rotationDeltaRange, core::CVector2d());
    if (m_objectsProperties != nullptr) {
        properties->set("ObjectsProperties",
                        CPropertyDataPtr(new CPropertyDataProperties(m_objectsProperties)));
    }
}

// Keys are read in an order that matters: the start delay range comes before "Enabled", because
// setEnabled draws a delay from it.
void CSpawnerNode::deserialize(CProperties* properties) {
    CBaseNode::deserialize(properties);
    if (properties == nullptr) {
        return;
    }
    readRange(properties, "ObjectsSpawnStartDelayRange", m_startDelayRange);
    drawStartDelay();
    readRange(properties, "ObjectsPerSecRange", m_perSecRange);
    readRange(properties, "ObjectsLifeTimeRange", m_lifeTimeRange);
    readRange(properties, "ObjectsXDeltaRange", m_xDeltaRange);
    readRange(properties, "ObjectsYDeltaRange", m_yDeltaRange);
    readRange(properties, "ObjectsRotationDeltaRange", m_rotationDeltaRange);
    if (properties->hasProperty("ObjectsProperties")) {
        const CPropertyDataPtr value = properties->get("ObjectsProperties");
        // The kind is checked before the static cast. When the key is present but empty or of
        // another kind, the object properties are cleared; when it is absent, they stay as they
        // were.
        const CPropertyDataProperties* nested = !value.empty() && value->isKindOf(PROPERTY_DATA_PROPERTIES)
                                                    ? static_cast<const CPropertyDataProperties*>(value.get())
                                                    : nullptr;
        setObjectsProperties(nested != nullptr ? nested->getProperties() : nullptr);
    }
    if (properties->hasProperty("ObjTemplate")) {
        setTemplateNames(getPropertyText(properties->get("ObjTemplate")));
    }
    if (properties->hasProperty("Enabled")) {
        setEnabled(getPropertyBool(properties->get("Enabled")));
    }
    if (properties->hasProperty("IsSpawnedObjectGhost")) {
        m_ghost = getPropertyBool(properties->get("IsSpawnedObjectGhost"));
    }
}

} // namespace scene
} // namespace tov
