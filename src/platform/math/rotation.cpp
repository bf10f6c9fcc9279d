#include "platform/math/rotation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {
namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

float normalizedDegrees(double radians) {
    double deg = std::fmod(radians / kDegToRad, 360.0);
    if (deg < 0) {
        deg += 360.0;
    }
    // A value a hair below 0 comes back as 360, exactly or once rounded to float.
    const float f = static_cast<float>(deg);
    return f >= 360.0f ? 0.0f : f;
}

Quat axisAngle(double radians, int axis) {
    const float s = static_cast<float>(std::sin(radians / 2));
    const float c = static_cast<float>(std::cos(radians / 2));
    return {c, axis == 0 ? s : 0, axis == 1 ? s : 0, axis == 2 ? s : 0};
}

}  // namespace

Quat operator*(Quat a, Quat b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
            a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

Quat Quat::fromEuler(Vec3 d) {
    if (d.x == 0 && d.y == 0) {
        // A turn in the plane, the usual case: the same value as the product below, whose other
        // two factors are exactly the identity.
        return axisAngle(d.z * kDegToRad, 2);
    }
    return axisAngle(d.y * kDegToRad, 1) * axisAngle(d.x * kDegToRad, 0) *
           axisAngle(d.z * kDegToRad, 2);
}

Vec3 Quat::rotate(Vec3 v) const {
    const Quat p = *this * Quat{0, v.x, v.y, v.z} * inverse();
    return {p.x, p.y, p.z};
}

Vec3 Quat::toEuler() const {
    // Rotation matrix entries of R = Ry * Rx * Rz, computed in double for stable angles.
    const double W = w, X = x, Y = y, Z = z;
    const double m00 = 1 - 2 * (Y * Y + Z * Z);
    const double m01 = 2 * (X * Y - W * Z);
    const double m02 = 2 * (X * Z + W * Y);
    const double m12 = 2 * (Y * Z - W * X);
    const double m20 = 2 * (X * Z - W * Y);
    const double m21 = 2 * (Y * Z + W * X);
    const double m22 = 1 - 2 * (X * X + Y * Y);
    // cos x from the entries beside it: asin(-m12) loses half the digits near +-90.
    const double cx = std::hypot(m02, m22);
    const double ax = std::atan2(-m12, cx);
    if (cx < 1e-6) {
        // Looking straight up or down: only y + z (or y - z) is defined; put it all in y.
        return {normalizedDegrees(ax), normalizedDegrees(std::atan2(-m20, m00)), 0.0f};
    }
    // Near +-90 y is poorly defined; z is taken from what is left once y is undone
    // (row 0 of Ry^-1 * R is [cos z, -sin z, 0]), so that the pair stays exact.
    const double ay = std::atan2(m02, m22);
    const double cy = std::cos(ay), sy = std::sin(ay);
    const double az = std::atan2(sy * m21 - cy * m01, cy * m00 - sy * m20);
    return {normalizedDegrees(ax), normalizedDegrees(ay), normalizedDegrees(az)};
}

Affine Affine::fromTrs(Vec3 translation, Quat q, Vec3 s) {
    Affine a;
    const Vec3 cols[3] = {q.rotate({s.x, 0, 0}), q.rotate({0, s.y, 0}), q.rotate({0, 0, s.z})};
    for (int c = 0; c < 3; ++c) {
        a.m[0][c] = cols[c].x;
        a.m[1][c] = cols[c].y;
        a.m[2][c] = cols[c].z;
    }
    a.t = translation;
    return a;
}

Vec3 Affine::apply(Vec3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + t.x,
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + t.y,
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + t.z};
}

Affine operator*(const Affine& a, const Affine& b) {
    Affine r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        }
    }
    r.t = a.apply(b.t);
    return r;
}

Affine Affine::inverse() const {
    const double det = m[0][0] * (double(m[1][1]) * m[2][2] - double(m[1][2]) * m[2][1]) -
                       m[0][1] * (double(m[1][0]) * m[2][2] - double(m[1][2]) * m[2][0]) +
                       m[0][2] * (double(m[1][0]) * m[2][1] - double(m[1][1]) * m[2][0]);
    Affine r;
    if (std::abs(det) < 1e-20) {
        r.m[0][0] = r.m[1][1] = r.m[2][2] = 0;
        return r;
    }
    const double k = 1.0 / det;
    r.m[0][0] = static_cast<float>((double(m[1][1]) * m[2][2] - double(m[1][2]) * m[2][1]) * k);
    r.m[0][1] = static_cast<float>((double(m[0][2]) * m[2][1] - double(m[0][1]) * m[2][2]) * k);
    r.m[0][2] = static_cast<float>((double(m[0][1]) * m[1][2] - double(m[0][2]) * m[1][1]) * k);
    r.m[1][0] = static_cast<float>((double(m[1][2]) * m[2][0] - double(m[1][0]) * m[2][2]) * k);
    r.m[1][1] = static_cast<float>((double(m[0][0]) * m[2][2] - double(m[0][2]) * m[2][0]) * k);
    r.m[1][2] = static_cast<float>((double(m[0][2]) * m[1][0] - double(m[0][0]) * m[1][2]) * k);
    r.m[2][0] = static_cast<float>((double(m[1][0]) * m[2][1] - double(m[1][1]) * m[2][0]) * k);
    r.m[2][1] = static_cast<float>((double(m[0][1]) * m[2][0] - double(m[0][0]) * m[2][1]) * k);
    r.m[2][2] = static_cast<float>((double(m[0][0]) * m[1][1] - double(m[0][1]) * m[1][0]) * k);
    const Vec3 it = {r.m[0][0] * t.x + r.m[0][1] * t.y + r.m[0][2] * t.z,
                     r.m[1][0] * t.x + r.m[1][1] * t.y + r.m[1][2] * t.z,
                     r.m[2][0] * t.x + r.m[2][1] * t.y + r.m[2][2] * t.z};
    r.t = -it;
    return r;
}

}  // namespace platform
