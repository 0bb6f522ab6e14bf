#pragma once

#include "engine/core/Array.h"
#include "engine/core/Event.h"
#include "engine/core/Map.h"
#include "engine/core/ReferenceCounted.h"

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace tov {

class IEventHandler;

// Calls one handler operation of the class that owns a map row: converts the handler to that class
// and the event to the operation's event class. The call is virtual, so an override in a derived
// class receives the event through its base's row. True when the event was consumed.
using EventInvoker = bool (*)(IEventHandler* handler, CEvent* event);

// A handler class's routing table: event type id (exact, not by kind) to invoker.
using EventHandlerMap = core::CMap<int32_t, EventInvoker>;

// One row of a class's own routing: the event type id and its invoker.
struct SEventHandlerRow {
    int32_t typeId;
    EventInvoker invoker;
};

// The orders in which dispatch runs a handler's three event operations.
enum EEventPhase : int32_t {
    EVENT_PHASE_HANDLER_ONLY = 0,          // handleEvent
    EVENT_PHASE_HANDLER_THEN_CHILDREN = 1, // handleEvent, else passToChildren (the device's phase)
    EVENT_PHASE_CHILDREN_THEN_HANDLER = 2, // passToChildren, else handleEvent
    EVENT_PHASE_HANDLER_THEN_PARENT = 3,   // handleEvent, else passToParent
    EVENT_PHASE_PARENT_THEN_HANDLER = 4,   // passToParent, else handleEvent
};

// Inserts every entry of baseMap, in ascending id order, whose id map does not hold yet. Returns true.
bool mergeEventHandlerMaps(EventHandlerMap& map, EventHandlerMap& baseMap);

// Fills a class's map once: baseMap merged first, then rows in their order, each replacing the
// invoker of its id (an inherited one included). Returns true.
bool buildEventHandlerMap(EventHandlerMap& map, EventHandlerMap& baseMap,
                          std::initializer_list<SEventHandlerRow> rows);

// The interface of every object that receives events. The category mask (0 at construction) says
// which event categories the owner accepts; the listener lists hold handlers that are offered each
// event before the class's own code and after it found nothing; the lists hold no references.
class IEventHandler : public virtual IReferenceCounted {
public:
    IEventHandler() = default;

    // The class's handling of the event; true when consumed. The interface's own gives false.
    virtual bool handleEvent(CEvent* event);
    // Offers the event upwards in the given phase; the interface's own gives false.
    virtual bool passToParent(int32_t phase, CEvent* event);
    // Offers the event to the handler's children in the given phase; the interface's own gives false.
    virtual bool passToChildren(int32_t phase, CEvent* event);

    // Runs the three operations in the order the phase (EEventPhase) requires, stopping at the
    // first that consumes the event; false for any other phase.
    bool dispatch(int32_t phase, CEvent* event);

    // Offers the event to the pre-listeners in order (the count is read again before each);
    // true at the first that consumes it.
    bool notifyPreListeners(CEvent* event);
    // The same over the post-listeners.
    bool notifyPostListeners(CEvent* event);

    // Appends a pre-listener (not owned; the same handler may be listed twice); null is ignored.
    void addPreListener(IEventHandler* listener);
    // Removes the first occurrence of listener; false when it is not listed.
    bool removePreListener(IEventHandler* listener);
    // Appends a post-listener (not owned); null is ignored.
    void addPostListener(IEventHandler* listener);
    // Removes the first occurrence of listener; false when it is not listed.
    bool removePostListener(IEventHandler* listener);

    uint32_t getEventCategoryMask() const { return m_categoryMask; }
    // The categories (EEventCategory bits) the handler accepts.
    void setEventCategoryMask(uint32_t mask) { m_categoryMask = mask; }

    // The interface's map: no rows; the root that every class map starts from.
    static EventHandlerMap& getEventHandlerMap();

protected:
    ~IEventHandler() override = default;

    // The class dispatch shared by every class with a map: the pre-listeners, then the map's row
    // for the event's exact type id, then the post-listeners when there were any before the row
    // ran. True at the first that consumes the event.
    bool dispatchThroughMap(EventHandlerMap& map, CEvent* event);

private:
    static bool notifyListeners(core::CArray<IEventHandler*>& listeners, CEvent* event);

    uint32_t m_categoryMask = 0;
    core::CArray<IEventHandler*> m_preListeners;
    core::CArray<IEventHandler*> m_postListeners;
};

namespace detail {

template <class Operation> struct SEventOperationTraits;
template <class Owner, class Event> struct SEventOperationTraits<bool (Owner::*)(Event*)> {
    using EventType = Event;
};

template <class Handler, auto Operation> bool invokeEventOperation(IEventHandler* handler, CEvent* event) {
    using EventType = typename SEventOperationTraits<decltype(Operation)>::EventType;
    Handler* self;
    if constexpr (CanStaticDowncast<Handler, IEventHandler>::value) {
        self = static_cast<Handler*>(handler);
    } else {
        // The handler part lies behind a virtual base: only the dynamic cast finds the class.
        self = dynamic_cast<Handler*>(handler);
    }
    // The row matched the event's exact id, so the event is of the row's class.
    return (self->*Operation)(static_cast<EventType*>(event));
}

template <class Handler, class Event, auto Operation> SEventHandlerRow makeEventHandlerRow() {
    using EventType = typename SEventOperationTraits<decltype(Operation)>::EventType;
    static_assert(std::is_base_of_v<EventType, Event>,
                  "the handler operation must take the row's event class or one of its bases");
    return {Event::getStaticTypeId(), &invokeEventOperation<Handler, Operation>};
}

template <class Handler, int32_t TypeId, auto Operation> SEventHandlerRow makeEventHandlerRowById() {
    using EventType = typename SEventOperationTraits<decltype(Operation)>::EventType;
    static_assert(std::is_same_v<EventType, CEvent>, "a row by bare id hands over the plain event");
    return {TypeId, &invokeEventOperation<Handler, Operation>};
}

} // namespace detail

} // namespace tov

