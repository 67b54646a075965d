// Trackside cameras of the loaded track.
#pragma once
#include "files/files.h"  // GrowArray, held by value

#include <cstdint>

// ================================================================ cameras

// A trackside camera.
struct TrackCamera {
    float x, y, z;        // feet; y is the ground height plus the file's height
    float view_state[4];  // the trackside view aims with these; 0 when loaded
    float fov;            // degrees (90)
    float autofovsize;    // 0
};
extern GrowArray g_cameras;  // of TrackCamera
extern int32_t g_gate_cameras[256];  // per timing gate the camera covering it, -1 for none
