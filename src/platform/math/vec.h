/*
 * Supplies small value types for points, directions and colours, whose operators work component by
 * component and return new values. Equality is exact, with no tolerance: -0.0 equals 0.0, and a
 * value holding a NaN does not equal itself.
 */
#pragma once

#include <cmath>

namespace platform {

struct Vec2 {
    float x = 0, y = 0;

    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2 a, Vec2 b) = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;

    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
    friend bool operator==(Vec3 a, Vec3 b) = default;
    // Built on operator+, so the two cannot drift apart.
    Vec3& operator+=(Vec3 b) { return *this = *this + b; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec2 xy() const { return {x, y}; }
};

/// Component-wise product.
inline Vec3 scaled(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

/// Linear colour with components on the 0..1 scale.
struct Color {
    // The default is fully transparent black, since alpha starts at 0 too.
    float r = 0, g = 0, b = 0, a = 0;

    friend Color operator+(Color p, Color q) {
        // Sums are not clamped, and alpha is added as well: white plus white has 2 in all four
        // components.
        return {p.r + q.r, p.g + q.g, p.b + q.b, p.a + q.a};
    }
    friend bool operator==(Color p, Color q) = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
};

}  // namespace platform
