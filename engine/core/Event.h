/*
 * Carries one touch or key event from the dispatcher to the listeners. The type tag set in the
 * constructor decides which subclass the dispatcher casts to, so a subclass must pass the tag that
 * matches it. Besides its payload, an event holds state that changes during delivery: the stop
 * flag, which the dispatch loops test before going on to another listener, and the node of the
 * listener being called.
 */
#pragma once

#include <vector>

namespace eng {

class Node;
class Touch;

class Event {
public:
    enum class Type { TOUCH, KEYBOARD };

    explicit Event(Type type) : _type(type) {}
    virtual ~Event() = default;

    Type getType() const { return _type; }
    // Listeners after the current one do not get this event.
    void stopPropagation() { _stopped = true; }
    bool isStopped() const { return _stopped; }
    // Node of the listener being called (null for fixed-priority listeners).
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* node) { _currentTarget = node; }

private:
    Type _type;
    // No method resets this, so an event that was stopped reaches no listener if it is dispatched
    // again.
    bool _stopped = false;
    Node* _currentTarget = nullptr;
};

class EventTouch : public Event {
public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };

    EventTouch() : Event(Type::TOUCH) {}
    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode code) { _eventCode = code; }
    const std::vector<Touch*>& getTouches() const { return _touches; }
    // The dispatcher calls this again before the all-at-once listeners, so getTouches() then
    // leaves out the swallowed touches.
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode = EventCode::BEGAN;
    // Raw pointers, not retained here; dispatchTouchPhase holds a reference to each one while its
    // event is being delivered.
    std::vector<Touch*> _touches;
};

class EventKeyboard : public Event {
public:
    // The game only needs the Android Back key; the desktop maps Escape and
    // Backspace to KEY_BACK. The rest are here for the desktop test scenes.
    enum class KeyCode {
        KEY_NONE,
        KEY_BACK,
        KEY_MENU,
        KEY_ESCAPE,
        KEY_BACKSPACE,
        KEY_ENTER,
        KEY_SPACE,
        KEY_TAB,
        KEY_LEFT_ARROW,
        KEY_RIGHT_ARROW,
        KEY_UP_ARROW,
        KEY_DOWN_ARROW,
        KEY_0,
        KEY_1,
        KEY_2,
        KEY_3,
        KEY_4,
        KEY_5,
        KEY_6,
        KEY_7,
        KEY_8,
        KEY_9,
        KEY_A,
        KEY_B,
        KEY_C,
        KEY_D,
        KEY_E,
        KEY_F,
        KEY_G,
        KEY_H,
        KEY_I,
        KEY_J,
        KEY_K,
        KEY_L,
        KEY_M,
        KEY_N,
        KEY_O,
        KEY_P,
        KEY_Q,
        KEY_R,
        KEY_S,
        KEY_T,
        KEY_U,
        KEY_V,
        KEY_W,
        KEY_X,
        KEY_Y,
        KEY_Z,
        KEY_F1,
        KEY_F2,
        KEY_F3,
        KEY_F4,
        KEY_F5,
        KEY_F6,
        KEY_F7,
        KEY_F8,
        KEY_F9,
        KEY_F10,
        KEY_F11,
        KEY_F12,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed)
        : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}
    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

private:
    KeyCode _keyCode;
    bool _isPressed;
};

}  // namespace eng
