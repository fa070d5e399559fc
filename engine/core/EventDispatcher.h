#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/core/Event.h"
#include "engine/core/EventListener.h"

namespace eng {

class Node;
class Touch;

// One sample of a finger for the platform entry points: its id and its
// position in design coordinates.
struct TouchPoint {
    int id = 0;
    Vec2 location;
};

// Delivers touch and key events to listeners.
//
// Order: fixed-priority listeners with priority < 0 (lower first), then
// scene-graph listeners (the node drawn last, i.e. on top, first; several
// listeners on one node in order of registration), then fixed priority > 0.
// Only listeners of nodes in the running scene that are running and not
// paused hear events. Listeners added during a dispatch hear the next event;
// listeners removed during a dispatch hear nothing more.
class EventDispatcher {
public:
    EventDispatcher() = default;
    ~EventDispatcher();

    // The dispatcher retains the listener. A listener can be registered once.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // priority must not be 0 (0 is the scene graph).
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeEventListenersForType(EventListener::Type type);
    void removeAllEventListeners();
    void pauseEventListenersForTarget(Node* node, bool recursive = false);
    void resumeEventListenersForTarget(Node* node, bool recursive = false);
    bool hasEventListenersForTarget(const Node* node) const;
    std::size_t getListenerCount() const;

    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    // Delivers a touch event as built by the caller (touches already updated).
    void dispatchEvent(Event* event);

    // --- platform entry points: (id, design point) samples ---
    // The dispatcher keeps one Touch per active id: began creates it, moved
    // updates it, ended/cancelled deliver it and forget it. Unknown ids in
    // moved/ended are ignored; a began for an id already down is ignored.
    void dispatchTouchesBegan(const std::vector<TouchPoint>& points);
    void dispatchTouchesMoved(const std::vector<TouchPoint>& points);
    void dispatchTouchesEnded(const std::vector<TouchPoint>& points);
    void dispatchTouchesCancelled(const std::vector<TouchPoint>& points);
    // Cancels every touch that is down (e.g. the app goes to the background).
    void cancelAllTouches();
    std::size_t getActiveTouchCount() const { return _activeTouches.size(); }
    void dispatchKeyPressed(EventKeyboard::KeyCode key);
    void dispatchKeyReleased(EventKeyboard::KeyCode key);

private:
    void addListener(EventListener* listener);
    std::vector<EventListener*> orderedListeners(EventListener::Type type);
    bool isLive(const EventListener* listener) const;
    void dispatchTouchEvent(EventTouch* event);
    void dispatchKeyboardEvent(EventKeyboard* event);
    void dispatchTouchPhase(EventTouch::EventCode code, const std::vector<TouchPoint>& points);
    void forgetTouch(Touch* touch);

    std::vector<EventListener*> _listeners;  // registered, in order of registration
    std::unordered_map<const Node*, std::vector<EventListener*>> _nodeListeners;
    std::vector<std::pair<int, Touch*>> _activeTouches;
    std::vector<EventListener*> _pendingRelease;  // removed during a dispatch
    uint64_t _serial = 0;                         // registration counter
    int _inDispatch = 0;
    bool _enabled = true;
};

}  // namespace eng
