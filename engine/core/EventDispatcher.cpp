/*
 * Turns touch and key samples into events and calls the registered listeners in priority order.
 * Touch samples pass through dispatchTouchPhase, which maps each id to a Touch that lives until
 * the finger is gone, and then dispatchEvent picks the touch or the key path. Both paths take a
 * sorted snapshot from orderedListeners and test an entry with isLive just before calling it.
 * Callbacks may add or remove listeners or dispatch further events, which is why there are
 * snapshots, registration serials and a delayed release. _listeners and _nodeListeners must agree
 * on scene-graph listeners, so registration and removal change both.
 */
#include "engine/core/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"

namespace eng {

namespace {
// Nodes of the scene in drawing order (children with z < 0, the node, the rest).
void collectDrawOrder(Node* node, const std::unordered_map<const Node*, std::vector<EventListener*>>& wanted,
                      std::vector<Node*>& out) {
    // The loops below split the children at z 0 and rely on ascending z, so the sort comes first.
    // Children with z -1, 0 and 2 give the order: child -1, node, child 0, child 2.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        collectDrawOrder(children[i], wanted, out);
    // Nodes without listeners are left out, but their children are still walked.
    if (wanted.count(node)) out.push_back(node);
    for (; i < children.size(); ++i) collectDrawOrder(children[i], wanted, out);
}
}  // namespace

// Gives back the references held here: those on registered listeners, on removed listeners still
// waiting, and on touches that are still down.
EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
    for (EventListener* listener : _pendingRelease) listener->release();
    _pendingRelease.clear();
    for (auto& entry : _activeTouches) entry.second->release();
    _activeTouches.clear();
}

// --- registration ---

void EventDispatcher::addListener(EventListener* listener) {
    // Given back by removeEventListener, either at once or through _pendingRelease.
    listener->retain();
    listener->_registered = true;
    // A dispatch saves _serial at its start and skips higher numbers. If a callback removes a
    // listener and registers it again, the running snapshot still holds it, but its new serial,
    // say 6 against a saved 5, makes it wait for the next event.
    listener->_addedAt = ++_serial;
    _listeners.push_back(listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) {
        log("EventDispatcher: error, null listener or node");
        return;
    }
    // A listener has room for one node and one priority only, so a second registration would
    // overwrite the first.
    if (listener->_registered) {
        log("EventDispatcher: error, listener already registered (clone it for another node)");
        return;
    }
    listener->_node = node;
    // Priority 0 is how orderedListeners recognises a scene-graph listener.
    listener->_fixedPriority = 0;
    // On a node that is not running yet the listener starts paused, and
    // resumeEventListenersForTarget has to clear the flag before it hears anything.
    listener->_paused = !node->isRunning();
    addListener(listener);
    // The node is not retained here and isLive follows the pointer, so the listeners must be
    // removed before the node is destroyed.
    _nodeListeners[node].push_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!listener) {
        log("EventDispatcher: error, null listener");
        return;
    }
    // With 0, orderedListeners would count the listener as scene-graph but find no node for it, so
    // it would never be called.
    if (fixedPriority == 0) {
        log("EventDispatcher: error, fixed priority 0 is reserved for the scene graph");
        return;
    }
    if (listener->_registered) {
        log("EventDispatcher: error, listener already registered (clone it)");
        return;
    }
    listener->_node = nullptr;
    listener->_fixedPriority = fixedPriority;
    // Clears a pause left over from an earlier registration on a node; the pause and resume
    // methods cannot reach a listener without a node.
    listener->_paused = false;
    addListener(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->_registered) return;
    // From here on isLive rejects the listener, so a dispatch whose snapshot still contains it
    // passes over it.
    listener->_registered = false;
    if (listener->getType() == EventListener::Type::TOUCH_ONE_BY_ONE) {
        // Claims end with the registration; a listener registered again later must not pick up old
        // touches.
        static_cast<EventListenerTouchOneByOne*>(listener)->_claimedTouches.clear();
    }
    if (listener->_node) {
        auto it = _nodeListeners.find(listener->_node);
        if (it != _nodeListeners.end()) {
            auto& list = it->second;
            list.erase(std::remove(list.begin(), list.end(), listener), list.end());
            // Empty lists are erased because hasEventListenersForTarget and collectDrawOrder test
            // only whether the key exists.
            if (list.empty()) _nodeListeners.erase(it);
        }
        listener->_node = nullptr;
    }
    auto it = std::find(_listeners.begin(), _listeners.end(), listener);
    if (it != _listeners.end()) _listeners.erase(it);
    // A dispatch in progress may still hold the pointer.
    if (_inDispatch > 0) {
        // dispatchEvent releases these once the outermost dispatch has ended.
        _pendingRelease.push_back(listener);
    } else {
        listener->release();
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    auto it = _nodeListeners.find(node);
    if (it != _nodeListeners.end()) {
        // Works on a copy because removeEventListener erases from this list and, with the last
        // entry, the map entry itself.
        std::vector<EventListener*> list = it->second;
        for (EventListener* listener : list) removeEventListener(listener);
    }
    if (recursive) {
        for (Node* child : node->getChildren()) removeEventListenersForTarget(child, true);
    }
}

