// Collision geometry: closed-form and iterative tests of a wheel's torus,
// a sphere or a point against one ground triangle.
#pragma once
#include <cstdint>

// ================================================================ collision geometry

// Closed-form and iterative tests of a wheel's torus, a sphere or a point
// against one ground triangle. Single-precision floats, feet, y up. Vectors
// are float[3]; a triangle is its three vertices V0, V1, V2, ordered so that
// N = (V1 - V0) x (V2 - V0) points up (N is used unnormalised).
//
// The triangle tests return a depth: greater than 0 means penetration, and
// then the contact point and normal are written (the normal points from the
// triangle into the wheel or sphere; callers keep the deepest contact and
// normalise its normal). A depth of 0 or less means no contact; whether the
// outputs were written then does not matter. Degenerate input (a wheel
// lying flat on the triangle, a zero axle or radius, a zero-area triangle,
// values that are not finite) never yields a result that is not finite: the
// tests answer 0 instead.
//
// A circle is its centre M, axle a (any nonzero length) and rim radius R;
// the torus adds the tube (tyre) radius r.

// The point of the circle nearest to x. For x on the axle, some point of
// the circle.
void collide_circle_nearest_point(float out[3], const float m[3], const float a[3], float rim, const float x[3]);
// |(x - o) . d| / |d|: unsigned distance of x from the plane through o with
// normal d; 0 for a zero normal.
float collide_point_plane_distance(const float o[3], const float d[3], const float x[3]);
// Where the line o + t u meets the plane through q with normal m: 1 and the
// point, or 0 and o when the line runs parallel to the plane (or the
// crossing is too far out to represent).
int collide_line_plane(float out[3], const float o[3], const float u[3], const float q[3], const float m[3]);
// Smallest distance between the circle and the triangle's edges and
// vertices (the vertices against the wheel's whole disk); writes the
// contact point and normal that go with it. n is the triangle's N.
float collide_circle_triangle_edges(float point[3], float normal[3], const float m[3], const float a[3], float rim,
                                    float tube, const float tri[3][3], const float n[3]);
// Depth of the torus into the triangle.
float collide_torus_triangle(float point[3], float normal[3], const float m[3], const float a[3], float rim, float tube,
                             const float tri[3][3]);
// The same without the iterative edge and vertex case (which answers 0
// here): cheaper, for probes where a near miss does not matter.
float collide_torus_triangle_probe(float point[3], float normal[3], const float m[3], const float a[3], float rim,
                                   float tube, const float tri[3][3]);
// Depth of the sphere (centre p, radius r) into the triangle. Inside the
// triangle's edges the depth is taken along the plane normal, so a centre
// below the plane gives a depth above 2 r; the contact is then still P - n r
// with the plane normal n, unless the centre is outside the triangle seen
// from above (answer 0).
float collide_sphere_triangle(float point[3], float normal[3], const float p[3], float radius, const float tri[3][3]);
