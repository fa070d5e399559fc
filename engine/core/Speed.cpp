/*
 * Wraps an interval action and forwards start, step, stop and the done check to it, multiplying
 * the time of each step by the speed. It counts no elapsed time itself.
 */
#include "engine/core/Speed.h"

#include <new>

#include "engine/base/Log.h"

namespace eng {

Speed* Speed::create(ActionInterval* action, float speed) {
    if (!action) {
        log("Speed: error, null inner action");
        return nullptr;
    }
    auto* a = new (std::nothrow) Speed();
    if (!a) return nullptr;
    a->_inner = action;
    a->_speed = speed;
    a->autorelease();
    return a;
}

Speed::~Speed() {
    _inner = nullptr;
}

Speed* Speed::clone() const {
    return Speed::create(_inner->clone(), _speed);
}

bool Speed::isDone() const {
    return _inner->isDone();
}

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _inner->startWithTarget(target);
}

void Speed::stop() {
    _inner->stop();
    Action::stop();
}

void Speed::step(float dt) {
    // With speed 2, a frame of 0.02 s advances the inner action by 0.04 s.
    if (_target) _inner->step(dt * _speed);
}

}  // namespace eng
