#pragma once

#include "engine/core/ReferenceCounted.h"

#include <cstdint>

namespace tov {

// Category bits of events; a handler is offered an event only when its category mask shares a bit
// with the event's category. No family uses bit 16.
enum EEventCategory : uint32_t {
    EVENT_CATEGORY_DEVICE = 1,   // device and driver life cycle
    EVENT_CATEGORY_FRAME = 2,    // time ticks, rendering and window changes
    EVENT_CATEGORY_KEYBOARD = 4, // key events
    EVENT_CATEGORY_MOUSE = 8,    // pointer events
    EVENT_CATEGORY_SCENE = 32,   // scene and control events
    EVENT_CATEGORY_SOUND = 64,   // sound events
};

// Declares the type test of an event class with id TypeId deriving from BaseClass: the static and
// virtual ids and isKindOf (the own id, then the base's chain down to 0). Makes the destructor
// protected, as every event dies through release, and leaves the class in its public section.
#define TOV_EVENT_TYPE(ThisClass, BaseClass, TypeId)                                                         \
protected:                                                                                                   \
    ~ThisClass() override = default;                                                                         \
    TOV_TYPE_ID(BaseClass, TypeId)

// The base of every event: reference counted (count 1 for its poster, who releases it after
// delivery), with a category and a type test. Derived classes add their payload.
class CEvent : public IReferenceCounted {
public:
    // A plain event of type 0 with the given category bits.
    explicit CEvent(uint32_t category) : m_category(category) {}

    // The same text in every event class: "#thisClassName". Static storage, not owned.
    virtual const char16_t* getClassName() const;
    virtual int32_t getTypeId() const { return 0; }
    // True for 0, the class's own id and the id of every event class it derives from.
    virtual bool isKindOf(int32_t typeId) const { return typeId == 0; }
    static constexpr int32_t getStaticTypeId() { return 0; }

    // The event's category bits (EEventCategory).
    uint32_t getCategory() const { return m_category; }

protected:
    ~CEvent() override = default;

private:
    uint32_t m_category;
};

// Family 1: device and driver life cycle, category 1.
class CEventDevice : public CEvent {
    TOV_EVENT_TYPE(CEventDevice, CEvent, 1)
protected:
    CEventDevice() : CEvent(EVENT_CATEGORY_DEVICE) {}
};

// Family 2: frame and window, category 2.
class CEventSystemFlow : public CEvent {
    TOV_EVENT_TYPE(CEventSystemFlow, CEvent, 2)
protected:
    CEventSystemFlow() : CEvent(EVENT_CATEGORY_FRAME) {}
};

// Family 3: user input; the category is the subfamily's (keyboard or mouse).
class CEventInput : public CEvent {
    TOV_EVENT_TYPE(CEventInput, CEvent, 3)
protected:
    explicit CEventInput(uint32_t category) : CEvent(category) {}
};

// Family 4: keys, category 4. The key's character and state when the event was made.
class CEventKey : public CEventInput {
    TOV_EVENT_TYPE(CEventKey, CEventInput, 4)
    // The UTF-16 unit the key types, 0 when it types none.
    char16_t getChar() const { return m_char; }
    // The Windows virtual-key code (8 Backspace, 13 Enter, 37-40 arrows, 46 Delete ...).
    uint32_t getKeyCode() const { return m_keyCode; }
    bool isShiftDown() const { return m_shift; }
    bool isControlDown() const { return m_control; }
    bool isAltDown() const { return m_alt; }

protected:
    CEventKey(char16_t character, uint32_t keyCode, bool shift, bool control, bool alt)
        : CEventInput(EVENT_CATEGORY_KEYBOARD), m_char(character), m_keyCode(keyCode), m_shift(shift),
          m_control(control), m_alt(alt) {}

private:
    char16_t m_char;
    uint32_t m_keyCode;
    bool m_shift;
    bool m_control;
    bool m_alt;
};

// Family 5: pointer, category 8. The pointer position in window client pixels.
class CEventMouse : public CEventInput {
    TOV_EVENT_TYPE(CEventMouse, CEventInput, 5)
    int32_t getX() const { return m_x; }
    int32_t getY() const { return m_y; }

protected:
    CEventMouse(int32_t x, int32_t y) : CEventInput(EVENT_CATEGORY_MOUSE), m_x(x), m_y(y) {}

private:
    int32_t m_x;
    int32_t m_y;
};

// Family 8: scene and control events, category 32; no payload of its own.
class CEventScene : public CEvent {
    TOV_EVENT_TYPE(CEventScene, CEvent, 8)
protected:
    CEventScene() : CEvent(EVENT_CATEGORY_SCENE) {}
};

// Family 9: sound events, category 64; no payload of its own.
class CEventSound : public CEvent {
    TOV_EVENT_TYPE(CEventSound, CEvent, 9)
protected:
    CEventSound() : CEvent(EVENT_CATEGORY_SOUND) {}
};

} // namespace tov
