#pragma once

#include "engine/base/Geometry.h"

namespace eng {

// 2-D affine transform, column vectors:
//   | a c tx |   |x|
//   | b d ty | * |y|
//   | 0 0 1  |   |1|
struct AffineTransform {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

    static const AffineTransform IDENTITY;

    Vec2 apply(const Vec2& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 applyToVector(const Vec2& v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Rect applyToRect(const Rect& r) const;

    // this * other: other is applied first.
    AffineTransform operator*(const AffineTransform& o) const {
        AffineTransform t;
        t.a = a * o.a + c * o.b;
        t.b = b * o.a + d * o.b;
        t.c = a * o.c + c * o.d;
        t.d = b * o.c + d * o.d;
        t.tx = a * o.tx + c * o.ty + tx;
        t.ty = b * o.tx + d * o.ty + ty;
        return t;
    }
    AffineTransform inverse() const;
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }

    static AffineTransform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise by radians (math convention).
    static AffineTransform rotation(float radians);
};

}  // namespace eng
