/*
 * Two timed actions that move a ProgressTimer's percentage linearly between two ends. One takes
 * its start from the target when it begins running; the other is given both ends at creation,
 * which is what makes it reversible.
 */
#include "engine/render/ProgressTo.h"

#include <new>

#include "engine/render/ProgressTimer.h"

namespace eng {

namespace {
void setPercentageOf(Node* target, float percentage) {
    if (auto* timer = dynamic_cast<ProgressTimer*>(target)) timer->setPercentage(percentage);
}
}  // namespace

ProgressTo* ProgressTo::create(float duration, float percent) {
    auto* action = new (std::nothrow) ProgressTo();
    if (action && action->initWithDuration(duration)) {
        action->_to = percent;
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

ProgressTo* ProgressTo::clone() const {
    // Only the goal is copied, since the start is read again when the clone runs.
    return create(_duration, _to);
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    auto* timer = dynamic_cast<ProgressTimer*>(target);
    // Read at each start, so running the action again continues from the percentage shown then.
    _from = timer ? timer->getPercentage() : 0.0f;
}

void ProgressTo::update(float t) {
    // From 20 to 80, t = 0.5 sets 50. Results outside 0..100 are clamped by setPercentage.
    setPercentageOf(_target, _from + (_to - _from) * t);
}

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage) {
    auto* action = new (std::nothrow) ProgressFromTo();
    if (action && action->initWithDuration(duration)) {
        action->_from = fromPercentage;
        action->_to = toPercentage;
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

ProgressFromTo* ProgressFromTo::clone() const {
    return create(_duration, _from, _to);
}

ProgressFromTo* ProgressFromTo::reverse() const {
    return create(_duration, _to, _from);
}

void ProgressFromTo::update(float t) {
    setPercentageOf(_target, _from + (_to - _from) * t);
}

}  // namespace eng