// Collects the matches first, since each removal changes _listeners and would break a loop running
// over it. removeAllEventListeners copies the list for the same reason.
void EventDispatcher::removeEventListenersForType(EventListener::Type type) {
    std::vector<EventListener*> matching;
    for (EventListener* listener : _listeners) {
        if (listener->getType() == type) matching.push_back(listener);
    }
    for (EventListener* listener : matching) removeEventListener(listener);
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener*> all = _listeners;
    for (EventListener* listener : all) removeEventListener(listener);
}

// Marks only the listeners attached now; one added to the node later gets its flag from
// isRunning() at registration.
void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    auto it = _nodeListeners.find(node);
    if (it != _nodeListeners.end()) {
        for (EventListener* listener : it->second) listener->_paused = true;
    }
    if (recursive) {
        for (Node* child : node->getChildren()) pauseEventListenersForTarget(child, true);
    }
}

// Pausing is a flag and not a count, so one resume undoes several pauses.
void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    auto it = _nodeListeners.find(node);
    if (it != _nodeListeners.end()) {
        for (EventListener* listener : it->second) listener->_paused = false;
    }
    if (recursive) {
        for (Node* child : node->getChildren()) resumeEventListenersForTarget(child, true);
    }
}

bool EventDispatcher::hasEventListenersForTarget(const Node* node) const {
    return _nodeListeners.count(node) != 0;
}

// Includes disabled and paused listeners, but not removed ones that wait for release.
std::size_t EventDispatcher::getListenerCount() const {
    return _listeners.size();
}

// --- ordering ---

std::vector<EventListener*> EventDispatcher::orderedListeners(EventListener::Type type) {
    // The result is a snapshot, so callbacks can change the registrations while it is being
    // walked. Listeners with priorities 5, -1, scene graph and -3 come out as -3, -1, scene graph,
    // 5.
    std::vector<EventListener*> negative, positive, out;
    bool anySceneGraph = false;
    for (EventListener* listener : _listeners) {
        if (listener->getType() != type) continue;
        if (listener->_fixedPriority < 0) {
            negative.push_back(listener);
        } else if (listener->_fixedPriority > 0) {
            positive.push_back(listener);
        } else {
            anySceneGraph = true;
        }
    }
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        if (a->_fixedPriority != b->_fixedPriority) return a->_fixedPriority < b->_fixedPriority;
        // std::sort does not keep equal elements in order, so the unique serial breaks ties by
        // registration.
        return a->_addedAt < b->_addedAt;
    };
    std::sort(negative.begin(), negative.end(), byPriority);
    std::sort(positive.begin(), positive.end(), byPriority);
    out = negative;

    Scene* scene = Director::getInstance()->getRunningScene();
    // Skips the tree walk if no listener of this type needs it. Without a running scene,
    // scene-graph listeners are left out, as are those on nodes outside the scene's tree.
    if (anySceneGraph && scene) {
        std::vector<Node*> order;
        collectDrawOrder(scene, _nodeListeners, order);
        // Topmost (drawn last) first; a node's own listeners in registration order.
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            // The order covers nodes with listeners of any type, so the type is tested again here.
            for (EventListener* listener : _nodeListeners[*it]) {
                if (listener->getType() == type) out.push_back(listener);
            }
        }
    }
    out.insert(out.end(), positive.begin(), positive.end());
    return out;
}

