/*
 * Keeps a touch's start, previous and current points up to date across samples.
 */
#include "engine/core/Touch.h"

namespace eng {

void Touch::setTouchInfo(int id, const Vec2& point) {
    _id = id;
    _point = _previousPoint = _startPoint = point;
}

void Touch::moveTo(const Vec2& point) {
    _previousPoint = _point;
    _point = point;
}

}  // namespace eng
