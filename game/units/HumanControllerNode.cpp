#include "game/units/HumanControllerNode.h"

#include "engine/core/Logger.h"
#include "game/units/WarriorNode.h"
#include "game/units/WorkerNode.h"

namespace game {

using namespace tov;

namespace {

// Detaches and releases every unit of the list, the last first, and empties it.
template <class T> void dropUnits(core::CArray<T*>& units) {
    while (units.size() != 0) {
        T* unit = units.back();
        units.erase(units.size() - 1);
        unit->detachFromParent();
        unit->release();
    }
}

} // namespace

TOV_GAME_CLASS_NAME(CHumanControllerNode, u"CHumanControllerNode")

CHumanControllerNode::CHumanControllerNode(const content::CCreationParams& params, scene::CBaseNode* parent,
                                           scene::CSceneManager* sceneManager)
    : scene::CControlNode(params, parent, sceneManager) {}

CHumanControllerNode::~CHumanControllerNode() {
    core::getLogger()->log("CHumanControllerNode DESTRUCT ", core::LOG_INFO);
    dropUnits(m_workers);
    dropUnits(m_warriors);
}

void CHumanControllerNode::initLevel(IGamePlayScene* scene) {
    m_scene = scene;
    m_homePoint = getName().getString().toInt();
}

bool CHumanControllerNode::run(uint32_t elapsed) {
    return update(elapsed);
}

bool CHumanControllerNode::update(uint32_t elapsedMs) {
    for (uint32_t i = 0; i < m_workers.size(); ++i) {
        m_workers[i]->update(elapsedMs);
    }
    for (uint32_t i = 0; i < m_warriors.size(); ++i) {
        m_warriors[i]->update(elapsedMs);
    }
    return true;
}

CWorkerNode* CHumanControllerNode::getWorker(uint32_t index) const {
    return index < m_workers.size() ? m_workers[index] : nullptr;
}

CWarriorNode* CHumanControllerNode::getWarrior(uint32_t index) const {
    return index < m_warriors.size() ? m_warriors[index] : nullptr;
}

void CHumanControllerNode::addWorker(int32_t) {
    // The list keeps the creation reference; the controller holds its own as the parent.
    m_workers.push_back(
        new CWorkerNode(content::CCreationParams(nullptr, core::CStringW()), this, getSceneManager()));
}

void CHumanControllerNode::addWarrior() {
    CWarriorNode* warrior =
        new CWarriorNode(content::CCreationParams(nullptr, core::CStringW()), this, getSceneManager());
    core::CString name("warrior");
    name.appendUInt(m_warriors.size());
    warrior->setName(core::CName(name));
    m_warriors.push_back(warrior);
}

bool CHumanControllerNode::isPathFromHomeFree(int32_t, bool) {
    return true;
}

bool CHumanControllerNode::sendNearestWorker(CUniversalObjectNode*, bool) {
    return true;
}

bool CHumanControllerNode::sendNearestWarrior(CUniversalObjectNode*, bool) {
    return true;
}

void CHumanControllerNode::releaseWorkersOf(CUniversalObjectNode*, bool) {}

void CHumanControllerNode::recallUndeliverableWorkers() {}

void CHumanControllerNode::scareAllWorkers() {}

void CHumanControllerNode::setSlowEffect(bool) {}

void CHumanControllerNode::setSpeedSkill(bool) {}

void CHumanControllerNode::setWarriorsWeather(int32_t) {}

void CHumanControllerNode::showWarriorArrows() {}

} // namespace game
