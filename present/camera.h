// Presentation: the cameras (chase, trackside, free, first person and the
// console's keyframe camera) and the views drawn from them.
//
// What the lower modules read of them (the camera position, the view
// settings) lives in state/camera.h.
#pragma once
#include <cstdint>

struct Terrain;
struct TrackCamera;

// ================================================================ cameras

// A recorded camera pose of the console's keyframe camera.
struct CameraKeyframe {
    float position[3];
    float rotation[4];  // quaternion x, y, z, w
    float fov;          // degrees
    int32_t tick;
};
struct GrowArray;
extern GrowArray g_keyframes;           // of CameraKeyframe, sorted by tick; freed at shutdown
extern int32_t g_keycam_mode;           // "togglekeycam": fly the keyframes in the trackside view
// At most MAX_KEYFRAMES keyframes: a console typed into for ever never
// grows the list past what a camera path needs.
constexpr int32_t MAX_KEYFRAMES = 1024;
// "addkey": the free camera's pose, the "fov" setting and g_tick, after
// every keyframe of the same tick (keyframe_insert: 1, or 0 when full).
void console_add_keyframe();
int keyframe_insert(const CameraKeyframe *key);
// "deletekey": the keyframe nearest g_tick of the two around it (the
// earlier on a tie, the first or last outside them); fewer than two: all.
void console_delete_keyframe();
void keyframe_delete_near(int32_t tick);
void keyframe_clear();

// Camera state of the main loop.
extern int32_t g_trackside_camera;      // index into g_cameras, -1 = the free camera
extern int32_t g_auto_camera;           // the trackside cameras follow the viewed rider
extern float g_free_camera_speed;       // ft/s along the view, -100..100
// g_print_orientation ("--print-orientation": 1 standard output, 2 standard
// error while the video takes standard output) is the game's option (game/settings.h).
extern float g_chase_center[3];         // "--chase-center": in the frame body's axes (0, 2.52, 0.52)
TrackCamera *camera_free();             // the free camera record

// Yaw from +z toward +x, pitch up: columns right, up, backward.
void camera_basis_from_angles(float out[9], float pitch, float yaw);
// Rotation matrix (rows) of a quaternion, not normalised here.
void camera_quat_to_matrix(float out[9], float w, float x, float y, float z);
// One tick of a trackside or free camera: aimed at the rider (auto camera)
// or steered by the channels (controls[0] steer, controls[4] shift).
void camera_track_rider(TrackCamera *camera, const float *controls, const float rider_pos[3],
                        const float rider_vel[3], int just_switched);
// Weighted mean terrain height around (x, z) within radius feet.
float camera_ground_height_avg(const Terrain *t, float x, float z, float radius);

// The views: first person from a physics body, the trackside (and free and
// keyframe) camera, the chase camera behind the viewed rider.
struct dxBody;
void render_body_view(dxBody *body, int32_t slot);
void render_trackside_view();
void render_chase_view();
// Per tick while watching another rider: the chase orbit (trackside 0) or
// the trackside cameras and the free camera (trackside 1). controls: the
// nine channels; paused: the rider's velocity counts as 0.
void camera_spectator_tick(const float *controls, int trackside, int paused);
// A new event: the chase orbit back to its start and the free camera 5 ft
// above the viewed rider.
void camera_event_reset();