// In a handler class's body: declares its map and a handleEvent that runs the class dispatch over
// that map. Derived classes without their own declaration use the nearest base's. Leaves the class
// in its public section.
#define TOV_DECLARE_EVENT_HANDLER_MAP()                                                                      \
public:                                                                                                      \
    static ::tov::EventHandlerMap& getEventHandlerMap();                                                     \
    bool handleEvent(::tov::CEvent* event) override {                                                        \
        return dispatchThroughMap(getEventHandlerMap(), event);                                              \
    }

// In the class's source: defines getEventHandlerMap, built once on first use from BaseClass's map
// and then the rows listed between BEGIN and END, in their order:
//   TOV_BEGIN_EVENT_HANDLER_MAP(CTaskManager, IEventHandler)
//       TOV_EVENT_HANDLER(CEventTimeTick, onUpdateEvent)
//   TOV_END_EVENT_HANDLER_MAP()
#define TOV_BEGIN_EVENT_HANDLER_MAP(ThisClass, BaseClass)                                                    \
    ::tov::EventHandlerMap& ThisClass::getEventHandlerMap() {                                                \
        using HandlerClass = ThisClass;                                                                      \
        static ::tov::EventHandlerMap s_map;                                                                 \
        static const bool s_built = ::tov::buildEventHandlerMap(s_map, BaseClass::getEventHandlerMap(), {

// A row for EventClass's id calling operation, a bool member taking EventClass or one of its bases.
#define TOV_EVENT_HANDLER(EventClass, operation)                                                             \
    ::tov::detail::makeEventHandlerRow<HandlerClass, EventClass, &HandlerClass::operation>(),

// A row for a bare type id (an event without a class of its own) calling operation (CEvent*).
#define TOV_EVENT_HANDLER_ID(typeId, operation)                                                              \
    ::tov::detail::makeEventHandlerRowById<HandlerClass, typeId, &HandlerClass::operation>(),

#define TOV_END_EVENT_HANDLER_MAP()                                                                          \
    });                                                                                                      \
    (void)s_built;                                                                                           \
    return s_map;                                                                                            \
    }
