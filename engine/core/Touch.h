#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

// One finger on the screen. All locations are design coordinates (origin
// bottom-left, y up), the space of a scene's children.
class Touch : public Ref {
public:
    Touch() = default;

    int getID() const { return _id; }
    Vec2 getLocation() const { return _point; }
    Vec2 getPreviousLocation() const { return _previousPoint; }
    Vec2 getStartLocation() const { return _startPoint; }
    // Location minus previous location.
    Vec2 getDelta() const { return _point - _previousPoint; }

    // First sample of a touch: location, previous and start are the same point.
    void setTouchInfo(int id, const Vec2& point);
    // A later sample: the old location becomes the previous one.
    void moveTo(const Vec2& point);

private:
    int _id = 0;
    Vec2 _point;
    Vec2 _previousPoint;
    Vec2 _startPoint;
};

}  // namespace eng
