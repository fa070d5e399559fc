#include "engine/core/Action.h"

#include <algorithm>

namespace eng {

void Action::startWithTarget(Node* target) {
    _originalTarget = target;
    _target = target;
}

void Action::stop() {
    _target = nullptr;
}

void Action::step(float /*dt*/) {}

void Action::update(float /*t*/) {}

bool ActionInterval::initWithDuration(float duration) {
    _duration = std::max(0.0f, duration);
    _elapsed = 0.0;
    _firstTick = true;
    _done = false;
    return true;
}

bool ActionInterval::isDone() const {
    return _done;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0;
    _firstTick = true;
    _done = false;
}

void ActionInterval::step(float dt) {
    // The first step already counts: an action run before a frame has moved
    // by one frame's worth after it, and an n-frame action ends on frame n.
    _firstTick = false;
    _elapsed += dt;
    float t = 1.0f;
    if (_duration > 0.0f && _elapsed + kTimeTolerance < _duration) {
        t = static_cast<float>(std::max(0.0, _elapsed / _duration));
    } else {
        _done = true;
    }
    update(t);
}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _done = false;
}

void ActionInstant::step(float /*dt*/) {
    _done = true;
    update(1.0f);
}

}  // namespace eng
