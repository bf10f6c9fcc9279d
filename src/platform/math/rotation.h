#pragma once

#include "platform/math/vec.h"

namespace platform {

/// Unit quaternion. Euler angles are in degrees and apply about z first, then x, then y,
/// the order scene data is authored in.
struct Quat {
    float w = 1, x = 0, y = 0, z = 0;

    static Quat fromEuler(Vec3 degrees);
    /// Angles in [0, 360).
    Vec3 toEuler() const;
    Quat inverse() const { return {w, -x, -y, -z}; }
    Vec3 rotate(Vec3 v) const;

    friend Quat operator*(Quat a, Quat b);
};

/// An affine map: a 3x3 linear part and a translation.
struct Affine {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 t;

    static Affine fromTrs(Vec3 translation, Quat rotation, Vec3 scale);
    Vec3 apply(Vec3 p) const;
    /// The inverse map; a singular linear part (a zero scale) maps everything to the origin.
    Affine inverse() const;

    friend Affine operator*(const Affine& a, const Affine& b);
};

}  // namespace platform
