// Small single-precision maths shared by the rider code: a float vector,
// three-float arrays, clamps. Nothing here touches the physics library, so
// the collision geometry can use it too.
#pragma once

constexpr float PI_F = 3.14159265f;

// Single precision, as the dynamics and the collision tests compute.
struct Vec3f {
    float x, y, z;
};
inline Vec3f operator+(Vec3f a, Vec3f b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3f operator-(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3f operator-(Vec3f a) { return {-a.x, -a.y, -a.z}; }
inline Vec3f operator*(Vec3f a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float vdot(Vec3f a, Vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3f vcross(Vec3f a, Vec3f b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float vlen2(Vec3f a) { return vdot(a, a); }
inline Vec3f vec_of(const float p[3]) { return {p[0], p[1], p[2]}; }
// The physics library's values (double precision) rounded to floats.
inline Vec3f vec_of(const double *p) { return {float(p[0]), float(p[1]), float(p[2])}; }

// The same products on plain three-float arrays.
inline float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float sq(float v) { return v * v; }

// v limited to lo..hi; a NaN passes through unchanged.
inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
