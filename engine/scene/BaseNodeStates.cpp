// The base node's states, their reports along the tree and the posting of deferred events.

#include "engine/core/Logger.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"

namespace tov {
namespace scene {

namespace {

// States that finish at once and name each other as next states would chain without end inside
// one call; beyond this many nested steps the chain is taken as broken.
constexpr uint32_t kMaxNextStateNesting = 64;
// Shared by every node, since a chain may pass from one node to another through handlers; it is
// back at 0 once the outermost step returns.
uint32_t s_nextStateNesting = 0;

// Hands a new event of class Event {node, state} to deliver, then releases it; returns deliver's
// result.
template <class Event, class Deliver>
bool sendStateEvent(CBaseNode* node, core::CName state, Deliver deliver) {
    // The creator's reference keeps the event alive for the whole delivery, whatever the handlers
    // do with it.
    Event* event = new Event(node, state);
    const bool consumed = deliver(event);
    event->release();
    return consumed;
}

} // namespace

bool CBaseNode::addState(CAnimator* animator) {
    // The key is the id of the animator's state name, so a second animator for the same state is
    // refused and gets neither a reference nor an owner.
    if (animator == nullptr || !m_states.insert(animator->getStateNameId().getId(), animator).second) {
        return false;
    }
    // The map holds plain pointers; this reference is the one removeAllStates gives back.
    animator->addRef();
    animator->setOwner(this);
    return true;
}

void CBaseNode::removeAllStates() {
    // Cleared first: the pointer carries no reference of its own and would dangle once the
    // animators are released.
    m_currentStateAnimator = nullptr;
    while (m_states.size() != 0) {
        core::CMap<int32_t, CAnimator*>::CIterator first = m_states.begin();
        CAnimator* animator = first.getNode()->getValue();
        // Taken out of the map before the release, which may free the animator. Each round starts
        // again from begin(), so the erased iterator is not used any more.
        m_states.erase(first);
        // One that lives on elsewhere no longer reports to this node.
        if (animator->getOwner() == this) {
            animator->setOwner(nullptr);
        }
        animator->release();
    }
}

CAnimator* CBaseNode::getStateAnimator(core::CName state) const {
    const core::CMap<int32_t, CAnimator*>::CIterator found = m_states.find(state.getId());
    return found == m_states.end() ? nullptr : found.getNode()->getValue();
}

// Walks the map from its start, so the cost grows with the index; an index at or past the size
// gives nullptr.
CAnimator* CBaseNode::getStateAnimatorAt(uint32_t index) const {
    core::CMap<int32_t, CAnimator*>::CIterator state = m_states.begin();
    for (uint32_t i = 0; i < index && state != m_states.end(); ++i) {
        ++state;
    }
    return state == m_states.end() ? nullptr : state.getNode()->getValue();
}

void CBaseNode::stopStateAnimators(int32_t mode) {
    // Taken out first with references: a stop reaches handlers that may change the map.
    core::CArray<CAnimator*> animators;
    for (core::CMap<int32_t, CAnimator*>::CIterator state = m_states.begin(); state != m_states.end();
         ++state) {
        animators.push_back(state.getNode()->getValue());
        animators.back()->addRef();
    }
    for (CAnimator* animator : animators) {
        animator->stop(mode != 0);
        animator->release();
    }
}

void CBaseNode::stopStateAnimator(core::CName state, int32_t mode) {
    if (CAnimator* animator = getStateAnimator(state)) {
        animator->stop(mode != 0);
    }
}

void CBaseNode::applyDefaultState() {
    // Without a default state, the animator playing now is left alone.
    if (m_defaultState.empty()) {
        return;
    }
    if (m_currentStateAnimator != nullptr) {
        m_currentStateAnimator->stop(false);
        // Cleared so that applyState does not stop it a second time, and so that nothing counts as
        // current when the default state has no animator.
        m_currentStateAnimator = nullptr;
    }
    applyState(m_defaultState, nullptr, core::CName());
}

int32_t CBaseNode::getStateNotificationPhase() const {
    return m_bubbleAnimStateEvents ? EVENT_PHASE_HANDLER_THEN_PARENT : EVENT_PHASE_HANDLER_ONLY;
}

// Reports a state that had nothing to play as started and finished in one go. A node without
// children tells its own handlers; otherwise the parent is told, where the finished report lowers
// the count set by startStateOnChildren.
void CBaseNode::reportStateCompleted(core::CName reported, bool toSelf) {
    if (toSelf) {
        auto toOwnHandler = [this](CEvent* event) { return handleEvent(event); };
        sendStateEvent<CEventSceneStateStarted>(this, reported, toOwnHandler);
        sendStateEvent<CEventSceneStateFinished>(this, reported, toOwnHandler);
        return;
    }
    auto toParent = [this](CEvent* event) { return passToParent(getStateNotificationPhase(), event); };
    sendStateEvent<CEventSceneNotifyStateStarted>(this, reported, toParent);
    sendStateEvent<CEventSceneNotifyStateFinished>(this, reported, toParent);
}

void CBaseNode::setState(core::CName state, StateFallbackFunction fallback) {
    // The state is meant for the children's animators; a node's own animators are reached through
    // applyState.
    if (m_children.empty()) {
        reportStateCompleted(state, true);
        return;
    }
    startStateOnChildren(state, fallback, nullptr);
}

void CBaseNode::startStateOnChildren(core::CName state, StateFallbackFunction fallback, CBaseNode* first) {
    // Held across the children's reports, whose handlers may drop this node.
    addRef();
    sendStateEvent<CEventSceneStateStarted>(this, state,
                                            [this](CEvent* event) { return handleEvent(event); });
    // Set before the children are told, because a child without a matching animator reports at
    // once, inside applyState. With three children and a first node the count starts at 4, and
    // OnEventSceneNotifyStateFinished takes one off for each report.
    m_pendingCounts[state.getId()] = static_cast<int32_t>(m_children.size() + (first != nullptr ? 1 : 0));
    if (first != nullptr) {
        first->addRef();
        // Unlike the children, first gets setState: it hands the state on to its own children
        // instead of playing it on its own animators.
        first->setState(state, fallback);
        first->release();
    }
    forEachChild([&](CBaseNode* child) { child->applyState(state, fallback, core::CName()); });
    release();
}

void CBaseNode::applyState(core::CName state, StateFallbackFunction fallback, core::CName reported) {
    if (state.empty()) {
        return;
    }
    if (reported.empty()) {
        // The name asked for at the start is kept through all fallbacks, because the parent counts
        // under it: FocusHover played by a NormalHover animator must still be reported as
        // FocusHover.
        reported = state;
    }
    if (CAnimator* animator = getStateAnimator(state)) {
        if (m_currentStateAnimator != nullptr) {
            m_currentStateAnimator->stop(false);
        }
        // Made current before it plays, because an animator may finish inside play and
        // OnEventSceneAnimatorFinished ignores any but the current one.
        m_currentStateAnimator = animator;
        animator->play(m_owningScene != nullptr ? m_owningScene->getTaskManager() : nullptr, reported);
        return;
    }
    if (fallback != nullptr) {
        const core::CName other = fallback(state);
        if (!other.empty()) {
            applyState(other, fallback, reported);
            return;
        }
    }
    // Nothing to play, even by fallback: the parent is told at once, or its count would stay above
    // 0. An animator that was current stays so.
    reportStateCompleted(reported, false);
}

void CBaseNode::stopChildStateAnimators(int32_t mode) {
    forEachChild([mode](CBaseNode* child) { child->stopCurrentStateAnimator(mode); });
}

void CBaseNode::stopCurrentStateAnimator(int32_t mode) {
    if (CAnimator* animator = m_currentStateAnimator) {
        animator->stop(mode != 0);
        // Cleared only after the stop, so that a finish event sent during it still matches the
        // current animator.
        m_currentStateAnimator = nullptr;
    }
}

bool CBaseNode::OnEventSceneAnimatorFinished(CEventSceneAnimatorFinished* event) {
    // An event from an animator that has since been replaced is dropped here.
    if (m_currentStateAnimator == nullptr || m_currentStateAnimator != event->getAnimator()) {
        return false;
    }
    // Read before the report, whose handlers may change or clear the current animator.
    const core::CName next = m_currentStateAnimator->getNextState();
    // Held for the report: when only this reference is left the node is going, and starts nothing.
    addRef();
    const bool consumed =
        sendStateEvent<CEventSceneNotifyStateFinished>(this, event->getState(), [this](CEvent* report) {
            return passToParent(getStateNotificationPhase(), report);
        });
    // The chain ends when a parent consumed the report, when the animator was stopped or when it
    // names no next state.
    if (getReferenceCount() > 1 && !consumed && event->getStopped() == 0 && !next.empty()) {
        if (s_nextStateNesting >= kMaxNextStateNesting) {
            core::getLogger()->log(core::CString("States follow each other without end at: ") +
                                       next.getString(),
                                   core::LOG_ERROR);
        } else {
            ++s_nextStateNesting;
            // The next state is reported under its own name and has no fallback.
            applyState(next, nullptr, core::CName());
            --s_nextStateNesting;
        }
    }
    release();
    return false;
}

bool CBaseNode::OnEventSceneNotifyStateFinished(CEventSceneNotifyStateFinished* event) {
    // Only the reports of this node's own children count.
    if (event->getNode() == nullptr || event->getNode()->getParent() != this) {
        return false;
    }
    const core::CMap<int32_t, int32_t>::CIterator pending = m_pendingCounts.find(event->getState().getId());
    // A report for a state not started here, or one beyond the count, is ignored, so the count
    // never drops below 0.
    if (pending == m_pendingCounts.end() || pending.getNode()->getValue() <= 0) {
        return false;
    }
    // Lowered before the finished event goes out, so a handler may start the same state again with
    // a fresh count.
    if (--pending.getNode()->getValue() == 0) {
        addRef();
        sendStateEvent<CEventSceneStateFinished>(this, event->getState(), [this](CEvent* finished) {
            return handleEvent(finished) || passToParent(getStateNotificationPhase(), finished);
        });
        release();
    }
    return false;
}

void CBaseNode::postEventToParent(int32_t phase, CEvent* event) {
    if (m_parent != nullptr) {
        postEvent(m_parent, phase, event);
    }
}

void CBaseNode::postEvent(IEventHandler* handler, int32_t phase, CEvent* event) {
    // The mask is tested at posting: an event whose category the handler does not list never
    // enters the queue.
    if (m_sceneManager == nullptr || handler == nullptr || event == nullptr ||
        (handler->getEventCategoryMask() & event->getCategory()) == 0) {
        return;
    }
    m_sceneManager->queueEvent(handler, phase, event);
}

} // namespace scene
} // namespace tov
