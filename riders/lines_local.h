// Shared by the robot and line code: the gates, the rider body helpers and
// small helpers over line samples.
#pragma once
#include "riders/dynamics_local.h"
#include "riders/track_gates_local.h"

inline Vec3f sample_pos(const LineSample &s) { return {s.x, s.y, s.z}; }
inline float hdist2(Vec3f a, Vec3f b) { return sq(a.x - b.x) + sq(a.z - b.z); }
// Sample i of a rider's followed line, i clamped into it; the line must
// not be empty.
inline const LineSample &followed_sample(const Rider *r, int32_t i)
{
    const GrowArray &a = r->followed_line;
    i = i < 0 ? 0 : (i >= a.count ? a.count - 1 : i);
    return static_cast<const LineSample *>(a.data)[i];
}
inline LineSample *followed_samples(Rider *r) { return static_cast<LineSample *>(r->followed_line.data); }

