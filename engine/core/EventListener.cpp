/*
 * Creates and copies the three kinds of listener. New objects are autoreleased, so a caller must
 * register or retain one to keep it; registration makes the dispatcher take its own reference.
 */
#include "engine/core/EventListener.h"

#include <new>

namespace eng {

namespace {
template <class T>
T* finish(T* listener) {
    // The nothrow new gives null when memory runs out, and create() and clone() pass that null on.
    if (listener) listener->autorelease();
    return listener;
}
}  // namespace

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return finish(new (std::nothrow) EventListenerTouchOneByOne());
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() const {
    auto* copy = create();
    if (!copy) return nullptr;
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    // Claims, node, priority and registration are not copied, so the clone can be registered while
    // the source still is.
    copy->_swallowTouches = _swallowTouches;
    copy->setEnabled(isEnabled());
    return copy;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return finish(new (std::nothrow) EventListenerTouchAllAtOnce());
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() const {
    auto* copy = create();
    if (!copy) return nullptr;
    copy->onTouchesBegan = onTouchesBegan;
    copy->onTouchesMoved = onTouchesMoved;
    copy->onTouchesEnded = onTouchesEnded;
    copy->onTouchesCancelled = onTouchesCancelled;
    // The paused flag is left out, as registration sets it anew.
    copy->setEnabled(isEnabled());
    return copy;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    return finish(new (std::nothrow) EventListenerKeyboard());
}

EventListenerKeyboard* EventListenerKeyboard::clone() const {
    auto* copy = create();
    if (!copy) return nullptr;
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    copy->setEnabled(isEnabled());
    return copy;
}

}  // namespace eng
