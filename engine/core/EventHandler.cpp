/*
 * Builds the per-class tables that route an event's type id to an invoker, and runs an event
 * through a handler. dispatch picks the order of own code, children and parent; a class with a map
 * has a handleEvent that enters dispatchThroughMap, which asks the pre-listeners, then the
 * matching row, then the post-listeners. A true result at any step means the event was consumed
 * and ends the walk.
 */
#include "engine/core/EventHandler.h"

#include <cassert>

namespace tov {

bool mergeEventHandlerMaps(EventHandlerMap& map, EventHandlerMap& baseMap) {
    for (EventHandlerMap::CIterator entry = baseMap.begin(); entry != baseMap.end(); ++entry) {
        // insert keeps an id the map already routes.
        map.insert(entry.getNode()->getKey(), entry.getNode()->getValue());
    }
    return true;
}

bool buildEventHandlerMap(EventHandlerMap& map, EventHandlerMap& baseMap,
                          std::initializer_list<SEventHandlerRow> rows) {
    mergeEventHandlerMaps(map, baseMap);
    for (const SEventHandlerRow& row : rows) {
        // Assignment replaces where the merge's insert would keep: if the base maps id 7 to A and
        // rows hold {7, B}, the merge stores A and this line leaves B. An id listed twice in rows
        // ends with its last invoker.
        map[row.typeId] = row.invoker;
    }
    return true;
}

bool IEventHandler::handleEvent(CEvent*) {
    return false;
}

bool IEventHandler::passToParent(int32_t, CEvent*) {
    return false;
}

bool IEventHandler::passToChildren(int32_t, CEvent*) {
    return false;
}

bool IEventHandler::dispatch(int32_t phase, CEvent* event) {
    switch (phase) {
    case EVENT_PHASE_HANDLER_ONLY:
        return handleEvent(event);
    case EVENT_PHASE_HANDLER_THEN_CHILDREN:
        // The short circuit is the stop rule: a consumed event never reaches the children. The
        // phase travels along unchanged.
        return handleEvent(event) || passToChildren(phase, event);
    case EVENT_PHASE_CHILDREN_THEN_HANDLER:
        return passToChildren(phase, event) || handleEvent(event);
    case EVENT_PHASE_HANDLER_THEN_PARENT:
        return handleEvent(event) || passToParent(phase, event);
    case EVENT_PHASE_PARENT_THEN_HANDLER:
        return passToParent(phase, event) || handleEvent(event);
    default:
        return false;
    }
}

bool IEventHandler::notifyListeners(core::CArray<IEventHandler*>& listeners, CEvent* event) {
    // By index, reading the count each time: a listener may add or remove listeners.
    for (uint32_t i = 0; i < listeners.size(); ++i) {
        // Calls handleEvent rather than dispatch, so no phase order is applied to the listener.
        if (listeners[i]->handleEvent(event)) {
            return true;
        }
    }
    return false;
}

bool IEventHandler::notifyPreListeners(CEvent* event) {
    return notifyListeners(m_preListeners, event);
}

bool IEventHandler::notifyPostListeners(CEvent* event) {
    return notifyListeners(m_postListeners, event);
}

namespace {

bool removeFirst(core::CArray<IEventHandler*>& listeners, IEventHandler* listener) {
    const int32_t index = listeners.indexOf(listener);
    if (index < 0) {
        return false;
    }
    // A handler added twice stays listed once after this and needs a second removal.
    listeners.erase(static_cast<uint32_t>(index));
    return true;
}

} // namespace

void IEventHandler::addPreListener(IEventHandler* listener) {
    // notifyListeners calls through each entry unchecked, so null must not get in.
    if (listener != nullptr) {
        m_preListeners.push_back(listener);
    }
}

bool IEventHandler::removePreListener(IEventHandler* listener) {
    return removeFirst(m_preListeners, listener);
}

void IEventHandler::addPostListener(IEventHandler* listener) {
    if (listener != nullptr) {
        m_postListeners.push_back(listener);
    }
}

bool IEventHandler::removePostListener(IEventHandler* listener) {
    return removeFirst(m_postListeners, listener);
}

EventHandlerMap& IEventHandler::getEventHandlerMap() {
    static EventHandlerMap s_map;
    return s_map;
}

bool IEventHandler::dispatchThroughMap(EventHandlerMap& map, CEvent* event) {
    assert(event != nullptr);
    if (notifyPreListeners(event)) {
        return true;
    }
    // Noted before class code runs: a row that adds a post-listener does not get it asked now.
    const bool hadPostListeners = !m_postListeners.empty();
    const EventHandlerMap::CIterator row = map.find(event->getTypeId());
    // A row with a null invoker acts like no row. An invoker returning false still lets the
    // post-listeners have the event.
    if (row != map.end() && row.getNode()->getValue() != nullptr && row.getNode()->getValue()(this, event)) {
        return true;
    }
    return hadPostListeners && notifyPostListeners(event);
}

} // namespace tov
