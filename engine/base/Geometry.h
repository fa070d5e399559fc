/*
 * Float value types for 2D points, sizes and rectangles, with helpers for angles and clamping. A
 * Rect is an origin Vec2 plus a Size, and its overlap, hit and union tests all work from the min
 * and max edge getters. Operations return new values except for the compound assignments and
 * normalize, which change the object in place. The named constants are declared here without their
 * values.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace eng {

constexpr float kPi = 3.14159265358979323846f;
inline float degreesToRadians(float degrees) { return degrees * kPi / 180.0f; }
inline float radiansToDegrees(float radians) { return radians * 180.0f / kPi; }
// The upper bound is applied last, so it wins when the bounds are crossed: clampf(5, 10, 0) goes
// to 10 and then to 0. A NaN value passes through unchanged.
inline float clampf(float value, float lo, float hi) { return std::min(std::max(value, lo), hi); }

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    static const Vec2 ZERO;
    static const Vec2 ONE;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
    static const Vec2 ANCHOR_BOTTOM_RIGHT;
    static const Vec2 ANCHOR_TOP_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_LEFT;
    static const Vec2 ANCHOR_MIDDLE_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_TOP;
    static const Vec2 ANCHOR_MIDDLE_BOTTOM;

    Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    Vec2 operator-() const { return {-x, -y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(const Vec2& o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(const Vec2& o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Exact comparison; use fuzzyEquals for coordinates that went through arithmetic.
    bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2& o) const { return !(*this == o); }

    float length() const { return std::sqrt(x * x + y * y); }
    // Saves the square root when only comparing distances; compare against a squared radius.
    float lengthSquared() const { return x * x + y * y; }
    float distance(const Vec2& o) const { return (*this - o).length(); }
    float distanceSquared(const Vec2& o) const { return (*this - o).lengthSquared(); }
    float dot(const Vec2& o) const { return x * o.x + y * o.y; }
    // Positive when `o` lies counter-clockwise from this vector with y pointing up: (1,0) cross
    // (0,1) is 1. Zero means parallel, or a zero vector.
    float cross(const Vec2& o) const { return x * o.y - y * o.x; }
    // Angle of the vector in radians, from the positive x axis.
    float getAngle() const { return std::atan2(y, x); }
    // A zero vector stays (0,0) instead of being divided by its zero length, so the result is not
    // always of length 1.
    Vec2 getNormalized() const {
        float len = length();
        return len > 0.0f ? Vec2(x / len, y / len) : Vec2();
    }
    void normalize() { *this = getNormalized(); }
    // A quarter turn counter-clockwise with y up: (1,0) becomes (0,1).
    Vec2 getPerp() const { return {-y, x}; }
    // Shifts the pivot to the origin, rotates and shifts back. (2,1) about (1,1) by kPi/2 has
    // offset (1,0), which turns to (0,1) and gives about (1,2).
    Vec2 rotateByAngle(const Vec2& pivot, float radians) const {
        float c = std::cos(radians), s = std::sin(radians);
        Vec2 d = *this - pivot;
        return pivot + Vec2(d.x * c - d.y * s, d.x * s + d.y * c);
    }
    // `t` is not clamped, so values outside 0..1 extrapolate past the end points.
    Vec2 lerp(const Vec2& to, float t) const { return *this + (to - *this) * t; }
    // Tests each axis on its own, so the tolerance is a square around the point, with its border
    // included.
    bool fuzzyEquals(const Vec2& o, float eps) const {
        return std::fabs(x - o.x) <= eps && std::fabs(y - o.y) <= eps;
    }
    static Vec2 forAngle(float radians) { return {std::cos(radians), std::sin(radians)}; }
};

inline Vec2 operator*(float s, const Vec2& v) { return v * s; }

struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    explicit Size(const Vec2& v) : width(v.x), height(v.y) {}

    static const Size ZERO;

    Size operator*(float s) const { return {width * s, height * s}; }
    Size operator/(float s) const { return {width / s, height / s}; }
    Size operator+(const Size& o) const { return {width + o.width, height + o.height}; }
    Size operator-(const Size& o) const { return {width - o.width, height - o.height}; }
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    bool operator!=(const Size& o) const { return !(*this == o); }
    explicit operator Vec2() const { return {width, height}; }
};

// The origin is the corner with the smallest coordinates, which holds only while the size is not
// negative. With a negative width getMaxX falls below getMinX and containsPoint matches nothing.
struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

    static const Rect ZERO;

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width * 0.5f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height * 0.5f; }
    float getMaxY() const { return origin.y + size.height; }
    Vec2 getCenter() const { return {getMidX(), getMidY()}; }

    bool equals(const Rect& o) const { return origin == o.origin && size == o.size; }
    bool operator==(const Rect& o) const { return equals(o); }
    // All four edges count as inside, so a point on the border shared by two adjacent rects is in
    // both.
    bool containsPoint(const Vec2& p) const {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    // Only a real gap on one axis separates two rects; touching edges intersect, as with
    // (0,0,10,10) and (10,0,5,5).
    bool intersectsRect(const Rect& r) const {
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
    // An empty rect still counts as a point: (0,0,0,0) joined with (5,5,2,2) gives (0,0,7,7).
    Rect unionWithRect(const Rect& r) const {
        float minX = std::min(getMinX(), r.getMinX()), minY = std::min(getMinY(), r.getMinY());
        float maxX = std::max(getMaxX(), r.getMaxX()), maxY = std::max(getMaxY(), r.getMaxY());
        return {minX, minY, maxX - minX, maxY - minY};
    }
};

}  // namespace eng