// Asked before each call and not once per dispatch, because an earlier callback may have disabled,
// paused or removed the listener. The _registered test is essential: removal sets _node to null,
// and the last line alone would then accept the listener as a fixed-priority one.
bool EventDispatcher::isLive(const EventListener* listener) const {
    if (!listener->_registered || !listener->_enabled || listener->_paused) return false;
    return !listener->_node || listener->_node->isRunning();
}

// --- dispatch ---

void EventDispatcher::dispatchEvent(Event* event) {
    // While disabled, events are dropped here, but dispatchTouchPhase still creates and forgets
    // touches, so the set of active ids stays current.
    if (!_enabled || !event) return;
    // A depth count, since a callback may dispatch another event. Only when the outermost call
    // brings it back to 0 are no snapshots left that could hold a removed listener.
    ++_inDispatch;
    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
    } else {
        // Whatever is not TOUCH is cast to a key event, so a new Event::Type needs its own branch.
        dispatchKeyboardEvent(static_cast<EventKeyboard*>(event));
    }
    if (--_inDispatch == 0) {
        for (EventListener* listener : _pendingRelease) listener->release();
        _pendingRelease.clear();
    }
}

// Runs two passes: one-by-one listeners take the touches singly, then all-at-once listeners get
// the list of those not swallowed. If touch A of A and B is swallowed, the second pass receives
// only B. Priority orders listeners within a pass, so even an all-at-once listener with negative
// priority comes after the one-by-one listeners.
void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    const uint64_t serial = _serial;  // listeners added from here on wait for the next event
    const EventTouch::EventCode code = event->getEventCode();
    std::vector<EventListener*> oneByOne = orderedListeners(EventListener::Type::TOUCH_ONE_BY_ONE);
    std::vector<EventListener*> allAtOnce = orderedListeners(EventListener::Type::TOUCH_ALL_AT_ONCE);
    std::vector<Touch*> remaining = event->getTouches();

    if (!oneByOne.empty()) {
        std::vector<Touch*> original = remaining;
        for (Touch* touch : original) {
            bool swallowed = false;
            for (EventListener* base : oneByOne) {
                if (event->isStopped()) break;
                if (!isLive(base) || base->_addedAt > serial) continue;
                auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
                event->setCurrentTarget(listener->_node);
                bool claimed = false;
                if (code == EventTouch::EventCode::BEGAN) {
                    // Without onTouchBegan a listener can claim nothing, so its other callbacks
                    // are not called either.
                    if (listener->onTouchBegan && listener->onTouchBegan(touch, event)) {
                        claimed = true;
                        // The callback may have removed its own listener, whose claims were
                        // cleared then; adding one now would leave a stale pointer.
                        if (listener->_registered) listener->_claimedTouches.push_back(touch);
                    }
                } else {
                    auto& claimedTouches = listener->_claimedTouches;
                    // Matching by pointer works because dispatchTouchPhase uses the same Touch for
                    // an id from began to ended.
                    auto found = std::find(claimedTouches.begin(), claimedTouches.end(), touch);
                    if (found != claimedTouches.end()) {
                        // Set even if the callback for this phase is empty, so a swallowing
                        // listener still hides the touch from those after it.
                        claimed = true;
                        if (code == EventTouch::EventCode::MOVED) {
                            if (listener->onTouchMoved) listener->onTouchMoved(touch, event);
                        } else {
                            // Erased before the callback, which may remove the listener and clear
                            // this vector, making the iterator invalid.
                            claimedTouches.erase(found);
                            if (code == EventTouch::EventCode::ENDED) {
                                if (listener->onTouchEnded) listener->onTouchEnded(touch, event);
                            } else if (listener->onTouchCancelled) {
                                listener->onTouchCancelled(touch, event);
                            }
                        }
                    }
                }
                // Without swallowing the loop goes on, so several listeners can claim the same
                // touch.
                if (claimed && listener->_swallowTouches) {
                    swallowed = true;
                    break;
                }
            }
            if (swallowed)
                remaining.erase(std::remove(remaining.begin(), remaining.end(), touch), remaining.end());
            // A stop also drops the touches not yet handled, and the second pass below.
            if (event->isStopped()) break;
        }
    }

    if (!allAtOnce.empty() && !remaining.empty() && !event->isStopped()) {
        // Keeps getTouches() in step with the list passed to the callbacks.
        event->setTouches(remaining);
        for (EventListener* base : allAtOnce) {
            if (event->isStopped()) break;
            if (!isLive(base) || base->_addedAt > serial) continue;
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(base);
            event->setCurrentTarget(listener->_node);
            switch (code) {
                case EventTouch::EventCode::BEGAN:
                    if (listener->onTouchesBegan) listener->onTouchesBegan(remaining, event);
                    break;
                case EventTouch::EventCode::MOVED:
                    if (listener->onTouchesMoved) listener->onTouchesMoved(remaining, event);
                    break;
                case EventTouch::EventCode::ENDED:
                    if (listener->onTouchesEnded) listener->onTouchesEnded(remaining, event);
                    break;
                case EventTouch::EventCode::CANCELLED:
                    if (listener->onTouchesCancelled) listener->onTouchesCancelled(remaining, event);
                    break;
            }
        }
    }
    // The caller owns the event and may keep it, so no node pointer is left in it.
    event->setCurrentTarget(nullptr);
}

