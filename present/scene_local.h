// Shared by the scene, camera and screenshot files: the pure formulas they
// are built from (tested without a GL context) and the scene's internals.
#pragma once
#include "present/camera.h"

#include <cstdint>

struct Billboard;
struct Statue;

// ---------------------------------------------------------------- projection and opacity

// Half extents of the view at distance 1 for a width x height window.
void scene_view_extents(float width, float height, float fov_degrees, float *ex, float *ey);
// Opacity of a demo rider d feet from the local rider with ghost fade
// distance r: 0 nearer than r/2, 1 from r on; a distance of 0 or below
// fades nothing.
float scene_ghost_opacity(float d, float r);
// Scale of the sky box for a far plane: the corners stay inside it.
float scene_sky_scale(float far_plane);

// ---------------------------------------------------------------- sprites

constexpr int32_t SPRITE_KEY_OFFSET = 16777216;  // 2^24
// The depth key of a point along the camera's backward axis f; a larger key
// is nearer. Clamped into 0..2^31-1 before the conversion.
int32_t sprite_key(const float f[3], const float p[3], float extra);
// Stable radix sort of the n indices in list[0..n) by keys[index], least
// significant byte first, using scratch[0..n); the result ends in list.
void sprite_radix_sort(int32_t *list, int32_t *scratch, int32_t n, const int32_t *keys);
// Brings sprites of one texture together within the lookahead where no
// sprite between overlaps the moved one in angle from the eye. list ends
// in -1. right: the camera's horizontal right vector (x, z).
void sprite_reorder(int32_t *list, const Billboard *sprites, int32_t lookahead, const float eye[3],
                    const float right[2]);

// ---------------------------------------------------------------- race sprites

// Starter image 0..4 and walk fraction at time t (s) for the walk-off time s
// and walk time w.
int32_t starter_image(float t, float s, float walk);
float starter_walk_fraction(float t, float s, float walk);
// Lap board image 0..3 for the leader's checkpoints passed.
int32_t lap_board_image(int32_t passed, int32_t first, int32_t normal, int32_t laps_to_finish, int32_t halfway);
// The timing gate a rider heading for its next checkpoint after passed is
// at, from the lap sequences; -1 when the track data has none in range.
int32_t scene_gate_after(int32_t passed);

// ---------------------------------------------------------------- lens flare

// Fraction of the depth range of a window depth z; -1 (never visible) when
// the planes leave it undefined.
float flare_depth_fraction(float z, float near_plane, float far_plane);
// The fade toward the window's edges of a flare at (x, y), 0..1.
float flare_edge_fade(float x, float y, float ex, float ey);

// ---------------------------------------------------------------- statues

// 1 when the object at squared distance d2 is beyond the detail's range.
int statue_culled(float d2, float detail);
// Turns a camera-facing statue toward the eye when it is far enough.
void statue_face_eye(Statue *s, const float eye[3]);

// ---------------------------------------------------------------- cameras

// Eye point in body axes for a first-person height 0..1.
void camera_first_person_eye(float h, float out[3]);
// Turns the view down by angle radians (each row's second and third element).
void camera_pitch_down(float m[9], float angle);
// The keyframe camera at tick: position, matrix (matching the basis of the
// free camera it was taken from) and fov; 0 with no keyframes.
int camera_keyframe_pose(const CameraKeyframe *keys, int32_t count, int32_t tick, float pos[3], float m[9],
                         float *fov);
// The chase camera: eye and matrix from the look-at point p and the
// horizontal offset direction o (kept from the last call when it has no
// length); distance, height and the ground height at the eye come in.
struct ChaseInput {
    float p[3];
    float o[3];
    float distance, height;
};
void camera_chase_pose(const ChaseInput *in, const Terrain *t, float eye[3], float m[9]);
// The horizontal heading blend of the local rider's chase camera: the
// offset direction from the heading b and velocity v.
void camera_chase_direction(const float b[3], const float v[3], int rigid, float out[3]);

// ---------------------------------------------------------------- screenshots

// The number of the first screenshot of a run from the known data names
// (null-terminated): one more than the largest "screenshot<number>"; the
// number is parsed with an overflow check.
int32_t screenshot_first_number(const char *const *names);
// The numbered file name of screenshot n.
void screenshot_name(char *out, int32_t size, int32_t n);
