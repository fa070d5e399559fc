/*
 * Defines the shared constants of the vector, size, rectangle and colour types, plus the
 * out-of-line part of AffineTransform. The transform functions keep no state: each returns a new
 * value and leaves its operand unchanged. applyToRect sends corners through the header's apply, so
 * both follow the same column-vector layout.
 */
#include "engine/base/AffineTransform.h"
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace eng {

const Vec2 Vec2::ZERO(0, 0);
const Vec2 Vec2::ONE(1, 1);
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0, 0);
const Vec2 Vec2::ANCHOR_TOP_LEFT(0, 1);
const Vec2 Vec2::ANCHOR_BOTTOM_RIGHT(1, 0);
const Vec2 Vec2::ANCHOR_TOP_RIGHT(1, 1);
const Vec2 Vec2::ANCHOR_MIDDLE_LEFT(0, 0.5f);
const Vec2 Vec2::ANCHOR_MIDDLE_RIGHT(1, 0.5f);
const Vec2 Vec2::ANCHOR_MIDDLE_TOP(0.5f, 1);
const Vec2 Vec2::ANCHOR_MIDDLE_BOTTOM(0.5f, 0);
const Size Size::ZERO(0, 0);
const Rect Rect::ZERO(0, 0, 0, 0);

const Color3B Color3B::WHITE(255, 255, 255), Color3B::BLACK(0, 0, 0), Color3B::RED(255, 0, 0),
    Color3B::GREEN(0, 255, 0), Color3B::BLUE(0, 0, 255), Color3B::YELLOW(255, 255, 0),
    Color3B::ORANGE(255, 127, 0), Color3B::MAGENTA(255, 0, 255), Color3B::GRAY(166, 166, 166);
const Color4B Color4B::WHITE(255, 255, 255, 255), Color4B::BLACK(0, 0, 0, 255), Color4B::RED(255, 0, 0, 255),
    Color4B::GREEN(0, 255, 0, 255), Color4B::BLUE(0, 0, 255, 255), Color4B::YELLOW(255, 255, 0, 255),
    Color4B::GRAY(166, 166, 166, 255);
const Color4F Color4F::WHITE(1, 1, 1, 1), Color4F::BLACK(0, 0, 0, 1), Color4F::RED(1, 0, 0, 1),
    Color4F::GREEN(0, 1, 0, 1), Color4F::BLUE(0, 0, 1, 1), Color4F::YELLOW(1, 1, 0, 1),
    Color4F::GRAY(0.65f, 0.65f, 0.65f, 1);

const AffineTransform AffineTransform::IDENTITY{};

// The x axis lands on (cs, sn) and the y axis on (-sn, cs); a quarter turn takes (1, 0) to about
// (0, 1).
AffineTransform AffineTransform::rotation(float radians) {
    float cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
}

AffineTransform AffineTransform::inverse() const {
    float det = a * d - b * c;
    // A transform that flattens the plane, such as scaling(0, 1), has no inverse; it comes back
    // unchanged, before the division by det.
    if (det == 0.0f) return *this;
    float inv = 1.0f / det;
    AffineTransform t;
    t.a = d * inv;
    t.b = -b * inv;
    t.c = -c * inv;
    t.d = a * inv;
    // Undoes the offset in the inverted axes: for x' = 2x + 10 with d = 2, det is 4 and tx becomes
    // -20 / 4 = -5.
    t.tx = (c * ty - d * tx) * inv;
    t.ty = (b * tx - a * ty) * inv;
    return t;
}

// Gives the axis-aligned box around the transformed rectangle, so a rotated one can grow. All four
// corners count, since rotation can make any of them the extreme.
Rect AffineTransform::applyToRect(const Rect& r) const {
    Vec2 p[4] = {apply({r.getMinX(), r.getMinY()}), apply({r.getMaxX(), r.getMinY()}),
                 apply({r.getMinX(), r.getMaxY()}), apply({r.getMaxX(), r.getMaxY()})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace eng