// Uses the same snapshot and checks as touches, but has no claims: a key release also goes to
// listeners that never heard the press.
void EventDispatcher::dispatchKeyboardEvent(EventKeyboard* event) {
    const uint64_t serial = _serial;
    std::vector<EventListener*> listeners = orderedListeners(EventListener::Type::KEYBOARD);
    for (EventListener* base : listeners) {
        if (event->isStopped()) break;
        if (!isLive(base) || base->_addedAt > serial) continue;
        auto* listener = static_cast<EventListenerKeyboard*>(base);
        event->setCurrentTarget(listener->_node);
        if (event->isPressed()) {
            if (listener->onKeyPressed) listener->onKeyPressed(event->getKeyCode(), event);
        } else if (listener->onKeyReleased) {
            listener->onKeyReleased(event->getKeyCode(), event);
        }
    }
    event->setCurrentTarget(nullptr);
}

// --- platform entry points ---

void EventDispatcher::forgetTouch(Touch* touch) {
    // Listeners that were disabled, paused or cut off by a stop did not erase their own claim, so
    // the pointer is cleared from all of them before the reference is dropped.
    for (EventListener* listener : _listeners) {
        if (listener->getType() != EventListener::Type::TOUCH_ONE_BY_ONE) continue;
        auto& claimed = static_cast<EventListenerTouchOneByOne*>(listener)->_claimedTouches;
        claimed.erase(std::remove(claimed.begin(), claimed.end(), touch), claimed.end());
    }
    for (EventListener* listener : _pendingRelease) {
        if (listener->getType() != EventListener::Type::TOUCH_ONE_BY_ONE) continue;
        auto& claimed = static_cast<EventListenerTouchOneByOne*>(listener)->_claimedTouches;
        claimed.erase(std::remove(claimed.begin(), claimed.end(), touch), claimed.end());
    }
    auto it = std::find_if(_activeTouches.begin(), _activeTouches.end(),
                           [touch](const std::pair<int, Touch*>& e) { return e.second == touch; });
    if (it != _activeTouches.end()) _activeTouches.erase(it);
    // Drops the reference from creation even if no entry was found above, so the caller must first
    // check that the touch is still active.
    touch->release();
}

