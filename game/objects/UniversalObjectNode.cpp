/*
 * Ties a level object's scene node to its configuration record and supplies the lookups and small
 * steps that its stages share. setUp is the entry: it turns the node's Name into a record copied
 * to m_desc, binds the parts root, the road point and the bars, and then prepares the start stage.
 * Later work goes through getCurrentStage, which reads m_desc by the 1-based startStage, and
 * findPart, which searches the direct children of m_partsRoot. Either may give null, which stands
 * for an object without a stage or a scene without that part. The parts root has to be bound
 * before parts are looked up, and m_place found before stand offsets are computed.
 */
#include "game/objects/UniversalObjectNode.h"

#include "engine/audio/SoundCue.h"
#include "engine/core/Logger.h"
#include "engine/gui/SpriteNode.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/NodeFactory.h"
#include "game/level/GraphMov.h"
#include "game/level/Units.h"
#include "game/objects/LevelParts.h"
#include "game/objects/WeatherNode.h"
#include "game/shell/SoundCueNames.h"

namespace game {

using tov::core::CName;
using tov::core::CString;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CSceneManager;
using tov::scene::CSpriteNode;

namespace {

// Levels whose objects wear their snow skins: above 30, up to 43.
constexpr int32_t FIRST_SNOW_LEVEL = 31;
constexpr int32_t LAST_SNOW_LEVEL = 43;
// The worker state after its work: it leaves on its next update.
constexpr int32_t WORKER_STATE_DONE = 3;

// The configuration name a node's Name stands for: a mirrored copy ("_flip" anywhere) loses its
// last five characters, then a field set ("tr_field_2set", "tr_field_3set") five more.
CString configNameOf(CString name) {
    const auto cutFive = [](const CString& text) {
        return text.substr(0, static_cast<int32_t>(text.length() >= 5 ? text.length() - 5 : 0));
    };
    // The mirror suffix has to go first: "tr_field_2set_flip" becomes "tr_field_2set" here and
    // "tr_field" below. In the other order the field cut would remove "_flip" and leave "_2set" in
    // place. Both cuts take the tail, wherever the text was found.
    if (name.find("_flip") != -1) {
        name = cutFive(name);
    }
    if (name.find("tr_field_2set") != -1 || name.find("tr_field_3set") != -1) {
        name = cutFive(name);
    }
    return name;
}

} // namespace

CUniversalObjectNode::CUniversalObjectNode(const tov::content::CCreationParams& params, CBaseNode* parent,
                                           CSceneManager* sceneManager)
    : CControlNode(params, parent, sceneManager) {}

CUniversalObjectNode::~CUniversalObjectNode() {
    tov::core::getLogger()->log(CString("CUniversalObjectNode DESTRUCT ") + m_desc.name, tov::core::LOG_INFO);
    stopWorkSound();
    // m_people and m_peopleWalker are one node with a single reference, so it is released through
    // m_people only and the other pointer is just cleared.
    if (m_people != nullptr) {
        m_people->detachFromParent();
        m_peopleWalker = nullptr;
        tov::releaseAndClear(m_people);
    }
    // When the object is its own parts root, bindPartsRoot took no reference, so there is none to
    // give back.
    if (m_partsRoot != this) {
        tov::releaseAndClear(m_partsRoot);
    }
}

TOV_GAME_CLASS_NAME(CUniversalObjectNode, u"CUniversalObjectNode")

bool CUniversalObjectNode::run(uint32_t elapsed) {
    update(elapsed);
    return true;
}

// The place stays taken until freeStandPlaces gets the same offset back or rebuildStandPlaces
// makes the list anew. A caller cannot tell the zero offset of a full object from a place that
// really lies at zero.
CVector3d CUniversalObjectNode::takeFreeStandPlace() {
    for (SStandPlace& place : m_standPlaces) {
        if (place.free) {
            place.free = false;
            return place.offset;
        }
    }
    return CVector3d();
}

CString CUniversalObjectNode::getStageName() const {
    const StageDesc* stage = getCurrentStage();
    return stage != nullptr ? stage->name : CString();
}

CString CUniversalObjectNode::getBubbleButton(uint32_t index) const {
    return index < m_bubbleButtons.size() ? m_bubbleButtons[index]->getName().getString() : CString();
}

int32_t CUniversalObjectNode::getDeliveryMultiplier() const {
    const CString name = getStageName();
    // Tested as a substring and before "stage2", so a name holding both counts as 3, and so does
    // one with "stage10".
    if (name.find("stage1") >= 0) {
        return 3;
    }
    return name.find("stage2") >= 0 ? 5 : 1;
}

void CUniversalObjectNode::playAddResource() {
    if (CBaseNode* effect = findPart("addResource")) {
        effect->applyState(CName("add"), nullptr, CName());
    }
}

// With three stages, startStage 3 gives stages[2], while 4, 0 and -1 give null. The lower bound is
// tested before the cast, since a negative number would turn into a huge unsigned one. The pointer
// leads into m_desc, so it must not be kept across a new assignment of the record.
StageDesc* CUniversalObjectNode::getCurrentStage() {
    const int32_t number = m_desc.startStage;
    return number >= 1 && static_cast<uint32_t>(number) <= m_desc.stages.size() ? &m_desc.stages[number - 1]
                                                                                : nullptr;
}

const StageDesc* CUniversalObjectNode::getCurrentStage() const {
    // The cast only shares the range test; the other overload modifies nothing.
    return const_cast<CUniversalObjectNode*>(this)->getCurrentStage();
}

CBaseNode* CUniversalObjectNode::findPart(const char* name) const {
    return findPart(CName(name));
}

CBaseNode* CUniversalObjectNode::findPart(CName name) const {
    return findDirectChild(m_partsRoot, name);
}

IHumanController* CUniversalObjectNode::getHumanController() const {
    return m_scene != nullptr ? m_scene->getHumanController() : nullptr;
}

void CUniversalObjectNode::playOnPart(const char* name, const char* state) const {
    playOnPart(CName(name), state);
}

void CUniversalObjectNode::playOnPart(CName name, const char* state) const {
    playState(findPart(name), state);
}

void CUniversalObjectNode::setPartVisible(const char* name, bool visible) const {
    setPartVisible(CName(name), visible);
}

void CUniversalObjectNode::setPartVisible(CName name, bool visible) const {
    setVisibleIfAny(findPart(name), visible);
}

void CUniversalObjectNode::applyStagePairs(const tov::core::CArray<StageAnimPair>& pairs, bool buttons,
                                           const char* state) {
    for (const StageAnimPair& pair : pairs) {
        const char* played = state != nullptr ? state : pair.second.c_str();
        playState(pair.first == "this" ? this : findPart(pair.first.c_str()), played);
        if (buttons && pair.first.find("button") != -1) {
            // Bubble buttons live on the scene layer, named after their object's place.
            CString button = pair.first;
            // For a pair naming "button_up" on an object at place 12, the layer node is
            // "button_up12". The number keeps the buttons of different objects apart, so m_place
            // must be known by then.
            button.appendInt(m_place);
            playState(findSceneLayerPart(m_scene, button.c_str()), played);
        }
    }
}

void CUniversalObjectNode::stopWorkSound() {
    if (m_workSound != nullptr) {
        m_workSound->stop(0);
        tov::releaseAndClear(m_workSound);
    }
}

void CUniversalObjectNode::holdWorkSound(const CString& cue) {
    // An empty name leaves a sound held from before as it is.
    if (!cue.empty()) {
        tov::assignReference(m_workSound, playSoundCue(CName(cue)));
    }
}

void CUniversalObjectNode::freeStandPlaces(const CVector3d& offset) {
    for (SStandPlace& place : m_standPlaces) {
        if (place.offset == offset) {
            place.free = true;
        }
    }
}

void CUniversalObjectNode::sendWorkersAway(const tov::core::CArray<IWalker*>& units,
                                           const SResourceAmounts* income) {
    for (uint32_t i = 0; i < units.size(); ++i) {
        IWorker* worker = dynamic_cast<IWorker*>(units[i]);
        if (worker == nullptr) {
            continue;
        }
        // One after the other, so that they do not leave as one.
        worker->setWorkTime(static_cast<int32_t>(i) * 100);
        worker->setState(WORKER_STATE_DONE);
        // Without income the workers keep the cargo they already have.
        if (income != nullptr) {
            worker->setCargo(income->food, income->wood, income->gold);
        }
        worker->playStaticAnimation(CString());
        worker->stopWork();
    }
}

// A part at (30, 40) in an object at (200, 100) with pivot (50, 20) stands at (180, 120). Scale
// and rotation are not taken into account, and part must not be null.
CVector3d CUniversalObjectNode::getLevelPosition(const CBaseNode* part) const {
    const tov::core::CVector2d& pivot = getPivotPoint();
    return part->getPosition() + getPosition() - CVector3d(pivot.x, pivot.y, 0.0f);
}

void CUniversalObjectNode::rebuildStandPlaces() {
    // Cleared before the stage test, so that an object without a current stage keeps no places of
    // an earlier one. The rebuilt places all start free.
    m_standPlaces.clear();
    const StageDesc* stage = getCurrentStage();
    if (stage == nullptr) {
        return;
    }
    CVector3d pointPosition;
    if (m_scene != nullptr && m_scene->getGraph() != nullptr) {
        if (const GLevelPoint* point = m_scene->getGraph()->getPoint(m_place)) {
            pointPosition = point->getPosition();
        }
    }
    const int32_t count = stage->workerCount + stage->warriorCount;
    for (int32_t i = 1; i <= count; ++i) {
        CString partName("p");
        partName.appendInt(i);
        const CBaseNode* part = findPart(partName.c_str());
        const CVector3d offset = part != nullptr ? getLevelPosition(part) - pointPosition : CVector3d();
        bool known = false;
        for (const SStandPlace& place : m_standPlaces) {
            known = known || place.offset == offset;
        }
        // Parts that are missing share the zero offset and so make one place together: a stage for
        // three units with only "p1" present gets two places, that of "p1" and (0, 0, 0). The list
        // can therefore be shorter than the number of units.
        if (!known) {
            m_standPlaces.push_back(SStandPlace{offset, true});
        }
    }
}

// Meant to run once per object: the record is found by the node's Name, which is replaced by the
// road point's number further down, so a second run would search for a record named like "12".
void CUniversalObjectNode::setUp(IGamePlayScene* scene) {
    m_scene = scene;
    const CString configName = configNameOf(getName().getString());
    const CObjectConfig* config = scene != nullptr ? scene->getObjectConfig() : nullptr;
    m_desc = config != nullptr ? config->findObject(configName) : ObjectDesc();
    // Its name decides what its blocking tests read.
    noteWatchedChange();
    // A null scene has no configuration and ends here as well, which is why the steps below use
    // scene without a test.
    if (m_desc.name.empty()) {
        m_desc.startStage = -1;
        return;
    }
    // A start stage outside the record, such as 4 of 3, is logged and turned into -1, but set-up
    // goes on: the object still gets its parts, place and bars.
    if (getCurrentStage() == nullptr) {
        CString line("CUniversalObjectNode ");
        line += m_desc.name;
        line += " starts at stage ";
        line.appendInt(m_desc.startStage);
        line += " of ";
        line.appendUInt(m_desc.stages.size());
        line += ": it has no current stage";
        tov::core::getLogger()->log(line, tov::core::LOG_INFO);
        m_desc.startStage = -1;
    }

    bindPartsRoot();

    // An empty road graph has no point to stand on: the place stays -1.
    GGraphMov* graph = scene->getGraph();
    if (graph != nullptr && graph->getPointCount() > 0) {
        const CBaseNode* first = findPart("p1");
        // The first stand place decides the road point, because that is where the units come to;
        // the object's own position serves only when there is no "p1".
        m_place = graph->findNearestPoint(first != nullptr ? getLevelPosition(first) : getPosition());
    }
    CString placeName;
    placeName.appendInt(m_place);
    setName(CName(placeName));

    m_health = static_cast<float>(m_desc.hpTimer);
    bindBars();

    // Comes after m_place is set, because the stand offsets are measured from that road point.
    if (StageDesc* stage = getCurrentStage()) {
        setUpStage(*stage);
    }

    if (const CBaseNode* warriorType = findPart("warrior_type")) {
        // The marker's depth is a number, not a place: a z equal to one of the warrior types
        // replaces the record's type. Any other value, such as 2.5, matches none and leaves the
        // record's type.
        const float kind = warriorType->getPosition().z;
        for (int32_t type = WARRIOR_NONE; type <= WARRIOR_LIGHTNING; ++type) {
            if (kind == static_cast<float>(type)) {
                m_desc.warriorType = type;
            }
        }
    }

    if (findPart("under") != nullptr) {
        makePartsUnhittable();
    }

    // The marker's x and y are road point numbers: at (4, 9) it clears the layer marks of points 4
    // and 9. Without the second point neither is touched; without the first, only the second is.
    if (const CBaseNode* roadMarks = findPart("fromXtoY"); roadMarks != nullptr && graph != nullptr) {
        GLevelPoint* from = graph->getPoint(tov::core::truncateToInt(roadMarks->getPosition().x));
        GLevelPoint* to = graph->getPoint(tov::core::truncateToInt(roadMarks->getPosition().y));
        if (to != nullptr) {
            if (from != nullptr) {
                from->setLayerMark(0.0f);
            }
            to->setLayerMark(0.0f);
        }
    }

    if (StageDesc* stage = getCurrentStage()) {
        if (const CBaseNode* income = findPart("income_object")) {
            stage->incomeObject = "income_object";
            // Here too the depth carries a number: z 3 means a count of 3. Only the stage current
            // at set-up receives it, in the object's own copy of the record.
            stage->incomeObjectCount = tov::core::truncateToInt(income->getPosition().z);
        }
    }

    CBaseNode* picture = findPart("image");
    if (picture == nullptr) {
        picture = findPart("img");
    }
    if (const CSpriteNode* sprite = tov::castTo<CSpriteNode>(picture);
        sprite != nullptr && !m_desc.hitReady) {
        createHitOverlay(sprite);
    }

    const int32_t level = scene->getLevelNumber();
    if (level >= FIRST_SNOW_LEVEL && level <= LAST_SNOW_LEVEL) {
        if (CBaseNode* snowSkin = findPart("snow_skin")) {
            snowSkin->setVisible(true);
        }
        // Finished at load, and only after the steps above, since they read the start stage and
        // the finish moves the object on from it.
        if (m_desc.name == "31_level_snow" && getCurrentStage() != nullptr) {
            finishStage(nullptr);
        }
    }

    if (m_desc.name == "43_level_factory") {
        showFactoryText(3);
    }
}

void CUniversalObjectNode::bindPartsRoot() {
    tov::scene::CControlNode* templateRoot = getTemplateRoot();
    // A template root without children has no parts to offer, so the object's own children are
    // searched instead.
    CBaseNode* root = templateRoot != nullptr && templateRoot->getChildCount() > 0
                          ? static_cast<CBaseNode*>(templateRoot)
                          : static_cast<CBaseNode*>(this);
    // The object does not hold itself: that would keep it alive for ever.
    if (root != this) {
        // The new root is referenced before the old one is released, so binding the same root
        // again cannot drop its last reference in between.
        root->addRef();
    }
    if (m_partsRoot != nullptr && m_partsRoot != this) {
        m_partsRoot->release();
    }
    m_partsRoot = root;
}

void CUniversalObjectNode::bindBars() {
    // Zeroed first, so that a bar that is absent has size zero. The sizes are copies and do not
    // follow later changes of the sprites.
    m_timingBarSize = CVector3d();
    m_healthBarSize = CVector3d();
    if ((m_timingBar = findBarSprite(findPart("timing"))) != nullptr) {
        m_timingBarSize = m_timingBar->getBoundsRef();
    }
    if ((m_healthBar = findBarSprite(findPart("HP_timing"))) != nullptr) {
        m_healthBarSize = m_healthBar->getBoundsRef();
    }
}

// Needs bindPartsRoot to have run, as the root is used without a test. Deeper descendants keep
// their own flag.
void CUniversalObjectNode::setPartsHittable(bool hittable) {
    for (uint32_t i = 0; i < m_partsRoot->getChildCount(); ++i) {
        m_partsRoot->getChild(i)->setCanBeHit(hittable);
    }
}

void CUniversalObjectNode::setUpStage(StageDesc& stage) {
    rebuildStandPlaces();
    if (stage.clearRoad) {
        if (const CBaseNode* peoplePart = findPart("people")) {
            createPeopleWalker(peoplePart);
        }
    }
    // A stage with a stage time needs no unit to set it going: it counts as working from set-up
    // on, with the wait for that time still ahead.
    if (stage.stageTime > 0) {
        m_working = true;
        m_waitingStageTime = true;
    }
}

void CUniversalObjectNode::createPeopleWalker(const CBaseNode* peoplePart) {
    CBaseNode* node = tov::getEngineServices()->getNodeFactory()->createNode(
        tov::core::CStringW(u"GPeopleNode"), tov::content::CCreationParams());
    IWalker* walker = dynamic_cast<IWalker*>(node);
    tov::scene::CControlNode* control = tov::castTo<tov::scene::CControlNode>(node);
    if (walker == nullptr || control == nullptr) {
        tov::core::getLogger()->log(CString("Could not create the people walker of ") + m_desc.name,
                                    tov::core::LOG_ERROR);
        // The reference from the factory is given back here, because the node was not yet added or
        // stored.
        tov::releaseAndClear(node);
        return;
    }
    addChild(node);
    m_people = node;
    m_peopleWalker = walker;
    node->setCanBeHit(false);
    control->setTemplateName(CName("aborigen"));
    const tov::core::CVector2d& pivot = getPivotPoint();
    // The same shift getLevelPosition adds to a part: for an object at (200, 100) with pivot (50,
    // 20) it is (150, 80).
    walker->setPathOffset(getPosition() - CVector3d(pivot.x, pivot.y, 0.0f));
    walker->playStaticAnimation(CString());
    walker->setSpeed(5.0f);
    // A fully transparent "people" part makes the walker start transparent too; peopleUpdate turns
    // it opaque white when it sets it walking.
    if (peoplePart->getTintColor().getAlpha() == 0) {
        node->setTintColor(tov::video::CColor(0x00FFFFFFu));
    }
}

void CUniversalObjectNode::createHitOverlay(const CSpriteNode* picture) {
    CSpriteNode* hit = new CSpriteNode(tov::content::CCreationParams(), m_partsRoot, getSceneManager());
    // The parts root holds the overlay.
    hit->release();
    hit->setAtlasTexture(picture->getAtlasTexture());
    hit->setName(CName("hit"));
    hit->setVisible(false);
    // Opaque grey blended additively: the overlay adds about 39% (100 of 255) of the picture's own
    // colour, so the object brightens and keeps its hues.
    hit->setTintColor(tov::video::CColor(255, 100, 100, 100));
    hit->setAdditiveBlending(true);
    hit->setCanBeHit(false);
    hit->setScale(picture->getScale());
    CVector3d position = picture->getPosition();
    // One unit of depth away from the picture, so that the two do not share a depth.
    position.z += 1.0f;
    hit->setPosition(position);
    // Pivot, rotation and flips are copied along with scale and position, or the overlay would not
    // cover the picture exactly. They are taken once, at set-up.
    hit->setPivotPoint(picture->getPivotPoint());
    hit->setRotation(picture->getRotation());
    hit->setFlipX(picture->getFlipX());
    hit->setFlipY(picture->getFlipY());
}

} // namespace game