void EventDispatcher::dispatchTouchPhase(EventTouch::EventCode code, const std::vector<TouchPoint>& points) {
    std::vector<Touch*> touches;
    for (const TouchPoint& point : points) {
        auto it = std::find_if(_activeTouches.begin(), _activeTouches.end(),
                               [&point](const std::pair<int, Touch*>& e) { return e.first == point.id; });
        if (code == EventTouch::EventCode::BEGAN) {
            if (it != _activeTouches.end()) continue;  // already down
            auto* touch = new Touch();
            touch->setTouchInfo(point.id, point.location);
            _activeTouches.emplace_back(point.id, touch);
            touches.push_back(touch);
        } else {
            // Happens, for example, when a finger lifts after cancelAllTouches has already ended
            // its touch.
            if (it == _activeTouches.end()) continue;
            it->second->moveTo(point.location);
            touches.push_back(it->second);
        }
    }
    if (touches.empty()) return;
    // A callback may call cancelAllTouches, which forgets these touches in a nested dispatch; the
    // extra reference keeps the pointers valid until the end of this method.
    for (Touch* touch : touches) touch->retain();
    EventTouch event;
    event.setEventCode(code);
    event.setTouches(touches);
    dispatchEvent(&event);
    if (code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED) {
        for (Touch* touch : touches) {
            // A nested cancel, or the same id twice in points, may have forgotten the touch
            // already; doing so again would release it once too often.
            bool stillActive =
                std::any_of(_activeTouches.begin(), _activeTouches.end(),
                            [touch](const std::pair<int, Touch*>& e) { return e.second == touch; });
            if (stillActive) forgetTouch(touch);
        }
    }
    for (Touch* touch : touches) touch->release();
}

void EventDispatcher::dispatchTouchesBegan(const std::vector<TouchPoint>& points) {
    dispatchTouchPhase(EventTouch::EventCode::BEGAN, points);
}

void EventDispatcher::dispatchTouchesMoved(const std::vector<TouchPoint>& points) {
    dispatchTouchPhase(EventTouch::EventCode::MOVED, points);
}

void EventDispatcher::dispatchTouchesEnded(const std::vector<TouchPoint>& points) {
    dispatchTouchPhase(EventTouch::EventCode::ENDED, points);
}

void EventDispatcher::dispatchTouchesCancelled(const std::vector<TouchPoint>& points) {
    dispatchTouchPhase(EventTouch::EventCode::CANCELLED, points);
}

// Copies ids and current locations first, because the dispatch erases from _activeTouches. With no
// touch down, the empty list ends in dispatchTouchPhase before an event is built.
void EventDispatcher::cancelAllTouches() {
    std::vector<TouchPoint> points;
    for (const auto& entry : _activeTouches) points.push_back({entry.first, entry.second->getLocation()});
    dispatchTouchesCancelled(points);
}

// Held keys are not tracked, so repeated calls deliver repeated presses. The event lives on the
// stack, and listeners must not keep its pointer.
void EventDispatcher::dispatchKeyPressed(EventKeyboard::KeyCode key) {
    EventKeyboard event(key, true);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchKeyReleased(EventKeyboard::KeyCode key) {
    EventKeyboard event(key, false);
    dispatchEvent(&event);
}

}  // namespace eng
